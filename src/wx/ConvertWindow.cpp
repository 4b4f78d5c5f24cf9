/*
 * Runs the export dialog: the user picks log files, sees where the result will go, and follows the
 * jobs in a list. Control values pass through ReadForm into the main window's settings, which the
 * preview and StartConvert read, so SaveSettings comes before both. Jobs live in queue_;
 * ProcessConvertQueue runs it and arms a one-shot timer, whose tick runs it again and rearms while
 * the queue is busy. Rows are tied to jobs by id, kept as item data, not by position. Methods look
 * their controls up afresh and give up after one status line if any is missing.
 */
#include "wx/ConvertWindow.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/infobar.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/thread.h>
#include <wx/time.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>

#include "dll/Velmora.h"
#include "wx/ControlLookup.h"
#include "wx/DialogFit.h"
#include "wx/DialogInfoBar.h"
#include "wx/FileBrowser.h"
#include "wx/FillLossDialog.h"
#include "wx/LogFileControls.h"
#include "wx/Prompter.h"
#include "wx/RaiseWindow.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/VelmoraStudioFrames.h"
#include "wx/VmlogSettings.h"
#include "wx/common/LogFileTexts.h"
#include "wx/convert/ConvertLayout.h"
#include "wx/convert/ConvertLibraryCalls.h"

namespace cv_layout = convert_layout;

namespace {

// The name is passed with its length, so it need not end in a null character. The result is the id
// the loaded layout gave the control, which lets handlers be bound by id.
int ConvertControlId(const XrcControl& control) {
  return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
}

// wxThread::GetCPUCount gives -1 when the number is unknown; that becomes 1, so the queue is never
// told of zero or a negative number of processors.
unsigned ConvertProcessorCount() {
  return static_cast<unsigned>(std::max(wxThread::GetCPUCount(), 1));
}

}  // namespace

ConvertWindow::ConvertWindow(VelmoraStudio* window)
    : ConvertWindow(MainWindowConvertFrame(window)) {}

