// The node confirmation window on the display, made by the main window from
// the program's layout; the nodes are simulated behind a gateway on a
// pseudo-terminal, and what the confirmed commands reach is what the gateway
// saw.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/command/ServiceCommands.h"
#include "support/ManualClock.h"
#include "wx/LayoutLookup.h"
#include "wx/NodeConfirmWindow.h"
#include "wx/PortInfo.h"
#include "wx/VelmoraStudio.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/controls/wxCheckedListCtrl.h"
#include "wx/gui/GuiShellFixture.h"
#include "wx/gui/PtyNodePort.h"
#include "wx/nodeconfirm/NodeConfirmLayout.h"

namespace velmora::node_confirm_test {

using gui_shell_fixture::GuiShell;
using Lines = std::vector<std::string>;
namespace layout = node_confirm_layout;

using gui_shell_fixture::ShootWindow;

class NodeConfirmShell : public GuiShell {
protected:
  // The program in a user mode with nodes 5 and 6 on the selected, open
  // pseudo-terminal port.
  void StartWithNodes(int mode) {
    ASSERT_TRUE(StartStagedIn(mode));
    window = Window();
    ASSERT_NE(window, nullptr);
    dialog = dynamic_cast<NodeConfirmWindow*>(window->GetNodeConfirm().get());
    ASSERT_NE(dialog, nullptr);
    nodes.Open(*window, {gui_shell_fixture::NodeSpec(5), gui_shell_fixture::NodeSpec(6)});
    port = nodes.Name();
    // Selecting the port forgets its nodes until they are heard again: the
    // test lists them as hearing them would.
    window->SelectPort(PortInfo{port, "", 0, 0}, true);
    Settle();
    for (const uint32_t node : {5u, 6u})
      window->UpdateNodeList(port.ToStdWstring(), node, false, true);
    Settle();
  }
  template <class T>
  T* Control(const XrcControl& control) const {
    return FindLayoutControl<T>(dialog, control);
  }
  void Menu(const char* item) {
    wxCommandEvent event(wxEVT_MENU, wxXmlResource::GetXRCID(item));
    window->GetEventHandler()->ProcessEvent(event);
    Settle();
  }
  void Click(const XrcControl& control) {
    auto* button = Control<wxButton>(control);
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
    Settle();
  }
  void Broadcast(bool on) {
    auto* box = Control<wxCheckBox>(layout::kBroadcast);
    box->SetValue(on);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(on);
    box->GetEventHandler()->ProcessEvent(event);
  }
  // The list as "[x] name" lines in row order, "*" on the selected row.
  Lines Rows() const {
    Lines rows;
    wxCheckedListCtrl* list = dialog->GetNodeList();
    for (long row = 0; row < list->GetItemCount(); ++row) {
      const bool selected = list->wxListCtrl::GetItemState(row, wxLIST_STATE_SELECTED) != 0;
      rows.push_back(std::string(list->IsChecked(row) ? "[x] " : "[ ] ") +
                     list->GetItemText(row, 1).utf8_string() + (selected ? " *" : ""));
    }
    return rows;
  }
  void Uncheck(uint16_t node) {
    wxCheckedListCtrl* list = dialog->GetNodeList();
    for (long row = 0; row < list->GetItemCount(); ++row)
      if (list->GetItemID(row) == node) list->Check(row, false);
  }
  // The requests of a service type (8 status, 9 power down) each node got.
  static std::map<uint32_t, size_t> Requests(const test::SimulatedGateway::State& state,
                                             uint8_t type) {
    std::map<uint32_t, size_t> requests;
    for (const auto& [node, commands] : state.commands) {
      for (const auto& command : commands) {
        if (command.GetGroup() == VelmoraCommandGroups::Service && command.GetType() == type &&
            !command.GetIsResponse())
          ++requests[node];
      }
    }
    return requests;
  }
  static size_t Count(const std::map<uint32_t, size_t>& counts, uint32_t node) {
    const auto it = counts.find(node);
    return it == counts.end() ? 0 : it->second;
  }
  std::map<uint32_t, size_t> StatusRequests() {
    return Requests(nodes.gateway.Snapshot(), ServiceStatus);
  }
  // The status requests the nodes got after `before`, once a power-down
  // request sent now has reached each node: whatever was sent to a node
  // before has arrived too, as its reliable transport keeps the order. One
  // node's messages can wait for an acknowledgement while a later message
  // reaches the other, so each node gets its own.
  std::map<uint32_t, size_t> StatusRequestsSince(const std::map<uint32_t, size_t>& before) {
    const std::map<uint32_t, size_t> markers = Requests(nodes.gateway.Snapshot(), ServicePowerDown);
    for (const uint32_t node : {5u, 6u}) window->SendPowerDown(node, port);
    EXPECT_TRUE(nodes.gateway.WaitFor([&](const test::SimulatedGateway::State& state) {
      std::map<uint32_t, size_t> now = Requests(state, ServicePowerDown);
      return now[5] > Count(markers, 5) && now[6] > Count(markers, 6);
    }));
    std::map<uint32_t, size_t> added;
    for (const auto& [node, count] : StatusRequests()) {
      const auto was = before.find(node);
      const size_t old = was == before.end() ? 0 : was->second;
      if (count > old) added[node] = count - old;
    }
    return added;
  }

