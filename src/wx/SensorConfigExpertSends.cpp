// SensorConfigExpertDialog: requesting configurations from the nodes and
// sending them the page's, defaults and resets.
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include "data/VelmoraConfig.h"
#include "data/config/AbstractConfig.h"
#include "wx/ControlLookup.h"
#include "wx/DialogInfoBar.h"
#include "wx/Prompter.h"
#include "wx/SensorSettingsExpertDialog.h"
#include "wx/expert/ExpertLayout.h"
#include "wx/sensor/SensorConfigFrame.h"

namespace expert_layout = sensor_config_expert_layout;
using velmora::AxisConfigDescriptorType;
using velmora::ConfigType;
using velmora::VelmoraConfig;

namespace {

// Passes the length along with the pointer, so the name need not end in a null character. The
// handlers compare the result with event.GetId() to tell their own button from other sources of
// the same command.
int ExpertSendsId(const XrcControl& control) {
  return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
}

// Adds one Configuration descriptor per entry, in the order given. An empty list leaves the
// message without any configuration; OnButtonSetDefault returns before that can happen, while
// SendRequest does not check for it.
void ExpertSendsAddEntries(VelmoraConfig& message, const std::vector<ExpertRequestEntry>& entries) {
  for (const auto& [type, sensorID] : entries)
    message.AddConfig(type, sensorID, AxisConfigDescriptorType::Configuration);
}

}  // namespace

// Any answer other than wxYES counts as a refusal, so a caller that returns on false sends nothing
// without an explicit yes.
bool SensorConfigExpertDialog::Confirmed(const wxString& question) {
  return Prompter::Ask(question, "Confirm", wxYES_NO) == wxYES;
}

// Common body of OnButtonGet and OnButtonGetDefault, which differ only in the handler name given
// to Complete and in the default flag. It asks for no confirmation, unlike the handlers that send
// a configuration or a reset.
void SensorConfigExpertDialog::SendRequest(wxCommandEvent& event, const char* handler,
                                           bool defaults) {
  ControlLookup lookup = Lookup();
  // The pointer is not kept: the tree is looked up so that Complete covers it too, before the
  // selection is read from the dialog.
  lookup.Find<wxTreeCtrl>(expert_layout::kTree);
  auto* broadcast = lookup.Find<wxCheckBox>(expert_layout::kBroadcast);
  if (!lookup.Complete(handler)) return;
  const auto labels = SelectedLabels();
  if (!labels) return;
  VelmoraConfig message;
  message.SetIsRequest(true);
  // Request and default together ask for the default values. OnButtonSetDefault sends the default
  // flag with the request flag off, which makes it a reset, so the two flags have to be set as a
  // pair.
  if (defaults) message.SetIsDefault(true);
  ExpertSendsAddEntries(message, ExpertRequestEntries(*labels));
  // Defaults are asked of every node only when the user chose every node;
  // the Request button always asks them all.
  const bool fromButton = !defaults && event.GetId() == ExpertSendsId(expert_layout::kRequest);
  // Remains 0 when no node is selected. That 0 must not pass for a node number, so haveNode
  // decides below between the value and nullopt.
  uint32_t selected = 0;
  const bool haveNode = GetSelectedNode(selected);
  const auto target =
      ExpertRequestTarget(broadcastPopup_, broadcast->GetValue(), fromButton,
                          haveNode ? std::optional<uint32_t>(selected) : std::nullopt);
  // No target means that neither a broadcast nor a selected node applies, and nothing is sent.
  if (!target) return;
  SendConfig(Frame().GetSelectedPort(), message, *target);
}

void SensorConfigExpertDialog::OnButtonGet(wxCommandEvent& event) {
  SendRequest(event, "OnButtonGet", false);
}

void SensorConfigExpertDialog::OnButtonGetDefault(wxCommandEvent& event) {
  SendRequest(event, "OnButtonGetDefault", true);
}

