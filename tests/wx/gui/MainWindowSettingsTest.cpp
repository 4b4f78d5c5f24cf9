#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/imaglist.h>
#include <wx/slider.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <string>

#include "wx/VelmoraStudio.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/controls/LegendListCtrl.h"
#include "wx/gui/GuiShellFixture.h"

namespace velmora::main_window_settings_test {

using gui_shell_fixture::GuiShell;
using gui_shell_fixture::StagedResources;

class MainWindowSettings : public GuiShell {
protected:
  wxWindow* Part(const char* name) { return Window()->FindWindow(wxXmlResource::GetXRCID(name)); }
};

// What the window stores when it closes is what the next start shows.
TEST_F(MainWindowSettings, GeometryAndToolboxComeBackAfterARestart) {
  const auto resources = StagedResources();
  MakeResources(&resources, nullptr);
  ASSERT_TRUE(Start({L"-n"}));
  VelmoraStudio* window = Window();
  window->SetSize(window->FromDIP(wxSize(900, 650)));
  wxCommandEvent on(wxEVT_MENU);
  on.SetInt(1);
  window->OnToolboxHideRtc(on);
  CloseWindow();
  ASSERT_EQ(Window(), nullptr);

  ASSERT_TRUE(Start({L"-n"}));
  window = Window();
  EXPECT_EQ(window->ToDIP(window->GetSize()), wxSize(900, 650));
  EXPECT_TRUE(window->GetSettings().toolboxShowRTC);
  EXPECT_TRUE(Part("panel_toolbox_rtc")->IsShown());
  Screenshot("restarted");
}

// A stored zoom span outside the slider's range starts at the nearest end;
// one of no width is refused as the store is read (the default span).
TEST_F(MainWindowSettings, StoredZoomSpanIsClampedBySlider) {
  const auto resources = StagedResources();
  const struct {
    long stored;
    int shown;
  } cases[] = {{1, 1}, {0, 20000}, {-5, 20000}, {999999, 60000}, {15000, 15000}};
  MakeResources(&resources, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    {
      auto store = VelmoraStudioConfig::OpenStoreFile(VelmoraStudioConfig::UserStorePath());
      store->Write("/Default/zoomXms", c.stored);
      store->Flush();
    }
    ASSERT_TRUE(Start({L"-n"}));
    auto* slider = wxDynamicCast(Part("zoom_slider"), wxSlider);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetValue(), c.shown);
    EXPECT_EQ(slider->GetMax(), 60000);
    CloseWindow();
  }
}

// Values of a damaged store that made every start abort or crash (a legend
// image of 100000 pixels a side, masks of 2^31 - 1) or leaked: the program
// starts with the key's default, names the key in its log, and keeps the
// rest of the store.
TEST_F(MainWindowSettings, ADamagedStoreStartsWithTheDefaultsOfTheKeysItRefuses) {
  const auto resources = StagedResources();
  using C = VelmoraStudioConfig;
  const struct {
    const char* key;
    int32_t C::*field;
    long stored;
  } cases[] = {
      {"legendBitmapSize", &C::legendBitmapSize, 100000},
      {"legendBitmapSize", &C::legendBitmapSize, 30000},
      {"legendBitmapSize", &C::legendBitmapSize, 2147483647},
      {"legendBitmapSize", &C::legendBitmapSize, 0},
      {"legendBitmapSize", &C::legendBitmapSize, -1},
      {"toolbarBitmapSize", &C::toolbarBitmapSize, 2147483647},
      {"windowWidth", &C::windowWidth, 2147483647},
      {"plotUpdateFFTpower", &C::plotUpdateFFTpower, 2147483647},
      {"guiTimerInterval", &C::guiTimerInterval, 0},
  };
  MakeResources(&resources, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(c.stored));
    {
      auto store = VelmoraStudioConfig::OpenStoreFile(VelmoraStudioConfig::UserStorePath());
      store->DeleteAll();
      store->Write(wxString("/Default/") + c.key, c.stored);
      store->Write("/Default/splitterPosLogLegend", 555L);
      store->Flush();
    }
    // Expert mode logs errors to the console.
    ASSERT_TRUE(Start({L"-n", L"-m", L"2"}));
    VelmoraStudio* window = Window();
    ASSERT_NE(window, nullptr);
    const VelmoraStudioConfig defaults;
    EXPECT_EQ(window->GetSettings().*c.field, defaults.*c.field);
    EXPECT_EQ(window->GetSettings().splitterPosLogLegend, 555);
    wxImageList* images = window->GetLegend()->GetImageList(wxIMAGE_LIST_SMALL);
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(images->GetSize(), window->GetLegend()->FromDIP(wxSize(32, 32)));
    const std::string refused = std::string("Setting ") + c.key + " refused: \"";
    const auto lines = DiagnosticsLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(refused) != std::string::npos;
    })) << testing::PrintToString(lines);
    CloseWindow();
  }
}

}  // namespace velmora::main_window_settings_test
