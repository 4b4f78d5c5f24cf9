// The scheduler dialog on the display, made by the main window in expert
// mode from the program's layout, sending to nodes simulated behind a
// gateway on a pseudo-terminal: the command buttons and pages, what reaches
// a node (the gateway keeps every command; scheduler commands it leaves
// unanswered, and the test answers them as a node would), and the output's
// lines of what went out and came back.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/simplebook.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <memory>
#include <string>
#include <vector>

#include "data/VelmoraCommands.h"
#include "data/command/SchedulerCommands.h"
#include "data/command/ServiceCommands.h"
#include "wx/SchedulerWindow.h"
#include "wx/VelmoraStudio.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/gui/ExpertNodesShell.h"
#include "wx/scheduler/SchedulerRequests.h"
#include "wx/shell/PortStates.h"

namespace velmora::scheduler_dialog_test {

using expert_nodes_shell::ExpertNodesShell;
using Kind = test::RecordingListener::Kind;

std::string Text(const wxString& text) { return text.utf8_string(); }
std::string Text(const std::wstring& text) { return wxString(text).utf8_string(); }

// Command button indexes of the table.
constexpr size_t kAddEvent = 0;
constexpr size_t kAddChannel = 5;
constexpr size_t kGetChannel = 6;
constexpr size_t kGetOperatingMode = 13;

class SchedulerDialogShell : public ExpertNodesShell {
protected:
  void Open(const std::vector<uint32_t>& nodes) {
    StartExpert();
    dialog = dynamic_cast<SchedulerWindow*>(window->GetSchedulerDialog().get());
    ASSERT_NE(dialog, nullptr);
    if (!nodes.empty()) OpenNodes(nodes);
  }

  template <class T>
  T* Control(const char* name) const {
    return dynamic_cast<T*>(dialog->FindWindow(wxXmlResource::GetXRCID(name)));
  }
  wxTextCtrl* Field(const char* name) const { return Control<wxTextCtrl>(name); }
  std::string Output() const { return Text(Field("m_textCtrl10281")->GetValue()); }
  wxSimplebook* Book() const { return Control<wxSimplebook>("m_simpleBook10390"); }
  // As the user's click on a command button.
  void Click(size_t index) {
    wxRadioButton* button = dialog->GetCommandButtons()[index];
    button->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, button->GetId());
    event.SetInt(1);
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
  }
  std::vector<size_t> Set() const {
    std::vector<size_t> set;
    for (size_t i = 0; i < dialog->GetCommandButtons().size(); ++i) {
      if (dialog->GetCommandButtons()[i]->GetValue()) set.push_back(i);
    }
    return set;
  }
  void Press(const char* button) {
    wxCommandEvent event(wxEVT_BUTTON, wxXmlResource::GetXRCID(button));
    event.SetEventObject(Control<wxButton>(button));
    Control<wxButton>(button)->GetEventHandler()->ProcessEvent(event);
  }
  void Send() { Press("m_button10293"); }
  void ChooseNode(uint32_t node) {
    const auto& ids = dialog->GetNodeIDs();
    const auto at = std::find(ids.begin(), ids.end(), node);
    ASSERT_NE(at, ids.end()) << node << " of " << testing::PrintToString(ids);
    Control<wxChoice>("m_choice10329")->SetSelection(static_cast<int>(at - ids.begin()));
  }
  // The scheduler and node commands (group 1, types 10 to 14) the node got
  // since the nodes were open; the main window sends others of its own (the
  // clock, the logging state).
  std::vector<VelmoraCommands> CommandsOf(const test::SimulatedGateway::State& state,
                                          uint32_t node) const {
    const auto it = state.commands.find(node);
    if (it == state.commands.end()) return {};
    const auto before = opened.commands.find(node);
    const size_t skip = before == opened.commands.end() ? 0 : before->second.size();
    std::vector<VelmoraCommands> ours;
    for (size_t i = skip; i < it->second.size(); ++i) {
      const VelmoraCommands& c = it->second[i];
      if (c.GetGroup() == VelmoraCommandGroups::Scheduler ||
          (c.GetGroup() == VelmoraCommandGroups::Service && c.GetType() >= ServiceReboot &&
           c.GetType() <= ServiceSetTimeZone))
        ours.push_back(c);
    }
    return ours;
  }
  std::vector<VelmoraCommands> WaitCommands(uint32_t node, size_t count) {
    std::vector<VelmoraCommands> got;
    EXPECT_TRUE(gateway.WaitFor([&](const test::SimulatedGateway::State& state) {
      got = CommandsOf(state, node);
      return got.size() >= count;
    })) << node;
    EXPECT_TRUE(gateway.WaitIdle());
    return CommandsOf(gateway.Snapshot(), node);
  }
  // Waits for the node's reply of that group and type and lets the dialog
  // take it in.
  void WaitReply(uint32_t node, VelmoraCommandGroups group, uint32_t type) {
    HeardThenSettle([&](const test::RecordingListener::Events& events) {
      for (const auto& e : events) {
        if (e.kind != Kind::Decoded || e.node != node || !e.commands) continue;
        for (const VelmoraCommands& c : *e.commands) {
          if (c.GetIsResponse() && c.GetGroup() == group && c.GetType() == type) return true;
        }
      }
      return false;
    });
  }

