// The main window's ports: the port items of the Connect dropdown, the
// selected port and what a selection tells the dialogs, the Connect tool.
#include <wx/menu.h>

#include "wx/ConnectionDialog.h"
#include "wx/DialogEvents.h"
#include "wx/PortSwitch.h"
#include "wx/ReplayDialog.h"
#include "wx/VelmoraStudio.h"
#include "wx/controls/ConnectionWatcher.h"
#include "wx/controls/PlotWindowRegistry.h"
#include "wx/shell/PortLabels.h"

namespace {

// Keeps the port items of the Connect menu and turns a click, a new port or a selection made by
// code into the same step, OnSelectPort. That step stores the selected port, resets what belonged
// to the previous one and posts the port with its open state to the dialogs. Port names are read
// back from the item labels, while port states come from settings_.portStates. The Connect tool
// starts or stops the ticked port through the replay dialog or the connection dialog, chosen by
// the "log:" prefix. Menu positions 0 to 2 are not ports, so code that walks ports begins at 3.
constexpr size_t kFirstPortPosition = 3;
const wxString kConnectItem = "Connect...";
const wxString kAvailableItem = "Available...";
const wxString kReplayPortPrefix = "log:";
constexpr int kPortOpen = 2;
constexpr int kNoPortItem = -1;

// OnSelectPort reads the int: 1 makes it run again for the port already selected, 0 lets it stop
// there.
wxCommandEvent PortMenuEvent(int id, int value) {
  wxCommandEvent event(wxEVT_MENU, id);
  event.SetInt(value);
  return event;
}

}  // namespace

// Returns a snapshot of the item pointers, so a caller may insert or destroy menu items while it
// loops. A pointer is dead once its item has been destroyed.
std::vector<wxMenuItem*> VelmoraStudio::PortMenuItems() const {
  std::vector<wxMenuItem*> items;
  if (!connectMenu_) return items;
  const auto& all = connectMenu_->GetMenuItems();
  size_t position = 0;
  for (wxMenuItem* item : all) {
    if (position++ >= kFirstPortPosition) items.push_back(item);
  }
  return items;
}

// A port without a recorded state gives 0, which counts as not open. The lookup adds no entry for
// it.
int VelmoraStudio::PortConnectionState(const wxString& port) const {
  const auto it = settings_.portStates.find(port);
  return it == settings_.portStates.end() ? 0 : it->second;
}

// PortMenuPosition counts among the port items, so the three leading items are added: a result of
// 2 becomes menu position 5. Ports without a stored connection type are handed over as type 4.
size_t VelmoraStudio::GetPortMenuPosition(const wxString& label) const {
  std::vector<wxString> labels;
  for (const wxMenuItem* item : PortMenuItems()) labels.push_back(item->GetItemLabel());
  const auto typeOf = [this](const wxString& port) {
    const auto it = portConnectionTypes_.find(port);
    return it == portConnectionTypes_.end() ? 4 : it->second;
  };
  return kFirstPortPosition + PortMenuPosition(label, labels, typeOf);
}

