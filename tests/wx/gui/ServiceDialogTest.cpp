// The service dialog on the display, made by the main window in expert mode
// from the program's layout, talking to nodes simulated behind a gateway on
// a pseudo-terminal: what its Send puts on the wire (the gateway records
// each request with its payload), how its prompts' answers become payloads,
// and what it writes for the answers that come back.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "data/ServiceMessage.h"
#include "support/PipeNodeKit.h"
#include "wx/Prompter.h"
#include "wx/ServiceWindow.h"
#include "wx/VelmoraStudio.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/gui/ExpertNodesShell.h"
#include "wx/service/ServiceRequests.h"
#include "wx/shell/PortStates.h"

namespace velmora::service_dialog_test {

using expert_nodes_shell::ExpertNodesShell;
using Kind = test::RecordingListener::Kind;
using Requests = std::vector<std::pair<ServiceGroup, uint8_t>>;

std::string Text(const wxString& text) { return text.utf8_string(); }

struct Prompt {
  std::string message;
  std::string caption;
  std::string offered;
};

class ServiceDialogShell : public ExpertNodesShell {
protected:
  void SetUp() override {
    ExpertNodesShell::SetUp();
    previousText_ = Prompter::SetTextScript(
        [this](const wxString& message, const wxString& caption, const wxString& offered) {
          prompts.push_back({Text(message), Text(caption), Text(offered)});
          if (answers.empty()) return wxString();
          const wxString answer = answers.front();
          answers.pop_front();
          return answer;
        });
  }
  void TearDown() override {
    Prompter::SetTextScript(previousText_);
    ExpertNodesShell::TearDown();
  }

  // The program in expert mode with nodes 5 and 6, the dialog shown.
  void Open() {
    StartExpert();
    dialog = dynamic_cast<ServiceWindow*>(window->GetServiceDialog().get());
    ASSERT_NE(dialog, nullptr);
    OpenNodes({5, 6});
    dialog->Show();
    Settle();
  }

  template <class T>
  T* Control(const char* name) const {
    return dynamic_cast<T*>(dialog->FindWindow(wxXmlResource::GetXRCID(name)));
  }
  wxChoice* Nodes() const { return Control<wxChoice>("device_info_node"); }
  wxChoice* Command() const { return Control<wxChoice>("device_info_command"); }
  wxChoice* Version() const { return Control<wxChoice>("device_info_version"); }
  std::string Output() const {
    return Text(Control<wxTextCtrl>("device_info_response_text")->GetValue());
  }
  // As the user's choice of a command.
  void Choose(int command) {
    Command()->SetSelection(command);
    wxCommandEvent event(wxEVT_CHOICE, Command()->GetId());
    event.SetInt(command);
    event.SetEventObject(Command());
    Command()->GetEventHandler()->ProcessEvent(event);
  }
  void Press(const char* button) {
    wxCommandEvent event(wxEVT_BUTTON, wxXmlResource::GetXRCID(button));
    event.SetEventObject(Control<wxButton>(button));
    Control<wxButton>(button)->GetEventHandler()->ProcessEvent(event);
  }
  void ChooseNode(uint32_t node) {
    const auto& ids = dialog->GetNodeIDs();
    const auto at = std::find(ids.begin(), ids.end(), node);
    ASSERT_NE(at, ids.end()) << node << " of " << testing::PrintToString(ids) << ", the port's "
                             << testing::PrintToString(window->GetNodeIDs(port));
    Nodes()->SetSelection(static_cast<int>(at - ids.begin()));
  }
  // The service requests each node got since the nodes were open, and
  // their payloads.
  Requests RequestsOf(uint32_t node) const { return RequestsIn(gateway.Snapshot(), node); }
  Requests RequestsIn(const test::SimulatedGateway::State& state, uint32_t node) const {
    const auto it = state.serviceRequests.find(node);
    if (it == state.serviceRequests.end()) return {};
    const auto before = opened.serviceRequests.find(node);
    const size_t skip = before == opened.serviceRequests.end() ? 0 : before->second.size();
    return Requests(it->second.begin() + static_cast<std::ptrdiff_t>(skip), it->second.end());
  }
  std::vector<std::vector<uint8_t>> PayloadsOf(uint32_t node) const {
    std::vector<std::vector<uint8_t>> payloads;
    const auto deliveries = gateway.Snapshot().deliveries;
    for (size_t i = opened.deliveries.size(); i < deliveries.size(); ++i) {
      const auto& d = deliveries[i];
      if (d.node == node && d.content == VelmoraProtocol::SACP) payloads.push_back(d.payload);
    }
    return payloads;
  }
  // Waits until node `node` has been asked `count` service requests in all.
  void WaitRequests(uint32_t node, size_t count) {
    ASSERT_TRUE(gateway.WaitFor([&](const test::SimulatedGateway::State& state) {
      return RequestsIn(state, node).size() >= count;
    })) << node;
    ASSERT_TRUE(gateway.WaitIdle());
  }
  // The main window passes a response on as the library would.
  void Deliver(uint32_t node, std::shared_ptr<ServiceResponse> response) {
    window->ReceivedServiceResponse(port.ToStdWstring(), node, std::move(response));
    Settle();
  }

