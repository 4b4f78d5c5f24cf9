// The replay dialog on the display, made by the main window from the
// program's layout: a native log recorded from the simulated node (behind an
// external pipe) is played back through the library as a live source, paused,
// resumed and stopped from the dialog and from the main window's tools, and
// analysed for the gap, the duplicate and the rollback planted in it.

#include <gtest/gtest.h>
#include <wx/aui/auibar.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/infobar.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "dll/VelmoraReplay.h"
#include "support/ManualClock.h"
#include "support/RecordedVmlog.h"
#include "support/SimulatedGateway.h"
#include "support/TempDir.h"
#include "wx/GraphSpec.h"
#include "wx/LayoutLookup.h"
#include "wx/ReplayWindow.h"
#include "wx/VelmoraStudio.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/controls/mpFXYVector.h"
#include "wx/gui/GuiShellFixture.h"
#include "wx/replay/ReplayLayout.h"

namespace velmora::replay_dialog_test {

using gui_shell_fixture::GuiShell;
using Lines = std::vector<std::string>;
namespace layout = replay_layout;
using W = VelmoraStudio;

constexpr uint32_t kNode = test::RecordedVmlog::kNode;

using gui_shell_fixture::ShootWindow;

// The planted log: messages of four samples at 100 Hz (one sequence number
// each, 40 ms apart), with sequence number 110 never sent (a loss of four
// samples), 120 sent first with one sample and then whole (its first sample
// repeats the time before it) and 130 sent twice (the second time steps back
// 30 ms, four samples' worth). The stream starts well clear of the first
// sequence numbers, whose times the library counts from a few messages on.
struct PlantedMessage {
  uint32_t sn;
  uint32_t samples;
};
std::vector<PlantedMessage> PlantedMessages() {
  std::vector<PlantedMessage> plan;
  for (uint32_t sn = 100; sn < 140; ++sn) {
    if (sn == 110) continue;
    if (sn == 120) plan.push_back({sn, 1});
    plan.push_back({sn, 4});
    if (sn == 130) plan.push_back({sn, 4});
  }
  return plan;
}

class ReplayDialogShell : public GuiShell {
protected:
  void TearDown() override {
    GuiShell::TearDown();
    for (const std::wstring& file : files) ReplayRemove(file);
  }