// Adds the port or relabels the item it already has, and returns the item's id. A relabelled item
// keeps its id, its place in the menu and its event binding.
int VelmoraStudio::AddPortMenuItem(const PortInfo& info, bool select) {
  if (info.name.empty() || !connectMenu_) return 0;
  wxString description;
  if (info.connectionType == 0 || info.connectionType == 3) {
    if (auto& connection = GetConnectionDialog())
      description = connection->GetPortDescription(info.name);
    if (info.connectionType == 3) {
      description += " (Bluetooth LE)";
    } else if (info.portKind == 2) {
      description += " (Bluetooth)";
    }
  }
  // Stored before the insertion below, because GetPortMenuPosition looks connection types up in
  // this map.
  portConnectionTypes_[info.name] = info.connectionType;
  const wxString marker =
      PortConnectionState(info.name) == kPortOpen ? OpenPortMarker() : ClosedPortMarker();

  // Taken before the menu changes: the first-port test and the search for a ticked item both need
  // the earlier state.
  const auto before = PortMenuItems();
  wxMenuItem* existing = nullptr;
  const wxMenuItem* ticked = nullptr;
  for (wxMenuItem* item : before) {
    if (!existing && PortFromLabel(item->GetItemLabel()) == info.name) existing = item;
    if (!ticked && item->IsChecked()) ticked = item;
  }
  const wxString label = GetPortDisplayName(marker, info.name, description);
  wxMenuItem* item = existing;
  if (item) {
    item->SetItemLabel(label);
  } else {
    item = connectMenu_->InsertRadioItem(GetPortMenuPosition(label), wxID_ANY, label, "");
    if (select) item->Check();
    // Bound when the item is created, under the id wxWidgets gave it; relabelling needs no new
    // binding.
    Bind(wxEVT_MENU, &VelmoraStudio::OnSelectPort, this, item->GetId());
  }
  const bool firstPort = before.empty() && PortMenuItems().size() == 1;
  // A port becomes the selection on request, as the first port of the menu, or when no port item
  // was ticked before. Check() raises no menu event, so the handler is called directly.
  if (select || firstPort || !ticked) {
    item->Check();
    wxCommandEvent event = PortMenuEvent(item->GetId(), 0);
    OnSelectPort(event);
  }
  return item->GetId();
}

// Ticks the port's item, adding it when the menu has none, and runs the selection. With force the
// int is 1, so OnSelectPort does its full work even if the port is already selected.
bool VelmoraStudio::SelectPort(const PortInfo& info, bool force) {
  int id = kNoPortItem;
  if (!info.name.empty()) {
    for (wxMenuItem* item : PortMenuItems()) {
      if (PortFromLabel(item->GetItemLabel()) == info.name) {
        item->Check();
        id = item->GetId();
        break;
      }
    }
  }
  if (id == kNoPortItem) {
    // Adding it selects it; a forced selection then runs once more below.
    id = AddPortMenuItem(info, true);
    if (id == kNoPortItem) return true;
  }
  wxCommandEvent event = PortMenuEvent(id, force ? 1 : 0);
  OnSelectPort(event);
  return true;
}

// Serves menu clicks as well as the events made by AddPortMenuItem and SelectPort. The two command
// items are told apart by label and return early; what remains is treated as a port.
void VelmoraStudio::OnSelectPort(wxCommandEvent& event) {
  if (!connectMenu_) return;
  const wxMenuItem* item = connectMenu_->FindItem(event.GetId());
  if (!item) return;
  const wxString label = item->GetItemLabel();
  if (label == kConnectItem) {
    OnConnectionDialog(event);
    return;
  }
  if (label == kAvailableItem) {
    PruneReplayPorts();
    if (auto& connection = GetConnectionDialog()) connection->ShowAvailableConnections(event);
    return;
  }
  const wxString port = PortFromLabel(label);
  // Stands before the early return, so choosing the current port again still stores it. Replayed
  // logs and selections made during start-up leave the stored port alone.
  if (!port.StartsWith(kReplayPortPrefix) && !initialising_) settings_.lastSelectedPort = port;
  // Without this a second click on the same port would reset its node data and outputs.
  if (port == selectedPort_ && event.GetInt() != 1) return;
  selectedPort_ = port;

  for (mpWindow* plot : PlotWindows()) SetPlotLabelMode(plot);
  // A replay being analysed keeps the zoom its result display set.
  auto& replay = GetReplayDialog();
  if (!(replay && replay->GetReplayPort() == port && !replay->IsRealTime())) {
    zoomWidth_ = settings_.zoomXms;
    zoomMaximum_ = settings_.zoomXmsMax;
  }
  ResetNodeData(true);
  // The outputs belong to the nodes of the port left.
  outputs_.clear();
  // Items go from the front until the menu is empty; a menu that does not exist is skipped.
  for (wxMenu* menu : {outputHighMenu_.get(), outputLowMenu_.get()}) {
    while (menu && menu->GetMenuItemCount() > 0) menu->Destroy(menu->FindItemByPosition(0));
  }
  PostPortSelection(port, PortConnectionState(port) == kPortOpen);
}

