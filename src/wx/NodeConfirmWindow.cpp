/*
 * Fills the window's node list and turns Yes into one send call per target node. SetConfirmAction
 * stores the action and rebuilds the rows; port and node events end in UpdateNodeID or
 * RemoveNodeID; OnButtonYes reads the rows back through GetNodeIDs. The boxes in list_ hold the
 * current choice and checks_ carries it across a rebuild, so it has to be remembered before the
 * rows are deleted. Layout controls are looked up where they are needed, and a method returns
 * early when one is missing.
 */
#include "wx/NodeConfirmWindow.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/imaglist.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include <utility>

#include "data/DeviceInfo.h"
#include "wx/ControlLookup.h"
#include "wx/DipScaling.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/controls/wxCheckedListCtrl.h"
#include "wx/nodeconfirm/NodeConfirmLayout.h"

namespace confirm_layout = node_confirm_layout;

namespace {

// The length goes along with the pointer, so the name needs no terminating zero.
int NodeConfirmControlId(const XrcControl& control) {
  return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
}

// A single-node update with this ID adds no row: UpdateNodeID skips it.
constexpr uint16_t kNodeConfirmBroadcast = 0xffff;

}  // namespace

NodeConfirmWindow::NodeConfirmWindow(std::unique_ptr<NodeConfirmFrame> frame)
    : frame_(std::move(frame)) {
  wxWindow* parent = frame_->Window();
  // Without the layout object a bare dialog is created, so the window still exists as a parent and
  // event target while the lookups below report what is missing.
  if (!wxXmlResource::Get()->LoadDialog(this, parent, confirm_layout::kObject))
    Create(parent, wxID_ANY, "Confirm");
  ControlLookup look(this, "NodeConfirm", [this](int level, const wxString& text) {
    frame_->AddStatusMessage(level, text);
  });
  auto* placeholder = look.Find<wxStaticText>(confirm_layout::kListPlaceholder);
  auto* panel = look.Find<wxPanel>(confirm_layout::kListPanel);
  // Leaving here keeps list_ null and the buttons unbound; this is why the other methods test
  // list_ first.
  if (!look.Complete("Constructor")) return;
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); }, NodeConfirmControlId(confirm_layout::kNo));
  Bind(wxEVT_BUTTON, &NodeConfirmWindow::OnButtonYes, this,
       NodeConfirmControlId(confirm_layout::kYes));
  Bind(wxEVT_CHECKBOX, &NodeConfirmWindow::OnCheckBroadcast, this,
       NodeConfirmControlId(confirm_layout::kBroadcast));
  // The panel is the parent and so deletes the list; list_ is only a borrowed pointer.
  list_ = new wxCheckedListCtrl(panel, wxID_ANY, wxDefaultPosition,
                                ScaleSizeFromDIP(this, wxSize(-1, 150)), 0, wxDefaultValidator,
                                "listCtrl");
  // The list takes over the placeholder's sizer slot. Replace does not delete the old window, so
  // it is destroyed separately.
  if (wxSizer* holder = placeholder->GetContainingSizer()) {
    holder->Replace(placeholder, list_);
    placeholder->Destroy();
  }
  int imageWidth = 0;
  int imageHeight = 0;
  if (wxImageList* images = list_->GetImageList(wxIMAGE_LIST_SMALL))
    images->GetSize(0, imageWidth, imageHeight);
  list_->InsertCheckColumn(wxString(), 2 * imageWidth);
  list_->InsertColumn(1, "NodeID", 13 * list_->GetCharWidth());
  list_->SetSortColumn(1);
  // The starting state goes through the checkbox handler with a made-up event, so text, box and
  // rows agree from the start. The direct call also finishes before Fit measures the window.
  wxCommandEvent off(wxEVT_CHECKBOX, NodeConfirmControlId(confirm_layout::kBroadcast));
  off.SetInt(0);
  OnCheckBroadcast(off);
  InitializeTooltips();
  Fit();
  SetMinSize(GetSize());
}