  // Default mode, accelerometer x in the first plot, every plot shown.
  void StartShell() {
    ASSERT_TRUE(StartStagedIn(0));
    window = Window();
    ASSERT_NE(window, nullptr);
    auto& settings = window->GetSettings();
    settings.plotSpecs[0] =
        GraphSpec(ValueType::Acceleration, 0, GroupFunction::None, ValueFunction::None);
    settings.plotHidden.assign(16, false);
    dialog = dynamic_cast<ReplayWindow*>(window->GetReplayDialog().get());
    ASSERT_NE(dialog, nullptr);
    // The main window's File menu opens it.
    wxCommandEvent menu(wxEVT_MENU, wxXmlResource::GetXRCID("menu_file_replay"));
    window->ProcessWindowEvent(menu);
    RunQueuedCalls();
    ASSERT_TRUE(dialog->IsShown());
  }
  template <class T>
  T* Control(const XrcControl& control) const {
    return FindLayoutControl<T>(dialog, control);
  }
  void Click(const XrcControl& control) {
    gui_shell_fixture::PressButton(dialog, control);
    RunQueuedCalls();
  }
  // A control changed by the user: its value, then its event.
  void Send(wxWindow* control, wxEventType type, int value) {
    ASSERT_NE(control, nullptr);
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    event.SetInt(value);
    control->GetEventHandler()->ProcessEvent(event);
    RunQueuedCalls();
  }
  void ChooseFile(const std::wstring& file) {
    files.push_back(file);
    auto* box = Control<wxTextCtrl>(layout::kLogFile);
    ASSERT_NE(box, nullptr);
    box->ChangeValue(file);
  }
  void MoveSlider(int value) {
    auto* slider = Control<wxSlider>(layout::kInterval);
    ASSERT_NE(slider, nullptr);
    slider->SetValue(value);
    Send(slider, wxEVT_SLIDER, value);
  }
  void ChooseMode(const XrcControl& radio) {
    auto* button = Control<wxRadioButton>(radio);
    ASSERT_NE(button, nullptr);
    button->SetValue(true);
    Send(button, wxEVT_RADIOBUTTON, 1);
  }
  void Check(const XrcControl& box, bool value) {
    auto* check = Control<wxCheckBox>(box);
    ASSERT_NE(check, nullptr);
    check->SetValue(value);
    Send(check, wxEVT_CHECKBOX, value);
  }
  // A click of a main window tool, as the toolbar sends it.
  void Tool(int key) {
    wxCommandEvent event(wxEVT_MENU, window->GetToolId(key));
    event.SetEventObject(window->GetToolbar());
    window->GetToolbar()->ProcessWindowEvent(event);
    RunQueuedCalls();
  }
  std::string ToolLabel(int key) const {
    return window->GetToolbar()->GetToolLabel(window->GetToolId(key)).utf8_string();
  }
  std::string StartLabel() const {
    auto* start = Control<wxButton>(layout::kStart);
    return start ? start->GetLabel().utf8_string() : std::string();
  }
  int Progress() const {
    auto* gauge = Control<wxGauge>(layout::kProgress);
    return gauge ? gauge->GetValue() : -1;
  }
  wxString Results() const {
    auto* results = Control<wxTextCtrl>(layout::kResults);
    return results ? results->GetValue() : wxString();
  }
  wxString InfoBarText() const {
    wxInfoBarGeneric* bar = dialog->GetInfoBar();
    if (!bar || !bar->IsShown()) return "";
    for (wxWindow* child : bar->GetChildren()) {
      if (auto* text = dynamic_cast<wxStaticText*>(child)) return text->GetLabel();
    }
    return "";
  }
  size_t PlottedPoints() const {
    mpFXYVector* layer = window->GetNodeLayer(0, kNode);
    if (!layer) return 0;
    mpFXYLocker lock(layer);
    return layer->GetSize();
  }
  int PortState(const wxString& port) const {
    const auto& states = window->GetSettings().portStates;
    const auto it = states.find(port);
    return it == states.end() ? -1 : it->second;
  }
  bool StatusSeen(const std::string& line) const {
    return std::find(statuses.begin(), statuses.end(), line) != statuses.end();
  }
  // Until the main window has heard the library report the replay's port
  // in this state (the connection dialog says so in the status list).
  bool Reported(const wxString& file, bool opened) {
    const std::string line =
        "2 Replay of '" + file.utf8_string() + "' " + (opened ? "started" : "stopped") + ".";
    return gui_shell_fixture::RunUntil([&] { return StatusSeen(line); });
  }
  Lines Statuses(int level) const {
    Lines found;
    for (const auto& s : statuses)
      if (s.rfind(std::to_string(level) + " ", 0) == 0) found.push_back(s.substr(2));
    return found;
  }

  test::IoThreadsGuard threads;
  test::TempDir dir;
  VelmoraStudio* window = nullptr;
  ReplayWindow* dialog = nullptr;
  Lines statuses;
  gui_shell_fixture::StatusLines statusLines{statuses};
  std::vector<std::wstring> files;
};

TEST_F(ReplayDialogShell, ARecordedLogPlaysAsALiveSourceAndIsPausedResumedAndStopped) {
  // 400 samples, replayed at 20 a second: it runs until the test lets it
  // read as fast as it can.
  test::RecordedVmlog recorder;
  ASSERT_TRUE(recorder.Connected());
  const std::wstring file = recorder.Record(dir.File("walk.vmlog"), 100);
  ASSERT_FALSE(HasFailure());
  StartShell();
  ASSERT_FALSE(HasFailure());
  const wxString port = "log:" + wxString(file);
  ChooseFile(file);
  MoveSlider(20);
  EXPECT_EQ(window->GetSettings().replaySamplesPerSec, 20);
  auto* label = Control<wxStaticText>(layout::kIntervalText);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetLabel(), "Read Interval\n20 samples/s");
  // A native log: the hardware choice shows its last entry and is off, and
  // so is the rewrite box.
  EXPECT_FALSE(Control<wxChoice>(layout::kHardware)->IsEnabled());
  EXPECT_EQ(Control<wxChoice>(layout::kHardware)->GetSelection(), layout::kHardwareEntries - 1);
  EXPECT_FALSE(Control<wxCheckBox>(layout::kRewrite)->IsEnabled());

  // Started from the dialog: the pseudo-port is open and selected, the
  // main window plots its samples and the gauge follows the replay.
  Click(layout::kStart);
  EXPECT_TRUE(dialog->IsReplaying());
  EXPECT_EQ(StartLabel(), "Pause");
  EXPECT_EQ(dialog->GetReplayPort(), port);
  EXPECT_EQ(window->GetSelectedPort(), port);
  EXPECT_EQ(PortState(port), 2);
  EXPECT_EQ(ToolLabel(W::kToolConnect), "Close");
  EXPECT_EQ(ToolLabel(W::kToolPause), "Pause");
  EXPECT_TRUE(Control<wxButton>(layout::kStop)->IsEnabled());
  EXPECT_FALSE(Control<wxTextCtrl>(layout::kLogFile)->IsEnabled());
  ASSERT_TRUE(Reported(file, true));
  ASSERT_TRUE(gui_shell_fixture::RunUntil([&] { return PlottedPoints() > 0 && Progress() > 0; }))
      << PlottedPoints() << " points, progress " << Progress();
  ShootWindow(dialog, dialog, "replay-running");