ConvertWindow::ConvertWindow(std::unique_ptr<ConvertFrame> frame)
    : frame_(std::move(frame)), processors_(ConvertProcessorCount()), timer_(this) {
  // Without the layout a bare window is still created, so that the object is a valid window. The
  // lookups below then fail and the constructor ends early.
  if (!wxXmlResource::Get()->LoadDialog(this, frame_->Window(), cv_layout::kObject))
    Create(frame_->Window(), wxID_ANY, "Export");
  VelmoraStudioConfig& settings = frame_->GetSettings();
  ControlLookup look = Lookup();
  // The layout has a place for the info bar at the top and one at the bottom; only the one the
  // setting asks for is required.
  auto* placeholder = look.Find<wxStaticText>(settings.infobarOnTop ? cv_layout::kInfoBarTop
                                                                    : cv_layout::kInfoBarBottom);
  auto* list = look.Find<wxListCtrl>(cv_layout::kList);
  auto* fileType = look.Find<wxChoice>(cv_layout::kFileType);
  auto* compression = look.Find<wxChoice>(cv_layout::kCompression);
  auto* exist = look.Find<wxChoice>(cv_layout::kExistBehaviour);
  auto* validateText = look.Find<wxStaticText>(cv_layout::kValidateHeaderText);
  auto* validate = look.Find<wxCheckBox>(cv_layout::kValidateHeader);
  auto* flashText = look.Find<wxStaticText>(cv_layout::kFlashText);
  auto* nodeId = look.Find<wxTextCtrl>(cv_layout::kFlashNodeId);
  auto* device = look.Find<wxChoice>(cv_layout::kFlashDevice);
  // All lookups come before this one check, so several missing controls make a single report.
  // Returning here leaves no handler bound and no info bar made.
  if (!look.Complete("Constructor")) return;

  // FitListColumns does nothing while firstShow_ is set, so the flag has to fall before the call.
  BindFirstShowFit(this, [this] {
    firstShow_ = false;
    FitListColumns();
  });
  Bind(wxEVT_SHOW, &ConvertWindow::OnShow, this);
  Bind(wxEVT_CLOSE_WINDOW, &ConvertWindow::OnClose, this);
  Bind(wxEVT_TIMER, &ConvertWindow::OnTimer, this, timer_.GetId());
  // Command events travel up from the control to its dialog, so binding here by id is enough and
  // no control pointer has to be kept.
  const auto bind = [this](const wxEventTypeTag<wxCommandEvent>& type, const XrcControl& control,
                           void (ConvertWindow::*handler)(wxCommandEvent&)) {
    Bind(type, handler, this, ConvertControlId(control));
  };
  bind(wxEVT_BUTTON, cv_layout::kClose, &ConvertWindow::OnButtonClose);
  bind(wxEVT_BUTTON, cv_layout::kSourceButton, &ConvertWindow::OnButtonSource);
  bind(wxEVT_BUTTON, cv_layout::kStart, &ConvertWindow::OnButtonConvertStart);
  bind(wxEVT_BUTTON, cv_layout::kStop, &ConvertWindow::OnButtonConvertStop);
  bind(wxEVT_BUTTON, cv_layout::kClear, &ConvertWindow::OnButtonConvertClear);
  bind(wxEVT_BUTTON, cv_layout::kOpenFolder, &ConvertWindow::OnButtonOpenFolder);
  bind(wxEVT_BUTTON, cv_layout::kFileTypeButton, &ConvertWindow::OnButtonFileTypeOptions);
  bind(wxEVT_CHOICE, cv_layout::kCompression, &ConvertWindow::OnSettingChanged);
  bind(wxEVT_CHOICE, cv_layout::kFileType, &ConvertWindow::OnSettingChanged);
  bind(wxEVT_CHOICE, cv_layout::kExistBehaviour, &ConvertWindow::OnSettingChanged);
  bind(wxEVT_CHECKBOX, cv_layout::kValidateHeader, &ConvertWindow::OnSettingChanged);
  bind(wxEVT_TEXT, cv_layout::kFlashNodeId, &ConvertWindow::OnSettingChanged);
  const int listId = ConvertControlId(cv_layout::kList);
  Bind(wxEVT_LIST_ITEM_SELECTED, &ConvertWindow::OnConvertListSelected, this, listId);
  Bind(wxEVT_LIST_ITEM_DESELECTED, &ConvertWindow::OnConvertListSelected, this, listId);
  Bind(wxEVT_LIST_ITEM_ACTIVATED, &ConvertWindow::OnConvertListActivated, this, listId);
  Bind(wxEVT_LIST_COL_BEGIN_DRAG, &ConvertWindow::OnConvertListColBeginDrag, this, listId);
  for (size_t column = 0; column < cv_layout::kListColumns.size(); ++column) {
    const std::string_view name = cv_layout::kListColumns[column];
    list->InsertColumn(static_cast<long>(column), wxString(name.data(), name.size()));
  }

  infoBar_ = CreateInfoBar(this, settings.infobarOnTop ? placeholder : nullptr,
                           settings.infobarOnTop ? nullptr : placeholder, settings.infobarOnTop);
  // The sources of the last session come from the settings; the box is filled from sources_, not
  // from the settings, so it shows what Replace made of them.
  sources_.Replace(settings.convertSources, probe_);
  FillSourceBoxText();

  // "Append to File" and the settings for files without node information
  // are for expert users only.
  if (!Expert()) {
    // Deleted before SetExistBehaviour selects the saved entry, because the entries after it move
    // up by one.
    if (exist->GetCount() > 1) exist->Delete(1);
    for (wxWindow* control :
         std::initializer_list<wxWindow*>{validateText, validate, flashText, nodeId, device})
      control->Hide();
  }
  const ConvertForm form = LoadConvertForm(settings);
  SetExistBehaviour(exist, form.existBehaviour);
  // A saved index can lie outside the choice's entries; it is then ignored and the choice stays as
  // the layout made it. The test for a negative value comes first, as the cast would hide it. The
  // device below is treated alike.
  if (form.compression >= 0 && static_cast<unsigned>(form.compression) < compression->GetCount())
    compression->SetSelection(form.compression);
  validate->SetValue(form.validateHeader);
  // ChangeValue, unlike SetValue, sends no text event, which would reach OnSettingChanged and
  // store a half-filled form.
  nodeId->ChangeValue(form.nodeId);
  if (form.device >= 0 && static_cast<unsigned>(form.device) < device->GetCount())
    device->SetSelection(form.device);
  FillTypeChoice(fileType);
  InitializeTooltips();
  // Cleared last: OnSettingChanged ignores events while this is set, so filling the controls
  // cannot overwrite the saved settings.
  constructing_ = false;
}

