// The node status window in the running program: its twelve plots as the
// settings make them, the "Plots..." menu, the size keys, the axis limits
// shared with the main window; and a simulated node over the external pipe
// whose status entries, link statistics (the main window's timer, ticked by
// hand) and answers to "Send Request" fill the node's curves.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/DeviceInfo.h"
#include "data/TransformSample.h"
#include "data/VelmoraCommands.h"
#include "data/command/ServiceCommands.h"
#include "data/config/StatusConfig.h"
#include "dll/Velmora.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "support/ConnectionKit.h"
#include "support/ManualClock.h"
#include "support/SampleMessages.h"
#include "support/SimulatedGateway.h"
#include "wx/StatusWindow.h"
#include "wx/VelmoraStudio.h"
#include "wx/controls/MathPlot.h"
#include "wx/controls/mpFXYVector.h"
#include "wx/controls/mpScaleX.h"
#include "wx/controls/mpScaleY.h"
#include "wx/gui/GuiShellFixture.h"
#include "wx/status/StatusPlotRules.h"

namespace velmora::status_window_test {

using gui_shell_fixture::GuiShell;
using Lines = std::vector<std::string>;

std::string Number(double v) {
  if (std::isnan(v)) return "gap";
  std::ostringstream text;
  text.precision(12);
  text << v;
  return text.str();
}

// A curve's points as "x:y"; none for no curve.
Lines Points(mpFXYVector* curve) {
  Lines points;
  if (!curve) return points;
  mpFXYLocker lock(curve);
  for (size_t i = 0; i < curve->GetSize(); ++i)
    points.push_back(Number(curve->GetX(i)) + ":" + Number(curve->GetY(i)));
  return points;
}
// The y values only.
std::vector<double> Values(mpFXYVector* curve) {
  std::vector<double> values;
  if (!curve) return values;
  mpFXYLocker lock(curve);
  for (size_t i = 0; i < curve->GetSize(); ++i) values.push_back(curve->GetY(i));
  return values;
}

class StatusShell : public GuiShell {
protected:
  StatusWindow* StartIn(int mode) {
    const auto resources = gui_shell_fixture::StagedResources();
    MakeResources(&resources, nullptr);
    if (!Start({L"-n", L"-m", std::to_wstring(mode)})) return nullptr;
    // The tests tick the main window's timer themselves.
    Window()->TickByHand([this] { return now; });
    return dynamic_cast<StatusWindow*>(Window()->GetStatusDialog().get());
  }
  // Opens the window as the Detailed Status command does.
  void Open() {
    wxCommandEvent menu(wxEVT_MENU, XRCID("menu_view_status"));
    Window()->GetEventHandler()->ProcessEvent(menu);
    RunQueuedCalls();
  }
  static void Click(wxButton* button) {
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
  }
  static wxButton* Button(StatusWindow* status, const wxString& label) {
    for (wxWindow* child : status->GetChildren()) {
      auto* button = dynamic_cast<wxButton*>(child);
      if (button && button->GetLabel() == label) return button;
    }
    return nullptr;
  }
  static void ChooseItem(StatusWindow* status, size_t position, bool checked) {
    wxMenuItem* item = status->GetPlotsMenu()->FindItemByPosition(position);
    item->Check(checked);
    wxCommandEvent event(wxEVT_MENU, item->GetId());
    event.SetInt(checked ? 1 : 0);
    status->GetEventHandler()->ProcessEvent(event);
  }
  static std::vector<bool> Shown(StatusWindow* status) {
    std::vector<bool> shown;
    for (mpWindow* plot : status->GetPlots()) shown.push_back(plot->IsShown());
    return shown;
  }
  // The window as shown at its size, its plots drawn here rather than by
  // their render threads, whose turn may not have come.
  static void Screenshot(StatusWindow* status, const std::string& name) {
    // A paint comes once the toolkit gave the window its size: the plots
    // are laid out then.
    ASSERT_TRUE(gui_shell_fixture::Repainted(status, status)) << name;
    for (mpWindow* plot : status->GetPlots()) {
      if (!plot->IsShown()) continue;
      plot->UseThread(false);
      plot->UpdateSizeAndView();
      // The first pass finds the y range, which the next ones ease into.
      for (int pass = 0; pass < 10; ++pass) plot->RenderBitmap();
    }
    gui_shell_fixture::ShootWindow(status, status, name);
  }

