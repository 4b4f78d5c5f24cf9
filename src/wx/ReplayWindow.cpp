/*
 * Connects the replay dialog's controls with the rules object that decides what a replay or an
 * analysis does. A handler reads its controls through a lookup, hands the values to the rules,
 * then redraws the controls from the state the rules report; the rules call back through the host
 * methods near the end. The settings, reached through the frame, are the shared state:
 * LoadSettings and UpdateControls read them, SaveSettings passes them to the rules to be checked
 * and written. Methods that need several controls fetch them all before changing one, so an
 * incomplete layout does not leave a change half done.
 */
#include "wx/ReplayWindow.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/infobar.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <array>
#include <utility>

#include "wx/ControlLookup.h"
#include "wx/DialogFit.h"
#include "wx/DialogInfoBar.h"
#include "wx/Prompter.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/VelmoraStudioFrames.h"
#include "wx/replay/ReplayLayout.h"
#include "wx/shell/PortStates.h"

namespace layout = replay_layout;

namespace {

// Names this dialog in the messages about missing controls, both those of the lookup and those of
// Report.
const wxString kReplayOwner = "Replay";
// The trailing star in *.csv* also lets through names such as run.csv.1.
const wxString kReplayWildcard =
    "Velmora Log File (*.vmlog;*.csv*)|*.vmlog;*.csv*|All Files (*.*)|*.*";

// The same name gives the same id throughout the process, so the ids used for binding can later be
// compared with an event's id. The name is passed with its length and need not be zero-terminated.
int ReplayControlId(const XrcControl& control) {
  return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
}

// The null colour gives the control its default background back. The refresh is needed because a
// new background colour does not repaint the control by itself.
void MarkValid(wxWindow* control, bool valid) {
  control->SetBackgroundColour(valid ? wxNullColour : wxColour(255, 0, 0));
  control->Refresh();
}

}  // namespace

ReplayWindow::ReplayWindow(VelmoraStudio* window) : ReplayWindow(MainWindowReplayFrame(window)) {}

// frame_ is declared before rules_, so it is already set when the rules are built. They must take
// the settings from frame_, since the parameter is empty after the move.
ReplayWindow::ReplayWindow(std::unique_ptr<ReplayFrame> frame)
    : frame_(std::move(frame)), rules_(frame_->GetSettings(), *this) {
  // Without the layout object a bare dialog is created, so that this object is still a real
  // window. Its controls are then missing, and the check for the info bar's placeholder below ends
  // the set-up.
  if (!wxXmlResource::Get()->LoadDialog(this, frame_->Window(), layout::kObject))
    Create(frame_->Window(), wxID_ANY, "Replay Log File");
  auto* top = FindLayoutControl<wxWindow>(this, layout::kInfoBarTop);
  auto* bottom = FindLayoutControl<wxWindow>(this, layout::kInfoBarBottom);
  const bool onTop = frame_->GetSettings().infobarOnTop;
  // Only the placeholder in use counts: the other one may be missing.
  if (!(onTop ? top : bottom)) {
    // Nothing is bound or loaded on this way out. loading_ is cleared here too, as at the normal
    // end.
    Report("Constructor");
    loading_ = false;
    return;
  }

  BindFirstShowFit(this, {});
  // Closing runs the Close button: the window stays, hidden.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
    // The event is not skipped, so the default close handling does not run after this handler.
    wxCommandEvent none;
    OnButtonClose(none);
  });
  // Binds on the dialog by id and not on the control itself. Command events travel up from a
  // control to its dialog, so this also reaches controls on the notebook's pages and needs no
  // lookup here.
  const auto bind = [this](const wxEventTypeTag<wxCommandEvent>& type, const XrcControl& control,
                           void (ReplayWindow::*handler)(wxCommandEvent&)) {
    Bind(type, handler, this, ReplayControlId(control));
  };
  bind(wxEVT_BUTTON, layout::kLogFileButton, &ReplayWindow::OnButtonFileSource);
  bind(wxEVT_TEXT, layout::kSamplingRate, &ReplayWindow::OnSettingChanged);
  bind(wxEVT_TEXT, layout::kNodes, &ReplayWindow::OnSettingChanged);
  bind(wxEVT_CHOICE, layout::kHardware, &ReplayWindow::OnSettingChanged);
  bind(wxEVT_SLIDER, layout::kInterval, &ReplayWindow::OnSettingChanged);
  bind(wxEVT_BUTTON, layout::kStart, &ReplayWindow::OnButtonStart);
  bind(wxEVT_BUTTON, layout::kStop, &ReplayWindow::OnButtonStop);
  bind(wxEVT_BUTTON, layout::kClose, &ReplayWindow::OnButtonClose);
  bind(wxEVT_RADIOBUTTON, layout::kRealTime, &ReplayWindow::OnModeSelect);
  bind(wxEVT_RADIOBUTTON, layout::kAnalysis, &ReplayWindow::OnModeSelect);
  bind(wxEVT_BUTTON, layout::kPlot, &ReplayWindow::OnButtonPlot);
  bind(wxEVT_BUTTON, layout::kClear, &ReplayWindow::OnButtonClear);
  for (const XrcControl* box : layout::kAnalysisBoxes)
    bind(wxEVT_CHECKBOX, *box, &ReplayWindow::OnAnalysisCheckbox);

  // A missing info bar is reported but does not stop the set-up; SaveSettings tests the pointer
  // before it dismisses a message.
  infoBar_ = ::CreateInfoBar(this, top, bottom, onTop);
  if (!infoBar_) Report("Constructor");
  // Must come before SaveSettings below, which reads the controls: the other way round, the values
  // the layout starts with would replace the stored ones.
  LoadSettings();
  InitializeTooltips();
  // A stored file that is gone, or a stored number that is no longer valid,
  // is marked at once.
  SaveSettings(false, false);
  UpdateControls();
  // Cleared last: until here OnSettingChanged ignores the events that filling the controls may
  // cause.
  loading_ = false;
}

