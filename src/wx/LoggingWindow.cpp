/*
 * Runs the logging dialog's two pages. On the file page the form is read, checked and stored in
 * the settings, from which a start fills the port's writer settings and hands them to the library;
 * after a stop, a native log goes on to fill-loss or conversion. On the flash page the checked
 * nodes of a port get start or stop requests, and their replies update the flash states and the
 * list. The frame supplies the selected port, settings, timers and other dialogs. Controls are
 * looked up anew by most methods, which return early when one is missing. Work that must wait for
 * the current event goes through CallAfter.
 */
#include "wx/LoggingWindow.h"

#include <wx/aui/auibar.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/imaglist.h>
#include <wx/infobar.h>
#include <wx/panel.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/wupdlock.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <ctime>
#include <utility>

#include "dll/Velmora.h"
#include "wx/ControlLookup.h"
#include "wx/ConvertDialog.h"
#include "wx/DialogFit.h"
#include "wx/DialogInfoBar.h"
#include "wx/FillLossDialog.h"
#include "wx/LogFileControls.h"
#include "wx/Prompter.h"
#include "wx/RaiseWindow.h"
#include "wx/ResourceImages.h"
#include "wx/SensorSettingsBase.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/controls/wxCheckedListCtrl.h"
#include "wx/logging/LoggingFrame.h"
#include "wx/logging/LoggingLayout.h"
#include "wx/shell/PortStates.h"

namespace logging_controls = logging_layout;

namespace {

constexpr int kMinimumPageToolSize = 24;

// The name is passed with its length, because the view it comes from does not promise a
// terminating null.
int LoggingWindowId(const XrcControl& control) {
  return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
}

const wxColour kFieldError(255, 0, 0);

// The file page's settings controls; a missing one is reported by the
// lookup's Complete.
struct LoggingFileControls {
  wxTextCtrl* name;
  wxChoice* compression;
  wxChoice* exist;
  wxCheckBox* useTimer;
  wxSpinCtrl* hours;
  wxSpinCtrl* minutes;
  wxSpinCtrl* seconds;
  wxTextCtrl* description;
  wxCheckBox* useInterval;
  wxTextCtrl* interval;
  wxChoice* intervalType;
};

// The initializers fill the struct by position, so their order has to match the field order; two
// fields of the same control type that are swapped would still compile. Pointers may be null until
// the caller has checked look.Complete.
LoggingFileControls FindLoggingFileControls(ControlLookup& look) {
  return {look.Find<wxTextCtrl>(logging_controls::kFileName),
          look.Find<wxChoice>(logging_controls::kCompression),
          look.Find<wxChoice>(logging_controls::kExistBehaviour),
          look.Find<wxCheckBox>(logging_controls::kUseTimer),
          look.Find<wxSpinCtrl>(logging_controls::kTimerHour),
          look.Find<wxSpinCtrl>(logging_controls::kTimerMin),
          look.Find<wxSpinCtrl>(logging_controls::kTimerSec),
          look.Find<wxTextCtrl>(logging_controls::kDescription),
          look.Find<wxCheckBox>(logging_controls::kIntervalEnable),
          look.Find<wxTextCtrl>(logging_controls::kInterval),
          look.Find<wxChoice>(logging_controls::kIntervalType)};
}

// The values are column positions in the list, so they have to follow the order in which
// CreateFlashNodeList inserts the columns.
enum FlashColumn { kColumnCheck, kColumnFlash, kColumnNode, kColumnTimer, kColumnSensors };

// The broadcast address. It is used to ask all nodes for their state at once and is skipped
// wherever single nodes are listed.
constexpr uint32_t kAllNodes = 0xffff;
const wxString kFlashMark = wxString::FromUTF8("\u25B6 ");

}  // namespace

