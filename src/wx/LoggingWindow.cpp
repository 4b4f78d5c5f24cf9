#include "wx/LoggingWindow.h"

#include <wx/aui/auibar.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/infobar.h>
#include <wx/panel.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>

#include "wx/ConnectionDialog.h"
#include "wx/ControlLookup.h"
#include "wx/DialogFit.h"
#include "wx/DialogInfoBar.h"
#include "wx/RaiseWindow.h"
#include "wx/VelmoraStudio.h"
#include "wx/logging/LoggingLayout.h"
#include "wx/shell/PortStates.h"

namespace logging_controls = logging_layout;

namespace {

constexpr int kMinimumPageToolSize = 24;

int LoggingWindowId(const XrcControl& control) {
  return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
}

}  // namespace

LoggingWindow::LoggingWindow(VelmoraStudio* frame) : frame_(frame) {
  if (!wxXmlResource::Get()->LoadDialog(this, frame, logging_controls::kObject))
    Create(frame, wxID_ANY, "Logging");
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
  if (!look.Complete("Constructor") || !nodePanel->GetSizer()) {
    constructing_ = false;
    return;
  }

  BindFirstShowFit(this, {});
  // Closing only hides: the main window keeps using the dialog.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });
  const auto bind = [this](const wxEventTypeTag<wxCommandEvent>& type, const XrcControl& control,
                           void (LoggingWindow::*handler)(wxCommandEvent&)) {
    Bind(type, handler, this, LoggingWindowId(control));
  };
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); }, LoggingWindowId(logging_controls::kClose));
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
  const int32_t flashSeconds = std::max(settings.flashTimerSeconds, 0);
  hours->SetValue(flashSeconds / 3600);
  minutes->SetValue((flashSeconds / 60) % 60);
  seconds->SetValue(flashSeconds % 60);
  flashTimer->SetValue(settings.flashTimerEnabled);
  wxCommandEvent flashTimerState(wxEVT_CHECKBOX, flashTimer->GetId());
  flashTimerState.SetInt(settings.flashTimerEnabled ? 1 : 0);
  OnCheckUseFlashTimer(flashTimerState);

  // "Append to File" is offered to expert users only.
  if (DefaultMode() && exist->GetCount() > 1) exist->Delete(1);
  startFlash->SetValue(settings.loggingStartFlash);
  convert->SetValue(settings.loggingConvert);
  fillLoss->SetValue(settings.loggingFillLoss);
  LoadLoggingSettings();

  const wxSize icon(16, 16);
  convertSettings->SetBitmap(VelmoraStudio::GetBitmapBundle("preferences-system-4", icon, false),
                             wxLEFT);
  convertSettings->SetBitmapDisabled(
      VelmoraStudio::GetBitmapBundle("preferences-system-4", icon, true));
  InitToolbarAndBitmaps();
  InitializeTooltips();
  constructing_ = false;
}

LoggingWindow::~LoggingWindow() = default;

void LoggingWindow::Post(int level, const wxString& text) {
  if (frame_) frame_->AddStatusMessage(level, text);
}

wxString LoggingWindow::NodeName(const wxString& port, uint32_t node, bool shortForm) {
  return frame_->GetNodeName(node, port, shortForm);
}

bool LoggingWindow::IsConnected(const wxString& port) const {
  return PortStates(frame_->GetSettings().portStates).Get(port) == PortStates::kConnected;
}

bool LoggingWindow::DefaultMode() const { return frame_->GetUserMode() < 2; }

void LoggingWindow::ShowInfoMessage(const wxString& text, int flags) {
  ::ShowInfoMessage(infoBar_, this, text, flags);
}

void LoggingWindow::DismissInfoBar() {
  if (infoBar_ && infoBar_->IsShown()) infoBar_->Dismiss();
}

void LoggingWindow::InitToolbarAndBitmaps() {
  ControlLookup look(this, "LoggingDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* book = look.Find<wxSimplebook>(logging_controls::kBook);
  auto* panel = look.Find<wxPanel>(logging_controls::kToolbarPanel);
  if (!look.Complete("InitToolbarAndBitmaps") || !panel->GetSizer()) return;
  const int side = std::max(frame_->GetSettings().toolbarBitmapSize, kMinimumPageToolSize);
  const wxSize size(side, side);
  const wxBitmapBundle file = VelmoraStudio::GetBitmapBundle("text-x-hex", size, false);
  const wxBitmapBundle flash = VelmoraStudio::GetBitmapBundle("media-flash", size, false);
  if (!toolbar_) {
    toolbar_ = new wxAuiToolBar(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxAUI_TB_TEXT | wxAUI_TB_PLAIN_BACKGROUND);
    panel->GetSizer()->Add(toolbar_, 0, wxEXPAND);
    for (const auto& [label, image] : {std::pair{"Log to File", &file}, {"Log to Flash", &flash}}) {
      const wxAuiToolBarItem* tool = toolbar_->AddTool(
          wxID_ANY, label, *image, wxBitmapBundle(), wxITEM_RADIO, wxString(), wxString(), nullptr);
      toolbar_->Bind(wxEVT_TOOL, &LoggingWindow::OnToolbar, this, tool->GetId());
    }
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
  const bool first = event.GetId() == toolbar_->FindToolByIndex(0)->GetId();
  book->SetSelection(first ? 0 : 1);
}

void LoggingWindow::ShowTab(unsigned page) {
  ControlLookup look(this, "Logging",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* book = look.Find<wxSimplebook>(logging_controls::kBook);
  if (!look.Complete("ShowTab")) return;
  if (page < book->GetPageCount()) book->SetSelection(page);
  const int current = book->GetSelection();
  if (toolbar_ && current >= 0 && static_cast<size_t>(current) < toolbar_->GetToolCount()) {
    toolbar_->ToggleTool(toolbar_->FindToolByIndex(current)->GetId(), true);
    toolbar_->Refresh();
  }
  RaiseWindow(this);
}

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
  if (!port.StartsWith("log:")) {
    if (selected) UpdateEnabledSensors(port, 0);
    // The library's writer went with the connection.
    if (statusChange && !open && !port.empty() && IsFileLogging(port))
      StartStopFileLogging(port, false, static_cast<int32_t>(FileReason::PortClosed));
  }
  UpdateButtons(selected && !open);
  UpdateGUIItems();
}

void LoggingWindow::NodeUpdate(const wxString& port, int node, bool removed) {
  const bool selected = port == frame_->GetSelectedPort();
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
  std::vector<std::pair<wxWindow*, const wxString*>> found;
  for (const auto& row : rows) found.emplace_back(look.Find<wxWindow>(row.control), &row.tooltip);
  if (!look.Complete("InitializeTooltips")) return;
  for (const auto& [window, tooltip] : found) window->SetToolTip(*tooltip);
  // The start button's text follows the page's state.
  UpdateButtons(false);
}
