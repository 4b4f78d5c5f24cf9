/*
 * Creates, opens, saves, exports and imports projects by moving them through the frame's single
 * settings record. To reach another project, the record is first saved under the current name
 * where its values must be kept, then reset, then loaded. Export and import only borrow the record
 * and load the current project again at the end, while create and open leave the new project in
 * it. The running windows do not follow by themselves: ApplyProjectSettings pushes the record out
 * to them.
 */
#include "wx/project/ProjectRules.h"

#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/sstream.h>
#include <wx/wfstream.h>

#include <algorithm>

#include "wx/VelmoraStudioConfig.h"
#include "wx/project/ProjectFrame.h"

bool AnyConnectionOpen(const VelmoraStudioConfig& settings) {
  return std::any_of(settings.portStates.begin(), settings.portStates.end(),
                     [](const auto& state) { return state.second != 0; });
}

// The comparison is case-sensitive, so "Run" is new beside "run".
bool IsNewProjectName(const wxString& name, const std::vector<wxString>& existing) {
  return !name.empty() && std::find(existing.begin(), existing.end(), name) == existing.end();
}

// Sizes up to 24 give 24 and larger ones pass unchanged: 16 becomes 24, 32 stays 32.
int ProjectToolIconSize(int32_t toolbarBitmapSize) {
  return toolbarBitmapSize < 25 ? 24 : toolbarBitmapSize;
}

VelmoraStudioConfig& ProjectRules::Settings() { return frame_.GetSettings(); }

std::vector<wxString> ProjectRules::Names() {
  return VelmoraStudioConfig::GetProfileNames(frame_.Store());
}

wxString ProjectRules::Current() { return VelmoraStudioConfig::GetProfilePath(frame_.Store()); }

