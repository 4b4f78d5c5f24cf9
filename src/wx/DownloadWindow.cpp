/*
 * Shows the files in a node's flash memory and lets the user download, stop, format and export
 * them. Selecting a node asks for its status; a status that calls for a listing leads to a close
 * and a list request, and the list replies fill the node's record in nodes_, from which the rows
 * are made. Replies and progress update the record of the port and node they name, but the list
 * and memory texts are redrawn for the selected node alone. Rows carry ids that index rowNames_
 * and rowKeys_ and stay valid when sorting moves the rows.
 */
#include "wx/DownloadWindow.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/infobar.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <ctime>

#include "data/VelmoraCommands.h"
#include "data/command/FlashCommands.h"
#include "dll/DebugLog.h"
#include "dll/VelmoraLongOps.h"
#include "wx/ControlLookup.h"
#include "wx/ConvertDialog.h"
#include "wx/DialogFit.h"
#include "wx/DialogInfoBar.h"
#include "wx/LogFileControls.h"
#include "wx/Prompter.h"
#include "wx/RaiseWindow.h"
#include "wx/SensorSettingsBase.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/VelmoraStudioFrames.h"
#include "wx/controls/wxCheckedListCtrl.h"
#include "wx/download/DownloadFrame.h"
#include "wx/download/DownloadLayout.h"
#include "wx/download/DownloadQueue.h"
#include "wx/shell/PortStates.h"

namespace dl_layout = download_layout;
using download_rules::NodeFlashInfo;

namespace {

// The layout's names are not passed as C strings but with their length, so they need no
// terminating zero.
int DownloadControlId(const XrcControl& control) {
  return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
}

int64_t DownloadNow() { return static_cast<int64_t>(std::time(nullptr)); }

// Rows by their places in the last sort (sortData: the places by row index);
// a row without one goes last.
int wxCALLBACK CompareDownloadPlaces(wxIntPtr first, wxIntPtr second, wxIntPtr sortData) {
  const auto& places = *reinterpret_cast<const std::vector<long>*>(sortData);
  const auto place = [&places](wxIntPtr row) {
    const auto index = static_cast<size_t>(row);
    // With places {2, 0, 1} the rows are shown in the order 1, 2, 0. A row index of 3 or more gets
    // place 3, behind them all, and a negative one becomes a huge size_t and ends there too.
    return index < places.size() ? places[index] : static_cast<long>(places.size());
  };
  const long a = place(first);
  const long b = place(second);
  return a < b ? -1 : (a > b ? 1 : 0);
}

// The menu entries of the format button's choice.
constexpr int kDownloadFormatFat16 = wxID_HIGHEST + 1;
// Both ids lie above the stock range; the constructor binds them on the dialog, which is where
// PopupMenu delivers the choice.
constexpr int kDownloadFormatFat32 = wxID_HIGHEST + 2;

}  // namespace

// The empty port is meant here: it asks for the downloads of all ports, which Active takes care
// never to do.
bool DownloadDialog::IsDownloadActive() { return !velmora::DownloadFlashGetActive(L"", 0).empty(); }

DownloadWindow::DownloadWindow(VelmoraStudio* window)
    : DownloadWindow(MainWindowDownloadFrame(window)) {}

