// The calibration window in the running program, against the real library:
// the input checks and their messages, the settings it stores and loads, the
// rating of results, the gyroscope parts per user mode, and a native log the
// test records from a simulated node over the external pipe (six still
// postures of its accelerometer), which the window calibrates, plots and
// hands to the sensor dialog.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/infobar.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wfstream.h>
#include <wx/xrc/xmlres.h>
#include <wx/zstream.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "calc/Calibrate.h"
#include "data/DeviceInfo.h"
#include "dll/Velmora.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/logger/ReplayTestSupport.h"
#include "support/ConnectionKit.h"
#include "support/ManualClock.h"
#include "support/PipeNodeKit.h"
#include "support/RecordingListener.h"
#include "support/SampleMessages.h"
#include "support/SimulatedGateway.h"
#include "support/TempDir.h"
#include "wx/CalibrationWindow.h"
#include "wx/GraphDialog.h"
#include "wx/Prompter.h"
#include "wx/SensorSettingsBase.h"
#include "wx/VelmoraStudio.h"
#include "wx/controls/MathPlot.h"
#include "wx/controls/mpFXYVector.h"
#include "wx/gui/GuiShellFixture.h"

namespace velmora::calibration_window_test {

using gui_shell_fixture::GuiShell;
using Results = CalibrationWindow::Results;

using gui_shell_fixture::kOrange;
using gui_shell_fixture::kRed;

// Saves what a top-level window shows once it painted (controls just
// enabled drawn as enabled); plots are drawn here rather than by their
// render threads, whose turn may not have come.
void WindowScreenshot(wxTopLevelWindow* window, const std::string& name) {
  for (wxWindow* child : window->GetChildren()) {
    if (auto* plot = dynamic_cast<mpWindow*>(child)) {
      plot->UseThread(false);
      plot->RenderBitmap();
      plot->RenderBitmap();
    }
  }
  gui_shell_fixture::ShootWindow(window, window, name);
}

class CalibrationShell : public GuiShell {
protected:
  void SetUp() override {
    GuiShell::SetUp();
    previousObserver_ = VelmoraStudio::SetStatusObserver([this](int level, const wxString& text) {
      if (level == 4) unavailable.push_back(text.utf8_string());
    });
    previousPrompter_ =
        Prompter::SetScript([this](const wxString& message, const wxString& caption, long) {
          messages.push_back(caption + ": " + message);
          return wxOK;
        });
  }
  void TearDown() override {
    Prompter::SetScript(previousPrompter_);
    Prompter::SetPathScript({});
    GuiShell::TearDown();
    VelmoraStudio::SetStatusObserver(previousObserver_);
    Calibrate::RemoveAll();
  }

  // Starts the program; `from` to `to` in the layouts when given.
  CalibrationWindow* StartIn(int mode, const std::string& from = "", const std::string& to = "") {
    auto resources = gui_shell_fixture::StagedResources();
    if (!from.empty())
      resources = gui_shell_fixture::WithReplacedText(resources, "VelmoraStudio.xrc", from, to);
    MakeResources(&resources, nullptr);
    if (!Start({L"-n", L"-m", std::to_wstring(mode)})) return nullptr;
    auto* calibration = dynamic_cast<CalibrationWindow*>(Window()->GetCalibrationDialog().get());
    if (calibration) {
      calibration->Show();
      RunQueuedCalls();
    }
    return calibration;
  }