// A tick works on the queue and the controls, so none may arrive once they are being destroyed.
ConvertWindow::~ConvertWindow() { timer_.Stop(); }

// Each call makes a new lookup with no failure recorded, so one method's missing control does not
// count against another. A failure in ReadForm, for example, posts "Convert: SaveSettings resource
// unavailable" at level 4.
ControlLookup ConvertWindow::Lookup() {
  return ControlLookup(this, "Convert",
                       [this](int level, const wxString& text) { Post(level, text); });
}

void ConvertWindow::Post(int level, const wxString& text) { frame_->AddStatusMessage(level, text); }

void ConvertWindow::PostLines(const std::vector<ConvertStatusLine>& lines) {
  for (const ConvertStatusLine& line : lines) Post(line.level, line.text);
}

// User mode 2 and above count as expert. The constructor hides controls by this, and StartConvert
// passes it on to the jobs.
bool ConvertWindow::Expert() const { return frame_->GetUserMode() >= 2; }

// The entries depend on what the library supports and on the BVH setting, so the selection is
// worked out together with the labels. With no labels nothing is selected, as index 0 would not
// exist.
void ConvertWindow::FillTypeChoice(wxChoice* fileType) {
  const VelmoraStudioConfig& settings = frame_->GetSettings();
  const ConvertTypeChoice types = ConvertTypeEntries(
      velmora::GetSupportedFileTypes(), settings.enableBVHformat, settings.convertFormat);
  fileType->Clear();
  for (const wxString& label : types.labels) fileType->Append(label);
  fileType->SetToolTip(types.tooltip);
  if (!types.labels.empty()) fileType->SetSelection(types.selection);
}

void ConvertWindow::InitializeTooltips() {
  ControlLookup look = Lookup();
  auto* exist = look.Find<wxChoice>(cv_layout::kExistBehaviour);
  auto* typeButton = look.Find<wxButton>(cv_layout::kFileTypeButton);
  auto* destination = look.Find<wxTextCtrl>(cv_layout::kDestination);
  auto* sourceButton = look.Find<wxButton>(cv_layout::kSourceButton);
  auto* compression = look.Find<wxChoice>(cv_layout::kCompression);
  auto* validate = look.Find<wxCheckBox>(cv_layout::kValidateHeader);
  auto* nodeId = look.Find<wxTextCtrl>(cv_layout::kFlashNodeId);
  auto* device = look.Find<wxChoice>(cv_layout::kFlashDevice);
  auto* start = look.Find<wxButton>(cv_layout::kStart);
  auto* stop = look.Find<wxButton>(cv_layout::kStop);
  if (!look.Complete("InitializeTooltips")) return;
  exist->SetToolTip(ExistBehaviourTooltip(Expert()));
  typeButton->SetToolTip("Configure the settings of the selected file type.");
  destination->SetToolTip("The file(s) that will be created ('Unique Filename' options excluded).");
  sourceButton->SetToolTip("Browse the filesystem.");
  compression->SetToolTip(
      "Select an (optional) compression method to use to reduce the file size.");
  validate->SetToolTip("Check if the file to convert has a valid VMLOG header.");
  nodeId->SetToolTip(
      "Use this nodeID when the file to convert has no node information (e.g. when converting a "
      "SD-card .LOG file).");
  device->SetToolTip(
      "Use this device when the file to convert has no node information (e.g. when converting a "
      "SD-card .LOG file).");
  start->SetToolTip("Start exporting the file.");
  stop->SetToolTip("Stop exporting the file.");
}