ReplayWindow::~ReplayWindow() = default;

// Each caller gets a new lookup, so a control missing in one method does not count against the
// next. What the lookup has to say goes out as a status message.
ControlLookup ReplayWindow::Lookup() {
  return ControlLookup(this, kReplayOwner,
                       [this](int level, const wxString& text) { AddStatusMessage(level, text); });
}

// For the methods that look controls up directly, without a ControlLookup. The operation tells the
// reader of the message where the control was needed.
void ReplayWindow::Report(const char* operation) {
  AddStatusMessage(4, MissingControlText(kReplayOwner, operation));
}

void ReplayWindow::ShowInfoMessage(const wxString& text) {
  ::ShowInfoMessage(infoBar_, this, text, wxICON_ERROR);
}

void ReplayWindow::LoadSettings() {
  ControlLookup look = Lookup();
  auto* file = look.Find<wxTextCtrl>(layout::kLogFile);
  auto* hardware = look.Find<wxChoice>(layout::kHardware);
  auto* rate = look.Find<wxComboBox>(layout::kSamplingRate);
  auto* nodes = look.Find<wxComboBox>(layout::kNodes);
  auto* progress = look.Find<wxGauge>(layout::kProgress);
  auto* slider = look.Find<wxSlider>(layout::kInterval);
  auto* rewrite = look.Find<wxCheckBox>(layout::kRewrite);
  // The position in kAnalysisBoxes gives a box its meaning: 0 rollbacks, 1 duplicates, 2 gaps, 3
  // plots. OnAnalysisCheckbox counts on the same order, so a change to that list must be made in
  // both methods.
  std::array<wxCheckBox*, layout::kAnalysisBoxes.size()> boxes{};
  for (size_t i = 0; i < boxes.size(); ++i)
    boxes[i] = look.Find<wxCheckBox>(*layout::kAnalysisBoxes[i]);
  if (!look.Complete("LoadSettings")) return;

  const VelmoraStudioConfig& settings = frame_->GetSettings();
  // ChangeValue, unlike SetValue, sends no text event.
  file->ChangeValue(settings.replayLogfile);
  // A stored entry the choice lacks shows as its last entry, which keeps
  // the stored value when the settings are saved.
  const int entries = static_cast<int>(hardware->GetCount());
  // With 4 entries a stored 2 selects entry 2, while a stored 7 or -1 selects entry 3. An empty
  // choice gives -1, which means no selection.
  hardware->SetSelection(settings.replayHardwareType >= 0 && settings.replayHardwareType < entries
                             ? settings.replayHardwareType
                             : entries - 1);
  // The cast fits the %u format; a stored -1 would show as 4294967295.
  nodes->ChangeValue(wxString::Format("%u", static_cast<uint32_t>(settings.replayNrOfNodes)));
  rate->ChangeValue(wxString::Format("%u", static_cast<uint32_t>(settings.replaySamplingRate)));
  // The range is set before the value, because a slider holds only positions within its current
  // range.
  slider->SetRange(ReplayRules::kSliderMin, ReplayRules::kSliderMax);
  // Negative values become 0 before the cast to unsigned, which would otherwise turn -1 into
  // 4294967295.
  slider->SetValue(ReplayRules::SliderPosition(
      static_cast<uint32_t>(std::max(settings.replaySamplesPerSec, int32_t{0}))));
  progress->SetValue(0);
  rewrite->SetValue(settings.replayRewrite);
  boxes[0]->SetValue(settings.replayShowRollbacks);
  boxes[1]->SetValue(settings.replayShowDuplicates);
  boxes[2]->SetValue(settings.replayShowGaps);
  boxes[3]->SetValue(settings.replayEnableAnalysisPlots);
  // OnModeSelect reads the radio button and not the event, so this call only brings the notebook's
  // page in line with the button that is set.
  wxCommandEvent realTime(wxEVT_RADIOBUTTON, ReplayControlId(layout::kRealTime));
  OnModeSelect(realTime);
}