ControlLookup NodeConfirmWindow::Lookup() {
  // The callback holds this window's pointer, so the lookup must not outlive the window.
  return ControlLookup(this, "NodeConfirm", [this](int level, const wxString& text) {
    frame_->AddStatusMessage(level, text);
  });
}

void NodeConfirmWindow::InitializeTooltips() {
  ControlLookup look = Lookup();
  auto* no = look.Find<wxButton>(confirm_layout::kNo);
  auto* yes = look.Find<wxButton>(confirm_layout::kYes);
  auto* broadcast = look.Find<wxCheckBox>(confirm_layout::kBroadcast);
  if (!look.Complete("InitializeTooltips")) return;
  no->SetToolTip("Do nothing and close this window.");
  yes->SetToolTip("Send the command and close this window.");
  broadcast->SetToolTip("Broadcast the command to all available devices.");
  if (list_) list_->SetToolTip("Select the devices that should receive the command.");
}

// The action is stored only once the text control is found, so the window does not take on an
// action it cannot name. An action without a label leaves the old text standing.
void NodeConfirmWindow::SetConfirmAction(int action) {
  ControlLookup look = Lookup();
  auto* command = look.Find<wxStaticText>(confirm_layout::kCommandText);
  if (!look.Complete("SetConfirmAction")) return;
  action_ = action;
  if (const auto label = NodeConfirmActionLabel(action)) command->SetLabel(*label);
  Layout();
  UpdateNodeID(-1);
}

void NodeConfirmWindow::OnCheckBroadcast(wxCommandEvent& event) {
  ControlLookup look = Lookup();
  auto* message = look.Find<wxStaticText>(confirm_layout::kMessage);
  auto* broadcast = look.Find<wxCheckBox>(confirm_layout::kBroadcast);
  if (!look.Complete("OnCheckBroadcast")) return;
  // The state comes from the event and not from the box, which lets the constructor pass its own.
  // SetValue below raises no checkbox event, so the handler does not call itself.
  const bool all = event.GetInt() != 0;
  if (list_) list_->EnableAll(!all);
  message->SetLabel(all ? "Broadcast the command?" : "Send the command to the checked devices?");
  broadcast->SetValue(all);
  Layout();
}

std::vector<NodeConfirmRow> NodeConfirmWindow::Rows() const {
  std::vector<NodeConfirmRow> rows;
  if (!list_) return rows;
  for (long row = 0; row < list_->GetItemCount(); ++row)
    rows.emplace_back(list_->GetItemID(row), list_->IsChecked(row));
  return rows;
}

// A missing broadcast box gives an empty list, and Yes then sends nothing.
std::vector<uint16_t> NodeConfirmWindow::GetNodeIDs() {
  ControlLookup look = Lookup();
  auto* broadcast = look.Find<wxCheckBox>(confirm_layout::kBroadcast);
  if (!look.Complete("GetNodeIDs")) return {};
  return NodeConfirmTargets(broadcast->IsChecked(), Rows());
}

void NodeConfirmWindow::OnButtonYes(wxCommandEvent&) {
  // Hiding comes first, so the window closes even when one of the checks below ends the call.
  Hide();
  const wxString port = frame_->GetSelectedPort();
  const auto& states = frame_->GetSettings().portStates;
  const auto state = states.find(port);
  // Nothing goes to a replay or to a port that is not open, and nothing is
  // said about it.
  if (port.empty() || port.StartsWith("log:") || state == states.end() || state->second != 2)
    return;
  using Send = void (NodeConfirmFrame::*)(uint32_t, const wxString&);
  // The position in this table is the action number: action 2 picks SendConfigRestore. A new
  // action must be added at the matching place.
  static constexpr Send kSenders[] = {
      &NodeConfirmFrame::SendConfigFormat,  &NodeConfirmFrame::SendConfigStore,
      &NodeConfirmFrame::SendConfigRestore, &NodeConfirmFrame::SendStatusRequest,
      &NodeConfirmFrame::SendPowerDown,
  };
  // The initial kNoAction (5) is one past the last entry, so Yes without a chosen action stops
  // here.
  if (action_ < 0 || action_ >= static_cast<int>(std::size(kSenders))) return;
  for (const uint16_t node : GetNodeIDs()) ((*frame_).*kSenders[action_])(node, port);
}