  VelmoraStudio* window = nullptr;
  NodeConfirmWindow* dialog = nullptr;
  wxString port;
  test::IoThreadsGuard threads;
  gui_shell_fixture::PtyNodePort nodes;
};

TEST_F(NodeConfirmShell, TheLayoutGivesTheListItsPlaceAndEachActionItsLabel) {
  StartWithNodes(0);
  wxCheckedListCtrl* list = dialog->GetNodeList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetParent(), Control<wxPanel>(layout::kListPanel));
  EXPECT_EQ(Control<wxStaticText>(layout::kListPlaceholder), nullptr);
  EXPECT_EQ(list->GetName(), "listCtrl");
  EXPECT_EQ(list->GetColumnCount(), 2);
  EXPECT_EQ(dialog->GetConfirmAction(), NodeConfirmWindow::kNoAction);
  EXPECT_EQ(Control<wxStaticText>(layout::kMessage)->GetLabel(),
            "Send the command to the checked devices?");
  EXPECT_EQ(Control<wxButton>(layout::kYes)->GetToolTipText(),
            "Send the command and close this window.");
  const struct {
    const char* menu;
    int action;
    const char* label;
  } cases[] = {
      {"menu_config_power_down", 4, "Power down"},
  };
  for (const auto& c : cases) {
    Menu(c.menu);
    EXPECT_EQ(dialog->GetConfirmAction(), c.action);
    EXPECT_EQ(Control<wxStaticText>(layout::kCommandText)->GetLabel(), c.label);
    EXPECT_TRUE(dialog->IsShown());
  }
  // Every node listed the first time is checked; the last row is selected.
  EXPECT_EQ(Rows(), (Lines{"[x] 5", "[x] 6 *"}));
  Click(layout::kNo);
  EXPECT_FALSE(dialog->IsShown());
}

// Expert mode's status command: Yes sends one request per checked node; a
// broadcast sends one to every node and greys the list.
TEST_F(NodeConfirmShell, ConfirmedStatusRequestsGoToTheCheckedNodesOrToAll) {
  StartWithNodes(2);
  auto before = StatusRequests();
  Menu("menu_config_status");
  EXPECT_EQ(Control<wxStaticText>(layout::kCommandText)->GetLabel(), "Request device status");
  Uncheck(6);
  Click(layout::kYes);
  EXPECT_FALSE(dialog->IsShown());
  EXPECT_EQ(StatusRequestsSince(before), (std::map<uint32_t, size_t>{{5, 1}}));
  // The unchecked node stays unchecked when the list is rebuilt.
  Menu("menu_config_status");
  EXPECT_EQ(Rows(), (Lines{"[x] 5", "[ ] 6 *"}));
  ShootWindow(dialog, dialog->GetNodeList(), "node-confirm-status");
  Broadcast(true);
  EXPECT_EQ(Control<wxStaticText>(layout::kMessage)->GetLabel(), "Broadcast the command?");
  EXPECT_FALSE(dialog->GetNodeList()->IsItemEnabled(0));
  EXPECT_EQ(dialog->GetNodeIDs(), std::vector<uint16_t>{0xffff});
  before = StatusRequests();
  Click(layout::kYes);
  // One broadcast, which the gateway hands to each of its nodes, the
  // unchecked one too.
  EXPECT_EQ(StatusRequestsSince(before), (std::map<uint32_t, size_t>{{5, 1}, {6, 1}}));
  Broadcast(false);
  EXPECT_TRUE(dialog->GetNodeList()->IsItemEnabled(0));
  // Nothing checked: nothing goes out.
  Menu("menu_config_status");
  Uncheck(5);
  Uncheck(6);
  EXPECT_TRUE(dialog->GetNodeIDs().empty());
  before = StatusRequests();
  Click(layout::kYes);
  EXPECT_TRUE(StatusRequestsSince(before).empty());
}

TEST_F(NodeConfirmShell, AReplayOrAClosedPortGetsNothing) {
  StartWithNodes(2);
  const auto before = StatusRequests();
  Menu("menu_config_status");
  window->GetSettings().portStates[port] = 0;
  Click(layout::kYes);
  window->GetSettings().portStates[port] = 2;
  // A replay selected: the list stays as it was, Yes sends nothing.
  const Lines shown = Rows();
  window->SelectPort(PortInfo{"log:/data/run.vmlog", "", 0, 0}, true);
  Settle();
  dialog->SetConfirmAction(3);
  EXPECT_EQ(Rows(), shown);
  Click(layout::kYes);
  window->SelectPort(PortInfo{port, "", 0, 0}, true);
  Settle();
  EXPECT_TRUE(StatusRequestsSince(before).empty());
}

// The remembered checks: kept by node across rebuilds, forgotten for a lost
// node and for all when a port reports it is not open; 0xffff only
// refreshes them, selects and sorts.
TEST_F(NodeConfirmShell, RememberedChecksLastUntilAPortCloses) {
  StartWithNodes(0);
  dialog->SetConfirmAction(4);
  Uncheck(5);
  dialog->NodeUpdate(port, 0xffff, false);
  EXPECT_EQ(dialog->GetRememberedChecks().States(), (std::map<int, bool>{{5, false}, {6, true}}));
  EXPECT_EQ(Rows(), (Lines{"[ ] 5", "[x] 6 *"}));
  dialog->NodeUpdate(port, 6, true);
  EXPECT_EQ(Rows(), (Lines{"[ ] 5"}));
  EXPECT_EQ(dialog->GetRememberedChecks().States(), (std::map<int, bool>{{5, false}}));
  // Listed again: checked, and selected as the last row (none was).
  dialog->NodeUpdate(port, 6, false);
  EXPECT_EQ(Rows(), (Lines{"[ ] 5", "[x] 6 *"}));
  dialog->SerialUpdate(true);
  EXPECT_EQ(Rows(), (Lines{"[ ] 5", "[x] 6 *"}));
  dialog->SerialUpdate(false);
  EXPECT_EQ(Rows(), (Lines{"[x] 5", "[x] 6 *"}));
}

}  // namespace velmora::node_confirm_test
