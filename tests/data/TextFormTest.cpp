#include "data/TextForm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <locale>

#include "support/LogCapture.h"

namespace velmora {
namespace {

using Tokens = std::vector<std::wstring>;

TEST(SplitCommandLine, FollowsTheQuotingRules) {
  struct Case {
    std::wstring text;
    Tokens tokens;
  };
  const Case cases[] = {
      {L"AccelConfig --hardwareType=1 --hardwareRate1=19",
       {L"AccelConfig", L"--hardwareType=1", L"--hardwareRate1=19"}},
      {L"--name='a b'", {L"--name=a b"}},
      {L"--name='it\\'s'", {L"--name=it's"}},
      {L"--name=''", {}},
      {L"--name='' --x=1", {L"--x=1"}},
      {L"\"a b\"", {L"a", L"b"}},
      {L"a\\ b", {L"a", L"b"}},
      {L"  a    b  ", {L"a", L"b"}},
      {L"", {}},
      // A nested record: one token, outer quotes gone, inner quotes kept.
      {L"Outer --inner=\"Inner --s='x y' --deep=\"Deep --a=1\"\" --z=2",
       {L"Outer", L"--inner=Inner --s='x y' --deep=\"Deep --a=1\"", L"--z=2"}},
      // Inside double quotes a backslash is kept for the nested record's own split.
      {L"--n=\"A --t='a\\'b'\"", {L"--n=A --t='a\\'b'"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(utils::splitCommandLine(c.text, L' '), c.tokens);
  }
}

TEST(SplitCommandLine, OtherSeparators) {
  EXPECT_EQ(utils::splitCommandLine(L"1.2..3", L'.'), (Tokens{L"1", L"2", L"3"}));
}

TEST(EscapeVmString, QuotesAndRoundTripsThroughTheSplit) {
  const std::wstring raw = L"a'b\"c\\d";
  const std::wstring escaped = utils::escapeVmString(raw);
  EXPECT_EQ(escaped, L"'a\\'b\\\"c\\\\d'");
  EXPECT_EQ(utils::escapeVmString(L""), L"''");
  EXPECT_EQ(utils::splitCommandLine(L"--t=" + escaped, L' '), (Tokens{L"--t=" + raw}));
  // Nested one level deeper it still comes back whole.
  const std::wstring nested = L"Outer --n=\"Inner --t=" + escaped + L"\"";
  const Tokens outer = utils::splitCommandLine(nested, L' ');
  ASSERT_EQ(outer.size(), 2u);
  const Tokens inner = utils::splitCommandLine(outer[1].substr(4), L' ');
  EXPECT_EQ(inner, (Tokens{L"Inner", L"--t=" + raw}));

  // Values made of characters that need escaping only are not the empty value.
  for (const std::wstring value : {L"'", L"\"", L"\\", L"''", L"\\'\""}) {
    SCOPED_TRACE(std::string(value.begin(), value.end()));
    EXPECT_EQ(utils::splitCommandLine(L"X --t=" + utils::escapeVmString(value), L' '),
              (Tokens{L"X", L"--t=" + value}));
  }
}

TEST(TextForLog, EscapesControlCharactersAndCapsTheLength) {
  const struct {
    std::wstring in;
    size_t cap;
    std::wstring out;
  } rows[] = {
      {L"plain 'text' \\ \"quoted\"", 256, L"plain 'text' \\ \"quoted\""},
      {L"a\nb\rc\td", 256, L"a\\nb\\rc\\td"},
      {std::wstring(L"\x01\x1F\x7F\x85") + L"\u00E9", 256, L"\\x01\\x1F\\x7F\\x85\u00E9"},
      {L"abcdef", 4, L"abcd..."},
      {L"abcd", 4, L"abcd"},
      {L"", 4, L""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(utils::textForLog(row.in, row.cap), row.out);
  }
  EXPECT_EQ(utils::textForLog(std::string("x\ny")), L"x\\ny");
  EXPECT_EQ(utils::textForLog(std::wstring(1000, L'z')).size(), 256u + 3);
}

TEST(TextFields, ParserFailureLogLineIsMadeSafe) {
  test::LogCapture log(-1);
  text::OptionSet set("s");
  set.Add<int32_t>("n", 0, "n");
  const std::wstring text = L"--n=1\n" + std::wstring(600, L'9');
  try {
    VM_PARSE_RECORD(text, set.Description(), "Rec exception: ", -1);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    // The exception keeps the whole message; the log line is escaped and cut.
    EXPECT_NE(std::string(e.what()).find('\n'), std::string::npos);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0].find('\n'), std::string::npos);
    EXPECT_EQ(log.Messages()[0].rfind("Rec exception: ", 0), 0u);
    EXPECT_LT(log.Messages()[0].size(), 300u);
  }
}

TEST(CheckRange, MessageNamesValueAndLimits) {
  struct Case {
    std::function<void()> call;
    std::string message;
  };
  const Case cases[] = {
      {[] { utils::checkRange<uint32_t>(4, 0, 3); }, "number=4 out of range[0,3]"},
      {[] { utils::checkRange<uint32_t>(8, 0, 7); }, "number=8 out of range[0,7]"},
      {[] { utils::checkRange<int32_t>(-129, -128, 127); }, "number=-129 out of range[-128,127]"},
      {[] { utils::checkRange<float>(16.5f, -16.0f, 15.999999f); },
       "number=16.5 out of range[-16,16]"},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no throw for " << c.message;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  EXPECT_EQ(utils::checkRange<uint32_t>(3, 0, 3), 3u);
  EXPECT_TRUE(std::isnan(utils::checkRange<float>(NAN, 0.0f, 1.0f)));
}

// A small record exercising the field bindings.
struct Probe {
  uint32_t count = 0;
  uint8_t narrow = 0;
  int16_t offset = 0;
  float scale = 0;
  double gain = 0;
  bool flag = false;
  std::wstring name;
  std::vector<uint8_t> blob;

  static const text::Fields<Probe>& Options() {
    static const text::Fields<Probe> f = [] {
      text::Fields<Probe> f("Probe allowed options");
      f.AddChecked<uint32_t>("count", &Probe::count, 1, 0, 100, "count");
      f.Add<uint32_t>("narrow", &Probe::narrow, 7, "cut to 8 bits");
      f.Add<int32_t>("offset", &Probe::offset, -3, "offset");
      f.AddChecked<float>("scale", &Probe::scale, 1.5f, -16.0f, 15.999999f, "scale");
      f.Add<double>("gain", &Probe::gain, 0.0005, "gain");
      f.Add<bool>("flag", &Probe::flag, true, "flag");
      f.AddText("name", &Probe::name, L"def", "name");
      f.AddBytes("blob", &Probe::blob, "bytes");
      return f;
    }();
    return f;
  }
  Probe() = default;
  explicit Probe(const std::wstring& t) {
    const auto parsed = VM_PARSE_RECORD(t, Options().Description(), "Probe exception: ", -1);
    Options().Read(parsed, *this);
  }
  std::wstring ToString() const {
    text::TextBuilder b(L"Probe");
    Options().Write(b, *this);
    return b.Str();
  }
};

TEST(TextFields, DefaultsRoundTripAndUnknownOptionsAreIgnored) {
  const Probe p(L"Other --unknown=5 stray");
  EXPECT_EQ(p.count, 1u);
  EXPECT_EQ(p.narrow, 7);
  EXPECT_EQ(p.offset, -3);
  EXPECT_EQ(p.scale, 1.5f);
  EXPECT_EQ(p.gain, 0.0005);
  EXPECT_TRUE(p.flag);
  EXPECT_EQ(p.name, L"def");
  EXPECT_EQ(p.ToString(),
            L"Probe --count=1 --narrow=7 --offset=-3 --scale=1.5 --gain=0.0005 --flag=true "
            L"--name='def' --blob='[0,0) '");
}

TEST(TextFields, ValuesRoundTrip) {
  Probe p;
  p.count = 42;
  p.narrow = 200;
  p.offset = -32768;
  p.scale = -0.25f;
  p.gain = 123456;
  p.flag = false;
  p.name = L"it's a \"name\" with \\ and é";
  p.blob = {0xDE, 0xAD, 0xBE, 0xEF, 0x01};
  const Probe back(p.ToString());
  EXPECT_EQ(back.count, p.count);
  EXPECT_EQ(back.narrow, p.narrow);
  EXPECT_EQ(back.offset, p.offset);
  EXPECT_EQ(back.scale, p.scale);
  EXPECT_EQ(back.gain, p.gain);
  EXPECT_EQ(back.flag, p.flag);
  EXPECT_EQ(back.name, p.name);
  EXPECT_EQ(back.blob, p.blob);
  EXPECT_EQ(back.ToString(), p.ToString());
}

TEST(TextFields, ValueFormsTheParserAccepts) {
  EXPECT_EQ(Probe(L"P --narrow=300").narrow, 44);  // cut to the field's width
  EXPECT_FALSE(Probe(L"P --flag=no").flag);
  EXPECT_FALSE(Probe(L"P --flag=off").flag);
  EXPECT_TRUE(Probe(L"P --flag=1").flag);
  EXPECT_EQ(Probe(L"P --count 9").count, 9u);    // key and value as two tokens
  EXPECT_EQ(Probe(L"P --cou=9").count, 9u);      // unique abbreviation
  EXPECT_EQ(Probe(L"P --gain=1e-3").gain, 0.001);
  EXPECT_EQ(Probe(L"P --name=''").name, L"def");  // empty value keeps the default
}

TEST(TextFields, ParserErrorsCarryThePrefixAndAreLoggedAtTheThreshold) {
  const std::wstring bad[] = {L"P --count=abc", L"P --count=1 --count=2", L"P --count=",
                              L"P --offset=3000000000", L"P --scale=1,5", L"P --flag=maybe"};
  for (const auto& t : bad) {
    SCOPED_TRACE(std::string(t.begin(), t.end()));
    test::LogCapture log(-1);
    try {
      Probe p(t);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      const std::string what = e.what();
      EXPECT_EQ(what.rfind("Probe exception: ", 0), 0u) << what;
      ASSERT_EQ(log.Messages().size(), 1u);
      EXPECT_EQ(log.Messages()[0], what);
    }
  }
  test::LogCapture quiet(-2);
  EXPECT_THROW(Probe(L"P --count=abc"), std::runtime_error);
  EXPECT_TRUE(quiet.Messages().empty());
}

TEST(TextFields, RangeErrorsAreNeitherPrefixedNorLogged) {
  test::LogCapture log(3);
  try {
    Probe p(L"P --count=101");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "number=101 out of range[0,100]");
  }
  EXPECT_TRUE(log.Messages().empty());
}

// A locale whose decimal point is a comma and which groups thousands, as a
// GUI running in a German locale would set globally.
struct CommaPunct : std::numpunct<wchar_t> {
  wchar_t do_decimal_point() const override { return L','; }
  wchar_t do_thousands_sep() const override { return L'.'; }
  std::string do_grouping() const override { return "\3"; }
};
struct CommaPunctNarrow : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

TEST(TextFields, RoundTripsUnderACommaLocale) {
  const std::locale old = std::locale::global(
      std::locale(std::locale(std::locale::classic(), new CommaPunct), new CommaPunctNarrow));
  Probe p;
  p.count = 12345 % 100;
  p.gain = 1234.5;
  p.scale = -1.25f;
  const std::wstring text = p.ToString();
  const Probe back(text);
  const std::wstring rangeMessage = [] {
    try {
      utils::checkRange<float>(1234.5f, 0.0f, 1.5f);
    } catch (const std::runtime_error& e) {
      return std::wstring(e.what(), e.what() + std::strlen(e.what()));
    }
    return std::wstring();
  }();
  std::locale::global(old);
  EXPECT_NE(text.find(L"--gain=1234.5 "), std::wstring::npos) << std::string(text.begin(), text.end());
  EXPECT_EQ(back.gain, 1234.5);
  EXPECT_EQ(back.scale, -1.25f);
  EXPECT_EQ(rangeMessage, L"number=1234.5 out of range[0,1.5]");
}

TEST(TextFields, NumberParsingIsStrict) {
  uint64_t u = 0;
  EXPECT_TRUE(text::ParseNumber(L"4294967295", u, 0xFFFFFFFFu));
  EXPECT_FALSE(text::ParseNumber(L"4294967296", u, 0xFFFFFFFFu));
  EXPECT_TRUE(text::ParseNumber(L"-1", u, 0xFFFFFFFFu));
  EXPECT_EQ(u, 0xFFFFFFFFu);
  EXPECT_FALSE(text::ParseNumber(L" 1", u, 0xFFFFFFFFu));
  EXPECT_FALSE(text::ParseNumber(L"1x", u, 0xFFFFFFFFu));
  int64_t s = 0;
  EXPECT_TRUE(text::ParseNumber(L"-2147483648", s, INT32_MIN, INT32_MAX));
  EXPECT_EQ(s, INT32_MIN);
  EXPECT_FALSE(text::ParseNumber(L"2147483648", s, INT32_MIN, INT32_MAX));
  double d = 0;
  EXPECT_TRUE(text::ParseNumber(L"+1.5e2", d));
  EXPECT_EQ(d, 150.0);
  EXPECT_FALSE(text::ParseNumber(L"1,5", d));
  EXPECT_FALSE(text::ParseNumber(L"", d));
}

TEST(TextForLog, KeepsALogLineOneLineAndBounded) {
  struct Case {
    std::wstring text;
    size_t max;
    std::wstring expected;
  };
  const Case cases[] = {
      {L"plain --gain=3 \"quoted\" \\ kept", 256, L"plain --gain=3 \"quoted\" \\ kept"},
      {L"a\nb\rc\td", 256, L"a\\nb\\rc\\td"},
      {std::wstring(L"x\0y", 3) + L"\x1B[2J\x7F\x85", 256, L"x\\x00y\\x1B[2J\\x7F\\x85"},
      {L"\u00e9\u4e2d", 256, L"\u00e9\u4e2d"},
      {L"abcdef", 6, L"abcdef"},
      {L"abcdefg", 6, L"abcdef..."},
      {L"", 0, L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utils::textForLog(c.text, c.max), c.expected);
  }
  // The cut counts source characters, so an escape is never split.
  EXPECT_EQ(utils::textForLog(L"\n\n\n", 2), L"\\n\\n...");
}

}  // namespace
}  // namespace velmora
