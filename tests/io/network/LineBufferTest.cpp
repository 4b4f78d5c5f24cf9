// Console lines cut from a peer's bytes: terminators, empty lines, lines
// split over reads, the 4096-character bound, and arbitrary bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/network/LineBuffer.h"
#include "support/Mutation.h"

namespace velmora {
namespace line_buffer_test {

struct Cut {
  std::vector<std::wstring> lines;
  size_t overlong = 0;
  std::vector<size_t> overlongAfter;  // lines seen before each overlong report
};

Cut feed(LineBuffer& buffer, const std::string& bytes, Cut cut = {}) {
  buffer.Feed(
      reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
      [&](const std::wstring& line) { cut.lines.push_back(line); },
      [&] {
        ++cut.overlong;
        cut.overlongAfter.push_back(cut.lines.size());
      });
  return cut;
}

TEST(LineBuffer, TerminatorsEmptyLinesAndSplits) {
  struct Case {
    std::vector<std::string> reads;
    std::vector<std::wstring> lines;
    size_t pending;
  };
  const Case cases[] = {
      {{"a\nb\rc\r\n"}, {L"a", L"b", L"c"}, 0},
      {{"\n\r\n\r\r"}, {}, 0},
      {{"sta", "rt samp", "les\n"}, {L"start samples"}, 0},
      {{"one\ntw"}, {L"one"}, 2},
      {{"\xff\x01x\n"}, {L"\xff\x01x"}, 0},  // one character per byte
  };
  for (const Case& c : cases) {
    LineBuffer buffer;
    Cut cut;
    for (const auto& read : c.reads) cut = feed(buffer, read, cut);
    EXPECT_EQ(cut.lines, c.lines);
    EXPECT_EQ(cut.overlong, 0u);
    EXPECT_EQ(buffer.Pending(), c.pending);
  }
}

TEST(LineBuffer, ALineAboveTheBoundIsDroppedUpToItsTerminator) {
  LineBuffer buffer;
  const std::string longest(LineBuffer::kMaxLine, 'a');
  Cut cut = feed(buffer, longest + "\n");
  ASSERT_EQ(cut.lines.size(), 1u);
  EXPECT_EQ(cut.lines[0].size(), LineBuffer::kMaxLine);

  // One more character, split over reads: dropped whole, reported once at
  // its end, and the line after it is whole.
  cut = feed(buffer, longest, {});
  cut = feed(buffer, "b", cut);
  EXPECT_EQ(buffer.Pending(), 0u);
  cut = feed(buffer, std::string(20000, 'c'), cut);
  EXPECT_EQ(cut.overlong, 0u);
  cut = feed(buffer, "tail\r\nnext\n", cut);
  EXPECT_EQ(cut.overlong, 1u);
  EXPECT_EQ(cut.overlongAfter, std::vector<size_t>{0});
  EXPECT_EQ(cut.lines, std::vector<std::wstring>{L"next"});
}

// Any bytes: every line is non-empty, at most the bound, without a
// terminator, and lines plus terminators account for every byte of the
// input that was not dropped.
TEST(LineBuffer, MutatedInputKeepsTheLineProperties) {
  std::string valid = "start samples\nuse COM5\r\nget --node=3\n";
  valid += std::string(LineBuffer::kMaxLine + 3, 'z') + "\nstop state\n";
  const std::vector<uint8_t> bytes(valid.begin(), valid.end());
  const auto stats = test::MutateAndParse(bytes, [](const uint8_t* data, size_t size) {
    LineBuffer buffer;
    size_t chars = 0;
    size_t overlong = 0;
    buffer.Feed(
        data, size,
        [&](const std::wstring& line) {
          if (line.empty() || line.size() > LineBuffer::kMaxLine ||
              line.find_first_of(L"\r\n") != std::wstring::npos) {
            throw std::logic_error("bad line");
          }
          chars += line.size();
        },
        [&] { ++overlong; });
    if (overlong == 0 && chars + buffer.Pending() > size) throw std::logic_error("bytes made up");
  });
  EXPECT_EQ(stats.rejected, 0u);
  EXPECT_GT(stats.accepted, 1000u);
}

}  // namespace line_buffer_test
}  // namespace velmora
