// The field bindings of text::RecordText, one declaration driving a record's
// option set, text constructor and ToString: defaults, values and their
// classic-locale forms, parser and range errors, and what settings records
// need beyond plain options (silent clamping, required texts, nested records
// and repeated nested records).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <locale>

#include "data/RecordText.h"
#include "data/Utils.h"
#include "support/LogCapture.h"

namespace velmora {
namespace record_text_test {

// A small record exercising the field bindings.
struct Probe {
  // These zeros are what Probe() leaves. The text constructor replaces them with the defaults
  // declared in Options(), so a parsed record without --count holds 1, not 0.
  uint32_t count = 0;
  uint8_t narrow = 0;
  int16_t offset = 0;
  float scale = 0;
  double gain = 0;
  bool flag = false;
  std::wstring name;
  std::vector<uint8_t> blob;

  // Built on first use in a function-local static and shared afterwards. The constructor and
  // ToString both go through this one declaration, so an option added here is parsed and written
  // alike. The order of the Add calls is the order of the options in the written text.
  static const text::RecordText<Probe>& Options() {
    static const text::RecordText<Probe> f = [] {
      text::RecordText<Probe> f("Probe allowed options");
      // The default is 1 and the bounds are 0 and 100; a value outside them throws instead of
      // being clamped.
      f.AddChecked<uint32_t>("count", &Probe::count, 1, 0, 100, "count");
      // Parsed as 32 bits and then stored in 8, without a range check: 300 becomes 300 - 256 = 44.
      f.Add<uint32_t>("narrow", &Probe::narrow, 7, "cut to 8 bits");
      // The parser's limit is that of int32_t, not of the 16-bit member, so 3000000000 is refused
      // as text while -32768 passes through unchanged.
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
    // The last argument is the level the parser error is logged at: a capture at -1 sees the line,
    // one at -2 does not. The prefix goes in front of both the exception text and the log line.
    const auto parsed = text::ParseRecord(t, Options().Description(), "Probe exception: ", -1);
    Options().Read(parsed, *this);
  }
  std::wstring ToString() const {
    text::TextBuilder b(L"Probe");
    Options().Write(b, *this);
    return b.Str();
  }
};

TEST(RecordText, DefaultsRoundTripAndUnknownOptionsAreIgnored) {
  // The leading word need not be the record's name, and neither the undeclared option nor the
  // loose word is an error. Every field therefore ends up with its declared default.
  const Probe p(L"Other --unknown=5 stray");
  EXPECT_EQ(p.count, 1u);
  EXPECT_EQ(p.narrow, 7);
  EXPECT_EQ(p.offset, -3);
  EXPECT_EQ(p.scale, 1.5f);
  EXPECT_EQ(p.gain, 0.0005);
  EXPECT_TRUE(p.flag);
  EXPECT_EQ(p.name, L"def");
  // An empty blob is still written, as an empty range with a trailing blank inside the quotes, so
  // the expected text must keep that blank.
  EXPECT_EQ(p.ToString(),
            L"Probe --count=1 --narrow=7 --offset=-3 --scale=1.5 --gain=0.0005 --flag=true "
            L"--name='def' --blob='[0,0) '");
}

TEST(RecordText, ValuesRoundTrip) {
  Probe p;
  p.count = 42;
  // Above 127, so a detour through a signed 8-bit value would show up as a negative number.
  p.narrow = 200;
  p.offset = -32768;
  p.scale = -0.25f;
  p.gain = 123456;
  p.flag = false;
  // Both kinds of quote, a backslash and a non-ASCII letter in one value: whatever quote the
  // writer picks, it has to escape something for the reader to get the same text back.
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
  // Comparing the texts as well shows that writing is stable: a second write of the parsed record
  // adds no further escaping or rounding.
  EXPECT_EQ(back.ToString(), p.ToString());
}

TEST(RecordText, ValueFormsTheParserAccepts) {
  EXPECT_EQ(Probe(L"P --narrow=300").narrow, 44);  // cut to the field's width
  EXPECT_FALSE(Probe(L"P --flag=no").flag);
  EXPECT_FALSE(Probe(L"P --flag=off").flag);
  EXPECT_TRUE(Probe(L"P --flag=1").flag);
  EXPECT_EQ(Probe(L"P --count 9").count, 9u);  // key and value as two tokens
  EXPECT_EQ(Probe(L"P --cou=9").count, 9u);    // unique abbreviation
  EXPECT_EQ(Probe(L"P --gain=1e-3").gain, 0.001);
  EXPECT_EQ(Probe(L"P --name=''").name, L"def");  // empty value keeps the default
}

TEST(RecordText, ParserErrorsCarryThePrefixAndAreLoggedAtTheThreshold) {
  // In order: not a number, an option given twice, a number without digits, a value beyond
  // int32_t, a decimal comma, and a word that is no boolean.
  const std::wstring bad[] = {L"P --count=abc", L"P --count=1 --count=2",
                              L"P --count=",    L"P --offset=3000000000",
                              L"P --scale=1,5", L"P --flag=maybe"};
  for (const auto& t : bad) {
    SCOPED_TRACE(std::string(t.begin(), t.end()));
    // A new capture for each text, so that the count of one message below belongs to this text
    // alone.
    test::LogCapture log(-1);
    try {
      Probe p(t);
      // ADD_FAILURE lets the loop go on to the remaining texts, where FAIL would leave the test.
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      const std::string what = e.what();
      // rfind with position 0 can match only at the start, so a result of 0 means "begins with the
      // prefix".
      EXPECT_EQ(what.rfind("Probe exception: ", 0), 0u) << what;
      ASSERT_EQ(log.Messages().size(), 1u);
      EXPECT_EQ(log.Messages()[0], what);
    }
  }
  // One level below the -1 that Probe passes: the line is held back, but the exception is still
  // thrown.
  test::LogCapture quiet(-2);
  EXPECT_THROW(Probe(L"P --count=abc"), std::runtime_error);
  EXPECT_TRUE(quiet.Messages().empty());
}

TEST(RecordText, RangeErrorsAreNeitherPrefixedNorLogged) {
  test::LogCapture log(3);
  try {
    // One above the upper bound. The text parses as a number, so the range check is what refuses
    // it, and its message arrives without Probe's prefix.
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
  // The character with value 3 asks for groups of three digits, so a stream using this facet would
  // write 1234.5 as 1.234,5.
  std::string do_grouping() const override { return "\3"; }
};
// Wide and narrow streams look up separate facets. The record text is wide but exception messages
// are narrow, so both need the comma for the test to cover both.
struct CommaPunctNarrow : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

TEST(RecordText, RoundTripsUnderACommaLocale) {
  // The global locale is process-wide state that newly made streams pick up, so it is put back
  // below before anything is checked. The locale objects own the two facets and delete them.
  const std::locale old = std::locale::global(
      std::locale(std::locale(std::locale::classic(), new CommaPunct), new CommaPunctNarrow));
  Probe p;
  // 12345 % 100 is 45, which stays inside the checked range of count.
  p.count = 12345 % 100;
  // Four digits before the point, so that thousands grouping would show as well as the decimal
  // comma.
  p.gain = 1234.5;
  p.scale = -1.25f;
  const std::wstring text = p.ToString();
  const Probe back(text);
  // The message has to be produced while the comma locale is in force, so it is kept here and
  // compared later. If nothing is thrown the result is empty and the comparison fails.
  const std::wstring rangeMessage = [] {
    try {
      utils::checkRange<float>(1234.5f, 0.0f, 1.5f);
    } catch (const std::runtime_error& e) {
      return std::wstring(e.what(), e.what() + std::strlen(e.what()));
    }
    return std::wstring();
  }();
  std::locale::global(old);
  EXPECT_NE(text.find(L"--gain=1234.5 "), std::wstring::npos)
      << std::string(text.begin(), text.end());
  EXPECT_EQ(back.gain, 1234.5);
  EXPECT_EQ(back.scale, -1.25f);
  EXPECT_EQ(rangeMessage, L"number=1234.5 out of range[0,1.5]");
}

TEST(RecordText, NumberParsingIsStrict) {
  uint64_t u = 0;
  EXPECT_TRUE(text::ParseNumber(L"4294967295", u, 0xFFFFFFFFu));
  EXPECT_FALSE(text::ParseNumber(L"4294967296", u, 0xFFFFFFFFu));
  // A minus sign is accepted for an unsigned number and wraps within the given maximum: -1 reads
  // as 4294967295.
  EXPECT_TRUE(text::ParseNumber(L"-1", u, 0xFFFFFFFFu));
  EXPECT_EQ(u, 0xFFFFFFFFu);
  // The whole text has to be the number: leading blanks and trailing characters are refused, not
  // skipped.
  EXPECT_FALSE(text::ParseNumber(L" 1", u, 0xFFFFFFFFu));
  EXPECT_FALSE(text::ParseNumber(L"1x", u, 0xFFFFFFFFu));
  int64_t s = 0;
  // The signed form takes both bounds, and the lowest value itself is accepted.
  EXPECT_TRUE(text::ParseNumber(L"-2147483648", s, INT32_MIN, INT32_MAX));
  EXPECT_EQ(s, INT32_MIN);
  EXPECT_FALSE(text::ParseNumber(L"2147483648", s, INT32_MIN, INT32_MAX));
  double d = 0;
  EXPECT_TRUE(text::ParseNumber(L"+1.5e2", d));
  EXPECT_EQ(d, 150.0);
  EXPECT_FALSE(text::ParseNumber(L"1,5", d));
  EXPECT_FALSE(text::ParseNumber(L"", d));
}

TEST(RecordText, ParserFailureLogLineIsMadeSafe) {
  test::LogCapture log(-1);
  // The bad value brings a line break and 600 digits into the error message, giving both the
  // escaping and the cut something to work on.
  text::OptionSet set("s");
  set.Add<int32_t>("n", 0, "n");
  const std::wstring text = L"--n=1\n" + std::wstring(600, L'9');
  try {
    text::ParseRecord(text, set.Description(), "Rec exception: ", -1);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    // The exception keeps the whole message; the log line is escaped and cut.
    EXPECT_NE(std::string(e.what()).find('\n'), std::string::npos);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0].find('\n'), std::string::npos);
    EXPECT_EQ(log.Messages()[0].rfind("Rec exception: ", 0), 0u);
    // The digits alone are 600 characters, so a size below 300 proves the line was cut.
    EXPECT_LT(log.Messages()[0].size(), 300u);
  }
}

// Its text defaults differ from its constructor's, as some settings do.
struct Inner {
  uint32_t level = 2;
  Inner() = default;
  static const text::RecordText<Inner>& Options() {
    static const text::RecordText<Inner> f = [] {
      text::RecordText<Inner> f("Allowed Inner options");
      // Default 0, bounds 0 and 2. A level of 7 is stored as 2 without an error, and Inner(L"")
      // gives 0 where Inner() gives 2.
      f.AddClamped<uint32_t>("level", &Inner::level, 0, 0, 2, "level");
      return f;
    }();
    return f;
  }
  explicit Inner(const std::wstring& t) {
    Options().Read(text::ParseRecord(t, Options().Description(), "Inner exception: ", 0), *this);
  }
  std::wstring ToString() const {
    text::TextBuilder b(L"Inner");
    Options().Write(b, *this);
    return b.Str();
  }
};

struct Outer {
  enum class Mode : uint32_t { Text = 0, Binary = 1 };
  int32_t version = -1;
  Mode mode = Mode::Text;
  std::wstring file;
  Inner keep;     // empty option: Inner()
  Inner reparse;  // empty option: Inner(L"")
  std::vector<Inner> items;