void ReplayWindow::InitializeTooltips() {
  static const std::pair<const XrcControl*, const char*> kTips[] = {
      {&layout::kLogFile, "Select a logfile to replay."},
      {&layout::kLogFileButton, "Browse the filesystem."},
      {&layout::kHardware,
       "CSV only: Select the hardware type of the nodes used for the logfile (used for tracker)."},
      {&layout::kSamplingRate, "Update Read Interval to match this sampling rate."},
      {&layout::kNodes, "Update Read Interval to match this number of nodes."},
      {&layout::kInterval, "Number of samples to read per second."},
      {&layout::kRewrite,
       "CSV only: Rewrite the logfile to a new file, adding '-replay' to the end of the "
       "filename.\nOrientation (quaternions and Euler angles) is recalculated and added to the "
       "file)."},
      {&layout::kStart, "Start a replay."},
      {&layout::kStop, "Stop the current replay."},
      {&layout::kPlot, "Show a plot with the results."},
      {&layout::kClear, "Clear the results area and all collected information."},
      {&layout::kClose, "Close this dialog."},
      {&layout::kShowRollbacks, "Show rollbacks during analysis."},
      {&layout::kShowDuplicates, "Show duplicate timestamps during analysis."},
      {&layout::kShowGaps, "Show gaps during analysis."},
      {&layout::kEnablePlots, "After analysis, show all the sample data in the plots."},
  };
  ControlLookup look = Lookup();
  // Collected first and applied after the check, because the pointers may be null until Complete
  // has passed. One missing control means that no tooltip is set.
  std::vector<std::pair<wxWindow*, const char*>> found;
  for (const auto& [control, tip] : kTips) found.emplace_back(look.Find<wxWindow>(*control), tip);
  if (!look.Complete("InitializeTooltips")) return;
  for (const auto& [control, tip] : found) control->SetToolTip(tip);
}