// Builds the dialog in a fixed order: find the controls, bind the handlers, create the info bar
// and node list, then load the settings into the controls. A missing control ends construction
// before anything is bound, which is why later methods test the node list and toolbar pointers
// before using them.
LoggingWindow::LoggingWindow(std::unique_ptr<LoggingFrame> frame) : frame_(std::move(frame)) {
  wxWindow* parent = frame_->Window();
  // Without the resource an empty dialog is created instead, so the object is still a valid window
  // and the lookups below can report what is missing.
  if (!wxXmlResource::Get()->LoadDialog(this, parent, logging_controls::kObject))
    Create(parent, wxID_ANY, "Logging");
  VelmoraStudioConfig& settings = frame_->GetSettings();
  ControlLookup look(this, "Logging",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* nodePanel = look.Find<wxPanel>(logging_controls::kFlashNodePanel);
  auto* exist = look.Find<wxChoice>(logging_controls::kExistBehaviour);
  auto* flashTimer = look.Find<wxCheckBox>(logging_controls::kFlashUseTimer);
  auto* startFlash = look.Find<wxCheckBox>(logging_controls::kStartFlash);
  auto* fillLoss = look.Find<wxCheckBox>(logging_controls::kFillLoss);
  auto* convert = look.Find<wxCheckBox>(logging_controls::kConvert);
  auto* hours = look.Find<wxSpinCtrl>(logging_controls::kFlashTimerHour);
  auto* minutes = look.Find<wxSpinCtrl>(logging_controls::kFlashTimerMin);
  auto* seconds = look.Find<wxSpinCtrl>(logging_controls::kFlashTimerSec);
  auto* placeholder = look.Find<wxStaticText>(
      settings.infobarOnTop ? logging_controls::kInfoBarTop : logging_controls::kInfoBarBottom);
  auto* convertSettings = look.Find<wxButton>(logging_controls::kConvertSettings);
  // The node panel's sizer is checked here because CreateFlashNodeList adds the list to it without
  // a further test.
  if (!look.Complete("Constructor") || !nodePanel->GetSizer()) {
    constructing_ = false;
    return;
  }

  BindFirstShowFit(this, {});
  // Closing only hides: the main window keeps using the dialog.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });
  // Binds on the dialog by control id. Command events travel up from the child controls to their
  // dialog, so no pointer to the control is needed.
  const auto bind = [this](const wxEventTypeTag<wxCommandEvent>& type, const XrcControl& control,
                           void (LoggingWindow::*handler)(wxCommandEvent&)) {
    Bind(type, handler, this, LoggingWindowId(control));
  };
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); }, LoggingWindowId(logging_controls::kClose));
  // Save and Start share one handler, which tells them apart by the id of the event.
  bind(wxEVT_BUTTON, logging_controls::kSave, &LoggingWindow::OnButtonFileStartStop);
  bind(wxEVT_BUTTON, logging_controls::kFileStart, &LoggingWindow::OnButtonFileStartStop);
  bind(wxEVT_BUTTON, logging_controls::kFileButton, &LoggingWindow::OnButtonSelectFile);
  bind(wxEVT_BUTTON, logging_controls::kConvertSettings, &LoggingWindow::OnButtonConvertSettings);
  bind(wxEVT_CHECKBOX, logging_controls::kUseTimer, &LoggingWindow::OnCheckUseFileTimer);
  bind(wxEVT_CHECKBOX, logging_controls::kStartFlash, &LoggingWindow::OnCheckStartFlashLogging);
  bind(wxEVT_CHECKBOX, logging_controls::kIntervalEnable, &LoggingWindow::OnCheckUseInterval);
  bind(wxEVT_CHECKBOX, logging_controls::kFillLoss, &LoggingWindow::OnCheckConvertFill);
  bind(wxEVT_CHECKBOX, logging_controls::kConvert, &LoggingWindow::OnCheckConvertFill);
  Bind(
      wxEVT_TEXT, [this](wxCommandEvent&) { UpdateGUIItems(); },
      LoggingWindowId(logging_controls::kFileName));
  bind(wxEVT_BUTTON, logging_controls::kFlashStart, &LoggingWindow::OnButtonFlashStart);
  bind(wxEVT_BUTTON, logging_controls::kFlashStop, &LoggingWindow::OnButtonFlashStop);
  bind(wxEVT_CHECKBOX, logging_controls::kFlashUseTimer, &LoggingWindow::OnCheckUseFlashTimer);
  Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, &LoggingWindow::OnPageChanged, this,
       LoggingWindowId(logging_controls::kBook));

  infoBar_ = CreateInfoBar(this, settings.infobarOnTop ? placeholder : nullptr,
                           settings.infobarOnTop ? nullptr : placeholder, settings.infobarOnTop);
  CreateFlashNodeList(nodePanel);
  // A negative stored time counts as 0. The split turns 3725 seconds into 1 hour, 2 minutes and 5
  // seconds.
  const int32_t flashSeconds = std::max(settings.flashTimerSeconds, 0);
  hours->SetValue(flashSeconds / 3600);
  minutes->SetValue((flashSeconds / 60) % 60);
  seconds->SetValue(flashSeconds % 60);
  flashTimer->SetValue(settings.flashTimerEnabled);
  // Setting a check box from code sends no event, so the handler is called with a made-up one to
  // bring the timer panel into line with the box.
  wxCommandEvent flashTimerState(wxEVT_CHECKBOX, flashTimer->GetId());
  flashTimerState.SetInt(settings.flashTimerEnabled ? 1 : 0);
  OnCheckUseFlashTimer(flashTimerState);

  // "Append to File" is offered to expert users only.
  if (DefaultMode() && exist->GetCount() > 1) exist->Delete(1);
  // These boxes take their stored values before LoadLoggingSettings, whose UpdateGUIItems may then
  // override them to suit the recording state and file name.
  startFlash->SetValue(settings.loggingStartFlash);
  convert->SetValue(settings.loggingConvert);
  fillLoss->SetValue(settings.loggingFillLoss);
  LoadLoggingSettings();

  const wxSize icon(16, 16);
  convertSettings->SetBitmap(ResourceImages::GetBitmapBundle("preferences-system-4", icon, false),
                             wxLEFT);
  convertSettings->SetBitmapDisabled(
      ResourceImages::GetBitmapBundle("preferences-system-4", icon, true));
  InitToolbarAndBitmaps();
  InitializeTooltips();
  // Cleared last: until then UpdateButtons leaves the main window's toolbar alone, as the dialog
  // is not complete yet.
  constructing_ = false;
}

LoggingWindow::~LoggingWindow() = default;

void LoggingWindow::Post(int level, const wxString& text) {
  if (frame_) frame_->AddStatusMessage(level, text);
}

wxString LoggingWindow::NodeName(const wxString& port, uint32_t node, bool shortForm) {
  return frame_->GetNodeName(node, port, shortForm);
}

// Only the connected state counts; a port in any other state is treated by the callers as one that
// cannot record.
bool LoggingWindow::IsConnected(const wxString& port) const {
  return PortStates(frame_->GetSettings().portStates).Get(port) == PortStates::kConnected;
}

// User modes 0 and 1 are the default mode; from 2 on the expert choices, such as appending to a
// file, are offered.
bool LoggingWindow::DefaultMode() const { return frame_->GetUserMode() < 2; }

// The leading :: is needed, since this member hides the free function of the same name and would
// otherwise be found first.
void LoggingWindow::ShowInfoMessage(const wxString& text, int flags) {
  ::ShowInfoMessage(infoBar_, this, text, flags);
}

void LoggingWindow::DismissInfoBar() {
  if (infoBar_ && infoBar_->IsShown()) infoBar_->Dismiss();
}