// frame_ is set before the body runs, because the body asks it for the parent and the settings,
// and Lookup reports missing controls through it.
DownloadWindow::DownloadWindow(std::unique_ptr<DownloadFrame> frame) : frame_(std::move(frame)) {
  wxWindow* parent = frame_->Window();
  // If the layout can't be loaded, an empty dialog is still created, so the object is a real
  // window; the lookups below then find nothing and the constructor ends at its Complete check.
  if (!wxXmlResource::Get()->LoadDialog(this, parent, dl_layout::kObject))
    Create(parent, wxID_ANY, "Download");
  VelmoraStudioConfig& settings = frame_->GetSettings();
  ControlLookup look = Lookup();
  wxWindow* placeholder = settings.infobarOnTop ? look.Find<wxWindow>(dl_layout::kInfoBarTop)
                                                : look.Find<wxWindow>(dl_layout::kInfoBarBottom);
  auto* dest = look.Find<wxTextCtrl>(dl_layout::kDest);
  auto* list = look.Find<wxListCtrl>(dl_layout::kList);
  auto* exist = look.Find<wxChoice>(dl_layout::kExist);
  auto* convert = look.Find<wxCheckBox>(dl_layout::kConvert);
  auto* useDate = look.Find<wxCheckBox>(dl_layout::kUseDate);
  auto* refresh = look.Find<wxBitmapButton>(dl_layout::kRefresh);
  auto* convertSettings = look.Find<wxBitmapButton>(dl_layout::kConvertSettings);
  // Nothing is bound or filled unless the controls looked up above are all there; the code below
  // uses the pointers without further checks.
  if (!look.Complete("Constructor")) return;

  BindFirstShowFit(this, {});
  Bind(wxEVT_SHOW, &DownloadWindow::OnShow, this);
  Bind(wxEVT_CLOSE_WINDOW, &DownloadWindow::OnCloseWindow, this);
  const auto button = [this](const XrcControl& control,
                             void (DownloadWindow::*handler)(wxCommandEvent&)) {
    // Bound on the dialog by id, since command events travel up from the button to its parents;
    // the button itself need not be looked up.
    Bind(wxEVT_BUTTON, handler, this, DownloadControlId(control));
  };
  button(dl_layout::kClose, &DownloadWindow::OnButtonClose);
  button(dl_layout::kStart, &DownloadWindow::OnButtonDownloadStart);
  button(dl_layout::kStop, &DownloadWindow::OnButtonDownloadStop);
  button(dl_layout::kFormat, &DownloadWindow::OnButtonFormat);
  button(dl_layout::kRefresh, &DownloadWindow::OnButtonRefresh);
  button(dl_layout::kDestButton, &DownloadWindow::OnButtonDownloadDest);
  button(dl_layout::kConvertSettings, &DownloadWindow::OnButtonConvertSettings);
  Bind(wxEVT_CHOICE, &DownloadWindow::OnNodeSelect, this, DownloadControlId(dl_layout::kNode));
  Bind(wxEVT_CHECKBOX, &DownloadWindow::OnCheckConvert, this,
       DownloadControlId(dl_layout::kConvert));
  list->Bind(wxEVT_LIST_ITEM_SELECTED, &DownloadWindow::OnListSelection, this);
  list->Bind(wxEVT_LIST_ITEM_DESELECTED, &DownloadWindow::OnListSelection, this);
  list->Bind(wxEVT_LIST_COL_CLICK, &DownloadWindow::OnColumnClicked, this);
  Bind(
      wxEVT_MENU, [this](wxCommandEvent&) { FormatFlash(download_rules::kFat16); },
      kDownloadFormatFat16);
  Bind(
      wxEVT_MENU, [this](wxCommandEvent&) { FormatFlash(download_rules::kFat32); },
      kDownloadFormatFat32);
  for (int column = 0; column < static_cast<int>(dl_layout::kColumns.size()); ++column) {
    list->InsertColumn(column, dl_layout::kColumns[static_cast<size_t>(column)],
                       wxLIST_FORMAT_LEFT);
  }
  // Has to follow the column insertion: SortRows passes the column count to the sort rule and sets
  // the arrow on a header. The list is still empty, so no rows move.
  SortList();

  // Only the placeholder of the configured side is passed on. Without an onHide the bar's button
  // dismisses it and fits the dialog again; a null result is allowed, and users of infoBar_ check
  // for it.
  infoBar_ = CreateInfoBar(this, settings.infobarOnTop ? placeholder : nullptr,
                           settings.infobarOnTop ? nullptr : placeholder, settings.infobarOnTop);

  // A download writes its file whole: appending is not offered.
  if (exist->GetCount() == static_cast<unsigned>(dl_layout::kExistEntries)) {
    // Deleted only while the choice has its full number of entries, so a layout that already lacks
    // one doesn't lose another.
    exist->Delete(dl_layout::kAppendEntry);
  }
  SetExistBehaviour(exist, settings.downloadExists);
  convert->SetValue(settings.downloadConvert);
  useDate->SetValue(settings.downloadUseFlashDate);
  // ChangeValue sets the text without sending a text event, unlike SetValue.
  dest->ChangeValue(settings.downloadDest);

  refresh->SetBitmap(frame_->GetBitmapBundle("view-refresh", {24, 24}, false), wxLEFT);
  refresh->SetBitmapDisabled(frame_->GetBitmapBundle("view-refresh", {24, 24}, true));
  convertSettings->SetBitmap(frame_->GetBitmapBundle("preferences-system-4", {16, 16}, false),
                             wxLEFT);
  convertSettings->SetBitmapDisabled(
      frame_->GetBitmapBundle("preferences-system-4", {16, 16}, true));

  InitializeTooltips();
  // From here on NodeSelected does its work; while the flag is set it returns at once, so no
  // request goes to a node from a half-built window.
  constructing_ = false;
}

DownloadWindow::~DownloadWindow() = default;

// Made anew by each method that needs controls. The reporting function captures this, so a lookup
// must not outlive the window.
ControlLookup DownloadWindow::Lookup() {
  return ControlLookup(this, "Download", [this](int level, const wxString& text) {
    frame_->AddStatusMessage(level, text);
  });
}

// Creates an empty record when the port or node has none yet, and returns a reference into nodes_.
// The reference ends when the record is erased, as on a refresh, a removed node or a closed port.
NodeFlashInfo& DownloadWindow::Record(const wxString& port, uint32_t node) {
  return nodes_[port][node];
}

// The reading counterpart of Record: it adds nothing to nodes_ and returns a copy, so later
// changes to the record don't show in it. An unknown port or node gives the Absent record, which
// is what NodeSelected shows before a node is chosen.
NodeFlashInfo DownloadWindow::FlashInfo(const wxString& port, uint32_t node) const {
  const auto onPort = nodes_.find(port);
  if (onPort == nodes_.end()) return NodeFlashInfo::Absent();
  const auto record = onPort->second.find(node);
  return record == onPort->second.end() ? NodeFlashInfo::Absent() : record->second;
}

std::vector<std::wstring> DownloadWindow::Active(const wxString& port, uint32_t node) const {
  // An empty port would ask for every port's downloads.
  if (port.empty()) return {};
  return velmora::DownloadFlashGetActive(port.ToStdWstring(), node);
}

wxString DownloadWindow::NodeName(uint32_t node, const wxString& port) {
  return frame_->GetNodeName(node, port, false);
}

// The leading :: is needed, as this member hides the free function of the same name. Without an
// info bar the call does nothing.
void DownloadWindow::ShowInfoMessage(const wxString& text, int flags) {
  ::ShowInfoMessage(infoBar_, this, text, flags);
}

