/*
 * Fills a dialog from its layout resource, turns the user's choices into service requests for the
 * library and prints the answers that come back. Send picks a row of the command table, asks for a
 * payload if the row needs one and writes the resulting requests one after another. Answers arrive
 * separately through ReceivedServiceResponse, which appends a report and may add the answering
 * node. nodeIDs_ runs parallel to the node choice, so an index into one is an index into the
 * other. The methods that work on controls look them up anew and return early when the lookup is
 * incomplete.
 */
#include "wx/ServiceWindow.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <utility>

#include "dll/Velmora.h"
#include "wx/ControlLookup.h"
#include "wx/DialogFit.h"
#include "wx/Prompter.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/common/DecimalField.h"
#include "wx/service/ServiceLayout.h"
#include "wx/service/ServiceReports.h"
#include "wx/service/ServiceRequests.h"
#include "wx/shell/NodeNames.h"
#include "wx/shell/PortStates.h"

namespace service_controls = service_layout;

namespace {

// Goes to the library in place of a chosen node when the command row is marked broadcast.
constexpr uint32_t kServiceEveryNode = 0xffff;

// The name is passed with its length, so it need not end in a null character. GetXRCID gives one
// number per name, which is why handlers bound with it reach the controls loaded from the layout.
int ServiceControlId(const XrcControl& control) {
  return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
}

}  // namespace

ServiceWindow::ServiceWindow(std::unique_ptr<NodeDialogFrame> frame)
    : frame_(std::move(frame)), lastPayload_(kServiceDefaultAddressPayload) {
  // Taken from frame_, because the constructor's parameter is empty after the move in the
  // initializer list.
  wxWindow* parent = frame_->Window();
  // Without the layout a bare dialog is created, so that later calls such as Hide, Layout and
  // IsShown still have a real window to act on.
  if (!wxXmlResource::Get()->LoadDialog(this, parent, service_controls::kObject))
    Create(parent, wxID_ANY, "Service");
  BindFirstShowFit(this, {});
  Bind(wxEVT_BUTTON, &ServiceWindow::OnButtonSend, this, ServiceControlId(service_controls::kSend));
  Bind(wxEVT_BUTTON, &ServiceWindow::OnButtonClear, this,
       ServiceControlId(service_controls::kClear));
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); },
      ServiceControlId(service_controls::kClose));
  Bind(wxEVT_CHOICE, &ServiceWindow::OnChoiceCommand, this,
       ServiceControlId(service_controls::kCommand));
  FillCommands();
  InitializeTooltips();
}

void ServiceWindow::Post(int level, const wxString& text) {
  if (frame_) frame_->AddStatusMessage(level, text);
}

