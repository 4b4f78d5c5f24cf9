// The tracker window in the running program: View > Tracker opens it, its
// 3D view draws a node in every view type.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/image.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "data/SensorInfo.h"
#include "dll/VelmoraLongOps.h"
#include "wx/OrientationScene.h"
#include "wx/TrackerWindow.h"
#include "wx/VelmoraStudio.h"
#include "wx/controls/GlPane.h"
#include "wx/gui/GuiShellFixture.h"

namespace velmora::tracker_window_test {

using gui_shell_fixture::GuiShell;

class TrackerWindowShell : public GuiShell {
protected:
  void SetUp() override {
    GuiShell::SetUp();
    previous = VelmoraStudio::SetDialogCreator<TrackerDialog>(
        [](VelmoraStudio* window) { return std::make_shared<TrackerWindow>(window); });
  }
  void TearDown() override {
    GuiShell::TearDown();
    VelmoraStudio::SetDialogCreator<TrackerDialog>(previous);
  }

  TrackerWindow* OpenTracker(VelmoraStudio* window) {
    wxCommandEvent menu(wxEVT_MENU, XRCID("menu_view_tracker"));
    window->GetEventHandler()->ProcessEvent(menu);
    RunQueuedCalls();
    return dynamic_cast<TrackerWindow*>(window->GetTrackerDialog().get());
  }

  // Paints the 3D view now and reads its centre pixel off the screen.
  static wxColour PaintAndReadCentre(BasicGLPane* pane, const std::string& shot) {
    // GTK paints on its frame clock: run the loop until the paint came.
    const int before = pane->PaintCount();
    pane->Refresh();
    pane->Update();
    gui_shell_fixture::RunUntil([&] { return pane->PaintCount() != before; },
                                std::chrono::seconds(10));
    const wxSize size = pane->GetClientSize();
    EXPECT_GT(size.x, 0);
    EXPECT_GT(size.y, 0);
    const wxImage& image = pane->LastFrame();
    EXPECT_EQ(image.GetSize(), size);
    if (image.GetSize() != size) return wxColour();
    image.SaveFile(gui_shell_fixture::ScreenshotFolder() + "/screenshot-tracker-" + shot + ".png",
                   wxBITMAP_TYPE_PNG);
    return wxColour(image.GetRed(size.x / 2, size.y / 2), image.GetGreen(size.x / 2, size.y / 2),
                    image.GetBlue(size.x / 2, size.y / 2));
  }