void DownloadWindow::InitializeTooltips() {
  ControlLookup look = Lookup();
  const std::pair<const XrcControl*, const char*> tips[] = {
      {&dl_layout::kNode, "Select the node to show its flash files."},
      {&dl_layout::kRefresh, "Refresh the node list and request available files."},
      {&dl_layout::kConvertSettings, "Open the 'Export Logfiles' window"},
      {&dl_layout::kFormat, "Format the node's internal flash, removing all logfiles."},
      {&dl_layout::kList, "Select the file to download."},
      {&dl_layout::kDest,
       "Provide a filename for the downloaded file.\nUse '{no}' (or '%d') to automatically use "
       "the number of the flash file.\nUse '{date}' (or '%c') to automatically use the creation "
       "date of the flash file.\nUse '{name}' (or '%s') to automatically use the filename of the "
       "flash file.\nUse '{id}' (or '%i') to automatically use the node ID."},
      {&dl_layout::kDestButton, "Browse the filesystem."},
      {&dl_layout::kExist,
       "Select how to proceed when the filename is in use:\n - overwrite the file\n - add a "
       "number (_x) at the end of the filename\n - put the current local date and time in front "
       "of the filename\n - put the current UTC date and time in front of the filename"},
      {&dl_layout::kConvert, "Export the file after downloading."},
      {&dl_layout::kUseDate,
       "Use the creation date of the flash file as the creation date of the downloaded (and "
       "exported) file."},
      {&dl_layout::kStart, "Start downloading the selected file."},
      {&dl_layout::kStop, "Stop downloading the selected file."},
  };
  // found is filled in the order of tips, so one index pairs a window with its text. Gathering
  // first means that a missing control leaves all tooltips unset rather than some.
  std::vector<wxWindow*> found;
  for (const auto& [control, tip] : tips) found.push_back(look.Find<wxWindow>(*control));
  if (!look.Complete("InitializeTooltips")) return;
  for (size_t i = 0; i < found.size(); ++i) found[i]->SetToolTip(tips[i].second);
}

// --- showing, closing, refreshing ---------------------------------------------

void DownloadWindow::OnShow(wxShowEvent& event) {
  // Skipped so that other handlers of the show event, bound on the same window, get it as well.
  event.Skip();
  if (!event.IsShown()) return;
  // A default event has no button's id, so OnButtonRefresh takes this for a showing and keeps the
  // node's stored record; the refresh button itself drops it.
  wxCommandEvent notFromButton;
  OnButtonRefresh(notFromButton);
}

void DownloadWindow::OnCloseWindow(wxCloseEvent&) {
  // Not passed on: the dialog is only hidden, and the downloads go on.
  wxCommandEvent close;
  OnButtonClose(close);
}

void DownloadWindow::OnButtonClose(wxCommandEvent&) {
  // The window is hidden, not destroyed, so an old message would still be there at the next
  // showing.
  if (infoBar_) infoBar_->Dismiss();
  Hide();
}

// Serves both the refresh button and OnShow, told apart by the event's id. Either way it ends in
// NodeSelected, which clears the rows and asks the node for its status.
void DownloadWindow::OnButtonRefresh(wxCommandEvent& event) {
  const uint32_t node = GetDestID();
  if (node == download_rules::kNoNode) {
    // No node known: every node of the port is asked for its configuration,
    // which makes it known.
    CallAfter([this] {
      // Runs after the current event has been handled, and looks the sensor dialog up only then,
      // since there may be none. The event's int carries kNoNode in place of a single node.
      if (SensorConfigDialog* sensors = frame_->SensorDialog()) {
        wxCommandEvent all(wxEVT_BUTTON);
        all.SetInt(static_cast<int>(download_rules::kNoNode));
        sensors->OnButtonGetAll(all);
      }
    });
    UpdateNodeID(-1);
  } else if (event.GetId() == DownloadControlId(dl_layout::kRefresh)) {
    // With the record erased, NodeSelected starts from an empty one, so the list is built from the
    // node's new answers and not from files remembered earlier.
    const auto onPort = nodes_.find(frame_->GetSelectedPort());
    if (onPort != nodes_.end()) onPort->second.erase(node);
  }
  NodeSelected();
}

void DownloadWindow::OnButtonConvertSettings(wxCommandEvent&) { frame_->ShowConvertDialog(); }

void DownloadWindow::OnCheckConvert(wxCommandEvent& event) {
  frame_->GetSettings().downloadConvert = event.IsChecked();
}

void DownloadWindow::OnListSelection(wxListEvent&) { UpdateDownloadGUIItems(); }

// --- the conversation with a node ----------------------------------------------

void DownloadWindow::OnNodeSelect(wxCommandEvent&) { NodeSelected(); }

// Starts the view of the selected node afresh: empties the list, shows the Absent texts, asks for
// the status and then shows what the record already holds. Files known from an earlier visit
// therefore appear at once, before the node answers.
void DownloadWindow::NodeSelected() {
  if (constructing_) return;
  ControlLookup look = Lookup();
  auto* list = look.Find<wxListCtrl>(dl_layout::kList);
  if (!look.Complete("OnNodeSelect")) return;
  list->Enable();
  list->DeleteAllItems();
  // Row ids are positions in these containers, so they are emptied together with the list. A name
  // left in rowIds_ would make FillFileList skip that file, and an old width would keep a column
  // too wide.
  rowIds_.clear();
  rowKeys_.clear();
  rowNames_.clear();
  places_.clear();
  contentWidths_ = {};
  UpdateFlashInfo(NodeFlashInfo::Absent());
  const uint32_t node = GetDestID();
  if (node == download_rules::kNoNode) return;
  const wxString port = frame_->GetSelectedPort();
  NodeFlashInfo& record = Record(port, node);
  // A node that is downloading or formatting is not asked; its record is shown as it stands.
  if (Active(port, node).empty() && !record.formatting) {
    record.statusRequested = true;
    // A refusal is not shown: the state stays "Requesting info..." until a
    // status arrives.
    frame_->SendCommand(velmora::VelmoraCommands(std::make_shared<velmora::FlashStatusRequest>()),
                        node, port);
  }
  UpdateFlashInfo(record);
  FillFileList(record);
}

