/*
 * Carries out what the user picks in the project manager: the handlers look up their controls
 * afresh, ask through Prompter, hand the change to rules_ and report through frame_. The text of
 * the current-project label serves as the current project's name in the calls to rules_, so it is
 * changed only after the call that switches projects. Changes to the set of projects are followed
 * by FillProjectList. Making or opening a project goes on to CloseAndApply, which ends the dialog
 * first and applies the settings later from the event queue.
 */
#include "wx/ProjectManagerWindow.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/config.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <array>
#include <utility>

#include "wx/ControlLookup.h"
#include "wx/DialogFit.h"
#include "wx/ProjectCreateDialog.h"
#include "wx/ProjectNamePopup.h"
#include "wx/Prompter.h"
#include "wx/ResourceImages.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/project/ProjectLayout.h"

namespace {

// GetXRCID gives the same number for the same name, so an event bound with this id comes from the
// control the layout loaded under that name. The name is passed with its length and needs no
// closing null.
int ProjectControlId(const XrcControl& control) {
  return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
}

// The project toolbar's tools in their order; an empty label is the
// separator.
struct ProjectTool {
  const char* label;
  const char* tip;
  const char* image;
  void (ProjectManagerWindow::*handler)(wxCommandEvent&);
};
// InitToolbar recognises a separator by its null handler, so a real tool must have one. The array
// size goes with the list: with fewer entries than 8 the rest would be zeroed and show up as extra
// separators.
constexpr std::array<ProjectTool, 8> kProjectTools{{
    {"New", "Create a New Project...", "document-new-7", &ProjectManagerWindow::OnNewProject},
    {"Open", "Open the Selected Project.", "document-open-8", &ProjectManagerWindow::OnOpenProject},
    {"Save", "Save the Current Project.", "document-save-5", &ProjectManagerWindow::OnSaveProject},
    {"Save As", "Save the Current Project as...", "document-save-as-5",
     &ProjectManagerWindow::OnSaveAsProject},
    {"Delete", "Delete the Selected Project.", "edit-delete-9",
     &ProjectManagerWindow::OnDeleteProject},
    {"", "", "", nullptr},
    {"Import", "Import a Project...", "db_comit-2", &ProjectManagerWindow::OnImportProject},
    {"Export", "Export the Selected Project...", "db_update-2",
     &ProjectManagerWindow::OnExportProject},
}};

constexpr const char* kConfigFilter = "Config file (*.ini)|*.ini";

// The file name an export proposes: the project's name, whose slashes
// would name folders, with them replaced.
wxString ProjectFileName(const wxString& project) {
  // Works on a copy, as the project itself keeps its slashes: "a/b" is proposed as "a_b.ini".
  wxString name = project;
  name.Replace("/", "_");
  return name + ".ini";
}

}  // namespace

// frame_ must stay declared before rules_ in the class: members are initialised in that order, and
// rules_ is built from the frame that frame_ has just taken over.
ProjectManagerWindow::ProjectManagerWindow(std::unique_ptr<ProjectFrame> frame)
    : frame_(std::move(frame)), rules_(*frame_) {
  wxWindow* parent = frame_->Window();
  // Without the layout a bare dialog is created, so the object is still a real window; the lookup
  // below then ends the constructor early.
  if (!wxXmlResource::Get()->LoadDialog(this, parent, project_layout::kObject))
    Create(parent, wxID_ANY, "Workspace Manager");
  ControlLookup look = Lookup();
  auto* startup = look.Find<wxCheckBox>(project_layout::kOnStartup);
  // Leaving here means no bindings, popups or toolbar. Later calls rely on constructed_ or on the
  // null popup pointers to notice this.
  if (!look.Complete("Constructor")) return;
  // Set before InitToolbar is called below, which does nothing while the flag is false.
  constructed_ = true;
  BindFirstShowFit(this, {});
  Bind(wxEVT_BUTTON, &ProjectManagerWindow::OnButtonClose, this,
       ProjectControlId(project_layout::kClose));
  // The event is not skipped, so wxDialog's own close handling stays out and the title bar's close
  // ends the dialog just as the button does.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
    wxCommandEvent close;
    OnButtonClose(close);
  });
  Bind(wxEVT_CHECKBOX, &ProjectManagerWindow::OnStartupCheckbox, this,
       ProjectControlId(project_layout::kOnStartup));
  Bind(wxEVT_LISTBOX_DCLICK, &ProjectManagerWindow::OnOpenProject, this,
       ProjectControlId(project_layout::kList));
  namePopup_ = std::make_shared<ProjectNamePopup>(*frame_);
  create_ = std::make_shared<ProjectCreateDialog>(*frame_);
  InitToolbar();
  // SetValue sends no checkbox event, so showing the stored setting does not run
  // OnStartupCheckbox.
  startup->SetValue(frame_->GetSettings().showProjectManagerOnStartup);
  FillProjectList();
}

