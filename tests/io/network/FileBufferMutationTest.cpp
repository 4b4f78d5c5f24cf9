// A buffer file is outside input too (left by an earlier process, or put
// there): any content reads back as non-empty lines, each with a line feed,
// one character per byte, and reading changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "io/network/FileBuffer.h"
#include "support/Mutation.h"
#include "support/TempDir.h"

namespace velmora {
namespace file_buffer_mutation_test {

TEST(FileBufferMutation, AnyContentReadsBackAsWholeLines) {
  test::TempDir dir;
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  const FileBuffer buffer(L"127.0.0.1", 4000);
  const std::string valid =
      "COM5:state=open,feedback=Opened\n\nCOM5,node=3: type=0, msg=\xb5, count=40\n";
  const std::vector<uint8_t> bytes(valid.begin(), valid.end());
  const auto stats = test::MutateAndParse(
      bytes,
      [&](const uint8_t* data, size_t size) {
        {
          std::ofstream out("127.0.0.1.4000.buf", std::ios::binary | std::ios::trunc);
          out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        }
        std::wstring text;
        buffer.Read(text);
        std::string expected;
        std::string line;
        for (size_t i = 0; i <= size; ++i) {
          if (i == size || data[i] == '\n') {
            if (!line.empty()) expected += line + "\n";
            line.clear();
          } else {
            line += static_cast<char>(data[i]);
          }
        }
        std::string got;
        for (wchar_t c : text) got += static_cast<char>(c);
        if (got != expected) throw std::logic_error("lines differ");
        if (buffer.Size() != size) throw std::logic_error("file changed");
      },
      500);
  std::filesystem::current_path(old);
  EXPECT_EQ(stats.rejected, 0u);
  EXPECT_GT(stats.accepted, 400u);
}

// A link planted under the buffer file's name is not followed: nothing is
// read through it, appended through it, or taken for buffered text.
TEST(FileBufferMutation, ALinkUnderTheNameIsNotFollowed) {
  test::TempDir dir;
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  {
    std::ofstream target("elsewhere", std::ios::binary);
    target << "secret line\n";
  }
  std::filesystem::create_symlink("elsewhere", "host.4000.buf");
  const FileBuffer buffer(L"host", 4000);
  EXPECT_EQ(buffer.Size(), 0u);
  std::wstring text;
  buffer.Read(text);
  EXPECT_EQ(text, L"");
  buffer.Append(L"more\n");
  EXPECT_EQ(std::filesystem::file_size("elsewhere"), 12u);
  buffer.Clear();
  EXPECT_FALSE(std::filesystem::is_symlink(std::filesystem::symlink_status("host.4000.buf")));
  EXPECT_TRUE(std::filesystem::exists("elsewhere"));
  std::filesystem::current_path(old);
}

}  // namespace file_buffer_mutation_test
}  // namespace velmora
