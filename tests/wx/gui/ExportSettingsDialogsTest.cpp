// The CSV, MAT and V3D export settings dialogs on the display: made by the
// main window from the program's layout and raised by its menu commands in
// both user modes, edits that reach the settings the library's writers read
// only through Apply, and a CSV export of a log recorded from a simulated
// node, made by the library with the edited columns and read back by pandas
// and by the CSV reader's legend parser.

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "calc/pdr/PDR_API.h"
#include "data/Utils.h"
#include "dll/Velmora.h"
#include "dll/VelmoraLongOps.h"
#include "io/logger/CSVLogReader.h"
#include "support/ManualClock.h"
#include "support/RecordedVmlog.h"
#include "support/RecordingListener.h"
#include "support/TempDir.h"
#include "wx/BVHSettingsWindow.h"
#include "wx/CSVSettingsWindow.h"
#include "wx/ConvertDialog.h"
#include "wx/MATSettingsWindow.h"
#include "wx/V3DSettingsWindow.h"
#include "wx/exportsettings/BVHSettingsLayout.h"
#include "wx/exportsettings/CSVSettingsLayout.h"
#include "wx/exportsettings/ColumnMapper.h"
#include "wx/exportsettings/MATSettingsLayout.h"
#include "wx/exportsettings/V3DSettingsLayout.h"
#include "wx/gui/ExportSettingsShell.h"

namespace velmora::export_settings_dialogs_test {

using export_settings_shell::ExportSettingsShell;
using export_settings_shell::Lines;
using gui_shell_fixture::ShootWindow;
namespace csv = csv_settings_layout;
namespace mat = mat_settings_layout;
namespace v3d = v3d_settings_layout;
namespace bvh = bvh_settings_layout;

// "per_node" names the box "csv_column_per_node". The raw status box starts with "csv_columns_"
// instead and is therefore built with Box directly.
XrcControl CsvBox(const std::string& suffix) {
  return ExportSettingsShell::Box("csv_column_" + suffix, csv::kObject);
}

class ExportSettingsDialogs : public ExportSettingsShell {
protected:
  // These settings are held by the library rather than by the fixture, so the dead-reckoning
  // logging that one test applies would carry over into the next without this reset.
  void TearDown() override {
    pdr::SetSettings(pdr::PDRSettings(), L"", 0);
    ExportSettingsShell::TearDown();
  }

