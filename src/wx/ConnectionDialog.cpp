/*
 * Lists the known ports, edits their connection settings, and opens and closes them through the
 * library. A port is identified by its name throughout: ports_ holds its description, the frame's
 * settings hold its connection settings and state, rows_ its list row and sortKeys_ one sort value
 * per column. LoadConnections fills the list and then reopens the ports whose state is connected;
 * while startUpPending_ is set, port discovery finds nothing. After that the library's answers
 * arrive in StatusUpdate, which brings the states, the list, the buttons and the keep-awake up to
 * date.
 */
#include "wx/ConnectionDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/collpane.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/wupdlock.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <ctime>

#include "data/TextEscape.h"
#include "data/Utils.h"
#include "dll/DebugLog.h"
#include "dll/Velmora.h"
#include "wx/ControlLookup.h"
#include "wx/DialogFit.h"
#include "wx/DipScaling.h"
#include "wx/Prompter.h"
#include "wx/RaiseWindow.h"
#include "wx/ResourceImages.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/connection/ConnectionDialogLayout.h"
#include "wx/controls/wxCheckedListCtrl.h"
#include "wx/shell/PortLabels.h"
#include "wx/shell/PortStates.h"

namespace connection_controls = connection_dialog_layout;

namespace {

// The values serve both as list column indices and as positions in a port's sort keys, so
// reordering them also changes which key a column sorts by.
enum ConnectionColumn { kColumnAvailable, kColumnConnected, kColumnPort, kColumnName, kColumns };

// Compares the item data that SortRows stored, not the shown text. For keys 2 and 5 it returns -1
// ascending and 1 descending; equal keys give 0 in both directions.
int wxCALLBACK ConnectionDialogCompareRows(wxIntPtr a, wxIntPtr b, wxIntPtr ascending) {
  if (a == b) return 0;
  const bool less = a < b;
  return ascending ? (less ? -1 : 1) : (less ? 1 : -1);
}

// The advanced settings' controls, which reading and storing a port's
// settings both use; a missing one is reported by the lookup's Complete.
struct ConnectionAdvancedControls {
  wxChoice* rate;
  wxChoice* flow;
  wxChoice* version;
  wxTextCtrl* protocol;
  wxTextCtrl* gateway;
  wxTextCtrl* reconnect;
  wxTextCtrl* keepAlive;
  wxTextCtrl* payload;
  wxCheckBox* logThread;
  wxCheckBox* reliable;
};

ConnectionAdvancedControls FindConnectionAdvancedControls(ControlLookup& look) {
  // The struct is filled by position, so this order must match its fields. Two swapped controls of
  // the same type would still compile and then load and store each other's setting.
  return {look.Find<wxChoice>(connection_controls::kRate),
          look.Find<wxChoice>(connection_controls::kFlowControl),
          look.Find<wxChoice>(connection_controls::kForcePVersion),
          look.Find<wxTextCtrl>(connection_controls::kProtocolID),
          look.Find<wxTextCtrl>(connection_controls::kGatewayID),
          look.Find<wxTextCtrl>(connection_controls::kReconnect),
          look.Find<wxTextCtrl>(connection_controls::kKeepAlive),
          look.Find<wxTextCtrl>(connection_controls::kBlePayload),
          look.Find<wxCheckBox>(connection_controls::kUseLogThread),
          look.Find<wxCheckBox>(connection_controls::kReliableUnrouted)};
}

}  // namespace

