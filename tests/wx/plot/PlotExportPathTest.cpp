/*
 * Checks the path rules of a plot export: the file name proposed from a title, the format chosen
 * by the extension, and the resolution that fixes the declared width of an SVG.
 */
#include "wx/plot/PlotExportPath.h"

#include <gtest/gtest.h>

namespace velmora::plot_export_path_test {

// Each replaced character becomes one underscore, so "//" gives "__", and an empty title gives an
// empty name.
TEST(PlotExportPath, ProposesAFileNameFromTheYTitle) {
  const struct {
    const char* title;
    const char* name;
  } cases[] = {
      {"a/b", "a_b"},       {"Acceleration X (m/s²)", "Acceleration X (m_s²)"},
      {"what?*", "what__"}, {"//", "__"},
      {"plain", "plain"},   {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PlotExportPath::ProposedName(wxString::FromUTF8(c.title)), wxString::FromUTF8(c.name))
        << c.title;
}

TEST(PlotExportPath, TheExtensionChoosesTheFormat) {
  const struct {
    const char* path;
    // Lower case, without the dot, and taken from the last part only: "dir.svg/plot" has none.
    const char* extension;
    bool svg;
  } cases[] = {
      {"/tmp/plot.svg", "svg", true},  {"/tmp/plot.SVG", "svg", true},
      {"/tmp/plot.Svg", "svg", true},  {"/tmp/plot.png", "png", false},
      {"/tmp/plot.PNG", "png", false}, {"/tmp/plot.svg.png", "png", false},
      {"/tmp/svg", "", false},         {"/tmp/dir.svg/plot", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlotExportPath::Extension(c.path), c.extension) << c.path;
    EXPECT_EQ(PlotExportPath::IsSvg(c.path), c.svg) << c.path;
  }
}

TEST(PlotExportPath, SvgResolutionDeclaresTwentyFiveCentimetres) {
  for (const int width : {1, 320, 500, 1920}) {
    const double dpi = PlotExportPath::SvgResolution(width);
    // Pixels over dpi are inches, at 2.54 cm each: 500 pixels need 50.8 dpi.
    EXPECT_NEAR(width / dpi * 2.54, 25.0, 1e-9) << width;
  }
}

}  // namespace velmora::plot_export_path_test