// Items are appended in table order, because OnButtonSend hands the selected index straight to
// ServiceCommandAt. Clearing first keeps a second call from doubling the lists.
void ServiceWindow::FillCommands() {
  ControlLookup look(this, "ServiceDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* command = look.Find<wxChoice>(service_controls::kCommand);
  auto* version = look.Find<wxChoice>(service_controls::kVersion);
  if (!look.Complete("FillCommands")) return;
  command->Clear();
  for (const ServiceCommandRow& row : ServiceCommandTable()) command->Append(row.item);
  // Selecting from code sends no choice event, so OnChoiceCommand does not run for this default.
  command->SetSelection(kServiceDefaultCommand);
  version->Clear();
  for (const char* item : kServiceVersionItems) version->Append(item);
  version->SetSelection(kServiceDefaultVersion);
}

void ServiceWindow::InitializeTooltips() {
  ControlLookup look(this, "ServiceDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* node = look.Find<wxChoice>(service_controls::kNode);
  auto* command = look.Find<wxChoice>(service_controls::kCommand);
  auto* version = look.Find<wxChoice>(service_controls::kVersion);
  auto* send = look.Find<wxButton>(service_controls::kSend);
  auto* clear = look.Find<wxButton>(service_controls::kClear);
  auto* close = look.Find<wxButton>(service_controls::kClose);
  if (!look.Complete("InitializeTooltips")) return;
  node->SetToolTip("Select the node to which the service command should be send.");
  command->SetToolTip("The service command to send.");
  version->SetToolTip("The SACP version to use.");
  send->SetToolTip("Send the command.");
  clear->SetToolTip("Clear the screen.");
  close->SetToolTip("Close the window.");
}

void ServiceWindow::OnButtonSend(wxCommandEvent&) {
  ControlLookup look(this, "ServiceDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* nodeChoice = look.Find<wxChoice>(service_controls::kNode);
  auto* commandChoice = look.Find<wxChoice>(service_controls::kCommand);
  auto* versionChoice = look.Find<wxChoice>(service_controls::kVersion);
  auto* output = look.Find<wxTextCtrl>(service_controls::kResponse);
  if (!look.Complete("OnButtonSend")) return;

  const ServiceCommandRow command = ServiceCommandAt(commandChoice->GetSelection());
  const uint32_t node =
      command.broadcast ? kServiceEveryNode : ChosenNode(nodeChoice->GetSelection(), nodeIDs_);
  std::vector<uint8_t> payload;
  if (command.payload == ServicePayload::AssignAddress) {
    const wxString answer = Prompter::AskText(
        "Provide the new address (2 bytes) and device serial number (8 bytes).\nUse hexadecimal "
        "notation without '0x'. Spaces are allowed.",
        "Payload", lastPayload_);
    // A cancelled or empty prompt ends the send with nothing written and the earlier offer kept.
    if (answer.empty()) return;
    // Kept even when refused: the next prompt offers it for correction.
    lastPayload_ = answer;
    const auto bytes = AssignAddressPayload(answer);
    if (!bytes) {
      output->AppendText("\nInvalid Payload.\n");
      return;
    }
    payload = *bytes;
  } else if (command.payload == ServicePayload::InterfaceID) {
    const wxString answer =
        Prompter::AskText("Provide the interfaceID.", "Payload",
                          wxString::Format("%u", static_cast<uint32_t>(lastInterfaceID_)));
    if (answer.empty()) return;
    lastInterfaceID_ = static_cast<int32_t>(ReadDecimalField(answer.ToStdWstring()));
    // One byte goes out, so IDs 0 to 255 are sent unchanged. The full value stays in
    // lastInterfaceID_ for the next prompt and for ServiceReportOf, which gets it with each
    // response.
    payload.push_back(static_cast<uint8_t>(lastInterfaceID_));
  }
  // SendServiceRequest reports failure only as text, so one failed request does not stop those
  // after it.
  for (const velmora::ServiceRequest& request :
       ServiceRequestsOf(command, payload, versionChoice->GetSelection()))
    SendServiceRequest(request, node);
}

// Shares its name with the library function, so the call to the library below must keep its
// velmora:: qualifier; without it the name would find this member.
void ServiceWindow::SendServiceRequest(const velmora::ServiceRequest& request, uint32_t node) {
  ControlLookup look(this, "ServiceDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* output = look.Find<wxTextCtrl>(service_controls::kResponse);
  if (!look.Complete("SendServiceRequest")) return;
  const wxString port = frame_->GetSelectedPort();
  if (port.empty() || port.StartsWith("log:") ||
      PortStates(frame_->GetSettings().portStates).Get(port) != PortStates::kConnected) {
    output->AppendText("\nNo opened serial port selected.\n");
  }
  // Handed over whatever the port's state: the library is the one to say
  // whether it can write the request.
  if (!velmora::SendServiceRequest(port.ToStdWstring(), request, node))
    output->AppendText("\nError writing service request.\n");
}

void ServiceWindow::OnButtonClear(wxCommandEvent&) {
  ControlLookup look(this, "ServiceDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* output = look.Find<wxTextCtrl>(service_controls::kResponse);
  if (!look.Complete("OnButtonClear")) return;
  output->Clear();
}

// Relies on the ping being the first command row, since it tests the index, whereas OnButtonSend
// goes by the row's broadcast flag. Reordering the table means changing this test.
void ServiceWindow::OnChoiceCommand(wxCommandEvent& event) {
  ControlLookup look(this, "ServiceDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* node = look.Find<wxChoice>(service_controls::kNode);
  if (!look.Complete("OnChoiceCommand")) return;
  // A ping goes to every node: there is no node to choose.
  node->Enable(event.GetSelection() != 0);
}

// -1 stands for no particular node, as in NodeUpdate.
void ServiceWindow::SerialUpdate() { UpdateNodeID(-1); }

// Node 5 removed on the selected port leaves the list, and any other event of that port refreshes
// it. Node 5 on another port is ignored, but -1 refreshes the list whichever port it names.
void ServiceWindow::NodeUpdate(const wxString& port, int node, bool removed) {
  const bool selected = port == frame_->GetSelectedPort();
  if (selected && node >= 0 && removed) {
    RemoveNodeID(node);
  } else if (selected || node == -1) {
    UpdateNodeID(node);
  }
}

void ServiceWindow::UpdateNodeID(int node) {
  ControlLookup look(this, "ServiceDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* choice = look.Find<wxChoice>(service_controls::kNode);
  if (!look.Complete("UpdateNodeID")) return;
  frame_->UpdateNodeChoice(choice, nodeIDs_, node, wxString());
  Layout();
}

// With IDs 1, 4 and 7, removing 4 finds position 1, deletes item 1 of the choice and leaves 1 and
// 7. The choice item goes first because erasing invalidates the iterator that gives its position.
// An unknown node changes nothing.
void ServiceWindow::RemoveNodeID(int node) {
  ControlLookup look(this, "ServiceDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* choice = look.Find<wxChoice>(service_controls::kNode);
  if (!look.Complete("RemoveNodeID")) return;
  const auto it = std::find(nodeIDs_.begin(), nodeIDs_.end(), static_cast<uint32_t>(node));
  if (it == nodeIDs_.end()) return;
  choice->Delete(static_cast<unsigned>(it - nodeIDs_.begin()));
  nodeIDs_.erase(it);
}

void ServiceWindow::ReceivedServiceResponse(const wxString& port, uint32_t node,
                                            std::shared_ptr<velmora::ServiceResponse> response) {
  if (!response || !IsShown()) return;
  const auto report = ServiceReportOf(*response, lastInterfaceID_);
  if (!report) return;
  ControlLookup look(this, "ServiceDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* output = look.Find<wxTextCtrl>(service_controls::kResponse);
  // The report names its own handler, so an incomplete lookup is reported under the kind of
  // response being handled.
  if (!look.Complete(report->handler)) return;
  output->AppendText(report->title);
  output->AppendText(ServiceSourceLine(port, frame_->GetNodeName(node, port, false), node));
  output->AppendText(report->body);
  if (report->addsNode) UpdateNodeID(static_cast<int>(node));
}
