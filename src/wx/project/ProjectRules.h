// The project operations without a window. A project is a named profile of
// all GUI settings: one group of the main settings store, named after the
// project (VelmoraStudioConfig escapes the name, so any name, "a/b" and
// "../x" included, stays one group at the root); the root entry
// "ProfilePath" names the current one. Every switch saves the current
// project, resets the settings record, loads the other one and saves it
// back, which makes it current.
//
// The record's "portable" flag belongs to the running installation (it chose
// the settings file at start-up): a reset, a loaded project and an imported
// file all leave it as it was.
//
// Window-free (wxBase only); GUI thread only.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <vector>

class ProjectFrame;
class VelmoraStudioConfig;
class wxConfigBase;

// True when some port of the record is not closed (state other than 0).
bool AnyConnectionOpen(const VelmoraStudioConfig& settings);
// A new project's name: not empty and none of the existing ones (exactly).
bool IsNewProjectName(const wxString& name, const std::vector<wxString>& existing);
// The project toolbar's image size for the main toolbar's "toolbarBitmapSize":
// that size, but 24 below 25 (a hidden main toolbar still gives 24 pixels).
int ProjectToolIconSize(int32_t toolbarBitmapSize);
// The plot windows a project shows or hides.
inline constexpr unsigned kProjectPlotWindows = 16;

class ProjectRules {
public:
  // The frame outlives the rules.
  explicit ProjectRules(ProjectFrame& frame) : frame_(frame) {}

  // The projects of the store, in its order, and the current one.
  std::vector<wxString> Names();
  wxString Current();
  bool Exists(const wxString& name);

  // Saves `current`, then makes `name` a new project: the copy of `copy`
  // when that is not empty, else the defaults.
  void Create(const wxString& current, const wxString& name, const wxString& copy);
  // Makes `target` current and loads it into the record. Another project
  // saves `current` first; the current one itself returns to its last save.
  void Open(const wxString& current, const wxString& target);
  void Save(const wxString& current);
  // Saves the record under `name`, which becomes current.
  void SaveAs(const wxString& name);
  // Deletes a project other than `current`; false (nothing done) for it.
  bool Delete(const wxString& current, const wxString& name);
  // Writes project `selected` (after saving `current`) to an INI file at
  // `path` holding the root entries and that one project's group; `current`
  // stays current, as saved. No other file is written. False when the file
  // could not be written.
  bool Export(const wxString& current, const wxString& selected, const wxString& path);
  // A project file read into memory (the file itself is never written);
  // null when it cannot be read.
  static std::unique_ptr<wxConfigBase> ReadProjectFile(const wxString& path);
  // The project a file names: its "ProfilePath", else "Default".
  static wxString ImportedName(wxConfigBase& imported);
  // Saves `current`, stores the imported file's project under its name, and
  // makes `current` current again (importing over it replaces the record).
  void Import(const wxString& current, wxConfigBase& imported);

  // Re-applies the record to the running windows after a switch.
  // False (nothing done) when the main window lacks its panels.
  bool ApplyProjectSettings();

private:
  VelmoraStudioConfig& Settings();
  // SetDefaults, keeping "portable".
  void Reset();
  // LoadFromConfig of a project, keeping "portable".
  void Load(wxConfigBase& store, const wxString& name);
  // StorePlotAxisLimits and the save of `current`.
  void SaveCurrent(const wxString& current);

  ProjectFrame& frame_;
};
