// The project operations without a window: every switch, save, delete,
// export and import against a settings store in memory, with a frame that
// records what the operations ask of the main window.

#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/sstream.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/project/ProjectFrame.h"
#include "wx/project/ProjectRules.h"

namespace velmora::project_rules_test {

namespace fs = std::filesystem;

std::vector<wxString> Sorted(std::vector<wxString> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The main window as the rules see it: a store in memory, the record, and
// a log of the calls in their order.
class RecordingProjectFrame : public ProjectFrame {
public:
  RecordingProjectFrame() {
    // The store is parsed from an empty stream, so it starts without projects and has no file
    // behind it. The stream is needed only while the constructor reads it.
    wxStringInputStream empty(wxString{});
    store = std::make_unique<wxFileConfig>(empty, wxConvUTF8);
    // GetUserMode answers the same 2, so the record and the frame agree.
    settings.SetUserMode(2);
  }

  // The operations under test have to manage without a parent window.
  wxWindow* Window() override { return nullptr; }
  void AddStatusMessage(int level, const wxString& text) override {
    calls.push_back("status " + std::to_string(level) + " " + text.utf8_string());
  }
  VelmoraStudioConfig& GetSettings() override { return settings; }
  int GetUserMode() const override { return 2; }
  wxConfigBase& Store() override { return *store; }
  void StorePlotAxisLimits() override { calls.push_back("StorePlotAxisLimits"); }
  void UpdateTitle() override { calls.push_back("UpdateTitle"); }
  void PostLayoutWizard() override { calls.push_back("PostLayoutWizard"); }
  // Tests clear panels to play a main window whose panels do not exist.
  bool HasMainPanels() override { return panels; }
  // The reload flag leaves a trace only when set, unlike the flags logged through Flag, which
  // write 0 or 1.
  void RestorePlotAxisLimits(unsigned plot, bool reload) override {
    calls.push_back("Restore " + std::to_string(plot) + (reload ? " reload" : ""));
  }
  void ShowPlot(unsigned plot, bool show) override {
    calls.push_back("ShowPlot " + std::to_string(plot) + (show ? " shown" : " hidden"));
  }
  void RevertPreferences() override { calls.push_back("RevertPreferences"); }
  void LoadConnections() override { calls.push_back("LoadConnections"); }
  void ToggleToolbarIOButtons() override {
    // As the main window does: inverts the setting, then rebuilds.
    settings.toolbarShowIOButtons = !settings.toolbarShowIOButtons;
    // Logs the value after the inversion. "on" therefore means that the setting was off when the
    // rules made the call.
    calls.push_back(std::string("ToggleToolbarIOButtons ") +
                    (settings.toolbarShowIOButtons ? "on" : "off"));
  }
  void InitToolbar() override { calls.push_back("InitToolbar"); }
  void RefreshNodeColours() override { calls.push_back("RefreshNodeColours"); }
  void ShowLegendAndLog(bool show) override { calls.push_back(Flag("ShowLegendAndLog", show)); }
  void ShowRtc(bool show) override { calls.push_back(Flag("ShowRtc", show)); }
  void ShowZoom(bool show) override { calls.push_back(Flag("ShowZoom", show)); }
  // Flag takes its own result as the next name, so several arguments line up in one entry: true
  // and false give "SetPlotGrid 1 0".
  void SetPlotGrid(bool x, bool y) override { calls.push_back(Flag(Flag("SetPlotGrid", x), y)); }
  void SetPlotAxisModes(bool logFrequency, bool logMagnitude, bool seconds) override {
    calls.push_back(Flag(Flag(Flag("SetPlotAxisModes", logFrequency), logMagnitude), seconds));
  }
  void SetGraphicsRenderer(int type, bool antiAliasing) override {
    calls.push_back(Flag("SetGraphicsRenderer " + std::to_string(type), antiAliasing));
  }
  void SetPlotBackgroundWhite(bool white) override {
    calls.push_back(Flag("SetPlotBackgroundWhite", white));
  }
  void SetAutoScaleY(bool on) override { calls.push_back(Flag("SetAutoScaleY", on)); }
  void ResetNodeData(bool clearAll) override { calls.push_back(Flag("ResetNodeData", clearAll)); }
  void LayoutMainPanels() override { calls.push_back("LayoutMainPanels"); }

  static std::string Flag(const std::string& name, bool on) { return name + (on ? " 1" : " 0"); }

  VelmoraStudioConfig settings;
  // Owned here and handed out by reference through Store, so the frame has to outlive the rules
  // that use it.
  std::unique_ptr<wxFileConfig> store;
  // One text per call, oldest first. Tests compare whole entries, so changing a wording here means
  // changing the expectations too.
  std::vector<std::string> calls;
  bool panels = true;
};

// GoogleTest builds a new fixture for each test, so the store, the record and the log start fresh
// every time.
class ProjectRulesTest : public ::testing::Test {
protected:
  // A project whose icon size tells it apart, saved from the record (which
  // keeps it); the last seeded is current.
  void Seed(const wxString& name, int iconSize) {
    frame.settings.toolbarBitmapSize = iconSize;
    frame.settings.SaveToConfig(*frame.store, name);
  }
  // The icon size a project holds in the store, -1 without one.
  int Stored(const wxString& name) {
    VelmoraStudioConfig reader;
    reader.toolbarBitmapSize = -1;
    // The names are looked up first, so a project that is absent gives -1 and not whatever a load
    // of an unknown name would leave in the reader.
    std::vector<wxString> names = rules.Names();
    if (std::find(names.begin(), names.end(), name) == names.end()) return -1;
    // Read without touching the main store: through a copy of its text.
    wxStringOutputStream text;
    frame.store->Save(text, wxConvUTF8);
    wxStringInputStream input(text.GetString());
    wxFileConfig copy(input, wxConvUTF8);
    // The load works on the copy, which ends with this call; the current project and path of the
    // frame's store stay as the operation under test left them.
    reader.LoadFromConfig(copy, name, false);
    return reader.toolbarBitmapSize;
  }
  long RootPortable() {
    // Keys are read relative to the store's current path, which a save or load may have left
    // inside a project. The path stays at the root afterwards.
    frame.store->SetPath("/");
    // -1 separates a missing key from a stored 0.
    return frame.store->ReadLong("portable", -1);
  }
  size_t Count(const std::string& call) const {
    // Matches the complete entry including its logged arguments, not just the name of the call.
    return static_cast<size_t>(std::count(frame.calls.begin(), frame.calls.end(), call));
  }

  RecordingProjectFrame frame;
  // Built from frame, so it must be declared after it.
  ProjectRules rules{frame};
};

TEST(ProjectNames, ANewNameIsNotEmptyAndNotTakenExactly) {
  // Names are compared character by character: "default" differs from "Default" by case and "Work
  // " from "Work" by its trailing space, so both count as new. A name that looks like a path, such
  // as "../x", is accepted too.
  const std::vector<wxString> existing = {"Default", "Work", "a/b"};
  const struct {
    const char* name;
    bool accepted;
  } cases[] = {{"", false},       {"Default", false}, {"Work", false}, {"a/b", false},
               {"default", true}, {"Work ", true},    {"../x", true},  {"New", true}};
  for (const auto& c : cases) EXPECT_EQ(IsNewProjectName(c.name, existing), c.accepted) << c.name;
  // No name is reserved: with nothing stored, even "Default" is free.
  EXPECT_TRUE(IsNewProjectName("Default", {}));
}

TEST(ProjectNames, ToolIconsAreAtLeast24AndConnectionsOpenUnlessClosed) {
  const struct {
    int mainSize;
    int toolSize;
  } sizes[] = {{0, 24}, {24, 24}, {25, 25}, {32, 32}, {48, 48}};
  // The main size is used as it is from 24 up and raised to 24 below: 0 gives 24, 25 stays 25.
  for (const auto& c : sizes) EXPECT_EQ(ProjectToolIconSize(c.mainSize), c.toolSize) << c.mainSize;

  // One port with a state other than 0 is enough, as in the row with 0 and 2; no ports at all
  // means nothing is open.
  const struct {
    std::map<wxString, int32_t> states;
    bool open;
  } connections[] = {{{}, false},
                     {{{"/dev/ttyUSB0", 0}}, false},
                     {{{"a", 0}, {"b", 2}}, true},
                     {{{"a", 1}}, true}};
  for (const auto& c : connections) {
    VelmoraStudioConfig settings;
    settings.portStates = c.states;
    EXPECT_EQ(AnyConnectionOpen(settings), c.open) << c.states.size();
  }
}

TEST_F(ProjectRulesTest, OpeningAnotherProjectSavesTheCurrentOneFirst) {
  Seed("B", 24);
  // Saved last, so "Default" is the current project when the test starts.
  Seed("Default", 48);
  frame.settings.toolbarBitmapSize = 32;  // not saved yet
  rules.Open("Default", "B");
  // The stored 48 has become the unsaved 32. Had B been loaded first, the record would already
  // hold 24 and the change to "Default" would be lost.
  EXPECT_EQ(Stored("Default"), 32);
  EXPECT_EQ(frame.settings.toolbarBitmapSize, 24);
  EXPECT_EQ(rules.Current(), "B");
  // The axis limits are collected from the frame once, for the project being left.
  EXPECT_EQ(Count("StorePlotAxisLimits"), 1u);
}

TEST_F(ProjectRulesTest, ReopeningTheCurrentProjectReturnsToItsLastSave) {
  Seed("Default", 48);
  frame.settings.toolbarBitmapSize = 32;
  // With the same name on both sides nothing is saved: the unsaved 32 is dropped and the stored 48
  // comes back. Saving first, as for another project, would make going back impossible.
  rules.Open("Default", "Default");
  EXPECT_EQ(frame.settings.toolbarBitmapSize, 48);
  EXPECT_EQ(Stored("Default"), 48);
  // No call to collect the axis limits confirms that the saving step was skipped.
  EXPECT_EQ(Count("StorePlotAxisLimits"), 0u);
}

TEST_F(ProjectRulesTest, NewProjectsTakeTheDefaultsOrACopy) {
  // An empty copy name starts from the defaults, with an icon size of 32; a project name takes
  // that project's stored values, here 24 from B.
  const struct {
    const char* copy;
    int iconSize;
  } cases[] = {{"", 32}, {"B", 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.copy);
    // Each row gets its own frame, since the first one leaves a project "N" behind and the second
    // creates that name again.
    RecordingProjectFrame fresh;
    ProjectRules freshRules(fresh);
    fresh.settings.toolbarBitmapSize = 24;
    fresh.settings.SaveToConfig(*fresh.store, "B");
    fresh.settings.toolbarBitmapSize = 48;
    fresh.settings.SaveToConfig(*fresh.store, "Default");
    fresh.settings.toolbarBitmapSize = 40;  // unsaved, saved by the switch
    fresh.settings.toolboxShowRTC = !fresh.settings.toolboxShowRTC;

    // The arguments are the current project, the new name and the project to copy.
    freshRules.Create("Default", "N", c.copy);
    EXPECT_EQ(freshRules.Current(), "N");
    EXPECT_EQ(fresh.settings.toolbarBitmapSize, c.iconSize);
    EXPECT_EQ(Sorted(freshRules.Names()), (std::vector<wxString>{"B", "Default", "N"}));
    // A separate reader shows what was stored, not just what the record holds. It loads straight
    // from the store, after the checks on the current project and the names.
    VelmoraStudioConfig reader;
    reader.LoadFromConfig(*fresh.store, "N", false);
    EXPECT_EQ(reader.toolbarBitmapSize, c.iconSize);
    reader.LoadFromConfig(*fresh.store, "Default", false);
    // 40, not the seeded 48: the project being left was saved with its latest state before the
    // record was replaced.
    EXPECT_EQ(reader.toolbarBitmapSize, 40);
  }
}

TEST_F(ProjectRulesTest, SaveAsMakesTheNewNameCurrentAndKeepsTheOldProject) {
  Seed("Default", 48);
  frame.settings.toolbarBitmapSize = 24;
  // Only the new name is written. The unsaved 24 goes into "Copy", while "Default" keeps the 48 of
  // its last save.
  rules.SaveAs("Copy");
  EXPECT_EQ(rules.Current(), "Copy");
  EXPECT_EQ(Stored("Copy"), 24);
  EXPECT_EQ(Stored("Default"), 48);
  EXPECT_EQ(frame.settings.toolbarBitmapSize, 24);  // the windows keep their state
}

TEST_F(ProjectRulesTest, TheCurrentProjectIsNotDeletedAnotherIs) {
  Seed("B", 24);
  Seed("Default", 48);
  frame.settings.toolbarBitmapSize = 40;
  // Deleting the current project is refused with false, and both the list of names and the unsaved
  // record stay as they were.
  EXPECT_FALSE(rules.Delete("Default", "Default"));
  EXPECT_EQ(Sorted(rules.Names()), (std::vector<wxString>{"B", "Default"}));
  EXPECT_EQ(frame.settings.toolbarBitmapSize, 40);
  EXPECT_TRUE(rules.Delete("Default", "B"));
  EXPECT_EQ(rules.Names(), std::vector<wxString>{"Default"});
  // Still the unsaved 40: removing another project does not reload the current one.
  EXPECT_EQ(frame.settings.toolbarBitmapSize, 40);
}

// An export writes the chosen file and nothing else: the user's
// configuration folder stays as it was; the current project stays current
// with its state from before.
TEST_F(ProjectRulesTest, ExportWritesOneProjectToTheChosenFileOnly) {
  test::TempDir home;
  const fs::path config = home.Path() / "config";
  fs::create_directories(config);
  const char* oldHome = std::getenv("HOME");
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  // The values are copied before setenv runs, because it may invalidate what getenv returned.
  // Later the old pointers serve only to tell whether a variable was set.
  const std::string keptHome = oldHome ? oldHome : "";
  const std::string keptConfig = oldConfig ? oldConfig : "";
  // Both variables point into the temporary folder before the first export, so a stray write to
  // the user's configuration would land where the checks below find it.
  setenv("HOME", home.Path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);

  Seed("B", 24);
  Seed("Default", 48);
  frame.settings.toolbarBitmapSize = 40;
  const fs::path file = home.Path() / "B.ini";
  // Two exports to the same place: the second replaces the first.
  EXPECT_TRUE(rules.Export("Default", "B", wxString(file.string())));
  EXPECT_TRUE(rules.Export("Default", "B", wxString(file.string())));

  EXPECT_EQ(rules.Current(), "Default");
  EXPECT_EQ(frame.settings.toolbarBitmapSize, 40);
  // The export saves the current project first, so its stored 48 becomes the 40 from the record,
  // although B is the one being exported.
  EXPECT_EQ(Stored("Default"), 40);
  EXPECT_TRUE(fs::is_empty(config));
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(home.Path())) files.push_back(entry.path());
  EXPECT_EQ(files.size(), 2u);  // the folder and the file

  std::ifstream in(file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The root entry names the project inside the file; an import takes its name from there.
  EXPECT_NE(text.find("ProfilePath=B\n"), std::string::npos) << text;
  EXPECT_NE(text.find("portable="), std::string::npos);
  EXPECT_NE(text.find("rev="), std::string::npos);
  EXPECT_NE(text.find("[B]\n"), std::string::npos);
  // 24 is B's stored size. The record's 40 would mean that the current project had been written
  // under B's name.
  EXPECT_NE(text.find("toolbarBitmapSize=24\n"), std::string::npos);
  EXPECT_EQ(text.find("[Default]"), std::string::npos);

  // A place that cannot be written is a failure, and the current project
  // stays as it was.
  EXPECT_FALSE(rules.Export("Default", "B", wxString((home.Path() / "none" / "x.ini").string())));
  EXPECT_EQ(rules.Current(), "Default");
  EXPECT_EQ(frame.settings.toolbarBitmapSize, 40);

  // The checks above are EXPECTs, which carry on after a failure, so a failed check does not skip
  // restoring the environment for later tests.
  if (oldHome) setenv("HOME", keptHome.c_str(), 1);
  if (oldConfig) {
    setenv("XDG_CONFIG_HOME", keptConfig.c_str(), 1);
  } else {
    // Removed instead of set to the empty kept text, so a variable that was absent before is
    // absent again.
    unsetenv("XDG_CONFIG_HOME");
  }
}

// Names that read as paths stay one project each, through an export and an
// import into another installation's store.
TEST_F(ProjectRulesTest, NamesLikePathsSurviveExportAndImport) {
  test::TempDir dir;
  // A slash separates groups in a wxFileConfig path and ".." means the parent, while brackets and
  // the equals sign are syntax in the file itself. Without escaping, these names would end up in
  // another group or be read back as something else.
  for (const char* name : {"a/b", "../x", "[x]", "=y"}) {
    SCOPED_TRACE(name);
    RecordingProjectFrame source;
    ProjectRules sourceRules(source);
    source.settings.SaveToConfig(*source.store, "Default");
    source.settings.toolbarBitmapSize = 24;
    source.settings.SaveToConfig(*source.store, name);
    source.settings.toolbarBitmapSize = 48;
    // Makes "Default" current again with an icon size of 48, so the 24 expected at the end can
    // come only from the named project.
    source.settings.SaveToConfig(*source.store, "Default");
    const wxString file = wxString((dir.Path() / "p.ini").string());
    // An ASSERT, since the rest of the row has no file to read without it. Each pass of the loop
    // writes over the same file.
    ASSERT_TRUE(sourceRules.Export("Default", name, file));

    RecordingProjectFrame target;
    ProjectRules targetRules(target);
    target.settings.SaveToConfig(*target.store, "Default");
    // Static, so reading a file needs no frame. The result is null when the file cannot be read
    // and has to be checked before it is used.
    auto imported = ProjectRules::ReadProjectFile(file);
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(ProjectRules::ImportedName(*imported), name);
    targetRules.Import("Default", *imported);
    EXPECT_EQ(Sorted(targetRules.Names()), Sorted({"Default", name}));
    // The import adds the project without switching to it.
    EXPECT_EQ(targetRules.Current(), "Default");
    target.settings.LoadFromConfig(*target.store, name, false);
    EXPECT_EQ(target.settings.toolbarBitmapSize, 24);
    // A name must not turn into a path on disk either: nothing called "x" or "a" may appear beside
    // the exported file.
    EXPECT_FALSE(fs::exists(dir.Path() / "x"));
    EXPECT_FALSE(fs::exists(dir.Path() / "a"));
  }
}

// What a file brings: its project under its name (or "Default"), over a
// stored one of that name; importing over the current project changes the
// record too; the file's "portable" and the file itself stay out of it.
TEST_F(ProjectRulesTest, ImportStoresTheFilesProjectAndLeavesPortableAndTheFileAlone) {
  test::TempDir dir;
  const struct {
    const char* text;
    const char* name;
    int storedIconSize;  // of the imported project afterwards
    // Of the live record. It stays at the unsaved 40 unless the import replaces the current
    // project.
    int recordIconSize;
  } cases[] = {
      // A new project.
      {"ProfilePath=N\nportable=1\n[N]\ntoolbarBitmapSize=24\n", "N", 24, 40},
      // Over another stored project.
      {"ProfilePath=B\nportable=1\n[B]\ntoolbarBitmapSize=24\n", "B", 24, 40},
      // Over the current one: the record follows.
      {"ProfilePath=Default\nportable=1\n[Default]\ntoolbarBitmapSize=24\n", "Default", 24, 24},
      // Without "ProfilePath": the project "Default".
      {"portable=1\n[Default]\ntoolbarBitmapSize=24\n", "Default", 24, 24},
      // Without the project's group: its defaults.
      {"ProfilePath=Empty\nportable=1\n", "Empty", 32, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    RecordingProjectFrame target;
    ProjectRules targetRules(target);
    target.settings.toolbarBitmapSize = 48;
    target.settings.SaveToConfig(*target.store, "B");
    // B and "Default" both start with 48, and "Default", saved last, is current. An expected 24 or
    // 32 therefore cannot be left over from the setup.
    target.settings.SaveToConfig(*target.store, "Default");
    target.settings.toolbarBitmapSize = 40;  // unsaved: the import saves it first

    const fs::path file = dir.Path() / "in.ini";
    {
      // The inner block closes the stream, so the text is completely on disk before the file is
      // read.
      std::ofstream out(file, std::ios::trunc);
      out << c.text;
    }
    auto imported = ProjectRules::ReadProjectFile(wxString(file.string()));
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(ProjectRules::ImportedName(*imported), c.name);
    targetRules.Import("Default", *imported);
    // Destroyed before the file is read again, so anything written at that point would show in the
    // comparison with the original text.
    imported.reset();

    EXPECT_EQ(targetRules.Current(), "Default");
    // For "N" the record keeps 40. For "Default", given by name or by a missing "ProfilePath", the
    // 40 is saved first, then the file's 24 replaces it in the store and in the record.
    EXPECT_EQ(target.settings.toolbarBitmapSize, c.recordIconSize);
    EXPECT_FALSE(target.settings.portable);
    target.store->SetPath("/");
    // The file says 1 in every row, but the installation keeps its own 0, in the record above and
    // at the root of the store.
    EXPECT_EQ(target.store->ReadLong("portable", -1), 0);
    VelmoraStudioConfig reader;
    reader.LoadFromConfig(*target.store, c.name, false);
    // "Empty" has no group in its file and ends with the default 32, not with the 40 the record
    // held during the import.
    EXPECT_EQ(reader.toolbarBitmapSize, c.storedIconSize);
    std::ifstream in(file);
    const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, c.text);
  }
  EXPECT_EQ(ProjectRules::ReadProjectFile(wxString((dir.Path() / "missing.ini").string())),
            nullptr);
}

// The running installation's "portable" survives every reset: a new
// project without a copy, an export and a switch.
TEST_F(ProjectRulesTest, ResetsKeepTheInstallationsPortableFlag) {
  test::TempDir dir;
  // Set before seeding, so that the save also writes it to the root of the store. A fresh record
  // has it off, so a reset that forgot to keep it would show.
  frame.settings.portable = true;
  Seed("Default", 48);
  // Without a copy the record returns to its defaults, the step most likely to lose the flag.
  rules.Create("Default", "N", "");
  EXPECT_TRUE(frame.settings.portable);
  EXPECT_EQ(RootPortable(), 1);
  // "N" is the current project since the call to Create, so it is the first argument here and in
  // the Open below.
  EXPECT_TRUE(rules.Export("N", "Default", wxString((dir.Path() / "d.ini").string())));
  rules.Open("N", "Default");
  EXPECT_TRUE(frame.settings.portable);
  EXPECT_EQ(RootPortable(), 1);
}

TEST_F(ProjectRulesTest, ApplyingAProjectReachesEveryWindowInOrderWithTheLoadedValues) {
  VelmoraStudioConfig& s = frame.settings;
  // The settings are mixed on purpose: neighbouring flags differ, so two swapped arguments of one
  // call would change the log. Plots 3 and 15 cover one in the middle and the last.
  s.plotHidden.assign(16, false);
  s.plotHidden[3] = true;
  s.plotHidden[15] = true;
  s.toolbarShowIOButtons = true;
  s.toolboxShowLegendAndLog = false;
  s.toolboxShowRTC = true;
  s.toolboxShowZoom = false;
  s.xAxisGrid = true;
  s.yAxisGrid = false;
  s.plotUpdateFFTlogaritmicFreq = true;
  s.plotUpdateFFTlogaritmic = false;
  s.plotXaxisSeconds = true;
  s.graphicsRenderer = 2;
  s.antiAliasing = true;
  s.plotBackgroundWhite = true;
  s.autoScaleY = false;
  ASSERT_TRUE(rules.ApplyProjectSettings());

  std::vector<std::string> expected;
  // Each plot has its limits restored and is then shown or hidden before the next one is touched.
  // The visibility is the opposite of plotHidden.
  for (unsigned plot = 0; plot < 16; ++plot) {
    expected.push_back("Restore " + std::to_string(plot) + " reload");
    expected.push_back("ShowPlot " + std::to_string(plot) +
                       (plot == 3 || plot == 15 ? " hidden" : " shown"));
  }
  // These follow once after the plots. The comparison covers the whole log, so an added, missing
  // or moved call fails the test.
  const std::vector<std::string> rest = {"RevertPreferences",
                                         "LoadConnections",
                                         "ToggleToolbarIOButtons on",
                                         "InitToolbar",
                                         "RefreshNodeColours",
                                         "ShowLegendAndLog 0",
                                         "ShowRtc 1",
                                         "ShowZoom 0",
                                         "SetPlotGrid 1 0",
                                         "SetPlotAxisModes 1 0 1",
                                         "SetGraphicsRenderer 2 1",
                                         "SetPlotBackgroundWhite 1",
                                         "SetAutoScaleY 0",
                                         "ResetNodeData 1",
                                         "LayoutMainPanels",
                                         "UpdateTitle"};
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(frame.calls, expected);
  // The frame's toggle inverts the setting, so the rules have to invert it beforehand: true
  // becomes false, the toggle makes it true again and logs "on". Calling the toggle alone would
  // leave the loaded value reversed.
  EXPECT_TRUE(s.toolbarShowIOButtons);

  frame.calls.clear();
  frame.panels = false;
  // Without the main panels nothing is applied: the result is false and not one call is made, not
  // even the title update.
  EXPECT_FALSE(rules.ApplyProjectSettings());
  EXPECT_EQ(frame.calls, std::vector<std::string>{});
}

}  // namespace velmora::project_rules_test