  static const text::RecordText<Outer>& Options() {
    static const text::RecordText<Outer> f = [] {
      text::RecordText<Outer> f("Allowed Outer options");
      // -1 passes through untouched; anything else is brought into 3 to 4. So 7 gives 4, while 0
      // and -5 give 3. Testing for -1 first matters, since the lower bound would otherwise turn it
      // into 3.
      f.AddAdjusted<int32_t>(
          "version", &Outer::version, -1,
          [](int32_t v) { return v == -1 ? v : (v < 3 ? 3 : (v > 4 ? 4 : v)); }, "version");
      // The number is clamped before it becomes the enum, so --mode=9 is stored as 1, Binary, and
      // the member holds a declared enumerator.
      f.AddClamped<uint32_t>("mode", &Outer::mode, 0, 0, 1, "mode");
      f.AddRequiredText("file", &Outer::file, "file");
      f.AddNested("keep", &Outer::keep, "keep");
      f.AddNested("reparse", &Outer::reparse, "reparse",
                  text::RecordText<Outer>::EmptyNested::ParseEmpty);
      // Each --item text is handed to the builder and the results are kept in text order. No skip
      // hook is given here, so an exception from the builder leaves Outer's constructor.
      f.AddNestedList<Inner>("item", &Outer::items, "items",
                             [](const std::wstring& t) { return Inner(t); });
      return f;
    }();
    return f;
  }
  Outer() = default;
  explicit Outer(const std::wstring& t) {
    Options().Read(text::ParseRecord(t, Options().Description(), "Outer exception: ", 0), *this);
  }
  std::wstring ToString() const {
    text::TextBuilder b(L"Outer");
    Options().Write(b, *this);
    return b.Str();
  }
};

TEST(RecordText, ClampsAndAdjustmentsAreSilent) {
  struct Case {
    const wchar_t* text;
    int32_t version;
    Outer::Mode mode;
  };
  const Case cases[] = {
      {L"O --file=f", -1, Outer::Mode::Text},
      {L"O --file=f --version=7 --mode=9", 4, Outer::Mode::Binary},
      {L"O --file=f --version=0 --mode=1", 3, Outer::Mode::Binary},
      {L"O --file=f --version=-5", 3, Outer::Mode::Text},
      {L"O --file=f --version=4", 4, Outer::Mode::Text},
  };
  for (const auto& c : cases) {
    const Outer o(c.text);
    EXPECT_EQ(o.version, c.version);
    EXPECT_EQ(o.mode, c.mode);
  }
}

TEST(RecordText, RequiredTextMissingIsAParserError) {
  try {
    Outer o(L"Outer --version=3");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Outer exception: ", 0), 0u) << e.what();
  }
}

TEST(RecordText, EmptyNestedOptionDefaultsOrParsesEmptyText) {
  const Outer o(L"Outer --file=x");
  EXPECT_EQ(o.keep.level, 2u);     // Inner()
  EXPECT_EQ(o.reparse.level, 0u);  // Inner(L"")
  EXPECT_TRUE(o.items.empty());
}

TEST(RecordText, NestedListRoundTripsInOrder) {
  Outer o;
  o.file = L"a b";
  // resize uses Inner(), so the third item, which is not set below, has level 2.
  o.items.resize(3);
  o.items[0].level = 1;
  o.items[1].level = 0;
  EXPECT_EQ(o.ToString(),
            L"Outer --version=-1 --mode=0 --file='a b' --keep=\"Inner --level=2\""
            L" --reparse=\"Inner --level=2\" --item=\"Inner --level=1\""
            L" --item=\"Inner --level=0\" --item=\"Inner --level=2\"");
  // The written text names reparse explicitly, so it comes back as level 2 and not as the 0 that
  // an absent option would give.
  const Outer r(o.ToString());
  ASSERT_EQ(r.items.size(), 3u);
  EXPECT_EQ(r.items[0].level, 1u);
  EXPECT_EQ(r.items[1].level, 0u);
  EXPECT_EQ(r.items[2].level, 2u);
  EXPECT_EQ(r.ToString(), o.ToString());
}

TEST(RecordText, NestedListErrorPropagatesOrIsSkipped) {
  EXPECT_THROW(Outer(L"O --file=f --item=\"I --level=x\""), std::runtime_error);

  struct Lenient {
    std::vector<Inner> items;
    std::vector<std::wstring> skipped;
  };
  text::RecordText<Lenient> f("Allowed Lenient options");
  // The hook's own exception replaces the builder's. std::invalid_argument is not a
  // std::runtime_error, so the check below can tell the two apart.
  f.AddNestedList<Inner>(
      "item", &Lenient::items, "items", [](const std::wstring& t) { return Inner(t); },
      [](const std::wstring&, const std::exception&, const std::source_location&) {
        throw std::invalid_argument("x");
      });
  Lenient l;
  EXPECT_THROW(f.Read(text::Parse(L"L --item=\"I --level=q\"", f.Description()), l),
               std::invalid_argument);

  // Captured by reference in the hook below, so it has to outlive the reads made through g.
  std::vector<std::wstring> seen;
  text::RecordText<Lenient> g("Allowed Lenient options");
  g.AddNestedList<Inner>(
      "item", &Lenient::items, "items", [](const std::wstring& t) { return Inner(t); },
      [&seen](const std::wstring& t, const std::exception&, const std::source_location&) {
        seen.push_back(t);
      });
  // The middle entry fails and is handed to the hook without its quotes; reading then goes on. The
  // last entry names no level and gets the text default 0.
  g.Read(
      text::Parse(L"L --item=\"I --level=1\" --item=\"I --level=q\" --item=\"I\"", g.Description()),
      l);
  ASSERT_EQ(l.items.size(), 2u);
  EXPECT_EQ(l.items[0].level, 1u);
  EXPECT_EQ(l.items[1].level, 0u);
  EXPECT_EQ(seen, std::vector<std::wstring>{L"I --level=q"});
}

// A record that refuses its text when an entry fails, after trying them
// all; every failure goes through the skip hook first.
struct Strict {
  struct Skip {
    std::wstring text;
    std::string error;
    std::string file;
    std::string function;
  };
  // The hook sits in a declaration shared by all Strict objects and cannot know which one is being
  // parsed, so it records into one static list. A test has to clear the list before each parse it
  // wants to look at.
  static std::vector<Skip>& Skipped() {
    static std::vector<Skip> skipped;
    return skipped;
  }