// Routes a reply by its type and then checks the class with dynamic_cast: a reply whose type and
// class disagree is dropped without a message. The local command keeps the object alive while the
// handlers use it.
void DownloadWindow::OnCommandUpdate(const wxString& port, uint32_t node,
                                     std::shared_ptr<velmora::VelmoraCommands> commands) {
  if (!commands) return;
  const auto command = commands->GetCommand();
  if (!command) return;
  switch (commands->GetType()) {
    case velmora::FlashStatus:
      if (const auto* status = dynamic_cast<const velmora::FlashStatusResponse*>(command.get()))
        OnStatusUpdate(port, node, *status);
      return;
    case velmora::FlashListEx:
      if (const auto* list = dynamic_cast<const velmora::FlashListExResponse*>(command.get()))
        OnListExUpdate(port, node, *list);
      return;
    case velmora::FlashFormat:
      if (const auto* format = dynamic_cast<const velmora::FlashFormatResponse*>(command.get()))
        OnFlashFormatUpdate(port, node, format->result, wxString(format->ToString()));
      return;
    default: VM_LOG(1, L"Unhandled CommandFlash=" << commands->ToString());
  }
}

void DownloadWindow::OnStatusUpdate(const wxString& port, uint32_t node,
                                    const velmora::FlashStatusResponse& response) {
  VM_LOG(3, L"OnStatusUpdate: port= " << port.ToStdWstring() << L", addrID=" << node
                                      << L", FlashStatusResponse=" << response.ToString());
  NodeFlashInfo& record = Record(port, node);
  // ApplyStatus changes the record and returns what is left to do, so the warning and the requests
  // below apply to nodes that are not selected too.
  const download_rules::StatusOutcome outcome = download_rules::ApplyStatus(record, response);
  if (outcome.fullnessWarning) {
    frame_->AddStatusMessage(
        1, wxString::Format("The Flash Memory of %s is filled for %d%%. Consider formatting it.",
                            NodeName(node, port), *outcome.fullnessWarning));
  }
  if (outcome.listFiles) {
    // The node takes the close and the listing only with a pause between
    // requests.
    wxMilliSleep(50);
    const wxString closeError = frame_->SendCommand(
        velmora::VelmoraCommands(std::make_shared<velmora::FlashCloseRequest>()), node, port);
    // A refused close is reported but doesn't end the sequence; the listing is requested all the
    // same.
    if (!closeError.empty())
      frame_->AddStatusMessage(0, "Unable to send close command: " + closeError);
    wxMilliSleep(50);
    auto listRequest = std::make_shared<velmora::FlashListExRequest>();
    listRequest->fromTime = 0;
    const wxString listError =
        frame_->SendCommand(velmora::VelmoraCommands(listRequest), node, port);
    if (!listError.empty())
      frame_->AddStatusMessage(0, "Unable to request file list: " + listError);
  }
  if (port == frame_->GetSelectedPort() && node == GetDestID()) UpdateFlashInfo(Record(port, node));
}

void DownloadWindow::OnListExUpdate(const wxString& port, uint32_t node,
                                    const velmora::FlashListExResponse& response) {
  VM_LOG(3, L"OnListExUpdate: port= " << port.ToStdWstring() << L", addrID=" << node
                                      << L", FlashListExResponse=" << response.ToString());
  NodeFlashInfo& record = Record(port, node);
  // A listing arrives in several replies. Each is merged into the record with the current time,
  // the same clock that UpdateTimeouts passes when it looks for listings that have stalled.
  const download_rules::ListOutcome outcome =
      download_rules::ApplyListChunk(record, response.flashFile, DownloadNow());
  if (outcome.maxFilesError) {
    frame_->AddStatusMessage(
        0, wxString::Format(
               "The Flash Memory of %s is full (maximum number of files). Consider formatting it.",
               NodeName(node, port)));
  }
  if (port == frame_->GetSelectedPort() && node == GetDestID()) {
    if (outcome.show) {
      UpdateFlashInfo(record);
      FillFileList(record);
    }
    // A reply that is not shown at once leaves its files in the record and sets this flag; the
    // next UpdateTimeouts, at most about a second later, adds the rows. Several replies within
    // that second thus cost one filling, and a reply that is shown clears the flag.
    refreshPending_ = !outcome.show;
  }
}

void DownloadWindow::UpdateTimeouts() {
  bool changed = false;
  const int64_t now = DownloadNow();
  for (auto& [port, records] : nodes_) {
    for (auto& [node, record] : records)
      changed = download_rules::EndStalledListing(record, now) || changed;
  }
  if (!refreshPending_ && !changed) return;
  refreshPending_ = false;
  const wxString port = frame_->GetSelectedPort();
  const uint32_t node = GetDestID();
  if (port.empty() || node == download_rules::kNoNode) return;
  NodeFlashInfo& record = Record(port, node);
  // A pending refresh alone adds rows. The state and memory texts are redrawn when a listing was
  // ended, on whichever node, because ending it changes its record.
  if (changed) UpdateFlashInfo(record);
  FillFileList(record);
}

// --- formatting ----------------------------------------------------------------

void DownloadWindow::OnButtonFormat(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* format = look.Find<wxButton>(dl_layout::kFormat);
  if (!look.Complete("OnButtonFormat")) return;
  const wxString port = frame_->GetSelectedPort();
  const uint32_t node = GetDestID();
  if (port.empty() || node == download_rules::kNoNode) return;
  // Only an expert (mode 2) whose node has reported a non-zero status version may choose the file
  // system. Everyone else goes straight to FAT32 without a menu.
  if (frame_->GetUserMode() == 2 && Record(port, node).statusVersion != 0) {
    wxMenu menu;
    menu.Append(kDownloadFormatFat16, "FAT16");
    menu.Append(kDownloadFormatFat32, "FAT32");
    // The button may sit inside a panel, so its position goes through screen coordinates to the
    // dialog's own, which PopupMenu expects. A button at (20, 300) with a height of 30 opens the
    // menu at (20, 330).
    const wxPoint below =
        ScreenToClient(format->GetScreenPosition()) + wxPoint(0, format->GetSize().GetHeight());
    PopupMenu(&menu, below);
    return;
  }
  FormatFlash(download_rules::kFat32);
}