// Returns false and leaves the form untouched when a control is missing, so that SaveSettings does
// not store a partly read form.
bool ConvertWindow::ReadForm(ConvertForm& form) {
  ControlLookup look = Lookup();
  auto* fileType = look.Find<wxChoice>(cv_layout::kFileType);
  auto* compression = look.Find<wxChoice>(cv_layout::kCompression);
  auto* exist = look.Find<wxChoice>(cv_layout::kExistBehaviour);
  auto* validate = look.Find<wxCheckBox>(cv_layout::kValidateHeader);
  auto* nodeId = look.Find<wxTextCtrl>(cv_layout::kFlashNodeId);
  auto* device = look.Find<wxChoice>(cv_layout::kFlashDevice);
  if (!look.Complete("SaveSettings")) return false;
  form.typeLabel = fileType->GetStringSelection();
  // A choice without a selection gives -1, stored as 0, the first entry. The device index below is
  // kept as it is, and the constructor skips a negative one.
  form.compression = std::max(compression->GetSelection(), 0);
  form.existBehaviour = GetExistBehaviour(exist);
  form.validateHeader = validate->GetValue();
  form.nodeId = nodeId->GetValue();
  form.device = device->GetSelection();
  return true;
}

void ConvertWindow::SaveSettings() {
  ConvertForm form;
  if (ReadForm(form)) StoreConvertForm(form, frame_->GetSettings());
}

// Only displays sources_; whoever changes the list has to call this afterwards. ChangeValue keeps
// the update from sending a text event.
void ConvertWindow::FillSourceBoxText() {
  ControlLookup look = Lookup();
  auto* source = look.Find<wxTextCtrl>(cv_layout::kSource);
  if (!look.Complete("FillSourceBoxText")) return;
  const ConvertSourceBox box = SourceBoxText(sources_.Files());
  source->ChangeValue(box.text);
  source->SetToolTip(box.tooltip);
}

// The global function of the same name does the work; without the leading colons the call would
// find this method instead.
void ConvertWindow::ShowInfoMessage(const wxString& text, int flags) {
  ::ShowInfoMessage(infoBar_, this, text, flags);
}

// infoBar_ is not yet set when the constructor ended early, hence the null test.
void ConvertWindow::DismissInfoBar() {
  if (infoBar_ && infoBar_->IsShown()) infoBar_->Dismiss();
}

// Works out the destination again and shows it. updateGui tells whether the buttons follow:
// UpdateConvertGUIItems itself queues a call of this method with false, and that is what ends the
// circle. fromExistBehaviour is true only when the user just changed the choice for existing
// files.
void ConvertWindow::OnFilenameChanged(bool updateGui, bool fromExistBehaviour) {
  ControlLookup look = Lookup();
  auto* source = look.Find<wxTextCtrl>(cv_layout::kSource);
  auto* destination = look.Find<wxTextCtrl>(cv_layout::kDestination);
  // The form's controls too: the preview reads them.
  look.Find<wxChoice>(cv_layout::kFileType);
  look.Find<wxChoice>(cv_layout::kExistBehaviour);
  auto* compression = look.Find<wxChoice>(cv_layout::kCompression);
  if (!look.Complete("OnFilenameChanged")) return;
  // Read from the controls rather than the settings, so the preview follows what is on screen.
  ConvertForm form;
  if (!ReadForm(form)) return;
  const ConvertPreview preview =
      PreviewDestination(sources_.Files(), form, frame_->GetSettings(), fromExistBehaviour);
  // A path that names its own compression selects it.
  if (preview.compression != compression->GetSelection() &&
      static_cast<unsigned>(preview.compression) < compression->GetCount()) {
    // Selecting from code sends no choice event, so OnSettingChanged does not run and the new
    // value has to be saved here. A negative index never gets this far: cast to unsigned it is
    // larger than any entry count.
    compression->SetSelection(preview.compression);
    SaveSettings();
  }
  // A note that is neither Show nor Dismiss leaves the info bar alone, so an error shown by
  // StartConvert can stay visible through the preview that follows.
  if (preview.matNote == ConvertPreview::MatNote::Show) {
    ShowInfoMessage(kMatAppendNote, wxICON_INFORMATION);
  } else if (preview.matNote == ConvertPreview::MatNote::Dismiss) {
    DismissInfoBar();
  }
  destination->ChangeValue(preview.path);
  // Scrolls to the end, where the file name of a long path stands.
  destination->ShowPosition(destination->GetLastPosition());
  source->ShowPosition(source->GetLastPosition());
  // StartConvert reads ReplaceSourceInfo from the same dialog. The preview it triggers is queued,
  // so this reset comes only after that read. Vmlog() can give null, so both places test it.
  if (VmlogSettings* vmlog = frame_->Vmlog()) vmlog->ResetReplaceSourceInfo();
  if (updateGui) UpdateConvertGUIItems();
}

