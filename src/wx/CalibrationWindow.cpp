/*
 * Runs the sensor calibration of a log file and shows, plots or hands on what it finds. A run
 * checks the inputs, stores them in the settings, lets the library parse the file and collects one
 * result per node and sensor in results_. UpdateGUI then brings the node choice, the result pages
 * and the buttons in line with results_, so it has to follow each change of that map. The plot and
 * use-result handlers pick their record by the selected node and notebook page. Closing hides the
 * window and drops the results together with the library's data for the file.
 */
#include "wx/CalibrationWindow.h"

#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/infobar.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include "dll/VelmoraLongOps.h"
#include "wx/ControlLookup.h"
#include "wx/DialogFit.h"
#include "wx/DialogInfoBar.h"
#include "wx/GraphDialog.h"
#include "wx/Prompter.h"
#include "wx/RaiseWindow.h"
#include "wx/SensorSettingsBase.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/calibration/CalibrationLayout.h"
#include "wx/calibration/CalibrationRules.h"

namespace layout = calibration_layout;
using calibration_rules::Mark;

namespace {

constexpr int kExpertMode = 2;
constexpr int kPortOpen = 2;
// GetNodeID returns this when no listed node is selected, and the button handlers then do nothing.
constexpr uint32_t kNoNode = 0xffff;
// Notebook pages are numbered like the sensors, so this is also the gyroscope's sensor number.
constexpr int kGyroscopePage = 2;

// The null colour makes a control fall back to its default colour, so setting the colour of an
// unmarked field also clears a mark left by an earlier run.
const wxColour& CalibrationMarkColour(Mark mark) {
  static const wxColour red(255, 0, 0);
  static const wxColour orange(255, 128, 0);
  static const wxColour none = wxNullColour;
  return mark == Mark::Error ? red : mark == Mark::Warning ? orange : none;
}

// Indexed by the sensor number that GetSensor returns: 0 accelerometer, 1 compass, 2 gyroscope.
const char* const kCalibrationSensorWords[] = {"accelerometer", "compass", "gyroscope"};

// The lookups of a run and of loading the settings: the file box, the
// filters by sensor and the six number boxes in check order.
struct CalibrationInputs {
  wxTextCtrl* file = nullptr;
  std::array<wxCheckBox*, 3> filters{};
  std::array<wxComboBox*, calibration_rules::kFieldCount> fields{};
};

// The pointers may be null; callers use them only after look.Complete has confirmed that the
// controls were found.
CalibrationInputs FindCalibrationInputs(ControlLookup& look) {
  CalibrationInputs inputs;
  inputs.file = look.Find<wxTextCtrl>(layout::kLogFile);
  for (size_t i = 0; i < inputs.filters.size(); ++i)
    inputs.filters[i] = look.Find<wxCheckBox>(*layout::kFilters[i]);
  for (size_t i = 0; i < inputs.fields.size(); ++i)
    inputs.fields[i] = look.Find<wxComboBox>(*layout::kFields[i]);
  return inputs;
}

int CalibrationControlId(const XrcControl& control) {
  return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
}

}  // namespace