// The first call builds the toolbar with its two radio tools; later calls only exchange the
// images, so it can run again whenever the main window's toolbar is rebuilt. The tools stand in
// the order of the book's pages, and OnToolbar and ShowTab rely on that.
void LoggingWindow::InitToolbarAndBitmaps() {
  ControlLookup look(this, "LoggingDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* book = look.Find<wxSimplebook>(logging_controls::kBook);
  auto* panel = look.Find<wxPanel>(logging_controls::kToolbarPanel);
  if (!look.Complete("InitToolbarAndBitmaps") || !panel->GetSizer()) return;
  // A smaller size in the settings is raised to the minimum: 16 becomes 24, while 32 stays 32.
  const int side = std::max(frame_->GetSettings().toolbarBitmapSize, kMinimumPageToolSize);
  const wxSize size(side, side);
  const wxBitmapBundle file = ResourceImages::GetBitmapBundle("text-x-hex", size, false);
  const wxBitmapBundle flash = ResourceImages::GetBitmapBundle("media-flash", size, false);
  if (!toolbar_) {
    toolbar_ = new wxAuiToolBar(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxAUI_TB_TEXT | wxAUI_TB_PLAIN_BACKGROUND);
    panel->GetSizer()->Add(toolbar_, 0, wxEXPAND);
    for (const auto& [label, image] : {std::pair{"Log to File", &file}, {"Log to Flash", &flash}}) {
      const wxAuiToolBarItem* tool = toolbar_->AddTool(
          wxID_ANY, label, *image, wxBitmapBundle(), wxITEM_RADIO, wxString(), wxString(), nullptr);
      toolbar_->Bind(wxEVT_TOOL, &LoggingWindow::OnToolbar, this, tool->GetId());
    }
    // A new toolbar has to show the page the book is already on. The range check covers a book
    // without a selection, which reports -1.
    const int page = book->GetSelection();
    if (page >= 0 && static_cast<size_t>(page) < toolbar_->GetToolCount())
      toolbar_->ToggleTool(toolbar_->FindToolByIndex(page)->GetId(), true);
  }
  toolbar_->FindToolByIndex(0)->SetBitmap(file);
  toolbar_->FindToolByIndex(1)->SetBitmap(flash);
  toolbar_->Realize();
  Layout();
}

void LoggingWindow::OnToolbar(wxCommandEvent& event) {
  ControlLookup look(this, "LoggingDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* book = look.Find<wxSimplebook>(logging_controls::kBook);
  if (!look.Complete("OnToolbar") || !toolbar_) return;
  // Tool ids are assigned by wxWidgets, so the pressed tool is recognised by comparing with the id
  // of the tool at position 0.
  const bool first = event.GetId() == toolbar_->FindToolByIndex(0)->GetId();
  book->SetSelection(first ? 0 : 1);
}

void LoggingWindow::ShowTab(unsigned page) {
  ControlLookup look(this, "Logging",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* book = look.Find<wxSimplebook>(logging_controls::kBook);
  if (!look.Complete("ShowTab")) return;
  // A page number past the end keeps the current page, but the dialog is still raised.
  // SetSelection sends the page change event, so moving to the flash page also runs OnPageChanged
  // and its state request.
  if (page < book->GetPageCount()) book->SetSelection(page);
  const int current = book->GetSelection();
  // The tool is set from the page the book really shows, not from the requested one, so the two
  // agree even when the request was out of range.
  if (toolbar_ && current >= 0 && static_cast<size_t>(current) < toolbar_->GetToolCount()) {
    toolbar_->ToggleTool(toolbar_->FindToolByIndex(current)->GetId(), true);
    toolbar_->Refresh();
  }
  RaiseWindow(this);
}

// Follows a port that opened, closed or changed. On closing, the flash states, remembered checks
// and flash timers go first, so that the list is refilled without them. The file page is then
// reloaded from the settings, and a recording that was still active on a closed port is ended
// without asking the library.
void LoggingWindow::SerialUpdate(const wxString& port, bool open, bool statusChange) {
  const bool selected = port == frame_->GetSelectedPort();
  if (!open) {
    flash_.ForgetPort(port);
    frame_->CancelFlashLogTimer(port, -1);
  }
  // The rows of a port that closed are not remembered again: reopened, it
  // lists every node checked.
  UpdateNodeID(-1, open || !selected);
  LoadLoggingSettings();
  // Replayed files, whose port names start with "log:", have no sensors to list and no recording
  // to end.
  if (!port.StartsWith("log:")) {
    if (selected) UpdateEnabledSensors(port, 0);
    // The library's writer went with the connection.
    if (statusChange && !open && !port.empty() && IsFileLogging(port))
      StartStopFileLogging(port, false, static_cast<int32_t>(FileReason::PortClosed));
  }
  // Has to come after the calls above, because LoadLoggingSettings and StartStopFileLogging both
  // end with UpdateButtons(false), which would undo the forced disabling for a selected port that
  // has just closed.
  UpdateButtons(selected && !open);
  UpdateGUIItems();
}

// Changes of a single node matter only for the selected port, whose nodes the list shows. Node -1
// asks for a complete refill and is passed on for any port, since UpdateNodeID reads the selected
// port itself.
void LoggingWindow::NodeUpdate(const wxString& port, int node, bool removed) {
  const bool selected = port == frame_->GetSelectedPort();
  // The test for a non-negative number comes before the conversion to unsigned, which would turn
  // -1 into a very large node number.
  if (selected && node >= 0 && removed) {
    RemoveNodeID(static_cast<uint32_t>(node));
  } else if (selected || node == -1) {
    UpdateNodeID(node);
  }
}

void LoggingWindow::InitializeTooltips() {
  ControlLookup look(this, "Logging",
                     [this](int level, const wxString& text) { Post(level, text); });
  const wxString fileTimer = "The time after which logging to file is stopped (hh:mm:ss).";
  const wxString flashTimer = "The time after which logging to flash is stopped (hh:mm:ss).";
  const wxString interval =
      "Start a new file when the active file reaches the given size or duration.\n"
      "Fill-loss and export should be disabled.";
  wxString exist = "Select how to proceed when the filename is in use:\n - overwrite the file";
  if (!DefaultMode()) exist += "\n - continue at the end of the file";
  exist +=
      "\n - add a number (_x) at the end of the filename"
      "\n - put the current local date and time in front of the filename"
      "\n - put the current UTC date and time in front of the filename";
  const struct {
    const XrcControl& control;
    wxString tooltip;
  } rows[] = {
      {logging_controls::kClose, "Close the window."},
      {logging_controls::kFileName, "The file to use to store the sensor data."},
      {logging_controls::kFileButton, "Browse the file system."},
      {logging_controls::kCompression,
       "Select an (optional) compression method to use to reduce the file size."},
      {logging_controls::kExistBehaviour, exist},
      {logging_controls::kDescription, "Add a textual description to the logfile."},
      {logging_controls::kUseTimer, "Use a timer to automatically stop logging to file."},
      {logging_controls::kStartFlash,
       "Also start or stop logging to flash for the checked nodes (see Log to Flash tab)."},
      {logging_controls::kTimerHour, fileTimer},
      {logging_controls::kTimerMin, fileTimer},
      {logging_controls::kTimerSec, fileTimer},
      {logging_controls::kIntervalText, interval},
      {logging_controls::kIntervalEnable, interval},
      {logging_controls::kInterval,
       "The maximum size or duration of a file before starting a new file."},
      {logging_controls::kIntervalType, "Use the size (in MegaByte) or duration (in seconds)."},
      {logging_controls::kFillLoss, "Fill-in lost samples after logging to file is stopped."},
      {logging_controls::kConvert,
       "Convert the file after logging to file (and filling-in lost samples) is stopped."},
      {logging_controls::kConvertSettings, "Open the 'Export Logfiles' window"},
      {logging_controls::kSave, "Save the current settings."},
      {logging_controls::kFileStart, "Save and start logging to file."},
      {logging_controls::kFlashUseTimer, "Use a timer to automatically stop logging to flash."},
      {logging_controls::kFlashTimerHour, flashTimer},
      {logging_controls::kFlashTimerMin, flashTimer},
      {logging_controls::kFlashTimerSec, flashTimer},
      {logging_controls::kFlashStart, "Start logging to flash for the selected nodes."},
      {logging_controls::kFlashStop, "Stop logging to flash for the selected nodes."},
  };
  // Windows are collected first and given their tooltips only when all were found, so a missing
  // control leaves every tooltip as it was. The text pointers refer to the table above, which
  // outlives this list.
  std::vector<std::pair<wxWindow*, const wxString*>> found;
  for (const auto& row : rows) found.emplace_back(look.Find<wxWindow>(row.control), &row.tooltip);
  if (!look.Complete("InitializeTooltips")) return;
  for (const auto& [window, tooltip] : found) window->SetToolTip(*tooltip);
  // The start button's text follows the page's state.
  UpdateButtons(false);
}

// The "Log to File" page: its settings, their check and store, and the
// start and stop of a port's recording to file.

bool LoggingWindow::ReadFileForm(FileLoggingForm& form) {
  // Copies the controls into the form without checking the values; that is left to
  // CheckFileLoggingForm. On false the form has not been filled and must not be used.
  ControlLookup look(this, "Logging",
                     [this](int level, const wxString& text) { Post(level, text); });
  const LoggingFileControls c = FindLoggingFileControls(look);
  if (!look.Complete("StoreLoggingSettings")) return false;
  form.fileName = c.name->GetValue();
  // Without a selection GetSelection returns -1, which becomes entry 0 here so that no negative
  // index reaches the settings.
  form.compression = std::max(c.compression->GetSelection(), 0);
  form.existBehaviour = GetExistBehaviour(c.exist);
  form.description = c.description->GetValue();
  form.useTimer = c.useTimer->GetValue();
  form.hours = c.hours->GetValue();
  form.minutes = c.minutes->GetValue();
  form.seconds = c.seconds->GetValue();
  form.useInterval = c.useInterval->GetValue();
  form.interval = c.interval->GetValue();
  form.intervalType = std::max(c.intervalType->GetSelection(), 0);
  return true;
}

// Checks the whole form before anything is stored: on a failed check the settings stay as they
// were, the faulty fields turn red, the info bar lists the messages and the result is false.
// StartStopFileLogging depends on that result to refuse a start.
bool LoggingWindow::StoreLoggingSettings() {
  FileLoggingForm form;
  if (!ReadFileForm(form)) return false;
  const FileLoggingCheck check = CheckFileLoggingForm(form);
  // Both pointers are used without a test, because ReadFileForm has just found the same controls.
  auto* name = FindLayoutControl<wxTextCtrl>(this, logging_controls::kFileName);
  auto* interval = FindLayoutControl<wxTextCtrl>(this, logging_controls::kInterval);
  // The null colour brings back the default background, so a field corrected since the last
  // attempt loses its red.
  name->SetBackgroundColour(check.name.Failed() ? kFieldError : wxNullColour);
  interval->SetBackgroundColour(check.intervalInvalid ? kFieldError : wxNullColour);
  Refresh();
  if (check.Failed()) {
    ShowInfoMessage(check.Messages(), wxICON_ERROR);
    return false;
  }
  DismissInfoBar();
  StoreFileLoggingForm(form, check, frame_->GetSettings());
  frame_->RecordMenuChanged();
  return true;
}

// Puts the stored settings back into the controls, which overwrites edits that were not stored
// yet. It also clears the red marks, since the texts they referred to are gone.
void LoggingWindow::LoadLoggingSettings() {
  ControlLookup look(this, "Logging",
                     [this](int level, const wxString& text) { Post(level, text); });
  const LoggingFileControls c = FindLoggingFileControls(look);
  if (!look.Complete("LoadLoggingSettings")) return;
  const FileLoggingForm form = LoadFileLoggingForm(frame_->GetSettings(), DefaultMode());
  // ChangeValue sends no text event, unlike SetValue. The handler bound to the file name would
  // otherwise run UpdateGUIItems while the other controls still hold old values; it is called once
  // at the end instead.
  c.name->ChangeValue(form.fileName);
  // A stored index past the end of the list leaves the selection alone.
  if (form.compression < static_cast<int>(c.compression->GetCount()))
    c.compression->SetSelection(form.compression);
  SetExistBehaviour(c.exist, form.existBehaviour);
  c.useTimer->SetValue(form.useTimer);
  c.hours->SetValue(form.hours);
  c.minutes->SetValue(form.minutes);
  c.seconds->SetValue(form.seconds);
  c.useInterval->SetValue(form.useInterval);
  c.interval->ChangeValue(form.interval);
  if (form.intervalType >= 0 && form.intervalType < static_cast<int>(c.intervalType->GetCount()))
    c.intervalType->SetSelection(form.intervalType);
  c.description->ChangeValue(form.description);
  c.name->SetBackgroundColour(wxNullColour);
  c.interval->SetBackgroundColour(wxNullColour);
  Refresh();
  UpdateButtons(false);
  UpdateGUIItems();
  frame_->RecordMenuChanged();
}

// Sets the start button and the pages from the selected port's connection and recording state. The
// look of the button is worked out in FileStartButtonState, and forceDisabled is for a port whose
// closing is still being handled. Each call outside construction also refreshes the main window's
// toolbar.
void LoggingWindow::UpdateButtons(bool forceDisabled) {
  ControlLookup look(this, "Logging",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* book = look.Find<wxSimplebook>(logging_controls::kBook);
  auto* start = look.Find<wxButton>(logging_controls::kFileStart);
  if (!look.Complete("UpdateButtons")) return;
  const wxString port = frame_->GetSelectedPort();
  // IsFileLogging gives an empty port a different meaning, whether any port records, so the empty
  // case is excluded before the call.
  const FileStartButton state = FileStartButtonState(
      port, IsConnected(port), !port.empty() && IsFileLogging(port), forceDisabled);
  for (size_t page = 0; page < book->GetPageCount(); ++page)
    book->GetPage(page)->Enable(state.pagesEnabled);
  start->Enable(state.enabled);
  start->SetToolTip(state.tooltip);
  start->SetLabel(state.label);
  if (!constructing_) frame_->UpdateToolbar();
}

// Brings the file page's controls into a consistent state. Timer box and file name are read from
// the controls, but the interval, flash, fill-loss and convert boxes are worked out from the
// settings. A handler of one of those boxes therefore has to write the setting before this runs,
// or the click may be undone.
void LoggingWindow::UpdateGUIItems() {
  ControlLookup look(this, "Logging",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* name = look.Find<wxTextCtrl>(logging_controls::kFileName);
  auto* browse = look.Find<wxButton>(logging_controls::kFileButton);
  auto* description = look.Find<wxTextCtrl>(logging_controls::kDescription);
  auto* compression = look.Find<wxChoice>(logging_controls::kCompression);
  auto* exist = look.Find<wxChoice>(logging_controls::kExistBehaviour);
  auto* useTimer = look.Find<wxCheckBox>(logging_controls::kUseTimer);
  auto* timerPanel = look.Find<wxPanel>(logging_controls::kTimerPanel);
  auto* startFlash = look.Find<wxCheckBox>(logging_controls::kStartFlash);
  auto* useInterval = look.Find<wxCheckBox>(logging_controls::kIntervalEnable);
  auto* intervalPanel = look.Find<wxPanel>(logging_controls::kIntervalPanel);
  auto* fillLoss = look.Find<wxCheckBox>(logging_controls::kFillLoss);
  auto* convert = look.Find<wxCheckBox>(logging_controls::kConvert);
  auto* save = look.Find<wxButton>(logging_controls::kSave);
  if (!look.Complete("UpdateGUIItems")) return;
  const FilePageState state =
      FilePageControls(IsFileLogging(frame_->GetSelectedPort()), useTimer->GetValue(),
                       name->GetValue(), frame_->GetSettings());
  // Setting values here starts no further handler, since a check box changed from code sends no
  // event; OnCheckConvertFill can thus call this method without a loop.
  for (wxWindow* control : std::initializer_list<wxWindow*>{name, browse, description, compression,
                                                            exist, useTimer, save})
    control->Enable(state.settingsEnabled);
  timerPanel->Enable(state.timerPanelEnabled);
  startFlash->Enable(state.startFlashEnabled);
  startFlash->SetValue(state.startFlashChecked);
  useInterval->Enable(state.intervalEnabled);
  useInterval->SetValue(state.intervalChecked);
  intervalPanel->Enable(state.intervalPanelEnabled);
  fillLoss->Enable(state.fillLossEnabled);
  fillLoss->SetValue(state.fillLossChecked);
  convert->Enable(state.convertEnabled);
  convert->SetValue(state.convertChecked);
}

void LoggingWindow::OnButtonFileStartStop(wxCommandEvent& event) {
  ControlLookup look(this, "Logging",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* save = look.Find<wxButton>(logging_controls::kSave);
  if (!look.Complete("OnButtonFileStartStop")) return;
  const wxString port = frame_->GetSelectedPort();
  if (port.empty()) return;
  const FileReason reason =
      event.GetId() == save->GetId() ? FileReason::StoreOnly : FileReason::User;
  // The button toggles: a port that is recording is stopped and any other is started. For a mere
  // store this start flag has no effect.
  StartStopFileLogging(port, !IsFileLogging(port), static_cast<int32_t>(reason));
}

// A port counts as recording while its entry in activeSettings_ has logging enabled.
// StartStopFileLogging makes that entry and erases it after a stop or a failure.
bool LoggingWindow::IsFileLogging(const wxString& port) {
  if (port.empty()) {
    return std::any_of(activeSettings_.begin(), activeSettings_.end(),
                       [](const auto& entry) { return entry.second.fileSettings.enableLogging; });
  }
  const auto found = activeSettings_.find(port);
  return found != activeSettings_.end() && found->second.fileSettings.enableLogging;
}

bool LoggingWindow::IsFileTimerActive(const wxString& port) {
  const auto found = fileTimers_.find(port);
  return found != fileTimers_.end() && found->second.use;
}

// Asks whether to go on when some nodes are not ready: those not transmitting, or those not
// sampling synchronously. True means continue, which is also the answer without a question when
// there is no sensor dialog or no node to name.
bool LoggingWindow::AskToStart(const wxString& port, bool transmitting) {
  SensorConfigDialog* sensor = frame_->SensorDialog();
  if (!sensor) return true;
  const wxString names = LoggingNodeNames(
      transmitting ? sensor->GetTransmittingNodes(port) : sensor->GetSynchronousNodes(port),
      [&](uint32_t node) { return NodeName(port, node, true); });
  if (names.empty()) return true;
  const wxString question =
      transmitting ? "The following nodes are not enabled or transmitting data:\n%s\n\n"
                     "Continue anyway?"
                   : "The following nodes are not configured to sample synchronous:\n%s\n\n"
                     "Continue anyway?";
  return Prompter::Ask(wxString::Format(question, names), wxString(), wxYES_NO) == wxYES;
}

// Handles each start, stop and store of the file page. Port closing is treated first, then storing
// alone, then the checks of a start, and only after these is the port's recording state changed.
// The result is true only when logging was really started or stopped; storing the settings alone
// gives false.
bool LoggingWindow::StartStopFileLogging(const wxString& port, bool start, int32_t reason) {
  VelmoraStudioConfig& settings = frame_->GetSettings();
  const auto kind = static_cast<FileReason>(reason);
  wxString name = port;
  const wxString description = frame_->PortDescription(port);
  if (!description.empty()) name = description + " (" + port + ")";
  wxString postFile;
  bool result = false;
  // Used for each return, so that the buttons and controls always match the new state. It captures
  // by reference and thus sees the file and result set just before the call.
  const auto finish = [&] {
    HandOn(port, postFile);
    UpdateButtons(false);
    UpdateGUIItems();
    return result;
  };
  const auto nativeFile = [&] {
    const auto found = nativeLogFiles_.find(port);
    return found == nativeLogFiles_.end() ? wxString() : found->second;
  };

  // Has to come before the connection test below, which would take the closed port for a request
  // to store the settings. The entries are erased without a call to the library, and the recorded
  // file is still handed on.
  if (kind == FileReason::PortClosed) {
    activeSettings_.erase(port);
    fileTimers_.erase(port);
    const wxString ending = frame_->StopFileLogTimer(port, true) ? ", timer canceled." : ".";
    Post(2, "Logging to file stopped for " + name + ending);
    postFile = nativeFile();
    result = true;
    return finish();
  }
  // Without a connection there is nothing to start or stop, so a press of the button only stores
  // the form.
  if (kind == FileReason::StoreOnly || !IsConnected(port)) {
    StoreLoggingSettings();
    return finish();
  }
  if (start) {
    // The form is stored first because the checks that follow, and the writer settings later, read
    // the settings and not the controls. Each check that fails leaves before the port's entries
    // are touched.
    if (!StoreLoggingSettings()) return finish();
    const velmora::LogFileType type = RecordedFileType(settings.loggingDest);
    if (type == velmora::LogFileType::MAT && settings.matSettings.sampleCount == 0) {
      ShowInfoMessage("Number of samples not specified for MAT Settings.", wxICON_ERROR);
      return finish();
    }
    FillLossDialog* fillLoss = frame_->FillLoss();
    if (fillLoss && fillLoss->IsFillLossActive(port)) {
      ShowInfoMessage("Fill-loss is still active!", wxICON_ERROR);
      return finish();
    }
    if (!AskToStart(port, true)) return finish();
    // The question about synchronous sampling is put only when fill-loss will run on the
    // recording.
    if (settings.loggingFillLoss && !AskToStart(port, false)) return finish();
  }

  // A copy per port, so later changes of the settings do not alter what IsFileTimerActive reports
  // for this recording.
  fileTimers_[port] = {settings.loggingUseTimer, settings.loggingTimerSeconds};
  // Creates the entry on a start and finds the running one on a stop. The reference is used up to
  // LoggingCheckFileName, so the entry must not be erased before that.
  velmora::LogWriterSettings& writer = activeSettings_[port];
  const RecordingFill fill = FillRecordingSettings(writer, settings, start, DefaultMode(),
                                                   static_cast<int64_t>(std::time(nullptr)));
  if (start && fill.appendReplaced)
    ShowInfoMessage("'Append to File' not supported for\nMAT format, using 'Auto-Number'.",
                    wxICON_INFORMATION);
  const velmora::LogFileType type = RecordedFileType(settings.loggingDest);
  // Fill-loss on a native log also takes the flash logs along, even when the box for logging to
  // flash is not ticked.
  if (settings.loggingStartFlash ||
      (settings.loggingFillLoss && type == velmora::LogFileType::VMLog)) {
    // Along with the file the flash logs run without a timer: the file's
    // timer ends both.
    if (start) {
      StartFlashLogging(port, false);
    } else {
      StopFlashLogging(port);
    }
  }
  result = velmora::LoggingUpdate(port.ToStdWstring(), writer);
  if (result && start) {
    wxString ending = ".";
    const FileTimer timer = fileTimers_[port];
    if (timer.use) {
      frame_->StartFileLogTimer(port, timer.seconds);
      ending = ", timer started with " + HoursMinutesSeconds(timer.seconds) + ".";
    }
    // The name is asked from the library instead of taken from the form, and it is this name that
    // is reported and later handed on.
    const wxString file = velmora::LoggingCheckFileName(port.ToStdWstring(), writer);
    Post(2, "Logging to file started for " + name + ", using logfile: " + file + ending);
    // Only a native log is handed on: a file of another type leaves nothing
    // of an earlier recording waiting either.
    if (type == velmora::LogFileType::VMLog) {
      nativeLogFiles_[port] = file;
    } else {
      nativeLogFiles_.erase(port);
    }
    return finish();
  }
  if (result) {
    wxString ending = ".";
    // The second argument is false only for a finished timer. Its end time then stays until the
    // countdown's caller removes it, and the message can tell a finished timer from a canceled
    // one.
    if (frame_->StopFileLogTimer(port, kind != FileReason::TimerFinished))
      ending = kind == FileReason::TimerFinished ? ", timer finished." : ", timer canceled.";
    Post(2, "Logging to file stopped for " + name + ending);
    postFile = nativeFile();
  } else {
    Post(0, "Unable to modify logging settings for " + name + ".");
  }
  // Also reached after a failed start, so that the port does not keep an entry that would make it
  // count as recording. From here on the writer reference is no longer valid.
  activeSettings_.erase(port);
  fileTimers_.erase(port);
  return finish();
}

// Passes a finished native log to the next step. Fill-loss comes first and is told whether to
// convert afterwards; conversion is started directly only when fill-loss is off. An empty name, as
// after a start or a mere store, does nothing.
void LoggingWindow::HandOn(const wxString& port, const wxString& file) {
  if (file.empty()) return;
  // Forgetting the file here makes sure that one recording is handed on only once.
  nativeLogFiles_.erase(port);
  const VelmoraStudioConfig& settings = frame_->GetSettings();
  if (settings.loggingFillLoss) {
    // Taken now, because the deferred call runs later and the user may have changed the setting by
    // then. The file and port are captured as copies for the same delay, as the caller's strings
    // are gone when it runs.
    const bool convert = settings.loggingConvert;
    CallAfter([this, file, port, convert] {
      FillLossDialog* fillLoss = frame_->FillLoss();
      if (!fillLoss) return;
      RaiseWindow(dynamic_cast<wxTopLevelWindow*>(fillLoss));
      fillLoss->CreateFillLossItem(file, port, convert);
    });
  } else if (settings.loggingConvert) {
    const bool raise = settings.autoOpenExportWindow;
    CallAfter([this, file, raise] {
      ConvertDialog* convert = frame_->Convert();
      if (!convert) return;
      if (raise) RaiseWindow(dynamic_cast<wxTopLevelWindow*>(convert));
      convert->StartConvert(file, false);
    });
  }
}

void LoggingWindow::OnButtonSelectFile(wxCommandEvent&) {
  ControlLookup look(this, "Logging",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* name = look.Find<wxTextCtrl>(logging_controls::kFileName);
  if (!look.Complete("OnButtonSelectFile")) return;
  // The current text is split so that the file dialog opens in the same folder with the same name
  // proposed.
  const wxFileName path(name->GetValue());
  const wxString wildcard =
      RecordingWildcard(velmora::GetSupportedFileTypes(), frame_->GetSettings().enableBVHformat);
  const wxString chosen =
      Prompter::AskSavePath(this, "Save as...", path.GetPath(wxPATH_GET_VOLUME), path.GetFullName(),
                            wildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (!chosen.empty()) {
    // SetValue is used on purpose here: its text event runs UpdateGUIItems, so the controls follow
    // the new file name. A canceled dialog gives an empty path and changes nothing.
    name->SetValue(chosen);
    name->SetBackgroundColour(wxNullColour);
  }
  Refresh();
}

void LoggingWindow::OnButtonConvertSettings(wxCommandEvent&) { frame_->ShowConvertDialog(); }

// Only the panel follows at once; the setting itself is stored with the rest of the form.
void LoggingWindow::OnCheckUseFileTimer(wxCommandEvent& event) {
  if (auto* panel = FindLayoutControl<wxPanel>(this, logging_controls::kTimerPanel))
    panel->Enable(event.IsChecked());
}

void LoggingWindow::OnCheckStartFlashLogging(wxCommandEvent& event) {
  frame_->GetSettings().loggingStartFlash = event.IsChecked();
}

// Written to the settings immediately, because UpdateGUIItems sets the box from there and not from
// the control.
void LoggingWindow::OnCheckUseInterval(wxCommandEvent& event) {
  const std::string_view box = logging_controls::kIntervalEnable.name;
  if (event.GetId() != wxXmlResource::GetXRCID(wxString(box.data(), box.size()))) return;
  frame_->GetSettings().loggingUseInterval = event.IsChecked();
  if (auto* panel = FindLayoutControl<wxPanel>(this, logging_controls::kIntervalPanel))
    panel->Enable(event.IsChecked());
}

// Stores both boxes before refreshing, as UpdateGUIItems works out their state from the settings.
// Reading the two together lets one handler serve both.
void LoggingWindow::OnCheckConvertFill(wxCommandEvent&) {
  auto* fillLoss = FindLayoutControl<wxCheckBox>(this, logging_controls::kFillLoss);
  auto* convert = FindLayoutControl<wxCheckBox>(this, logging_controls::kConvert);
  if (!fillLoss || !convert) return;
  frame_->GetSettings().loggingFillLoss = fillLoss->GetValue();
  frame_->GetSettings().loggingConvert = convert->GetValue();
  UpdateGUIItems();
}

// The "Log to Flash" page: the node list of the selected port, the nodes'
// flash states and timers, and the start and stop of their on-board logging.

void LoggingWindow::CreateFlashNodeList(wxWindow* panel) {
  flashNodeList_ = new wxCheckedListCtrl(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0,
                                         wxDefaultValidator, "listCtrl");
  panel->GetSizer()->Add(flashNodeList_, 1, wxEXPAND);
  panel->Layout();
  // Skipping the event lets the list process it, and the deferred call then reads the checks as
  // they are after the click. Updating the buttons directly would use the old ones.
  const auto changed = [this](wxListEvent& event) {
    event.Skip();
    // The list has taken the click in (a header click checks every row).
    CallAfter([this] { UpdateFlashStartStopButtons(); });
  };
  flashNodeList_->Bind(wxEVT_LIST_BEGIN_LABEL_EDIT, changed);
  flashNodeList_->Bind(wxEVT_LIST_END_LABEL_EDIT, changed);
  flashNodeList_->Bind(wxEVT_LIST_COL_CLICK, changed);
  // The sizes stay 0 without an image list, which then gives the check column no width.
  int imageWidth = 0;
  int imageHeight = 0;
  if (wxImageList* images = flashNodeList_->GetImageList(wxIMAGE_LIST_SMALL))
    images->GetSize(0, imageWidth, imageHeight);
  const int charWidth = flashNodeList_->GetCharWidth();
  flashNodeList_->InsertCheckColumn(wxString(), 2 * imageWidth);
  flashNodeList_->InsertColumn(kColumnFlash, kFlashMark, 5 * charWidth);
  flashNodeList_->InsertColumn(kColumnNode, "NodeID", 13 * charWidth);
  flashNodeList_->InsertColumn(kColumnTimer, "Timer", 10 * charWidth);
  flashNodeList_->InsertColumn(kColumnSensors, "Logging Data From:", wxLIST_AUTOSIZE_USEHEADER);
  flashNodeList_->SetSortColumn(kColumnNode);
}

// Searches by node number, because sorting moves the rows and a row index says nothing about the
// node. It returns -1 without a list too, so a caller that got a row may use the list pointer
// untested.
long LoggingWindow::FindNodeRow(uint32_t node) const {
  if (!flashNodeList_) return -1;
  for (long row = 0; row < flashNodeList_->GetItemCount(); ++row) {
    if (flashNodeList_->GetItemID(row) == node) return row;
  }
  return -1;
}

// Reads the checks of the rows shown, which belong to the selected port, and puts gateways in
// front of the other nodes. For another port use CheckedNodesOf.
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

// Lets a recording on a port that is not selected start and stop its flash logs too, for example
// when its file timer runs out.
std::vector<uint32_t> LoggingWindow::CheckedNodesOf(const wxString& port) {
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
  // The timer is used only for a press of the start button itself; an event with another id starts
  // logging without one.
  const bool fromButton =
      event.GetId() == wxXmlResource::GetXRCID(wxString(start.data(), start.size()));
  StartFlashLogging(frame_->GetSelectedPort(), fromButton && useTimer && useTimer->GetValue());
}

// Starts flash logging on the checked nodes of the port, which need not be the selected one. The
// timer controls are stored and checked first, even when withTimer is false, so an enabled timer
// of 0 seconds also stops a start that comes from the file page.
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
  // 0 hours, 1 minute and 30 seconds are stored as 90.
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
  SensorConfigDialog* sensor = frame_->SensorDialog();
  // Sorts the nodes into those to start, those already logging and those without sensors. Without
  // the sensor dialog the second test is false for every node, as no sensor text can be read.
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
  // A start without a timer cancels one left from before; otherwise the old timer would run out
  // and stop the new logging.
  for (uint32_t node : plan.start) {
    frame_->SendLoggingStart(node, port);
    if (withTimer) {
      frame_->StartFlashLogTimer(port, node, settings.flashTimerSeconds);
    } else {
      frame_->CancelFlashLogTimer(port, node);
    }
  }
}

void LoggingWindow::OnButtonFlashStop(wxCommandEvent&) {
  StopFlashLogging(frame_->GetSelectedPort());
}

// Only the nodes chosen by PlanStop get the request. Their timers go with it, so that no second
// stop follows when the time is up.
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

// Refreshes the flash page when it is opened on a connected live port. What is known is shown at
// once, and the broadcast request then brings the nodes' replies in through FlashLoggingUpdate.
void LoggingWindow::OnPageChanged(wxBookCtrlEvent& event) {
  event.Skip();
  if (event.GetSelection() != 1) return;
  const wxString port = frame_->GetSelectedPort();
  if (port.empty() || port.StartsWith("log:") || !IsConnected(port)) return;
  UpdateEnabledSensors(port, 0);
  UpdateFlashState(port, 0);
  // Every node's reply fills in its state.
  CallAfter([this, port] { frame_->SendLoggingState(kAllNodes, port); });
}

void LoggingWindow::FlashLoggingUpdate(const wxString& port, uint32_t node, bool success,
                                       bool logging, bool stateReply) {
  // The state is updated for any port, selected or not, so that the marks are right when the port
  // is shown later. Only the list update below is limited to the selected port.
  const FlashLoggingStates::Report report = flash_.Reply(port, node, success, logging, stateReply);
  if (!report.suffix.empty()) Post(report.level, NodeName(port, node, false) + report.suffix);
  if (report.cancelTimer) frame_->CancelFlashLogTimer(port, node);
  if (port == frame_->GetSelectedPort())
    CallAfter([this, port, node] { UpdateFlashNode(port, node); });
}

void LoggingWindow::UpdateFlashNode(const wxString& port, uint32_t node) {
  UpdateEnabledSensors(port, node);
  UpdateFlashState(port, node);
}

void LoggingWindow::UpdateEnabledSensors(const wxString& port, uint32_t node) {
  // Tested again although callers may have done so, because deferred calls arrive here after the
  // selection may have changed.
  if (port != frame_->GetSelectedPort() || !flashNodeList_) return;
  SensorConfigDialog* sensor = frame_->SensorDialog();
  const wxString sensors = sensor ? sensor->GetActiveSensorsText(port, node) : wxString();
  for (long row = 0; row < flashNodeList_->GetItemCount(); ++row) {
    if (flashNodeList_->GetItemID(row) == node)
      flashNodeList_->SetItem(row, kColumnSensors, sensors);
  }
  FitListColumns();
}

// Shows the state held in flash_ and does not change it, so the state has to be updated before the
// call. The start and stop buttons are refreshed even when the node has no row.
void LoggingWindow::UpdateFlashState(const wxString& port, uint32_t node) {
  if (port != frame_->GetSelectedPort()) return;
  const long row = FindNodeRow(node);
  if (row != -1)
    flashNodeList_->SetItem(row, kColumnFlash, flash_.IsLogging(port, node) ? kFlashMark : " ");
  FitListColumns();
  UpdateFlashStartStopButtons();
}

// Columns are fitted only when the time appears or is cleared; the steps in between just replace
// the text, which spares measuring all columns every second.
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

// The buttons depend on both the checked rows and the nodes' flash states, so this has to run
// after a change of either.
void LoggingWindow::UpdateFlashStartStopButtons() {
  ControlLookup look(this, "Logging",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* start = look.Find<wxButton>(logging_controls::kFlashStart);
  auto* stop = look.Find<wxButton>(logging_controls::kFlashStop);
  if (!look.Complete("UpdateFlashStartStopButtons")) return;
  const FlashLoggingStates::Buttons buttons =
      flash_.ButtonStates(frame_->GetSelectedPort(), GetCheckedNodes());
  start->Enable(buttons.start);
  stop->Enable(buttons.stop);
}

// Brings the list in line with the selected port: -1 refills it, while another number adds that
// node or refreshes its row. The order matters: the checks are saved under listPort_ before that
// name changes and before the rows are deleted. With rememberChecks false the old checks are
// dropped.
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
  // Gives the row its node number, which FindNodeRow needs to find it again, and its shown name.
  // Used for new and existing rows alike.
  const auto fill = [&](long row, uint32_t id) {
    const velmora::DeviceInfo info = frame_->GetDeviceInfo(port, id);
    flashNodeList_->SetItemKey(row, static_cast<uint16_t>(id), info.GetNodeID(), info.IsGateway());
    flashNodeList_->SetItem(row, kColumnNode, NodeName(port, id, true));
  };
  const auto append = [&](uint32_t id) {
    const long row = flashNodeList_->InsertItem(flashNodeList_->GetItemCount(), wxString());
    fill(row, id);
    flashNodeList_->SetItem(row, kColumnFlash, flash_.IsLogging(port, id) ? kFlashMark : " ");
    // The check comes from what was remembered for this port and node, so it survives a refill and
    // a change of port.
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
      // A known node gets a fresh key and name only; its check and flash mark stay as they are.
      fill(row, id);
    }
  }
  const long count = flashNodeList_->GetItemCount();
  // Selects the last row when none is selected, which is the case after each refill that yields
  // rows.
  if (count > 0 && flashNodeList_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) == -1) {
    flashNodeList_->SetItemState(count - 1, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                 wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  }
  FitListColumns();
  // Has to follow the changes above, as new rows were appended at the end. Row numbers obtained
  // before this call may no longer point to the same node.
  flashNodeList_->Resort();
  UpdateFlashStartStopButtons();
}

void LoggingWindow::RemoveNodeID(uint32_t node) {
  const wxString port = frame_->GetSelectedPort();
  // The remembered data goes even when the node has no row, so that a node that returns does not
  // take up its old state.
  flash_.ForgetNode(port, node);
  const long row = FindNodeRow(node);
  if (row != -1) flashNodeList_->DeleteItem(row);
}

// Sets each column to the wider of its content and its header, by letting the list apply both
// automatic widths and reading them back: 80 and 60 give 80. The check column keeps its fixed
// width. A hidden dialog is left alone.
void LoggingWindow::FitListColumns() {
  if (!IsShown() || !flashNodeList_) return;
  // Holds back repainting until the end of the method, since each column changes its width three
  // times.
  wxWindowUpdateLocker frozen(flashNodeList_);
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
