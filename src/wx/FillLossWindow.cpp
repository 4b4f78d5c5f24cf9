/*
 * Runs the dialog that fills lost samples of log files with the help of a node on a port. Files
 * enter the queue from the Start button or from a recording that just ended, and a one-shot timer
 * then drives the queue: each tick shows the first job's texts, asks the queue for its next step
 * and carries it out by stopping, exporting or starting. The library's progress reports go to the
 * pieces bar and, as messages, into the queue, from where a later tick shows them. Whether the
 * queue is empty decides which controls are enabled.
 */
#include "wx/FillLossWindow.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/collpane.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <ctime>

#include "data/Utils.h"
#include "dll/Velmora.h"
#include "wx/ConvertDialog.h"
#include "wx/DialogFit.h"
#include "wx/FillLossPopup.h"
#include "wx/Prompter.h"
#include "wx/RaiseWindow.h"
#include "wx/ResourceImages.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/VelmoraStudioFrames.h"
#include "wx/controls/wxPiecesBar.h"
#include "wx/fillloss/FillLossLayout.h"
#include "wx/fillloss/FillLossRules.h"

namespace fl_layout = fill_loss_layout;

namespace {

// The name is passed with its length, so it need not end in a null character. The same name gives
// the same id each time, which lets events be bound and compared by it.
int ControlId(const XrcControl& control) {
  return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
}

const char* const kPiecesTooltip =
    "This bar shows the filling-in samples progress.\n\nBlue (dark): no samples missing.\nBlue "
    "(light): some samples missing.\nWhite: all samples missing.\nRed: unable to fill-in missing "
    "samples.\nGreen: missing samples merged into log file.";
// Both spellings are listed because file name matching may be case-sensitive. The trailing star
// also admits names such as a.vmlog2.
const char* const kSourceFilter =
    "Velmora Log File (*.vmlog*)|*.vmlog*;*.VMLOG*|All Files (*.*)|*.*";

// An empty name stays empty; normalising it would turn it into the current directory. With /home/u
// as the current directory, logs/../a.vmlog becomes /home/u/a.vmlog, so different spellings of one
// file reach the queue as the same text.
wxString FillLossAbsolutePath(const wxString& file) {
  if (file.empty()) return file;
  wxFileName name(file);
  name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
  return name.GetFullPath();
}

}  // namespace

FillLossWindow::FillLossWindow(VelmoraStudio* window)
    : FillLossWindow(MainWindowFillLossFrame(window)) {}

