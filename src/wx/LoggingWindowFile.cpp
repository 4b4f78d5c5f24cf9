// The logging dialog's "Log to File" page: its settings, their check and
// store, and the start and stop of a port's recording to file.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/infobar.h>
#include <wx/panel.h>
#include <wx/simplebook.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/xrc/xmlres.h>

#include <ctime>

#include "dll/Velmora.h"
#include "wx/ConnectionDialog.h"
#include "wx/ControlLookup.h"
#include "wx/ConvertDialog.h"
#include "wx/DialogInfoBar.h"
#include "wx/FillLossDialog.h"
#include "wx/LogFileControls.h"
#include "wx/LoggingWindow.h"
#include "wx/Prompter.h"
#include "wx/RaiseWindow.h"
#include "wx/SensorSettingsBase.h"
#include "wx/VelmoraStudio.h"
#include "wx/logging/LoggingLayout.h"

namespace logging_controls = logging_layout;

namespace {

// Moves the recording settings between the page's controls and the main window's settings, and
// starts and stops the recording of a port. A button press ends in StartStopFileLogging, which
// stores the form, checks whether a start may go ahead, updates the library's writer and passes a
// finished native log to HandOn. The follow-up work there is posted, so it runs after the current
// event. A port counts as recording through its entry in activeSettings_, so that entry must be
// added or erased before UpdateButtons and UpdateGUIItems redraw the page from it.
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

// The braces fill the struct by position, so this order must match its fields; two swapped spin
// controls would still compile. A pointer can be null here, so callers test look.Complete before
// they use one.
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

// The names of the nodes a question is about, in node order.
wxString LoggingNodeNames(const std::map<uint32_t, bool>& nodes,
                          const std::function<wxString(uint32_t)>& name) {
  wxString names;
  for (const auto& [node, fine] : nodes) {
    if (fine) continue;
    if (!names.empty()) names += ", ";
    names += name(node);
  }
  return names;
}

}  // namespace