// Copies the controls into an Inputs record and lets the rules check and store it, so the
// decisions stay free of widgets. The two flags tell the rules which side of the read interval the
// user has just changed. A missing control also gives false.
bool ReplayWindow::SaveSettings(bool sliderMoved, bool rateOrNodesChanged) {
  ControlLookup look = Lookup();
  auto* file = look.Find<wxTextCtrl>(layout::kLogFile);
  auto* hardware = look.Find<wxChoice>(layout::kHardware);
  auto* rate = look.Find<wxComboBox>(layout::kSamplingRate);
  auto* nodes = look.Find<wxComboBox>(layout::kNodes);
  auto* slider = look.Find<wxSlider>(layout::kInterval);
  auto* rewrite = look.Find<wxCheckBox>(layout::kRewrite);
  if (!look.Complete("SaveSettings")) return false;
  // An earlier message goes away before the new check, so it cannot stay above values that are now
  // valid.
  if (infoBar_) infoBar_->Dismiss();

  // The file field and the rewrite box have no change handler in the constructor. What the user
  // enters there reaches the settings with the next call of this method, for instance the one
  // OnButtonStart makes.
  ReplayRules::Inputs inputs;
  inputs.logfile = file->GetValue();
  // False for an empty name and for a folder.
  inputs.fileExists = wxFileName::FileExists(inputs.logfile);
  inputs.samplingRate = rate->GetValue();
  inputs.nodes = nodes->GetValue();
  inputs.slider = slider->GetValue();
  inputs.hardwareSelection = hardware->GetSelection();
  // The counterpart of LoadSettings, where the last entry also stands for a stored value the
  // choice lacks. With 4 entries it is true for selection 3.
  inputs.hardwareLastEntry = inputs.hardwareSelection == static_cast<int>(hardware->GetCount()) - 1;
  inputs.rewrite = rewrite->GetValue();
  const ReplayRules::Saved saved =
      ReplayRules::SaveSettings(frame_->GetSettings(), inputs, sliderMoved, rateOrNodesChanged);
  // The marks are set on success as well, which takes the red away from a field that has been
  // corrected.
  MarkValid(file, saved.fileValid);
  MarkValid(rate, saved.rateValid);
  MarkValid(nodes, saved.nodesValid);
  if (!saved.Passed()) {
    ShowInfoMessage(saved.message);
    return false;
  }
  // Set only when the rules worked out a new position; otherwise the slider stays where the user
  // left it.
  if (saved.sliderPosition) slider->SetValue(*saved.sliderPosition);
  return true;
}

void ReplayWindow::UpdateGUIItems() {
  UpdateControls();
  frame_->UpdateToolbar();
}

void ReplayWindow::UpdateControls() {
  ControlLookup look = Lookup();
  auto* file = look.Find<wxTextCtrl>(layout::kLogFile);
  auto* browse = look.Find<wxButton>(layout::kLogFileButton);
  auto* hardware = look.Find<wxChoice>(layout::kHardware);
  auto* hardwareText = look.Find<wxStaticText>(layout::kHardwareText);
  auto* rewrite = look.Find<wxCheckBox>(layout::kRewrite);
  auto* rewriteText = look.Find<wxStaticText>(layout::kRewriteText);
  auto* sliderText = look.Find<wxStaticText>(layout::kIntervalText);
  auto* start = look.Find<wxButton>(layout::kStart);
  auto* stop = look.Find<wxButton>(layout::kStop);
  auto* plot = look.Find<wxButton>(layout::kPlot);
  auto* realTime = look.Find<wxRadioButton>(layout::kRealTime);
  auto* analysis = look.Find<wxRadioButton>(layout::kAnalysis);
  if (!look.Complete("UpdateGUIItems")) return;

  // The rules turn state, settings and collected samples into plain flags and labels, and the
  // lines below only apply them. The last argument is the index of the choice's last entry, so 3
  // for 4 entries.
  const ReplayRules::Controls controls = ReplayRules::ControlsFor(
      rules_.GetState(), frame_->GetSettings(), rules_.HasAnalysisSamples(),
      static_cast<int>(hardware->GetCount()) - 1);
  file->Enable(controls.fileEnabled);
  browse->Enable(controls.fileEnabled);
  hardwareText->Enable(controls.hardwareEnabled);
  hardware->Enable(controls.hardwareEnabled);
  // An index outside the list, such as a negative one, leaves the current selection alone.
  if (controls.hardwareSelection >= 0 &&
      controls.hardwareSelection < static_cast<int>(hardware->GetCount()))
    hardware->SetSelection(controls.hardwareSelection);
  rewriteText->Enable(controls.rewriteTextEnabled);
  rewrite->Enable(controls.rewriteEnabled);
  stop->Enable(controls.stopEnabled);
  plot->Enable(controls.plotEnabled);
  realTime->Enable(controls.modeEnabled);
  analysis->Enable(controls.modeEnabled);
  start->SetLabel(controls.startLabel);
  start->SetToolTip(controls.startTooltip);
  sliderText->SetLabel(controls.intervalLabel);
  // The new labels may be wider or narrower than the old ones, so the dialog is laid out again.
  Layout();
  Refresh();
}