  template <class T>
  static T* Control(wxWindow* window, const char* name) {
    return dynamic_cast<T*>(window->FindWindow(XRCID(name)));
  }
  static void Click(wxWindow* window, const char* name) {
    wxCommandEvent click(wxEVT_BUTTON, XRCID(name));
    click.SetEventObject(window->FindWindow(XRCID(name)));
    window->GetEventHandler()->ProcessEvent(click);
  }
  static void Toggle(wxWindow* window, const char* name, bool value) {
    auto* box = Control<wxCheckBox>(window, name);
    ASSERT_NE(box, nullptr) << name;
    box->SetValue(value);
    wxCommandEvent toggle(wxEVT_CHECKBOX, box->GetId());
    toggle.SetInt(value ? 1 : 0);
    toggle.SetEventObject(box);
    window->GetEventHandler()->ProcessEvent(toggle);
  }
  static void Type(wxWindow* window, const char* name, const wxString& text) {
    auto* entry = dynamic_cast<wxTextEntry*>(window->FindWindow(XRCID(name)));
    ASSERT_NE(entry, nullptr) << name;
    entry->ChangeValue(text);
  }
  static wxString TextOf(wxWindow* window, const char* name) {
    auto* entry = dynamic_cast<wxTextEntry*>(window->FindWindow(XRCID(name)));
    return entry ? entry->GetValue() : "<missing>";
  }
  static void ChoosePage(CalibrationWindow* window, int page) {
    auto* book = Control<wxNotebook>(window, "config_calibration_results");
    ASSERT_NE(book, nullptr);
    book->ChangeSelection(static_cast<size_t>(page));
    wxBookCtrlEvent changed(wxEVT_NOTEBOOK_PAGE_CHANGED, book->GetId(), page);
    changed.SetEventObject(book);
    window->GetEventHandler()->ProcessEvent(changed);
  }
  // Selects the node's item (the choice orders nodes by the main window's
  // rules).
  static void ChooseNode(CalibrationWindow* window, uint32_t node) {
    auto* choice = Control<wxChoice>(window, "config_calibration_node");
    ASSERT_NE(choice, nullptr);
    const auto& nodes = window->GetNodeIDs();
    const auto at = std::find(nodes.begin(), nodes.end(), node);
    ASSERT_NE(at, nodes.end()) << node;
    const int item = static_cast<int>(at - nodes.begin());
    choice->SetSelection(item);
    wxCommandEvent chosen(wxEVT_CHOICE, choice->GetId());
    chosen.SetInt(item);
    chosen.SetEventObject(choice);
    window->GetEventHandler()->ProcessEvent(chosen);
  }
  static wxString InfoBarText(CalibrationWindow* window) {
    wxInfoBarGeneric* bar = window->GetInfoBar();
    if (!bar || !bar->IsShown()) return "";
    for (wxWindow* child : bar->GetChildren()) {
      if (auto* text = dynamic_cast<wxStaticText*>(child)) return text->GetLabel();
    }
    return "";
  }
  // The six labels of a sensor's page, as "text" or "text red" / "text orange".
  static std::vector<std::string> Labels(CalibrationWindow* window, const char* sensor) {
    std::vector<std::string> out;
    for (const char* value :
         {"scale_x", "scale_y", "scale_z", "offset_x", "offset_y", "offset_z"}) {
      const std::string name = std::string("config_calibration_") + sensor + "_" + value;
      auto* label = Control<wxStaticText>(window, name.c_str());
      if (!label) {
        out.push_back("<missing>");
        continue;
      }
      std::string shown = label->GetLabel().utf8_string();
      if (label->UseForegroundColour()) {
        const wxColour colour = label->GetForegroundColour();
        shown += colour == kRed ? " red" : colour == kOrange ? " orange" : " other";
      }
      out.push_back(shown);
    }
    return out;
  }
  // The background mark of a control: "", "red" or "orange".
  static std::string Mark(wxWindow* window, const char* name) {
    wxWindow* control = window->FindWindow(XRCID(name));
    if (!control) return "<missing>";
    if (!control->UseBackgroundColour()) return "";
    const wxColour colour = control->GetBackgroundColour();
    return colour == kRed ? "red" : colour == kOrange ? "orange" : "other";
  }
  static bool Enabled(wxWindow* window, const char* name) {
    wxWindow* control = window->FindWindow(XRCID(name));
    return control && control->IsEnabled();
  }
  static std::vector<uint32_t> SortedNodes(CalibrationWindow* window) {
    std::vector<uint32_t> nodes = window->GetNodeIDs();
    std::sort(nodes.begin(), nodes.end());
    return nodes;
  }
  static std::vector<wxString> Items(wxWindow* window) {
    std::vector<wxString> items;
    if (auto* choice = Control<wxChoice>(window, "config_calibration_node"))
      for (unsigned i = 0; i < choice->GetCount(); ++i) items.push_back(choice->GetString(i));
    return items;
  }