// The port is captured by value because the call runs later. The last argument is false here and
// true in StatusUpdate, which separates a selection from a change of the port's state.
void VelmoraStudio::PostPortSelection(const wxString& port, bool open) {
  PostToDialogs(DialogRoute::PortSelection,
                [port, open](DialogEvents& dialog) { dialog.PortUpdated(port, open, false); });
}

// Toggles the ticked port. The connection dialog is raised instead when there is no port item,
// none is ticked, or the tick and selectedPort_ disagree.
void VelmoraStudio::OnToolbarConnect(wxCommandEvent& event) {
  const auto items = PortMenuItems();
  wxString port;
  for (const wxMenuItem* item : items) {
    if (item->IsChecked()) {
      port = PortFromLabel(item->GetItemLabel());
      break;
    }
  }
  if (items.empty() || port.empty() || port != selectedPort_) {
    OnConnectionDialog(event);
    return;
  }
  const bool open = PortConnectionState(port) == kPortOpen;
  // A replayed log is started and stopped by its replay, a node's port by
  // the connection dialog.
  PortSwitch* owner = nullptr;
  if (port.StartsWith(kReplayPortPrefix)) {
    owner = GetReplayDialog().get();
  } else {
    owner = GetConnectionDialog().get();
  }
  if (!owner) return;
  if (open) {
    owner->StopPort(port);
  } else {
    owner->StartPort(port);
  }
}

void VelmoraStudio::RescanBeforeConnectMenu() {
  const auto& watcher = GetConnectionWatcher();
  if (watcher && watcher->HasDeviceChanged()) return;
  if (auto& d = GetConnectionDialog()) d->RefreshAvailablePorts(false);
}

void VelmoraStudio::OnConnectionDialog(wxCommandEvent&) {
  if (auto& d = GetConnectionDialog()) d->RaiseDialog();
}

// Removes the replay ports, except the one the replay dialog is replaying now. After a removal the
// position stays put, since the next item moves into it: with 3 destroyed, the former item 4 is
// examined at 3.
void VelmoraStudio::PruneReplayPorts() {
  if (!connectMenu_) return;
  size_t position = kFirstPortPosition;
  while (position < connectMenu_->GetMenuItemCount()) {
    wxMenuItem* item = connectMenu_->FindItemByPosition(position);
    const wxString port = PortFromLabel(item->GetItemLabel());
    if (!port.StartsWith(kReplayPortPrefix)) {
      ++position;
      continue;
    }
    auto& replay = GetReplayDialog();
    if (replay && replay->GetReplayPort() == port && replay->IsReplaying()) {
      ++position;
      continue;
    }
    connectMenu_->Destroy(item);
    RemovePortDeviceInfo(port);
  }
}

// Only removes items; ports new in the list are not added here. Replay ports are passed over, as
// PruneReplayPorts takes care of them.
void VelmoraStudio::UpdateConnectMenu(const std::vector<PortInfo>& ports) {
  if (!connectMenu_) return;
  std::set<wxString> listed;
  for (const PortInfo& info : ports) listed.insert(info.name);
  for (wxMenuItem* item : PortMenuItems()) {
    const wxString port = PortFromLabel(item->GetItemLabel());
    if (port.StartsWith(kReplayPortPrefix) || listed.count(port)) continue;
    // The ticked item stays while other port items remain. The count is taken afresh because
    // earlier passes of the loop may have destroyed some.
    if (item->IsChecked() && PortMenuItems().size() > 1) continue;
    connectMenu_->Destroy(item);
  }
}