// Reached from the button or from either menu entry. It refuses while the node has downloads or is
// already formatting, and asks the user before it marks the record and sends the command; the
// node's answer comes back through OnFlashFormatUpdate.
void DownloadWindow::FormatFlash(uint32_t code) {
  ControlLookup look = Lookup();
  auto* state = look.Find<wxStaticText>(dl_layout::kState);
  if (!look.Complete("OnButtonFormat")) return;
  const wxString port = frame_->GetSelectedPort();
  const uint32_t node = GetDestID();
  if (port.empty() || node == download_rules::kNoNode) return;
  const wxString name = NodeName(node, port);
  if (!Active(port, node).empty()) {
    ShowInfoMessage(wxString::Format("Can't format %s with downloads pending.", name),
                    wxICON_WARNING);
    return;
  }
  if (Record(port, node).formatting) {
    ShowInfoMessage(wxString::Format("%s is already formatting.", name), wxICON_WARNING);
    return;
  }
  if (Prompter::Ask(
          "This will remove all files on " + name + ". Are you sure you want to continue?",
          "Warning", wxYES_NO | wxICON_WARNING) != wxYES) {
    return;
  }
  state->SetLabel("Formatting...");
  // Looked up again rather than held as a reference across the question, because the port's
  // records can be erased while the prompt is open. The mark is set before the controls are
  // updated, since UpdateDownloadGUIItems reads it from the record.
  Record(port, node).formatting = true;
  UpdateDownloadGUIItems();
  frame_->SendFlashFormat(node, port, code);
  const wxString text = wxString::Format("Formatting %s...", name);
  ShowInfoMessage(text, wxICON_INFORMATION);
  frame_->AddStatusMessage(2, text);
}

void DownloadWindow::OnFlashFormatUpdate(const wxString& port, uint32_t node, bool success,
                                         const wxString& text) {
  VM_LOG(3, L"OnFlashFormatUpdate: port= " << port.ToStdWstring() << L", addrID=" << node
                                           << L", FlashFormatResponse=" << text.ToStdWstring());
  NodeFlashInfo& record = Record(port, node);
  // Read before the record is replaced: it tells an answer to a format started in this window from
  // one that was not. The latter still resets the record but shows no message.
  const bool wasFormatting = record.formatting;
  // The node's files and counters are gone with its file system.
  record = NodeFlashInfo{};
  if (!wasFormatting) return;
  const wxString message = wxString::Format("Formatting %s %s.", NodeName(node, port),
                                            success ? "successful" : "failed");
  frame_->AddStatusMessage(success ? 2 : 0, message);
  // The info bar is used for any node while the window is open, so the message names the node; the
  // status row above gets it even when the window is hidden.
  if (IsShown()) ShowInfoMessage(message, success ? wxICON_INFORMATION : wxICON_ERROR);
  // Must come after the reset: NodeSelected sends no status request while the record is marked as
  // formatting.
  if (port == frame_->GetSelectedPort() && node == GetDestID()) NodeSelected();
}

// --- downloads -----------------------------------------------------------------

std::vector<wxString> DownloadWindow::GetDownloadListSelection() {
  std::vector<wxString> names;
  ControlLookup look = Lookup();
  auto* list = look.Find<wxListCtrl>(dl_layout::kList);
  if (!look.Complete("GetDownloadListSelection")) return names;
  for (long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
       row = list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
    names.push_back(list->GetItemText(row, 0));
  }
  return names;
}

// Works in two stages: PlanDownloads turns the selection, the running downloads and the
// destination pattern into steps and failures, and the loop then carries the steps out. The
// controls are updated last, when the started downloads already count as active.
void DownloadWindow::OnButtonDownloadStart(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* dest = look.Find<wxTextCtrl>(dl_layout::kDest);
  auto* exist = look.Find<wxChoice>(dl_layout::kExist);
  auto* useDate = look.Find<wxCheckBox>(dl_layout::kUseDate);
  if (!look.Complete("OnButtonDownloadStart")) return;
  const std::vector<wxString> names = GetDownloadListSelection();
  const wxString port = frame_->GetSelectedPort();
  const uint32_t node = GetDestID();
  if (names.empty()) {
    UpdateDownloadGUIItems();
    return;
  }
  if (infoBar_) infoBar_->Dismiss();
  const velmora::DeviceInfo device = frame_->GetDeviceInfo(port, node);
  const download_queue::DestinationFile file{node, device.IsGateway(), GetExistBehaviour(exist)};
  const download_queue::DownloadPlan plan = download_queue::PlanDownloads(
      names, Active(port, node), dest->GetValue(), FlashInfo(port, node), file);
  // Marks the destination field red when the plan finds its path bad, and gives it back its
  // default colour otherwise.
  dest->SetBackgroundColour(plan.failure.badPath ? wxColour(255, 0, 0) : wxNullColour);
  Refresh();
  if (plan.storeSettings) {
    VelmoraStudioConfig& settings = frame_->GetSettings();
    settings.downloadDest = dest->GetValue();
    settings.downloadExists = file.existBehaviour;
    settings.downloadUseFlashDate = useDate->GetValue();
  }
  for (const download_queue::DownloadStep& step : plan.steps) {
    if (step.kind == download_queue::DownloadStep::Kind::Empty) {
      // An empty file is not transferred. It is passed to the normal progress handler in the same
      // "name:status" form as a real report, so the record and the row take the status by the
      // usual way.
      OnProgressUpdate(port, node, -1, step.remote + ":Empty file.");
      continue;
    }
    const bool started =
        velmora::DownloadFlashStart(port.ToStdWstring(), node, step.remote.ToStdWstring(),
                                    download_queue::DownloadWriterSettings(
                                        step.path, file.existBehaviour, useDate->GetValue()));
    VM_LOG(1, L"StartDownload source=" << port.ToStdWstring() << L", addrID=" << node << L", file="
                                       << step.remote.ToStdWstring() << L", success="
                                       << (started ? L"true" : L"false"));
  }
  // Shown after the loop, so the steps that the plan does contain are carried out even when it
  // also holds a failure.
  if (plan.failure.Failed()) ShowInfoMessage(plan.failure.messages, wxICON_ERROR);
  UpdateDownloadGUIItems();
}