// Sets which buttons can be used from the queue, the sources and the selection. Any method that
// changes one of these calls this at its end.
void ConvertWindow::UpdateConvertGUIItems() {
  ControlLookup look = Lookup();
  auto* fileType = look.Find<wxChoice>(cv_layout::kFileType);
  auto* start = look.Find<wxButton>(cv_layout::kStart);
  auto* stop = look.Find<wxButton>(cv_layout::kStop);
  auto* openFolder = look.Find<wxButton>(cv_layout::kOpenFolder);
  // Its result is not needed; the lookup only makes a missing button count in the check below.
  look.Find<wxButton>(cv_layout::kFileTypeButton);
  if (!look.Complete("UpdateConvertGUIItems")) return;
  start->Enable(StartEnabled(queue_, sources_.Files(), fileType->GetStringSelection()));
  const std::vector<int> selected = GetConvertListSelection();
  stop->Enable(queue_.StopEnabled(selected));
  openFolder->Enable(!selected.empty());
  // Run after the current event is done, and with updateGui false, since true would call this
  // method again and go on without end.
  CallAfter([this] { OnFilenameChanged(false, false); });
}

void ConvertWindow::AddSourceFile(const wxString& path) {
  // The current UTC time in milliseconds goes in with the path, because Add takes the time from
  // its caller instead of reading a clock.
  sources_.Add(path, wxGetUTCTimeMillis().GetValue(), probe_);
  FillSourceBoxText();
  UpdateConvertGUIItems();
  RaiseWindow(this);
}

// With a file, that file replaces the whole source list; with an empty name, as the Start button
// passes, the list stays. The order matters: the form is saved first because StartConvertJobs
// reads the settings, and the old message goes before a new error can be shown.
void ConvertWindow::StartConvert(const wxString& file, bool notifyFillLoss) {
  if (!file.empty()) {
    sources_.Replace({file}, probe_);
    FillSourceBoxText();
  }
  SaveSettings();
  DismissInfoBar();
  ConvertStartContext context;
  context.expert = Expert();
  context.notifyFillLoss = notifyFillLoss;
  VmlogSettings* vmlog = frame_->Vmlog();
  // Needs three things: the saved format is VMLog, its settings dialog exists, and that dialog has
  // the option on. The null test stands before the call that depends on it.
  context.replaceSourceInfo = GetLogFileType(frame_->GetSettings().convertFormat) ==
                                  static_cast<int>(velmora::LogFileType::VMLog) &&
                              vmlog && vmlog->ReplaceSourceInfo();
  const ConvertStartResult result =
      StartConvertJobs(queue_, sources_.Files(), frame_->GetSettings(), context, probe_);
  // An error does not end the method: jobs that did enter the queue are still listed and run.
  if (!result.error.empty()) ShowInfoMessage(result.error, wxICON_ERROR);
  // Rows are made before the queue runs, because ProcessConvertQueue touches the list only when
  // the run changed something; a job that has to wait would otherwise have no row. A slot of the
  // queue may be empty, hence the test.
  for (const auto& item : queue_.Items()) {
    if (item) InsertConvertListItem(*item);
  }
  ProcessConvertQueue();
  FitListColumns();
  UpdateConvertGUIItems();
}

