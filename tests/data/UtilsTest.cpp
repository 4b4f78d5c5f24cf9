/*
 * Pins down the results of the text, time, Base64, quaternion, file and interrupt-switch helpers
 * in utils by comparing fixed inputs with exact expected values. The plain tests call a helper and
 * check what it returns or edits in place, and ASSERT guards the size of a string before its
 * characters are indexed. The file tests share a fixture that gives each test its own temporary
 * directory and deletes it afterwards. Failure cases there are checked twice, through the returned
 * message and through the captured log. The interrupt switch keeps its value between calls, so its
 * test puts it back at the end.
 */
#include "data/Utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "data/QuaternionMath.h"
#include "support/LogCapture.h"

namespace velmora {
namespace utils_test {

TEST(Utf8, ConvertsAndFallsBackBytewise) {
  EXPECT_EQ(utils::str2wstr("\x41\xC3\xA9"), std::wstring(L"A\u00E9"));
  // 0xE9 announces a three-byte sequence but the string ends there, so the input is converted byte
  // by byte. Bytes from 0x80 up then become 0xFF00 plus the byte, which turns 0xE9 into 0xFFE9.
  const std::wstring fallback = utils::str2wstr("\x41\xE9");
  ASSERT_EQ(fallback.size(), 2u);
  EXPECT_EQ(static_cast<uint32_t>(fallback[0]), 0x0041u);
  EXPECT_EQ(static_cast<uint32_t>(fallback[1]), 0xFFE9u);
  EXPECT_EQ(utils::wstr2str(L"\u00E9"), "\xC3\xA9");
  // Characters above U+FFFF are whole characters here.
  EXPECT_EQ(utils::str2wstr("\xF0\x9F\x98\x80"), std::wstring(1, static_cast<wchar_t>(0x1F600)));
  EXPECT_EQ(utils::wstr2str(std::wstring(1, static_cast<wchar_t>(0x1F600))), "\xF0\x9F\x98\x80");
  // The shortest form of the first character of each length is UTF-8.
  EXPECT_EQ(utils::str2wstr("\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80"),
            (std::wstring{static_cast<wchar_t>(0x80), static_cast<wchar_t>(0x800),
                          static_cast<wchar_t>(0x10000)}));
}

TEST(Utf8, MalformedInputFallsBackWhole) {
  // Cut sequences, 5-byte forms, values above U+10FFFF and overlong forms
  // (NUL, '/' and U+001F in more bytes than they need).
  const char* bad[] = {"\x80",
                       "a\xC3",
                       "\xE2\x82",
                       "\xF8\x88\x80\x80\x80",
                       "\xF4\x90\x80\x80",
                       "\xC0\x80",
                       "\xC0\xAF",
                       "\xC1\xBF",
                       "\xC0\x9F",
                       "\xE0\x80\xAF",
                       "\xE0\x9F\xBF",
                       "\xF0\x80\x80\xAF",
                       "\xF0\x8F\xBF\xBF"};
  for (const char* b : bad) {
    // Building from a C string stops at the first zero byte, so an entry with a literal NUL would
    // be cut short; the NUL case is therefore spelled as C0 80.
    const std::string s(b);
    const std::wstring w = utils::str2wstr(s);
    ASSERT_EQ(w.size(), s.size());
    for (size_t i = 0; i < s.size(); ++i) {
      const auto byte = static_cast<unsigned char>(s[i]);
      // One bad sequence sends the whole string through the fallback, including characters that
      // were fine. For "a\xC3" the expected values are 0x61 and 0xFFC3.
      EXPECT_EQ(static_cast<uint32_t>(w[i]), byte < 0x80 ? byte : 0xFF00u | byte);
    }
  }
}

// Unlike str2wstr, which maps a stray 0xE9 to 0xFFE9, this conversion keeps it as 0xE9. Callers
// that mix the two get different characters for the same malformed bytes.
TEST(Utf8, BytesReadAsUtf8OrByByteValue) {
  EXPECT_EQ(utils::bytes2wstr("A\xC3\xA9"), std::wstring(L"A\u00E9"));
  EXPECT_EQ(utils::bytes2wstr(""), std::wstring());
  // Not UTF-8: every byte is its own character, never sign-extended.
  const std::wstring latin = utils::bytes2wstr("A\xE9\xFF\x80");
  ASSERT_EQ(latin.size(), 4u);
  EXPECT_EQ(static_cast<uint32_t>(latin[0]), 0x41u);
  EXPECT_EQ(static_cast<uint32_t>(latin[1]), 0xE9u);
  EXPECT_EQ(static_cast<uint32_t>(latin[2]), 0xFFu);
  EXPECT_EQ(static_cast<uint32_t>(latin[3]), 0x80u);
}

TEST(Utf8, EncodingNeverFails) {
  // A lone surrogate and a value above U+10FFFF are written as they stand.
  std::wstring odd;
  odd.push_back(static_cast<wchar_t>(0xD800));
  odd.push_back(static_cast<wchar_t>(0x110000));
  // All bits set fits no UTF-8 form, so the replacement character U+FFFD is written. The three
  // inputs take 3, 4 and 3 bytes, hence the offsets 0, 3 and 7 below.
  odd.push_back(static_cast<wchar_t>(-1));
  const std::string utf8 = utils::wstr2str(odd);
  EXPECT_EQ(utf8.substr(0, 3), "\xED\xA0\x80");
  EXPECT_EQ(utf8.substr(3, 4), "\xF4\x90\x80\x80");
  EXPECT_EQ(utf8.substr(7), "\xEF\xBF\xBD");
  // The surrogate reads back as itself.
  EXPECT_EQ(utils::str2wstr(utf8.substr(0, 3)), std::wstring(1, static_cast<wchar_t>(0xD800)));
}

TEST(TextHelpers, TrimPrefixSuffixReplace) {
  std::wstring blanks = L" \t\r\n ";
  utils::trim(blanks);
  EXPECT_EQ(blanks, L"");
  std::string narrow = "  ab c \n";
  utils::trim(narrow);
  EXPECT_EQ(narrow, "ab c");
  EXPECT_TRUE(utils::hasPrefix(std::wstring(L"abc"), std::wstring(L"")));
  EXPECT_TRUE(utils::hasPrefix(std::string("abc"), std::string("ab")));
  // A prefix or suffix longer than the text must give false rather than read outside it.
  EXPECT_FALSE(utils::hasPrefix(std::wstring(L"ab"), std::wstring(L"abc")));
  EXPECT_TRUE(utils::hasSuffix(std::wstring(L"file.vmlog"), std::wstring(L".vmlog")));
  EXPECT_FALSE(utils::hasSuffix(std::string("a"), std::string("ba")));

  struct Case {
    std::wstring text, search, replacement, expected;
  };
  // Matches are taken from the left without overlap, so "aaa" becomes "b" plus the remaining "a".
  // An empty search changes nothing, and inserted text is not searched again, otherwise replacing
  // "." with ".." would never end.
  const Case cases[] = {
      {L"aaa", L"aa", L"b", L"ba"},
      {L"aaa", L"", L"b", L"aaa"},
      {L"a.b.c", L".", L"..", L"a..b..c"},
      {L"xyz", L"q", L"r", L"xyz"},
  };
  // Copies each case because replaceAll edits its first argument in place and the table is const.
  for (auto c : cases) {
    utils::replaceAll(c.text, c.search, c.replacement);
    EXPECT_EQ(c.text, c.expected);
  }
  std::wstring mixed = L"AbC";
  utils::toLower(mixed);
  EXPECT_EQ(mixed, L"abc");
  utils::toUpper(mixed);
  EXPECT_EQ(mixed, L"ABC");
}

TEST(TextHelpers, SampleRateToString) {
  struct Case {
    uint32_t num, den;
    std::wstring text;
  };
  // At most two decimals are kept and trailing zeros are dropped: 25/2 gives 12.5, not 12.50. A
  // zero denominator yields "0", and large rates appear in full without an exponent.
  const Case cases[] = {{25, 2, L"12.5"},
                        {100, 1, L"100"},
                        {1, 3, L"0.33"},
                        {5, 0, L"0"},
                        {0, 7, L"0"},
                        {2000000, 1, L"2000000"},
                        {4294967295u, 1, L"4294967295"},
                        {4294967295u, 7, L"613566756.43"}};
  for (const auto& c : cases) {
    EXPECT_EQ(utils::sampleRateToString(c.num, c.den), c.text) << c.num << "/" << c.den;
  }
}

TEST(Time, FormatsUtcAndLocal) {
  EXPECT_EQ(utils::timeToString(0, L"%F %T", false), L"1970-01-01 00:00:00");
  EXPECT_EQ(utils::timeToString(86399, L"%T", false), L"23:59:59");
  const std::tm tm = utils::toUTCTime(951782400);  // 2000-02-29
  // tm_year counts from 1900 and tm_mon from 0, so 100 and 1 mean February 2000.
  EXPECT_EQ(tm.tm_year, 100);
  EXPECT_EQ(tm.tm_mon, 1);
  EXPECT_EQ(tm.tm_mday, 29);
  // Local time is whatever the zone says; it is a valid time of day.
  const std::wstring local = utils::timeToString(0, L"%T", true);
  EXPECT_EQ(local.size(), 8u);
  const std::wstring now = utils::GetTimeStrMillis();
  // Eight characters of clock time, the dot at index 8 and six more characters make 15.
  ASSERT_EQ(now.size(), 15u);
  EXPECT_EQ(now[2], L':');
  EXPECT_EQ(now[8], L'.');
}

TEST(Base64, EncodesWithPaddingAndDecodesBack) {
  EXPECT_EQ(utils::encode64(L"abc"), "YWJj");
  EXPECT_EQ(utils::encode64(L"ab"), "YWI=");
  EXPECT_EQ(utils::encode64(L"a"), "YQ==");
  EXPECT_EQ(utils::encode64(L""), "");
  EXPECT_EQ(utils::decode64("YQ=="), L"a");
  // Missing padding is accepted, but a space or a character outside the alphabet throws.
  EXPECT_EQ(utils::decode64("YQ"), L"a");
  EXPECT_EQ(utils::decode64(utils::encode64(L"h\u00E9llo w\u00F6rld")), L"h\u00E9llo w\u00F6rld");
  EXPECT_THROW(utils::decode64("YW Jj"), std::runtime_error);
  EXPECT_THROW(utils::decode64("YW*j"), std::runtime_error);
}

TEST(Quaternions, EulerDiffAndAxisAngle) {
  const utils::MathQuaternion identity(1, 0, 0, 0);
  for (double v : utils::quat2euler(identity)) EXPECT_NEAR(v, 0.0, 1e-12);
  // A quaternion holds the cosine and sine of half the angle. For 90 degrees both are sqrt(0.5),
  // and the slot of the second one picks the axis: the last for z, the second for x. The Euler
  // result is in degrees, ordered x, y, z.
  const double h = std::sqrt(0.5);
  const auto yaw90 = utils::quat2euler(utils::MathQuaternion(h, 0, 0, h));
  EXPECT_NEAR(yaw90[0], 0.0, 1e-9);
  EXPECT_NEAR(yaw90[1], 0.0, 1e-9);
  EXPECT_NEAR(yaw90[2], 90.0, 1e-9);
  const auto roll90 = utils::quat2euler(utils::MathQuaternion(h, h, 0, 0));
  EXPECT_NEAR(roll90[0], 90.0, 1e-9);

  // The squared length of q is 0.84, so it is not a unit quaternion. The difference with itself
  // must still be exactly the identity within tolerance, which fails if the length is not divided
  // out.
  const utils::MathQuaternion q(0.3, -0.5, 0.7, 0.1);
  const auto d = utils::quatDiff(q, q);
  EXPECT_NEAR(d.R_component_1(), 1.0, 1e-12);
  EXPECT_NEAR(d.R_component_2(), 0.0, 1e-12);
  EXPECT_NEAR(d.R_component_3(), 0.0, 1e-12);
  EXPECT_NEAR(d.R_component_4(), 0.0, 1e-12);

  // The result is the axis followed by the angle in radians. No rotation has no axis, so all four
  // values are zero instead of a division by zero.
  EXPECT_EQ(utils::vrrotquat2vec(identity), (std::vector<double>{0, 0, 0, 0}));
  const auto half = utils::vrrotquat2vec(utils::MathQuaternion(0, 1, 0, 0));
  EXPECT_EQ(half[0], 1.0);
  EXPECT_NEAR(half[3], 3.141592653589793, 1e-12);

  const Quaternion def;
  EXPECT_EQ(def.w, 0.5);
  // Four different values make any swapped component in either conversion show up.
  const Quaternion back = utils::bqtoiq(utils::iqtobq(Quaternion(1, 2, 3, 4)));
  EXPECT_EQ(back.w, 1);
  EXPECT_EQ(back.x, 2);
  EXPECT_EQ(back.y, 3);
  EXPECT_EQ(back.z, 4);
}

class FileOps : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id and test name keep directories apart when several test processes run at once.
    dir_ = std::filesystem::temp_directory_path() /
           ("velmora-utils-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::wstring Path(const char* name) const { return (dir_ / name).wstring(); }
  static void WriteFile(const std::wstring& p, const std::string& content) {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the helper under test touches it.
    std::ofstream(std::filesystem::path(p)) << content;
  }
  static std::string ReadFile(const std::wstring& p) {
    // Braces are needed here: with parentheses the line would declare a function taking a path
    // named p.
    std::ifstream in{std::filesystem::path(p)};
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path dir_;
};

TEST_F(FileOps, RenameReplacesAnExistingFile) {
  WriteFile(Path("a"), "new");
  WriteFile(Path("b"), "old");
  // An empty string means success; any failure comes back as text.
  EXPECT_EQ(utils::renameFile(Path("a"), Path("b")), L"");
  EXPECT_EQ(ReadFile(Path("b")), "new");
  EXPECT_FALSE(std::filesystem::exists(Path("a")));
}

TEST_F(FileOps, FailedRenameReportsAndLogs) {
  // The capture has to exist before the call so that it sees both log lines: first the failed
  // rename, then the failed copy-and-remove fallback.
  test::LogCapture log(0);
  const std::wstring result = utils::renameFile(Path("missing"), Path("b"));
  // rfind starting at 0 can only match at the beginning, so this checks the prefix and leaves the
  // rest of the message open.
  EXPECT_EQ(result.rfind(L"Error copying and removing binary file: ", 0), 0u);
  EXPECT_TRUE(log.Contains("boost::rename failed, trying to copy and remove: "));
  EXPECT_TRUE(log.Contains("boost::copy_file or boost::remove failed: "));
}

TEST_F(FileOps, RemoveIgnoresMissingAndReportsFailure) {
  WriteFile(Path("a"), "x");
  EXPECT_EQ(utils::removeFile(Path("a")), L"");
  // The file is already gone on this second call, and that still counts as success.
  EXPECT_EQ(utils::removeFile(Path("a")), L"");
  // A non-empty directory cannot be removed as a file.
  std::filesystem::create_directories(dir_ / "d" / "e");
  test::LogCapture log(0);
  EXPECT_EQ(utils::removeFile(Path("d")).rfind(L"Error removing temporary file: ", 0), 0u);
  EXPECT_TRUE(log.Contains("boost::remove failed: "));
}

TEST(ThreadSwitches, UseInterruptsDefaultsOnAndToggles) {
  // Holds only if nothing has switched interrupts off earlier.
  EXPECT_TRUE(utils::useInterrupts());
  utils::setUseInterrupts(false);
  EXPECT_FALSE(utils::useInterrupts());
  // Restores the default so that later code does not inherit the disabled state.
  utils::setUseInterrupts(true);
}

}  // namespace utils_test
}  // namespace velmora