CalibrationWindow::CalibrationWindow(std::unique_ptr<CalibrationFrame> frame)
    : frame_(std::move(frame)) {
  wxWindow* parent = frame_->Window();
  // Without the layout object a plain empty dialog is created, so that this is still a real
  // window; the placeholder lookup below then fails and is reported.
  if (!wxXmlResource::Get()->LoadDialog(this, parent, layout::kObject))
    Create(parent, wxID_ANY, "Calibration");
  auto* top = FindLayoutControl<wxWindow>(this, layout::kInfoBarTop);
  auto* bottom = FindLayoutControl<wxWindow>(this, layout::kInfoBarBottom);
  const bool onTop = frame_->GetSettings().infobarOnTop;
  // Only the placeholder in use counts: the other one may be missing.
  if (!(onTop ? top : bottom)) {
    Report("Constructor");
    // Leaves before any handler is bound and before the settings are loaded.
    return;
  }

  BindFirstShowFit(this, {});
  // Closing runs the Close button: the window stays, hidden.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
    // OnButtonClose ignores its event, so an empty one will do.
    wxCommandEvent none;
    OnButtonClose(none);
  });
  const auto bindButton = [this](const XrcControl& control,
                                 void (CalibrationWindow::*handler)(wxCommandEvent&)) {
    Bind(wxEVT_BUTTON, handler, this, CalibrationControlId(control));
  };
  bindButton(layout::kLogFileButton, &CalibrationWindow::OnButtonFileSource);
  bindButton(layout::kStart, &CalibrationWindow::OnButtonCalibrate);
  bindButton(layout::kClose, &CalibrationWindow::OnButtonClose);
  bindButton(layout::kShowPlot, &CalibrationWindow::OnButtonShowPlot);
  bindButton(layout::kUseResult, &CalibrationWindow::OnButtonUseResult);
  bindButton(layout::kLoadDefaults, &CalibrationWindow::OnButtonLoadDefaults);
  Bind(
      wxEVT_CHOICE, [this](wxCommandEvent&) { UpdateGUI(); }, CalibrationControlId(layout::kNode));
  for (const XrcControl* filter : layout::kFilters)
    Bind(wxEVT_CHECKBOX, &CalibrationWindow::OnUseFilter, this, CalibrationControlId(*filter));
  Bind(
      wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent&) { UpdateGUI(); },
      CalibrationControlId(layout::kResults));

  // A bar that could not be made is reported but does not stop the setup; OnInfoBarHide checks for
  // null.
  infoBar_ = ::CreateInfoBar(this, top, bottom, onTop, [this] { OnInfoBarHide(); });
  if (!infoBar_) Report("Constructor");
  LoadSettings(true);
  InitializeTooltips();
  // Done after the settings and tooltips are set, because those steps also look up the gyroscope
  // controls.
  if (!ShowsGyroscope()) HideGyroscope();
  UpdateGUI();
}

CalibrationWindow::~CalibrationWindow() {
  // The plot window is a child of this one: it goes while this one still
  // stands, never twice.
  graphDialog_.reset();
}

ControlLookup CalibrationWindow::Lookup() {
  // Each operation makes its own lookup object, so its report of missing controls names that
  // operation and goes to the main window's status messages.
  return ControlLookup(this, "CalibrationDialog", [this](int level, const wxString& text) {
    frame_->AddStatusMessage(level, text);
  });
}

void CalibrationWindow::Report(const char* operation) {
  frame_->AddStatusMessage(4, MissingControlText("CalibrationDialog", operation));
}

// Either condition is enough: expert mode shows the gyroscope even when the setting is off. A run
// asks this again to decide how many sensors to calibrate.
bool CalibrationWindow::ShowsGyroscope() const {
  return frame_->GetUserMode() >= kExpertMode || frame_->GetSettings().calibrationShowGyro;
}

void CalibrationWindow::ShowInfoMessage(const wxString& text, int flags) {
  ::ShowInfoMessage(infoBar_, this, text, flags);
}

void CalibrationWindow::OnInfoBarHide() {
  if (!infoBar_) return;
  infoBar_->Dismiss();
  // Gives back the room that the dismissed bar took up in the dialog.
  Fit();
}

