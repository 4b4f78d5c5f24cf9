#include "wx/MinMaxPopup.h"
#include "wx/controls/MathPlot.h"
#include "wx/controls/mpFXYVector.h"
#include "wx/controls/mpLayer.h"
#include "wx/controls/mpScaleX.h"
#include "wx/controls/mpScaleY.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <cmath>
#include <vector>

namespace velmora::plot_interaction_test {

// A shown frame of 400 x 300 with one plot: scales, a series from (0, 0) to
// (100, 10), a legend box at (20, 20) of 60 x 30. The context menu is
// recorded instead of shown.
class PlotInteraction : public testing::Test {
protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "interaction", wxDefaultPosition, wxSize(400, 300));
    plot_ = new mpWindow(frame_, "interaction plot");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(plot_, 1, wxEXPAND);
    frame_->SetSizer(sizer);
    frame_->Show();
    frame_->Layout();
    plot_->UpdateSize();
    scaleX_ = new mpScaleX("X", false);
    scaleX_->SetLabelMode(0);
    plot_->AddLayer(scaleX_);
    plot_->AddLayer(new mpScaleY("Y", false));
    auto* series = new mpFXYVector("s");
    {
      mpFXYLocker lock(series);
      series->SetData({0, 50, 100}, {0, 5, 10});
    }
    plot_->AddLayer(series);
    legend_ = new mpInfoLegend(wxRect(20, 20, 60, 30));
    plot_->AddLayer(legend_);
    plot_->GetView().SetMargins(0, 0, 40, 60);
    plot_->Fit();
    plot_->SetMenuPopup([this](wxMenu&, const wxPoint& at) { menuShownAt_.push_back(at); });
  }
  void TearDown() override {
    if (plot_->HasCapture()) plot_->ReleaseMouse();
    delete frame_;
  }

  void Mouse(wxEventType type, wxPoint at, bool left, bool right) {
    wxMouseEvent event(type);
    event.SetPosition(at);
    event.m_leftDown = left;
    event.m_rightDown = right;
    event.SetEventObject(plot_);
    plot_->ProcessWindowEvent(event);
  }
  void LeftDrag(wxPoint from, wxPoint to) {
    Mouse(wxEVT_LEFT_DOWN, from, true, false);
    Mouse(wxEVT_MOTION, to, true, false);
    Mouse(wxEVT_LEFT_UP, to, false, false);
  }
  void Menu(int id, bool checked = false) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetInt(checked);
    plot_->ProcessWindowEvent(event);
  }
  struct ViewState {
    double scaleX, scaleY, posX, posY;
  };
  ViewState State() const {
    const PlotView& v = plot_->GetView();
    return {v.GetScaleX(), v.GetScaleY(), v.GetPosX(), v.GetPosY()};
  }

  wxFrame* frame_ = nullptr;
  mpWindow* plot_ = nullptr;
  mpScaleX* scaleX_ = nullptr;
  mpInfoLegend* legend_ = nullptr;
  std::vector<wxPoint> menuShownAt_;
};

TEST_F(PlotInteraction, ALeftDragZoomsFromThreePixels) {
  const struct {
    int dx, dy;
    bool zooms;
  } cases[] = {{2, 0, false}, {0, 2, false}, {-2, -2, false}, {0, 0, false},
               {3, 0, true},  {0, 3, true},  {-3, 1, true},   {80, 60, true}};
  for (const auto& c : cases) {
    plot_->Fit();
    const ViewState before = State();
    const wxPoint from(200, 150);
    LeftDrag(from, from + wxPoint(c.dx, c.dy));
    const ViewState after = State();
    const bool zoomed = after.scaleX != before.scaleX || after.scaleY != before.scaleY ||
                        after.posX != before.posX || after.posY != before.posY;
    EXPECT_EQ(zoomed, c.zooms) << c.dx << "," << c.dy;
    EXPECT_EQ(plot_->GetCursorKind(), wxCURSOR_ARROW);
    EXPECT_FALSE(plot_->HasCapture());
  }
  // The box shown is the box dragged.
  plot_->Fit();
  const double x1 = plot_->GetView().ScreenToX(100), x2 = plot_->GetView().ScreenToX(300);
  LeftDrag({300, 100}, {100, 200});
  EXPECT_NEAR(plot_->GetView().GetKeptXMin(), x1, 1e-9);
  EXPECT_NEAR(plot_->GetView().GetKeptXMax(), x2, 1e-9);
  EXPECT_TRUE(menuShownAt_.empty());
}

