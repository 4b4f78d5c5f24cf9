// One missing-control report per lookup, on the display.

#include "wx/ControlLookup.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/stattext.h>

#include <string>
#include <vector>

#include "wx/gui/PlaceholderDialog.h"

namespace velmora::control_lookup_test {

using placeholder_dialog::PlaceholderDialog;

// The lookup carries a failure from one call to the next until Complete reads it, so the order of
// the Find and Complete calls is what is tested here.
TEST(ControlLookup, ALookupReportsOnceWhatIsMissing) {
  PlaceholderDialog d;
  std::vector<std::string> posted;
  ControlLookup look(d.dialog, "Test", [&](int level, const wxString& text) {
    posted.push_back(std::to_string(level) + " " + text.utf8_string());
  });
  // Found, of the right class and of another one.
  const XrcControl apply{"test_apply", "wxButton", ""};
  // Shares its name with the button above, so only the class check can make this lookup fail.
  const XrcControl applyAsText{"test_apply", "wxStaticText", ""};
  const XrcControl gone{"test_gone", "wxButton", ""};
  EXPECT_EQ(look.Find<wxButton>(apply), d.apply);
  EXPECT_TRUE(look.Complete("First"));
  EXPECT_EQ(look.Find<wxStaticText>(applyAsText), nullptr);
  EXPECT_EQ(look.Find<wxButton>(gone), nullptr);
  // A later success must not wipe out the two misses before it: the next Complete still returns
  // false.
  EXPECT_EQ(look.Find<wxButton>(apply), d.apply);
  EXPECT_FALSE(look.Complete("Second"));
  // Each check starts afresh.
  EXPECT_TRUE(look.Complete("Third"));
  // Compared once at the end, this shows that two misses gave a single line and that "First" and
  // "Third" posted nothing.
  EXPECT_EQ(posted, std::vector<std::string>{"4 Test: Second resource unavailable"});
}

// The name looked up is the prefix followed by the block's own part: "test_" and "apply" give
// "test_apply".
TEST(ControlLookup, APageBlockIsFoundByPrefixAndOnlyRequiredControlsCount) {
  PlaceholderDialog d;
  std::vector<std::string> posted;
  ControlLookup look(d.dialog, "Test", [&](int level, const wxString& text) {
    posted.push_back(std::to_string(level) + " " + text.utf8_string());
  });
  const wxString prefix = "test_";
  // A control the page may lack is no fault, found or not.
  EXPECT_EQ(look.NamedIfAny<wxButton>(prefix, "apply"), d.apply);
  EXPECT_EQ(look.NamedIfAny<wxButton>(prefix, "gone"), nullptr);
  EXPECT_EQ(look.Named<wxButton>(prefix, "apply"), d.apply);
  EXPECT_TRUE(look.Complete("Optional"));
  // A required one of another class or missing is.
  EXPECT_EQ(look.Named<wxStaticText>(prefix, "apply"), nullptr);
  // Complete runs after each miss, so the wrong class and the absent control are each proved to
  // fail alone; one shared check would pass if either counted.
  EXPECT_FALSE(look.Complete("OfAnotherClass"));
  EXPECT_EQ(look.Named<wxButton>(prefix, "gone"), nullptr);
  EXPECT_FALSE(look.Complete("Missing"));
  EXPECT_EQ(posted, (std::vector<std::string>{"4 Test: OfAnotherClass resource unavailable",
                                              "4 Test: Missing resource unavailable"}));
}

// An empty owner drops the colon and space too, so the text starts with the operation.
TEST(ControlLookup, TheMissingControlTextNamesItsOwnerWhenThereIsOne) {
  const struct {
    const char* owner;
    const char* operation;
    const char* text;
  } kCases[] = {
      {"MapDialog", "OnApply", "MapDialog: OnApply resource unavailable"},
      {"SensorConfig", "UseSingleAxisConfig BarometerSpecificSettings",
       "SensorConfig: UseSingleAxisConfig BarometerSpecificSettings resource unavailable"},
      // The 3D view's zoom reports without its window's name.
      {"", "OnSliderZoom", "OnSliderZoom resource unavailable"},
  };
  for (const auto& c : kCases) EXPECT_EQ(MissingControlText(c.owner, c.operation), c.text);
}

}  // namespace velmora::control_lookup_test
