#include <gtest/gtest.h>
#include <wx/ffile.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/utils.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "data/Version.h"
#include "dll/Velmora.h"
#include "support/TempDir.h"
#include "wx/SensorSettingsDialog.h"
#include "wx/SensorSettingsExpertDialog.h"
#include "wx/VelmoraStudio.h"
#include "wx/controls/StatusListCtrl.h"
#include "wx/gui/GuiShellFixture.h"

namespace velmora::start_up_test {

using gui_shell_fixture::GuiShell;
using gui_shell_fixture::StagedResources;
using gui_shell_fixture::WithReplacedText;

class GuiStartUp : public GuiShell {};

size_t CountOf(const std::vector<wxString>& messages, const wxString& text) {
  return static_cast<size_t>(std::count(messages.begin(), messages.end(), text));
}

size_t CountContaining(const std::vector<std::string>& lines, const std::string& text) {
  return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const auto& line) {
    return line.find(text) != std::string::npos;
  }));
}

TEST_F(GuiStartUp, BothModesShowTheMainWindow) {
  const auto resources = StagedResources();
  const std::wstring description = velmora::version::GetDescription();
  // A build with a suffix shows the full version in default mode too.
  const std::wstring defaultVersion = velmora::version::GetBuildSuffix().empty()
                                          ? velmora::GetLibraryVersion()
                                          : velmora::GetLibraryVersionFull();
  const struct {
    const char* what;
    std::vector<std::wstring> arguments;
    int userMode;
    wxString title;
  } cases[] = {
      {"default", {}, 0, description + L" " + defaultVersion},
      {"expert",
       {L"-m", L"2", L"-n"},
       2,
       description + L" " + velmora::GetLibraryVersionFull() + L" - Default"},
      {"mode 3 is default", {L"--usermode", L"3", L"-n"}, 0, description + L" " + defaultVersion},
  };
  MakeResources(&resources, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Start(c.arguments));
    VelmoraStudio* window = Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsShown());
    EXPECT_FALSE(window->IsInitialising());
    EXPECT_TRUE(window->IsGuiTimerRunning());
    EXPECT_EQ(window->GetUserMode(), c.userMode);
    EXPECT_EQ(window->GetTitle(), c.title);
    // The layout's menus and panes are there, the status list sits in its
    // panel with its three columns.
    ASSERT_NE(window->GetMenuBar(), nullptr);
    for (const char* title : {"File", "Configuration", "View", "Help"})
      EXPECT_NE(window->GetMenuBar()->FindMenu(title), wxNOT_FOUND) << title;
    ASSERT_NE(window->GetStatusList(), nullptr);
    EXPECT_EQ(window->GetStatusList()->GetColumnCount(), 3);
    EXPECT_EQ(window->GetStatusList()->GetParent()->GetName(), "panel_status_list");
    EXPECT_EQ(window->GetStatusList()->GetImageList(wxIMAGE_LIST_SMALL)->GetImageCount(), 5);
    // Stored 1024 x 768 at (0, 0) fits the virtual screen as it is.
    EXPECT_EQ(window->GetSize(), window->FromDIP(wxSize(1024, 768)));
    EXPECT_TRUE(ToolkitMessages().empty());
    Screenshot(std::string("start-") + (c.userMode > 1 ? "expert" : "default"));
    CloseWindow();
    EXPECT_EQ(Window(), nullptr);
  }
  EXPECT_TRUE(Prompts().empty());
}