// Loads the layout, binds the handlers and fills the controls from the settings. If a control is
// missing, the constructor returns before any of this dialog's events are bound and before the
// popup and the pieces bar are made, which is why later methods test those two pointers.
FillLossWindow::FillLossWindow(std::unique_ptr<FillLossFrame> frame)
    : frame_(std::move(frame)), queueTimer_(this) {
  if (!wxXmlResource::Get()->LoadDialog(this, frame_->Window(), fl_layout::kObject))
    Create(frame_->Window(), wxID_ANY, "Fill-in Lost Samples");
  ControlLookup look = Lookup();
  auto* convert = look.Find<wxCheckBox>(fl_layout::kConvert);
  auto* backup = look.Find<wxCheckBox>(fl_layout::kBackup);
  auto* slots = look.Find<wxTextCtrl>(fl_layout::kSlots);
  auto* flashDiff = look.Find<wxTextCtrl>(fl_layout::kFlashDiff);
  auto* port = look.Find<wxChoice>(fl_layout::kPort);
  auto* list = look.Find<wxListCtrl>(fl_layout::kStatusList);
  auto* panel = look.Find<wxScrolledWindow>(fl_layout::kProgressPanel);
  auto* convertSettings = look.Find<wxButton>(fl_layout::kConvertSettings);
  if (!look.Complete("Constructor")) return;

  BindFirstShowFit(this, {});
  Bind(wxEVT_CLOSE_WINDOW, &FillLossWindow::OnClose, this);
  const auto button = [this](const XrcControl& control,
                             void (FillLossWindow::*handler)(wxCommandEvent&)) {
    // Button events are command events and travel up from the control to the dialog, so they can
    // be bound here by id without a pointer to each button.
    Bind(wxEVT_BUTTON, handler, this, ControlId(control));
  };
  button(fl_layout::kClose, &FillLossWindow::OnButtonClose);
  button(fl_layout::kSourceButton, &FillLossWindow::OnButtonSource);
  button(fl_layout::kStart, &FillLossWindow::OnButtonFillLossStart);
  button(fl_layout::kStop, &FillLossWindow::OnButtonFillLossStop);
  button(fl_layout::kStatusClear, &FillLossWindow::OnButtonStatusClear);
  button(fl_layout::kStatusCopy, &FillLossWindow::OnButtonStatusCopy);
  button(fl_layout::kConvertSettings, &FillLossWindow::OnButtonConvertSettings);
  // Only the backup box has a handler of its own. The convert box is read when ValidateAndSave
  // runs.
  Bind(wxEVT_CHECKBOX, &FillLossWindow::OnChangeBackup, this, ControlId(fl_layout::kBackup));
  Bind(wxEVT_TEXT, &FillLossWindow::OnChangeSlots, this, ControlId(fl_layout::kSlots));
  Bind(wxEVT_TEXT, &FillLossWindow::OnChangeFlashDiff, this, ControlId(fl_layout::kFlashDiff));
  Bind(wxEVT_TIMER, &FillLossWindow::OnTimer, this, queueTimer_.GetId());
  Bind(wxEVT_COLLAPSIBLEPANE_CHANGED, &FillLossWindow::OnCollapsiblePaneChanged, this);

  // The popup is a child of this dialog, so wxWidgets destroys it along with the dialog and
  // nothing here deletes it.
  popup_ = new FillLossPopup(this, [this](int level, const wxString& text) { Post(level, text); });

  piecesBar_ = new wxPiecesBar(panel);
  piecesBar_->SetToolTip(kPiecesTooltip);
  panel->GetSizer()->Add(piecesBar_, 1, wxEXPAND);
  // A horizontal rate of 0 turns sideways scrolling off; vertically the panel moves in steps of 5
  // pixels.
  panel->SetScrollRate(0, 5);

  convertSettings->SetBitmap(
      ResourceImages::GetBitmapBundle("preferences-system-4", wxSize(16, 16), false), wxLEFT);
  convertSettings->SetBitmapDisabled(
      ResourceImages::GetBitmapBundle("preferences-system-4", wxSize(16, 16), true));

  Fit();
  Layout();

  const VelmoraStudioConfig& settings = frame_->GetSettings();
  convert->SetValue(settings.fillLossConvert);
  backup->SetValue(settings.fillLossBackup);
  // ChangeValue sends no text event, unlike SetValue, so filling the two boxes does not run their
  // change handlers and write the settings back.
  slots->ChangeValue(wxString::Format("%u", static_cast<unsigned>(settings.fillLossSlots)));
  flashDiff->ChangeValue(
      wxString::Format("%u", static_cast<unsigned>(settings.fillLossMaxFlashDiff)));
  sourceFiles_ = settings.fillLossSources;
  FillSourceBoxText();
  // Filled by the port changes only: the connections opened while the
  // dialog exists (it is made before the saved ones reopen).
  port->Clear();
  // Gives the library the saved options at once, before any control is touched.
  UpdateLibrarySettings();
  list->InsertColumn(0, "Time", wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE_USEHEADER);
  list->InsertColumn(1, "Message", wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE_USEHEADER);
  UpdateFillLossGUIItems();
  InitializeTooltips();
}

FillLossWindow::~FillLossWindow() { queueTimer_.Stop(); }

ControlLookup FillLossWindow::Lookup() {
  return ControlLookup(this, "FillLossDialog",
                       [this](int level, const wxString& text) { Post(level, text); });
}

void FillLossWindow::Post(int level, const wxString& text) {
  frame_->AddStatusMessage(level, text);
}

