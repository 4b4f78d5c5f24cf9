#include "wx/shell/CrashStaging.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace velmora::crash_staging_test {

// Local time of a broken-down date, in the zone the test sets.
std::time_t CrashLocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

TEST(CrashStaging, VersionFileLines) {
  const struct {
    int y, mo, d, h, mi, s;
    const char* line1;
  } cases[] = {
      {2023, 9, 7, 12, 33, 22, "2023-09-07 12:33:22"},
      {2000, 1, 1, 0, 0, 0, "2000-01-01 00:00:00"},
      {2031, 12, 31, 23, 59, 59, "2031-12-31 23:59:59"},
  };
  for (const auto& c : cases) {
    const wxString info =
        CrashVersionInfo(CrashLocalTime(c.y, c.mo, c.d, c.h, c.mi, c.s), "Velmora Studio", "1.2.3");
    EXPECT_EQ(info, wxString(c.line1) + "\nVelmora Studio v1.2.3\n") << c.line1;
  }
}

TEST(CrashStaging, RecordCarriesTheTimeAndTheStack) {
  std::vector<std::time_t> times = {0, 1694089402};
  // 2100, beyond a 32-bit time_t (the x86 build's ends on 2038-01-19).
  if constexpr (sizeof(std::time_t) > 4) times.push_back(static_cast<std::time_t>(4102444800LL));
  for (const std::time_t when : times) {
    test::TempDir dir;
    const std::string path = (dir.Path() / "staged").string();
    {
      std::FILE* file = std::fopen(path.c_str(), "w");
      ASSERT_NE(file, nullptr);
      WriteCrashStaging(fileno(file), when);
      std::fclose(file);
    }
    std::ifstream in(path);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const auto read = CrashStagingTime(wxString::FromUTF8(text));
    ASSERT_TRUE(read.has_value()) << text;
    EXPECT_EQ(*read, when);
    // The stack follows the time line.
    EXPECT_GT(text.size(), text.find('\n') + 1) << text;
  }
}

TEST(CrashStaging, RecordsThatDoNotReadGiveNoTime) {
  const char* texts[] = {"", "time \n", "time x\n", "tim 5\n", "time -5\n", "stack\ntime 5\n"};
  for (const char* text : texts) EXPECT_FALSE(CrashStagingTime(text).has_value()) << text;
}

}  // namespace velmora::crash_staging_test