void DownloadWindow::OnButtonDownloadStop(wxCommandEvent&) {
  const wxString port = frame_->GetSelectedPort();
  const uint32_t node = GetDestID();
  for (const wxString& name : GetDownloadListSelection()) {
    // Called for each selected name, running or not: the button is enabled as soon as one selected
    // file is running, so a mixed selection is normal here.
    const bool stopped = velmora::DownloadFlashStop(port.ToStdWstring(), node, name.ToStdWstring());
    VM_LOG(1, L"AbortDownload source=" << port.ToStdWstring() << L", addrID=" << node << L", file="
                                       << name.ToStdWstring() << L", success="
                                       << (stopped ? L"true" : L"false"));
  }
  UpdateDownloadGUIItems();
}

void DownloadWindow::OnButtonDownloadDest(wxCommandEvent&) {
  ControlLookup look(this, "DownloadDialog", [this](int level, const wxString& text) {
    frame_->AddStatusMessage(level, text);
  });
  auto* dest = look.Find<wxTextCtrl>(dl_layout::kDest);
  if (!look.Complete("OnButtonDownloadDest")) return;
  const wxFileName current(dest->GetValue());
  const wxString chosen =
      Prompter::AskSavePath(this, "Save as...", current.GetPath(), current.GetFullName(),
                            "Velmora Log File (*.vmlog)|*.vmlog;*.VMLOG|All Files (*.*)|*.*",
                            wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  // An empty path means that nothing was chosen, and the field stays as it is. A new path is not
  // stored in the settings here; that happens when a download is started with it.
  if (!chosen.empty()) {
    dest->ChangeValue(chosen);
    dest->SetBackgroundColour(wxNullColour);
  }
  Refresh();
  UpdateDownloadGUIItems();
}

// Handles a report in two parts. The record, the status message and the export are dealt with for
// whatever node the report names, so downloads go on properly when another node is selected or the
// window is hidden; the row is then updated only if that node is the one shown.
void DownloadWindow::OnProgressUpdate(const wxString& port, uint32_t node, int value,
                                      const wxString& text) {
  const download_queue::DownloadProgressText parts = download_queue::SplitDownloadProgress(text);
  NodeFlashInfo& record = Record(port, node);
  const bool changed = download_queue::ApplyProgress(record, parts.remote, parts.status, value);
  if (changed) {
    if (const auto message = download_queue::DownloadStateMessageFor(parts, NodeName(node, port)))
      frame_->AddStatusMessage(message->level, message->text);
    // Inside the check for a change, so a repeated report of the same state doesn't start a second
    // export.
    if (download_queue::ExportsAfter(parts.status, frame_->GetSettings().downloadConvert,
                                     wxFileExists(parts.local)))
      ExportAfterDownload(parts.local);
  }
  if (port != frame_->GetSelectedPort() || node != GetDestID()) return;
  ControlLookup look = Lookup();
  auto* list = look.Find<wxListCtrl>(dl_layout::kList);
  if (!look.Complete("OnProgressUpdate")) return;
  const long row = list->FindItem(-1, parts.remote);
  if (row == -1) return;
  const auto id = rowIds_.find(parts.remote);
  // The row's position in the list is not its index in rowKeys_ once the list has been sorted; the
  // id stored under the name is. Nothing is added to rowKeys_ before the pointer's last use.
  download_rules::FileListRow* keys =
      id == rowIds_.end() ? nullptr : &rowKeys_[static_cast<size_t>(id->second)];
  const wxString progress = download_rules::ProgressText(value);
  if (list->GetItemText(row, 3) != progress) {
    list->SetItem(row, 3, progress);
    // The sort works on the keys and not on the cell texts, so the key has to change together with
    // the cell, before SortList below.
    if (keys) keys->progress = value;
  }
  if (list->GetItemText(row, 4) != parts.status) {
    list->SetItem(row, 4, parts.status);
    if (keys) keys->hasStatus = !parts.status.empty();
  }
  // Progress or status may be the sorted column, so a report can move its row.
  SortList();
  if (changed) UpdateFlashInfo(Record(port, node));
}

void DownloadWindow::ExportAfterDownload(const wxString& local) {
  wxFileName file(local);
  file.MakeAbsolute();
  // Made absolute before it is queued, so the later call doesn't depend on the working directory.
  // The lambda keeps its own copy, as local is gone by the time it runs.
  const wxString path = file.GetFullPath();
  // Queued once more: the export starts after this report has been handled.
  CallAfter([this, path] {
    ConvertDialog* convert = frame_->Convert();
    if (!convert) return;
    if (frame_->GetSettings().autoOpenExportWindow) {
      // The conversion interface need not be a window; if the cast fails, the export starts
      // without raising one.
      if (auto* window = dynamic_cast<wxTopLevelWindow*>(convert)) RaiseWindow(window);
    }
    convert->StartConvert(path, false);
  });
}

// --- what the window shows -----------------------------------------------------

void DownloadWindow::UpdateDownloadGUIItems() {
  ControlLookup look = Lookup();
  auto* node = look.Find<wxChoice>(dl_layout::kNode);
  auto* format = look.Find<wxWindow>(dl_layout::kFormat);
  auto* start = look.Find<wxWindow>(dl_layout::kStart);
  auto* stop = look.Find<wxWindow>(dl_layout::kStop);
  auto* refresh = look.Find<wxWindow>(dl_layout::kRefresh);
  auto* list = look.Find<wxWindow>(dl_layout::kList);
  const std::array<wxWindow*, 7> destination{
      look.Find<wxWindow>(dl_layout::kDestLabel),  look.Find<wxWindow>(dl_layout::kDest),
      look.Find<wxWindow>(dl_layout::kDestButton), look.Find<wxWindow>(dl_layout::kExistLabel),
      look.Find<wxWindow>(dl_layout::kExist),      look.Find<wxWindow>(dl_layout::kUseDateLabel),
      look.Find<wxWindow>(dl_layout::kUseDate)};
  const std::array<wxWindow*, 2> convert{look.Find<wxWindow>(dl_layout::kConvertLabel),
                                         look.Find<wxWindow>(dl_layout::kConvert)};
  if (!look.Complete("UpdateDownloadGUIItems")) return;
  const wxString port = frame_->GetSelectedPort();
  const uint32_t id = GetDestID();
  // Read through FlashInfo, not Record, so that updating the controls never creates a record.
  const NodeFlashInfo record = FlashInfo(port, id);
  const std::vector<std::wstring> active = Active(port, id);
  download_rules::DownloadControlsInput in;
  in.connected = !port.empty() &&
                 PortStates(frame_->GetSettings().portStates).Get(port) == PortStates::kConnected;
  in.nodeSelected = id != download_rules::kNoNode;
  in.choiceHasEntries = node->GetCount() > 0;
  in.formatting = record.formatting;
  in.listing = record.listing;
  in.downloading = !active.empty();
  for (const wxString& name : GetDownloadListSelection()) {
    const bool running =
        std::find(active.begin(), active.end(), name.ToStdWstring()) != active.end();
    // Both flags can be true at once. With A running and B idle selected, B makes the selection
    // startable and A makes it stoppable.
    in.selectionStartable = in.selectionStartable || !running;
    in.selectionStoppable = in.selectionStoppable || running;
  }
  const download_rules::DownloadControls enabled = download_rules::ControlsFor(in);
  list->Enable(enabled.list);
  node->Enable(enabled.node);
  refresh->Enable(enabled.refresh);
  format->Enable(enabled.format);
  start->Enable(enabled.start);
  stop->Enable(enabled.stop);
  for (wxWindow* control : destination) control->Enable(enabled.destination);
  for (wxWindow* control : convert) control->Enable(enabled.convert);
}

// Shows a record's memory, file count and state. It may be given the Absent record, but the state
// text and the controls also depend on the node selected at that moment, so the choice has to be
// up to date first.
void DownloadWindow::UpdateFlashInfo(const NodeFlashInfo& record) {
  ControlLookup look = Lookup();
  auto* gauge = look.Find<wxGauge>(dl_layout::kGauge);
  auto* state = look.Find<wxStaticText>(dl_layout::kState);
  auto* used = look.Find<wxStaticText>(dl_layout::kMemoryUsed);
  auto* total = look.Find<wxStaticText>(dl_layout::kMemoryTotal);
  auto* files = look.Find<wxStaticText>(dl_layout::kFileCount);
  auto* panel = look.Find<wxPanel>(dl_layout::kInfoPanel);
  if (!look.Complete("OnNodeSelect")) return;
  const download_rules::MemoryTexts texts = download_rules::MemoryTextsFor(record);
  // Kept within the gauge's range, which SetValue requires: with a range of 100, a value of 130 is
  // shown as 100 and -1 as 0.
  gauge->SetValue(std::clamp(texts.gauge, 0, gauge->GetRange()));
  gauge->SetToolTip(texts.gaugeTooltip);
  used->SetLabel(texts.used);
  total->SetLabel(texts.total);
  files->SetLabel(texts.files);
  const wxString port = frame_->GetSelectedPort();
  state->SetLabel(
      download_rules::StateText(record, !nodeIds_.empty(), !Active(port, GetDestID()).empty()));
  UpdateDownloadGUIItems();
  // The texts' widths changed: the panel's sizer and the window's take them.
  panel->Layout();
  Layout();
  Refresh();
}

// Adds rows for the record's files that are not in the list yet and leaves existing rows alone;
// their progress and status are changed by OnProgressUpdate. It can therefore be called after each
// part of a listing. To build the list anew, NodeSelected empties it first.
void DownloadWindow::FillFileList(const NodeFlashInfo& record) {
  ControlLookup look = Lookup();
  auto* list = look.Find<wxListCtrl>(dl_layout::kList);
  if (!look.Complete("FillFileList")) return;
  bool appended = false;
  {
    wxWindowUpdateLocker freeze(list);
    for (const auto& [name, entry] : record.files) {
      // The next id is the number of names so far: with two rows the new one gets 2, the index at
      // which its name and keys are added below. The three must stay in step.
      const long id = static_cast<long>(rowNames_.size());
      // emplace fails for a name that already has a row, so a file is not listed twice, and a
      // skipped file uses up no id.
      if (!rowIds_.emplace(name, id).second) continue;
      const auto texts = download_rules::RowTexts(name, entry);
      const long row = list->InsertItem(list->GetItemCount(), texts[0]);
      for (int column = 1; column < download_rules::kColumnCount; ++column)
        list->SetItem(row, column, texts[static_cast<size_t>(column)]);
      // The id goes into the item data because that moves with the row when the list is sorted; it
      // is also what CompareDownloadPlaces receives.
      list->SetItemData(row, id);
      rowNames_.push_back(name);
      rowKeys_.push_back(download_rules::RowKeys(name, entry));
      // Only the new rows are measured: fitting the columns to every row at
      // each refresh would grow with the rows shown (bench_download_list).
      for (size_t column = 0; column < contentWidths_.size(); ++column)
        contentWidths_[column] =
            std::max(contentWidths_[column], list->GetTextExtent(texts[column]).x);
      appended = true;
    }
    if (appended) {
      for (int column = 0; column < download_rules::kColumnCount; ++column) {
        // Fits the header first, which gives the least width. The first three columns then grow to
        // their contents: a widest text of 140 gives 152, which replaces a header width of 90. The
        // columns from index 3 on keep the header's fit.
        list->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
        if (column < 3 && list->GetItemCount() > 0) {
          // As the list's own fit to its contents: the text and a margin.
          const int contents = contentWidths_[static_cast<size_t>(column)] + 12;
          list->SetColumnWidth(column, std::max(contents, list->GetColumnWidth(column)));
        }
      }
    }
  }
  // Outside the block, so the list is no longer frozen when it is sorted. Without new rows the
  // order is still right and no sort is needed.
  if (appended) SortList();
}

// Sorts again by the stored column. The false says that no header was clicked, so this can be
// called after each change to the rows.
void DownloadWindow::SortList() { SortRows(frame_->GetSettings().downloadSortCol, false); }

void DownloadWindow::OnColumnClicked(wxListEvent& event) {
  ControlLookup look = Lookup();
  auto* list = look.Find<wxListCtrl>(dl_layout::kList);
  if (!look.Complete("OnColumnClicked")) return;
  SortRows(event.GetColumn(), event.GetEventObject() == list);
}

// Common path for header clicks and for sorting again after changes. After the rule has accepted
// the call, the sort goes by the column and direction in the settings, not by the argument, so the
// order is the same when the window is next built.
void DownloadWindow::SortRows(int column, bool byUser) {
  ControlLookup look = Lookup();
  auto* list = look.Find<wxListCtrl>(dl_layout::kList);
  if (!look.Complete("OnColumnClicked")) return;
  VelmoraStudioConfig& settings = frame_->GetSettings();
  if (!download_rules::ApplyColumnClick(column, byUser, list->GetColumnCount(),
                                        settings.downloadSortCol, settings.downloadSortASC))
    return;
  // Item data holds each row's small index, where the keys (sizes, times)
  // would not fit the x86 build's 32-bit data; the comparison looks the
  // index's place up.
  places_ = download_rules::SortPlaces(rowKeys_, rowNames_, settings.downloadSortCol,
                                       settings.downloadSortASC);
  ShowSortArrow(list, settings.downloadSortCol, settings.downloadSortASC);
  // Sorting drops the list's selection: the selected files stay selected.
  const std::vector<wxString> selected = GetDownloadListSelection();
  list->SortItems(CompareDownloadPlaces, reinterpret_cast<wxIntPtr>(&places_));
  for (const wxString& name : selected) {
    const long row = list->FindItem(-1, name);
    if (row != -1) list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  }
}

// --- the node choice -----------------------------------------------------------

uint32_t DownloadWindow::GetDestID() {
  ControlLookup look = Lookup();
  auto* choice = look.Find<wxChoice>(dl_layout::kNode);
  if (!look.Complete("GetDestID")) return download_rules::kNoNode;
  const int selection = choice->GetSelection();
  if (selection < 0 || static_cast<size_t>(selection) >= nodeIds_.size())
    return download_rules::kNoNode;
  return nodeIds_[static_cast<size_t>(selection)];
}

void DownloadWindow::UpdateNodeID(int node) {
  ControlLookup look = Lookup();
  auto* choice = look.Find<wxChoice>(dl_layout::kNode);
  if (!look.Complete("UpdateNodeID")) return;
  const wxString port = frame_->GetSelectedPort();
  bool changed = false;
  // Without a port, or with a replayed log, there is no device to ask, so the choice is emptied.
  if (port.empty() || port.StartsWith("log:")) {
    // Read before the choice is cleared, since clearing drops the selection: losing a selected
    // node counts as a change, and an already empty choice does not.
    changed = choice->GetSelection() != wxNOT_FOUND;
    nodeIds_.clear();
    choice->Clear();
  } else {
    changed = frame_->UpdateNodeChoice(choice, nodeIds_, node, port);
  }
  choice->Enable(!nodeIds_.empty());
  // A hidden window sends no requests; OnShow refreshes it when it is opened.
  if (changed && IsShown()) NodeSelected();
}

void DownloadWindow::RemoveNodeID(int node) {
  ControlLookup look = Lookup();
  auto* choice = look.Find<wxChoice>(dl_layout::kNode);
  if (!look.Complete("RemoveNodeID")) return;
  const auto onPort = nodes_.find(frame_->GetSelectedPort());
  // The stored record goes even when the node is not in the choice, so a node that comes back
  // under the same number starts with an empty one.
  if (onPort != nodes_.end()) onPort->second.erase(static_cast<uint32_t>(node));
  const auto it = std::find(nodeIds_.begin(), nodeIds_.end(), static_cast<uint32_t>(node));
  if (it == nodeIds_.end()) return;
  // Entry and id are removed at the same position, the entry first, because the position is
  // computed from the iterator that erase invalidates. Removing one of them alone would shift the
  // later nodes to wrong ids.
  choice->Delete(static_cast<unsigned>(it - nodeIds_.begin()));
  nodeIds_.erase(it);
}

// A removal is carried out only for a real node on the selected port. Other news is taken for the
// selected port, or for any port when node is -1; node 17 appearing on another port is ignored.
void DownloadWindow::OnNodeUpdate(const wxString& port, int node, bool removed) {
  const wxString selected = frame_->GetSelectedPort();
  if (port == selected && node >= 0 && removed) {
    RemoveNodeID(node);
  } else if (port == selected || node == -1) {
    UpdateNodeID(node);
  }
}

void DownloadWindow::OnSerialUpdate(const wxString& port, bool open, bool statusChange) {
  // Closing a port forgets what its nodes reported, so after reopening they are asked afresh.
  // Without a status change the records are kept.
  if (statusChange && !open) nodes_.erase(port);
  if (port == frame_->GetSelectedPort()) UpdateNodeID(-1);
}