  VelmoraStudio::DialogCreator<TrackerDialog> previous;
};

TEST_F(TrackerWindowShell, ViewMenuOpensItAndEveryViewDrawsANode) {
  const auto resources = gui_shell_fixture::StagedResources();
  const auto models = gui_shell_fixture::BuiltModels();
  MakeResources(&resources, nullptr, &models);
  ASSERT_TRUE(Start({L"-n", L"-m", L"2"}));
  VelmoraStudio* window = Window();
  ASSERT_NE(window, nullptr);
  // The test hands the tracker its ticks: the window's timer stops.
  window->TickByHand([] { return int64_t{1'700'000'000}; });

  TrackerWindow* tracker = OpenTracker(window);
  ASSERT_NE(tracker, nullptr);
  EXPECT_TRUE(tracker->IsShown());
  BasicGLPane* pane = tracker->GetPane();
  ASSERT_NE(pane, nullptr) << "no OpenGL format on the display";
  pane->CaptureFrames(true);
  // A first start opens it at a size the view can be read at (it opened at
  // 383 x 200, its view a strip of 60 pixels).
  RunQueuedCalls();
  EXPECT_GE(pane->GetClientSize().x, 400);
  EXPECT_GE(pane->GetClientSize().y, 300);
  // No nodes: "All" alone, all nodes, the order button outside the Body view.
  auto* nodeChoice = dynamic_cast<wxChoice*>(tracker->FindWindow(XRCID("tracker_node")));
  auto* order = dynamic_cast<wxButton*>(tracker->FindWindow(XRCID("tracker_button_order")));
  ASSERT_TRUE(nodeChoice && order);
  EXPECT_EQ(nodeChoice->GetCount(), 1u);
  EXPECT_EQ(nodeChoice->GetString(0), "All");
  EXPECT_EQ(tracker->GetNodeID(), 0u);
  EXPECT_TRUE(order->IsShown());
  const wxColour background = PaintAndReadCentre(pane, "empty");

  // What the main window's timer hands the tracker each tick: a node's
  // newest sample, then one Update.
  Sample newest;
  newest.hasQuaternion = true;
  newest.quaternion = Quaternion(1, 0, 0, 0);
  newest.hasEuler = true;
  newest.euler = {1.5, -2.25, 180};
  auto* angles = dynamic_cast<wxStaticText*>(tracker->FindWindow(XRCID("tracker_angles")));
  ASSERT_NE(angles, nullptr);
  // The angles follow the orientation computation, switched on here.
  const bool orientation = OrientationIsEnabled();
  OrientationEnable(true);
  tracker->Update();
  tracker->UpdateNode(5, newest);
  const wxString shown(L"roll: 1.50\u00B0  pitch: -2.25\u00B0  yaw: 180.00\u00B0");
  EXPECT_EQ(angles->GetLabel(), shown);
  // Once per tick, after Update: a later sample of the same tick is not shown.
  Sample later = newest;
  later.euler = {3, 4, 5};
  tracker->UpdateNode(5, later);
  EXPECT_EQ(angles->GetLabel(), shown);
  OrientationEnable(orientation);
  EXPECT_EQ(pane->Scene().NodeOrder(), (std::vector<unsigned>{5}));

  // Closest zoom: the camera 2.3 from the origin.
  auto* zoom = dynamic_cast<wxSlider*>(tracker->FindWindow(XRCID("tracker_zoom")));
  ASSERT_NE(zoom, nullptr);
  zoom->SetValue(zoom->GetMax());
  wxCommandEvent slide(wxEVT_SLIDER, XRCID("tracker_zoom"));
  slide.SetEventObject(zoom);
  zoom->GetEventHandler()->ProcessEvent(slide);
  EXPECT_DOUBLE_EQ(pane->Scene().CameraDistance(), 2.3);
  EXPECT_EQ(window->GetSettings().trackerZoom, zoom->GetMax());

  auto* view = dynamic_cast<wxChoice*>(tracker->FindWindow(XRCID("tracker_view")));
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->GetCount(), 5u);  // expert mode offers every view
  for (unsigned v = 0; v < view->GetCount(); ++v) {
    view->SetSelection(static_cast<int>(v));
    wxCommandEvent change(wxEVT_CHOICE, XRCID("tracker_view"));
    change.SetString(view->GetString(v));
    change.SetEventObject(view);
    view->GetEventHandler()->ProcessEvent(change);
    const int before = pane->PaintCount();
    const wxColour centre = PaintAndReadCentre(pane, view->GetString(v).ToStdString());
    EXPECT_EQ(pane->PaintCount(), before + 1) << view->GetString(v);
    EXPECT_EQ(pane->Scene().GetViewType(), static_cast<int>(v));
    if (view->GetString(v) == "Normal") {
      EXPECT_NE(centre, background) << "the node's block covers the centre";
    }
    EXPECT_EQ(order->IsShown(), v != 4) << view->GetString(v);
  }
  // The Normal view: the node's block faces the viewer.
  view->SetSelection(0);
  wxCommandEvent normal(wxEVT_CHOICE, XRCID("tracker_view"));
  normal.SetString(view->GetString(0));
  normal.SetEventObject(view);
  view->GetEventHandler()->ProcessEvent(normal);
  const wxColour facing = PaintAndReadCentre(pane, "facing");
  const wxImage before = pane->LastFrame().Copy();
  // A drag to the right turns the view about its vertical axis.
  const auto mouse = [&](wxEventType type, int x, bool down) {
    wxMouseEvent event(type);
    event.SetPosition({x, 100});
    event.m_leftDown = down;
    event.SetEventObject(pane);
    pane->GetEventHandler()->ProcessEvent(event);
  };
  mouse(wxEVT_LEFT_DOWN, 100, true);
  mouse(wxEVT_MOTION, 160, true);
  mouse(wxEVT_LEFT_UP, 160, false);
  EXPECT_DOUBLE_EQ(pane->Scene().ViewYaw(), 30);
  const wxColour turned = PaintAndReadCentre(pane, "turned");
  // The block is lit: its front face, still under the centre, darkens as it
  // turns from the light (an unlit face keeps its one flat colour).
  EXPECT_NE(turned, facing);
  EXPECT_NE(turned, background);
  EXPECT_FALSE(std::equal(before.GetData(),
                          before.GetData() + before.GetWidth() * before.GetHeight() * 3,
                          pane->LastFrame().GetData()))
      << "the turned view draws the block anew";
  // A double click turns it back.
  mouse(wxEVT_LEFT_DCLICK, 160, false);
  EXPECT_DOUBLE_EQ(pane->Scene().ViewYaw(), 0);

  // The Model view loaded the built-in models from the resource folder.
  const std::vector<std::string> lines = DiagnosticsLines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("TarsynMini.obj loaded") != std::string::npos;
  }));
  GuiShell::Screenshot("tracker-main");