// Lets the queue start what the processor count allows, then keeps the timer going while there is
// work. The timer fires once per start, so a tick cannot come due while the previous one is still
// being handled.
void ConvertWindow::ProcessConvertQueue() {
  // The leading colons pick the global function; the plain name would be this method.
  const ConvertQueueRun run = ::ProcessConvertQueue(queue_, processors_);
  PostLines(run.lines);
  if (run.changed) {
    for (const auto& item : queue_.Items()) {
      if (item) InsertConvertListItem(*item);
    }
    FitListColumns();
  }
  if (queue_.Busy()) timer_.StartOnce(kConvertTickMilliseconds);
}

void ConvertWindow::OnTimer(wxTimerEvent&) {
  // The jobs' last reports reach their rows before the ended ones leave.
  for (const auto& item : queue_.Items()) {
    if (item) UpdateConvertColumn(*item);
  }
  // Ended jobs leave the queue in this call, which is why their rows were updated just before: the
  // loop after it no longer meets them.
  const ConvertTimerRun run = RunConvertTimer(queue_, processors_);
  PostLines(run.lines);
  for (const auto& item : queue_.Items()) {
    if (item) InsertConvertListItem(*item);
  }
  // Measuring the columns is left out of a tick that produced no status line, as ticks repeat for
  // as long as jobs run.
  if (!run.lines.empty()) FitListColumns();
  if (run.guiUpdate) UpdateConvertGUIItems();
  // Not rearmed once the queue is idle; the next StartConvert starts the ticks again through
  // ProcessConvertQueue.
  if (queue_.Busy()) timer_.StartOnce(kConvertTickMilliseconds);
}

// Takes a library report to the job it belongs to. A report that matches no job of this queue is
// dropped, since other exports send the same kind of event. Only the progress and status cells are
// written here; new rows come from StartConvert and the timer.
void ConvertWindow::OnProgressUpdate(const wxString& port, int type, int value,
                                     const wxString& text) {
  const ConvertQueue::Progress progress = queue_.OnProgress(port, type, value, text);
  if (!progress.found) return;
  PostLines(progress.lines);
  // Looked up again by id, as the queue may have no such item; then there is no row to update.
  if (const ConvertItem* item = queue_.Find(progress.id)) UpdateConvertColumn(*item);
  if (progress.notifyFillLoss) {
    if (FillLossDialog* fillLoss = frame_->FillLoss())
      fillLoss->UpdateFillLossText(kFillLossExportedText);
  }
  // A finished job can change what Start and Stop allow, while plain progress cannot, so the
  // buttons are left alone for the latter.
  if (progress.ended) UpdateConvertGUIItems();
}

// Searches by the id stored as item data, since row numbers shift when finished rows are deleted.
// The result -1 means no such row, or no list.
long ConvertWindow::FindRow(int id) {
  auto* list = FindLayoutControl<wxListCtrl>(this, cv_layout::kList);
  if (!list) return -1;
  return list->FindItem(-1, static_cast<wxUIntPtr>(id));
}

// Adds the item's row or, if there is one, brings its texts up to date, so callers may pass every
// item of the queue again and again without making duplicates.
void ConvertWindow::InsertConvertListItem(const ConvertItem& item) {
  ControlLookup look = Lookup();
  auto* list = look.Find<wxListCtrl>(cv_layout::kList);
  if (!look.Complete("InsertConvertListItem")) return;
  const std::array<wxString, 5> texts = ConvertRowTexts(item);
  // The list was checked above, so -1 can only mean that the row is new.
  long row = FindRow(item.id);
  if (row == -1) {
    row = list->InsertItem(list->GetItemCount(), wxString::Format("%u", item.id));
    // Needed by FindRow and the selection methods; a row without it could not be traced to its
    // job.
    list->SetItemData(row, static_cast<wxUIntPtr>(item.id));
  }
  // Column 0 holds the id written at insertion and never changes. The other cells are written only
  // when their text differs, which spares the list a redraw on every tick.
  for (int column = 1; column < 5; ++column) {
    if (list->GetItemText(row, column) != texts[static_cast<size_t>(column)])
      list->SetItem(row, column, texts[static_cast<size_t>(column)]);
  }
}

