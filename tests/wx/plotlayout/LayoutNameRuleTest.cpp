#include "wx/plotlayout/LayoutNameRule.h"

#include <gtest/gtest.h>

#include "wx/plotlayout/PlotLayoutRules.h"

namespace velmora::layout_name_rule_test {

TEST(LayoutNameRule, ReservedAndEmptyNames) {
  // The save prompt's reserved names: the built-in layouts and "Custom Layout".
  const std::vector<wxString> reserved = ReservedLayoutNames();
  const struct {
    const char* name;
    const char* error;
  } cases[] = {
      {"", "Empty name not allowed."},
      {"Custom Layout", "This name is already in use."},
      {"Empty Screen", "This name is already in use."},
      {"Analog Inputs + FFTs (4x)", "This name is already in use."},
      {"custom layout", ""},  // letter case makes another name
      {"EMPTY SCREEN", ""},
      {" ", ""},  // blanks are a name
      {"   ", ""},
      {"Custom Layout ", ""},
      {"a/b", ""},  // the store escapes it
      {"My layout", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LayoutNameError(c.name, reserved), c.error) << '"' << c.name << '"';
  }
  EXPECT_EQ(LayoutNameError("", {}), "Empty name not allowed.");
  EXPECT_EQ(LayoutNameError("Custom Layout", {}), "");
}

}  // namespace velmora::layout_name_rule_test