// Removal needs the selected port and a real node number. Node -1 rebuilds the list whichever port
// is named, as UpdateNodeID reads the selected port itself; a single node of another port is
// ignored.
void NodeConfirmWindow::NodeUpdate(const wxString& port, int node, bool removed) {
  const wxString& selected = frame_->GetSelectedPort();
  if (port == selected && node >= 0 && removed) {
    RemoveNodeID(node);
  } else if (port == selected || node == -1) {
    UpdateNodeID(node);
  }
}

void NodeConfirmWindow::SerialUpdate(bool open) {
  if (open) {
    UpdateNodeID(-1);
    return;
  }
  // A port no longer open forgets every remembered check: the rows shown now
  // are not remembered again first, or their unchecked boxes would stay.
  checks_.Clear();
  UpdateNodeID(-1, false);
}

// Expects list_ to be set; UpdateNodeID has tested it. The node stored here is what GetItemID is
// compared with when a row is searched.
void NodeConfirmWindow::SetRowKey(long row, uint16_t node) {
  const wxString port = frame_->GetSelectedPort();
  const velmora::DeviceInfo info = frame_->GetDeviceInfo(port, node);
  list_->SetItemKey(row, node, info.GetNodeID(), info.IsGateway());
  list_->SetItem(row, 1, frame_->GetNodeName(node, port, true));
}

// Node -1 rebuilds all rows from the frame's node list; another node is refreshed in place or
// appended. Without a list, or with an empty or "log:" port, the rows and remembered checks stay
// as they are.
void NodeConfirmWindow::UpdateNodeID(int node, bool remember) {
  const wxString port = frame_->GetSelectedPort();
  if (!list_ || port.empty() || port.StartsWith("log:")) return;
  // Must run before DeleteAllItems, since the boxes are the only record of changes made since the
  // last update.
  if (remember) checks_.Remember(Rows());
  if (node == -1) {
    list_->DeleteAllItems();
    for (const uint32_t id : frame_->GetNodeIDs(port)) {
      const auto key = static_cast<uint16_t>(id);
      const long row = list_->InsertItem(list_->GetItemCount(), wxString());
      SetRowKey(row, key);
      list_->Check(row, checks_.InitialCheck(key));
    }
  } else if (node != kNodeConfirmBroadcast && node >= 0) {
    const auto key = static_cast<uint16_t>(node);
    long row = -1;
    for (long r = 0; r < list_->GetItemCount() && row < 0; ++r) {
      if (list_->GetItemID(r) == key) row = r;
    }
    // Only a new row takes its check from checks_; an existing row keeps the box as the user left
    // it.
    if (row < 0) {
      row = list_->InsertItem(list_->GetItemCount(), wxString());
      list_->Check(row, checks_.InitialCheck(key));
    }
    SetRowKey(row, key);
  }
  // Without a selection the last row is selected; the list's sort does not
  // keep selections, so the row is found again by its node afterwards.
  const long count = list_->GetItemCount();
  long selected = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  if (selected < 0 && count > 0) selected = count - 1;
  // The 0 is only a filler for an empty list: the loop below does not run while selected is
  // negative.
  const uint16_t keep = selected >= 0 ? list_->GetItemID(selected) : 0;
  list_->Resort();
  for (long row = 0; selected >= 0 && row < list_->GetItemCount(); ++row) {
    if (list_->GetItemID(row) != keep) continue;
    list_->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                        wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    break;
  }
}

void NodeConfirmWindow::RemoveNodeID(int node) {
  const auto key = static_cast<uint16_t>(node);
  // Both steps are needed: if the row stayed, the next UpdateNodeID would remember its box again.
  checks_.Forget(key);
  if (!list_) return;
  for (long row = 0; row < list_->GetItemCount(); ++row) {
    if (list_->GetItemID(row) == key) {
      list_->DeleteItem(row);
      return;
    }
  }
}