TEST_F(GuiStartUp, EveryDialogGetterServesItsMode) {
  const auto resources = StagedResources();
  MakeResources(&resources, nullptr);
  for (const int mode : {0, 2}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(Start({L"-n", L"-m", std::to_wstring(mode)}));
    VelmoraStudio* window = Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetUserMode(), mode);
    // Dialogs whose class does not exist yet yield an empty handle; each
    // call returns the window's same handle, the connection dialog's made
    // once in both modes.
    EXPECT_EQ(&window->GetSocketDialog(), &window->GetSocketDialog());
    EXPECT_EQ(&window->GetConnectionDialog(), &window->GetConnectionDialog());
    // The upload dialog and the project manager are made in expert mode
    // only; the firmware dialog and the node confirmation in both.
    EXPECT_EQ(static_cast<bool>(window->GetUploadDialog()), mode == 2);
    EXPECT_EQ(static_cast<bool>(window->GetProjectManagerDialog()), mode == 2);
    EXPECT_TRUE(window->GetFirmwareDialog());
    EXPECT_TRUE(window->GetNodeConfirm());
    // The service, scheduler and socket dialogs exist in expert mode only;
    // without a port on the command line nothing is forwarded.
    EXPECT_EQ(static_cast<bool>(window->GetSocketDialog()), mode == 2);
    EXPECT_EQ(static_cast<bool>(window->GetServiceDialog()), mode == 2);
    EXPECT_EQ(static_cast<bool>(window->GetSchedulerDialog()), mode == 2);
    EXPECT_FALSE(window->GetSocketListener());
    EXPECT_TRUE(window->GetConnectionDialog());
    // The user mode chooses the sensor dialog: the expert one from mode 2.
    const auto& sensors = window->GetSensorConfigDialog();
    ASSERT_TRUE(sensors);
    EXPECT_EQ(dynamic_cast<SensorConfigExpertDialog*>(sensors.get()) != nullptr, mode == 2);
    EXPECT_EQ(dynamic_cast<SensorConfigNoviceDialog*>(sensors.get()) != nullptr, mode < 2);
    CloseWindow();
  }
}

