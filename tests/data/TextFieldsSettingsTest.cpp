// The field bindings that settings records need beyond plain options:
// silent clamping, required texts, nested records and repeated nested records.
#include <gtest/gtest.h>

#include "data/TextForm.h"

namespace velmora {
namespace {

// Its text defaults differ from its constructor's, as some settings do.
struct Inner {
  uint32_t level = 2;
  Inner() = default;
  static const text::Fields<Inner>& Options() {
    // Built once, on the first call, and shared by the text constructor and ToString, so reading
    // and writing use the same bindings.
    static const text::Fields<Inner> f = [] {
      text::Fields<Inner> f("Allowed Inner options");
      // The numbers are the value used when the option is absent, then the lower and the upper
      // limit.
      f.AddClamped<uint32_t>("level", &Inner::level, 0, 0, 2, "level");
      return f;
    }();
    return f;
  }
  // The members start with their own initialisers, then Read overwrites them, so text without a
  // level ends at 0 and not at 2.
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

  static const text::Fields<Outer>& Options() {
    static const text::Fields<Outer> f = [] {
      text::Fields<Outer> f("Allowed Outer options");
      // -1 passes through as it is; other values are drawn into 3 to 4, so -5 and 0 become 3 and 7
      // becomes 4.
      f.AddAdjusted<int32_t>("version", &Outer::version, -1,
                             [](int32_t v) { return v == -1 ? v : (v < 3 ? 3 : (v > 4 ? 4 : v)); },
                             "version");
      f.AddClamped<uint32_t>("mode", &Outer::mode, 0, 0, 1, "mode");
      f.AddRequiredText("file", &Outer::file, "file");
      f.AddNested("keep", &Outer::keep, "keep");
      f.AddNested("reparse", &Outer::reparse, "reparse",
                  text::Fields<Outer>::EmptyNested::ParseEmpty);
      // Each --item in the text is turned into an Inner by the given function and appended in text
      // order.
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

TEST(TextFieldsSettings, ClampsAndAdjustmentsAreSilent) {
  struct Case {
    const wchar_t* text;
    int32_t version;
    Outer::Mode mode;
  };
  // The leading word is not compared with the type's name: these texts start with O, yet load as
  // Outer.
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

TEST(TextFieldsSettings, RequiredTextMissingIsAParserError) {
  try {
    Outer o(L"Outer --version=3");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    // rfind with start 0 tests for a prefix: the message must begin with the text that was given
    // to ParseRecord.
    EXPECT_EQ(std::string(e.what()).rfind("Outer exception: ", 0), 0u) << e.what();
  }
}

TEST(TextFieldsSettings, EmptyNestedOptionDefaultsOrParsesEmptyText) {
  const Outer o(L"Outer --file=x");
  EXPECT_EQ(o.keep.level, 2u);     // Inner()
  EXPECT_EQ(o.reparse.level, 0u);  // Inner(L"")
  EXPECT_TRUE(o.items.empty());
}

TEST(TextFieldsSettings, NestedListRoundTripsInOrder) {
  Outer o;
  o.file = L"a b";
  // The third item keeps the constructor's level 2, and ToString writes it out, so reading it back
  // does not fall to the text default 0.
  o.items.resize(3);
  o.items[0].level = 1;
  o.items[1].level = 0;
  EXPECT_EQ(o.ToString(),
            L"Outer --version=-1 --mode=0 --file='a b' --keep=\"Inner --level=2\""
            L" --reparse=\"Inner --level=2\" --item=\"Inner --level=1\""
            L" --item=\"Inner --level=0\" --item=\"Inner --level=2\"");
  const Outer r(o.ToString());
  ASSERT_EQ(r.items.size(), 3u);
  EXPECT_EQ(r.items[0].level, 1u);
  EXPECT_EQ(r.items[1].level, 0u);
  EXPECT_EQ(r.items[2].level, 2u);
  EXPECT_EQ(r.ToString(), o.ToString());
}

// Without a handler the error of a bad item leaves Read. With one, the handler decides: if it
// throws, its own exception comes out, here invalid_argument, which is not a runtime_error; if it
// returns, the item is dropped and reading goes on.
TEST(TextFieldsSettings, NestedListErrorPropagatesOrIsSkipped) {
  EXPECT_THROW(Outer(L"O --file=f --item=\"I --level=x\""), std::runtime_error);

  struct Lenient {
    std::vector<Inner> items;
    std::vector<std::wstring> skipped;
  };
  text::Fields<Lenient> f("Allowed Lenient options");
  f.AddNestedList<Inner>(
      "item", &Lenient::items, "items", [](const std::wstring& t) { return Inner(t); },
      [](const std::wstring&, const std::exception&) { throw std::invalid_argument("x"); });
  Lenient l;
  EXPECT_THROW(f.Read(text::Parse(L"L --item=\"I --level=q\"", f.Description()), l),
               std::invalid_argument);

  std::vector<std::wstring> seen;
  text::Fields<Lenient> g("Allowed Lenient options");
  g.AddNestedList<Inner>(
      "item", &Lenient::items, "items", [](const std::wstring& t) { return Inner(t); },
      [&seen](const std::wstring& t, const std::exception&) { seen.push_back(t); });
  g.Read(text::Parse(L"L --item=\"I --level=1\" --item=\"I --level=q\" --item=\"I\"",
                     g.Description()),
         l);
  ASSERT_EQ(l.items.size(), 2u);
  EXPECT_EQ(l.items[0].level, 1u);
  EXPECT_EQ(l.items[1].level, 0u);
  EXPECT_EQ(seen, std::vector<std::wstring>{L"I --level=q"});
}

}  // namespace
}  // namespace velmora