// Without the layout object a plain dialog is made instead. When the list's panel, its sizer or
// the collapsible pane is missing, the constructor returns before the list is made, which is why
// so many methods test list_ first.
ConnectionDialog::ConnectionDialog(std::unique_ptr<ConnectionFrame> frame,
                                   std::unique_ptr<KeepAwake> keepAwake,
                                   AvailablePorts::Sources sources)
    : frame_(std::move(frame)), keepAwake_(std::move(keepAwake)), sources_(std::move(sources)) {
  wxWindow* parent = frame_->Window();
  if (!wxXmlResource::Get()->LoadDialog(this, parent, connection_controls::kObject))
    Create(parent, wxID_ANY, "Connections");
  ControlLookup look(this, "Connection",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* panel = look.Find<wxPanel>(connection_controls::kListPanel);
  auto* collapse = look.Find<wxCollapsiblePane>(connection_controls::kAdvancedCollapse);
  if (!look.Complete("Constructor") || !panel->GetSizer()) return;

  // Fitting waits for the first show, because FitListColumns does nothing while the dialog is
  // hidden.
  BindFirstShowFit(this, [this] {
    FitListColumns();
    RefreshAvailablePorts(false);
  });
  Bind(wxEVT_DPI_CHANGED, &ConnectionDialog::OnDPIChanged, this);
  // Bound on the dialog by XRC id, which works because button events travel up from the child. The
  // name is passed with its length, so it need not end in a null.
  const auto bindButton = [this](const XrcControl& control, auto handler) {
    Bind(wxEVT_BUTTON, handler, this,
         wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size())));
  };
  bindButton(connection_controls::kAvailable, &ConnectionDialog::ShowAvailableConnections);
  bindButton(connection_controls::kAdd, &ConnectionDialog::OnButtonAdd);
  bindButton(connection_controls::kRemove, &ConnectionDialog::OnButtonRemove);
  bindButton(connection_controls::kConnect, &ConnectionDialog::OnButtonConnect);
  bindButton(connection_controls::kClose, &ConnectionDialog::OnButtonClose);
  bindButton(connection_controls::kShow, &ConnectionDialog::OnButtonShow);
  // Closing only hides: the dialog keeps working for the main window.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });

  list_ = new wxListCtrl(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                         wxLC_REPORT | wxLC_SINGLE_SEL, wxDefaultValidator, "listCtrl");
  panel->GetSizer()->Add(list_, 1, wxEXPAND);
  // Only the height gets a new floor; the minimum width stays that of the layout.
  // OnCollapsiblePaneChanged respects this floor when it shrinks the window.
  SetMinSize(wxSize(GetMinSize().x, ScaleFromDIP(this, 400)));
  SetSize(ScaleSizeFromDIP(this, wxSize(500, 400)));

  list_->Bind(wxEVT_LIST_ITEM_SELECTED, &ConnectionDialog::OnListSelected, this);
  list_->Bind(wxEVT_LIST_ITEM_DESELECTED, &ConnectionDialog::OnListDeselected, this);
  list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, &ConnectionDialog::OnListActivated, this);
  list_->Bind(wxEVT_LIST_COL_CLICK, &ConnectionDialog::OnColumnClicked, this);
  // OnCollapsiblePaneChanged works out the new window height itself, so the pane must not resize
  // the window as well.
  collapse->SetWindowStyleFlag(collapse->GetWindowStyleFlag() | wxCP_NO_TLW_RESIZE);
  collapse->Bind(wxEVT_COLLAPSIBLEPANE_CHANGED, &ConnectionDialog::OnCollapsiblePaneChanged, this);
  UpdateImageList();
  UpdateButtons();
  InitializeTooltips();
}

ConnectionDialog::~ConnectionDialog() {
  // A connection can still be active when the dialog goes, so what UpdateKeepAwake took is given
  // back here.
  if (keepAwakeHeld_ && keepAwake_) keepAwake_->Release();
  keepAwakeHeld_ = false;
}

void ConnectionDialog::Post(int level, const wxString& text) {
  if (frame_) frame_->AddStatusMessage(level, text);
}

wxString ConnectionDialog::DisplayName(const wxString& port) {
  return GetPortDisplayName(wxString(), port, GetPortDescription(port));
}

void ConnectionDialog::RaiseDialog() { RaiseWindow(this); }

// The order matters: the rows must exist before ports are reopened, because StartConnection
// updates the connected column of an existing row and adds none.
void ConnectionDialog::LoadConnections() {
  FillConnectionList();
  ReopenConnections();
}

void ConnectionDialog::FillConnectionList() {
  if (!list_) return;
  list_->DeleteAllItems();
  // Cleared together with the items. Otherwise FindRow would return rows that are gone, and
  // UpdateListItem would not insert new ones.
  rows_.clear();
  list_->DeleteAllColumns();
  list_->InsertColumn(kColumnAvailable, "Available", wxLIST_FORMAT_CENTRE);
  list_->InsertColumn(kColumnConnected, "Connected", wxLIST_FORMAT_CENTRE);
  list_->InsertColumn(kColumnPort, "Port", wxLIST_FORMAT_LEFT);
  list_->InsertColumn(kColumnName, "Name", wxLIST_FORMAT_LEFT);
  UpdateImageList();
  for (auto& [port, settings] : frame_->GetSettings().connections) {
    wxString description;
    const auto type = settings.GetConnectionType();
    // Each link type keeps its description in another field: the device name for serial and BLE,
    // the MAC address for Ethernet. With none of the three it stays empty.
    if (const auto* serial = settings.LinkIf<velmora::SerialSettings>()) {
      description = serial->deviceName;
    } else if (const auto* ethernet = settings.LinkIf<velmora::EthernetSettings>()) {
      description = ethernet->macAddress;
    } else if (const auto* ble = settings.LinkIf<velmora::BLEConnSettings>()) {
      description = ble->deviceName;
    }
    ports_[port] = PortInfo{port, description, static_cast<int>(type), 0};
  }
  // The loop above may not insert rows while it walks the settings table:
  // a new row creates settings of ports that have none.
  std::vector<wxString> saved;
  for (const auto& entry : frame_->GetSettings().connections) saved.push_back(entry.first);
  for (const wxString& port : saved) UpdateListItem(port, false, false);
  // Returns at once while startUpPending_ is set; ReopenConnections clears that flag only after
  // the fill.
  RefreshAvailablePorts(false);
  frame_->AddPortMenuItem(GetPortInfo(frame_->GetSettings().lastSelectedPort), true);
}