  std::vector<Inner> items;
  Inner once;

  static const text::RecordText<Strict>& Options() {
    static const text::RecordText<Strict> f = [] {
      text::RecordText<Strict> f("Allowed Strict options");
      // Stores the record name, error prefix and log level once, so that Parse and Text below need
      // no further arguments.
      f.Named(L"Strict", "Strict exception: ", 0);
      const auto build = [](const std::wstring& t) { return Inner(t); };
      const auto note = [](const std::wstring& t, const std::exception& e,
                           const std::source_location& where) {
        Skipped().push_back({t, e.what(), where.file_name(), where.function_name()});
      };
      // Declared before once, so list entries are tried first, wherever they stand in the text: x,
      // y, z with y given as --once reach the hook as x, z, y.
      f.AddNestedList<Inner>("item", &Strict::items, "items", build, note);
      f.AddNestedOnce<Inner>("once", &Strict::once, "once", build, note);
      // Without this, an entry passed to the hook would merely be left out. With it, the parse
      // throws after the last entry was tried, with the collected messages joined.
      f.RefuseSkipped();
      return f;
    }();
    return f;
  }
  // The source location the hook receives names this constructor, and the test checks for it.
  // Moving the call into a helper would change the reported function.
  explicit Strict(const std::wstring& t) { Options().Parse(t, *this); }
  std::wstring ToString() const { return Options().Text(*this); }
};

TEST(RecordText, RefusedEntriesAreAllTriedThenJoinedIntoOneError) {
  struct Case {
    const wchar_t* text;
    std::vector<std::wstring> skipped;  // in the order tried
    bool parserError;
  };
  const Case cases[] = {
      {L"S --item=\"I --level=1\" --once=\"I --level=1\"", {}, false},
      {L"S --item=\"I --level=x\" --item=\"I --level=1\"", {L"I --level=x"}, false},
      {L"S --item=\"I --level=x\" --once=\"I --level=y\" --item=\"I --level=z\"",
       {L"I --level=x", L"I --level=z", L"I --level=y"},
       false},
      {L"S --once=\"I --level=x\" --once=\"I\"", {}, true},  // given twice
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::wstring(c.text).size());
    test::LogCapture log(0);
    Strict::Skipped().clear();
    // Stays empty when the constructor does not throw, which is what the accepted case expects.
    std::string error;
    try {
      Strict s(c.text);
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    std::string joined;
    std::vector<std::wstring> texts;
    for (const auto& skip : Strict::Skipped()) {
      texts.push_back(skip.text);
      joined += skip.error;
      // The hook is told where the parse was asked for: the record's own
      // text constructor, not the declaration's code.
      EXPECT_NE(skip.function.find("Strict::Strict"), std::string::npos) << skip.function;
      EXPECT_EQ(skip.file, __FILE__);
    }
    EXPECT_EQ(texts, c.skipped);
    if (c.parserError) {
      EXPECT_EQ(error.rfind("Strict exception: ", 0), 0u) << error;
    } else if (!c.skipped.empty()) {
      // The messages are joined with no separator and no prefix of Strict; the text starts with
      // the prefix of the first failed Inner.
      EXPECT_EQ(error, joined);
      EXPECT_EQ(joined.rfind("Inner exception: ", 0), 0u) << joined;
    } else {
      EXPECT_EQ(error, "");
    }
  }
}

TEST(RecordText, NestedOnceIsBuiltFromTheEmptyTextWhenAbsentAndAlwaysWritten) {
  const Strict absent(L"S");
  EXPECT_EQ(absent.once.level, 0u);  // Inner(L""), not Inner()
  // An empty list writes nothing, while the single nested record is written even though the text
  // did not give it.
  EXPECT_EQ(absent.ToString(), L"Strict --once=\"Inner --level=0\"");
  const Strict given(L"S --once=\"I --level=7\" --item=\"I --level=1\"");
  EXPECT_EQ(given.once.level, 2u);  // clamped by Inner
  EXPECT_EQ(given.ToString(), L"Strict --item=\"Inner --level=1\" --once=\"Inner --level=2\"");
  EXPECT_EQ(Strict(given.ToString()).ToString(), given.ToString());
}

// A key read only when the text gives it: its absence keeps what the record
// held before the parse, which the default could not express.
struct Moded {
  uint8_t mode = 0;
  uint32_t level = 0;