  // The calendar second the main window's timer reads.
  int64_t now = 1'700'000'000;
};

// ---- the plots as the settings make them ----

class StatusWindowPlots : public StatusShell {};

TEST_F(StatusWindowPlots, PlotsMenuSizeAndAxisLimitsFollowTheSettings) {
  StatusWindow* status = StartIn(0);
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->GetTitle(), "Detailed Status Overview");
  EXPECT_FALSE(status->IsShown());
  VelmoraStudioConfig& settings = Window()->GetSettings();
  const auto& plots = status->GetPlots();
  ASSERT_EQ(plots.size(), 12u);
  const auto specs = status_plots::Specs();
  for (unsigned i = 0; i < plots.size(); ++i) {
    EXPECT_EQ(plots[i]->GetName(), wxString::Format("Plot status %u", i));
    ASSERT_NE(plots[i]->GetScaleY(), nullptr);
    EXPECT_EQ(plots[i]->GetScaleY()->GetName(), settings.GetGraphLabel(specs[i]));
    // Whole numbers: the lost samples.
    EXPECT_EQ(plots[i]->GetScaleY()->GetIntegerTicks(), i == 5) << i;
    ASSERT_NE(plots[i]->GetScaleX(), nullptr);
    EXPECT_EQ(plots[i]->GetScaleX()->GetLabelMode(), 5);
  }
  EXPECT_EQ(plots[0]->GetScaleY()->GetName(), "Battery (V)");
  EXPECT_EQ(plots[11]->GetScaleY()->GetName(), "Charge Current (A)");
  // A new installation: plots 0, 1, 3 and 4; no raw readings in default mode.
  EXPECT_EQ(settings.statusShowPlots, 27);
  EXPECT_EQ(Shown(status), (std::vector<bool>{1, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(status->GetRawDataCheck(), nullptr);
  ASSERT_NE(status->GetAutoUpdateCheck(), nullptr);
  EXPECT_TRUE(status->GetAutoUpdateCheck()->GetValue());

  // The menu: one item per plot with the plot's built-in label; the button
  // pops it with the setting's checks; unchecking plot 0 hides it and
  // clears its bit, checking plot 6 shows it.
  wxMenu* menu = status->GetPlotsMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->GetMenuItemCount(), 12u);
  EXPECT_EQ(menu->FindItemByPosition(4)->GetItemLabelText(), "Sample loss (%)");
  std::vector<wxMenu*> popped;
  status->SetMenuPopup([&](wxMenu& m, const wxPoint&) { popped.push_back(&m); });
  menu->FindItemByPosition(0)->Check(false);  // stale: the setting decides
  Click(status->GetPlotsButton());
  ASSERT_EQ(popped, std::vector<wxMenu*>{menu});
  EXPECT_TRUE(menu->FindItemByPosition(0)->IsChecked());
  EXPECT_FALSE(menu->FindItemByPosition(2)->IsChecked());
  ChooseItem(status, 0, false);
  EXPECT_EQ(settings.statusShowPlots, 26);
  EXPECT_FALSE(plots[0]->IsShown());
  ChooseItem(status, 6, true);
  EXPECT_EQ(settings.statusShowPlots, 26 | 1 << 6);
  EXPECT_TRUE(plots[6]->IsShown());

  // A window takes the stored size.
  settings.statusWidth = 900;
  settings.statusHeight = 700;
  {
    StatusWindow sized(Window());
    EXPECT_EQ(sized.GetSize(), wxSize(900, 700));
  }
  EXPECT_EQ(settings.statusWidth, 900);
  EXPECT_EQ(settings.statusHeight, 700);

  // The size in the settings, except while maximized (full screen counts,
  // and needs no window manager).
  Open();
  ASSERT_TRUE(status->IsShown());
  status->SetSize(wxSize(700, 520));
  wxSizeEvent resized(status->GetSize(), status->GetId());
  resized.SetEventObject(status);
  status->ProcessWindowEvent(resized);
  EXPECT_EQ(settings.statusWidth, 700);
  EXPECT_EQ(settings.statusHeight, 520);
  status->ShowFullScreen(true);
  wxSizeEvent maximized(wxSize(1280, 1024), status->GetId());
  maximized.SetEventObject(status);
  status->ProcessWindowEvent(maximized);
  EXPECT_EQ(settings.statusWidth, 700);
  EXPECT_EQ(settings.statusHeight, 520);
  status->ShowFullScreen(false);
  // Iconized: the plots stop rendering until the next size event.
  wxIconizeEvent iconized(status->GetId(), true);
  status->ProcessWindowEvent(iconized);
  EXPECT_TRUE(plots[1]->IsMinimized());
  status->ProcessWindowEvent(resized);
  EXPECT_FALSE(plots[1]->IsMinimized());

  // Axis limits per graph, shared with the main window's plots.
  settings.yMin[specs[0]] = 3.2;
  settings.yMinLocked[specs[0]] = true;
  settings.yMax[specs[0]] = 4.3;
  status->UpdateAxisLabels();
  EXPECT_TRUE(plots[0]->GetView().IsLocked(PlotView::AxisEnd::YMin));
  EXPECT_EQ(plots[0]->GetView().GetLockValue(PlotView::AxisEnd::YMin), 3.2);
  EXPECT_FALSE(plots[0]->GetView().IsLocked(PlotView::AxisEnd::YMax));
  plots[4]->GetView().SetLockValue(PlotView::AxisEnd::YMax, 100);
  plots[4]->LockYMax(true);
  Window()->StorePlotAxisLimits();  // the main window has the status window store its own
  EXPECT_EQ(settings.yMax[specs[4]], 100);
  EXPECT_TRUE(settings.yMaxLocked[specs[4]]);
  EXPECT_FALSE(settings.xMinLocked[specs[4]]);

  // Curves come with a node's column, named by the node; the main window's
  // Clear removes them.
  status->AddNode(1, 9);
  for (unsigned i = 0; i < 12; ++i) {
    ASSERT_NE(status->GetCurve(i, 0), nullptr);
    EXPECT_EQ(status->GetCurve(i, 1)->GetName(), "9");
    EXPECT_EQ(status->GetCurve(i, 2), nullptr);
  }
  status->Clear();
  EXPECT_EQ(status->GetCurve(0, 0), nullptr);

  // "Send Request" without an opened port sends nothing and says nothing.
  const size_t rows = DiagnosticsLines().size();
  Click(Button(status, "Send Request"));
  EXPECT_EQ(DiagnosticsLines().size(), rows);
  Click(Button(status, "Close"));
  EXPECT_FALSE(status->IsShown());
  // Closing the window hides it too: it stays the main window's.
  Open();
  ASSERT_TRUE(status->IsShown());
  wxCloseEvent close(wxEVT_CLOSE_WINDOW, status->GetId());
  close.SetEventObject(status);
  status->ProcessWindowEvent(close);
  RunQueuedCalls();
  EXPECT_FALSE(status->IsShown());
  EXPECT_FALSE(status->IsBeingDeleted());
  EXPECT_EQ(Window()->GetStatusDialog().get(), static_cast<StatusDialog*>(status));
}

// ---- a simulated node's status ----

constexpr uint32_t kNode = 5;
constexpr uint8_t kStatusChannel = 3;

// One measurement-id entry: the id in the high nibble, a 12-bit value.
std::vector<uint8_t> Entry(uint8_t id, uint16_t value) {
  return {static_cast<uint8_t>(id << 4 | (value >> 8 & 0x0F)), static_cast<uint8_t>(value)};
}

class StatusWindowFed : public StatusShell {
protected:
  void TearDown() override {
    if (ConnectionHandler::GetConnection(port)) ConnectionRemove(port);
    StatusShell::TearDown();
  }
  // Lets the node's messages land: the gateway's queue, the library's
  // listeners, the window's queued calls.
  void Settle() {
    RunQueuedCalls();
    ASSERT_TRUE(gateway->WaitIdle());
    test::DrainIoThread(AsyncThread::Listen);
    RunQueuedCalls();
  }
  void Connect() {
    auto config = std::make_shared<StatusConfig>();
    config->statusVersion = 1;
    config->samplingChannel = kStatusChannel;
    test::SimulatedNodeSpec node(kNode);
    node.serialNr = DeviceInfo::ToSerialNr(ServiceHardwareTypeID::Tarsyn3D, 21);
    node.statusReadings = {200, 100, 50};  // on a 5 V charger
    node.config = *test::setOf({test::radio(25, 1), test::globalSampling(100), config});
    gateway->AddNode(node);
    ASSERT_TRUE(ConnectionUpdate(test::PipeSettings(port, gateway)));
    const auto reader = ConnectionHandler::GetSettings(port).Link<ExternalConnSettings>().reader;
    ASSERT_TRUE(reader);
    gateway->Attach(reader);
    const auto transformer = ConnectionHandler::getTransformer(port);
    ASSERT_TRUE(transformer);
    ASSERT_TRUE(gateway->WaitFor([&](const test::SimulatedGateway::State&) {
      return transformer->getConfiguration(kNode).HasConfig(ConfigType::StatusConfig);
    }));
    // The library checks a new node's status itself, one wait after it first
    // hears the node; the answer is a status sample like any other. It is
    // taken in while no port is selected, so that the curves hold only what
    // the test sends: where it landed later (a loaded machine) it added a
    // point of its own, and a third point in one second is not drawn.
    ASSERT_TRUE(gateway->WaitFor(
        [](const test::SimulatedGateway::State& state) { return StatusRequests(state) > 0; }));
    Settle();
    Window()->SelectPort(PortInfo{port, "", 0, 0}, false);
    Window()->GetSettings().portStates[port] = 2;
    Settle();
  }
  // The status requests the node got.
  static size_t StatusRequests(const test::SimulatedGateway::State& state) {
    const auto commands = state.commands.find(kNode);
    if (commands == state.commands.end()) return 0;
    return static_cast<size_t>(
        std::count_if(commands->second.begin(), commands->second.end(), [](const auto& c) {
          return c.GetGroup() == VelmoraCommandGroups::Service &&
                 (c.GetType() == ServiceStatus || c.GetType() == ServiceStatusMeasurementID);
        }));
  }
  // A status message, battery (5 mV units) and CPU temperature entries, as
  // the main window's timer pulls it into the plots.
  void SendStatus(uint16_t battery, uint16_t temperature) {
    gateway->SendData(
        kNode, test::sampleMessage({kStatusChannel}, {Entry(0, battery), Entry(2, temperature)}));
    Settle();
    Pull();
  }
  // Two ticks within the second: the plot data's turn (when the main window
  // pulls the samples) comes every second tick.
  void Pull() {
    for (int tick = 0; tick < 2; ++tick) Window()->RunTimerTick();
    RunQueuedCalls();
  }
  void Tick() {
    ++now;
    Window()->RunTimerTick();
    RunQueuedCalls();
  }
  mpFXYVector* Curve(StatusWindow* status, unsigned plot) {
    const int column = Window()->GetNodeSeriesIndex(kNode);
    return column < 0 ? nullptr : status->GetCurve(plot, static_cast<size_t>(column));
  }

  const std::wstring port = L"/dev/ttyUSB7";
  test::IoThreadsGuard threads;
  std::shared_ptr<test::SimulatedGateway> gateway = std::make_shared<test::SimulatedGateway>();
  test::RegistryGuard registry;
};

TEST_F(StatusWindowFed, StatusEntriesStatisticsAndAnswersFillTheNodesCurves) {
  StatusWindow* status = StartIn(2);
  ASSERT_NE(status, nullptr);
  // Status samples carry the calendar time of their arrival: the window's
  // timer runs ahead of them, so its statistics are never older.
  now = static_cast<int64_t>(std::time(nullptr)) + 100;
  Connect();
  Open();
  ASSERT_TRUE(status->IsShown());

  SendStatus(800, 400);
  ASSERT_NE(Curve(status, 0), nullptr);
  EXPECT_EQ(Values(Curve(status, 0)), std::vector<double>{4.0});
  ASSERT_EQ(Values(Curve(status, 1)).size(), 1u);
  EXPECT_NEAR(Values(Curve(status, 1))[0], 25.4, 1e-9);
  // The pull ran the timer's first second: the node's share of lost
  // samples, its lost count, and the plots fitted to the span they share.
  EXPECT_EQ(Points(Curve(status, 4)), Lines{std::to_string(now) + ":0"});
  EXPECT_EQ(Points(Curve(status, 5)).back(), std::to_string(now) + ":0");
  EXPECT_EQ(status->GetLastUpdate(kNode), now);
  EXPECT_NEAR(status->GetPlots()[0]->GetView().GetKeptXMax(), static_cast<double>(now), 0.1);
  // A second in which nothing was expected: a gap, and the last update stays.
  Tick();
  EXPECT_EQ(Points(Curve(status, 4)).back(), std::to_string(now) + ":gap");
  EXPECT_EQ(Points(Curve(status, 5)).back(), std::to_string(now) + ":0");
  EXPECT_EQ(status->GetLastUpdate(kNode), now - 1);

  // Expert mode: raw readings from now on; the drawn points keep theirs.
  ASSERT_NE(status->GetRawDataCheck(), nullptr);
  status->GetRawDataCheck()->SetValue(true);
  SendStatus(820, 400);
  EXPECT_EQ(Values(Curve(status, 0)), (std::vector<double>{4.0, 820}));

  // "Send Request" asks every node of the port; the node's answer holds the
  // external input, which only it gives (raw: 50).
  const size_t asked = StatusRequests(gateway->Snapshot());
  Click(Button(status, "Send Request"));
  ASSERT_TRUE(gateway->WaitFor([asked](const test::SimulatedGateway::State& state) {
    return StatusRequests(state) > asked;
  }));
  Settle();
  ASSERT_TRUE(Window()->GetSettings().portStates[port] == 2);
  EXPECT_EQ(Values(Curve(status, 2)), std::vector<double>{50});
  status->SetSize(wxSize(800, 860));
  status->Layout();
  Screenshot(status, "status-plots");

  // With auto-update off the view stays; on again, the next refit follows.
  const double before = status->GetPlots()[4]->GetView().GetKeptXMax();
  status->GetAutoUpdateCheck()->SetValue(false);
  Tick();
  EXPECT_EQ(Points(Curve(status, 5)).back(), std::to_string(now) + ":0");
  EXPECT_EQ(status->GetPlots()[4]->GetView().GetKeptXMax(), before);
  status->GetAutoUpdateCheck()->SetValue(true);
  status->UpdatePlots();
  EXPECT_NEAR(status->GetPlots()[4]->GetView().GetKeptXMax(), static_cast<double>(now), 0.1);

  // "Clear" empties the curves and keeps them: the next second shows at once.
  Click(Button(status, "Clear"));
  for (unsigned plot = 0; plot < 12; ++plot) EXPECT_TRUE(Points(Curve(status, plot)).empty());
  Tick();
  EXPECT_EQ(Points(Curve(status, 5)), Lines{std::to_string(now) + ":0"});
  // The main window's Clear removes them; the node's points show again once
  // its column is given anew.
  status->Clear();
  const int column = Window()->GetNodeSeriesIndex(kNode);
  ASSERT_GE(column, 0);
  EXPECT_EQ(status->GetCurve(5, static_cast<size_t>(column)), nullptr);
  EXPECT_EQ(status->GetLastUpdate(kNode), 0);
  Tick();
  status->AddNode(column, kNode);
  EXPECT_TRUE(Points(Curve(status, 5)).empty());
  Tick();
  EXPECT_EQ(Points(Curve(status, 5)), Lines{std::to_string(now) + ":0"});
}

}  // namespace velmora::status_window_test
