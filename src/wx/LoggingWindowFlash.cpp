// The logging dialog's "Log to Flash" page: the node list of the selected
// port, the nodes' flash states and timers, and the start and stop of their
// on-board logging.
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/imaglist.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/wupdlock.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>

#include "wx/ControlLookup.h"
#include "wx/DialogInfoBar.h"
#include "wx/LoggingWindow.h"
#include "wx/SensorSettingsBase.h"
#include "wx/VelmoraStudio.h"
#include "wx/controls/wxCheckedListCtrl.h"
#include "wx/logging/LoggingLayout.h"

namespace logging_controls = logging_layout;

namespace {

// Shows the selected port's nodes in a checked list and sends start and stop commands to the
// checked ones. Commands go out through the main window, and the nodes' replies come back through
// FlashLoggingUpdate, which records them in flash_ before the row is redrawn from it. Check marks
// are saved to flash_ when the list is refilled, so CheckedNodesOf can still serve a port that is
// no longer shown. The list holds one port at a time, so updates for another port leave its rows
// alone.
enum FlashColumn { kColumnCheck, kColumnFlash, kColumnNode, kColumnTimer, kColumnSensors };

// This ID addresses all nodes at once when the state is requested, so it is left out wherever
// single nodes are listed or collected.
constexpr uint32_t kAllNodes = 0xffff;
const wxString kFlashMark = wxString::FromUTF8("\u25B6 ");

}  // namespace

void LoggingWindow::CreateFlashNodeList(wxWindow* panel) {
  flashNodeList_ = new wxCheckedListCtrl(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0,
                                         wxDefaultValidator, "listCtrl");
  panel->GetSizer()->Add(flashNodeList_, 1, wxEXPAND);
  panel->Layout();
  // Skipping the event lets the list do its own handling as well. The button update is posted
  // because the check marks are not yet final while the event is being handled.
  const auto changed = [this](wxListEvent& event) {
    event.Skip();
    // The list has taken the click in (a header click checks every row).
    CallAfter([this] { UpdateFlashStartStopButtons(); });
  };
  flashNodeList_->Bind(wxEVT_LIST_BEGIN_LABEL_EDIT, changed);
  flashNodeList_->Bind(wxEVT_LIST_END_LABEL_EDIT, changed);
  flashNodeList_->Bind(wxEVT_LIST_COL_CLICK, changed);
  // Both sizes stay 0 if the list has no small images, and the check column then gets width 0.
  // With images 16 pixels wide it gets 32.
  int imageWidth = 0;
  int imageHeight = 0;
  if (wxImageList* images = flashNodeList_->GetImageList(wxIMAGE_LIST_SMALL))
    images->GetSize(0, imageWidth, imageHeight);
  const int charWidth = flashNodeList_->GetCharWidth();
  // The columns must go in in the order of FlashColumn, since cells are later written by those
  // numbers.
  flashNodeList_->InsertCheckColumn(wxString(), 2 * imageWidth);
  flashNodeList_->InsertColumn(kColumnFlash, kFlashMark, 5 * charWidth);
  flashNodeList_->InsertColumn(kColumnNode, "NodeID", 13 * charWidth);
  flashNodeList_->InsertColumn(kColumnTimer, "Timer", 10 * charWidth);
  flashNodeList_->InsertColumn(kColumnSensors, "Logging Data From:", wxLIST_AUTOSIZE_USEHEADER);
  flashNodeList_->SetSortColumn(kColumnNode);
}

// Returns -1 if there is no list or no such node. Rows move when the list is sorted, so the number
// is good only until the next insert, delete or sort and should not be kept.
long LoggingWindow::FindNodeRow(uint32_t node) const {
  if (!flashNodeList_) return -1;
  for (long row = 0; row < flashNodeList_->GetItemCount(); ++row) {
    if (flashNodeList_->GetItemID(row) == node) return row;
  }
  return -1;
}

std::vector<uint32_t> LoggingWindow::GetCheckedNodes() {
  std::vector<uint32_t> checked;
  if (!flashNodeList_) return checked;
  for (long row = 0; row < flashNodeList_->GetItemCount(); ++row) {
    if (flashNodeList_->IsChecked(row)) checked.push_back(flashNodeList_->GetItemID(row));
  }
  const wxString port = frame_->GetSelectedPort();
  return GatewaysFirst(
      checked, [&](uint32_t node) { return frame_->GetDeviceInfo(port, node).IsGateway(); });
}