  ServiceWindow* dialog = nullptr;
  std::vector<Prompt> prompts;
  std::deque<wxString> answers;

private:
  Prompter::TextScript previousText_;
};

TEST_F(ServiceDialogShell, OpensWithItsCommandsVersionsAndTheSelectedPortsNodes) {
  Open();
  EXPECT_EQ(StatusCount("4 "), 0u) << testing::PrintToString(statuses);
  ASSERT_EQ(Command()->GetCount(), 15u);
  EXPECT_EQ(Command()->GetString(0), "Broadcast Ping");
  EXPECT_EQ(Command()->GetString(14), "Get Mac Slot Freq");
  EXPECT_EQ(Command()->GetStringSelection(), "Get Version Info");
  ASSERT_EQ(Version()->GetCount(), 3u);
  EXPECT_EQ(Version()->GetStringSelection(), "both");
  EXPECT_TRUE(Nodes()->IsEnabled());
  EXPECT_EQ(Nodes()->GetToolTipText(),
            "Select the node to which the service command should be send.");
  EXPECT_EQ(dialog->GetNodeIDs(), (std::vector<uint32_t>{5, 6}));
  EXPECT_EQ(Nodes()->GetCount(), 2u);
  // A node the library loses leaves the choice. The gateway goes silent
  // first: a late answer of node 6 would list it again.
  ASSERT_TRUE(test::SilenceGateway(port.ToStdWstring(), gateway, *recorder, opened));
  Settle();
  window->UpdateNodeList(port.ToStdWstring(), 6, true, false);
  Settle();
  EXPECT_EQ(dialog->GetNodeIDs(), std::vector<uint32_t>{5});
  EXPECT_EQ(Nodes()->GetCount(), 1u);
}

TEST_F(ServiceDialogShell, BroadcastPingAsksTwiceAndEveryEchoJoinsTheNodeChoice) {
  Open();
  // The ping has no node to choose; any other command has.
  Choose(0);
  EXPECT_FALSE(Nodes()->IsEnabled());
  Choose(1);
  EXPECT_TRUE(Nodes()->IsEnabled());
  Choose(0);
  ChooseNode(6);
  const uint32_t before = gateway.Snapshot().echoRequests;
  Press("device_info_send");
  // Both versions, to every node: the gateway answers both from its own
  // address.
  ASSERT_TRUE(gateway.WaitFor([&](const test::SimulatedGateway::State& state) {
    return state.echoRequests >= before + 2;
  }));
  HeardThenSettle([](const test::RecordingListener::Events& events) {
    return std::count_if(events.begin(), events.end(), [](const auto& e) {
             return e.kind == Kind::Service && e.node == 0xF0 &&
                    dynamic_cast<const ServiceResponseEcho*>(e.response.get());
           }) >= 2;
  });
  EXPECT_EQ(gateway.Snapshot().echoRequests, before + 2);
  // No node was asked directly.
  EXPECT_EQ(RequestsOf(5), Requests{});
  EXPECT_EQ(RequestsOf(6), Requests{});
  const std::string source = "Source: " + Text(port) + ", " +
                             Text(window->GetNodeName(0xF0, port, false)) + "; Address: 240\n";
  EXPECT_EQ(Output(), "\n===== Echo =====\n" + source + "Version 0\n" + "\n===== Echo =====\n" +
                          source + "Version 1\n");
  // The answering gateway joined the choice.
  const auto& ids = dialog->GetNodeIDs();
  EXPECT_NE(std::find(ids.begin(), ids.end(), 0xF0u), ids.end());

  // An echo of a node not yet listed adds it, whatever port it came on.
  window->ReceivedServiceResponse(
      L"elsewhere", 77, std::make_shared<ServiceResponseEcho>(std::vector<uint8_t>{0x40}, 0, 1));
  Settle();
  EXPECT_NE(std::find(ids.begin(), ids.end(), 77u), ids.end());
  EXPECT_EQ(Nodes()->GetCount(), ids.size());
  ScreenshotOf(dialog, "service-ping");
}

TEST_F(ServiceDialogShell, AVersionRequestGoesToTheChosenNodeAndItsAnswerIsReported) {
  Open();
  ChooseNode(5);
  Version()->SetSelection(1);
  Press("device_info_send");
  WaitRequests(5, 1);
  EXPECT_EQ(RequestsOf(5), (Requests{{ServiceGroup::Device, 3}}));
  EXPECT_EQ(RequestsOf(6), Requests{});
  HeardThenSettle([](const test::RecordingListener::Events& events) {
    return std::any_of(events.begin(), events.end(), [](const auto& e) {
      return e.kind == Kind::Service && e.node == 5 &&
             dynamic_cast<const ServiceResponseGetVersion*>(e.response.get());
    });
  });
  const std::string text = Output();
  const std::string head = "\n===== Get Version Response =====\nSource: " + Text(port) + ", " +
                           Text(window->GetNodeName(5, port, false)) + "; Address: 5\n";
  EXPECT_EQ(text.rfind(head, 0), 0u) << text;
  EXPECT_NE(text.find("\nFirmware Version: v1.2.3\n"), std::string::npos) << text;
  // No selection (or an empty choice) asks every node.
  Nodes()->SetSelection(wxNOT_FOUND);
  Choose(1);
  Press("device_info_send");
  WaitRequests(6, 1);
  EXPECT_EQ(RequestsOf(6), (Requests{{ServiceGroup::Device, 2}}));
  EXPECT_EQ(RequestsOf(5), (Requests{{ServiceGroup::Device, 3}, {ServiceGroup::Device, 2}}));
  HeardThenSettle([](const test::RecordingListener::Events& events) {
    return std::count_if(events.begin(), events.end(), [](const auto& e) {
             return e.kind == Kind::Service &&
                    dynamic_cast<const ServiceResponseGetSerialNr*>(e.response.get());
           }) >= 2;
  });
  EXPECT_NE(Output().find("Serial No: 0x 00000000 00300005\n"), std::string::npos) << Output();
  EXPECT_NE(Output().find("Serial No: 0x 00000000 00300006\n"), std::string::npos) << Output();
  // Clear empties the output.
  Press("device_info_clear");
  EXPECT_EQ(Output(), "");
}

TEST_F(ServiceDialogShell, PromptedPayloadsAreSentKeptOrRefused) {
  Open();
  ChooseNode(5);
  Version()->SetSelection(1);
  Choose(2);  // Assign Address
  // The offered default: ten zero bytes.
  answers = {wxString(kServiceDefaultAddressPayload)};
  Press("device_info_send");
  WaitRequests(5, 1);
  EXPECT_EQ(PayloadsOf(5), std::vector<std::vector<uint8_t>>{std::vector<uint8_t>(10, 0)});
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].caption, "Payload");
  EXPECT_EQ(prompts[0].offered, kServiceDefaultAddressPayload);
  EXPECT_EQ(prompts[0].message.rfind("Provide the new address (2 bytes)", 0), 0u);

  // Nine and eleven bytes are refused and sent nowhere; the answer is
  // offered again next time; an empty answer ends the action silently.
  answers = {"0000 00000000 000000", "0000 00000000 00000000 00", ""};
  Press("device_info_send");
  Press("device_info_send");
  Press("device_info_send");
  EXPECT_EQ(prompts[2].offered, "0000 00000000 000000");
  EXPECT_EQ(prompts[3].offered, "0000 00000000 00000000 00");
  EXPECT_EQ(dialog->GetLastPayload(), "0000 00000000 00000000 00");
  EXPECT_EQ(Output(), "\nInvalid Payload.\n\nInvalid Payload.\n");

  // List Connectors: 300 sends 44, and an empty answer list names 300.
  Choose(8);
  answers = {"300"};
  Press("device_info_send");
  WaitRequests(5, 2);
  EXPECT_EQ(prompts[4].message, "Provide the interfaceID.");
  EXPECT_EQ(prompts[4].offered, "0");
  // Nothing was sent between: the refused answers left no request.
  EXPECT_EQ(RequestsOf(5), (Requests{{ServiceGroup::Device, 0}, {ServiceGroup::ConnectorList, 0}}));
  EXPECT_EQ(PayloadsOf(5).back(), std::vector<uint8_t>{44});
  Deliver(5, std::make_shared<ServiceResponseListConnectors>(std::vector<uint8_t>{}, 0, 0));
  EXPECT_NE(Output().find("\n===== List Connectors =====\n"), std::string::npos);
  EXPECT_NE(Output().find("No connectors returned for interfaceID 300.\n"), std::string::npos);
  // -1 sends 255 and is offered back unsigned; no digits send 0.
  answers = {"-1", "none"};
  Press("device_info_send");
  Press("device_info_send");
  WaitRequests(5, 4);
  EXPECT_EQ(prompts[5].offered, "300");
  EXPECT_EQ(prompts[6].offered, "4294967295");
  const auto payloads = PayloadsOf(5);
  ASSERT_EQ(payloads.size(), 4u);
  EXPECT_EQ(payloads[2], std::vector<uint8_t>{255});
  EXPECT_EQ(payloads[3], std::vector<uint8_t>{0});
  EXPECT_EQ(dialog->GetLastInterfaceID(), 0);
}