// The light update for running jobs: progress in column 3 and status in column 4. An item whose
// row has been removed is skipped, not inserted again.
void ConvertWindow::UpdateConvertColumn(const ConvertItem& item) {
  ControlLookup look = Lookup();
  auto* list = look.Find<wxListCtrl>(cv_layout::kList);
  if (!look.Complete("UpdateConvertColumn")) return;
  const long row = FindRow(item.id);
  if (row == -1) return;
  const wxString progress = ConvertProgressText(item.progress);
  // A progress of -1 means there is no value to show, so the cell keeps its last text.
  if (item.progress != -1 && list->GetItemText(row, 3) != progress) list->SetItem(row, 3, progress);
  if (list->GetItemText(row, 4) != item.status) list->SetItem(row, 4, item.status);
}

// Gives each visible column the wider of its content and its header: a content of 80 and a header
// of 60 make 80. Both have to be set and read back, because wxListCtrl reports an automatic width
// only after applying it; the lock keeps these steps from being drawn.
void ConvertWindow::FitListColumns() {
  ControlLookup look = Lookup();
  auto* list = look.Find<wxListCtrl>(cv_layout::kList);
  if (!look.Complete("FitListColumns")) return;
  // Before the first show the call is put off; the handler bound in the constructor makes up for
  // it.
  if (firstShow_) return;
  wxWindowUpdateLocker frozen(list);
  for (int column = 1; column < list->GetColumnCount(); ++column) {
    list->SetColumnWidth(column, wxLIST_AUTOSIZE);
    const int content = list->GetColumnWidth(column);
    list->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
    const int header = list->GetColumnWidth(column);
    list->SetColumnWidth(column, std::max(content, header));
  }
  // Width 0 hides the id column, and OnConvertListColBeginDrag keeps the user from pulling it
  // open.
  list->SetColumnWidth(0, 0);
}

// Returns job ids, not row numbers, which is what the queue's methods take. An id the queue has no
// row entry for is left out; with no selection or no list the result is empty.
std::vector<int> ConvertWindow::GetConvertListSelection() {
  ControlLookup look = Lookup();
  auto* list = look.Find<wxListCtrl>(cv_layout::kList);
  if (!look.Complete("GetConvertListSelection")) return {};
  std::vector<int> ids;
  for (long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
       row = list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
    const int id = static_cast<int>(list->GetItemData(row));
    if (queue_.Rows().count(id)) ids.push_back(id);
  }
  return ids;
}

void ConvertWindow::OnShow(wxShowEvent& event) {
  // Passed on so that other handlers of the show event run too.
  event.Skip();
  // Settings may have changed while the window was hidden, so buttons and preview are renewed on
  // showing; hiding needs nothing.
  if (event.IsShown()) UpdateConvertGUIItems();
}

void ConvertWindow::OnClose(wxCloseEvent&) {
  // Not passed on: the dialog is never destroyed by closing, and its jobs
  // go on.
  wxCommandEvent close;
  OnButtonClose(close);
}

// Hiding leaves the queue and the timer alone, so running exports go on and their rows are current
// when the window returns.
void ConvertWindow::OnButtonClose(wxCommandEvent&) {
  DismissInfoBar();
  Hide();
}

void ConvertWindow::OnButtonSource(wxCommandEvent&) {
  const ConvertBrowseStart start = SourceBrowseStart(sources_.Files());
  const std::vector<wxString> chosen =
      Prompter::AskOpenPaths(this, "Open file...", start.directory, start.name, kSourceWildcard,
                             wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE);
  // Cancelling the file dialog gives an empty choice, and the sources listed before stay.
  if (!chosen.empty()) sources_.Replace(chosen, probe_);
  FillSourceBoxText();
  UpdateConvertGUIItems();
}

void ConvertWindow::OnButtonConvertStart(wxCommandEvent&) { StartConvert(wxString(), false); }

