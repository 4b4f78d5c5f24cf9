// The file-backed send buffer: its file name, appending and reading back
// lines, the 100000-byte read limit and where it cuts, empty lines, and the
// log lines for missing and irregular files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "io/network/FileBuffer.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace velmora {
namespace file_buffer_test {

using test::LogCapture;
using test::TempDir;

// Runs each test in a fresh working directory: the buffer's file is relative.
class FileBufferTest : public ::testing::Test {
protected:
  void SetUp() override {
    old = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
  }
  void TearDown() override { std::filesystem::current_path(old); }

  TempDir dir;
  std::filesystem::path old;
};

TEST_F(FileBufferTest, FileNameFromHostAndPort) {
  EXPECT_EQ(FileBuffer(L"H", 4000).GetFileName(), L"H.4000.buf");
  EXPECT_EQ(FileBuffer(L"", 4000).GetFileName(), L".4000.buf");
  // A host name never holds a path separator; one given cannot leave the
  // working directory.
  EXPECT_EQ(FileBuffer(L"../x/y\\z", 1).GetFileName(), L".._x_y_z.1.buf");
}

TEST_F(FileBufferTest, AppendsAndReadsBackNonEmptyLines) {
  FileBuffer buffer(L"host", 4000);
  buffer.Append(L"first\n");
  buffer.Append(L"\nsecond µ\n\nthird");  // the last line has no line feed yet
  EXPECT_TRUE(std::filesystem::exists("host.4000.buf"));
  std::wstring text = L"before\n";
  buffer.Read(text);
  EXPECT_EQ(text, L"before\nfirst\nsecond µ\nthird\n");
  // Reading leaves the file as it was.
  std::wstring again;
  buffer.Read(again);
  EXPECT_EQ(again, L"first\nsecond µ\nthird\n");
  buffer.Clear();
  EXPECT_FALSE(std::filesystem::exists("host.4000.buf"));
}

// Only the last 100000 bytes are read; the line the cut falls into (or the
// whole line starting at the cut) is dropped.
TEST_F(FileBufferTest, ReadsAtMostTheLastHundredThousandBytes) {
  const std::string body(99989, 'b');  // with its line feed: 99990 bytes
  const std::string line = body + "\n";
  struct Case {
    const char* name;
    std::string content;
    std::string expected;
  };
  const Case cases[] = {
      {"exactly the limit", "aaaaaaaaa\n" + line, "aaaaaaaaa\n" + line},
      {"one byte over: the rest of the first line goes", "aaaaaaaaaa\n" + line, line},
      {"cut on a line start: that whole line goes", "aaaaaaaaa\n" + line + "tail12345\n",
       "tail12345\n"},
  };
  uint32_t number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileBuffer buffer(L"cut", ++number);
    buffer.Append(std::wstring(c.content.begin(), c.content.end()));
    ASSERT_EQ(buffer.Size(), c.content.size());
    LogCapture log(1);
    std::wstring text;
    buffer.Read(text);
    EXPECT_TRUE(text == std::wstring(c.expected.begin(), c.expected.end()))
        << text.size() << " characters read";
    EXPECT_EQ(log.Contains("FileBuffer skipping front bytes of buffer=" +
                           std::to_string(c.content.size() - 100000)),
              c.content.size() > 100000);
  }
}

TEST_F(FileBufferTest, MissingAndIrregularFilesYieldNothing) {
  LogCapture log(1);
  FileBuffer missing(L"none", 1);
  EXPECT_EQ(missing.Size(), 0u);
  std::wstring text;
  missing.Read(text);
  EXPECT_TRUE(text.empty());
  EXPECT_TRUE(log.Contains("FileBuffer none.1.buf does not exist"));
  log.Clear();
  missing.Clear();  // nothing to remove: no error, no line
  EXPECT_TRUE(log.Messages().empty());

  std::filesystem::create_directory("dir.2.buf");
  FileBuffer directory(L"dir", 2);
  EXPECT_EQ(directory.Size(), 0u);
  EXPECT_TRUE(log.Contains("FileBuffer dir.2.buf is not a regular file"));
  std::filesystem::create_directory("full.3.buf");
  std::filesystem::create_directory("full.3.buf/inside");
  FileBuffer notEmpty(L"full", 3);
  log.Clear();
  notEmpty.Clear();  // a non-empty directory cannot be removed: logged, not thrown
  EXPECT_TRUE(log.Contains("boost::remove failed: "));
}

}  // namespace file_buffer_test
}  // namespace velmora
