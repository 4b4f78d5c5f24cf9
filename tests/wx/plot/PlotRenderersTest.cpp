/*
 * Checks the rules that tie a drawing type number to its display name, to the list offered for
 * choice and to the use of a thread. What the platform provides is passed in as a Found value,
 * three presence flags and the default renderer, so a case can describe a platform other than the
 * one running it.
 */
#include "wx/plot/PlotRenderers.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora::plot_renderers_test {

using R = PlotRenderers;

// Type 1 is named after the default in Found, while 2 to 4 keep fixed names even where the flags
// say absent. The way back is no exact inverse: type 1 shown as "Cairo" returns as 4.
TEST(PlotRenderers, NamesAndTypesMapBothWays) {
  const R::Found cairoDefault{true, false, false, R::Cairo};  // as on GTK
  const R::Found gdiDefault{false, true, true, R::GdiPlus};
  const R::Found unknownDefault{false, false, false, R::Default};
  const struct {
    int type;
    R::Found found;
    const char* name;
  } names[] = {
      {1, cairoDefault, "Cairo"},     {1, gdiDefault, "GDI+"},
      {1, unknownDefault, "Default"}, {1, {false, true, true, R::Direct2D}, "Direct2D"},
      {2, cairoDefault, "GDI+"},      {3, cairoDefault, "Direct2D"},
      {4, gdiDefault, "Cairo"},       {0, cairoDefault, "Disabled"},
      {7, cairoDefault, "Disabled"},  {-1, gdiDefault, "Disabled"},
  };
  for (const auto& c : names) EXPECT_EQ(R::Name(c.type, c.found), c.name) << c.type;

  const struct {
    const char* name;
    int type;
  } types[] = {
      {"Cairo", 4},    {"GDI+", 2},  {"Direct2D", 3}, {"Core Graphics", 1}, {"Default", 1},
      {"Disabled", 0}, {"cairo", 0}, {"", 0},         {"Cairo ", 0},
  };
  for (const auto& c : types) EXPECT_EQ(R::TypeOf(c.name), c.type) << c.name;
}

// Type 1 ends the list only when the default is none of the named renderers; with Cairo or
// Direct2D as default it is left out.
TEST(PlotRenderers, OffersPlainDrawingFirst) {
  const struct {
    R::Found found;
    std::vector<int> available;
  } cases[] = {
      {{true, false, false, R::Cairo}, {0, 4}},
      {{false, true, true, R::Direct2D}, {0, 2, 3}},
      {{true, true, true, R::Default}, {0, 4, 2, 3, 1}},
      {{false, false, false, R::Default}, {0, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(R::Available(c.found), c.available);
}

TEST(PlotRenderers, ThreadsOnlyWithADefaultReportingMicroVersionMinusOne) {
  EXPECT_TRUE(R::CanUseThread(true, -1));
  EXPECT_FALSE(R::CanUseThread(true, 0));
  EXPECT_FALSE(R::CanUseThread(true, 16));  // Cairo's own micro version
  EXPECT_FALSE(R::CanUseThread(false, -1));
}

}  // namespace velmora::plot_renderers_test