void CalibrationWindow::OnButtonCalibrate(wxCommandEvent&) {
  ControlLookup look = Lookup();
  const CalibrationInputs inputs = FindCalibrationInputs(look);
  if (!look.Complete("OnButtonCalibrate")) return;
  // Old results go before the inputs are checked. If the check fails, the pages are blank rather
  // than showing values that belong to an earlier run.
  results_.clear();
  UpdateGUI();
  OnInfoBarHide();

  const wxString path = inputs.file->GetValue();
  calibration_rules::FieldTexts texts;
  for (size_t i = 0; i < texts.size(); ++i) texts[i] = inputs.fields[i]->GetValue();
  const calibration_rules::InputCheck check =
      calibration_rules::CheckInputs(path, wxFileName::FileExists(path), texts);
  // The colours are set on each run, for good fields as well as bad ones, so a corrected field
  // loses its mark.
  inputs.file->SetBackgroundColour(CalibrationMarkColour(check.file));
  for (size_t i = 0; i < texts.size(); ++i)
    inputs.fields[i]->SetBackgroundColour(CalibrationMarkColour(check.fields[i]));
  Refresh();
  // Nothing has been stored yet, so a rejected run leaves the settings and the library's data as
  // they were.
  if (!check.Passed()) {
    ShowInfoMessage(check.errors, wxICON_ERROR);
    return;
  }
  // A CSV file only earns a warning; the run goes on.
  if (check.csv) ShowInfoMessage(calibration_rules::CsvWarning(), wxICON_WARNING);

  VelmoraStudioConfig& settings = frame_->GetSettings();
  // The library keeps one calibration per file: the previous file's goes, a
  // run on the same file updates its own.
  if (path != settings.calibrationFile)
    velmora::CalibrateRemove(settings.calibrationFile.ToStdWstring());
  // Has to follow the removal above, which still needs the previous file's path from the settings.
  calibration_rules::StoreInputs(
      settings, path,
      {inputs.filters[0]->GetValue(), inputs.filters[1]->GetValue(), inputs.filters[2]->GetValue()},
      check.values);
  // Built from the settings rather than the controls, so it must come after the inputs are stored.
  const velmora::CalibrationSettings record = calibration_rules::RunSettings(settings);

  std::set<uint32_t> nodes;
  {
    // The braces end the life of this message before the next one opens, so the two are not on
    // screen together.
    wxBusyInfo busy("Please wait, parsing file...", this);
    wxBusyCursor cursor;
    nodes = velmora::CalibrateUpdate(record);
  }
  {
    wxBusyInfo busy("Please wait, calibrating...", this);
    wxBusyCursor cursor;
    // The gyroscope has the highest sensor number, so stopping at 2 leaves it out and calibrates
    // only sensors 0 and 1.
    const int sensors = ShowsGyroscope() ? 3 : 2;
    for (const uint32_t node : nodes) {
      for (int sensor = 0; sensor < sensors; ++sensor)
        results_[node][sensor] = velmora::CalibrateGetResults(
            record.logfile, node, static_cast<velmora::CalibrationSensor>(sensor));
    }
  }
  UpdateGUI();
}

// Shows a finished set of results without running a calibration; whatever was shown before is
// replaced.
void CalibrationWindow::ShowResults(Results results) {
  results_ = std::move(results);
  UpdateGUI();
}

void CalibrationWindow::UpdateGUI() {
  ControlLookup look = Lookup();
  auto* choice = look.Find<wxChoice>(layout::kNode);
  auto* book = look.Find<wxNotebook>(layout::kResults);
  auto* plot = look.Find<wxButton>(layout::kShowPlot);
  auto* use = look.Find<wxButton>(layout::kUseResult);
  // With one of the four controls missing, nothing is updated, not even the ones that were found.
  if (!look.Complete("UpdateGUI")) return;
  const bool any = !results_.empty();
  book->Enable(any);
  choice->Enable(any);
  // Only the set of nodes is compared with nodeIDs_, not the order. With a list of 7, 3 and
  // results for 3, 7 the list stays; with results for 3, 8 it is replaced.
  std::vector<uint32_t> nodes;
  for (const auto& entry : results_) nodes.push_back(entry.first);
  // The choice orders its items by the main window's rules and reads the
  // selected item through this list: the same nodes keep the list as it
  // stands, or the user's choice would be read as another node.
  if (!std::is_permutation(nodes.begin(), nodes.end(), nodeIDs_.begin(), nodeIDs_.end()))
    nodeIDs_ = nodes;
  frame_->UpdateNodeChoice(choice, nodeIDs_, -2, frame_->GetSettings().calibrationFile);
  // Reads the selected node, so the choice has to be refilled first.
  const bool usable = UpdateResults();
  plot->Enable(any);
  // A plot needs only some result, while using one also needs the shown values to be usable.
  use->Enable(any && usable);
  Refresh();
}

// The selected page number is the sensor number. With no page selected the notebook gives -1,
// which is logged and answered with 0, the accelerometer.
int CalibrationWindow::GetSensor() {
  ControlLookup look = Lookup();
  auto* book = look.Find<wxNotebook>(layout::kResults);
  if (!look.Complete("GetSensor")) return 0;
  const int selection = book->GetSelection();
  if (selection < 0 || selection >= layout::kResultPages) {
    frame_->AddStatusMessage(4,
                             wxString::Format("CalibrationDialog: unknown sensor %d", selection));
    return 0;
  }
  return selection;
}

