// The project manager (expert mode): the list of projects, the current one,
// and a toolbar to make a new one, open, save, save under another name,
// delete, import from and export to an INI file; and the switch that opens
// the manager at start-up. Always shown modally. Opening or making a project
// closes the manager, then re-applies the project's settings to the running
// windows (ProjectRules holds every operation).
//
// The layout object "WorkspaceManager" gives the window; the main window
// owns it (made at start-up in expert mode); it makes its create dialog and
// name popup once. GUI thread only.
#pragma once

#include <wx/dialog.h>

#include <memory>
#include <vector>

#include "wx/ProjectManagerDialog.h"
#include "wx/VelmoraStudioFrames.h"
#include "wx/project/ProjectFrame.h"
#include "wx/project/ProjectRules.h"

class ControlLookup;
class ProjectCreateDialog;
class ProjectNamePopup;
class VelmoraStudio;
class wxToolBar;

class ProjectManagerWindow : public wxDialog, public ProjectManagerDialog {
public:
  explicit ProjectManagerWindow(std::unique_ptr<ProjectFrame> frame);
  explicit ProjectManagerWindow(VelmoraStudio* window)
      : ProjectManagerWindow(MainWindowProjectFrame(window)) {}
  ~ProjectManagerWindow() override;

  // From the main window.
  void ShowManager() override;
  void InitToolbar() override;

  void FillProjectList();
  // Null until the first InitToolbar (and in a dialog without its layout).
  wxToolBar* GetToolbar() const { return toolbar_; }
  ProjectCreateDialog* GetCreateDialog() const { return create_.get(); }
  ProjectNamePopup* GetNamePopup() const { return namePopup_.get(); }

  void OnNewProject(wxCommandEvent& event);
  void OnOpenProject(wxCommandEvent& event);
  void OnSaveProject(wxCommandEvent& event);
  void OnSaveAsProject(wxCommandEvent& event);
  void OnDeleteProject(wxCommandEvent& event);
  void OnImportProject(wxCommandEvent& event);
  void OnExportProject(wxCommandEvent& event);

private:
  ControlLookup Lookup();
  void OnButtonClose(wxCommandEvent& event);
  void OnStartupCheckbox(wxCommandEvent& event);
  // Closes the manager and queues the re-application of project `name`.
  void CloseAndApply(const wxString& name);

  std::unique_ptr<ProjectFrame> frame_;
  ProjectRules rules_;
  bool constructed_ = false;
  wxToolBar* toolbar_ = nullptr;
  std::vector<int> toolIds_;
  std::shared_ptr<ProjectNamePopup> namePopup_;
  std::shared_ptr<ProjectCreateDialog> create_;
};
