/*
 * Checks that images looked up by name and size through VelmoraStudio's static calls come back
 * with the right size, colour and transparency. The fixture starts the shell, stages the resources
 * and sets up diagnostics before a test body runs, so each test can judge a lookup both by the
 * bitmap it returns and by the lines it logs. The tests cover size selection and caching, failed
 * lookups, the derived forms (bundles, greyed images, transparent bitmaps, image lists), and the
 * presence of the icons that the legend and toolbars name.
 */
#include <gtest/gtest.h>
#include <wx/imaglist.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dll/DebugLog.h"
#include "wx/ResourceImages.h"
#include "wx/VelmoraStudio.h"
#include "wx/controls/LegendRules.h"
#include "wx/gui/GuiShellFixture.h"

namespace velmora::resource_images_test {

using gui_shell_fixture::GuiShell;
using gui_shell_fixture::StagedResources;

class ResourceImagesFromArchive : public GuiShell {
protected:
  void SetUp() override {
    GuiShell::SetUp();
    const auto resources = StagedResources();
    MakeResources(&resources, nullptr);
    velmora::debug::SetLevel(-1);
    velmora::debug::SetDest(true, false, false);
  }
  // Counts lines that contain the text anywhere, so a line holding it twice counts once. The count
  // covers the whole test so far, which is why expectations grow from 1 to 2 as further lookups
  // fail.
  size_t LinesWith(const std::string& text) const {
    const auto lines = DiagnosticsLines();
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const auto& line) {
      return line.find(text) != std::string::npos;
    }));
  }
};

TEST_F(ResourceImagesFromArchive, SizesAndCacheKeys) {
  // Row order matters: the first size is asked again after 16x24, so a cache that ignored the
  // height would hand back the wrong entry and fail one of these rows.
  const struct {
    const char* name;
    wxSize asked;
    wxSize got;
  } cases[] = {
      {"node_ok", {16, 16}, {16, 16}},
      // Same name and width, another height: its own entry.
      {"node_ok", {16, 24}, {16, 24}},
      {"node_ok", {16, 16}, {16, 16}},
      {"node_ok", {-1, -1}, {32, 32}},  // its own size
      {"node_ok", {-1, 20}, {32, 32}},  // one -1 is the default size
      {"Velmora_splash", {750, 374}, {750, 374}},
      {"Velmora_splash", {-1, -1}, {500, 249}},
      {"Velmora_icon", {32, 32}, {32, 32}},
  };
  for (const auto& c : cases) {
    const wxBitmap bitmap = VelmoraStudio::GetBitmap(c.name, c.asked);
    ASSERT_TRUE(bitmap.IsOk()) << c.name;
    EXPECT_EQ(bitmap.GetSize(), c.got) << c.name << " " << c.asked.x << "x" << c.asked.y;
  }
}

TEST_F(ResourceImagesFromArchive, MissingImageIsInvalidAndLoggedOncePerKey) {
  EXPECT_FALSE(VelmoraStudio::GetBitmap("no_such_image", wxSize(24, 24)).IsOk());
  // A request for 24x24 names folder 32 in its message, so the folder searched is not simply the
  // size asked for.
  EXPECT_EQ(LinesWith("Unable to open image: resource/velmora.xrs#zip:/32/no_such_image.png"), 1u);
  EXPECT_FALSE(VelmoraStudio::GetBitmap("no_such_image", wxSize(24, 24)).IsOk());
  EXPECT_EQ(LinesWith("Unable to open image: "), 1u);
  // The default size falls back to the square folders and says so each time.
  EXPECT_FALSE(VelmoraStudio::GetBitmap("no_such_image", wxDefaultSize).IsOk());
  EXPECT_FALSE(VelmoraStudio::GetBitmap("no_such_image", wxDefaultSize).IsOk());
  EXPECT_EQ(LinesWith("no_such_image: invalid bitmap size!"), 2u);
  // The total moves from 1 to 2 over two default-size calls: the default size is a key of its own,
  // and its second failure adds no line, unlike the size message above.
  EXPECT_EQ(LinesWith("Unable to open image: "), 2u);
}