void FillLossWindow::PostStatus(const std::vector<FillLossStatusLine>& lines) {
  for (const FillLossStatusLine& line : lines) Post(line.level, line.text);
}

// The library takes the four options in one call, so a handler must store its changed value in the
// settings before it calls this. The retry count has no control among those handled here and comes
// straight from the settings.
void FillLossWindow::UpdateLibrarySettings() {
  const VelmoraStudioConfig& settings = frame_->GetSettings();
  velmora::FillLossUpdateSettings(static_cast<uint32_t>(settings.fillLossRequestRetries),
                                  settings.fillLossBackup,
                                  static_cast<uint32_t>(settings.fillLossSlots),
                                  static_cast<uint32_t>(settings.fillLossMaxFlashDiff));
}

// Entries are added and searched for by this text, and PortOfChoiceEntry turns a chosen entry back
// into the port's name.
wxString FillLossWindow::PortEntry(const wxString& port) {
  return PortChoiceEntry(port, frame_->PortDescription(port));
}

void FillLossWindow::FillSourceBoxText() {
  ControlLookup look = Lookup();
  auto* source = look.Find<wxTextCtrl>(fl_layout::kSource);
  if (!look.Complete("FillSourceBoxText")) return;
  const FillLossSourceBox box = FillLossSourceBoxFor(sourceFiles_);
  source->SetToolTip(box.tooltip);
  source->ChangeValue(box.text);
  // The caret finishes at the end of the text, so the tail of a long path is the part in view.
  source->SetInsertionPoint(0);
  source->SetInsertionPointEnd();
}

// True only when both the source files and the port are good. The convert choice is stored before
// the early return because callers read it after a failure to decide about an export. With good
// files and a bad port, the files are stored as well and the result is still false.
bool FillLossWindow::ValidateAndSave() {
  ControlLookup look = Lookup();
  auto* port = look.Find<wxChoice>(fl_layout::kPort);
  auto* status = look.Find<wxStaticText>(fl_layout::kStatus);
  auto* convert = look.Find<wxCheckBox>(fl_layout::kConvert);
  if (!look.Complete("ValidateAndSave")) return false;
  VelmoraStudioConfig& settings = frame_->GetSettings();
  const FillLossCheck check =
      CheckFillLossSettings(sourceFiles_, PortOfChoiceEntry(port->GetStringSelection()),
                            settings.portStates, IsWritableRegularFile);
  // An empty text means there is nothing to report, and the label keeps what it shows.
  if (!check.status.empty()) status->SetLabel(check.status);
  settings.fillLossConvert = convert->GetValue();
  if (!check.sourcesGood) return false;
  settings.fillLossSources = sourceFiles_;
  return check.portGood;
}

// Valid settings put every chosen file in the queue for the chosen port. Otherwise, if exporting
// is wanted, the files can still be exported as they are, since an export needs no port.
void FillLossWindow::OnButtonFillLossStart(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* port = look.Find<wxChoice>(fl_layout::kPort);
  if (!look.Complete("OnButtonFillLossStart")) return;
  if (ValidateAndSave()) {
    const wxString chosen = PortOfChoiceEntry(port->GetStringSelection());
    // Walks a copy, so that nothing called from the loop can upset it by changing the member.
    for (const wxString& file : std::vector<wxString>(sourceFiles_)) AddFillLossItem(file, chosen);
  } else if (frame_->GetSettings().fillLossConvert &&
             Prompter::Ask("Invalid settings.\nContinue with export?", kFillLossExportCaption,
                           wxYES_NO | wxICON_QUESTION) == wxYES) {
    for (const wxString& file : std::vector<wxString>(sourceFiles_)) StartExport(file);
  }
  UpdateFillLossGUIItems();
}