  std::vector<wxString> messages;
  // Missing-control reports (level 4) in the status list.
  std::vector<std::string> unavailable;

private:
  Prompter::Script previousPrompter_;
  VelmoraStudio::StatusObserver previousObserver_;
};

// ---- inputs, settings and results without a node ----

class CalibrationWindowInputs : public CalibrationShell {};

TEST_F(CalibrationWindowInputs, BadInputsTurnRedAndListEveryFailureWithoutARun) {
  CalibrationWindow* window = StartIn(0);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(unavailable, std::vector<std::string>{});  // the layout holds every control
  VelmoraStudioConfig& settings = Window()->GetSettings();
  test::TempDir dir;
  const std::wstring missing = dir.File("missing.vmlog");
  Type(window, "config_calibration_logfile_textbox", missing);
  Type(window, "config_calibration_accel_threshold", "abc");
  Type(window, "config_calibration_compass_threshold", "0");
  Type(window, "config_calibration_gyro_target", "-1");
  Click(window, "config_calibration_start");
  EXPECT_EQ(InfoBarText(window),
            "File does not exists!\nInvalid acceleration threshold!\nInvalid compass "
            "threshold!\nInvalid gyroscope target!");
  EXPECT_EQ(Mark(window, "config_calibration_logfile_textbox"), "red");
  EXPECT_EQ(Mark(window, "config_calibration_accel_threshold"), "red");
  EXPECT_EQ(Mark(window, "config_calibration_compass_threshold"), "red");
  EXPECT_EQ(Mark(window, "config_calibration_gyro_target"), "red");
  for (const char* fine : {"config_calibration_gyro_threshold", "config_calibration_accel_target",
                           "config_calibration_compass_target"})
    EXPECT_EQ(Mark(window, fine), "") << fine;
  // Nothing stored, nothing calibrated.
  EXPECT_EQ(Calibrate::Find(missing), nullptr);
  EXPECT_EQ(settings.calibrationFile, "");
  EXPECT_EQ(settings.calibrationAccelThr, 2.0);
  EXPECT_TRUE(window->GetResults().empty());
  EXPECT_FALSE(Enabled(window, "config_calibration_node"));
  EXPECT_FALSE(Enabled(window, "config_calibration_show_plot"));
  EXPECT_FALSE(Enabled(window, "config_calibration_use_result"));

  // A compressed CSV log: orange and its warning, and the run goes on.
  const std::wstring csv = dir.File("walk.csv.gz");
  {
    wxFileOutputStream file(csv);
    wxZlibOutputStream zip(file, -1, wxZLIB_GZIP);
    const std::string rows = test::CsvRows(200);
    zip.Write(rows.data(), rows.size());
  }
  Type(window, "config_calibration_logfile_textbox", csv);
  Type(window, "config_calibration_accel_threshold", "1.5");
  Type(window, "config_calibration_compass_threshold", "0.2");
  Type(window, "config_calibration_gyro_target", "355");
  Click(window, "config_calibration_start");
  EXPECT_EQ(InfoBarText(window),
            "Use a .vmlog file so any existing calibration settings\non the node can be "
            "compensated for.");
  EXPECT_EQ(Mark(window, "config_calibration_logfile_textbox"), "orange");
  EXPECT_EQ(Mark(window, "config_calibration_accel_threshold"), "");
  const std::shared_ptr<Calibrate> first = Calibrate::Find(csv);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(SortedNodes(window), (std::vector<uint32_t>{3, 4}));
  EXPECT_EQ(Items(window).size(), 2u);
  EXPECT_TRUE(Enabled(window, "config_calibration_node"));
  EXPECT_TRUE(Enabled(window, "config_calibration_show_plot"));
  // Default mode: accelerometer and compass only.
  EXPECT_EQ(window->GetResults().at(3).size(), 2u);
  // The run stored what it used.
  EXPECT_EQ(settings.calibrationFile, wxString(csv));
  EXPECT_EQ(settings.calibrationAccelThr, 1.5);
  EXPECT_EQ(settings.calibrationCompassThr, 0.2);
  EXPECT_EQ(settings.calibrationGyroNorm, 355);

  // The same file again updates the library's calibration; another file
  // removes it before its own run.
  Click(window, "config_calibration_start");
  EXPECT_EQ(Calibrate::Find(csv), first);
  const std::wstring plain = dir.File("walk.csv");
  test::WriteText(plain, test::CsvRows(100, 7));
  Type(window, "config_calibration_logfile_textbox", plain);
  Click(window, "config_calibration_start");
  EXPECT_EQ(Calibrate::Find(csv), nullptr);
  EXPECT_NE(Calibrate::Find(plain), nullptr);
  EXPECT_EQ(SortedNodes(window), (std::vector<uint32_t>{7, 8}));
  WindowScreenshot(window, "calibration-csv-run");

  // Closing forgets the results and the library's calibration; the inputs
  // stay as they were left.
  Type(window, "config_calibration_accel_target", "9.7");
  Click(window, "config_calibration_dialog_close");
  EXPECT_FALSE(window->IsShown());
  EXPECT_EQ(Calibrate::Find(plain), nullptr);
  EXPECT_TRUE(window->GetResults().empty());
  EXPECT_TRUE(Items(window).empty());
  EXPECT_FALSE(Enabled(window, "config_calibration_node"));
  EXPECT_FALSE(Enabled(window, "config_calibration_results"));
  EXPECT_FALSE(Enabled(window, "config_calibration_show_plot"));
  EXPECT_FALSE(Enabled(window, "config_calibration_use_result"));
  wxCommandEvent menu(wxEVT_MENU, XRCID("menu_config_calibrate"));
  Window()->GetEventHandler()->ProcessEvent(menu);
  RunQueuedCalls();
  EXPECT_TRUE(window->IsShown());
  EXPECT_EQ(TextOf(window, "config_calibration_logfile_textbox"), wxString(plain));
  EXPECT_EQ(TextOf(window, "config_calibration_accel_target"), "9.7");
  EXPECT_EQ(Labels(window, "accel"),
            (std::vector<std::string>{"1.0", "1.0", "1.0", "0.0", "0.0", "0.0"}));
}

TEST_F(CalibrationWindowInputs, DefaultsFiltersFileChoiceAndTooltips) {
  CalibrationWindow* window = StartIn(0);
  ASSERT_NE(window, nullptr);
  // A new installation shows the defaults; the compass has no filter, so
  // its threshold is off.
  const std::vector<const char*> fields{
      "config_calibration_accel_threshold", "config_calibration_compass_threshold",
      "config_calibration_gyro_threshold",  "config_calibration_accel_target",
      "config_calibration_compass_target",  "config_calibration_gyro_target"};
  const auto texts = [&] {
    std::vector<std::string> out;
    for (const char* f : fields) out.push_back(TextOf(window, f).utf8_string());
    return out;
  };
  const std::vector<std::string> defaults{"2", "0.1", "50", "9.80665", "0.4905", "360"};
  EXPECT_EQ(texts(), defaults);
  EXPECT_TRUE(Enabled(window, "config_calibration_accel_threshold"));
  EXPECT_FALSE(Enabled(window, "config_calibration_compass_threshold"));
  Toggle(window, "config_calibration_compass_filter", true);
  EXPECT_TRUE(Enabled(window, "config_calibration_compass_threshold"));
  Toggle(window, "config_calibration_accel_filter", false);
  EXPECT_FALSE(Enabled(window, "config_calibration_accel_threshold"));

  // Defaults keep the log file and refill the rest.
  VelmoraStudioConfig& settings = Window()->GetSettings();
  settings.calibrationFile = "/logs/kept.vmlog";
  settings.calibrationAccelThr = 7;
  settings.calibrationGyroNorm = 1;
  settings.calibrationCompassFilter = true;
  Type(window, "config_calibration_logfile_textbox", "/logs/typed.vmlog");
  Type(window, "config_calibration_gyro_target", "oops");
  Click(window, "config_calibration_load_defaults");
  EXPECT_EQ(texts(), defaults);
  EXPECT_EQ(settings.calibrationFile, "/logs/kept.vmlog");
  EXPECT_EQ(TextOf(window, "config_calibration_logfile_textbox"), "/logs/typed.vmlog");
  EXPECT_FALSE(Enabled(window, "config_calibration_compass_threshold"));
  EXPECT_TRUE(Enabled(window, "config_calibration_accel_threshold"));
  EXPECT_FALSE(Control<wxCheckBox>(window, "config_calibration_compass_filter")->GetValue());
  EXPECT_EQ(settings.calibrationAccelThr, 2);
  EXPECT_EQ(settings.calibrationGyroNorm, 360);

  // Browsing starts at the box's file; a chosen file replaces it and clears
  // the box's mark.
  Type(window, "config_calibration_logfile_textbox", "/logs/missing.csv");
  Click(window, "config_calibration_start");
  ASSERT_EQ(Mark(window, "config_calibration_logfile_textbox"), "red");
  std::vector<std::string> asked;
  Prompter::SetPathScript(
      [&](const wxString& message, const wxString& file, const wxString& wildcard) {
        asked.push_back((message + "|" + file + "|" + wildcard).utf8_string());
        return wxString("/logs/chosen.vmlog");
      });
  Click(window, "config_calibration_logfile_button");
  EXPECT_EQ(asked, std::vector<std::string>{"Open file...|missing.csv|Velmora Log File "
                                            "(*.vmlog*;*.csv*)|*.vmlog*;*.csv*|All Files "
                                            "(*.*)|*.*"});
  EXPECT_EQ(TextOf(window, "config_calibration_logfile_textbox"), "/logs/chosen.vmlog");
  EXPECT_EQ(Mark(window, "config_calibration_logfile_textbox"), "");
  // Cancelled: the box keeps its file.
  Prompter::SetPathScript(
      [](const wxString&, const wxString&, const wxString&) { return wxString(); });
  Click(window, "config_calibration_logfile_button");
  EXPECT_EQ(TextOf(window, "config_calibration_logfile_textbox"), "/logs/chosen.vmlog");

  const struct {
    const char* control;
    const char* tip;
  } tips[] = {
      {"config_calibration_logfile_textbox", "Select a logfile containing calibration data."},
      {"config_calibration_gyro_target",
       "The target value used for calibration of the gyroscope (degrees in a circle)."},
      {"config_calibration_compass_filter", "Filter fast movements from the logfile data."},
      {"config_calibration_use_result", "Copy these results to the sensor configuration settings."},
  };
  for (const auto& t : tips)
    EXPECT_EQ(window->FindWindow(XRCID(t.control))->GetToolTipText(), t.tip) << t.control;
  EXPECT_TRUE(messages.empty());
}

TEST_F(CalibrationWindowInputs, ResultsAreRatedPerPageAndBadOnesCannotBeUsed) {
  CalibrationWindow* window = StartIn(0);
  ASSERT_NE(window, nullptr);
  // Default mode: no gyroscope page or controls.
  auto* book = Control<wxNotebook>(window, "config_calibration_results");
  ASSERT_NE(book, nullptr);
  EXPECT_EQ(book->GetPageCount(), 2u);
  for (const char* gyro : {"config_calibration_gyro_text", "config_calibration_gyro_threshold",
                           "config_calibration_gyro_target", "config_calibration_gyro_filter"})
    EXPECT_FALSE(window->FindWindow(XRCID(gyro))->IsShown()) << gyro;

  CalibrationResults limits;
  limits.target = 9.80665;
  limits.scaleX = 0.25;
  limits.scaleY = 4;
  limits.scaleZ = 0.001;
  limits.offsetX = 3 * 9.80665;
  limits.offsetY = -30;
  limits.offsetZ = 0;
  CalibrationResults compass;
  compass.target = 0.4905;
  compass.scaleX = 1000;
  compass.scaleY = 0.0009;
  compass.offsetZ = std::nan("");
  window->ShowResults({{12, {{0, limits}, {1, compass}}}, {2, {{0, CalibrationResults()}}}});
  EXPECT_EQ(SortedNodes(window), (std::vector<uint32_t>{2, 12}));
  EXPECT_EQ(Items(window).size(), 2u);
  ChooseNode(window, 12);
  EXPECT_EQ(window->GetNodeID(), 12u);
  EXPECT_EQ(Labels(window, "accel"),
            (std::vector<std::string>{"0.25000", "4.00000", "0.00100 orange", "29.41995",
                                      "-30.00000 orange", "0.00000"}));
  EXPECT_TRUE(Enabled(window, "config_calibration_use_result"));
  ChoosePage(window, 1);
  EXPECT_EQ(window->GetSensor(), 1);
  EXPECT_EQ(Labels(window, "compass"),
            (std::vector<std::string>{"1000.00000 orange", "0.00090 red", "1.00000", "0.00000",
                                      "0.00000", "nan red"}));
  EXPECT_FALSE(Enabled(window, "config_calibration_use_result"));
  EXPECT_TRUE(Enabled(window, "config_calibration_show_plot"));
  WindowScreenshot(window, "calibration-rated");
  // A node without a compass result shows the identity for it, usable.
  ChooseNode(window, 2);
  EXPECT_EQ(Labels(window, "compass"), (std::vector<std::string>{"1.00000", "1.00000", "1.00000",
                                                                 "0.00000", "0.00000", "0.00000"}));
  EXPECT_TRUE(Enabled(window, "config_calibration_use_result"));
  // Use without a selected, opened port names the node.
  Click(window, "config_calibration_use_result");
  EXPECT_EQ(messages, std::vector<wxString>{"Message: Select and start the serial port through "
                                            "which node 2 is available."});
  // The plot needs the library's data of the file: none, no window.
  Click(window, "config_calibration_show_plot");
  EXPECT_EQ(window->GetGraphDialog(), nullptr);

  // The setting shows the gyroscope in default mode too (read when a
  // window is made).
  Window()->GetSettings().calibrationShowGyro = true;
  auto withGyroscope = std::make_shared<CalibrationWindow>(Window());
  EXPECT_EQ(Control<wxNotebook>(withGyroscope.get(), "config_calibration_results")->GetPageCount(),
            3u);
  EXPECT_TRUE(withGyroscope->FindWindow(XRCID("config_calibration_gyro_filter"))->IsShown());
}

// A control missing from the layout is reported by the operation that needs
// it; without the info bar's placeholder nothing is bound or loaded.
TEST_F(CalibrationWindowInputs, AMissingPlaceholderLeavesTheWindowUnbound) {
  CalibrationWindow* window = StartIn(0, "\"config_calibration_infobar_placeholder_bottom\"",
                                      "\"config_calibration_infobar_gone\"");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(unavailable,
            std::vector<std::string>{"CalibrationDialog: Constructor resource unavailable"});
  EXPECT_EQ(window->GetInfoBar(), nullptr);
  EXPECT_EQ(TextOf(window, "config_calibration_accel_threshold"), "");  // no settings loaded
  test::TempDir dir;
  const std::wstring csv = dir.File("walk.csv");
  test::WriteText(csv, test::CsvRows(20));
  Type(window, "config_calibration_logfile_textbox", csv);
  Click(window, "config_calibration_start");
  EXPECT_EQ(Calibrate::Find(csv), nullptr);
}

TEST_F(CalibrationWindowInputs, AMissingResultLabelIsReportedForItsPageOnly) {
  CalibrationWindow* window =
      StartIn(0, "\"config_calibration_compass_offset_y\"", "\"config_calibration_gone\"");
  ASSERT_NE(window, nullptr);
  // At construction the identity goes to every page: the compass page's
  // label is missing, the accelerometer page is written.
  EXPECT_EQ(unavailable,
            std::vector<std::string>{"CalibrationDialog: UpdateResults resource unavailable"});
  Type(window, "config_calibration_accel_threshold", "oops");
  Click(window, "config_calibration_start");
  EXPECT_EQ(Mark(window, "config_calibration_accel_threshold"), "red");
  EXPECT_EQ(Labels(window, "accel"),
            (std::vector<std::string>{"1.0", "1.0", "1.0", "0.0", "0.0", "0.0"}));
}

TEST_F(CalibrationWindowInputs, ExpertModeCalibratesTheGyroscopeToo) {
  CalibrationWindow* window = StartIn(2);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(Control<wxNotebook>(window, "config_calibration_results")->GetPageCount(), 3u);
  EXPECT_TRUE(window->FindWindow(XRCID("config_calibration_gyro_target"))->IsShown());
  test::TempDir dir;
  const std::wstring csv = dir.File("walk.csv");
  test::WriteText(csv, test::CsvRows(100));
  Type(window, "config_calibration_logfile_textbox", csv);
  Click(window, "config_calibration_start");
  ASSERT_EQ(SortedNodes(window), (std::vector<uint32_t>{3, 4}));
  EXPECT_EQ(window->GetResults().at(4).size(), 3u);
  ChoosePage(window, 2);
  EXPECT_EQ(window->GetSensor(), 2);
}

// ---- a native log recorded from a simulated node ----

constexpr uint32_t kNode = 5;
// 4 g at 16 bits: one g is 8192 counts.
constexpr double kCount = 8 * 9.80665 / 65536;

// The node's accelerometer as this log shows it: per axis, the counts of one
// g and of no acceleration; a still posture reads (±g, 0, 0) in these.
constexpr double kOneG[3] = {10240, 8192, 9000};
constexpr double kZero[3] = {400, -300, 120};

std::vector<uint8_t> Posture(int axis, int sign) {
  int32_t counts[3];
  for (int i = 0; i < 3; ++i)
    counts[i] = static_cast<int32_t>(kZero[i] + (i == axis ? sign * kOneG[i] : 0));
  return test::words({counts[0], counts[1], counts[2]});
}

class CalibrationWindowRecordedLog : public CalibrationShell {
protected:
  void SetUp() override {
    CalibrationShell::SetUp();
    ConnectionAddListener(listener, L"");
  }
  void TearDown() override {
    ConnectionRemoveListener(listener, L"");
    if (ConnectionHandler::GetConnection(port)) ConnectionRemove(port);
    CalibrationShell::TearDown();
  }