  static const text::RecordText<Moded>& Options() {
    static const text::RecordText<Moded> f = [] {
      text::RecordText<Moded> f("Moded allowed options");
      f.Named(L"Moded", "Moded exception: ", -1);
      // The 9 is not stored when the key is absent. As with narrow, the value is parsed as 32 bits
      // and cut to 8: 257 gives 257 - 256 = 1.
      f.AddWhenGiven<uint32_t>("mode", &Moded::mode, 9, "mode");
      f.Add<uint32_t>("level", &Moded::level, 4, "level");
      return f;
    }();
    return f;
  }
  // The preset has to be in place before Parse runs in the body, because Parse leaves mode alone
  // when the key is missing. Level has no such treatment: its 0 is replaced by the default 4.
  Moded(const std::wstring& t, uint8_t whenAbsent) : mode(whenAbsent) { Options().Parse(t, *this); }
};

TEST(RecordText, KeyReadOnlyWhenGivenKeepsThePresetValue) {
  struct Case {
    const wchar_t* text;
    uint8_t preset;
    uint8_t mode;
    const wchar_t* written;
  };
  const Case cases[] = {
      {L"M", 3, 3, L"Moded --mode=3 --level=4"},
      {L"M --level=1", 5, 5, L"Moded --mode=5 --level=1"},
      {L"M --mode=9", 3, 9, L"Moded --mode=9 --level=4"},  // the default, given
      {L"M --mode=0", 3, 0, L"Moded --mode=0 --level=4"},
      {L"M --mode=257", 3, 1, L"Moded --mode=1 --level=4"},  // cut to the member
  };
  for (const auto& c : cases) {
    const Moded m(c.text, c.preset);
    EXPECT_EQ(m.mode, c.mode) << utils::wstr2str(c.text);
    EXPECT_EQ(Moded::Options().Text(m), c.written);
  }
  try {
    // Reading the key only when given does not relax the parser: a bad value still fails with the
    // record's prefix, and the preset is not used as a fallback.
    Moded(L"M --mode=x", 3);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Moded exception: ", 0), 0u) << e.what();
  }
}

}  // namespace record_text_test
}  // namespace velmora