bool ProjectRules::Exists(const wxString& name) {
  const std::vector<wxString> names = Names();
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Carries the portable flag across SetDefaults, so that resetting a project cannot change it.
void ProjectRules::Reset() {
  VelmoraStudioConfig& settings = Settings();
  const bool portable = settings.portable;
  settings.SetDefaults();
  settings.portable = portable;
}

// Keeps the portable flag as Reset does, whatever the store holds. The callers here run Reset
// first, so loading starts from the defaults and not from the previous project's values.
void ProjectRules::Load(wxConfigBase& store, const wxString& name) {
  VelmoraStudioConfig& settings = Settings();
  const bool portable = settings.portable;
  settings.LoadFromConfig(store, name, false);
  settings.portable = portable;
}

void ProjectRules::SaveCurrent(const wxString& current) {
  // Must come before the save: the plots' axis limits reach the record only through this call.
  frame_.StorePlotAxisLimits();
  Settings().SaveToConfig(frame_.Store(), current);
}

void ProjectRules::Create(const wxString& current, const wxString& name, const wxString& copy) {
  // Has to precede Reset, which discards the current project's values from the record. With an
  // empty copy name the new project is then saved with the defaults.
  SaveCurrent(current);
  Reset();
  if (!copy.empty()) Load(frame_.Store(), copy);
  Settings().SaveToConfig(frame_.Store(), name);
}

void ProjectRules::Open(const wxString& current, const wxString& target) {
  // Reopening the current project discards what was not saved.
  if (target != current) SaveCurrent(current);
  Reset();
  Load(frame_.Store(), target);
  Settings().SaveToConfig(frame_.Store(), target);
}

void ProjectRules::Save(const wxString& current) { SaveCurrent(current); }

// Stores the record under the given name only; nothing is written under the name it was opened
// with.
void ProjectRules::SaveAs(const wxString& name) { SaveCurrent(name); }

bool ProjectRules::Delete(const wxString& current, const wxString& name) {
  // Deleting the current project would reset the record under the running
  // windows.
  if (name == current) return false;
  Settings().DeleteProfile(frame_.Store(), name);
  return true;
}

bool ProjectRules::Export(const wxString& current, const wxString& selected, const wxString& path) {
  wxConfigBase& store = frame_.Store();
  SaveCurrent(current);
  Reset();
  Load(store, selected);
  Settings().SaveToConfig(store, selected);

  // The project alone, in a store that lives in memory only: no scratch
  // file that could meet a file of the user's, or another export.
  wxStringInputStream empty(wxString{});
  wxFileConfig project(empty, wxConvUTF8);
  Settings().SaveToConfig(project, selected);
  bool written = false;
  {
    wxFileOutputStream file(path);
    // The chain stops at the first failure, and Close is part of it so that an error on closing
    // also counts as not written.
    written = file.IsOk() && project.Save(file, wxConvUTF8) && file.Close();
  }

  // Runs whether or not the file was written, so a failed export also ends with the current
  // project in the record.
  Reset();
  Load(store, current);
  Settings().SaveToConfig(store, current);
  return written;
}

std::unique_ptr<wxConfigBase> ProjectRules::ReadProjectFile(const wxString& path) {
  // Read into memory: loading writes root entries into the store it reads,
  // which must not reach the user's file.
  // A file that cannot be read is the caller's to report, not the log's.
  wxLogNull quiet;
  wxFileInputStream file(path);
  if (!file.IsOk()) return nullptr;
  auto project = std::make_unique<wxFileConfig>(file, wxConvAuto());
  // Expansion is on by default in wxConfigBase; switched off, a value that contains something like
  // $HOME is read as it was written.
  project->SetExpandEnvVars(false);
  return project;
}

wxString ProjectRules::ImportedName(wxConfigBase& imported) {
  return VelmoraStudioConfig::GetProfilePath(imported);
}

// The project keeps the name found in the file and is saved over one of that name in the store, so
// a caller who wants to ask first can test ImportedName with Exists. If that name is the current
// project's, the final load brings the imported values into the record.
void ProjectRules::Import(const wxString& current, wxConfigBase& imported) {
  const wxString name = ImportedName(imported);
  wxConfigBase& store = frame_.Store();
  SaveCurrent(current);
  Reset();
  Load(imported, name);
  Settings().SaveToConfig(store, name);
  Reset();
  Load(store, current);
  Settings().SaveToConfig(store, current);
}

bool ProjectRules::ApplyProjectSettings() {
  if (!frame_.HasMainPanels()) return false;
  // The loaded values, whatever the steps below store on their way.
  const VelmoraStudioConfig& settings = Settings();
  // Taken as copies because settings refers to the live record, which the calls below may change.
  const std::vector<bool> hidden = settings.plotHidden;
  const bool ioButtons = settings.toolbarShowIOButtons;
  const bool legendAndLog = settings.toolboxShowLegendAndLog;
  const bool rtc = settings.toolboxShowRTC;
  const bool zoom = settings.toolboxShowZoom;
  const bool xGrid = settings.xAxisGrid;
  const bool yGrid = settings.yAxisGrid;
  const bool logFrequency = settings.plotUpdateFFTlogaritmicFreq;
  const bool logMagnitude = settings.plotUpdateFFTlogaritmic;
  const bool seconds = settings.plotXaxisSeconds;
  const int renderer = settings.graphicsRenderer;
  const bool antiAliasing = settings.antiAliasing;
  const bool white = settings.plotBackgroundWhite;
  const bool autoScaleY = settings.autoScaleY;

  for (unsigned plot = 0; plot < kProjectPlotWindows; ++plot) {
    frame_.RestorePlotAxisLimits(plot, true);
    // A plot beyond the end of the hidden list counts as shown: with two entries, plot 2 is shown.
    frame_.ShowPlot(plot, !(plot < hidden.size() && hidden[plot]));
  }
  frame_.RevertPreferences();
  frame_.LoadConnections();
  // The toggle inverts the setting back: the toolbar is rebuilt with the
  // loaded value.
  Settings().toolbarShowIOButtons = !ioButtons;
  frame_.ToggleToolbarIOButtons();
  frame_.InitToolbar();
  frame_.RefreshNodeColours();
  frame_.ShowLegendAndLog(legendAndLog);
  frame_.ShowRtc(rtc);
  frame_.ShowZoom(zoom);
  frame_.SetPlotGrid(xGrid, yGrid);
  frame_.SetPlotAxisModes(logFrequency, logMagnitude, seconds);
  frame_.SetGraphicsRenderer(renderer, antiAliasing);
  frame_.SetPlotBackgroundWhite(white);
  frame_.SetAutoScaleY(autoScaleY);
  frame_.ResetNodeData(true);
  frame_.LayoutMainPanels();
  frame_.UpdateTitle();
  return true;
}