  // Paused from the dialog, resumed from the main window's Pause tool,
  // paused there again.
  Click(layout::kStart);
  EXPECT_TRUE(dialog->IsPaused());
  EXPECT_EQ(StartLabel(), "Resume");
  EXPECT_EQ(ToolLabel(W::kToolPause), "Resume");
  Tool(W::kToolPause);
  EXPECT_TRUE(dialog->IsReplaying());
  EXPECT_FALSE(dialog->IsPaused());
  EXPECT_EQ(StartLabel(), "Pause");
  EXPECT_EQ(ToolLabel(W::kToolPause), "Pause");
  Tool(W::kToolPause);
  EXPECT_TRUE(dialog->IsPaused());

  // Stopped by the Connect tool on the open pseudo-port: the replay goes,
  // the port is closed, and the library's report of it changes nothing more.
  Tool(W::kToolConnect);
  EXPECT_FALSE(dialog->IsReplaying());
  EXPECT_EQ(StartLabel(), "Start");
  EXPECT_EQ(PortState(port), 0);
  EXPECT_FALSE(ReplayIsActive(file));
  ASSERT_TRUE(Reported(file, false));
  EXPECT_FALSE(dialog->IsReplaying());
  EXPECT_EQ(ToolLabel(W::kToolConnect), "Open");

  // The Connect tool starts it again; read without a pause it ends by
  // itself, and the library's report of its end stops the dialog.
  statuses.clear();
  Tool(W::kToolConnect);
  EXPECT_TRUE(dialog->IsReplaying());
  EXPECT_EQ(PortState(port), 2);
  ASSERT_TRUE(Reported(file, true));
  MoveSlider(ReplayRules::kSliderMax);
  EXPECT_EQ(window->GetSettings().replaySamplesPerSec, 0);
  EXPECT_EQ(label->GetLabel(),
            wxString("Read Interval\n") + wxString(wchar_t(0x221E)) + " samples/s");
  ASSERT_TRUE(gui_shell_fixture::RunUntil([&] { return !dialog->IsReplaying(); }));
  EXPECT_EQ(PortState(port), 0);
  EXPECT_EQ(StartLabel(), "Start");
  EXPECT_EQ(Statuses(0), Lines{});
  EXPECT_EQ(Statuses(4), Lines{});
}

TEST_F(ReplayDialogShell, AFileTheLibraryRefusesLeavesThePseudoPortAlone) {
  StartShell();
  ASSERT_FALSE(HasFailure());
  const std::wstring bvh = dir.File("walk.bvh");
  test::WriteFileBytes(bvh, {'H', 'I', 'E', 'R', 'A', 'R', 'C', 'H', 'Y', '\n'});
  const wxString selected = window->GetSelectedPort();
  ChooseFile(bvh);
  Click(layout::kStart);
  EXPECT_FALSE(dialog->IsReplaying());
  EXPECT_EQ(StartLabel(), "Start");
  EXPECT_EQ(Statuses(0),
            Lines{"Unable to replay logfile (correct file type?): " + wxString(bvh).utf8_string()});
  // Neither marked open nor selected: the main window shows no source that
  // does not run.
  EXPECT_EQ(PortState("log:" + wxString(bvh)), -1);
  EXPECT_EQ(window->GetSelectedPort(), selected);
}

