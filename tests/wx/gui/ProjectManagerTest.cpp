// The project manager on the display, made by the main window in expert mode
// from the program's layout, over the program's own settings file: shown at
// start-up when the project asks, a new project with and without a copy,
// opening back, and a project exported to a file and imported from it. The
// modal shows are answered by script, as a user would fill them.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/config.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "wx/LayoutLookup.h"
#include "wx/ProjectCreateDialog.h"
#include "wx/ProjectManagerWindow.h"
#include "wx/Prompter.h"
#include "wx/VelmoraStudio.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/gui/GuiShellFixture.h"
#include "wx/project/ProjectLayout.h"
#include "wx/settings/SettingsText.h"

namespace velmora::project_manager_test {

using gui_shell_fixture::GuiShell;
using gui_shell_fixture::RunUntil;
using Lines = std::vector<std::string>;
namespace layout = project_layout;

// The tools by their place on the project toolbar.
enum Tool { kNew = 0, kOpen = 1, kSave = 2, kSaveAs = 3, kDelete = 4, kImport = 6, kExport = 7 };

class ProjectManagerShell : public GuiShell {
protected:
  void SetUp() override {
    GuiShell::SetUp();
    previousObserver_ = VelmoraStudio::SetStatusObserver([this](int level, const wxString& text) {
      statuses.push_back(std::to_string(level) + " " + text.utf8_string());
    });
    previousModal_ = Prompter::SetModalScript([this](wxDialog& dialog) {
      const std::string name = dialog.GetName().utf8_string();
      shown.push_back(name);
      const auto answer = answers.find(name);
      return answer == answers.end() ? 0 : answer->second(dialog);
    });
  }
  void TearDown() override {
    Prompter::SetModalScript(previousModal_);
    Prompter::SetPathScript({});
    VelmoraStudio::SetStatusObserver(previousObserver_);
    GuiShell::TearDown();
  }

