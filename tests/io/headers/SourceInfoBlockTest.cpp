// The source-information block of the data protocol (the provenance record of
// a native log): golden bytes, round trips, and blocks cut short or damaged.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll/LogSettings.h"
#include "io/headers/QDPHeader.h"
#include "support/LogCapture.h"
#include "support/Mutation.h"

namespace velmora {
namespace source_info_block_test {

using Bytes = std::vector<uint8_t>;

// Builds a record from the fields a case names. All four are assigned after construction, so
// nothing the constructor puts into them can reach the expected bytes.
LogWriterSourceInfo info(int64_t date, const std::wstring& description,
                         const std::wstring& version = L"", const std::wstring& original = L"") {
  LogWriterSourceInfo i(L"");
  i.createDate = date;
  i.description = description;
  i.versionInfo = version;
  i.originalFilename = original;
  return i;
}

// The rows pin the layout: version byte 0, a flags byte, then the present fields, with numbers
// big-endian. Bit 0x01 marks the low half of the date, 0x02 the description, 0x08 the file name,
// 0x10 the high half; a text is a 4-byte length followed by Base64. Date 1 with name "a" thus
// gives flags 0x09, 00 00 00 01, length 4 and "YQ==". A record without date and texts gives no
// bytes at all, not even the version.
TEST(SourceInfoBlock, GoldenEncodings) {
  struct Case {
    LogWriterSourceInfo in;
    Bytes expected;
  };
  const Case cases[] = {
      {info(0, L""), {}},
      {info(4294967296, L""), {0x00, 0x11, 0, 0, 0, 0, 0, 0, 0, 0x01}},
      {info(0, L"abc"), {0x00, 0x02, 0, 0, 0, 4, 'Y', 'W', 'J', 'j'}},
      {info(0x12345678, L""), {0x00, 0x01, 0x12, 0x34, 0x56, 0x78}},
      // 2^31 itself needs the high part (all zero).
      {info(2147483648, L""), {0x00, 0x11, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {info(1, L"", L"", L"a"), {0x00, 0x09, 0, 0, 0, 1, 0, 0, 0, 4, 'Y', 'Q', '=', '='}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DataProtocolHeader::encodeInfo(c.in), c.expected) << c.in.ToString();
  }
}

TEST(SourceInfoBlock, RoundTripsEveryField) {
  const LogWriterSourceInfo cases[] = {
      info(1700000000, L"Messung im Gel\u00E4nde", L"Velmora Studio 3.7.1", L"C:\\logs\\run.vmlog"),
      info(2147483647, L"the largest date without a high part"),
      info(0x123456789AB, L"", L"v", L""),
      info(0, L"", L"", L"only the name"),
  };
  for (const auto& in : cases) {
    const Bytes block = DataProtocolHeader::encodeInfo(in);
    LogWriterSourceInfo out;
    EXPECT_EQ(DataProtocolHeader::decodeInfo(block, 0, out), block.size());
    EXPECT_EQ(out.createDate, in.createDate);
    EXPECT_EQ(out.description, in.description);
    EXPECT_EQ(out.versionInfo, in.versionInfo);
    EXPECT_EQ(out.originalFilename, in.originalFilename);
  }
}

TEST(SourceInfoBlock, BlocksCutShortKeepWhatWasRead) {
  struct Case {
    const char* what;
    Bytes bytes;
    size_t position;
    // An index into bytes, not a count from position: the last row starts at 1 and ends at 11. A
    // number cut short leaves the index in front of it, but a text whose length was read leaves it
    // behind that length, hence 6 for the text that claims 9 bytes and has 2.
    size_t returned;
    int64_t date;
    std::wstring description;
  };
  const Case cases[] = {
      {"not version 0", {0x01, 0x01, 0, 0, 0, 1}, 0, 6, 0, L""},
      {"two bytes only", {0x00, 0x01}, 0, 2, 0, L""},
      {"text runs past the end", {0x00, 0x02, 0, 0, 0, 9, 0x59, 0x57}, 0, 6, 0, L""},
      {"date cut short", {0x00, 0x01, 0, 0}, 0, 2, 0, L""},
      {"text length cut short", {0x00, 0x03, 0, 0, 0, 7, 0, 0}, 0, 6, 7, L""},
      {"high date cut short", {0x00, 0x11, 0, 0, 0, 7, 0, 0}, 0, 6, 7, L""},
      {"further flags bytes skipped",
       {0x00, 0x83, 0x80, 0x05, 0, 0, 0, 7, 0, 0, 0, 0},
       0,
       12,
       7,
       L""},
      {"flags announce more at the end", {0x00, 0x80}, 0, 2, 0, L""},
      {"from a later position",
       {0xEE, 0x00, 0x02, 0, 0, 0, 4, 'Y', 'W', 'J', 'j'},
       1,
       11,
       0,
       L"abc"},
  };
  for (const Case& c : cases) {
    // Old values in every field show that decoding clears what the block does not supply, even
    // when it gives up at the version byte.
    LogWriterSourceInfo out = info(99, L"old", L"old", L"old");
    EXPECT_EQ(DataProtocolHeader::decodeInfo(c.bytes, c.position, out), c.returned) << c.what;
    EXPECT_EQ(out.createDate, c.date) << c.what;
    EXPECT_EQ(out.description, c.description) << c.what;
    EXPECT_EQ(out.versionInfo, L"") << c.what;
  }
}

TEST(SourceInfoBlock, DamagedTextAndTrailingBytesAreReported) {
  test::LogCapture log(0);
  Bytes block = DataProtocolHeader::encodeInfo(info(3, L"abc", L"def"));
  // Index 10 is the first text byte: 2 for version and flags, 4 for the date, 4 for the length.
  // The length stays intact, so the reader still finds the version text behind the damaged one.
  block[10] = '*';  // inside the Base64 text of description
  block.push_back(0xAA);
  LogWriterSourceInfo out;
  // The returned position covers the stray 0xAA too, although that byte belongs to no field.
  EXPECT_EQ(DataProtocolHeader::decodeInfo(block, 0, out), block.size());
  EXPECT_EQ(out.createDate, 3);
  EXPECT_EQ(out.description, L"");
  EXPECT_EQ(out.versionInfo, L"def");
  EXPECT_TRUE(log.Contains("source information text not read"));
  EXPECT_TRUE(log.Contains("Unprocessed bytes: 1"));
}

TEST(SourceInfoBlock, MutatedBlocksStayInside) {
  const Bytes valid = DataProtocolHeader::encodeInfo(
      info(0x1234567890, L"a description", L"a version", L"a file name"));
  const auto stats = test::MutateAndParse(valid, [](const uint8_t* data, size_t size) {
    LogWriterSourceInfo out;
    const size_t end = DataProtocolHeader::decodeInfo(std::span<const uint8_t>(data, size), 0, out);
    // decodeInfo may stop early on a mutated block but must not throw or return an index beyond
    // size; either would count as a rejected run.
    if (end > size) throw std::logic_error("position past the block");
  });
  EXPECT_EQ(stats.rejected, 0u);
}

}  // namespace source_info_block_test
}  // namespace velmora