TEST_F(GuiStartUp, ResourceProblemsEndWithoutAWindow) {
  const auto full = StagedResources();
  auto withoutExpert = full;
  withoutExpert.erase("ConfigExpert.xrc");
  std::map<wxString, std::string> imagesOnly, layoutsOnly;
  for (const auto& [name, bytes] : full)
    (name.EndsWith(".png") ? imagesOnly : layoutsOnly)[name] = bytes;
  const struct {
    const char* what;
    const std::map<wxString, std::string>* archive;
    const std::map<wxString, std::string>* images;
    const std::map<wxString, std::string>* plain;
    std::vector<std::wstring> arguments;
    bool starts;
    const char* message;  // to the toolkit's log and the diagnostics log
  } cases[] = {
      {"nothing",
       nullptr,
       nullptr,
       nullptr,
       {},
       false,
       "velmora.xrs is not found in the executable directory!"},
      {"no ConfigExpert.xrc, default mode", &withoutExpert, nullptr, nullptr, {}, true, nullptr},
      {"no ConfigExpert.xrc, expert mode",
       &withoutExpert,
       nullptr,
       nullptr,
       {L"-m", L"2"},
       false,
       "ConfigExpert.xrc not found in velmora.xrs!"},
      {"images folder with plain layouts",
       nullptr,
       &imagesOnly,
       &layoutsOnly,
       {L"-m", L"2"},
       true,
       nullptr},
      {"images folder without layouts",
       nullptr,
       &imagesOnly,
       nullptr,
       {},
       false,
       "VelmoraStudio.xrc not found in velmora.xrs!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    MakeResources(c.archive, c.images, c.plain);
    EXPECT_EQ(Start(c.arguments), c.starts);
    EXPECT_EQ(Window() != nullptr, c.starts);
    if (c.message) {
      EXPECT_EQ(CountOf(ToolkitMessages(), c.message), 1u);
    } else {
      EXPECT_TRUE(ToolkitMessages().empty());
    }
    if (c.starts) {
      // The images came through: the status list has real icons.
      EXPECT_TRUE(VelmoraStudio::GetBitmap("node_ok", wxSize(16, 16)).IsOk());
      CloseWindow();
    }
  }
}

TEST_F(GuiStartUp, ALayoutWithoutTheLegendPanelEndsStartUpOnce) {
  const auto broken = WithReplacedText(StagedResources(), "VelmoraStudio.xrc",
                                       "name=\"panel_legend\"", "name=\"panel_legend_gone\"");
  MakeResources(&broken, nullptr);
  EXPECT_FALSE(Start({L"-n", L"--debuglevel", L"0", L"--debugToCout", L"1"}));
  RunQueuedCalls();
  EXPECT_EQ(Window(), nullptr);
  EXPECT_TRUE(wxTopLevelWindows.IsEmpty());
  EXPECT_EQ(CountOf(ToolkitMessages(), "VelmoraStudio: Constructor resource unavailable"), 1u);
  EXPECT_EQ(CountContaining(DiagnosticsLines(), "VelmoraStudio: Constructor resource unavailable"),
            1u);
}

TEST_F(GuiStartUp, FileTypesAreRegisteredOnce) {
  const auto resources = StagedResources();
  MakeResources(&resources, nullptr);
  ASSERT_TRUE(Start({L"-n"}));
  wxString dataHome;
  wxGetEnv("XDG_DATA_HOME", &dataHome);
  wxString entry;
  {
    wxFFile file(dataHome + "/applications/velmorastudio-vmlog.desktop", "rb");
    ASSERT_TRUE(file.IsOpened());
    file.ReadAll(&entry);
  }
  EXPECT_NE(entry.Find("\" --file %f"), wxNOT_FOUND);
  EXPECT_NE(entry.Find("test_wx_gui"), wxNOT_FOUND);
  CloseWindow();
}

// A log path given on the command line, or handed over later, that cannot
// be a log is said once in the status list and goes no further; a log goes
// on to the convert dialog (none here yet: only the diagnostics line says
// it got that far). A directory or a 2 GB file of zeros once went on
// unchecked.
TEST_F(GuiStartUp, ALogPathThatCannotBeALogIsSaidOnce) {
  const auto resources = StagedResources();
  MakeResources(&resources, nullptr);
  test::TempDir dir;
  const std::wstring folder = dir.File("folder.vmlog");
  std::filesystem::create_directory(std::filesystem::path(folder));
  const std::wstring zeros = test::WriteSparseFile(dir.File("zeros.vmlog"), {}, uintmax_t{2} << 30);
  const std::wstring text = dir.File("notes.vmlog");
  test::WriteFileBytes(text, std::vector<uint8_t>(100, 'x'));
  const std::wstring log = dir.File("run.vmlog");
  test::WriteFileBytes(log, {'V', 'M', 'L', 'O', 'G'});
  const struct {
    std::wstring path;
    const char* reason;  // none: a log
  } cases[] = {
      {folder, "not a regular file"},
      {dir.File("missing.vmlog"), "not found"},
      {zeros, "not a Velmora log"},
      {text, "not a Velmora log"},
      {log, nullptr},
  };
  std::vector<std::pair<int, wxString>> statuses;
  const auto previous = VelmoraStudio::SetStatusObserver(
      [&](int level, const wxString& message) { statuses.emplace_back(level, message); });
  ASSERT_TRUE(
      Start({L"-n", L"--debuglevel", L"3", L"--debugToCout", L"1", L"--file", cases[0].path}));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
    if (&c != &cases[0]) statuses.clear();
    if (&c != &cases[0]) Window()->OpenLogFile(c.path);
    RunQueuedCalls();
    std::vector<wxString> said;
    for (const auto& [level, message] : statuses) {
      if (message.StartsWith("Cannot open ")) said.push_back(std::to_string(level) + " " + message);
    }
    if (c.reason) {
      EXPECT_EQ(said,
                std::vector<wxString>{"0 Cannot open " + wxString(c.path) + ": " + c.reason + "."});
    } else {
      EXPECT_TRUE(said.empty());
    }
    const std::string reached = "Convert dialog lists " + std::string(c.path.begin(), c.path.end());
    EXPECT_EQ(CountContaining(DiagnosticsLines(), reached), c.reason ? 0u : 1u);
  }
  VelmoraStudio::SetStatusObserver(previous);
  CloseWindow();
}

}  // namespace velmora::start_up_test