// The mode is kept in the radio button alone and read anew for each start, stop and port update.
// Without the button the answer is real time.
bool ReplayWindow::IsRealTime() {
  auto* realTime = FindLayoutControl<wxRadioButton>(this, layout::kRealTime);
  if (!realTime) {
    Report("IsRealTime");
    return true;
  }
  return realTime->GetValue();
}

void ReplayWindow::OnButtonStart(wxCommandEvent& event) {
  ControlLookup look = Lookup();
  auto* file = look.Find<wxTextCtrl>(layout::kLogFile);
  if (!look.Complete("OnButtonStart")) return;
  const wxString path = event.GetString();
  // The path is what StartPort cut from the port name: "log:/data/a.csv" gives "/data/a.csv". The
  // rules decide whether something must be stopped before it can be played.
  if (rules_.StopsBeforeStart(path)) {
    wxCommandEvent stop(wxEVT_BUTTON, ReplayControlId(layout::kStop));
    OnButtonStop(stop);
    // Goes into the field before SaveSettings below, which takes the file name from there and not
    // from the event.
    file->ChangeValue(path);
  }
  // Invalid input keeps the rules from being called at all. Start also pauses and resumes, so
  // those presses pass the same check.
  if (SaveSettings(false, false)) rules_.Start(IsRealTime());
  UpdateGUIItems();
}

// The event is not read, so StopPort, OnButtonStart and AnalysisEnded can pass one they made
// themselves.
void ReplayWindow::OnButtonStop(wxCommandEvent&) {
  rules_.Stop(IsRealTime());
  UpdateGUIItems();
}

// The rules answer whether the update changed something for the dialog; only then are the controls
// and the toolbar refreshed.
void ReplayWindow::OnSerialUpdate(const wxString& port, bool open) {
  if (rules_.OnSerialUpdate(port, open, IsRealTime())) UpdateGUIItems();
}

void ReplayWindow::OnProgressUpdate(const wxString& port, int value) {
  if (port == GetReplayPort()) UpdateProgress(value);
}

void ReplayWindow::PrintLine(const wxString& text, bool clear) {
  auto* results = FindLayoutControl<wxTextCtrl>(this, layout::kResults);
  if (!results) {
    Report("PrintLine");
    return;
  }
  // With clear set the text is ignored, so replacing the contents takes two calls.
  if (clear) {
    results->Clear();
  } else {
    results->AppendText(text);
  }
}

void ReplayWindow::UpdateProgress(int percent) {
  auto* progress = FindLayoutControl<wxGauge>(this, layout::kProgress);
  if (!progress) {
    Report("UpdateProgress");
    return;
  }
  // With a range of 100, a value of 130 shows as 100 and -5 as 0.
  progress->SetValue(std::clamp(percent, 0, progress->GetRange()));
}

