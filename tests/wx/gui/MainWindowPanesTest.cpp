/*
 * Checks the main window's pane layout: where the sashes start, and how the toolbox switches show
 * parts and fold the whole toolbox away. Those tests start the program and look parts up by their
 * resource names through the fixture. The last test needs no window and exercises the dock art
 * object directly.
 */
#include <gtest/gtest.h>
#include <wx/splitter.h>
#include <wx/xrc/xmlres.h>

#include "wx/DipScaling.h"
#include "wx/MyDockArtProvider.h"
#include "wx/VelmoraStudio.h"
#include "wx/gui/GuiShellFixture.h"

namespace velmora::main_window_panes_test {

using gui_shell_fixture::GuiShell;
using gui_shell_fixture::StagedResources;

class MainWindowPanes : public GuiShell {
protected:
  wxWindow* Part(const char* name) { return Window()->FindWindow(wxXmlResource::GetXRCID(name)); }
  // Gives null when the part is missing or is not a splitter.
  wxSplitterWindow* Splitter(const char* name) {
    return wxDynamicCast(Part(name), wxSplitterWindow);
  }
};

TEST_F(MainWindowPanes, SplittersStartAtTheStoredPositions) {
  const auto resources = StagedResources();
  MakeResources(&resources, nullptr);
  ASSERT_TRUE(Start({L"-n"}));
  VelmoraStudio* window = Window();
  ASSERT_TRUE(Splitter("splitter_main")->IsSplit());
  // The stored positions are device-independent, whereas the sash reports real pixels, so the
  // expected value is scaled for this window. At 150% scaling, 470 would become 705.
  EXPECT_EQ(Splitter("splitter_main")->GetSashPosition(), ScaleFromDIP(window, 470));
  EXPECT_EQ(Splitter("splitter_log_legend")->GetSashPosition(), ScaleFromDIP(window, 600));
  // By default the log and legend show, the zoom and clock panels do not.
  EXPECT_TRUE(Part("splitter_log_legend")->IsShown());
  EXPECT_FALSE(Part("panel_toolbox_zoom")->IsShown());
  EXPECT_FALSE(Part("panel_toolbox_rtc")->IsShown());
  Screenshot("panes");
}

TEST_F(MainWindowPanes, ToolboxSwitchesShowPartsAndFoldTheToolboxAway) {
  const auto resources = StagedResources();
  MakeResources(&resources, nullptr);
  ASSERT_TRUE(Start({L"-n"}));
  VelmoraStudio* window = Window();
  using Handler = void (VelmoraStudio::*)(wxCommandEvent&);
  // The steps share one window and build on each other, so their order matters. The toolbox stays
  // split off while at least one of its three parts is shown: clock and zoom are both on after the
  // third step, so turning the clock off leaves it open, and turning zoom off then folds it.
  const struct {
    const char* what;
    Handler handler;
    bool show;
    const char* part;
    bool toolboxShown;
  } steps[] = {
      {"log and legend off: nothing left", &VelmoraStudio::OnToolboxHideLegendAndLog, false,
       "splitter_log_legend", false},
      {"clock on", &VelmoraStudio::OnToolboxHideRtc, true, "panel_toolbox_rtc", true},
      {"zoom on", &VelmoraStudio::OnToolboxHideZoom, true, "panel_toolbox_zoom", true},
      {"clock off, zoom stays", &VelmoraStudio::OnToolboxHideRtc, false, "panel_toolbox_rtc", true},
      {"zoom off", &VelmoraStudio::OnToolboxHideZoom, false, "panel_toolbox_zoom", false},
      {"log and legend on", &VelmoraStudio::OnToolboxHideLegendAndLog, true, "splitter_log_legend",
       true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    wxCommandEvent event(wxEVT_MENU);
    // The handlers are called directly, without a menu, so the event's integer has to carry the
    // new check state.
    event.SetInt(step.show ? 1 : 0);
    (window->*step.handler)(event);
    // IsShown reports the part's own flag, not whether its parents are visible, so the fold needs
    // its own check on the main splitter.
    EXPECT_EQ(Part(step.part)->IsShown(), step.show);
    EXPECT_EQ(Splitter("splitter_main")->IsSplit(), step.toolboxShown);
  }
  const VelmoraStudioConfig& settings = window->GetSettings();
  EXPECT_TRUE(settings.toolboxShowLegendAndLog);
  EXPECT_FALSE(settings.toolboxShowRTC);
  EXPECT_FALSE(settings.toolboxShowZoom);
  // Unsplitting kept the sash where it was, and splitting again put it back.
  EXPECT_EQ(Splitter("splitter_main")->GetSashPosition(),
            ScaleFromDIP(window, settings.splitterPosMain));
}

TEST_F(MainWindowPanes, DockArtStaysWhiteAndBorderless) {
  MyDockArtProvider art;
  // Sets values that differ from the expected ones, then asks for a system colour refresh, so
  // neither route may leave a black background or a 3-pixel border.
  art.SetColour(wxAUI_DOCKART_BACKGROUND_COLOUR, *wxBLACK);
  art.SetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE, 3);
  art.UpdateColoursFromSystem();
  EXPECT_EQ(art.GetColour(wxAUI_DOCKART_BACKGROUND_COLOUR), wxColour(255, 255, 255, 255));
  EXPECT_EQ(art.GetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE), 0);
}

}  // namespace velmora::main_window_panes_test