TEST_F(PlotInteraction, RightDragPansWithoutTheMenuAndAClickShowsIt) {
  const double x = plot_->GetView().ScreenToX(200);
  const double y = plot_->GetView().ScreenToY(150);
  Mouse(wxEVT_RIGHT_DOWN, {200, 150}, false, true);
  Mouse(wxEVT_MOTION, {230, 140}, false, true);
  EXPECT_EQ(plot_->GetCursorKind(), wxCURSOR_SIZING);
  Mouse(wxEVT_MOTION, {250, 170}, false, true);
  Mouse(wxEVT_RIGHT_UP, {250, 170}, false, false);
  EXPECT_TRUE(menuShownAt_.empty());
  EXPECT_NEAR(plot_->GetView().ScreenToX(250), x, 1e-9);
  EXPECT_NEAR(plot_->GetView().ScreenToY(170), y, 1e-9);
  EXPECT_EQ(plot_->GetCursorKind(), wxCURSOR_ARROW);

  // The next right click without motion shows the menu where it was.
  Mouse(wxEVT_RIGHT_DOWN, {120, 80}, false, true);
  Mouse(wxEVT_RIGHT_UP, {120, 80}, false, false);
  EXPECT_EQ(menuShownAt_, std::vector<wxPoint>{wxPoint(120, 80)});

  // "Zoom In" zooms about the right-click point.
  const double cx = plot_->GetView().ScreenToX(120);
  const double scale = plot_->GetView().GetScaleX();
  Menu(plot_->GetContextMenu().FindItem("Zoom In"));
  EXPECT_NEAR(plot_->GetView().ScreenToX(120), cx, 1e-9);
  EXPECT_NEAR(plot_->GetView().GetScaleX(), scale * 1.5, 1e-9);
}

TEST_F(PlotInteraction, TheWheelZoomsXAboutThePointerAndTheOwnerHearsOfEachUserView) {
  int told = 0;
  plot_->SetXViewListener([&](mpWindow& window) {
    EXPECT_EQ(&window, plot_);
    ++told;
  });
  const auto wheel = [&](wxPoint at, int rotation, wxMouseWheelAxis axis) {
    wxMouseEvent event(wxEVT_MOUSEWHEEL);
    event.SetPosition(at);
    event.m_wheelRotation = rotation;
    event.m_wheelDelta = 120;
    event.m_wheelAxis = axis;
    event.SetEventObject(plot_);
    plot_->ProcessWindowEvent(event);
  };
  // Notches away from the user zoom in, towards the user out, by 1.25 each;
  // the data under the pointer stays there and y does not change. The
  // horizontal wheel and a zero turn leave the view alone.
  const struct {
    int column, rotation;
    wxMouseWheelAxis axis;
    double factor;
  } cases[] = {{200, 120, wxMOUSE_WHEEL_VERTICAL, 1.25},
               {80, 240, wxMOUSE_WHEEL_VERTICAL, 1.5625},
               {330, -120, wxMOUSE_WHEEL_VERTICAL, 0.8},
               {200, 120, wxMOUSE_WHEEL_HORIZONTAL, 1},
               {200, 0, wxMOUSE_WHEEL_VERTICAL, 1}};
  for (const auto& c : cases) {
    plot_->Fit();
    told = 0;
    const ViewState before = State();
    const double x = plot_->GetView().ScreenToX(c.column);
    wheel({c.column, 120}, c.rotation, c.axis);
    const ViewState after = State();
    EXPECT_NEAR(after.scaleX, before.scaleX * c.factor, 1e-9) << c.rotation;
    EXPECT_NEAR(plot_->GetView().ScreenToX(c.column), x, 1e-9) << c.rotation;
    EXPECT_EQ(after.scaleY, before.scaleY);
    EXPECT_EQ(after.posY, before.posY);
    EXPECT_EQ(told, c.factor != 1 ? 1 : 0) << c.rotation;
  }
  // A wheel zoom clears the x locks, as the other zooms do.
  plot_->GetView().SetLockValue(PlotView::AxisEnd::XMin, 10);
  plot_->LockXMin(true);
  wheel({200, 120}, 120, wxMOUSE_WHEEL_VERTICAL);
  EXPECT_FALSE(plot_->GetView().IsLocked(PlotView::AxisEnd::XMin));

  // Each view the user makes is told once a step; the owner's own calls are
  // not.
  told = 0;
  Mouse(wxEVT_RIGHT_DOWN, {200, 150}, false, true);
  Mouse(wxEVT_MOTION, {230, 150}, false, true);
  Mouse(wxEVT_MOTION, {260, 150}, false, true);
  Mouse(wxEVT_RIGHT_UP, {260, 150}, false, false);
  EXPECT_EQ(told, 2);
  LeftDrag({100, 100}, {300, 200});
  EXPECT_EQ(told, 3);
  for (const char* item : {"Fit", "Zoom In", "Zoom Out"}) {
    Menu(plot_->GetContextMenu().FindItem(item));
  }
  EXPECT_EQ(told, 6);
  plot_->SetXEnd(80);
  plot_->SetXZoom(20);
  plot_->SetXPan(0.5);
  plot_->Fit();
  EXPECT_EQ(told, 6);
}

