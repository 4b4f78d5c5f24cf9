#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/slider.h>
#include <wx/xrc/xmlres.h>

#include "wx/VelmoraStudio.h"
#include "wx/VelmoraStudioConfig.h"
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

// A stored zoom span outside the slider's range starts at the nearest end.
TEST_F(MainWindowSettings, StoredZoomSpanIsClampedBySlider) {
  const auto resources = StagedResources();
  const struct {
    long stored;
    int shown;
  } cases[] = {{0, 1}, {-5, 1}, {999999, 60000}, {15000, 15000}};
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

}  // namespace velmora::main_window_settings_test