// Asks first, then sets the dialog's controls as if the user had chosen this file, port and
// convert option, and validates them in the same way as Start does. FillLossPopupAnswer weighs the
// answer, the validity and the stored convert setting: the file is queued, or an export is
// offered, or nothing happens.
void FillLossWindow::CreateFillLossItem(const wxString& file, const wxString& port, bool convert) {
  ControlLookup look = Lookup();
  auto* choice = look.Find<wxChoice>(fl_layout::kPort);
  auto* convertBox = look.Find<wxCheckBox>(fl_layout::kConvert);
  if (!look.Complete("CreateFillLossItem") || !popup_) return;
  popup_->CentreOnParent(wxBOTH);
  // The modal loop keeps handling events, so timer ticks and port changes can arrive while the
  // question is open. The port's entry is therefore looked up only after it has been answered.
  const bool continued = Prompter::ShowModal(*popup_) == 1;
  bool valid = false;
  if (continued) {
    const int entry = choice->FindString(PortEntry(port), true);
    // A port without an entry leaves the selection as it was, and the validation then judges that
    // selection.
    if (entry != wxNOT_FOUND) choice->SetSelection(entry);
    convertBox->SetValue(convert);
    // Replaces any files chosen by hand with this single one.
    sourceFiles_ = {FillLossAbsolutePath(file)};
    FillSourceBoxText();
    valid = ValidateAndSave();
  }
  const FillLossPopupOutcome outcome =
      FillLossPopupAnswer(continued, valid, frame_->GetSettings().fillLossConvert, file);
  if (outcome.queue) {
    AddFillLossItem(file, port);
  } else if (!outcome.exportQuestion.empty() &&
             Prompter::Ask(outcome.exportQuestion, kFillLossExportCaption,
                           wxYES_NO | wxICON_QUESTION) == wxYES) {
    StartExport(FillLossAbsolutePath(file));
  }
  UpdateFillLossGUIItems();
}

// Keeps the port list in step with the open ports and stops the running job when its port closes.
// The list part skips ports whose names start with "log:", but the check on the job at the end
// covers them too.
void FillLossWindow::OnSerialUpdate(const wxString& port, bool open, bool statusChange) {
  ControlLookup look = Lookup();
  auto* choice = look.Find<wxChoice>(fl_layout::kPort);
  if (!look.Complete("OnSerialUpdate")) return;
  if (!statusChange) return;
  if (!port.StartsWith("log:")) {
    const wxString entry = PortEntry(port);
    // The search ignores case. A port that opens while already listed, or closes while not listed,
    // changes nothing.
    const int found = choice->FindString(entry, false);
    if (open && found == wxNOT_FOUND) {
      std::vector<wxString> entries;
      for (unsigned i = 0; i < choice->GetCount(); ++i) entries.push_back(choice->GetString(i));
      // The index is worked out from the present entries, so the new one goes to its place in the
      // order instead of to the end.
      choice->Insert(entry, static_cast<unsigned>(PortChoiceInsertIndex(entries, entry)));
    } else if (!open && found != wxNOT_FOUND) {
      choice->Delete(static_cast<unsigned>(found));
    }
    // The entries differ in width, so the control is resized to its best size after each change.
    choice->SetSize(choice->GetBestSize());
    UpdateFillLossGUIItems();
  }
  if (!open && !queue_.Empty() && port == queue_.First()->portName) {
    // As if the user had pressed Stop, once this handler is done.
    CallAfter([this] {
      // By the time this runs the queue may have emptied, which the stop handler checks for
      // itself. It may also open a modal question, which would otherwise hold up the port update
      // that led here.
      wxCommandEvent stop;
      OnButtonFillLossStop(stop);
    });
  }
}