bool LoggingWindow::ReadFileForm(FileLoggingForm& form) {
  ControlLookup look(this, "Logging",
                     [this](int level, const wxString& text) { Post(level, text); });
  const LoggingFileControls c = FindLoggingFileControls(look);
  if (!look.Complete("StoreLoggingSettings")) return false;
  form.fileName = c.name->GetValue();
  // A choice without a selection returns -1 (wxNOT_FOUND); it is read as the first entry, index 0.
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

// Nothing reaches the settings unless the whole form passes, so a rejected form leaves the earlier
// settings in force. Both field colours are set on each call, which also clears the red of a field
// corrected since the last try.
bool LoggingWindow::StoreLoggingSettings() {
  FileLoggingForm form;
  if (!ReadFileForm(form)) return false;
  const FileLoggingCheck check = CheckFileLoggingForm(form);
  // These lookups need no null test: ReadFileForm has just found both controls and would have
  // returned false otherwise.
  auto* name = FindLayoutControl<wxTextCtrl>(this, logging_controls::kFileName);
  auto* interval = FindLayoutControl<wxTextCtrl>(this, logging_controls::kInterval);
  name->SetBackgroundColour(check.name.Failed() ? kFieldError : wxNullColour);
  interval->SetBackgroundColour(check.intervalInvalid ? kFieldError : wxNullColour);
  Refresh();
  if (check.Failed()) {
    ShowInfoMessage(check.Messages(), wxICON_ERROR);
    return false;
  }
  DismissInfoBar();
  StoreFileLoggingForm(form, check, frame_->GetSettings());
  // No menu item was chosen, so the event carries wxID_NONE when the main window's record handler
  // is called directly.
  wxCommandEvent noItem(wxEVT_MENU, wxID_NONE);
  frame_->OnRecordMenu(noItem);
  return true;
}

void LoggingWindow::LoadLoggingSettings() {
  ControlLookup look(this, "Logging",
                     [this](int level, const wxString& text) { Post(level, text); });
  const LoggingFileControls c = FindLoggingFileControls(look);
  if (!look.Complete("LoadLoggingSettings")) return;
  const FileLoggingForm form = LoadFileLoggingForm(frame_->GetSettings(), DefaultMode());
  // ChangeValue, unlike SetValue, sends no text event, so loading does not look like typing by the
  // user.
  c.name->ChangeValue(form.fileName);
  // A stored index can lie beyond the entries this layout offers; the control then keeps its
  // present selection.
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
  // The refresh comes after the controls are filled, because UpdateGUIItems reads the timer check
  // box and the file name back from them.
  UpdateButtons(false);
  UpdateGUIItems();
  wxCommandEvent noItem(wxEVT_MENU, wxID_NONE);
  frame_->OnRecordMenu(noItem);
}

void LoggingWindow::UpdateButtons(bool forceDisabled) {
  ControlLookup look(this, "Logging",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* book = look.Find<wxSimplebook>(logging_controls::kBook);
  auto* start = look.Find<wxButton>(logging_controls::kFileStart);
  if (!look.Complete("UpdateButtons")) return;
  const wxString port = frame_->GetSelectedPort();
  // IsFileLogging takes an empty port to mean any port, so the empty selection is excluded here;
  // otherwise a recording on some other port would show up as one of the selected port.
  const FileStartButton state = FileStartButtonState(
      port, IsConnected(port), !port.empty() && IsFileLogging(port), forceDisabled);
  for (size_t page = 0; page < book->GetPageCount(); ++page)
    book->GetPage(page)->Enable(state.pagesEnabled);
  start->Enable(state.enabled);
  start->SetToolTip(state.tooltip);
  start->SetLabel(state.label);
  // The constructor can reach this method before the dialog is complete, so the main window's
  // toolbar is left alone until constructing_ is cleared.
  if (!constructing_) frame_->UpdateToolbar();
}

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
  // The timer check box and the file name are read live from the page, while the other choices
  // come from the settings. A check box set below from this state would lose a click whose handler
  // had not first written it to the settings.
  const FilePageState state =
      FilePageControls(IsFileLogging(frame_->GetSelectedPort()), useTimer->GetValue(),
                       name->GetValue(), frame_->GetSettings());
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
  // The save button shares this handler with the start button and is told apart by its ID alone;
  // its reason makes StartStopFileLogging store the form and leave the recording as it is.
  const FileReason reason =
      event.GetId() == save->GetId() ? FileReason::StoreOnly : FileReason::User;
  StartStopFileLogging(port, !IsFileLogging(port), static_cast<int32_t>(reason));
}

bool LoggingWindow::IsFileLogging(const wxString& port) {
  // An empty port asks whether any port is recording.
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

// Returns true when the start may go on: without a sensor dialog there is no node information to
// question, and without nodes to name there is nothing to ask. Otherwise the answer decides, and
// anything but Yes stops the start.
bool LoggingWindow::AskToStart(const wxString& port, bool transmitting) {
  auto& sensor = frame_->GetSensorConfigDialog();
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

// Every path leaves through finish, so the page is redrawn even after a refusal. The result is
// true only for a closed port or when the library accepted the update; storing the settings alone
// returns false. The order is closed port, store only, checks for a start, then the update shared
// by start and stop.
bool LoggingWindow::StartStopFileLogging(const wxString& port, bool start, int32_t reason) {
  VelmoraStudioConfig& settings = frame_->GetSettings();
  const auto kind = static_cast<FileReason>(reason);
  wxString name = port;
  if (auto& connection = frame_->GetConnectionDialog()) {
    const wxString description = connection->GetPortDescription(port);
    // With the description "Receiver" and the port "COM3" the messages speak of "Receiver (COM3)".
    if (!description.empty()) name = description + " (" + port + ")";
  }
  wxString postFile;
  bool result = false;
  // The captures are references, so this uses postFile and result as they stand when it is called.
  // postFile is still empty on a refused or successful start, and HandOn then does nothing.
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

  // The port is already gone, so the writer is not updated; only the dialog's own records and the
  // timer are cleared. They go before finish, which would otherwise draw the port as still
  // recording. A native log written so far is still handed on.
  if (kind == FileReason::PortClosed) {
    activeSettings_.erase(port);
    fileTimers_.erase(port);
    const wxString ending = frame_->StopFileLogTimer(port, true) ? ", timer canceled." : ".";
    Post(2, "Logging to file stopped for " + name + ending);
    postFile = nativeFile();
    result = true;
    return finish();
  }
  if (kind == FileReason::StoreOnly || !IsConnected(port)) {
    StoreLoggingSettings();
    return finish();
  }
  // The checks run before any map entry or flash log is touched, so a refusal leaves no trace of a
  // recording. Storing comes first because the checks after it read the settings just stored, such
  // as the destination that decides the file type.
  if (start) {
    if (!StoreLoggingSettings()) return finish();
    const velmora::LogFileType type = RecordedFileType(settings.loggingDest);
    if (type == velmora::LogFileType::MAT && settings.matSettings.sampleCount == 0) {
      ShowInfoMessage("Number of samples not specified for MAT Settings.", wxICON_ERROR);
      return finish();
    }
    auto& fillLoss = frame_->GetFillLossDialog();
    if (fillLoss && fillLoss->IsFillLossActive(port)) {
      ShowInfoMessage("Fill-loss is still active!", wxICON_ERROR);
      return finish();
    }
    if (!AskToStart(port, true)) return finish();
    // The question about synchronous sampling is put only when lost samples are to be filled
    // afterwards, and only once the first question was passed.
    if (settings.loggingFillLoss && !AskToStart(port, false)) return finish();
  }

  fileTimers_[port] = {settings.loggingUseTimer, settings.loggingTimerSeconds};
  // The index operator adds an entry if the port has none. The reference stays valid while other
  // ports are added, since std::map does not move its elements, but it must not be used after the
  // erase at the end.
  velmora::LogWriterSettings& writer = activeSettings_[port];
  const RecordingFill fill = FillRecordingSettings(writer, settings, start, DefaultMode(),
                                                   static_cast<int64_t>(std::time(nullptr)));
  if (start && fill.appendReplaced)
    ShowInfoMessage("'Append to File' not supported for\nMAT format, using 'Auto-Number'.",
                    wxICON_INFORMATION);
  const velmora::LogFileType type = RecordedFileType(settings.loggingDest);
  // Fill-loss brings in the flash logs only for a native file; with another file type just the
  // explicit flash option does. They are started or stopped before the writer is updated.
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
  // Start and stop use the same call; the writer's settings filled above tell the library which
  // one is meant.
  result = velmora::LoggingUpdate(port.ToStdWstring(), writer);
  if (result && start) {
    wxString ending = ".";
    const FileTimer timer = fileTimers_[port];
    if (timer.use) {
      frame_->StartFileLogTimer(port, timer.seconds);
      ending = ", timer started with " + HoursMinutesSeconds(timer.seconds) + ".";
    }
    // The name is asked from the library after the start, and this answer, not the text in the
    // page's field, is what is logged and later handed on.
    const wxString file = velmora::LoggingCheckFileName(port.ToStdWstring(), writer);
    Post(2, "Logging to file started for " + name + ", using logfile: " + file + ending);
    // Only a native log is handed on: a file of another type leaves nothing
    // of an earlier recording waiting either.
    if (type == velmora::LogFileType::VMLog) {
      nativeLogFiles_[port] = file;
    } else {
      nativeLogFiles_.erase(port);
    }
    // A successful start returns here, before the erasing below, so both entries last as long as
    // the recording.
    return finish();
  }
  if (result) {
    wxString ending = ".";
    // The second argument is true for a cancelled timer and false for one that ran out. The ending
    // mentions a timer only if the call reports that there was one to stop.
    if (frame_->StopFileLogTimer(port, kind != FileReason::TimerFinished))
      ending = kind == FileReason::TimerFinished ? ", timer finished." : ", timer canceled.";
    Post(2, "Logging to file stopped for " + name + ending);
    postFile = nativeFile();
  } else {
    Post(0, "Unable to modify logging settings for " + name + ".");
  }
  // Successful stops and failed updates both end here. Dropping the entries makes IsFileLogging
  // false before finish redraws the page, so the start button does not show a recording that is no
  // longer tracked.
  activeSettings_.erase(port);
  fileTimers_.erase(port);
  return finish();
}

// Filling comes before conversion: with both options set, only the fill-loss item is created and
// it carries the convert flag along. With just conversion set, the file goes straight to the
// convert dialog; with neither, it is merely forgotten.
void LoggingWindow::HandOn(const wxString& port, const wxString& file) {
  if (file.empty()) return;
  // The entry is erased at once so that the same log is not handed on a second time by a later
  // stop.
  nativeLogFiles_.erase(port);
  const VelmoraStudioConfig& settings = frame_->GetSettings();
  if (settings.loggingFillLoss) {
    const bool convert = settings.loggingConvert;
    // The lambda runs after this method has returned, so it copies the file, the port and the
    // option. Later changes to the settings do not alter the work already posted.
    CallAfter([this, file, port, convert] {
      // The dialog is looked up when the work runs, not when it is posted, as it may have been
      // closed down or replaced in between.
      auto& fillLoss = frame_->GetFillLossDialog();
      if (!fillLoss) return;
      RaiseWindow(dynamic_cast<wxTopLevelWindow*>(fillLoss.get()));
      fillLoss->CreateFillLossItem(file, port, convert);
    });
  } else if (settings.loggingConvert) {
    const bool raise = settings.autoOpenExportWindow;
    CallAfter([this, file, raise] {
      auto& convert = frame_->GetConvertDialog();
      if (!convert) return;
      if (raise) RaiseWindow(dynamic_cast<wxTopLevelWindow*>(convert.get()));
      convert->StartConvert(file, false);
    });
  }
}

void LoggingWindow::OnButtonSelectFile(wxCommandEvent&) {
  ControlLookup look(this, "Logging",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* name = look.Find<wxTextCtrl>(logging_controls::kFileName);
  if (!look.Complete("OnButtonSelectFile")) return;
  const wxFileName path(name->GetValue());
  const wxString wildcard =
      RecordingWildcard(velmora::GetSupportedFileTypes(), frame_->GetSettings().enableBVHformat);
  const wxString chosen =
      Prompter::AskSavePath(this, "Save as...", path.GetPath(wxPATH_GET_VOLUME), path.GetFullName(),
                            wildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  // An empty answer means the user cancelled, and the name in the field stays. A chosen name also
  // clears the red mark left by an earlier failed check.
  if (!chosen.empty()) {
    name->SetValue(chosen);
    name->SetBackgroundColour(wxNullColour);
  }
  Refresh();
}

void LoggingWindow::OnButtonConvertSettings(wxCommandEvent& event) {
  frame_->OnLoggingConvert(event);
}

// Only the panel follows the click here; the setting itself is not written until the form is
// stored.
void LoggingWindow::OnCheckUseFileTimer(wxCommandEvent& event) {
  if (auto* panel = FindLayoutControl<wxPanel>(this, logging_controls::kTimerPanel))
    panel->Enable(event.IsChecked());
}

void LoggingWindow::OnCheckStartFlashLogging(wxCommandEvent& event) {
  frame_->GetSettings().loggingStartFlash = event.IsChecked();
}

void LoggingWindow::OnCheckUseInterval(wxCommandEvent& event) {
  const std::string_view box = logging_controls::kIntervalEnable.name;
  // Only the interval check box may change this setting; an event arriving from another control is
  // ignored.
  if (event.GetId() != wxXmlResource::GetXRCID(wxString(box.data(), box.size()))) return;
  frame_->GetSettings().loggingUseInterval = event.IsChecked();
  if (auto* panel = FindLayoutControl<wxPanel>(this, logging_controls::kIntervalPanel))
    panel->Enable(event.IsChecked());
}

// Both boxes share this handler, so both values are written whichever was clicked. They must be in
// the settings before UpdateGUIItems, which sets the boxes again from there.
void LoggingWindow::OnCheckConvertFill(wxCommandEvent&) {
  auto* fillLoss = FindLayoutControl<wxCheckBox>(this, logging_controls::kFillLoss);
  auto* convert = FindLayoutControl<wxCheckBox>(this, logging_controls::kConvert);
  if (!fillLoss || !convert) return;
  frame_->GetSettings().loggingFillLoss = fillLoss->GetValue();
  frame_->GetSettings().loggingConvert = convert->GetValue();
  UpdateGUIItems();
}