TEST_F(ResourceImagesFromArchive, BundlesTransparentBitmapsAndImageLists) {
  const wxBitmapBundle bundle = VelmoraStudio::GetBitmapBundle("node_info", {16, 16}, false);
  ASSERT_TRUE(bundle.IsOk());
  // 20, 24 and 28 lie between the end sizes; the bundle must deliver exactly the size asked, not
  // the nearest one.
  for (const int size : {16, 20, 24, 28, 32})
    EXPECT_EQ(bundle.GetBitmap(wxSize(size, size)).GetSize(), wxSize(size, size)) << size;
  const wxBitmapBundle greyed = VelmoraStudio::GetBitmapBundle("node_error", {16, 16}, true);
  const wxImage grey = greyed.GetBitmap(wxSize(16, 16)).ConvertToImage();
  const wxImage colour = VelmoraStudio::GetBitmap("node_error", {16, 16}).ConvertToImage();
  EXPECT_EQ(grey.GetRed(3, 8), grey.GetGreen(3, 8));
  EXPECT_EQ(grey.GetGreen(3, 8), grey.GetBlue(3, 8));
  // Shows that this pixel is coloured in the plain image; without it, the equal channels above
  // would also hold for an icon that was grey there to begin with.
  EXPECT_NE(colour.GetRed(3, 8), colour.GetGreen(3, 8));

  // A size of no area gives no bitmap, and leaves nothing behind.
  for (const wxSize none : {wxSize(0, 0), wxSize(-1, -1), wxSize(16, 0), wxSize(0, -16)})
    EXPECT_FALSE(VelmoraStudio::CreateTransparentBitmap(none).IsOk()) << none.x << "," << none.y;
  // The streamed front() is evaluated only when the expectation fails, that is, when the list has
  // an element.
  EXPECT_TRUE(ToolkitMessages().empty()) << ToolkitMessages().front();

  const wxBitmap clear = VelmoraStudio::CreateTransparentBitmap({8, 6});
  EXPECT_EQ(clear.GetSize(), wxSize(8, 6));
  const wxImage image = clear.ConvertToImage();
  // An image with neither mask nor alpha reports each pixel as opaque, so this stops early with a
  // clearer cause than 48 failed pixels.
  ASSERT_TRUE(image.HasMask() || image.HasAlpha());
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_TRUE(image.IsTransparent(x, y)) << x << "," << y;

  wxImageList list(16, 16);
  // Index 0 must exist before it can be replaced. Filling it with a fully transparent bitmap makes
  // the opaque centre pixel below proof that the replacement happened.
  list.Add(VelmoraStudio::CreateTransparentBitmap({16, 16}));
  VelmoraStudio::ReplaceImageListBitmap(&list, "node_ok", {16, 16}, 0, false);
  const wxImage replaced = list.GetBitmap(0).ConvertToImage();
  EXPECT_FALSE(replaced.IsTransparent(8, 8));
}

TEST_F(ResourceImagesFromArchive, EveryLegendStatusAndToolbarIconIsDrawn) {
  // Leaves out the first icon name. The two iterators come from separate calls, so IconNames() has
  // to return the same non-empty container each time.
  std::vector<std::string> names(legend_rules::IconNames().begin() + 1,
                                 legend_rules::IconNames().end());
  for (const char* status : {"node_error", "node_warning", "node_ok", "node_info", "node_debug"})
    names.push_back(status);
  // Every image the toolbars show in any state.
  for (const char* tool : {"system-switch-user-3",
                           "network-disconnect-3",
                           "network-connect-3",
                           "media-record-6",
                           "media-record-6-clock",
                           "media-playback-stop-8",
                           "media-playback-stop-8-clock",
                           "media-playback-pause-8",
                           "media-playback-start-8",
                           "system-run-6",
                           "preferences-system-4",
                           "office-chart-line",
                           "office-chart-line-some",
                           "office-chart-line-hide",
                           "office-chart-line-clear",
                           "video-display-3",
                           "tracker",
                           "zoom-in",
                           "zoom-out",
                           "io-high",
                           "io-low",
                           "application-exit-4",
                           "text-csv",
                           "text-x-hex"})
    names.push_back(tool);
  const auto staged = StagedResources();
  for (const auto& name : names) {
    EXPECT_EQ(staged.count(wxString(name) + ".png"), 1u) << name;
    const wxBitmap bitmap = VelmoraStudio::GetBitmap(name, {24, 24});
    ASSERT_TRUE(bitmap.IsOk()) << name;
    const wxImage image = bitmap.ConvertToImage();
    // Drawn, not a blank placeholder.
    bool painted = false;
    // Stops at the first pixel that is not transparent. The fixed bounds rely on the bitmap really
    // being 24x24, as requested.
    for (int y = 0; y < 24 && !painted; ++y)
      for (int x = 0; x < 24 && !painted; ++x) painted = !image.IsTransparent(x, y);
    EXPECT_TRUE(painted) << name;
  }
  // Also catches a lookup that logged a failed open yet still returned a usable bitmap.
  EXPECT_EQ(LinesWith("Unable to open image: "), 0u);
}

}  // namespace velmora::resource_images_test