  // Entries written into the program's settings file before it starts.
  static void Seed(const std::map<std::string, long>& entries) {
    // The folder exists once the program ran; before the first start, it is
    // made here.
    wxFileName::Mkdir(wxFileName(VelmoraStudioConfig::UserStorePath()).GetPath(), wxS_DIR_DEFAULT,
                      wxPATH_MKDIR_FULL);
    auto store = VelmoraStudioConfig::OpenStoreFile(VelmoraStudioConfig::UserStorePath());
    for (const auto& [key, value] : entries) store->Write(wxString(key), value);
    store->Flush();
  }
  void StartExpert(const std::vector<std::wstring>& more = {}) {
    if (!resourcesMade_) {
      const auto staged = gui_shell_fixture::StagedResources();
      MakeResources(&staged, nullptr);
      resourcesMade_ = true;
    }
    std::vector<std::wstring> arguments = {L"-n", L"-m", L"2"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    ASSERT_TRUE(Start(arguments));
    window = Window();
    ASSERT_NE(window, nullptr);
    manager = dynamic_cast<ProjectManagerWindow*>(window->GetProjectManagerDialog().get());
    ASSERT_NE(manager, nullptr);
  }
  template <class T>
  static T* Control(wxWindow* dialog, const XrcControl& control) {
    return FindLayoutControl<T>(dialog, control);
  }
  void Use(Tool tool) {
    wxToolBar* toolbar = manager->GetToolbar();
    ASSERT_NE(toolbar, nullptr);
    const wxToolBarToolBase* item = toolbar->GetToolByPos(tool);
    ASSERT_NE(item, nullptr);
    wxCommandEvent event(wxEVT_TOOL, item->GetId());
    event.SetEventObject(toolbar);
    toolbar->GetEventHandler()->ProcessEvent(event);
  }
  void Select(const wxString& project) {
    ASSERT_TRUE(Control<wxListBox>(manager, layout::kList)->SetStringSelection(project));
  }
  std::vector<wxString> Listed() {
    const wxArrayString items = Control<wxListBox>(manager, layout::kList)->GetStrings();
    std::vector<wxString> names(items.begin(), items.end());
    std::sort(names.begin(), names.end());
    return names;
  }
  wxString CurrentLabel() { return Control<wxStaticText>(manager, layout::kCurrent)->GetLabel(); }
  // Waits until the status list has the line (the completion steps are
  // queued).
  bool Reported(const std::string& line) {
    return RunUntil([&] { return Count(line) > 0; });
  }
  size_t Count(const std::string& line) const {
    return static_cast<size_t>(std::count(statuses.begin(), statuses.end(), line));
  }
  long StoredIconSize(const wxString& project) {
    wxConfigBase& store = *window->GetConfig();
    return store.ReadLong("/" + ProfileGroupName(project) + "/toolbarBitmapSize", -1);
  }
  bool TitleNames(const wxString& project) { return window->GetTitle().EndsWith(" - " + project); }

  VelmoraStudio* window = nullptr;
  ProjectManagerWindow* manager = nullptr;
  Lines statuses;
  Lines shown;
  std::map<std::string, std::function<int(wxDialog&)>> answers;

private:
  VelmoraStudio::StatusObserver previousObserver_;
  Prompter::ModalScript previousModal_;
  bool resourcesMade_ = false;
};

// Shown once by the start-up, modally, when the current project asks and no
// file is given; the check box shows the project's setting.
TEST_F(ProjectManagerShell, TheStartUpShowsTheManagerWhenTheProjectAsks) {
  const struct {
    long onStartup;
    std::vector<std::wstring> arguments;
    size_t shows;
  } cases[] = {
      {1, {}, 1},
      {0, {}, 0},
      {1, {L"--file", L"missing.vmlog"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.onStartup);
    SCOPED_TRACE(c.arguments.size());
    Seed({{"/Default/showProjectManagerOnStartup", c.onStartup}});
    shown.clear();
    bool checked = !c.onStartup;
    answers["WorkspaceManager"] = [&](wxDialog& dialog) {
      checked = Control<wxCheckBox>(&dialog, layout::kOnStartup)->GetValue();
      return 0;
    };
    StartExpert(c.arguments);
    EXPECT_EQ(window->GetSettings().showProjectManagerOnStartup, c.onStartup != 0);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "WorkspaceManager"),
              static_cast<long>(c.shows));
    if (c.shows) {
      EXPECT_TRUE(checked);
      EXPECT_EQ(Listed(), std::vector<wxString>{"Default"});
      EXPECT_EQ(CurrentLabel(), "Default");
    }
    CloseWindow();
  }
}

TEST_F(ProjectManagerShell, NewProjectsAndOpeningBack) {
  Seed({{"/Default/toolbarBitmapSize", 48}, {"/Second/toolbarBitmapSize", 24}});
  StartExpert();
  EXPECT_EQ(window->GetSettings().toolbarBitmapSize, 48);
  EXPECT_EQ(Listed(), (std::vector<wxString>{"Default", "Second"}));
  EXPECT_TRUE(TitleNames("Default"));

  // New without a copy: the name must be new; the defaults and the wizard.
  bool refusedTaken = false;
  answers["ProjectCreate"] = [&](wxDialog& dialog) {
    auto* name = Control<wxTextCtrl>(&dialog, layout::kNewName);
    auto* apply = Control<wxButton>(&dialog, layout::kCreateApply);
    name->SetValue("Default");
    refusedTaken = !apply->IsEnabled();
    name->SetValue("Fresh");
    return apply->IsEnabled() ? 1 : 0;
  };
  Use(kNew);
  ASSERT_TRUE(Reported("3 Project opened: Fresh"));
  EXPECT_TRUE(refusedTaken);
  EXPECT_EQ(window->GetSettings().toolbarBitmapSize, 32);
  EXPECT_EQ(StoredIconSize("Default"), 48);
  EXPECT_EQ(CurrentLabel(), "Fresh");
  EXPECT_TRUE(TitleNames("Fresh"));
  auto* wizard = dynamic_cast<wxWindow*>(window->GetLayoutWizardDialog().get());
  ASSERT_NE(wizard, nullptr);
  EXPECT_TRUE(wizard->IsShown());
  wizard->Hide();

  // New as a copy of "Second": its settings, no wizard.
  answers["ProjectCreate"] = [&](wxDialog& dialog) {
    Control<wxTextCtrl>(&dialog, layout::kNewName)->SetValue("Copied");
    auto* enable = Control<wxCheckBox>(&dialog, layout::kCopyEnable);
    enable->SetValue(true);
    wxCommandEvent tick(wxEVT_CHECKBOX, enable->GetId());
    tick.SetInt(1);
    enable->GetEventHandler()->ProcessEvent(tick);
    auto* copy = Control<wxChoice>(&dialog, layout::kCopy);
    EXPECT_TRUE(copy->IsEnabled());
    EXPECT_TRUE(copy->SetStringSelection("Second"));
    return 1;
  };
  Use(kNew);
  ASSERT_TRUE(Reported("3 Project opened: Copied"));
  EXPECT_EQ(window->GetSettings().toolbarBitmapSize, 24);
  EXPECT_EQ(StoredIconSize("Copied"), 24);
  EXPECT_FALSE(wizard->IsShown());
  EXPECT_EQ(Listed(), (std::vector<wxString>{"Copied", "Default", "Fresh", "Second"}));

  // Open back: the project's settings, its name in the title.
  Select("Default");
  Use(kOpen);
  ASSERT_TRUE(Reported("3 Project opened: Default"));
  EXPECT_EQ(window->GetSettings().toolbarBitmapSize, 48);
  EXPECT_EQ(CurrentLabel(), "Default");
  EXPECT_TRUE(TitleNames("Default"));

  // Opening the current one asks first: No keeps the unsaved change, Yes
  // returns to the last save.
  window->GetSettings().toolbarBitmapSize = 40;
  Select("Default");
  Prompter::SetScript([](const wxString&, const wxString&, long) { return wxNO; });
  Use(kOpen);
  EXPECT_EQ(window->GetSettings().toolbarBitmapSize, 40);
  Prompter::SetScript([](const wxString&, const wxString&, long) { return wxYES; });
  Use(kOpen);
  ASSERT_TRUE(RunUntil([&] { return Count("3 Project opened: Default") == 2; }));
  EXPECT_EQ(window->GetSettings().toolbarBitmapSize, 48);

  // An open connection refuses New and Open, and changes nothing.
  Lines prompts;
  Prompter::SetScript([&](const wxString& message, const wxString&, long) {
    prompts.push_back(message.utf8_string());
    return wxOK;
  });
  window->GetSettings().portStates["/dev/ttyFAKE"] = 2;
  shown.clear();
  Use(kNew);
  Select("Second");
  Use(kOpen);
  EXPECT_EQ(prompts, (Lines{"Unable to create a new project. Please close all connections of the "
                            "current project.",
                            "Unable to open a project. Please close all connections of the "
                            "current project."}));
  EXPECT_EQ(shown, Lines{});
  EXPECT_EQ(CurrentLabel(), "Default");
  window->GetSettings().portStates.clear();

  // Save As: a taken name is refused; the new name becomes current, in the
  // list and the title, and the settings stay.
  bool refusedDefault = false;
  answers["ProjectNamePopup"] = [&](wxDialog& dialog) {
    EXPECT_EQ(dialog.GetTitle(), "Save as...");
    auto* name = Control<wxTextCtrl>(&dialog, layout::kName);
    auto* apply = Control<wxButton>(&dialog, layout::kNameApply);
    name->SetValue("Default");
    refusedDefault = !apply->IsEnabled();
    name->SetValue("Saved");
    wxCommandEvent click(wxEVT_BUTTON, apply->GetId());
    click.SetEventObject(apply);
    apply->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(name->GetValue(), "");
    return dialog.GetReturnCode();
  };
  Use(kSaveAs);
  ASSERT_TRUE(Reported("3 Project saved as: Saved"));
  EXPECT_TRUE(refusedDefault);
  EXPECT_EQ(CurrentLabel(), "Saved");
  EXPECT_TRUE(TitleNames("Saved"));
  EXPECT_EQ(StoredIconSize("Saved"), 48);
  EXPECT_EQ(Listed(), (std::vector<wxString>{"Copied", "Default", "Fresh", "Saved", "Second"}));
}

// A control missing from the layout is reported by each operation that
// needs it, at the level of missing controls, and the operation does
// nothing else; without its check box the manager has no toolbar.
TEST_F(ProjectManagerShell, AMissingControlIsReportedByEachOperationThatNeedsIt) {
  const auto staged = gui_shell_fixture::StagedResources();
  const struct {
    const char* name;  // renamed away in the layout
    Lines reports;
  } cases[] = {
      {"project_on_startup", {"ProjectManager: Constructor resource unavailable"}},
      {"project_current",
       {"ProjectManager: FillProjectList resource unavailable",
        "ProjectManager: OnSaveProject resource unavailable",
        "ProjectManager: OnOpenProject resource unavailable"}},
      {"provide_name_apply", {"ProjectName: Constructor resource unavailable"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder and store for each start.
    TearDown();
    SetUp();
    statuses.clear();
    ASSERT_TRUE(StartExpertWithout(staged, c.name));
    window = Window();
    manager = dynamic_cast<ProjectManagerWindow*>(window->GetProjectManagerDialog().get());
    ASSERT_NE(manager, nullptr);
    if (manager->GetToolbar()) {
      Use(kSave);
      Use(kOpen);
    }
    RunQueuedCalls();
    Lines reports;
    for (const auto& line : statuses) {
      if (line.rfind("4 ", 0) == 0) reports.push_back(line.substr(2));
    }
    EXPECT_EQ(reports, c.reports);
    EXPECT_EQ(manager->GetToolbar() == nullptr, std::string(c.name) == "project_on_startup");
  }
}

TEST_F(ProjectManagerShell, ExportAndImportByScript) {
  test::TempDir dir;
  Seed({{"/Default/toolbarBitmapSize", 48}});
  {
    // A project whose name reads as a path.
    auto store = VelmoraStudioConfig::OpenStoreFile(VelmoraStudioConfig::UserStorePath());
    store->Write("/" + ProfileGroupName("a/b") + "/toolbarBitmapSize", 24L);
    store->Flush();
  }
  StartExpert();
  EXPECT_EQ(Listed(), (std::vector<wxString>{"Default", "a/b"}));

  const std::string file = (dir.Path() / "chosen.ini").string();
  Lines asked;
  Prompter::SetPathScript(
      [&](const wxString& message, const wxString& defaultFile, const wxString& wildcard) {
        asked.push_back((message + "|" + defaultFile + "|" + wildcard).utf8_string());
        return wxString(file);
      });
  Select("a/b");
  Use(kExport);
  ASSERT_TRUE(Reported("3 Project exported: a/b"));
  EXPECT_EQ(asked, Lines{"Save config file...|a_b.ini|Config file (*.ini)|*.ini"});
  EXPECT_EQ(CurrentLabel(), "Default");
  EXPECT_EQ(window->GetSettings().toolbarBitmapSize, 48);
  {
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("ProfilePath=a/b\n"), std::string::npos) << text;
    EXPECT_NE(text.find("toolbarBitmapSize=24\n"), std::string::npos) << text;
  }

  // Deleted after a Yes, then imported back from the file.
  Select("a/b");
  Use(kDelete);
  ASSERT_TRUE(Reported("3 Project deleted: a/b"));
  EXPECT_EQ(Listed(), std::vector<wxString>{"Default"});
  asked.clear();
  Use(kImport);
  ASSERT_TRUE(Reported("3 Project imported: a/b"));
  EXPECT_EQ(asked, Lines{"Open config file...||Config file (*.ini)|*.ini"});
  EXPECT_EQ(Listed(), (std::vector<wxString>{"Default", "a/b"}));
  EXPECT_EQ(StoredIconSize("a/b"), 24);
  EXPECT_EQ(CurrentLabel(), "Default");

  // Once more: the name exists; No changes nothing and reports nothing.
  Lines prompts;
  Prompter::SetScript([&](const wxString& message, const wxString&, long) {
    prompts.push_back(message.utf8_string());
    return wxNO;
  });
  Use(kImport);
  EXPECT_EQ(prompts,
            Lines{"A project with name 'a/b' already exists. Overwrite the current project?"});
  EXPECT_EQ(Count("3 Project imported: a/b"), 1u);

  // As the user sees it, with the toolbar at the main toolbar's size.
  manager->Show();
  gui_shell_fixture::ShootWindow(manager, manager, "project-manager");
  EXPECT_EQ(manager->GetToolbar()->GetToolBitmapSize(), wxSize(48, 48));
  manager->Hide();
}

}  // namespace velmora::project_manager_test
