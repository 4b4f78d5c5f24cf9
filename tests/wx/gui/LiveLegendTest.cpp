// The legend of a node streaming over a pseudo-terminal, as the user sees it
// in the main window: its row comes with its samples and shows the link's
// signal strength; Request Status answers in the status list and fills the
// battery; the row goes when the port is disconnected.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/listctrl.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "data/command/ServiceCommands.h"
#include "data/config/AccelConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "dll/Velmora.h"
#include "io/AsyncThread.h"
#include "support/ConnectionKit.h"
#include "wx/PortInfo.h"
#include "wx/VelmoraStudio.h"
#include "wx/controls/LegendListCtrl.h"
#include "wx/gui/GuiShellFixture.h"
#include "wx/gui/PtyNodePort.h"

namespace velmora::live_legend_test {

using gui_shell_fixture::GuiShell;
using namespace legend_rules;
using Events = test::RecordingListener::Events;
using Kind = test::RecordingListener::Kind;

class LiveLegend : public GuiShell {
protected:
  void SetUp() override {
    GuiShell::SetUp();
    previousObserver_ = VelmoraStudio::SetStatusObserver([this](int level, const wxString& text) {
      statusLines.push_back(std::to_string(level) + " " + text.utf8_string());
    });
  }
  void TearDown() override {
    GuiShell::TearDown();
    VelmoraStudio::SetStatusObserver(previousObserver_);
  }
  // Lets the listen thread hand on what came, then the window's queued calls
  // run.
  static void Settle() {
    test::DrainIoThread(AsyncThread::Listen);
    for (int round = 0; round < 10 && wxTheApp->HasPendingEvents(); ++round) RunQueuedCalls();
    RunQueuedCalls();
  }
  // Waits for the recorder to hear the event, then settles.
  bool Await(const std::function<bool(const Events&)>& seen) {
    const bool heard = nodes.recorder->WaitFor(seen);
    Settle();
    return heard;
  }
  static bool DecodedFrom(const Events& events, uint32_t node) {
    return std::any_of(events.begin(), events.end(),
                       [node](const auto& e) { return e.kind == Kind::Decoded && e.node == node; });
  }
  std::string IconOf(int column) const {
    LegendListCtrl* legend = Window()->GetLegend();
    wxListItem item;
    item.SetId(0);
    item.SetColumn(legend->GetColumnPosition(column));
    item.SetMask(wxLIST_MASK_IMAGE);
    if (!legend->GetItem(item) || item.GetImage() < 0) return "";
    return std::string(IconNames()[static_cast<size_t>(item.GetImage())]);
  }
  std::string TextOf(int column) const {
    LegendListCtrl* legend = Window()->GetLegend();
    return legend->GetItemText(0, legend->GetColumnPosition(column)).utf8_string();
  }

  test::IoThreadsGuard threads;
  gui_shell_fixture::PtyNodePort nodes;
  std::vector<std::string> statusLines;

private:
  VelmoraStudio::StatusObserver previousObserver_;
};

TEST_F(LiveLegend, ARowShowsItsLinkAndBatteryAndGoesWithItsPort) {
  const auto resources = gui_shell_fixture::StagedResources();
  MakeResources(&resources, nullptr);
  ASSERT_TRUE(Start({L"-n"}));
  VelmoraStudio* window = Window();
  auto now = std::chrono::system_clock::from_time_t(1'700'000'000);
  window->SetTrafficClock([&] { return now; });
  window->TickByHand(
      [&] { return static_cast<int64_t>(std::chrono::system_clock::to_time_t(now)); });

  // A radio node behind the gateway whose frames carry -35 dBm.
  auto node = gui_shell_fixture::NodeSpec(5, true);
  node.config = VelmoraConfig();
  node.config.AddConfig(std::make_shared<RadioConfig>());
  node.config.AddConfig(std::make_shared<GlobalSamplingConfig>());
  node.config.AddConfig(std::make_shared<AccelConfig>());
  node.rssiField = -3500;
  node.statusReadings = {200, 100, 50};
  nodes.Open(*window, {node});
  const wxString port = nodes.Name();
  window->SelectPort(PortInfo{port, "", 0, 0}, false);
  Settle();
  ASSERT_EQ(window->GetSelectedPort(), port);
  nodes.gateway.StreamSamples(5, 100, 4, std::numeric_limits<uint32_t>::max());

  // Each second of the window's timer takes what arrived: the node's row
  // comes with its samples, and its link icon with the second's readings.
  LegendListCtrl* legend = window->GetLegend();
  for (int second = 0;
       second < 30 && (legend->GetItemCount() == 0 || IconOf(kColumnConnection).empty());
       ++second) {
    nodes.recorder->Clear();
    ASSERT_TRUE(Await([](const Events& events) { return DecodedFrom(events, 5); }));
    now += std::chrono::seconds(1);
    window->RunTimerTick();
    Settle();
  }
  ASSERT_EQ(legend->GetItemCount(), 1);
  // A node of hardware type 6 at -35 dBm: the third band of four.
  EXPECT_EQ(IconOf(kColumnConnection), "network-wireless-medium");
  // The text is expert mode's alone.
  EXPECT_EQ(TextOf(kColumnConnection), "");

  // Request Status: the answer in the status list, its battery in the
  // legend. The gateway's readings: 4.00 V (the library's estimate 82 %),
  // 50 degrees, a charger's 5 V.
  statusLines.clear();
  nodes.recorder->Clear();
  window->SendStatusRequest(5, port);
  ASSERT_TRUE(Await([](const Events& events) {
    return std::any_of(events.begin(), events.end(), [](const auto& e) {
      if (e.kind != Kind::Decoded || e.node != 5 || !e.commands) return false;
      return std::any_of(e.commands->begin(), e.commands->end(), [](const VelmoraCommands& c) {
        return c.GetGroup() == VelmoraCommandGroups::Service && c.GetType() == ServiceStatus &&
               c.GetIsResponse();
      });
    });
  }));
  const std::string answer =
      "3 Node 5, status: battery 4.00 V (82%), temperature 50.0 \u00B0C, external input 5.0 V";
  EXPECT_NE(std::find(statusLines.begin(), statusLines.end(), answer), statusLines.end())
      << ::testing::PrintToString(statusLines);
  EXPECT_EQ(TextOf(kColumnBattery), "82%");
  EXPECT_EQ(IconOf(kColumnBattery), "battery-charging");
  legend->Update();
  Screenshot("live-legend");

  // Disconnected: the row goes with the port.
  nodes.recorder->Clear();
  ASSERT_TRUE(ConnectionRemove(port.ToStdWstring()));
  ASSERT_TRUE(Await([&](const Events& events) {
    return std::any_of(events.begin(), events.end(), [&](const auto& e) {
      return e.kind == Kind::Status && e.port == port.ToStdWstring() && !e.open;
    });
  }));
  EXPECT_EQ(legend->GetItemCount(), 0);
  Screenshot("live-legend-disconnected");
  CloseWindow();
}

}  // namespace velmora::live_legend_test