TEST_F(ReplayDialogShell, InvalidSettingsAreMarkedAndStartNothing) {
  StartShell();
  ASSERT_FALSE(HasFailure());
  const std::wstring missing = dir.File("gone.vmlog");
  ChooseFile(missing);
  auto* rate = Control<wxComboBox>(layout::kSamplingRate);
  auto* nodes = Control<wxComboBox>(layout::kNodes);
  ASSERT_NE(rate, nullptr);
  ASSERT_NE(nodes, nullptr);
  const int32_t storedRate = window->GetSettings().replaySamplingRate;
  rate->ChangeValue("abc");
  nodes->ChangeValue("");
  Send(nodes, wxEVT_TEXT, 0);
  EXPECT_EQ(InfoBarText(),
            "File does not exists!\nInvalid sampling rate!\nInvalid number of nodes!");
  const wxColour red(255, 0, 0);
  EXPECT_EQ(Control<wxTextCtrl>(layout::kLogFile)->GetBackgroundColour(), red);
  EXPECT_EQ(rate->GetBackgroundColour(), red);
  EXPECT_EQ(nodes->GetBackgroundColour(), red);
  EXPECT_EQ(window->GetSettings().replaySamplingRate, storedRate);
  Click(layout::kStart);
  EXPECT_FALSE(dialog->IsReplaying());
  ShootWindow(dialog, dialog, "replay-invalid");

  // Valid numbers: rate times nodes moves the slider and is stored.
  test::WriteFileBytes(missing, {});
  rate->ChangeValue("200");
  nodes->ChangeValue("5");
  Send(nodes, wxEVT_TEXT, 0);
  EXPECT_EQ(InfoBarText(), "");
  EXPECT_NE(rate->GetBackgroundColour(), red);
  EXPECT_EQ(window->GetSettings().replaySamplesPerSec, 1000);
  EXPECT_EQ(Control<wxSlider>(layout::kInterval)->GetValue(), 1000);
  ShootWindow(dialog, dialog, "replay-valid");
  EXPECT_EQ(Statuses(4), Lines{});
}

TEST_F(ReplayDialogShell, TheAnalysisFindsThePlantedFaultsAndPlotsTheLog) {
  test::RecordedVmlog recorder;
  ASSERT_TRUE(recorder.Connected());
  const std::vector<PlantedMessage> plan = PlantedMessages();
  const std::wstring file = recorder.RecordMessages(
      dir.File("planted.vmlog"), static_cast<uint32_t>(plan.size()), [plan](uint64_t k) {
        const PlantedMessage& m = plan[k];
        return test::SimulatedGateway::StreamMessage{
            m.sn, test::SimulatedGateway::SamplePayload(m.sn, m.samples)};
      });
  ASSERT_FALSE(HasFailure());
  uint32_t samples = 0;
  for (const PlantedMessage& m : plan) samples += m.samples;
  StartShell();
  ASSERT_FALSE(HasFailure());
  const wxString port = "log:" + wxString(file);
  ChooseFile(file);
  ChooseMode(layout::kAnalysis);
  EXPECT_FALSE(dialog->IsRealTime());
  Check(layout::kEnablePlots, true);
  EXPECT_TRUE(window->GetSettings().replayEnableAnalysisPlots);

  Click(layout::kStart);
  // The analysis ends by itself; its summary follows its findings.
  ASSERT_TRUE(gui_shell_fixture::RunUntil([&] { return !dialog->IsReplaying(); }));
  ASSERT_TRUE(gui_shell_fixture::RunUntil([&] { return PlottedPoints() > 0; }));
  const std::string results = Results().utf8_string();
  const uint32_t number = dialog->GetDeviceInfo(kNode).GetNodeID();
  const std::string node = "node " + std::to_string(number) + ": ";
  // The lines in the order found, with the times of the sequence numbers.
  const std::string findings = node + "gap from 4.270 to 4.320: 0.040s (4 samples)\n" + node +
                               "duplicate at 4.680\n" + node +
                               "rollback from 5.110 to 5.080 (4 samples)\n";
  EXPECT_EQ(results.substr(0, results.find("\nFinal result:")), findings) << results;
  const size_t summary = results.find("\nFinal result:\nFile info:\n");
  ASSERT_NE(summary, std::string::npos) << results;
  const std::string nodeSummary =
      results.substr(results.find("node " + std::to_string(number) + ":\t", summary));
  for (const std::string& line :
       {std::string("\tlost:\t\t4\n"), "\tdetected:\t" + std::to_string(samples) + "\n",
        std::string("\trollbacks:\t1\n"), std::string("\tduplicates:\t1\n"),
        std::string("\tgaps:\t\t1\n"), std::string("\tconfig rate:\t100Hz\n")}) {
    EXPECT_NE(nodeSummary.find(line), std::string::npos) << line << results;
  }
  EXPECT_EQ(Progress(), 100);
  // Every sample of the log in the first plot, the pseudo-port selected.
  EXPECT_EQ(PlottedPoints(), samples);
  EXPECT_EQ(window->GetSelectedPort(), port);
  EXPECT_TRUE(Control<wxButton>(layout::kPlot)->IsEnabled());
  ShootWindow(dialog, dialog, "replay-analysis");

  // Clear empties the results and the collected samples.
  Click(layout::kClear);
  EXPECT_EQ(Results(), "");
  EXPECT_FALSE(Control<wxButton>(layout::kPlot)->IsEnabled());
  EXPECT_EQ(Statuses(4), Lines{});
}

}  // namespace velmora::replay_dialog_test