// Asks for every configuration type in one message, whatever item the tree shows, which is why
// neither the tree nor the labels are needed here.
void SensorConfigExpertDialog::OnButtonGetAll(wxCommandEvent& event) {
  ControlLookup look = Lookup();
  auto* broadcast = look.Find<wxCheckBox>(expert_layout::kBroadcast);
  if (!look.Complete("OnButtonGetAll")) return;
  const wxString port = Frame().GetSelectedPort();
  // Leaves without a message when no port is chosen or the chosen one is not started.
  if (port.empty() || Frame().GetPortState(port) != SensorConfigFrame::kPortStarted) return;
  VelmoraConfig request;
  for (uint32_t type = 0; type < velmora::kConfigTypeCount; ++type) {
    // Each type goes in with -1 in place of a sensor ID, so the request is not tied to one
    // particular sensor.
    request.AddConfig(static_cast<ConfigType>(type), -1, AxisConfigDescriptorType::Configuration);
  }
  request.SetIsRequest(true);
  // Starts as a broadcast and is narrowed below. A positive number in the event wins: with 5 in
  // the event the target is 5 even if the broadcast box is ticked. Otherwise the popup, the button
  // or the ticked box keep kAllNodes, and only when none of them applies does GetSelectedNode
  // overwrite it. The order of the conditions matters, because a call to GetSelectedNode made
  // earlier could replace the broadcast target.
  uint32_t target = SensorConfigStore::kAllNodes;
  const bool fromButton = event.GetId() == ExpertSendsId(expert_layout::kRequestAll);
  if (event.GetInt() > 0) {
    target = static_cast<uint32_t>(event.GetInt());
  } else if (!broadcastPopup_ && !fromButton && !broadcast->GetValue() &&
             !GetSelectedNode(target)) {
    return;
  }
  SendConfig(port, request, target);
}

// Resets the chosen item on one node or on all of them. The selected node is required even for a
// broadcast, because its name goes into the question.
void SensorConfigExpertDialog::OnButtonSetDefault(wxCommandEvent&) {
  ControlLookup lookup = Lookup();
  lookup.Find<wxTreeCtrl>(expert_layout::kTree);
  auto* broadcast = lookup.Find<wxCheckBox>(expert_layout::kBroadcast);
  if (!lookup.Complete("OnButtonSetDefault")) return;
  const auto labels = SelectedLabels();
  if (!labels) return;
  // A set naming no configuration would reset nothing the user chose: an
  // item without entries ("Sensors", custom channels) has nothing to reset.
  const std::vector<ExpertRequestEntry> entries = ExpertRequestEntries(*labels);
  if (entries.empty()) return;
  VelmoraConfig message;
  // Not a request but marked as default: the message carries no values, only the entries that are
  // to be reset.
  message.SetIsRequest(false);
  message.SetIsDefault(true);
  ExpertSendsAddEntries(message, entries);
  uint32_t node = 0;
  if (!GetSelectedNode(node)) return;
  const bool every = broadcastPopup_ || broadcast->GetValue();
  const wxString port = Frame().GetSelectedPort();
  if (!Confirmed(ExpertResetQuestion(ExpertResetName(*labels),
                                     Frame().GetNodeName(node, port, false), every))) {
    return;
  }
  SendConfig(port, message, every ? SensorConfigStore::kAllNodes : node);
}

// Gathers what RunExpertGet needs from the dialog and the store, then lets it read the page.
// OnButtonSet passes applyAll as false for its single node, OnButtonSetAll passes true for each of
// its targets.
ExpertGetOutcome SensorConfigExpertDialog::RunPageGet(const ExpertTreeLabels& item, uint32_t node,
                                                      bool applyAll) {
  const wxString port = Frame().GetSelectedPort();
  ExpertGetRequest request;
  request.item = item;
  request.node = node;
  request.applyAll = applyAll;
  // The node is captured by value, so the callback keeps answering for the node being read and not
  // for the one shown.
  request.received = [this, node](ConfigType type, int32_t sensorID) {
    return HasConfig(node, type, sensorID);
  };
  if (auto* tree = FindLayoutControl<wxTreeCtrl>(this, expert_layout::kTree))
    request.power = GetPowerManagementSelection(tree);
  auto& current = Store().Current(port);
  // Looks up with find, so a node that has reported nothing is not added to the store; its analog
  // flags then keep their initial values.
  if (const auto found = current.find(node); found != current.end()) {
    request.analog.found = true;
    request.analog.adc2 = found->second.HasConfig(ConfigType::ADC2Config);
    request.analog.board = found->second.HasConfig(ConfigType::KrynBoardConfig);
  }
  // The node shown can differ from the node read, as when OnButtonSetAll goes through several
  // checked nodes, so the board is looked up for both.
  const uint32_t shown = Store().ShownNode(port);
  if (const auto found = current.find(shown); found != current.end())
    request.analog.shownBoard = found->second.HasConfig(ConfigType::KrynBoardConfig);
  request.analog.shownIndices = AnalogInputIndices(port, shown);
  return RunExpertGet(request, pages_);
}