  SchedulerWindow* dialog = nullptr;
};

TEST_F(SchedulerDialogShell, OpensOnAddingATimedEventAndEachButtonClearsTheOthers) {
  Open({});
  EXPECT_EQ(StatusCount("4 "), 0u) << testing::PrintToString(statuses);
  EXPECT_EQ(Set(), std::vector<size_t>{kAddEvent});
  EXPECT_EQ(Book()->GetSelection(), 1);
  EXPECT_EQ(Book()->GetPageCount(), kSchedulerPages);
  const auto& table = SchedulerCommandTable();
  for (size_t i : {15, 0, 5, 12, 6, 11, 8, 1, 14, 9, 2, 3, 4, 7, 10, 13, 5}) {
    SCOPED_TRACE(table[i].button);
    Click(i);
    EXPECT_EQ(Set(), std::vector<size_t>{i});
    EXPECT_EQ(Book()->GetSelection(), table[i].page);
  }
  dialog->Show();
  Settle();
  ScreenshotOf(dialog, "scheduler-channel-action");
}

TEST_F(SchedulerDialogShell, ANodeCommandGoesOutWithItsDumpAndItsReplyComesBack) {
  Open({5, 6});
  ChooseNode(6);
  Click(kGetOperatingMode);
  EXPECT_EQ(Book()->GetSelection(), 0);
  Send();
  const auto got = WaitCommands(6, 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(std::dynamic_pointer_cast<ServiceGetOperatingModeRequest>(got[0].GetCommand()),
            nullptr);
  EXPECT_EQ(CommandsOf(gateway.Snapshot(), 5).size(), 0u);
  const VelmoraCommands sent(std::make_shared<ServiceGetOperatingModeRequest>());
  EXPECT_EQ(Output(), "Sending: " + Text(sent.ToString()) + "\n    [0,3) 03C10C\n\n");
  // The node's answer (the gateway's plain acknowledgement) is appended.
  WaitReply(6, VelmoraCommandGroups::Service, ServiceGetOperatingMode);
  const std::string output = Output();
  const std::string received = output.substr(output.find("\n\n") + 2);
  EXPECT_EQ(received.rfind("Received: ServiceGetOperatingModeResponse", 0), 0u) << output;
  EXPECT_EQ(received.substr(received.size() - 2), "\n\n");
  Press("m_button10285");
  EXPECT_EQ(Output(), "");
}

TEST_F(SchedulerDialogShell, ATimedEventCarriesItsFieldsAndAnyReplyIsShownWhileHidden) {
  Open({5, 6});
  ChooseNode(5);
  Click(kAddEvent);
  Control<wxChoice>("m_choice10304")->SetSelection(2);  // hour
  Field("m_textCtrl10308")->ChangeValue("300");
  Field("m_textCtrl10312")->ChangeValue("4000000000");
  Field("m_textCtrl10316")->ChangeValue("-1");
  Field("m_textCtrl10320")->ChangeValue("");
  Send();
  const auto got = WaitCommands(5, 1);
  ASSERT_EQ(got.size(), 1u);
  const auto add =
      std::dynamic_pointer_cast<SchedulerTimedEventAddItemRequest>(got[0].GetCommand());
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->timedEvent.intervalRecurrence, 2);
  EXPECT_EQ(add->timedEvent.interval, 44);
  EXPECT_EQ(add->timedEvent.firstEventTimestamp, 4000000000u);
  EXPECT_EQ(add->timedEvent.lastEventTimestamp, 0xFFFFFFFFu);
  EXPECT_EQ(add->timedEvent.eventChannel, 0);
  EXPECT_NE(Output().find("\n    [0,14) 0EC60002 2CEE6B28 00FFFFFF FF00\n\n"), std::string::npos)
      << Output();
  // The fields keep what was typed.
  EXPECT_EQ(Field("m_textCtrl10312")->GetValue(), "4000000000");

  // Scheduler commands are not answered by the gateway: the node's reply
  // arrives on its own, here while the dialog is hidden.
  Press("m_button10287");
  EXPECT_FALSE(dialog->IsShown());
  const std::vector<uint8_t> reply{4, 0xE6, 0x00, 0x00};
  gateway.SendData(5, reply);
  WaitReply(5, VelmoraCommandGroups::Scheduler, 0);
  const VelmoraCommands parsed(reply.data(), static_cast<uint32_t>(reply.size()));
  const std::string expected = "Received: " + Text(parsed.GetCommand()->ToString()) + "\n\n";
  EXPECT_EQ(Output().substr(Output().size() - expected.size()), expected);

  // A command without one shows null.
  dialog->OnCommandUpdate(nullptr);
  EXPECT_EQ(Output().substr(Output().size() - 16), "Received: null\n\n");
}