// The inputs can be used only while the queue is empty, so the settings cannot change under a
// running batch. Call this after each change to the queue or to the port list.
void FillLossWindow::UpdateFillLossGUIItems() {
  ControlLookup look = Lookup();
  auto* start = look.Find<wxButton>(fl_layout::kStart);
  auto* stop = look.Find<wxButton>(fl_layout::kStop);
  auto* browse = look.Find<wxButton>(fl_layout::kSourceButton);
  auto* label = look.Find<wxStaticText>(fl_layout::kSourceLabel);
  auto* port = look.Find<wxChoice>(fl_layout::kPort);
  auto* convert = look.Find<wxCheckBox>(fl_layout::kConvert);
  auto* backup = look.Find<wxCheckBox>(fl_layout::kBackup);
  auto* slots = look.Find<wxTextCtrl>(fl_layout::kSlots);
  auto* flashDiff = look.Find<wxTextCtrl>(fl_layout::kFlashDiff);
  if (!look.Complete("UpdateFillLossGUIItems")) return;
  const bool idle = queue_.Empty();
  for (wxWindow* control :
       std::initializer_list<wxWindow*>{start, browse, convert, backup, slots, flashDiff})
    control->Enable(idle);
  port->Enable(idle && port->GetCount() > 0);
  // The idle test must come first, because an empty queue has no first item to look at. A job
  // already being aborted cannot be stopped again.
  stop->Enable(!idle && queue_.First()->jobState != FillLossItem::kAborting);
  // Deleting the chosen port's entry leaves the control with no selection, so the first remaining
  // port is taken.
  if (port->GetCount() > 0 && port->GetSelection() == wxNOT_FOUND) port->SetSelection(0);
  if (!idle) label->SetLabel(queue_.SourceLabel());
}

// While a job exists its own status and messages are shown and the text passed in is ignored. The
// text counts only when the queue is empty, for example when the conversion dialog reports the end
// of an export.
void FillLossWindow::UpdateFillLossText(const wxString& text) {
  ControlLookup look = Lookup();
  auto* status = look.Find<wxStaticText>(fl_layout::kStatus);
  if (!look.Complete("UpdateFillLossText")) return;
  if (FillLossItem* first = queue_.First()) {
    // Ticks repeat this, and the comparison avoids redrawing a label that has not changed.
    if (status->GetLabel() != first->statusText) status->SetLabel(first->statusText);
    // Takes the messages out of the item before listing them, so each one is listed once.
    const std::vector<wxString> messages = std::exchange(first->pendingMessages, {});
    for (const wxString& message : messages) AddStatusListMessage(message);
  } else if (!text.empty()) {
    status->SetLabel(text);
    AddStatusListMessage(text);
  }
}

void FillLossWindow::AddStatusListMessage(const wxString& text) {
  ControlLookup look = Lookup();
  auto* list = look.Find<wxListCtrl>(fl_layout::kStatusList);
  auto* scroll = look.Find<wxCheckBox>(fl_layout::kStatusScroll);
  if (!look.Complete("AddStatusListMessage")) return;
  if (text.empty()) return;
  // Adds the row at the end with the current time; the index returned is needed to set the message
  // in the second column.
  const long row = list->InsertItem(
      list->GetItemCount(),
      velmora::utils::timeToString(static_cast<int64_t>(std::time(nullptr)), L"%X", true));
  list->SetItem(row, 1, text);
  // Without the scroll option the list stays where the user left it.
  if (scroll->GetValue()) list->EnsureVisible(row);
  FitListColumns();
}

// Gives each column the wider of its content and its header: 180 pixels of content under a 60
// pixel header gives 180, and an empty column keeps its header's width. The control can only be
// asked for one of the two at a time, so each is set and read back in turn, with the list frozen
// to hide the steps.
void FillLossWindow::FitListColumns() {
  // Nothing is measured while the dialog is hidden. The widths catch up with the next message
  // shown or when the details pane is opened or closed.
  if (!IsShown()) return;
  ControlLookup look = Lookup();
  auto* list = look.Find<wxListCtrl>(fl_layout::kStatusList);
  if (!look.Complete("FitListColumns")) return;
  list->Freeze();
  for (int column = 0; column < list->GetColumnCount(); ++column) {
    list->SetColumnWidth(column, wxLIST_AUTOSIZE);
    const int content = list->GetColumnWidth(column);
    list->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
    const int header = list->GetColumnWidth(column);
    list->SetColumnWidth(column, std::max(content, header));
  }
  list->Thaw();
}