  // Each dialog as its menu command raises it, with the boxes that only
  // expert mode shows.
  void RaiseEachFromItsMenu(int mode) {
    StartIn(mode);
    // The tests pass 0 for default mode and 2 for expert mode.
    const bool expert = mode > 1;
    wxCommandEvent command;
    window->OnCSVSettings(command);
    window->OnBVHSettings(command);
    window->OnMATSettings(command);
    window->OnV3DSettings(command);
    Settle();
    auto* csvDialog = dynamic_cast<CSVSettingsWindow*>(window->GetCSVSettings().get());
    auto* bvhDialog = dynamic_cast<BVHSettingsWindow*>(window->GetBVHSettings().get());
    auto* matDialog = dynamic_cast<MATSettingsWindow*>(window->GetMATSettings().get());
    auto* v3dDialog = dynamic_cast<V3DSettingsWindow*>(window->GetV3DSettings().get());
    // The casts give null when the main window made a dialog of another class. Stopping here keeps
    // the checks below from dereferencing it.
    ASSERT_TRUE(csvDialog && bvhDialog && matDialog && v3dDialog);
    for (wxWindow* dialog :
         std::initializer_list<wxWindow*>{csvDialog, bvhDialog, matDialog, v3dDialog})
      EXPECT_TRUE(dialog->IsShown()) << dialog->GetName();
    EXPECT_EQ(Missing(), Lines{});

    // Comparing with `expert` checks both directions: these boxes must be shown in expert mode and
    // hidden in default mode. The boxes expected with EXPECT_TRUE belong to both modes.
    for (const char* box : {"custom", "pdr", "include_all_configs", "only_valid_timestamps",
                            "only_with_samples", "interpolate"})
      EXPECT_EQ(Shown(csvDialog, CsvBox(box)), expert) << box;
    EXPECT_EQ(Shown(csvDialog, Box("csv_columns_status_raw", csv::kObject)), expert);
    EXPECT_TRUE(Shown(csvDialog, CsvBox("gps")));
    EXPECT_TRUE(Shown(csvDialog, CsvBox("per_node")));
    EXPECT_EQ(Shown(matDialog, Box("mat_column_custom", mat::kObject)), expert);
    EXPECT_EQ(Shown(matDialog, Box("mat_columns_status_raw", mat::kObject)), expert);
    EXPECT_TRUE(Shown(matDialog, Box("mat_column_gps", mat::kObject)));
    EXPECT_EQ(Shown(v3dDialog, Box("v3d_column_custom", v3d::kObject)), expert);
    EXPECT_TRUE(Shown(v3dDialog, Box("v3d_column_adc", v3d::kObject)));
    for (const XrcControl& display :
         {bvh::kParentID, bvh::kChildIndex, bvh::kParentIDText, bvh::kChildIndexText})
      EXPECT_EQ(Shown(bvhDialog, display), expert) << display.name;
    // Even where expert mode shows this field, it starts out disabled.
    EXPECT_FALSE(Enabled(bvhDialog, bvh::kParentID));
    // A stored header level of 2 is kept as the mode allows.
    EXPECT_EQ(window->GetSettings().csvSettings.includeInfo, expert ? 2u : 1u);
    // The box only tells zero from non-zero, so it is ticked for the stored level 1 as well as for
    // 2.
    EXPECT_TRUE(Ticked(csvDialog, CsvBox("include_info")));

    // The pictures are taken in expert mode, where the additional boxes are visible. For the BVH
    // dialog the tree is passed as the window whose painting matters.
    if (expert) {
      ShootWindow(csvDialog, csvDialog, "csv-settings");
      ShootWindow(matDialog, matDialog, "mat-settings");
      ShootWindow(v3dDialog, v3dDialog, "v3d-settings");
      ShootWindow(bvhDialog, Control<wxWindow>(bvhDialog, bvh::kTree), "bvh-settings");
    }
    CloseWindow();
  }
};

TEST_F(ExportSettingsDialogs, EachOpensFromItsMenuInDefaultMode) { RaiseEachFromItsMenu(0); }

TEST_F(ExportSettingsDialogs, EachOpensFromItsMenuInExpertModeWithItsExpertBoxes) {
  RaiseEachFromItsMenu(2);
}

TEST_F(ExportSettingsDialogs, CsvEditsReachTheSettingsOnlyThroughApply) {
  StartIn(2);
  // The sign of `adc` is its on or off state and the magnitude its count, so unticking gives -4
  // and ticking again gives 4. `quaternionEuler` combines two boxes, 1 for the quaternion and 2
  // for Euler angles: starting at 1, ticking Euler gives 3, and unticking the quaternion then
  // leaves 2.
  settings.csvSettings.columns.adc = 4;
  settings.csvSettings.columns.quaternionEuler = 1;
  // A copy, because it is compared with the settings after Close; a reference would compare them
  // with themselves.
  const velmora::LogWriterCSVSettings before = settings.csvSettings;
  auto made = Make<CSVSettingsWindow>(2);
  CSVSettingsWindow* dialog = made.get();
  dialog->Show();
  Settle();

  // The same edits are made twice, once dropped by Close and once stored by Apply, so the button
  // pressed is what makes the difference.
  const auto edit = [&] {
    Tick(dialog, CsvBox("gyroscope"), false);
    Tick(dialog, CsvBox("adc"), false);
    Tick(dialog, CsvBox("euler"), true);
    Tick(dialog, CsvBox("per_node"), true);
    Tick(dialog, CsvBox("include_info"), false);
    Tick(dialog, CsvBox("only_with_samples"), false);
    Tick(dialog, CsvBox("pdr"), true);
  };
  // Close drops the edits and shows the applied state again.
  edit();
  Click(dialog, csv::kClose);
  EXPECT_FALSE(dialog->IsShown());
  // Comparing the text forms covers the settings that the text carries at once, also those for
  // which there is no check of their own below.
  EXPECT_EQ(settings.csvSettings.ToString(), before.ToString());
  EXPECT_FALSE(settings.pdrSettings.enableLogging);
  EXPECT_TRUE(Ticked(dialog, CsvBox("gyroscope")));
  EXPECT_TRUE(Ticked(dialog, CsvBox("adc")));
  EXPECT_FALSE(Ticked(dialog, CsvBox("euler")));
  EXPECT_FALSE(Ticked(dialog, CsvBox("pdr")));
  EXPECT_TRUE(Ticked(dialog, CsvBox("include_info")));

  dialog->Show();
  Settle();
  edit();
  Click(dialog, csv::kApply);
  EXPECT_FALSE(dialog->IsShown());
  // A reference to the live settings, so it follows each later Apply too.
  const velmora::LogWriterCSVSettings& applied = settings.csvSettings;
  EXPECT_FALSE(applied.columns.gyroscope);
  EXPECT_EQ(applied.columns.adc, -4);
  EXPECT_EQ(applied.columns.quaternionEuler, 3);
  EXPECT_TRUE(applied.perNode);
  EXPECT_EQ(applied.includeInfo, 0u);
  EXPECT_FALSE(applied.onlyWithSamples);
  // The edits left this box alone, so Apply has to keep its value while storing its neighbours.
  EXPECT_TRUE(applied.onlyValidTimestamps);
  EXPECT_TRUE(settings.pdrSettings.enableLogging);
  // The library has the dead-reckoning settings as every source's defaults.
  EXPECT_TRUE(pdr::GetSettings(L"", 0).enableLogging);
  EXPECT_TRUE(pdr::GetSettings(L"any-port", 3).enableLogging);
  // The settings' text form is what the store keeps and the writers parse.
  EXPECT_EQ(LogWriterCSVSettings(applied.ToString()).columns.adc, -4);

  // Ticked again: the count's magnitude comes back; Info at the expert level.
  dialog->Show();
  // Reopened after an Apply, the dialog has to start from the stored -4 and 3, which the edits
  // below build on.
  Settle();
  Tick(dialog, CsvBox("adc"), true);
  Tick(dialog, CsvBox("include_info"), true);
  Tick(dialog, CsvBox("quaternion"), false);
  Click(dialog, csv::kApply);
  EXPECT_EQ(settings.csvSettings.columns.adc, 4);
  EXPECT_EQ(settings.csvSettings.columns.quaternionEuler, 2);
  EXPECT_EQ(settings.csvSettings.includeInfo, 2u);
  EXPECT_EQ(Missing(), Lines{});
  // The test owns this dialog, not the main window, and releases it before the window closes.
  made.reset();
  CloseWindow();
}

// A log recorded from the simulated node, exported by the library with the
// columns the dialog applied.
class CsvExportWithEditedColumns : public ExportSettingsDialogs {
protected:
  void SetUp() override {
    ExportSettingsDialogs::SetUp();
    // Added once the base fixture is up and removed before it goes down, so the library does not
    // hold the listener beyond the test.
    ConnectionAddListener(listener, L"");
  }
  void TearDown() override {
    ConnectionRemoveListener(listener, L"");
    ExportSettingsDialogs::TearDown();
  }