TEST_F(SchedulerDialogShell, AChannelActionTakesThePastedDumpAndNoSelectionAsksEveryNode) {
  Open({5, 6});
  Click(kAddChannel);
  EXPECT_EQ(Book()->GetSelection(), 3);
  Control<wxCheckBox>("m_checkBox9710")->SetValue(true);
  Field("m_textCtrl9714")->ChangeValue("3");
  Field("m_textCtrl9718")->ChangeValue("60");
  Field("m_textCtrl9728")->ChangeValue("lamp");
  Field("m_textCtrl9732")->ChangeValue("[0,5) 01020304 05");
  // Nothing chosen: every node of the port.
  Control<wxChoice>("m_choice10329")->SetSelection(wxNOT_FOUND);
  Send();
  for (const uint32_t node : {5u, 6u}) {
    SCOPED_TRACE(node);
    const auto got = WaitCommands(node, 1);
    ASSERT_EQ(got.size(), 1u);
    const auto add =
        std::dynamic_pointer_cast<SchedulerActionAddChannelRequest>(got[0].GetCommand());
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(add->channelAction.preserveAction);
    EXPECT_EQ(add->channelAction.channelNumber, 3);
    EXPECT_EQ(add->channelAction.timeOffset, 60u);
    EXPECT_EQ(add->channelAction.address, ChannelAction::kLocalAddress);  // the layout's default
    EXPECT_EQ(add->channelAction.name, L"lamp");
    EXPECT_EQ(add->channelAction.action, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  }
  // The channel to get, 300 typed: 44.
  ChooseNode(5);
  Click(kGetChannel);
  EXPECT_EQ(Book()->GetSelection(), 4);
  Field("m_textCtrl9706")->ChangeValue("300");
  Send();
  const auto got = WaitCommands(5, 2);
  ASSERT_EQ(got.size(), 2u);
  const auto get = std::dynamic_pointer_cast<SchedulerActionGetChannelRequest>(got[1].GetCommand());
  ASSERT_NE(get, nullptr);
  EXPECT_EQ(get->channelNumber, 44);
}

TEST_F(SchedulerDialogShell, ARefusedSendShowsAnErrorAndSendsNothing) {
  Open({5});
  ChooseNode(5);
  Click(kGetOperatingMode);
  SetPortState(PortStates::kDisconnecting);
  Send();
  EXPECT_EQ(Output(), "Error sending command.\n\n");
  // Sent once the port is connected again: only that one reached the node.
  SetPortState(PortStates::kConnected);
  Send();
  EXPECT_EQ(WaitCommands(5, 1).size(), 1u);
  WaitReply(5, VelmoraCommandGroups::Service, ServiceGetOperatingMode);

  // A status reply is not the scheduler's, though of the same group.
  const std::string before = Output();
  window->SendStatusRequest(5, port);
  WaitReply(5, VelmoraCommandGroups::Service, ServiceStatus);
  EXPECT_EQ(Output(), before);
  EXPECT_EQ(WaitCommands(5, 1).size(), 1u);

  // A replay answers no command, whatever state is kept for it.
  Press("m_button10285");
  const wxString replay = "log:/tmp/recorded.vmlog";
  window->GetSettings().portStates[replay] = PortStates::kConnected;
  window->SelectPort(PortInfo{replay, "", 6, 0}, true);
  Settle();
  ASSERT_EQ(window->GetSelectedPort(), replay);
  Send();
  EXPECT_EQ(Output(), "Error sending command.\n\n");
}

}  // namespace velmora::scheduler_dialog_test