void FillLossWindow::OnButtonStatusClear(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* list = look.Find<wxListCtrl>(fl_layout::kStatusList);
  if (!look.Complete("OnButtonStatusClear")) return;
  list->DeleteAllItems();
  // With the rows gone, the columns shrink back to their headers.
  FitListColumns();
}

void FillLossWindow::OnButtonStatusCopy(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* list = look.Find<wxListCtrl>(fl_layout::kStatusList);
  if (!look.Complete("OnButtonStatusCopy")) return;
  // From a successful open to the Close at the end there must be no early return, or the clipboard
  // would stay locked by this program.
  if (!wxTheClipboard->Open()) {
    Post(0, "Unable to open the clipboard!");
    return;
  }
  wxTheClipboard->Clear();
  std::vector<std::pair<wxString, wxString>> rows;
  for (long row = 0; row < list->GetItemCount(); ++row)
    rows.emplace_back(list->GetItemText(row, 0), list->GetItemText(row, 1));
  // The clipboard takes ownership of the data object, so it must not be deleted here.
  if (!wxTheClipboard->SetData(new wxTextDataObject(FillLossDetailsText(rows))))
    Post(0, "Unable to copy the lines to the clipboard!");
  wxTheClipboard->Close();
}

// The file dialog starts in the first source file's folder and suggests a name only when exactly
// one file is chosen. The new choice is stored in the settings later, by ValidateAndSave.
void FillLossWindow::OnButtonSource(wxCommandEvent&) {
  const wxFileName first(sourceFiles_.empty() ? wxString() : sourceFiles_.front());
  const wxString preset = sourceFiles_.size() == 1 ? first.GetFullName() : wxString();
  const std::vector<wxString> chosen =
      Prompter::AskOpenPaths(this, "Open file...", first.GetPath(), preset, kSourceFilter,
                             wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE);
  // An empty answer keeps the files chosen before.
  if (!chosen.empty()) sourceFiles_.assign(chosen.begin(), chosen.end());
  FillSourceBoxText();
  Refresh();
}

void FillLossWindow::OnButtonConvertSettings(wxCommandEvent&) {
  // Convert() gives the dialog as an interface, and the cast crosses from there to the window
  // class of the same object.
  RaiseWindow(dynamic_cast<wxTopLevelWindow*>(frame_->Convert()));
}

void FillLossWindow::OnChangeBackup(wxCommandEvent& event) {
  // The setting comes first, because the library update reads its values from the settings.
  frame_->GetSettings().fillLossBackup = event.IsChecked();
  UpdateLibrarySettings();
}

void FillLossWindow::OnChangeSlots(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* slots = look.Find<wxTextCtrl>(fl_layout::kSlots);
  if (!look.Complete("OnChangeSlots")) return;
  // Runs on every edit, so typing 12 is read as 1 and then as 12. Text that cannot be read as an
  // allowed value changes neither the setting nor the library, and the last good value stays in
  // force while the user goes on typing.
  if (const auto value = ReadFillLossOption(slots->GetValue(), kFillLossMaxSlots)) {
    frame_->GetSettings().fillLossSlots = static_cast<int32_t>(*value);
    UpdateLibrarySettings();
  }
}

void FillLossWindow::OnChangeFlashDiff(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* flashDiff = look.Find<wxTextCtrl>(fl_layout::kFlashDiff);
  if (!look.Complete("OnChangeFlashDiff")) return;
  // Handled like the slots, but with a limit of its own.
  if (const auto value = ReadFillLossOption(flashDiff->GetValue(), kFillLossMaxOption)) {
    frame_->GetSettings().fillLossMaxFlashDiff = static_cast<int32_t>(*value);
    UpdateLibrarySettings();
  }
}

void FillLossWindow::OnCollapsiblePaneChanged(wxCollapsiblePaneEvent& event) {
  if (event.GetId() == ControlId(fl_layout::kCollapseManual)) FillSourceBoxText();
  if (event.GetId() == ControlId(fl_layout::kCollapseDetails)) FitListColumns();
  // The dialog is laid out again and then resized, so that it grows or shrinks with the pane.
  Layout();
  Fit();
}