std::vector<uint32_t> LoggingWindow::CheckedNodesOf(const wxString& port) {
  // For the selected port the rows themselves are the truth, as marks changed since the last
  // refill are not yet in flash_.
  if (port == frame_->GetSelectedPort()) return GetCheckedNodes();
  // A port the list does not show: its nodes as they were checked when the
  // list last showed them.
  std::vector<uint32_t> checked;
  for (uint32_t node : frame_->GetNodeIDs(port)) {
    if (node != kAllNodes && flash_.RememberedCheck(port, node)) checked.push_back(node);
  }
  return GatewaysFirst(
      checked, [&](uint32_t node) { return frame_->GetDeviceInfo(port, node).IsGateway(); });
}

void LoggingWindow::OnButtonFlashStart(wxCommandEvent& event) {
  auto* useTimer = FindLayoutControl<wxCheckBox>(this, logging_controls::kFlashUseTimer);
  const std::string_view start = logging_controls::kFlashStart.name;
  const bool fromButton =
      event.GetId() == wxXmlResource::GetXRCID(wxString(start.data(), start.size()));
  // An event with any other ID than the start button's starts the nodes without a timer, whatever
  // the check box says.
  StartFlashLogging(frame_->GetSelectedPort(), fromButton && useTimer && useTimer->GetValue());
}