// The selection is an index into nodeIDs_, not a node ID: with a list of 7, 3 and item 1 selected,
// the result is 3. An empty list or no selection gives kNoNode.
uint32_t CalibrationWindow::GetNodeID() {
  ControlLookup look = Lookup();
  auto* choice = look.Find<wxChoice>(layout::kNode);
  if (!look.Complete("GetNodeID")) return kNoNode;
  const int selection = choice->GetSelection();
  if (selection < 0 || static_cast<size_t>(selection) >= nodeIDs_.size()) return kNoNode;
  return nodeIDs_[static_cast<size_t>(selection)];
}

// Fills the result labels and tells whether the shown values may be used. For a node with results
// only the selected page is written, which is why a page change calls UpdateGUI again. Without
// such a node each page is written with an empty record, so no old numbers stay behind.
bool CalibrationWindow::UpdateResults() {
  const int sensor = GetSensor();
  const uint32_t node = GetNodeID();
  const auto found = results_.find(node);
  std::vector<std::pair<int, velmora::CalibrationResults>> pages;
  if (found != results_.end()) {
    const auto result = found->second.find(sensor);
    // The node may lack a result for this sensor, for instance the gyroscope when the run covered
    // only two sensors; an empty record stands in for it.
    pages.emplace_back(
        sensor, result == found->second.end() ? velmora::CalibrationResults() : result->second);
  } else {
    for (int page = 0; page < layout::kResultPages; ++page)
      pages.emplace_back(page, velmora::CalibrationResults());
  }
  bool usable = true;
  for (const auto& [page, result] : pages) {
    // The flag tells an empty record of a known node from the state in which there is no node to
    // show.
    const calibration_rules::ResultTexts shown =
        calibration_rules::ShowResult(result, found != results_.end());
    std::array<wxStaticText*, 6> labels{};
    bool complete = true;
    // All six labels are found before the first is written, so a page is either updated whole or
    // left alone.
    for (size_t i = 0; i < labels.size(); ++i) {
      labels[i] = FindLayoutControl<wxStaticText>(this, *layout::kResultLabels[page][i]);
      complete = complete && labels[i];
    }
    if (!complete) {
      Report("UpdateResults");
      continue;
    }
    for (size_t i = 0; i < labels.size(); ++i) {
      labels[i]->SetLabel(shown.texts[i]);
      labels[i]->SetForegroundColour(CalibrationMarkColour(shown.marks[i]));
    }
    usable = usable && shown.usable;
  }
  return usable;
}

void CalibrationWindow::OnButtonShowPlot(wxCommandEvent&) {
  const int sensor = GetSensor();
  const uint32_t node = GetNodeID();
  if (node == kNoNode) return;
  // Stays a default record when nothing is stored for this node and sensor; the data request below
  // is made all the same.
  velmora::CalibrationResults result;
  if (const auto n = results_.find(node); n != results_.end()) {
    if (const auto s = n->second.find(sensor); s != n->second.end()) result = s->second;
  }
  VelmoraStudioConfig& settings = frame_->GetSettings();
  std::vector<double> times, normalized, calibrated;
  // Takes the stored path of the last run, not the text box, which the user may have edited since.
  velmora::CalibrateGetData(settings.calibrationFile.ToStdWstring(), node,
                            static_cast<velmora::CalibrationSensor>(sensor), times, normalized,
                            calibrated, result);
  const auto lines =
      calibration_rules::PlotLines(sensor, times, normalized, calibrated, result.target);
  // Leaves before the old plot is touched, so an open plot survives a request that yields no
  // lines.
  if (lines.empty()) return;
  const wxString label = settings.GetGraphLabel(calibration_rules::PlotSpec(sensor));

  // A plot the user has closed is dropped first, so its size and position are not carried over.
  // One that is still open is replaced by a new window in the same place.
  if (graphDialog_ && graphDialog_->IsClosed()) graphDialog_.reset();
  const bool replace = graphDialog_ != nullptr;
  // Read now, because the assignment below gives up the old window.
  const wxSize size = replace ? graphDialog_->GetSize() : wxDefaultSize;
  const wxPoint position = replace ? graphDialog_->GetPosition() : wxDefaultPosition;
  graphDialog_ = std::make_shared<GraphDialog>(*frame_, this, "Calibration Plot", label);
  if (replace) {
    graphDialog_->SetSize(size);
    graphDialog_->Move(position);
  }
  RaiseWindow(graphDialog_.get());
  for (const calibration_rules::PlotLine& line : lines) {
    const wxPen pen(wxColour(line.red, line.green, line.blue), 2,
                    line.dashed ? wxPENSTYLE_SHORT_DASH : wxPENSTYLE_SOLID);
    // The lines share one time axis and differ only in name, values and pen.
    graphDialog_->AddGraph(line.name, times, line.ys, pen);
  }
}