void FillLossWindow::InitializeTooltips() {
  const struct {
    // The table refers to the layout's constants and does not copy them; they outlive this
    // function.
    const XrcControl& control;
    const char* tooltip;
  } tips[] = {
      {fl_layout::kSourceButton, "Browse the filesystem."},
      {fl_layout::kPort, "The port to find the node on to fill in sample loss."},
      {fl_layout::kConvert, "Export the file after filling-in missing samples."},
      {fl_layout::kBackup,
       "Create a backup copy of the un-filled file (called 'filename_BACKUP_.vmlog')."},
      {fl_layout::kSlots, "Change the number of slots in the network during fill-loss."},
      {fl_layout::kFlashDiff,
       "Change the maximum allowed difference in creation timesstamp of the PC file and flash "
       "files"},
      {fl_layout::kStart, "Start filling-in missing samples."},
      {fl_layout::kStop, "Stop filling-in missing samples."},
      {fl_layout::kClose, "Close the dialog."},
      {fl_layout::kStatusCopy, "Copy the details to the clipboard."},
      {fl_layout::kStatusClear, "Clear the details."},
      {fl_layout::kConvertSettings, "Open the 'Export Logfiles' window"},
  };
  ControlLookup look = Lookup();
  std::vector<wxWindow*> controls;
  // The controls are collected in the table's order, so that the same index below pairs each one
  // with its tooltip. If one is missing, no tooltip is set at all.
  for (const auto& tip : tips) controls.push_back(look.Find<wxWindow>(tip.control));
  if (!look.Complete("InitializeTooltips")) return;
  for (size_t i = 0; i < controls.size(); ++i) controls[i]->SetToolTip(tips[i].tooltip);
}

void FillLossWindow::OnClose(wxCloseEvent&) {
  // Not passed on: closing only hides the dialog, and the queue runs on.
  Hide();
}

void FillLossWindow::OnButtonClose(wxCommandEvent&) { Hide(); }

// The queue.

bool FillLossWindow::IsFillLossActive(const wxString& port) { return queue_.Active(port); }

// The convert setting is taken at this moment and goes with the item. If the queue refuses the
// file, the timer is left alone.
void FillLossWindow::AddFillLossItem(const wxString& file, const wxString& port) {
  if (!queue_.Add(FillLossAbsolutePath(file), port, frame_->GetSettings().fillLossConvert)) return;
  // A running timer is not started again, since that would put off the tick already due.
  if (!queueTimer_.IsRunning()) queueTimer_.StartOnce(kFillLossFirstTickMilliseconds);
}

// When the queue has a question, Yes stops all jobs, No stops the first one, and Cancel or closing
// the question stops none. Without a question the first job is stopped.
void FillLossWindow::OnButtonFillLossStop(wxCommandEvent&) {
  if (queue_.Empty()) return;
  FillLossQueue::StopChoice choice = FillLossQueue::StopChoice::First;
  if (const auto question = queue_.StopQuestion()) {
    switch (Prompter::Ask(*question, FillLossQueue::kStopCaption,
                          wxYES_NO | wxCANCEL | wxICON_QUESTION)) {
      case wxYES: choice = FillLossQueue::StopChoice::All; break;
      case wxNO: choice = FillLossQueue::StopChoice::First; break;
      default: choice = FillLossQueue::StopChoice::None; break;
    }
  }
  // This tells the queue of the choice; the library itself is told to stop in OnTimer, for the
  // files that a tick names.
  queue_.RequestStop(choice);
}