  // Exports `log` to `csvFile` with the main window's CSV settings; true
  // once the library reported the end.
  bool Export(const std::wstring& log, const std::wstring& csvFile) {
    ConvertFileSettings convert;
    convert.logWriterSettings.fileSettings =
        LogWriterFileSettings(true, csvFile, ExistBehaviour::Overwrite, L"", LogFileType::CSV);
    // Taken from the main window's settings at the moment of the export, so columns applied in its
    // dialog take effect without a restart.
    convert.logWriterSettings.csvSettings = window->GetSettings().csvSettings;
    std::wstring used;
    // The call only begins the conversion. Its end comes later, as a progress event whose port
    // field holds the log's path.
    if (!ConvertFileStart(log, convert, used)) return false;
    return listener->WaitFor(
        [&](const test::RecordingListener::Events& events) {
          // "Aborted." ends the wait as well, so true does not mean success. The callers find that
          // out by reading the file.
          return std::any_of(events.begin(), events.end(), [&](const auto& e) {
            return e.kind == test::RecordingListener::Kind::Progress && e.port == log &&
                   (e.text == L"Finished." || e.text == L"Aborted.");
          });
        },
        std::chrono::seconds(60));
  }
  // The column names pandas reads, one per line.
  std::vector<std::string> PandasColumns(const std::wstring& csvFile) {
    const std::wstring script = dir.File("columns.py");
    // The script prints the number of data rows first and the column names after it, so names
    // start at index 1 of the result. Lines starting with '#' are left out by pandas.
    const std::string text =
        "import sys\nimport pandas as pd\n"
        "frame = pd.read_csv(sys.argv[1], comment='#')\n"
        "print(len(frame))\n"
        "for c in frame.columns: print(c)\n";
    test::WriteFileBytes(script, std::vector<uint8_t>(text.begin(), text.end()));
    int status = -1;
    // Standard error is merged into the output so that a Python traceback appears in the failure
    // message below. The quotes keep paths with spaces in one piece.
    const auto output = test::RunCommand("/usr/bin/python3 '" + utils::wstr2str(script) + "' '" +
                                             utils::wstr2str(csvFile) + "' 2>&1",
                                         status);
    const std::string said(output.begin(), output.end());
    EXPECT_EQ(status, 0) << "pandas could not read the file:\n" << said;
    std::vector<std::string> lines;
    std::string line;
    // Text behind the last line break would be dropped, but print ends each line with one. No
    // output at all gives an empty vector, which callers must rule out before reading element 0.
    for (const char c : said) {
      if (c == '\n') {
        lines.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    return lines;
  }
  // The file's legend as the CSV reader parses it.
  static bool Legend(const std::wstring& csvFile, LogColumns& columns) {
    std::ifstream in(utils::wstr2str(csvFile));
    std::string line;
    // The header is the first line that is neither empty nor a '#' comment. Parsing stops there,
    // and a file without such a line gives false.
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      return CSVLogReader::parseCSVHeader(line, columns);
    }
    return false;
  }
  static bool AnyStartsWith(const std::vector<std::string>& names, const std::string& prefix) {
    // Skips the row count in element 0, so `names` must not be empty.
    return std::any_of(names.begin() + 1, names.end(),
                       [&](const std::string& n) { return n.rfind(prefix, 0) == 0; });
  }

  // Members are destroyed in reverse order: the recorder goes first, then the listener, and the
  // folder with the recorded log before the thread guard.
  test::IoThreadsGuard threads;
  test::TempDir dir;
  std::shared_ptr<test::RecordingListener> listener = std::make_shared<test::RecordingListener>();
  test::RecordedVmlog recorder;
};

TEST_F(CsvExportWithEditedColumns, UntickingTheGyroscopeLeavesItsColumnsOut) {
  ASSERT_TRUE(recorder.Connected());
  StartIn(0);
  constexpr uint32_t kMessages = 10;
  const std::wstring log = recorder.Record(dir.File("walk.vmlog"), kMessages);
  // Each recorded message carries several samples and each sample becomes one row, so the expected
  // count is ten times the samples per message.
  const size_t rows = size_t{kMessages} * test::RecordedVmlog::kSamplesPerMessage;

  // The stored columns: the gyroscope's among them.
  ASSERT_TRUE(Export(log, dir.File("before.csv")));
  const std::vector<std::string> before = PandasColumns(dir.File("before.csv"));
  ASSERT_FALSE(before.empty());
  // The row count is checked before and after the edit, because unticking a column must remove
  // columns and never samples.
  EXPECT_EQ(before[0], std::to_string(rows));
  EXPECT_TRUE(AnyStartsWith(before, "gx")) << testing::PrintToString(before);
  EXPECT_TRUE(AnyStartsWith(before, "ax"));
  LogColumns legend;
  ASSERT_TRUE(Legend(dir.File("before.csv"), legend));
  EXPECT_TRUE(legend.gyroscope);

  // The main window's own dialog is used here instead of one made by the test, since Export reads
  // the main window's settings.
  auto* dialog = dynamic_cast<CSVSettingsWindow*>(window->GetCSVSettings().get());
  ASSERT_NE(dialog, nullptr);
  wxCommandEvent command;
  window->OnCSVSettings(command);
  Settle();
  Tick(dialog, CsvBox("gyroscope"), false);
  Click(dialog, csv::kApply);
  // Stops here if Apply did not arrive, as the second export would then say nothing about the
  // edit.
  ASSERT_FALSE(window->GetSettings().csvSettings.columns.gyroscope);

  listener->OnEvent({});
  ASSERT_TRUE(Export(log, dir.File("after.csv")));
  const std::vector<std::string> after = PandasColumns(dir.File("after.csv"));
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after[0], std::to_string(rows));
  EXPECT_FALSE(AnyStartsWith(after, "gx") || AnyStartsWith(after, "gy") ||
               AnyStartsWith(after, "gz"))
      << testing::PrintToString(after);
  EXPECT_TRUE(AnyStartsWith(after, "ax"));
  // The gyroscope has three columns, x, y and z. Both vectors also hold the row count, which
  // cancels out: 20 entries before would mean 17 after. An additional column lost or gained fails
  // as well.
  EXPECT_EQ(after.size() + 3, before.size());
  LogColumns edited;
  // A second opinion on the same file: the library's own reader has to agree with pandas on what
  // is missing.
  ASSERT_TRUE(Legend(dir.File("after.csv"), edited));
  EXPECT_FALSE(edited.gyroscope);
  EXPECT_TRUE(edited.accelerometer);
  CloseWindow();
}

// In the version choice index 0 is MAT 5 and index 1 is MAT 7.3; in the compression choice 0 is
// off and 1 is on.
TEST_F(ExportSettingsDialogs, MatVersionAndCompressionChoicesCoupleAndCloseRestores) {
  StartIn(0);
  settings.matSettings.matVersion = 6;
  settings.matSettings.matCompression = false;
  auto dialog = Make<MATSettingsWindow>(0);
  dialog->Show();
  Settle();
  // A stored 6 shows MAT 5, compression free.
  EXPECT_EQ(Chosen(dialog.get(), mat::kVersion), 0);
  EXPECT_EQ(Chosen(dialog.get(), mat::kCompression), 0);
  EXPECT_TRUE(Enabled(dialog.get(), mat::kCompression));
  // 7.3 is always compressed.
  Choose(dialog.get(), mat::kVersion, 1);
  EXPECT_EQ(Chosen(dialog.get(), mat::kCompression), 1);
  EXPECT_FALSE(Enabled(dialog.get(), mat::kCompression));
  // Closed without Apply: MAT 5 again, with its choice enabled and off.
  Click(dialog.get(), mat::kClose);
  EXPECT_FALSE(dialog->IsShown());
  EXPECT_EQ(Chosen(dialog.get(), mat::kVersion), 0);
  EXPECT_TRUE(Enabled(dialog.get(), mat::kCompression));
  EXPECT_EQ(Chosen(dialog.get(), mat::kCompression), 0);
  // Close must not write back what the dialog displays: the stored 6 is shown as MAT 5 but stays 6
  // until an Apply turns it into 5.
  EXPECT_EQ(settings.matSettings.matVersion, 6u);

  dialog->Show();
  // Going to 7.3 and back within one showing differs from Close: the choice is unlocked, but the
  // stored "off" is not brought back.
  Choose(dialog.get(), mat::kVersion, 1);
  Choose(dialog.get(), mat::kVersion, 0);
  // Back at MAT 5 the choice stays on until changed.
  EXPECT_EQ(Chosen(dialog.get(), mat::kCompression), 1);
  EXPECT_TRUE(Enabled(dialog.get(), mat::kCompression));
  Click(dialog.get(), mat::kApply);
  EXPECT_FALSE(dialog->IsShown());
  EXPECT_EQ(settings.matSettings.matVersion, 5u);  // not 6: every value up to 6 is MAT 5
  EXPECT_TRUE(settings.matSettings.matCompression);
  EXPECT_EQ(Missing(), Lines{});
  dialog.reset();
  CloseWindow();
}

TEST_F(ExportSettingsDialogs, MatNameAndCountAreMarkedByTheirRules) {
  StartIn(2);
  // The largest 32-bit value is 4294967295, so a field cut to 32 bits would show 705032704
  // instead.
  settings.matSettings.sampleCount = 5000000000ull;  // beyond 32 bits
  auto dialog = Make<MATSettingsWindow>(2);
  dialog->Show();
  Settle();
  EXPECT_EQ(Text(dialog.get(), mat::kSampleCount), "5000000000");
  EXPECT_EQ(Text(dialog.get(), mat::kStructName), "velmora");
  const std::string badChars =
      "Invalid name. A Matlab struct should only contain alphanumeric characters  (decimal, "
      "letter) or '_'!";
  // "End" is valid because the keyword check respects case. "1a" contains allowed characters only
  // and fails by its first one, so it gets a different text from "a-b".
  const struct {
    const char* name;
    const char* mark;
    std::string tooltip;
  } names[] = {
      {"end", "red", "Invalid name. This is a Matlab keyword!"},
      {"while", "red", "Invalid name. This is a Matlab keyword!"},
      {"End", "", "The name of the struct in the MAT file containing all the data."},
      {"1a", "red", "Invalid name. A Matlab stuct should start with an alphabetic letter!"},
      {"a-b", "red", badChars},
      {"a b", "red", badChars},
      {"", "red", "Invalid name (empty)!"},
      {"run_2", "", "The name of the struct in the MAT file containing all the data."},
  };
  // The names are typed into one dialog in turn, so "End" after "while" and "run_2" after the
  // empty name also show that a valid name clears the earlier mark and tooltip.
  for (const auto& c : names) {
    Type(dialog.get(), mat::kStructName, c.name);
    EXPECT_EQ(Mark(dialog.get(), mat::kStructName), c.mark) << c.name;
    EXPECT_EQ(Tooltip(dialog.get(), mat::kStructName), c.tooltip) << c.name;
  }
  // Zero is a valid count, an empty field is not. The last entry, 250, stays in the field and is
  // what the Apply below stores.
  const struct {
    const char* count;
    const char* mark;
  } counts[] = {{"0", ""}, {"-1", "red"}, {"abc", "red"}, {"", "red"}, {"250", ""}};
  for (const auto& c : counts) {
    Type(dialog.get(), mat::kSampleCount, c.count);
    EXPECT_EQ(Mark(dialog.get(), mat::kSampleCount), c.mark) << c.count;
    EXPECT_EQ(Tooltip(dialog.get(), mat::kSampleCount),
              *c.mark ? "Invalid number of samples!"
                      : "The maximum number of samples per node to include in the MAT "
                        "file.\nOnly used when logging directly to MAT format. When exporting, "
                        "all samples are included.")
        << c.count;
  }

  // An invalid name: the rest is stored, the name kept, the dialog open.
  const XrcControl adc{"mat_column_adc", "wxCheckBox", mat::kObject};
  Type(dialog.get(), mat::kStructName, "1a");
  Choose(dialog.get(), mat::kVersion, 0);
  Choose(dialog.get(), mat::kCompression, 0);
  Tick(dialog.get(), adc, false);
  Tick(dialog.get(), {"mat_column_euler", "wxCheckBox", mat::kObject}, true);
  Click(dialog.get(), mat::kApply);
  EXPECT_TRUE(dialog->IsShown());
  EXPECT_EQ(settings.matSettings.structName, L"velmora");
  EXPECT_EQ(settings.matSettings.sampleCount, 250u);
  EXPECT_EQ(settings.matSettings.matVersion, 5u);
  EXPECT_FALSE(settings.matSettings.matCompression);
  // Unticking negates the stored count of 4, as in the CSV dialog, and ticking Euler raises the
  // default 1 to 3.
  EXPECT_EQ(settings.matSettings.columns.adc, -4);
  EXPECT_EQ(settings.matSettings.columns.quaternionEuler, 3);
  EXPECT_EQ(Mark(dialog.get(), mat::kStructName), "red");

  // Close restores the stored name with the default look.
  Click(dialog.get(), mat::kClose);
  EXPECT_EQ(Text(dialog.get(), mat::kStructName), "velmora");
  EXPECT_EQ(Mark(dialog.get(), mat::kStructName), "");
  EXPECT_EQ(Tooltip(dialog.get(), mat::kStructName),
            "The name of the struct in the MAT file containing all the data.");
  // Apply stored this box although the name was refused, and Close returns to what is stored, not
  // to the state in which the dialog was opened.
  EXPECT_FALSE(Ticked(dialog.get(), adc));
  dialog->Show();
  Tick(dialog.get(), adc, true);
  // Accepted now, so the same Apply that stayed open for "1a" has to store the name and close.
  Type(dialog.get(), mat::kStructName, "End");
  Click(dialog.get(), mat::kApply);
  EXPECT_FALSE(dialog->IsShown());
  EXPECT_EQ(settings.matSettings.structName, L"End");
  EXPECT_EQ(settings.matSettings.columns.adc, 4);
  EXPECT_EQ(Missing(), Lines{});
  dialog.reset();
  CloseWindow();
}

// The export dialog as the V3D dialog sees it: how often it was told to
// follow the settings.
struct CountingConvert : ConvertDialog {
  void OnProgressUpdate(const wxString&, int, int, const wxString&) override {}
  void StartConvert(const wxString&, bool) override {}
  void AddSourceFile(const wxString&) override {}
  bool IsConvertActive() override { return false; }
  std::vector<wxString> GetSourceFiles() override { return {}; }
  void UpdateConvertGUIItems() override { ++refreshes; }
  int refreshes = 0;
};

TEST_F(ExportSettingsDialogs, V3dFieldsAreCheckedAndApplyStoresWhatIsValid) {
  StartIn(0);
  // Declared before the dialog, which receives its address, so that it is destroyed after it.
  CountingConvert convert;
  // Set explicitly because the dialog offers no way to change it; the check near the end then
  // shows that storing the other columns did not reset it.
  settings.v3dSettings.columns.gps = true;
  settings.v3dSettings.owner = L"LAB";
  // The merge name is enabled and checked only while merging is on and the name is not taken from
  // the first source, so both are set that way to begin with.
  settings.mergeEnable = true;
  settings.mergeUseSourceName = false;
  settings.mergeFileName = "merged.vmlog";
  auto dialog = Make<V3DSettingsWindow>(0, &convert);
  dialog->Show();
  Settle();
  EXPECT_EQ(Text(dialog.get(), v3d::kOwner), "LAB");
  EXPECT_EQ(Text(dialog.get(), v3d::kPointRateStart), "0");
  EXPECT_TRUE(Enabled(dialog.get(), v3d::kMergeName));

  // An empty owner: marked, kept, the dialog open; the empty value as typed.
  Type(dialog.get(), v3d::kOwner, "");
  EXPECT_EQ(Mark(dialog.get(), v3d::kOwner), "red");
  Type(dialog.get(), v3d::kEmptyValue, "");
  Tick(dialog.get(), v3d::kUsePrevious, true);
  Click(dialog.get(), v3d::kApply);
  EXPECT_TRUE(dialog->IsShown());
  // The export dialog follows the merge settings Apply stored, also with a
  // field invalid.
  EXPECT_EQ(convert.refreshes, 1);
  // The refused owner keeps its stored value while the valid fields beside it are stored by the
  // same Apply.
  EXPECT_EQ(settings.v3dSettings.owner, L"LAB");
  EXPECT_EQ(settings.v3dSettings.emptyValue, L"");
  EXPECT_TRUE(settings.v3dSettings.usePrevious);
  Type(dialog.get(), v3d::kOwner, "GLOBAL");
  EXPECT_EQ(Mark(dialog.get(), v3d::kOwner), "");

  const struct {
    const char* text;
    const char* mark;
  } times[] = {{"0", ""}, {"2.5", ""}, {"-1", "red"}, {"abc", "red"}};
  // Zero and fractions are accepted; negative numbers and text are marked.
  for (const auto& c : times) {
    Type(dialog.get(), v3d::kAnalogRateStart, c.text);
    EXPECT_EQ(Mark(dialog.get(), v3d::kAnalogRateStart), c.mark) << c.text;
  }
  // The loop leaves "abc" in the field, which would keep each Apply below from closing the dialog
  // and hide the result of the merge name check.
  Type(dialog.get(), v3d::kAnalogRateStart, "2.5");

  // A trailing dot, a colon and an empty name are refused. A valid name is stored as typed:
  // "merged" stays "merged" and gets no extension.
  const struct {
    const char* name;
    bool valid;
  } merges[] = {{"x.", false},    {"a:b", false},         {"", false},
                {"merged", true}, {"merged.vmlog", true}, {"run.vmlog", true}};
  for (const auto& c : merges) {
    Type(dialog.get(), v3d::kMergeName, c.name);
    EXPECT_EQ(Mark(dialog.get(), v3d::kMergeName), c.valid ? "" : "red") << c.name;
    Click(dialog.get(), v3d::kApply);
    EXPECT_EQ(dialog->IsShown(), !c.valid) << c.name;
    // For "x." the stored name must still be "merged.vmlog" and the dialog open; for "run.vmlog"
    // the new name is stored and the dialog hidden.
    EXPECT_EQ(settings.mergeFileName, c.valid ? wxString(c.name) : wxString("merged.vmlog"))
        << c.name;
    // Puts the stored name back after each accepted one, because the checks following the loop
    // expect "merged.vmlog" again.
    if (c.valid) settings.mergeFileName = "merged.vmlog";
    // An accepted name has hidden the dialog, so it is shown again for the next entry.
    dialog->Show();
  }
  // Both values were stored by the Apply calls in the loop, after the invalid start time had been
  // replaced.
  EXPECT_DOUBLE_EQ(settings.v3dSettings.analogRateStartTime, 2.5);
  EXPECT_EQ(settings.v3dSettings.owner, L"GLOBAL");

  // Named after the first source: the field is off and its rule not applied.
  Type(dialog.get(), v3d::kMergeName, "x.");
  // The refused name is typed before this tick disables the field. Apply closing the dialog
  // therefore shows that the check was skipped, not that the name was valid.
  Tick(dialog.get(), v3d::kMergeFirstSource, true);
  EXPECT_FALSE(Enabled(dialog.get(), v3d::kMergeName));
  Click(dialog.get(), v3d::kApply);
  EXPECT_FALSE(dialog->IsShown());
  EXPECT_TRUE(settings.mergeUseSourceName);
  // The unchecked text is not stored either, so turning the option off later cannot bring a
  // refused name into the settings.
  EXPECT_EQ(settings.mergeFileName, "merged.vmlog");
  // Not merging: the name is not checked either.
  dialog->Show();
  // The first-source option is turned off again so that switching merging off is the only reason
  // left for skipping the check.
  Tick(dialog.get(), v3d::kMergeFirstSource, false);
  Tick(dialog.get(), v3d::kMergeEnable, false);
  Type(dialog.get(), v3d::kMergeName, "a:b");
  Click(dialog.get(), v3d::kApply);
  EXPECT_FALSE(dialog->IsShown());
  EXPECT_FALSE(settings.mergeEnable);
  EXPECT_EQ(settings.mergeFileName, "merged.vmlog");
  // The GNSS column has no box and survives every Apply.
  EXPECT_TRUE(settings.v3dSettings.columns.gps);

  // Close restores the fields and their look.
  dialog->Show();
  Type(dialog.get(), v3d::kOwner, "");
  Tick(dialog.get(), v3d::kMergeEnable, true);
  Tick(dialog.get(), {"v3d_column_accelerometer", "wxCheckBox", v3d::kObject}, false);
  Click(dialog.get(), v3d::kClose);
  EXPECT_FALSE(dialog->IsShown());
  // The stored owner is now "GLOBAL" from the loop above and no longer the "LAB" the dialog was
  // made with, so Close has to read the current settings.
  EXPECT_EQ(Text(dialog.get(), v3d::kOwner), "GLOBAL");
  EXPECT_EQ(Mark(dialog.get(), v3d::kOwner), "");
  // Merging was stored as off by the last Apply, so the tick made just before Close has to vanish.
  EXPECT_FALSE(Ticked(dialog.get(), v3d::kMergeEnable));
  EXPECT_TRUE(Ticked(dialog.get(), {"v3d_column_accelerometer", "wxCheckBox", v3d::kObject}));
  EXPECT_TRUE(settings.v3dSettings.columns.accelerometer);
  EXPECT_EQ(Missing(), Lines{});
  dialog.reset();
  CloseWindow();
}

}  // namespace velmora::export_settings_dialogs_test