void CalibrationWindow::OnButtonUseResult(wxCommandEvent&) {
  const int sensor = GetSensor();
  const uint32_t node = GetNodeID();
  if (node == kNoNode) return;
  const wxString port = frame_->GetSelectedPort();
  const auto& states = frame_->GetSettings().portStates;
  const auto state = states.find(port);
  // A port that is selected but has no entry in the state table counts as not open, just like an
  // empty selection.
  if (port.empty() || state == states.end() || state->second != kPortOpen) {
    Prompter::Ask(wxString::Format(
                      "Select and start the serial port through which node %u is available.", node),
                  "Message", wxOK | wxCENTRE);
    return;
  }
  SensorConfigDialog* sensorDialog = frame_->SensorDialog();
  if (!sensorDialog) return;
  velmora::CalibrationResults result;
  if (const auto n = results_.find(node); n != results_.end()) {
    if (const auto s = n->second.find(sensor); s != n->second.end()) result = s->second;
  }
  bool applied = false;
  // Sensor 0 is handled by the default branch. Each call reports by its return value whether the
  // values were taken over, and a refusal is shown to the user below.
  switch (sensor) {
    case 1: applied = sensorDialog->ApplyCompassCalibration(port, node, result); break;
    case 2: applied = sensorDialog->ApplyGyroCalibration(port, node, result); break;
    default: applied = sensorDialog->ApplyAccelCalibration(port, node, result); break;
  }
  if (!applied) {
    Prompter::Ask(wxString::Format("Failed to update the %s calibration values. Is node %u "
                                   "available, and does it contain an accelerometer "
                                   "configuration?",
                                   kCalibrationSensorWords[sensor], node),
                  "Message", wxOK | wxCENTRE);
  }
}

// Writes the stored settings into the controls. withFile is false when only the defaults are
// loaded, so a path the user has typed or picked but not yet run is kept.
void CalibrationWindow::LoadSettings(bool withFile) {
  ControlLookup look = Lookup();
  const CalibrationInputs inputs = FindCalibrationInputs(look);
  if (!look.Complete("LoadSettings")) return;
  const VelmoraStudioConfig& settings = frame_->GetSettings();
  // ChangeValue, unlike SetValue, sends no text event.
  if (withFile) inputs.file->ChangeValue(settings.calibrationFile);
  inputs.filters[0]->SetValue(settings.calibrationAccelFilter);
  inputs.filters[1]->SetValue(settings.calibrationCompassFilter);
  inputs.filters[2]->SetValue(settings.calibrationGyroFilter);
  // The order must match layout::kFields: first the three thresholds, then the three target
  // values, each by accelerometer, compass and gyroscope.
  const calibration_rules::FieldValues values = {
      settings.calibrationAccelThr,  settings.calibrationCompassThr,  settings.calibrationGyroThr,
      settings.calibrationAccelNorm, settings.calibrationCompassNorm, settings.calibrationGyroNorm};
  for (size_t i = 0; i < values.size(); ++i) {
    inputs.fields[i]->ChangeValue(calibration_rules::FieldText(values[i]));
    // Freshly loaded values have not been checked, so marks from the last run no longer apply.
    inputs.fields[i]->SetBackgroundColour(wxNullColour);
  }
  inputs.file->SetBackgroundColour(wxNullColour);
  wxCommandEvent none;
  // Setting a check box from code sends no event, so the threshold boxes are enabled or disabled
  // by a direct call.
  OnUseFilter(none);
  Refresh();
}

void CalibrationWindow::OnButtonLoadDefaults(wxCommandEvent&) {
  // The defaults go straight into the stored settings, without waiting for the next run, and are
  // then read back into the controls.
  calibration_rules::LoadDefaults(frame_->GetSettings());
  LoadSettings(false);
}

// A threshold can be edited only while its sensor's filter is ticked. The index relies on the
// three thresholds standing together in sensor order: filter 1, the compass, controls the field at
// kAccelThreshold + 1. One call sets all three, so it does not matter which box was clicked.
void CalibrationWindow::OnUseFilter(wxCommandEvent&) {
  ControlLookup look = Lookup();
  const CalibrationInputs inputs = FindCalibrationInputs(look);
  if (!look.Complete("OnUseFilter")) return;
  for (size_t i = 0; i < inputs.filters.size(); ++i)
    inputs.fields[calibration_rules::kAccelThreshold + i]->Enable(inputs.filters[i]->GetValue());
}