// Carries out one step of the queue. The order matters: the texts that have arrived are shown
// first, then the queue decides, then old jobs are stopped and handed on, and only then is the bar
// cleared and a new job started, so that its rows do not mix with those of the job before.
void FillLossWindow::OnTimer(wxTimerEvent&) {
  if (queue_.Empty()) {
    queue_.OnTick();  // forgets the batch; the timer stays off
    return;
  }
  UpdateFillLossText(wxString());
  const FillLossQueue::Tick tick = queue_.OnTick();
  PostStatus(tick.status);
  for (const wxString& file : tick.stops) velmora::FillLossStop(file.ToStdWstring());
  // The frame keeps its device information by port, and here the file's name stands in that place.
  for (const wxString& file : tick.forget) frame_->RemovePortDeviceInfo(file);
  // Handed on while the job is still the queue's first: the status line
  // keeps following the queue, so "Exporting started." is not shown.
  for (const wxString& file : tick.exports) PostExport(file);
  if (tick.clearBar && piecesBar_) piecesBar_->Clear();
  // The result of the start goes back to the queue, which answers with the status lines to post.
  if (tick.start) PostStatus(queue_.Started(FillSampleLoss()));
  if (tick.guiUpdate || tick.start) UpdateFillLossGUIItems();
  // The timer fires once and is set again only here, so a slow tick delays the next one instead of
  // piling up. If the queue has emptied by then, the next tick ends the chain.
  queueTimer_.StartOnce(kFillLossTickMilliseconds);
}

// Starts the library on the first job. False means that there is no job, that the library is still
// working on the same file, or that it refused the start.
bool FillLossWindow::FillSampleLoss() {
  const FillLossItem* first = queue_.First();
  if (!first) return false;
  const std::wstring file = first->logFile.ToStdWstring();
  if (velmora::FillLossIsActive(file)) {
    Post(0, "Filling sample loss is still active!");
    return false;
  }
  return velmora::FillLossStart(file, first->portName.ToStdWstring());
}

// The export itself is deferred, so the started text is shown before the conversion dialog can
// send any word of its own.
void FillLossWindow::StartExport(const wxString& file) {
  PostExport(file);
  UpdateFillLossText(kFillLossExportStartedText);
}

void FillLossWindow::PostExport(const wxString& file) {
  // The name is captured by value, because the caller's string may be gone when the call runs
  // after the current event.
  CallAfter([this, file] {
    // The setting decides only whether the export window comes to the front; the export starts
    // either way.
    if (frame_->GetSettings().autoOpenExportWindow)
      RaiseWindow(dynamic_cast<wxTopLevelWindow*>(frame_->Convert()));
    if (ConvertDialog* convert = frame_->Convert()) convert->StartConvert(file, true);
  });
}

// Drops types other than 1 to 3 and ports the queue does not accept. The report says which parts
// to apply, and the row is added first because the piece and text updates refer to it.
void FillLossWindow::OnProgressUpdate(const wxString& port, uint32_t node, int type, int value,
                                      const wxString& text) {
  if (type < 1 || type > 3 || !queue_.Accepts(port) || !piecesBar_) return;
  const FillLossReport report = ReadFillLossReport(type, node, value, text);
  const int row = static_cast<int>(node);
  // The node serves as the row number. The message about a detected node is sent only when AddRow
  // returns true.
  if (report.row && piecesBar_->AddRow(row, frame_->GetDeviceInfo(port, node).GetNodeID())) {
    HandleFillLossMessage("Detected " + frame_->GetNodeName(node, port, false) + ".", false);
  }
  // For a piece report the value is the index of the piece within the node's row.
  if (report.piece) piecesBar_->SetPiece(row, value, report.piece->state, report.piece->percent);
  if (report.rowText) piecesBar_->SetRowText(row, *report.rowText);
  if (report.pieceDone) piecesBar_->SetPieceDone(row, value);
  if (report.message) HandleFillLossMessage(*report.message, report.setStatus);
}

// Hands the text to the queue instead of showing it here; the label and the list are brought up to
// date by the next tick through UpdateFillLossText. Only status lines and a change of the enabled
// controls take effect at once.
void FillLossWindow::HandleFillLossMessage(const wxString& text, bool setStatus) {
  const FillLossQueue::Handled handled = queue_.HandleMessage(text, setStatus);
  PostStatus(handled.status);
  if (handled.guiUpdate) UpdateFillLossGUIItems();
}