// A wxWidgets parent deletes the children it still has. A popup left alive past the main window
// would be deleted by it and again by the shared pointer.
ProjectManagerWindow::~ProjectManagerWindow() {
  // The popups are the main window's children: gone before it goes.
  namePopup_.reset();
  create_.reset();
}

// The callback holds `this`, so a lookup must not outlive the window; the methods here keep it as
// a local.
ControlLookup ProjectManagerWindow::Lookup() {
  return ControlLookup(this, "ProjectManager", [this](int level, const wxString& text) {
    frame_->AddStatusMessage(level, text);
  });
}

void ProjectManagerWindow::ShowManager() { Prompter::ShowModal(*this); }

// EndModal is valid only inside a modal loop. When a script answers for Prompter::ShowModal the
// dialog is not modal, and hiding is all that is left to do. The event is not read, which lets
// other methods pass an empty one.
void ProjectManagerWindow::OnButtonClose(wxCommandEvent&) {
  if (IsModal()) {
    EndModal(0);
  } else {
    Hide();
  }
}

void ProjectManagerWindow::OnStartupCheckbox(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* startup = look.Find<wxCheckBox>(project_layout::kOnStartup);
  if (!look.Complete("OnStartupCheckbox")) return;
  frame_->GetSettings().showProjectManagerOnStartup = startup->GetValue();
}

// The first call builds the tools and their ids. Later calls, such as those from ToolbarRebuilt,
// keep them and renew only the text style, sizes and bitmaps, so no handler is bound twice.
void ProjectManagerWindow::InitToolbar() {
  if (!constructed_) return;
  ControlLookup look = Lookup();
  auto* panel = look.Find<wxPanel>(project_layout::kToolbarPanel);
  if (!look.Complete("InitToolbar")) return;
  const int size = ProjectToolIconSize(frame_->GetSettings().toolbarBitmapSize);
  if (!toolbar_) {
    toolbar_ = new wxToolBar(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxTB_HORIZONTAL | wxTB_FLAT | wxTB_NODIVIDER);
    if (!panel->GetSizer()) panel->SetSizer(new wxBoxSizer(wxHORIZONTAL));
    panel->GetSizer()->Add(toolbar_, 1, wxEXPAND);
    for (const ProjectTool& tool : kProjectTools) {
      if (!tool.handler) {
        toolbar_->AddSeparator();
        // The separator takes a slot too, so that toolIds_ and kProjectTools share their indexes:
        // the separator is 5 and Import stays 6 in both.
        toolIds_.push_back(wxID_NONE);
        continue;
      }
      const int id = wxWindow::NewControlId();
      // The bitmap stays empty here because the loop below sets it on every call, the first
      // included.
      toolbar_->AddTool(id, tool.label, wxBitmapBundle(), tool.tip);
      toolbar_->Bind(wxEVT_TOOL, tool.handler, this, id);
      toolIds_.push_back(id);
    }
  }
  // Only the wxTB_TEXT bit changes; the other style flags given at creation are kept.
  const long style = toolbar_->GetWindowStyleFlag();
  toolbar_->SetWindowStyleFlag(frame_->GetSettings().toolbarIconText ? style | wxTB_TEXT
                                                                     : style & ~wxTB_TEXT);
  toolbar_->SetToolBitmapSize(wxSize(size, size));
  for (size_t index = 0; index < kProjectTools.size(); ++index) {
    if (!kProjectTools[index].handler) continue;
    toolbar_->SetToolNormalBitmap(
        toolIds_[index],
        ResourceImages::GetBitmapBundle(kProjectTools[index].image, wxSize(size, size), false));
  }
  // Realize comes after the style, size and bitmap changes, as it lays out the tools from them;
  // the panel and the dialog then follow the toolbar's new size.
  toolbar_->Realize();
  panel->Layout();
  Layout();
  // Queued, so the dialog is fitted once the current event is done.
  CallAfter([this] { Fit(); });
}