void ConnectionDialog::ReopenConnections() {
  // The names are collected before any port is started, because StartConnection can change the
  // port states that the loop walks.
  std::vector<wxString> opened;
  for (const auto& [port, state] : frame_->GetSettings().portStates) {
    if (state == PortStates::kConnected) opened.push_back(port);
  }
  for (const wxString& port : opened) StartConnection(port);
  startUpPending_ = false;
}

// Takes the available mark from all rows and sets it again for the ports found now, adding rows
// for new ones. A port that is no longer found keeps its row, without the mark. The result is
// empty during start-up or without a list.
std::vector<PortInfo> ConnectionDialog::RefreshAvailablePorts(bool warnMissingDriver) {
  if (startUpPending_ || !list_) return {};
  ClearAvailable();
  const VelmoraStudioConfig& settings = frame_->GetSettings();
  const AvailablePorts discovery(sources_, &Prompter::Ask);
  const auto found = discovery.GetAvailablePorts(settings.showNetworkAdapters, warnMissingDriver);
  for (const PortInfo& info : found) {
    // Stored before UpdateListItem, which reads the port info for the name column and for the
    // settings of a new port. It replaces an entry made from the saved settings.
    ports_[info.name] = info;
    frame_->AddPortMenuItem(info, false);
    // No sorting per port: the single UpdateSortKeys after the loop sorts them all.
    UpdateListItem(info.name, true, false);
  }
  frame_->UpdateConnectMenu(found);
  UpdateSortKeys();
  return found;
}

void ConnectionDialog::ClearAvailable() {
  if (!list_) return;
  for (long row = 0; row < list_->GetItemCount(); ++row)
    list_->SetItemColumnImage(row, kColumnAvailable, 0);
  // The key of the available column has to follow its image, or a sort by that column would use
  // the old marks.
  for (auto& [port, keys] : sortKeys_) keys[0] = 0;
}

long ConnectionDialog::FindRow(const wxString& port) const {
  if (!list_) return -1;
  // Every port's row is kept (a walk of the rows for each saved port made
  // the start-up grow with their square: bench_startup).
  const auto kept = rows_.find(port);
  if (kept == rows_.end()) return -1;
  return kept->second;
}

// Needed after each sort or deletion, since both change the row numbers of other ports. Appending
// a row does not, so UpdateListItem just adds its own entry.
void ConnectionDialog::IndexRows() {
  rows_.clear();
  if (!list_) return;
  for (long row = 0; row < list_->GetItemCount(); ++row)
    rows_[list_->GetItemText(row, kColumnPort)] = row;
}

// Brings a port's row up to date, appending it when there is none, and returns its index or -1
// without a list. Callers that pass false for resort must sort afterwards themselves if the order
// matters.
long ConnectionDialog::UpdateListItem(const wxString& port, bool available, bool resort) {
  // Called for its side effect: a port without connection settings gets them here, even when there
  // is no list.
  GetConnectionSettings(port);
  if (!list_) return -1;
  long row = FindRow(port);
  if (row < 0) {
    row = list_->InsertItem(list_->GetItemCount(), " ");
    list_->SetItem(row, kColumnPort, port);
    rows_[port] = row;  // the last row: no other moves
    // Keeps the keys of a port that is already known, for instance when the list is filled a
    // second time.
    sortKeys_.try_emplace(port, std::array<int, 4>{});
  }
  list_->SetItem(row, kColumnName, connection_rules::NameColumnText(GetPortInfo(port)));
  list_->SetItemColumnImage(row, kColumnAvailable, available ? 1 : 0);
  sortKeys_[port][0] = available ? 1 : 0;
  list_->SetItem(row, kColumnConnected,
                 connection_rules::ConnectedColumnText(
                     PortStates(frame_->GetSettings().portStates).ConnectedMark(port)));
  if (resort) {
    UpdateSortKeys();
    // The sort may have moved the row, and callers use the returned index to select it and scroll
    // to it.
    row = FindRow(port);
  }
  FitListColumns();
  Refresh();
  return row;
}