  // Connects the node: one message of four samples every 40 ms.
  void Connect() {
    test::SimulatedNodeSpec node(kNode);
    node.serialNr = DeviceInfo::ToSerialNr(ServiceHardwareTypeID::Tarsyn3D, 21);
    node.config =
        *test::setOf({test::radio(25, 1), test::globalSampling(100),
                      test::axisBlock(ConfigType::TripleAxisConfig, {test::tripleAxis(0, 0, 4)})});
    gateway->AddNode(node);
    ASSERT_TRUE(ConnectionUpdate(test::PipeSettings(port, gateway)));
    ASSERT_TRUE(test::AttachGateway(port, *gateway, *listener, {kNode}));
    test::DrainIoThread(AsyncThread::Listen);
    RunQueuedCalls();
  }
  // Records the six postures, ten messages each, into a native log.
  std::wstring Record() {
    LogWriterSettings settings;
    settings.fileSettings = LogWriterFileSettings(
        true, dir.File("postures.vmlog"), ExistBehaviour::Overwrite, L"", LogFileType::ByName);
    const std::wstring file = LoggingCheckFileName(port, settings);
    EXPECT_TRUE(LoggingUpdate(port, settings));
    size_t sent = 0;
    for (int axis = 0; axis < 3; ++axis) {
      for (int sign : {1, -1}) {
        for (int m = 0; m < 10; ++m) {
          std::vector<std::vector<uint8_t>> four(4, Posture(axis, sign));
          gateway->SendData(kNode, test::sampleMessage({0}, four));
          ++sent;
        }
      }
    }
    EXPECT_TRUE(listener->WaitFor([&](const test::RecordingListener::Events& events) {
      size_t decoded = 0;
      for (const auto& e : events)
        decoded += e.kind == test::RecordingListener::Kind::Decoded && e.node == kNode &&
                   e.samples && !e.samples->empty();
      return decoded >= sent;
    }));
    test::DrainIoThread(AsyncThread::Listen);
    settings.fileSettings.enableLogging = false;
    EXPECT_TRUE(LoggingUpdate(port, settings));
    // The writer closes the file once its queued records are written.
    test::DrainIoThread(AsyncThread::Logging);
    RunQueuedCalls();
    return file;
  }
  static size_t GraphWindows() {
    size_t count = 0;
    for (wxWindow* window : wxTopLevelWindows)
      count += dynamic_cast<GraphDialog*>(window) != nullptr && !window->IsBeingDeleted();
    return count;
  }