void ProjectManagerWindow::FillProjectList() {
  ControlLookup look = Lookup();
  auto* list = look.Find<wxListBox>(project_layout::kList);
  auto* current = look.Find<wxStaticText>(project_layout::kCurrent);
  if (!look.Complete("FillProjectList")) return;
  // Read before Clear, which drops the selection.
  const wxString selected = list->GetStringSelection();
  list->Clear();
  for (const wxString& name : rules_.Names()) list->Append(name);
  const wxString active = rules_.Current();
  current->SetLabel(active);
  frame_->UpdateTitle();
  // Keeps the user's selection across the refill, or falls back to the active project. After "B"
  // is deleted while "A" is active, selecting "B" fails and "A" is selected.
  if (selected.empty() || !list->SetStringSelection(selected)) list->SetStringSelection(active);
}

// Inside a modal show, OnButtonClose only asks the loop to end; ShowModal returns after the
// calling handler has returned. The settings are therefore applied from a queued call.
void ProjectManagerWindow::CloseAndApply(const wxString& name) {
  wxCommandEvent close;
  OnButtonClose(close);
  // The closed manager goes from the screen, and a queued layout wizard
  // runs, before the settings are re-applied.
  if (wxTheApp) wxTheApp->ProcessPendingEvents();
  // The name is captured by value: the caller's string is a local that is gone when this runs.
  CallAfter([this, name] {
    if (wxTheApp) wxTheApp->ProcessPendingEvents();
    if (!rules_.ApplyProjectSettings()) {
      frame_->AddStatusMessage(4, MissingControlText("ProjectManager", "ApplyProjectSettings"));
    }
    frame_->AddStatusMessage(3, "Project opened: " + name);
  });
}

void ProjectManagerWindow::OnNewProject(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* current = look.Find<wxStaticText>(project_layout::kCurrent);
  // create_ is null when the constructor left early.
  if (!look.Complete("OnNewProject") || !create_) return;
  if (AnyConnectionOpen(frame_->GetSettings())) {
    Prompter::Ask(
        "Unable to create a new project. Please close all connections of the current project.",
        "Message", wxOK | wxCENTRE);
    return;
  }
  create_->UpdatePanel();
  if (Prompter::ShowModal(*create_) != 1) return;
  const wxString name = create_->GetProjectName();
  const wxString copy = create_->GetCopyProjectName();
  // Apply is enabled only for a new name; a name taken meanwhile is not
  // written over.
  if (!IsNewProjectName(name, rules_.Names())) return;
  // Create needs the name of the project being left, so it runs before the label takes the new
  // name.
  rules_.Create(current->GetLabel(), name, copy);
  current->SetLabel(name);
  FillProjectList();
  // A project made from a copy skips the wizard. It must be queued before CloseAndApply, which
  // processes the pending events ahead of the settings.
  if (copy.empty()) frame_->PostLayoutWizard();
  CloseAndApply(name);
}

void ProjectManagerWindow::OnOpenProject(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* list = look.Find<wxListBox>(project_layout::kList);
  auto* current = look.Find<wxStaticText>(project_layout::kCurrent);
  if (!look.Complete("OnOpenProject") || !constructed_) return;
  if (AnyConnectionOpen(frame_->GetSettings())) {
    Prompter::Ask("Unable to open a project. Please close all connections of the current project.",
                  "Message", wxOK | wxCENTRE);
    return;
  }
  const wxString selected = list->GetStringSelection();
  if (selected.empty()) return;
  // Only reopening the current project asks first: with "A" current, choosing "A" asks and
  // choosing "B" goes straight on.
  if (selected == current->GetLabel() &&
      Prompter::Ask("Reload the current project (since last save)?", "Confirm", wxYES_NO) !=
          wxYES) {
    return;
  }
  // Takes the old name from the label, so the label may change only afterwards.
  rules_.Open(current->GetLabel(), selected);
  current->SetLabel(selected);
  CloseAndApply(selected);
}