void CalibrationWindow::OnButtonFileSource(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* text = look.Find<wxTextCtrl>(layout::kLogFile);
  if (!look.Complete("OnButtonFileSource")) return;
  // The picker opens in the folder of the path now in the box, with its file name filled in.
  const wxFileName current(text->GetValue());
  const wxString chosen = Prompter::AskOpenPath(
      this, "Open file...", current.GetPath(), current.GetFullName(),
      "Velmora Log File (*.vmlog*;*.csv*)|*.vmlog*;*.csv*|All Files (*.*)|*.*",
      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  // An empty answer means the user cancelled, and the box keeps its text. A chosen path reaches
  // the settings only when a run is started.
  if (!chosen.empty()) {
    text->ChangeValue(chosen);
    text->SetBackgroundColour(wxNullColour);
  }
  Refresh();
}

void CalibrationWindow::OnButtonClose(wxCommandEvent&) {
  // The plot goes first, since it shows data of the file whose calibration is dropped next. The
  // path itself stays in the settings and in the box.
  graphDialog_.reset();
  velmora::CalibrateRemove(frame_->GetSettings().calibrationFile.ToStdWstring());
  results_.clear();
  // Blanks the pages and disables the buttons, so the window comes back empty when it is shown
  // again.
  UpdateGUI();
  Hide();
}

void CalibrationWindow::HideGyroscope() {
  ControlLookup look = Lookup();
  std::vector<wxWindow*> controls;
  for (const XrcControl* control : layout::kGyroscopeControls)
    controls.push_back(look.Find<wxWindow>(*control));
  auto* book = look.Find<wxNotebook>(layout::kResults);
  // Everything is looked up before anything is hidden, so a missing control does not leave the
  // gyroscope half hidden.
  if (!look.Complete("HideGyroscope")) return;
  // The page to remove has index 2, so the notebook needs at least three pages.
  if (book->GetPageCount() <= kGyroscopePage) {
    Report("HideGyroscope");
    return;
  }
  for (wxWindow* control : controls) control->Hide();
  // RemovePage takes the page out of the notebook without deleting its window.
  book->RemovePage(kGyroscopePage);
  Layout();
}

void CalibrationWindow::InitializeTooltips() {
  static const struct {
    const XrcControl* control;
    const char* text;
  } kTips[] = {
      {&layout::kLogFile, "Select a logfile containing calibration data."},
      {&layout::kLogFileButton, "Browse the filesystem."},
      {&layout::kNode, "Select the node ID for which calibration settings should be calculated."},
      {&layout::kAccelThreshold, "Acceleration values above this threshold will be ignored."},
      {&layout::kCompassThreshold, "Compass values above this threshold will be ignored."},
      {&layout::kGyroThreshold, "Gyroscope values above this threshold will be ignored."},
      {&layout::kAccelTarget,
       "The target value used for calibration of the accelerometer (gravity)."},
      {&layout::kCompassTarget,
       "The target value used for calibration of the compass (earth magnetic field)."},
      {&layout::kGyroTarget,
       "The target value used for calibration of the gyroscope (degrees in a circle)."},
      {&layout::kAccelFilter, "Filter fast movements from the logfile data."},
      {&layout::kCompassFilter, "Filter fast movements from the logfile data."},
      {&layout::kGyroFilter, "Filter fast movements from the logfile data."},
      {&layout::kShowPlot, "Show a plot with detailed information"},
      {&layout::kUseResult, "Copy these results to the sensor configuration settings."},
      {&layout::kStart, "Calculate the calibration values."},
      {&layout::kLoadDefaults, "Load the default calibration settings."},
  };
  ControlLookup look = Lookup();
  // Filled in the order of kTips, so one index finds both a window and its text. If a control is
  // missing, no tooltip is set at all.
  std::vector<wxWindow*> windows;
  for (const auto& tip : kTips) windows.push_back(look.Find<wxWindow>(*tip.control));
  if (!look.Complete("InitializeTooltips")) return;
  for (size_t i = 0; i < windows.size(); ++i) windows[i]->SetToolTip(kTips[i].text);
}