TEST_F(ServiceDialogShell, WithoutAnOpenedPortTheRequestsStillGoOut) {
  Open();
  ChooseNode(5);
  Choose(1);
  SetPortState(PortStates::kConnecting);
  Press("device_info_send");
  WaitRequests(5, 2);
  // Both versions, each with its own notice; the library took both.
  EXPECT_EQ(RequestsOf(5), (Requests{{ServiceGroup::Device, 2}, {ServiceGroup::Device, 2}}));
  const std::string notice = "\nNo opened serial port selected.\n";
  EXPECT_EQ(Output(), notice + notice);
  // Their answers are reported as any others.
  HeardThenSettle([](const test::RecordingListener::Events& events) {
    return std::count_if(events.begin(), events.end(), [](const auto& e) {
             return e.kind == Kind::Service &&
                    dynamic_cast<const ServiceResponseGetSerialNr*>(e.response.get());
           }) >= 2;
  });
  EXPECT_EQ(Output().rfind(notice + notice + "\n===== Get Serial Number =====\n", 0), 0u);

  // A port the library has no connection of refuses the request.
  Press("device_info_clear");
  window->GetSettings().portStates["/dev/no-such-port"] = PortStates::kConnected;
  window->SelectPort(PortInfo{"/dev/no-such-port", "", 0, 0}, true);
  Settle();
  Version()->SetSelection(0);
  Press("device_info_send");
  EXPECT_EQ(Output(), "\nError writing service request.\n");
}