TEST_F(PlotInteraction, TheLegendDragsInsideAndSnapsBackOutside) {
  Mouse(wxEVT_LEFT_DOWN, {30, 30}, true, false);
  EXPECT_EQ(plot_->GetCursorKind(), wxCURSOR_SIZING);
  Mouse(wxEVT_MOTION, {130, 90}, true, false);
  EXPECT_EQ(legend_->GetPosition(), wxPoint(120, 80));
  Mouse(wxEVT_MOTION, {-40, 30}, true, false);  // outside the window
  EXPECT_EQ(plot_->GetCursorKind(), wxCURSOR_NO_ENTRY);
  EXPECT_EQ(legend_->GetPosition(), wxPoint(20, 20));
  const ViewState before = State();
  Mouse(wxEVT_MOTION, {150, 100}, true, false);
  Mouse(wxEVT_LEFT_UP, {150, 100}, false, false);
  EXPECT_EQ(legend_->GetPosition(), wxPoint(140, 90));  // dropped where released
  const ViewState after = State();
  EXPECT_EQ(after.scaleX, before.scaleX);  // a legend drag never zooms
  EXPECT_EQ(after.posX, before.posX);
  EXPECT_EQ(plot_->GetCursorKind(), wxCURSOR_ARROW);

  // Hovering shows the hand over the box only.
  Mouse(wxEVT_MOTION, {150, 100}, false, false);
  EXPECT_EQ(plot_->GetCursorKind(), wxCURSOR_HAND);
  Mouse(wxEVT_MOTION, {300, 200}, false, false);
  EXPECT_EQ(plot_->GetCursorKind(), wxCURSOR_ARROW);

  // A lost capture ends a drag without moving anything.
  Mouse(wxEVT_LEFT_DOWN, {150, 100}, true, false);
  wxMouseCaptureLostEvent lost;
  plot_->ProcessWindowEvent(lost);
  Mouse(wxEVT_LEFT_UP, {250, 200}, false, false);
  EXPECT_EQ(legend_->GetPosition(), wxPoint(140, 90));
  EXPECT_EQ(State().scaleX, before.scaleX);
}

TEST_F(PlotInteraction, LockXIsOfferedOnNumberAxesOnly) {
  wxMenu& menu = plot_->GetContextMenu();
  EXPECT_FALSE(menu.IsEnabled(plot_->GetLockXMenuId()));  // until the menu is first shown
  for (int mode = 0; mode <= 5; ++mode) {
    scaleX_->SetLabelMode(mode);
    Mouse(wxEVT_RIGHT_DOWN, {100, 100}, false, true);
    Mouse(wxEVT_RIGHT_UP, {100, 100}, false, false);
    EXPECT_EQ(menu.IsEnabled(plot_->GetLockXMenuId()), mode <= 1) << mode;
  }
  plot_->DelLayer(scaleX_);
  Mouse(wxEVT_RIGHT_DOWN, {100, 100}, false, true);
  Mouse(wxEVT_RIGHT_UP, {100, 100}, false, false);
  EXPECT_FALSE(menu.IsEnabled(plot_->GetLockXMenuId()));
}