// Errors decide the icon and take the warnings along in the same message. False means there was no
// text at all, which tells the callers that an older message may be hidden.
bool SensorConfigExpertDialog::ShowAnalogTexts(const ExpertGetOutcome& outcome) {
  if (!outcome.errors.empty()) {
    ShowInfoMessage(outcome.errors + outcome.warnings, wxICON_ERROR);
  } else if (!outcome.warnings.empty()) {
    ShowInfoMessage(outcome.warnings, wxICON_WARNING);
  } else {
    return false;
  }
  // Kept until the user chooses another item.
  applyMessage_ = true;
  return true;
}

void SensorConfigExpertDialog::OnButtonSet(wxCommandEvent& event) {
  ControlLookup lookup = Lookup();
  lookup.Find<wxTreeCtrl>(expert_layout::kTree);
  auto* broadcast = lookup.Find<wxCheckBox>(expert_layout::kBroadcast);
  if (!lookup.Complete("OnButtonSet")) return;
  const auto labels = SelectedLabels();
  if (!labels) return;
  uint32_t node = 0;
  if (!GetSelectedNode(node)) return;
  const ExpertGetOutcome outcome = RunPageGet(*labels, node, false);
  // Pages without analog results leave the info bar alone, since the first condition already stops
  // the test.
  if (outcome.analog && !ShowAnalogTexts(outcome)) OnInfoBarHide(event);
  // A custom channel ends here without a message to the node: it was applied, or not, while the
  // page was read, and only the failure is reported.
  if (outcome.customChannel) {
    if (!outcome.applied) Frame().AddStatusMessage(1, "Unable to create the custom channel.");
    return;
  }
  if (!outcome.first) {
    Frame().AddStatusMessage(1, ExpertUnableLine(outcome.name));
    return;
  }
  VelmoraConfig message;
  message.SetIsRequest(false);
  message.AddConfig(outcome.first);
  // Some pages yield two configurations; both travel in the same message.
  if (outcome.second) message.AddConfig(outcome.second);
  const bool every = broadcastPopup_ || broadcast->GetValue();
  const wxString port = Frame().GetSelectedPort();
  if (!Confirmed(ExpertSendQuestion(outcome.name, Frame().GetNodeName(node, port, false), every)))
    return;
  SendConfig(port, message, every ? SensorConfigStore::kAllNodes : node);
}

// Reads the page once per target and sends each result separately, but asks the user only once,
// before the first send.
void SensorConfigExpertDialog::OnButtonSetAll(wxCommandEvent& event) {
  ControlLookup lookup = Lookup();
  lookup.Find<wxTreeCtrl>(expert_layout::kTree);
  auto* broadcast = lookup.Find<wxCheckBox>(expert_layout::kBroadcast);
  if (!lookup.Complete("OnButtonSetAll")) return;
  const auto labels = SelectedLabels();
  if (!labels) return;
  const std::vector<uint32_t> targets =
      ExpertApplyTargets(broadcast->GetValue(), GetCheckedNodes());
  if (targets.empty()) {
    ShowInfoMessage("Check the nodes that should receive the (modified) configuration!",
                    wxICON_INFORMATION);
    return;
  }
  OnInfoBarHide(event);
  const wxString port = Frame().GetSelectedPort();
  // Means both that nothing has been sent or applied and that the question is still open. Take
  // targets 3, 5 and 7, where 3 yields no record: 5 brings up the question, and after a yes 7 is
  // sent without another. After a no, neither is sent, and the cleared flag also suppresses the
  // final status line.
  bool unsent = true;
  // Keeps a text shown for an earlier node from being hidden by a later node that has none.
  bool messageShown = false;
  wxString name;
  for (const uint32_t target : targets) {
    uint32_t node = target;
    // A broadcast target is no node to read from, so the page is read against the selected node
    // while the message still goes to target.
    if (target == SensorConfigStore::kAllNodes && !GetSelectedNode(node)) break;
    const ExpertGetOutcome outcome = RunPageGet(*labels, node, true);
    name = outcome.name;
    if (outcome.skipped) continue;
    if (outcome.analog) {
      if (ShowAnalogTexts(outcome)) {
        messageShown = true;
      } else if (!messageShown) {
        OnInfoBarHide(event);
      }
    }
    if (outcome.customChannel) {
      if (outcome.applied) unsent = false;
      continue;
    }
    if (!outcome.first) continue;
    VelmoraConfig message;
    message.SetIsRequest(false);
    message.AddConfig(outcome.first);
    if (outcome.second) message.AddConfig(outcome.second);
    if (unsent && !Confirmed(ExpertSendCheckedQuestion(outcome.name,
                                                       target == SensorConfigStore::kAllNodes))) {
      unsent = false;
      break;
    }
    SendConfig(port, message, target);
    unsent = false;
  }
  if (unsent) Frame().AddStatusMessage(1, ExpertUnableLine(name));
}