// Does nothing for a port without a row, such as a replay. The list is sorted again only when the
// mark flips, and only after the text is set, because sorting makes the row index stale.
void ConnectionDialog::UpdateConnectedColumn(const wxString& port) {
  const long row = FindRow(port);
  if (row < 0) return;
  const bool mark = PortStates(frame_->GetSettings().portStates).ConnectedMark(port);
  list_->SetItem(row, kColumnConnected, connection_rules::ConnectedColumnText(mark));
  auto& keys = sortKeys_[port];
  if (keys[1] != (mark ? 1 : 0)) {
    keys[1] = mark ? 1 : 0;
    UpdateSortKeys();
  }
}

void ConnectionDialog::UpdateSortKeys() {
  connection_rules::RankSortKeys(sortKeys_,
                                 [this](const wxString& port) { return GetPortDescription(port); });
  // Not a click by the user: this sort follows a change in the data and starts from the saved
  // column.
  SortRows(false, frame_->GetSettings().connectionSortCol);
}

// Sorts in three steps: ApplyColumnClick settles the column and direction or refuses the sort,
// each row gets its key for that column as item data, and SortItems orders the rows by it.
// Afterwards the row index and the selection have to be restored.
void ConnectionDialog::SortRows(bool byUser, int column) {
  if (!list_) return;
  VelmoraStudioConfig& settings = frame_->GetSettings();
  if (!connection_rules::ApplyColumnClick(column, byUser, settings.connectionSortCol,
                                          settings.connectionSortASC))
    return;
  // Read from the settings after ApplyColumnClick, rather than from the argument, so the keys, the
  // arrow and the saved choice agree.
  const int sortColumn = settings.connectionSortCol;
  for (long row = 0; row < list_->GetItemCount(); ++row) {
    const auto it = sortKeys_.find(list_->GetItemText(row, kColumnPort));
    // The list's compare callback receives only item data, so the key goes there. A row without
    // sort keys counts as 0.
    list_->SetItemData(row, it == sortKeys_.end() ? 0 : it->second[sortColumn]);
  }
  ShowSortArrow(list_, sortColumn, settings.connectionSortASC);
  // Sorting drops the list's selection; the selected port stays selected.
  const wxString selected = GetListSelection();
  list_->SortItems(ConnectionDialogCompareRows, settings.connectionSortASC ? 1 : 0);
  // Must come before FindRow below, which would otherwise return the row from before the sort.
  IndexRows();
  const long row = selected.empty() ? -1 : FindRow(selected);
  // Selecting a row again runs OnListSelected, which reloads the advanced controls from the stored
  // settings, so it is done only if the selection was really lost.
  if (row >= 0 && GetListSelection() != selected)
    list_->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

void ConnectionDialog::OnColumnClicked(wxListEvent& event) {
  SortRows(event.GetId() == list_->GetId(), event.GetColumn());
}

// Gives each column the wider of its contents and its header, and limits the port column to 15
// average characters. With contents of 200 pixels, a header of 40 and characters of 8, the port
// column gets 120.
void ConnectionDialog::FitListColumns() {
  if (!list_ || !IsShown()) return;
  // Each column passes through two trial widths before the final one; the lock keeps them from
  // being drawn.
  wxWindowUpdateLocker freeze(list_);
  for (int column = 0; column < list_->GetColumnCount(); ++column) {
    list_->SetColumnWidth(column, wxLIST_AUTOSIZE);
    const int contents = list_->GetColumnWidth(column);
    list_->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
    int width = std::max(contents, list_->GetColumnWidth(column));
    if (column == kColumnPort) width = std::min(width, 15 * list_->GetCharWidth());
    list_->SetColumnWidth(column, width);
  }
}

// Builds the images at the current DPI: index 0 is empty and index 1 is the green dot, the two
// numbers UpdateListItem sets. AssignImageList hands ownership to the list control, which deletes
// the previous image list, so images_ must not be deleted here.
void ConnectionDialog::UpdateImageList() {
  if (!list_) return;
  const int side = ScaleFromDIP(this, 16);
  images_ = new wxImageList(side, side, true, 2);
  images_->Add(ResourceImages::CreateTransparentBitmap(wxSize(side, side)));
  images_->Add(ResourceImages::CreateTransparentBitmap(wxSize(side, side)));
  ResourceImages::ReplaceImageListBitmap(images_, "green-dot", wxSize(side, side), 1, false);
  list_->AssignImageList(images_, wxIMAGE_LIST_SMALL);
}

void ConnectionDialog::OnDPIChanged(wxDPIChangedEvent& event) {
  UpdateImageList();
  // Skipped so that wxWidgets' own handling of the DPI change still runs.
  event.Skip();
}

// Derives the buttons from the selected port and its state, so it has to run after a change of
// either one.
void ConnectionDialog::UpdateButtons() {
  ControlLookup look(this, "Connection",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* remove = look.Find<wxButton>(connection_controls::kRemove);
  auto* connect = look.Find<wxButton>(connection_controls::kConnect);
  auto* show = look.Find<wxButton>(connection_controls::kShow);
  auto* collapse = look.Find<wxCollapsiblePane>(connection_controls::kAdvancedCollapse);
  if (!look.Complete("UpdateButtons")) return;
  const wxString port = GetListSelection();
  const auto buttons =
      ButtonsFor(!port.empty(), PortStates(frame_->GetSettings().portStates).Get(port));
  connect->Enable(buttons.connectEnabled);
  connect->SetLabel(buttons.connectLabel);
  connect->SetToolTip(buttons.connectTooltip);
  show->Enable(buttons.showEnabled);
  remove->Enable(buttons.removeEnabled);
  // Only the inside of the pane is disabled, so it can still be opened and closed. It follows the
  // Remove button: while a port may not be removed, its settings cannot be edited.
  collapse->GetPane()->Enable(buttons.removeEnabled);
  Refresh();
}

void ConnectionDialog::InitializeTooltips() {
  ControlLookup look(this, "Connection",
                     [this](int level, const wxString& text) { Post(level, text); });
  const struct {
    const XrcControl& control;
    const char* tooltip;
  } rows[] = {
      {connection_controls::kAvailable,
       "Determine which connections are available, and add them to the list."},
      {connection_controls::kAdd, "Manually add a serial connection to the list."},
      {connection_controls::kRemove, "Remove the selected connection from the list."},
      {connection_controls::kConnect, "Connect to, and show, the selected connection."},
      {connection_controls::kShow, "Show the selected connection in the main window."},
      {connection_controls::kClose, "Close this window."},
      {connection_controls::kRate, "Select the baudrate to use."},
      {connection_controls::kFlowControl, "Select the flow control method to use."},
      {connection_controls::kForcePVersion,
       "Select the protocol version to enforce. (The node might require a restart)."},
      {connection_controls::kProtocolID,
       "The Protocol ID used in the MAC header of the Ethernet frame (hex or decimal), default "
       "0xBABE."},
      {connection_controls::kGatewayID,
       "The ID of the gateway of which to accept data (0 or empty for first detected gateway)."},
      {connection_controls::kBlePayload, "The maximum payload size of the BLE messages."},
      {connection_controls::kUseLogThread, "Use a separate thread for writing the logfile."},
      {connection_controls::kReliableUnrouted,
       "Send unrouted messages (for device connected directly to PC) reliable."},
      {connection_controls::kReconnect,
       "Interval in seconds after which to automatically try to reconnect after an error, 0 to "
       "disable."},
      {connection_controls::kKeepAlive,
       "Interval in seconds for broadcasting a ping-message, 0 to disable. If 3 pings have no "
       "response, the connection is closed."},
  };
  std::vector<std::pair<wxWindow*, const char*>> found;
  for (const auto& row : rows) found.emplace_back(look.Find<wxWindow>(row.control), row.tooltip);
  // Either all tips are set or none. The one for Connect lasts until the next UpdateButtons, which
  // replaces it with a text for the port's state.
  if (!look.Complete("InitializeTooltips")) return;
  for (const auto& [window, tooltip] : found) window->SetToolTip(tooltip);
}

// Reading can also write: a port without settings gets new ones, stored in the frame's table. They
// are built from the port info, so ports_ should hold the port before the first call.
velmora::ConnectionSettings& ConnectionDialog::GetConnectionSettings(const wxString& port) {
  auto& connections = frame_->GetSettings().connections;
  auto it = connections.find(port);
  if (it == connections.end())
    it = connections.emplace(port, connection_rules::NewPortSettings(GetPortInfo(port))).first;
  return it->second;
}

wxString ConnectionDialog::GetPortDescription(const wxString& port) {
  return connection_rules::PortDescription(GetPortInfo(port));
}

wxString ConnectionDialog::GetPortMacAddress(const wxString& port) const {
  return connection_rules::PortMacAddress(GetPortInfo(port));
}

// An unknown port yields an empty PortInfo, whose name is empty too, rather than an error.
PortInfo ConnectionDialog::GetPortInfo(const wxString& port) const {
  const auto it = ports_.find(port);
  return it == ports_.end() ? PortInfo{} : it->second;
}

wxString ConnectionDialog::GetListSelection() const {
  if (!list_) return wxString();
  // The list is single-selection, so the first selected row is the only one. An empty result means
  // that nothing is selected or that there is no list.
  const long row = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  return row < 0 ? wxString() : list_->GetItemText(row, kColumnPort);
}

void ConnectionDialog::OnListSelected(wxListEvent& event) {
  ControlLookup look(this, "Connection",
                     [this](int level, const wxString& text) { Post(level, text); });
  const ConnectionAdvancedControls c = FindConnectionAdvancedControls(look);
  auto* book = look.Find<wxSimplebook>(connection_controls::kAdvancedBook);
  if (!look.Complete("OnListSelected")) return;
  const wxString port = list_->GetItemText(event.GetIndex(), kColumnPort);
  if (port.empty()) {
    UpdateButtons();
    return;
  }
  velmora::ConnectionSettings& settings = GetConnectionSettings(port);
  connection_rules::NameLink(settings, GetPortInfo(port));
  const auto controls = connection_rules::ControlsFromSettings(settings);
  // Page 0 holds the rate, flow control and protocol version, page 1 the protocol and gateway IDs,
  // and page 2 the BLE payload. With another value the book stays on its page and only the shared
  // controls below are loaded.
  switch (controls.page) {
    case 0:
      book->SetSelection(0);
      c.rate->SetStringSelection(controls.rate);
      c.flow->SetSelection(controls.flowControl);
      c.version->SetSelection(controls.protocolVersion);
      break;
    case 1:
      book->SetSelection(1);
      // ChangeValue sends no text event, unlike SetValue, so filling the fields does not look like
      // typing.
      c.protocol->ChangeValue(controls.protocolID);
      c.gateway->ChangeValue(controls.gatewayID);
      break;
    case 2:
      book->SetSelection(2);
      c.payload->ChangeValue(controls.payload);
      break;
    default: break;
  }
  c.logThread->SetValue(controls.logThread);
  c.reliable->SetValue(controls.reliableUnrouted);
  c.reconnect->ChangeValue(controls.reconnect);
  c.keepAlive->ChangeValue(controls.keepAlive);
  UpdateButtons();
}

// Not limited to serial ports: it reads all advanced controls and leaves it to StoreControls to
// put them into the port's settings. Returns false, with nothing stored, when a control is missing
// or the port is empty.
bool ConnectionDialog::StoreSerialSettings(const wxString& port) {
  ControlLookup look(this, "Connection",
                     [this](int level, const wxString& text) { Post(level, text); });
  const ConnectionAdvancedControls c = FindConnectionAdvancedControls(look);
  if (!look.Complete("StoreSerialSettings") || port.empty()) return false;
  connection_rules::AdvancedControls controls;
  controls.rate = c.rate->GetStringSelection();
  controls.flowControl = c.flow->GetSelection();
  controls.protocolVersion = c.version->GetSelection();
  controls.protocolID = c.protocol->GetValue();
  controls.gatewayID = c.gateway->GetValue();
  controls.payload = c.payload->GetValue();
  controls.reconnect = c.reconnect->GetValue();
  controls.keepAlive = c.keepAlive->GetValue();
  controls.logThread = c.logThread->GetValue();
  controls.reliableUnrouted = c.reliable->GetValue();
  velmora::ConnectionSettings& settings = GetConnectionSettings(port);
  connection_rules::StoreControls(controls, settings, GetPortInfo(port),
                                  frame_->GetSettings().plotUpdateBuffer);
  // Written back from the values as StoreControls left them, so the fields agree with what it made
  // of the input. The two IDs are refreshed only for an Ethernet port.
  if (settings.GetConnectionType() == velmora::ConnectionType::Ethernet) {
    c.protocol->ChangeValue(controls.protocolID);
    c.gateway->ChangeValue(controls.gatewayID);
  }
  c.reconnect->ChangeValue(controls.reconnect);
  c.keepAlive->ChangeValue(controls.keepAlive);
  Refresh();
  return true;
}

// One button for both directions: a connected port is stopped and a closed one started. In other
// states, such as connecting, the press is ignored.
void ConnectionDialog::OnButtonConnect(wxCommandEvent&) {
  const wxString port = GetListSelection();
  if (port.empty()) return;
  PortStates states(frame_->GetSettings().portStates);
  const int32_t state = states.Get(port);
  if (state == PortStates::kConnected) {
    StopConnection(port);
    return;
  }
  if (state != PortStates::kClosed) return;
  // Stored before the sorting update below, which may select the row again and so reload the
  // controls from the settings; edits not yet stored would be lost.
  if (!StoreSerialSettings(port)) return;
  // Key 0 holds the available mark, so passing it back leaves the mark unchanged.
  UpdateListItem(port, sortKeys_[port][0] == 1, true);
  // Shown once it opens (StatusUpdate): a port that fails to open must not
  // take the main window from the one it shows.
  showWhenOpened_ = port;
  StartConnection(port);
  // The state is read anew after the start. If the port is not connecting, the wish to show it is
  // dropped, or it would linger until some later opening. The name is compared because
  // StatusUpdate may already have cleared it.
  if (PortStates(frame_->GetSettings().portStates).Get(port) != PortStates::kConnecting &&
      showWhenOpened_ == port)
    showWhenOpened_.clear();
}

// Used by the button and by start-up. A busy port is only reported, a refused path never reaches
// the library, and otherwise the library is asked. The column, the buttons and the keep-awake are
// updated after each of these outcomes.
void ConnectionDialog::StartConnection(const wxString& port) {
  velmora::ConnectionSettings& settings = GetConnectionSettings(port);
  connection_rules::NameLink(settings, GetPortInfo(port));
  const wxString name = DisplayName(port);
  PortStates states(frame_->GetSettings().portStates);
  const wxString busy = states.BusyVerb(port);
  if (!busy.empty()) {
    Post(0, wxString::Format("Already %s %s", busy, name));
  } else if (settings.GetConnectionType() == velmora::ConnectionType::Serial &&
             connection_rules::IsRefusedSerialPath(port)) {
    // The serial link opens whatever path it is given: a regular file or a
    // fifo would take the node's frames. A missing path still goes to the
    // library, which reports it and reconnects once the device is back.
    VM_LOG(0,
           L"ConnectionDialog: not a device: " << velmora::utils::textForLog(port.ToStdWstring()));
    Post(0, wxString::Format("Error connecting to %s.", name));
  } else if (velmora::ConnectionUpdate(settings)) {
    // Set only once the library accepted the request; a refused one is not marked as connecting.
    states.SetConnecting(port);
    // The shown port's old nodes and plots go; another port's stay shown.
    if (port == frame_->GetSelectedPort()) frame_->ResetNodeData(true);
  } else {
    Post(0, wxString::Format("Error connecting to %s.", name));
  }
  UpdateConnectedColumn(port);
  if (port == GetListSelection()) UpdateButtons();
  UpdateKeepAwake();
}

// Marks the port as disconnecting, not closed. The outcome is left to StatusUpdate, which also
// checks the keep-awake again.
void ConnectionDialog::StopConnection(const wxString& port) {
  if (port.empty()) return;
  velmora::ConnectionRemove(port.ToStdWstring());
  PortStates(frame_->GetSettings().portStates).SetDisconnecting(port);
  frame_->UpdateToolbar();
  UpdateConnectedColumn(port);
  if (port == GetListSelection()) UpdateButtons();
}

// Takes in the report that a port opened or closed. A replay has the prefix "log:" and only gets a
// message, while other ports go through PortStates, which decides on the message and on whether
// the connection is removed.
void ConnectionDialog::StatusUpdate(const wxString& port, bool opened, const wxString& message) {
  if (port.StartsWith("log:")) {
    // Mid(4) cuts the four characters of the prefix, so "log:run1" is reported as 'run1'.
    Post(2, wxString::Format("Replay of '%s' %s.", port.Mid(4), opened ? "started" : "stopped"));
  } else {
    PortStates states(frame_->GetSettings().portStates);
    const auto report = states.Apply(port, opened, message, DisplayName(port));
    if (report.opened) {
      GetConnectionSettings(port).lastOpened =
          velmora::utils::timeToString(std::time(nullptr), L"%F %T", true);
    }
    Post(report.level, report.message);
    if (report.removeConnection) velmora::ConnectionRemove(port.ToStdWstring());
    // Forgotten at the port's first report, whatever the result. A port that fails now and opens
    // on a later reconnect therefore does not take over the main window.
    if (port == showWhenOpened_) {
      showWhenOpened_.clear();
      if (report.opened) frame_->SelectPort(GetPortInfo(port), false);
    }
  }
  UpdateConnectedColumn(port);
  if (port == GetListSelection()) UpdateButtons();
  UpdateKeepAwake();
}

// Compares whether any port is active with whether the keep-awake is held, so that taking and
// releasing stay paired across several ports. The flag changes even without a keepAwake_ object,
// which keeps the steps the same.
void ConnectionDialog::UpdateKeepAwake() {
  const bool active = PortStates(frame_->GetSettings().portStates).AnyActive();
  switch (KeepAwakeStepFor(active, keepAwakeHeld_)) {
    case KeepAwakeStep::Take:
      if (keepAwake_) keepAwake_->Take();
      keepAwakeHeld_ = true;
      break;
    case KeepAwakeStep::Release:
      if (keepAwake_) keepAwake_->Release();
      keepAwakeHeld_ = false;
      break;
    case KeepAwakeStep::None: break;
  }
}

void ConnectionDialog::OnButtonAdd(wxCommandEvent&) {
  const wxString port = Prompter::AskText("Fill in the port name that should be added to the list.",
                                          "Add a port...", wxString());
  if (port.empty() || !list_) return;
  // Stored before UpdateListItem, which builds a new port's settings from it. For a port already
  // listed, this replaces the known description with an empty one, and the existing row is used
  // again.
  ports_[port] = PortInfo{port, wxString(), 0, 0};
  const long row = UpdateListItem(port, false, true);
  if (row >= 0) {
    // Selecting the row also runs OnListSelected, which loads the new port's settings into the
    // advanced controls.
    list_->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                        wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    list_->EnsureVisible(row);
  }
  // Listed here only: the main window shows it once it opened.
}

// Removes the selected port's row, sort keys, settings and state, provided that its state allows
// it.
void ConnectionDialog::OnButtonRemove(wxCommandEvent&) {
  const wxString port = GetListSelection();
  if (port.empty()) return;
  PortStates states(frame_->GetSettings().portStates);
  if (!states.MayRemove(port)) return;
  const long row = FindRow(port);
  if (row >= 0) {
    list_->DeleteItem(row);
    // The rows below have moved up: after deleting row 2, the port from row 3 is in row 2.
    IndexRows();
  }
  FitListColumns();
  sortKeys_.erase(port);
  // ports_ keeps its entry, so the description stays known. A later search that finds the port
  // lists it again with new settings.
  frame_->GetSettings().connections.erase(port);
  states.Erase(port);
  UpdateButtons();
}

void ConnectionDialog::OnButtonShow(wxCommandEvent&) {
  const wxString port = GetListSelection();
  if (!port.empty()) frame_->SelectPort(GetPortInfo(port), false);
}

void ConnectionDialog::OnButtonClose(wxCommandEvent&) { Hide(); }

void ConnectionDialog::OnListDeselected(wxListEvent&) { UpdateButtons(); }

// A wxListEvent is also a wxCommandEvent, so activating a row can go straight to the Show button's
// handler.
void ConnectionDialog::OnListActivated(wxListEvent& event) { OnButtonShow(event); }

void ConnectionDialog::OnCollapsiblePaneChanged(wxCollapsiblePaneEvent& event) {
  // The pane does not resize the window itself: opened in a window of the
  // same height it took the list's room, down to one row. The window grows
  // by what the pane takes (within the screen) and gives it back when the
  // pane closes.
  auto* panel = FindLayoutControl<wxPanel>(this, connection_controls::kListPanel);
  // Measured before Layout, which is what lets the opened pane take room from the list.
  const int listBefore = panel ? panel->GetSize().y : 0;
  Layout();
  if (!panel) return;
  if (!event.GetCollapsed()) {
    // A list that shrinks from 300 to 120 gives 180, so a window 400 high grows to 580. If the
    // largest opening height is 500, it grows by 100 only.
    const int taken = listBefore - panel->GetSize().y;
    if (taken <= 0) return;
    const wxSize size = GetSize();
    const int height = std::min(size.y + taken, LargestOpeningSize(this).y);
    // The growth actually gained is kept, not the growth wanted, so that closing the pane takes
    // back the same amount.
    advancedGrowth_ = height - size.y;
    SetSize(size.x, height);
    KeepOnScreen(this);
  } else if (advancedGrowth_ > 0) {
    const wxSize size = GetSize();
    // The user may have made the window smaller in the meantime, so the minimum height limits the
    // shrinking.
    SetSize(size.x, std::max(GetMinSize().y, size.y - advancedGrowth_));
    advancedGrowth_ = 0;
  }
  Layout();
}

void ConnectionDialog::ShowAvailableConnections(wxCommandEvent&) {
  // Passes true so that this search, asked for by the user, may warn about a missing driver; the
  // automatic ones pass false.
  const auto found = RefreshAvailablePorts(true);
  const wxString text = connection_rules::AvailableConnectionsText(
      found, frame_->GetSettings().showNetworkAdapters, [] {
        bool available = false;
        bool adapters = false;
        velmora::GetPcapAvailable(available, adapters);
        return std::make_pair(available, adapters);
      });
  Prompter::Ask(text, "Available Connections", wxOK | wxCENTRE);
}