void ReplayWindow::OnButtonFileSource(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* file = look.Find<wxTextCtrl>(layout::kLogFile);
  if (!look.Complete("OnButtonFileSource")) return;
  const wxFileName current(file->GetValue());
  // The dialog opens where the current file is: "/logs/a.csv" gives the folder "/logs" and the
  // name "a.csv". The volume flag keeps the drive letter on Windows.
  const wxString chosen = Prompter::AskOpenPath(
      this, "Open file...", current.GetPath(wxPATH_GET_VOLUME), current.GetFullName(),
      kReplayWildcard, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  // Empty means the user cancelled. The field then keeps its text, but the save and the refresh
  // below still run.
  if (!chosen.empty()) {
    file->ChangeValue(chosen);
    MarkValid(file, true);
  }
  SaveSettings(false, false);
  UpdateGUIItems();
}

void ReplayWindow::OnSettingChanged(wxCommandEvent& event) {
  if (loading_) return;
  const int id = event.GetId();
  // A move of the slider gives true and false, an edit of the rate or the node count false and
  // true, a new hardware type false for both.
  const bool sliderMoved = id == ReplayControlId(layout::kInterval);
  const bool rateOrNodes =
      id == ReplayControlId(layout::kSamplingRate) || id == ReplayControlId(layout::kNodes);
  // The result is not needed here: invalid fields are already marked, and ApplySettings below
  // works from the stored settings.
  SaveSettings(sliderMoved, rateOrNodes);
  // A running or paused real-time replay takes the stored settings at once;
  // an analysis keeps the ones it started with.
  rules_.ApplySettings();
  UpdateGUIItems();
}

void ReplayWindow::OnModeSelect(wxCommandEvent&) {
  auto* book = FindLayoutControl<wxNotebook>(this, layout::kNotebook);
  if (!book) {
    Report("OnModeSelect");
    return;
  }
  // ChangeSelection, unlike SetSelection, sends no page-change events.
  book->ChangeSelection(IsRealTime() ? layout::kRealTimePageIndex : layout::kAnalysisPageIndex);
}

void ReplayWindow::OnAnalysisCheckbox(wxCommandEvent&) {
  ControlLookup look = Lookup();
  std::array<wxCheckBox*, layout::kAnalysisBoxes.size()> boxes{};
  for (size_t i = 0; i < boxes.size(); ++i)
    boxes[i] = look.Find<wxCheckBox>(*layout::kAnalysisBoxes[i]);
  if (!look.Complete("OnAnalysisCheckbox")) return;
  // These four options are not among the inputs of SaveSettings; they go to the rules directly, in
  // the order of kAnalysisBoxes.
  rules_.SetAnalysisOptions(boxes[0]->GetValue(), boxes[1]->GetValue(), boxes[2]->GetValue(),
                            boxes[3]->GetValue());
}

void ReplayWindow::OnButtonPlot(wxCommandEvent&) { rules_.Plot(); }

void ReplayWindow::OnButtonClear(wxCommandEvent&) {
  rules_.Clear();
  // Whether the rules still hold analysis samples goes into the controls' state, so they are
  // worked out again after clearing.
  UpdateGUIItems();
}

void ReplayWindow::OnButtonClose(wxCommandEvent&) { Hide(); }

// ---- the rules' host ----

void ReplayWindow::AddStatusMessage(int level, const wxString& text) {
  frame_->AddStatusMessage(level, text);
}

void ReplayWindow::SetPortOpen(const wxString& port, bool open) {
  PortStates states(frame_->GetSettings().portStates);
  if (open) {
    states.SetConnected(port);
  } else {
    states.SetClosed(port);
  }
}

void ReplayWindow::SelectPort(const PortInfo& port) { frame_->SelectPort(port, true); }

void ReplayWindow::RemovePortDeviceInfo(const wxString& port) {
  frame_->RemovePortDeviceInfo(port);
}

// Shared pointers, so a listener lives on for as long as the receiver holds it. The GUI's listener
// comes first.
std::vector<std::shared_ptr<velmora::StreamListener>> ReplayWindow::FrameListeners() {
  return {frame_->GetGuiListener(), frame_->GetSocketListener()};
}

void ReplayWindow::PlotReplaySamples(
    const wxString& port, const std::map<uint32_t, std::vector<velmora::Sample>>& samples) {
  frame_->PlotReplaySamples(port, samples);
}

// The call does not run inside Post but later on the GUI thread, so the caller must not count on
// its effect when Post returns.
void ReplayWindow::Post(std::function<void()> call) {
  // The window's queue (safe from any thread); what is still queued when
  // the window goes goes with it.
  CallAfter(std::move(call));
}

void ReplayWindow::AnalysisEnded() {
  // Already a queued call: the analysis ends as a click of Stop ends it.
  wxCommandEvent stop(wxEVT_BUTTON, ReplayControlId(layout::kStop));
  OnButtonStop(stop);
}