// The timer fields are read and kept even when withTimer is false or the port is empty; withTimer
// only decides whether a timer is started for the nodes. Nodes that already log or have no sensors
// are reported, and commands go to the nodes in the plan's start list.
void LoggingWindow::StartFlashLogging(const wxString& port, bool withTimer) {
  ControlLookup look(this, "Logging",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* useTimer = look.Find<wxCheckBox>(logging_controls::kFlashUseTimer);
  auto* hours = look.Find<wxSpinCtrl>(logging_controls::kFlashTimerHour);
  auto* minutes = look.Find<wxSpinCtrl>(logging_controls::kFlashTimerMin);
  auto* seconds = look.Find<wxSpinCtrl>(logging_controls::kFlashTimerSec);
  if (!look.Complete("OnButtonFlashStart")) return;
  VelmoraStudioConfig& settings = frame_->GetSettings();
  settings.flashTimerEnabled = useTimer->GetValue();
  // 1 hour, 1 minute and 5 seconds give 3600 + 60 + 5 = 3665. With all fields at 0 the sum is 0,
  // and an enabled timer is refused below.
  settings.flashTimerSeconds =
      hours->GetValue() * 3600 + minutes->GetValue() * 60 + seconds->GetValue();
  if (settings.flashTimerEnabled && settings.flashTimerSeconds < 1) {
    ShowInfoMessage("A minimum timer duration of 1 second is required!\n", wxICON_ERROR);
    return;
  }
  DismissInfoBar();
  if (port.empty()) return;
  const std::vector<uint32_t> nodes = CheckedNodesOf(port);
  if (nodes.empty()) {
    Post(1,
         "Unable to start Flash logging: No nodes selected. Check 'File -> Record -> Log to "
         "Flash'.");
    return;
  }
  auto& sensor = frame_->GetSensorConfigDialog();
  const FlashLoggingStates::StartPlan plan = flash_.PlanStart(
      port, nodes, [&](uint32_t node) { return frame_->GetDeviceInfo(port, node).IsGateway(); },
      [&](uint32_t node) { return sensor && !sensor->GetActiveSensorsText(port, node).empty(); });
  for (uint32_t node : plan.alreadyLogging)
    Post(1, wxString::Format("%s is already logging to flash.", NodeName(port, node, false)));
  if (!plan.noSensors.empty()) {
    wxString names;
    for (uint32_t node : plan.noSensors) {
      if (!names.empty()) names += ", ";
      names += NodeName(port, node, true);
    }
    Post(1, "The following nodes have no sensors configured to log to flash: " + names);
  }
  for (uint32_t node : plan.start) {
    // Commands go out in the plan's order, one node after the other. The node is not marked as
    // logging here.
    frame_->SendLoggingStart(node, port);
    if (withTimer) {
      frame_->StartFlashLogTimer(port, node, settings.flashTimerSeconds);
    } else {
      // Cancelling removes a timer left from an earlier run, which could otherwise end this
      // untimed log.
      frame_->CancelFlashLogTimer(port, node);
    }
  }
}

void LoggingWindow::OnButtonFlashStop(wxCommandEvent&) {
  StopFlashLogging(frame_->GetSelectedPort());
}

// PlanStop picks the nodes to stop from the checked ones. Each timer is cancelled along with its
// command, so it cannot fire later for a log started afterwards.
void LoggingWindow::StopFlashLogging(const wxString& port) {
  for (uint32_t node : flash_.PlanStop(port, CheckedNodesOf(port))) {
    frame_->SendLoggingStop(node, port);
    frame_->CancelFlashLogTimer(port, node);
  }
}

void LoggingWindow::OnCheckUseFlashTimer(wxCommandEvent& event) {
  ControlLookup look(this, "Logging",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* panel = look.Find<wxPanel>(logging_controls::kFlashTimerPanel);
  if (!look.Complete("OnCheckUseFlashTimer")) return;
  panel->Enable(event.IsChecked());
}

void LoggingWindow::OnPageChanged(wxBookCtrlEvent& event) {
  event.Skip();
  // Page 1 is the flash page; the other pages need no state from the nodes.
  if (event.GetSelection() != 1) return;
  const wxString port = frame_->GetSelectedPort();
  // A replayed file, whose port name starts with "log:", and a closed port have no nodes that
  // could answer.
  if (port.empty() || port.StartsWith("log:") || !IsConnected(port)) return;
  // If no row has the ID 0, these two calls change no cell but still refit the columns and refresh
  // the buttons.
  UpdateEnabledSensors(port, 0);
  UpdateFlashState(port, 0);
  // Every node's reply fills in its state.
  CallAfter([this, port] { frame_->SendLoggingState(kAllNodes, port); });
}

void LoggingWindow::FlashLoggingUpdate(const wxString& port, uint32_t node, bool success,
                                       bool logging, bool stateReply) {
  // The reply must be recorded first: the redraw posted below reads the state from flash_. The
  // report says what to log and whether the node's timer has to go.
  const FlashLoggingStates::Report report = flash_.Reply(port, node, success, logging, stateReply);
  if (!report.suffix.empty()) Post(report.level, NodeName(port, node, false) + report.suffix);
  if (report.cancelTimer) frame_->CancelFlashLogTimer(port, node);
  // The selection can change before the posted call runs; the two methods behind UpdateFlashNode
  // test the port again and then do nothing.
  if (port == frame_->GetSelectedPort())
    CallAfter([this, port, node] { UpdateFlashNode(port, node); });
}

void LoggingWindow::UpdateFlashNode(const wxString& port, uint32_t node) {
  UpdateEnabledSensors(port, node);
  UpdateFlashState(port, node);
}

void LoggingWindow::UpdateEnabledSensors(const wxString& port, uint32_t node) {
  if (port != frame_->GetSelectedPort() || !flashNodeList_) return;
  auto& sensor = frame_->GetSensorConfigDialog();
  const wxString sensors = sensor ? sensor->GetActiveSensorsText(port, node) : wxString();
  for (long row = 0; row < flashNodeList_->GetItemCount(); ++row) {
    if (flashNodeList_->GetItemID(row) == node)
      flashNodeList_->SetItem(row, kColumnSensors, sensors);
  }
  FitListColumns();
}

void LoggingWindow::UpdateFlashState(const wxString& port, uint32_t node) {
  if (port != frame_->GetSelectedPort()) return;
  const long row = FindNodeRow(node);
  // A node without a row changes no cell, but the columns and buttons are still brought up to
  // date.
  if (row != -1)
    flashNodeList_->SetItem(row, kColumnFlash, flash_.IsLogging(port, node) ? kFlashMark : " ");
  FitListColumns();
  UpdateFlashStartStopButtons();
}

// A value of 0 or less clears the cell. The columns are refitted only when the text appears or
// disappears, not at each tick, because fitting measures every column after the first.
void LoggingWindow::UpdateFlashTimer(const wxString& port, uint32_t node, int64_t seconds) {
  if (port != frame_->GetSelectedPort()) return;
  const long row = FindNodeRow(node);
  if (row == -1) {
    if (seconds <= 0) FitListColumns();
    return;
  }
  const bool wasEmpty = flashNodeList_->GetItemText(row, kColumnTimer).empty();
  flashNodeList_->SetItem(row, kColumnTimer,
                          seconds > 0 ? HoursMinutesSeconds(seconds) : wxString());
  if (seconds <= 0 || wasEmpty) FitListColumns();
}

void LoggingWindow::UpdateFlashStartStopButtons() {
  ControlLookup look(this, "Logging",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* start = look.Find<wxButton>(logging_controls::kFlashStart);
  auto* stop = look.Find<wxButton>(logging_controls::kFlashStop);
  if (!look.Complete("UpdateFlashStartStopButtons")) return;
  // The buttons depend on the check marks as well as on the flash states, so this has to be called
  // after a change to either.
  const FlashLoggingStates::Buttons buttons =
      flash_.ButtonStates(frame_->GetSelectedPort(), GetCheckedNodes());
  start->Enable(buttons.start);
  stop->Enable(buttons.stop);
}

// The order matters: the old rows' marks are saved under listPort_, then listPort_ moves to the
// new port, and only then are rows deleted or filled. Changing listPort_ first would file one
// port's marks under another. With rememberChecks false the marks on screen are not saved, and
// refilled rows take what was remembered before.
void LoggingWindow::UpdateNodeID(int node, bool rememberChecks) {
  if (!flashNodeList_) return;
  const wxString port = frame_->GetSelectedPort();
  // The rows are still those of the port the list showed last, which the
  // selection may just have left: their marks are that port's.
  for (long row = 0; rememberChecks && row < flashNodeList_->GetItemCount(); ++row)
    flash_.RememberCheck(listPort_, flashNodeList_->GetItemID(row), flashNodeList_->IsChecked(row));
  listPort_ = port;
  if (port.StartsWith("log:")) {
    // A replayed file has no nodes to log to their flash.
    flashNodeList_->DeleteAllItems();
    UpdateFlashStartStopButtons();
    return;
  }
  // The key is set before the cells are used further, because FindNodeRow and UpdateEnabledSensors
  // find a row by its ID.
  const auto fill = [&](long row, uint32_t id) {
    const velmora::DeviceInfo info = frame_->GetDeviceInfo(port, id);
    flashNodeList_->SetItemKey(row, static_cast<uint16_t>(id), info.GetNodeID(), info.IsGateway());
    flashNodeList_->SetItem(row, kColumnNode, NodeName(port, id, true));
  };
  const auto append = [&](uint32_t id) {
    const long row = flashNodeList_->InsertItem(flashNodeList_->GetItemCount(), wxString());
    fill(row, id);
    flashNodeList_->SetItem(row, kColumnFlash, flash_.IsLogging(port, id) ? kFlashMark : " ");
    flashNodeList_->Check(row, flash_.RememberedCheck(port, id));
    return row;
  };
  if (node == -1) {
    flashNodeList_->DeleteAllItems();
    for (uint32_t id : frame_->GetNodeIDs(port)) {
      if (id == kAllNodes) continue;
      append(id);
      UpdateEnabledSensors(port, id);
    }
  } else if (node >= 0 && static_cast<uint32_t>(node) != kAllNodes) {
    const auto id = static_cast<uint32_t>(node);
    const long row = FindNodeRow(id);
    if (row == -1) {
      append(id);
    } else {
      // A node already listed keeps its check mark and flash mark; just its key and name are
      // renewed.
      fill(row, id);
    }
  }
  const long count = flashNodeList_->GetItemCount();
  // If no row is selected, the last one is selected and focused. This happens before the sort, so
  // the row may end up elsewhere in the list.
  if (count > 0 && flashNodeList_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) == -1) {
    flashNodeList_->SetItemState(count - 1, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                 wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  }
  FitListColumns();
  // Sorting waits until all rows have their keys and names, and until no row number from above is
  // needed any more.
  flashNodeList_->Resort();
  UpdateFlashStartStopButtons();
}

void LoggingWindow::RemoveNodeID(uint32_t node) {
  const wxString port = frame_->GetSelectedPort();
  // The remembered state goes even if the node has no row. The port is the selected one, so
  // callers use this for nodes of the list shown.
  flash_.ForgetNode(port, node);
  const long row = FindNodeRow(node);
  if (row != -1) flashNodeList_->DeleteItem(row);
}

void LoggingWindow::FitListColumns() {
  // A hidden dialog is not measured.
  if (!IsShown() || !flashNodeList_) return;
  wxWindowUpdateLocker frozen(flashNodeList_);
  // The check column keeps the fixed width it was created with. For the others both automatic
  // widths are set in turn and read back, since the list reports a width only once it is applied:
  // content 80 and header 60 give 80. The lock keeps these trial widths from flickering on screen.
  for (int column = kColumnFlash; column < flashNodeList_->GetColumnCount(); ++column) {
    flashNodeList_->SetColumnWidth(column, wxLIST_AUTOSIZE);
    const int content = flashNodeList_->GetColumnWidth(column);
    flashNodeList_->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
    const int header = flashNodeList_->GetColumnWidth(column);
    flashNodeList_->SetColumnWidth(column, std::max(content, header));
  }
}

bool LoggingWindow::IsFlashLogging(const wxString& port, uint32_t node) {
  return flash_.IsLogging(port, node);
}