TEST_F(ServiceDialogShell, ResponsesAreReportedOnlyWhileShown) {
  Open();
  auto arps = std::make_shared<ServiceResponseListARPs>(std::vector<uint8_t>{}, 0, 0);
  ServiceARPentry arp;
  arp.age = static_cast<int8_t>(0xFF);
  arps->entries = {arp};
  auto error = std::make_shared<ServiceResponseError>(std::vector<uint8_t>{1}, 0, 1);
  Deliver(6, arps);
  Deliver(6, std::make_shared<ServiceResponse>(ServiceGroup::Radio, 1));  // not this dialog's
  Deliver(6, error);
  const std::string source =
      "Source: " + Text(port) + ", " + Text(window->GetNodeName(6, port, false)) + "; Address: 6\n";
  EXPECT_EQ(Output(), "\n===== List ARPs =====\n" + source +
                          "Interface ID: 0\n\tFlags: 0\n\tAddress: 0\n\tAge: -1\n\tLink Type: 0\n"
                          "\tLink Address: 0\n"
                          "\n===== Error =====\n" +
                          source + "Message type not implemented on device.\n");
  ScreenshotOf(dialog, "service-reports");
  // Hidden, it reports nothing.
  Press("device_info_close");
  EXPECT_FALSE(dialog->IsShown());
  const std::string shown = Output();
  Deliver(6, error);
  EXPECT_EQ(Output(), shown);
}

}  // namespace velmora::service_dialog_test