// Saves under the current project's name without asking; the selection in the list plays no part.
void ProjectManagerWindow::OnSaveProject(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* current = look.Find<wxStaticText>(project_layout::kCurrent);
  if (!look.Complete("OnSaveProject")) return;
  rules_.Save(current->GetLabel());
  frame_->AddStatusMessage(3, "Project saved: " + current->GetLabel());
}

void ProjectManagerWindow::OnSaveAsProject(wxCommandEvent&) {
  if (!namePopup_) return;
  namePopup_->SetTitle("Save as...");
  if (Prompter::ShowModal(*namePopup_) != 1) return;
  const wxString name = namePopup_->AcceptedName();
  // Checked again because a scripted show can answer 1 without a new Apply, leaving the name of an
  // earlier one, which is taken by now.
  if (!IsNewProjectName(name, rules_.Names())) return;
  rules_.SaveAs(name);
  frame_->AddStatusMessage(3, "Project saved as: " + name);
  FillProjectList();
}

void ProjectManagerWindow::OnDeleteProject(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* current = look.Find<wxStaticText>(project_layout::kCurrent);
  auto* list = look.Find<wxListBox>(project_layout::kList);
  if (!look.Complete("OnDeleteProject")) return;
  const wxString selected = list->GetStringSelection();
  if (selected.empty()) return;
  // The current project is refused before the confirmation, so rules_.Delete never gets the same
  // name twice.
  if (selected == current->GetLabel()) {
    Prompter::Ask("Unable to delete project '" + selected + "'. This project is currently in use.",
                  "Message", wxOK | wxCENTRE);
    return;
  }
  if (Prompter::Ask("Are you sure you want to delete project '" + selected + "'?", "Confirm",
                    wxYES_NO) != wxYES) {
    return;
  }
  rules_.Delete(current->GetLabel(), selected);
  frame_->AddStatusMessage(3, "Project deleted: " + selected);
  FillProjectList();
}

void ProjectManagerWindow::OnExportProject(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* current = look.Find<wxStaticText>(project_layout::kCurrent);
  auto* list = look.Find<wxListBox>(project_layout::kList);
  if (!look.Complete("OnExportProject")) return;
  const wxString selected = list->GetStringSelection();
  if (selected.empty()) return;
  // The dialog itself asks before an existing file is replaced, so no check follows here.
  const wxString path = Prompter::AskSavePath(this, "Save config file...", GetResourceDirectory(),
                                              ProjectFileName(selected), kConfigFilter,
                                              wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (path.empty()) return;
  if (!rules_.Export(current->GetLabel(), selected, path)) {
    frame_->AddStatusMessage(0, "Unable to write the project file " + path);
    return;
  }
  frame_->AddStatusMessage(3, "Project exported: " + selected);
}

void ProjectManagerWindow::OnImportProject(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* current = look.Find<wxStaticText>(project_layout::kCurrent);
  if (!look.Complete("OnImportProject")) return;
  const wxString path =
      Prompter::AskOpenPath(this, "Open config file...", GetResourceDirectory(), wxString(),
                            kConfigFilter, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (path.empty()) return;
  // The file is read in full before any project is touched; an unreadable one changes nothing. The
  // configuration is freed when the handler returns, as Import gets only a reference.
  const std::unique_ptr<wxConfigBase> imported = ProjectRules::ReadProjectFile(path);
  if (!imported) {
    frame_->AddStatusMessage(0, "Unable to read the project file " + path);
    return;
  }
  // The name comes from the file's content, so renaming the file does not change which project is
  // imported.
  const wxString name = ProjectRules::ImportedName(*imported);
  if (rules_.Exists(name) && Prompter::Ask("A project with name '" + name +
                                               "' already exists. Overwrite the current project?",
                                           "Please confirm", wxYES_NO | wxICON_QUESTION) != wxYES) {
    return;
  }
  rules_.Import(current->GetLabel(), *imported);
  FillProjectList();
  frame_->AddStatusMessage(3, "Project imported: " + name);
}