TEST_F(PlotInteraction, MenuChecksFollowLocksAndAutomaticScaling) {
  wxMenu& menu = plot_->GetContextMenu();
  std::vector<wxString> texts;
  for (const wxMenuItem* item : menu.GetMenuItems()) texts.push_back(item->GetItemLabelText());
  EXPECT_EQ(texts,
            (std::vector<wxString>{"Fit", "Zoom In", "Zoom Out", "Lock X-axis...", "Lock Y-axis...",
                                   "Auto-Scale Y-axis", "Save as SVG..."}));
  EXPECT_TRUE(menu.IsChecked(plot_->GetAutoScaleMenuId()));
  Menu(plot_->GetAutoScaleMenuId(), false);
  EXPECT_FALSE(plot_->GetAutoScaleY());
  EXPECT_FALSE(menu.IsChecked(plot_->GetAutoScaleMenuId()));
  plot_->LockYMax(true);
  EXPECT_TRUE(menu.IsChecked(plot_->GetLockYMenuId()));
  EXPECT_FALSE(menu.IsChecked(plot_->GetLockXMenuId()));
  plot_->ZoomOut();
  EXPECT_FALSE(menu.IsChecked(plot_->GetLockYMenuId()));
}

// The axis range dialog needs the program's layouts.
class AxisRangeDialog : public PlotInteraction {
protected:
  static void SetUpTestSuite() {
    static bool loaded = false;
    if (loaded) return;
    wxXmlResource::Get()->InitAllHandlers();
    loaded = wxXmlResource::Get()->Load(VELMORA_RESOURCE_SOURCE_DIR "/VelmoraStudio.xrc");
    ASSERT_TRUE(loaded);
  }

  MinMaxPopup* OpenLockY() {
    Menu(plot_->GetLockYMenuId());
    return plot_->GetMinMaxPopup();
  }
  template <class T>
  T* Control(MinMaxPopup* popup, const char* name) {
    return dynamic_cast<T*>(popup->FindWindow(XRCID(name)));
  }
  void Type(MinMaxPopup* popup, bool minLocked, const wxString& min, bool maxLocked,
            const wxString& max) {
    Control<wxCheckBox>(popup, "minmax_min_enable")->SetValue(minLocked);
    Control<wxCheckBox>(popup, "minmax_max_enable")->SetValue(maxLocked);
    Control<wxTextCtrl>(popup, "minmax_min")->ChangeValue(min);
    Control<wxTextCtrl>(popup, "minmax_max")->ChangeValue(max);
  }
  void Apply(MinMaxPopup* popup) {
    wxCommandEvent press(wxEVT_BUTTON, XRCID("minmax_apply"));
    press.SetEventObject(Control<wxButton>(popup, "minmax_apply"));
    popup->ProcessWindowEvent(press);
  }
  bool IsRed(MinMaxPopup* popup, const char* name) {
    return Control<wxTextCtrl>(popup, name)->GetBackgroundColour() == wxColour(255, 0, 0);
  }
};

TEST_F(AxisRangeDialog, LockItemsOpenOneDialogFilledForTheirAxis) {
  using End = PlotView::AxisEnd;
  plot_->GetView().SetLockValue(End::XMin, 1.5);
  plot_->LockXMin(true);
  MinMaxPopup* popup = OpenLockY();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->IsShown());
  EXPECT_EQ(popup->GetTitle(), "Y-Axis Range");
  EXPECT_FALSE(popup->IsXAxis());
  EXPECT_EQ(Control<wxTextCtrl>(popup, "minmax_min")->GetValue(), "-2.00");
  EXPECT_EQ(Control<wxTextCtrl>(popup, "minmax_max")->GetValue(), "2.00");
  EXPECT_FALSE(Control<wxTextCtrl>(popup, "minmax_min")->IsEnabled());
  EXPECT_EQ(Control<wxTextCtrl>(popup, "minmax_min")->GetToolTipText(), "The minimum value.");

  Menu(plot_->GetLockXMenuId());
  EXPECT_EQ(plot_->GetMinMaxPopup(), popup);  // reused for both axes
  EXPECT_EQ(popup->GetTitle(), "X-Axis Range");
  EXPECT_TRUE(Control<wxCheckBox>(popup, "minmax_min_enable")->GetValue());
  EXPECT_EQ(Control<wxTextCtrl>(popup, "minmax_min")->GetValue(), "1.50");
  EXPECT_TRUE(Control<wxTextCtrl>(popup, "minmax_min")->IsEnabled());
  EXPECT_EQ(Control<wxTextCtrl>(popup, "minmax_max")->GetValue(), "10.00");
}