void ConvertWindow::OnButtonConvertStop(wxCommandEvent&) {
  // Stop is evaluated first: the queue records the stop and returns what the library has to be
  // told. The rows are then refreshed at once, without waiting for the next tick.
  StopInLibrary(queue_.Stop(GetConvertListSelection()));
  for (const auto& item : queue_.Items()) {
    if (item) UpdateConvertColumn(*item);
  }
}

void ConvertWindow::OnButtonConvertClear(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* list = look.Find<wxListCtrl>(cv_layout::kList);
  if (!look.Complete("OnButtonConvertClear")) return;
  // Each row is searched for right before its deletion, because removing one moves those below it
  // up: once row 0 is gone, the former row 1 is row 0.
  for (const int id : queue_.ClearFinishedRows()) {
    const long row = FindRow(id);
    if (row != -1) list->DeleteItem(row);
  }
  FitListColumns();
  UpdateConvertGUIItems();
}

// Acts once for every selected row. The existence of the destination is probed only if a path is
// known, and OpenConvertFolder decides between showing the file in its folder and opening the
// folder alone.
void ConvertWindow::OnButtonOpenFolder(wxCommandEvent&) {
  for (const ConvertListEntry& entry : queue_.Entries(GetConvertListSelection())) {
    const ConvertFolderAction action = OpenConvertFolder(
        entry, !entry.destination.empty() && probe_.fileExists(entry.destination));
    if (action.showFile) {
      FileBrowser::ShowFile(action.path);
    } else {
      FileBrowser::OpenFolder(action.path);
    }
  }
}

void ConvertWindow::OnButtonFileTypeOptions(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* fileType = look.Find<wxChoice>(cv_layout::kFileType);
  if (!look.Complete("OnButtonFileTypeOptions")) return;
  const int type = GetLogFileType(fileType->GetStringSelection());
  // The label may map to a number outside the known types; the range test keeps such a number from
  // being cast to LogFileType.
  if (type < static_cast<int>(velmora::LogFileType::VMLog) ||
      type > static_cast<int>(velmora::LogFileType::V3D))
    return;
  frame_->ShowExportSettings(static_cast<velmora::LogFileType>(type));
}

void ConvertWindow::OnSettingChanged(wxCommandEvent& event) {
  if (constructing_) return;
  // Saved before the preview, which reads these settings as well as the form. The event's id tells
  // the preview whether the choice for existing files was the one changed.
  SaveSettings();
  OnFilenameChanged(true, event.GetId() == ConvertControlId(cv_layout::kExistBehaviour));
}

// The queue is told in any case. While the timer runs, the buttons are left to the next tick,
// which updates them when its run asks for it; this saves a full update for each row of a large
// selection.
void ConvertWindow::OnConvertListSelected(wxListEvent&) {
  queue_.SelectionChanged();
  if (!timer_.IsRunning()) UpdateConvertGUIItems();
}

void ConvertWindow::OnConvertListActivated(wxListEvent& event) {
  ControlLookup look = Lookup();
  auto* list = look.Find<wxListCtrl>(cv_layout::kList);
  if (!look.Complete("OnConvertListActivated")) return;
  const int id = static_cast<int>(list->GetItemData(event.GetIndex()));
  // Rows() is asked for the entry and Find for the job, because a row stays listed after its job
  // has left the queue; Find's result may then be null and is handed on as it is.
  const auto row = queue_.Rows().find(id);
  if (row == queue_.Rows().end()) return;
  const ConvertListEntry& entry = row->second;
  const ConvertActivation activation = ActivateConvertRow(
      entry, queue_.Find(id), !entry.destination.empty() && probe_.fileExists(entry.destination));
  if (activation.open) {
    FileBrowser::OpenFile(activation.file);
  } else {
    Prompter::Ask(activation.message, kOpeningFileTitle, wxOK | wxICON_INFORMATION);
  }
}

void ConvertWindow::OnConvertListColBeginDrag(wxListEvent& event) {
  // The id column stays hidden.
  if (event.GetColumn() == 0) event.Veto();
}