  // Closing hides it and keeps its geometry in the settings.
  tracker->Close();
  RunQueuedCalls();
  EXPECT_FALSE(tracker->IsShown());
  EXPECT_EQ(window->GetTrackerDialog().get(), tracker);
  EXPECT_GT(window->GetSettings().trackerWidth, 0);
}

// Nodes join the open tracker in the order the program hears them: the view
// of all nodes stays that view (the node heard first was selected alone once
// a second node was listed before it), and a node the user chose stays chosen.
TEST_F(TrackerWindowShell, TheViewOfAllNodesStaysAsNodesJoin) {
  const auto resources = gui_shell_fixture::StagedResources();
  MakeResources(&resources, nullptr);
  ASSERT_TRUE(Start({L"-n"}));
  VelmoraStudio* window = Window();
  ASSERT_NE(window, nullptr);
  window->TickByHand([] { return int64_t{1'700'000'000}; });
  TrackerWindow* tracker = OpenTracker(window);
  ASSERT_NE(tracker, nullptr);
  auto* nodeChoice = dynamic_cast<wxChoice*>(tracker->FindWindow(XRCID("tracker_node")));
  ASSERT_NE(nodeChoice, nullptr);
  const wxString port = window->GetSelectedPort();
  const auto join = [&](int node) { tracker->OnNodeUpdate(port, node, false); };

  join(6);
  EXPECT_EQ(tracker->GetNodeID(), 6u) << "the only node";
  join(5);
  ASSERT_EQ(tracker->GetNodeIDs().size(), 2u);
  EXPECT_EQ(tracker->GetNodeID(), 0u) << "all nodes, the first heard listed second";
  join(7);
  EXPECT_EQ(tracker->GetNodeID(), 0u) << "all nodes";

  // The user chooses node 6; a node joining before it in the list leaves it.
  const auto at = std::find(tracker->GetNodeIDs().begin(), tracker->GetNodeIDs().end(), 6u);
  ASSERT_NE(at, tracker->GetNodeIDs().end());
  nodeChoice->SetSelection(static_cast<int>(at - tracker->GetNodeIDs().begin()));
  wxCommandEvent choose(wxEVT_CHOICE, nodeChoice->GetId());
  choose.SetEventObject(nodeChoice);
  nodeChoice->GetEventHandler()->ProcessEvent(choose);
  ASSERT_EQ(tracker->GetNodeID(), 6u);
  join(8);
  EXPECT_EQ(tracker->GetNodeIDs().size(), 4u);
  EXPECT_EQ(tracker->GetNodeID(), 6u);
}

}  // namespace velmora::tracker_window_test