  const std::wstring port = L"/dev/ttyUSB7";
  test::TempDir dir;
  test::IoThreadsGuard threads;
  std::shared_ptr<test::SimulatedGateway> gateway = std::make_shared<test::SimulatedGateway>();
  std::shared_ptr<test::RecordingListener> listener = std::make_shared<test::RecordingListener>();
  test::RegistryGuard registry;
};

TEST_F(CalibrationWindowRecordedLog, StillPosturesCalibratePlotAndReachTheSensorDialog) {
  CalibrationWindow* window = StartIn(0);
  ASSERT_NE(window, nullptr);
  Connect();
  const std::wstring log = Record();
  Type(window, "config_calibration_logfile_textbox", log);
  Click(window, "config_calibration_start");
  EXPECT_EQ(InfoBarText(window), "");
  ASSERT_EQ(window->GetNodeIDs(), std::vector<uint32_t>{kNode});

  // Each axis: scale = one g's counts over the counts it reads for one g,
  // offset = minus its zero, corrected.
  std::vector<std::string> expected;
  const double g = 8192;
  for (double oneG : kOneG) expected.push_back(wxString::FromCDouble(g / oneG, 5).utf8_string());
  for (int i = 0; i < 3; ++i)
    expected.push_back(wxString::FromCDouble(-kZero[i] * kCount * g / kOneG[i], 5).utf8_string());
  EXPECT_EQ(Labels(window, "accel"), expected);
  EXPECT_TRUE(Enabled(window, "config_calibration_use_result"));
  WindowScreenshot(window, "calibration-postures");

  // The plot: the recorded lengths, the corrected ones at the target, and
  // the target.
  Click(window, "config_calibration_show_plot");
  GraphDialog* plot = window->GetGraphDialog();
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(plot->GetTitle(), "Calibration Plot");
  ASSERT_EQ(plot->GetSeries().size(), 3u);
  EXPECT_EQ(plot->GetSeries()[0]->GetName(), "Accelerometer Normalized");
  EXPECT_EQ(plot->GetSeries()[1]->GetName(), "Accelerometer Normalized & Calibrated");
  EXPECT_EQ(plot->GetSeries()[2]->GetName(), "Accelerometer Target");
  {
    mpFXYVector* corrected = plot->GetSeries()[1];
    mpFXYVector* recorded = plot->GetSeries()[0];
    mpFXYLocker lockCorrected(corrected);
    mpFXYLocker lockRecorded(recorded);
    ASSERT_EQ(corrected->GetSize(), 240u);
    size_t off = 0;
    for (size_t i = 0; i < corrected->GetSize(); ++i) {
      EXPECT_NEAR(corrected->GetY(i), 9.80665, 1e-3) << i;
      off += std::abs(recorded->GetY(i) - 9.80665) > 0.1;
    }
    EXPECT_GT(off, 100u);  // the recorded lengths were not at the target
  }
  EXPECT_EQ(plot->GetSeries()[2]->GetPen().GetStyle(), wxPENSTYLE_SHORT_DASH);
  WindowScreenshot(plot, "calibration-plot");

  // Opened again: one window, in the place and size of the open one.
  plot->SetSize(wxSize(640, 480));
  plot->Move(wxPoint(60, 40));
  const wxPoint placed = plot->GetPosition();
  Click(window, "config_calibration_show_plot");
  RunQueuedCalls();
  GraphDialog* second = window->GetGraphDialog();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GraphWindows(), 1u);
  EXPECT_EQ(second->GetSize(), wxSize(640, 480));
  EXPECT_EQ(second->GetPosition(), placed);
  // Closed by the user: the next one takes its own size.
  wxCloseEvent close(wxEVT_CLOSE_WINDOW, second->GetId());
  close.SetEventObject(second);
  second->GetEventHandler()->ProcessEvent(close);
  ASSERT_TRUE(second->IsClosed());
  Click(window, "config_calibration_show_plot");
  RunQueuedCalls();
  EXPECT_EQ(GraphWindows(), 1u);
  EXPECT_NE(window->GetGraphDialog()->GetSize(), wxSize(640, 480));

  // Use: without the port selected and opened, the message; with it, the
  // sensor dialog takes the results into the node's accelerometer.
  Click(window, "config_calibration_use_result");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0],
            "Message: Select and start the serial port through which node 5 is available.");
  Window()->SelectPort(PortInfo{port, "", 0, 0}, false);
  Window()->GetSettings().portStates[port] = 2;
  RunQueuedCalls();
  auto& sensor = Window()->GetSensorConfigDialog();
  ASSERT_TRUE(sensor);
  Click(window, "config_calibration_use_result");
  RunQueuedCalls();
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_TRUE(sensor->IsShown());
  uint32_t selected = 0;
  EXPECT_TRUE(sensor->GetSelectedNode(selected));
  EXPECT_EQ(selected, kNode);
  // The compass has no record on this node: the failure names the sensor.
  ChoosePage(window, 1);
  Click(window, "config_calibration_use_result");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1],
            "Message: Failed to update the compass calibration values. Is node 5 available, and "
            "does it contain an accelerometer configuration?");
  // Nothing went to the node.
  EXPECT_TRUE(gateway->Snapshot().configsWritten.empty());
}

}  // namespace velmora::calibration_window_test