TEST_F(AxisRangeDialog, ApplyLocksThePlotOrKeepsTheDialogOpen) {
  using End = PlotView::AxisEnd;
  const struct {
    const char* what;
    bool minLocked;
    const char* min;
    bool maxLocked;
    const char* max;
    bool applied;
    double lockMin, lockMax;  // the plot's y lock values afterwards
    const char *minText, *maxText;
  } cases[] = {
      {"equal", true, "3", true, "3", true, 2.99, 3.01, "2.99", "3.01"},
      {"reversed", true, "5", true, "1", true, 1, 5, "1.00", "5.00"},
      {"only the maximum", false, "7", true, "-10", true, -2, -10, "7", "-10.00"},
      {"bad minimum", true, "x", true, "4", false, -2, 2, "x", "4"},
      {"bad minimum, unlocked", false, "x", true, "4", true, -2, 4, "x", "4.00"},
  };
  for (const auto& c : cases) {
    plot_->GetView().SetLockValue(End::YMin, -2);
    plot_->GetView().SetLockValue(End::YMax, 2);
    plot_->LockYMin(false);
    plot_->LockYMax(false);
    MinMaxPopup* popup = OpenLockY();
    Type(popup, c.minLocked, c.min, c.maxLocked, c.max);
    Apply(popup);
    EXPECT_EQ(popup->IsShown(), !c.applied) << c.what;
    EXPECT_EQ(IsRed(popup, "minmax_min"), !c.applied) << c.what;
    EXPECT_FALSE(IsRed(popup, "minmax_max")) << c.what;
    EXPECT_DOUBLE_EQ(plot_->GetView().GetLockValue(End::YMin), c.lockMin) << c.what;
    EXPECT_DOUBLE_EQ(plot_->GetView().GetLockValue(End::YMax), c.lockMax) << c.what;
    EXPECT_EQ(plot_->GetView().IsLocked(End::YMin), c.applied && c.minLocked) << c.what;
    EXPECT_EQ(plot_->GetView().IsLocked(End::YMax), c.applied && c.maxLocked) << c.what;
    EXPECT_EQ(Control<wxTextCtrl>(popup, "minmax_min")->GetValue(), c.minText) << c.what;
    EXPECT_EQ(Control<wxTextCtrl>(popup, "minmax_max")->GetValue(), c.maxText) << c.what;
    if (!c.applied) {
      // Turning the bad row's lock off applies the rest and clears the red.
      Control<wxCheckBox>(popup, "minmax_min_enable")->SetValue(false);
      Apply(popup);
      EXPECT_FALSE(IsRed(popup, "minmax_min")) << c.what;
      EXPECT_FALSE(popup->IsShown()) << c.what;
    }
  }
}

TEST_F(AxisRangeDialog, OpeningAndApplyingKeepsAStoredLockWithMoreDecimals) {
  using End = PlotView::AxisEnd;
  plot_->GetView().SetLockValue(End::YMin, 0.004);
  plot_->GetView().SetLockValue(End::YMax, 0.0125);
  plot_->LockYMin(true);
  plot_->LockYMax(true);
  for (int round = 0; round < 2; ++round) {
    MinMaxPopup* popup = OpenLockY();
    EXPECT_EQ(Control<wxTextCtrl>(popup, "minmax_min")->GetValue(), "0.00");
    Apply(popup);
    EXPECT_EQ(plot_->GetView().GetLockValue(End::YMin), 0.004);
    EXPECT_EQ(plot_->GetView().GetLockValue(End::YMax), 0.0125);
  }
}

TEST_F(AxisRangeDialog, ClicksBesideTheControlsWorkTheRow) {
  MinMaxPopup* popup = OpenLockY();
  auto* minBox = Control<wxCheckBox>(popup, "minmax_min_enable");
  auto* maxBox = Control<wxCheckBox>(popup, "minmax_max_enable");
  const auto click = [&](const char* name) {
    wxWindow* target = popup->FindWindow(XRCID(name));
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetEventObject(target);
    target->ProcessWindowEvent(up);
  };
  click("minmax_min_text");
  EXPECT_TRUE(minBox->GetValue());
  EXPECT_TRUE(Control<wxTextCtrl>(popup, "minmax_min")->IsEnabled());
  click("minmax_min_panel1");
  EXPECT_FALSE(minBox->GetValue());
  EXPECT_FALSE(Control<wxTextCtrl>(popup, "minmax_min")->IsEnabled());
  for (int i = 0; i < 2; ++i) {  // the value area only ever locks
    click("minmax_max_panel2");
    EXPECT_TRUE(maxBox->GetValue());
    EXPECT_TRUE(Control<wxTextCtrl>(popup, "minmax_max")->IsEnabled());
  }
  click("minmax_max_text");
  EXPECT_FALSE(maxBox->GetValue());
}

}  // namespace velmora::plot_interaction_test
