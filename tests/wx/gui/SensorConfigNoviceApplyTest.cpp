// Applying, restoring and storing in the default-mode sensor dialog, and its
// "Global" page, as the program makes them: the main window's registry builds
// the dialog from the staged layout in default mode, the simulated gateway on
// the external pipe supplies the node, answers its requests and records what
// it is sent. Questions are answered by a Prompter script; the logging dialog
// is a recording one that tells which nodes log to flash.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/infobar.h>
#include <wx/simplebook.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/VelmoraConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/ConfigChannel.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/StatusConfig.h"
#include "dll/Velmora.h"
#include "io/AsyncThread.h"
#include "support/ConnectionKit.h"
#include "support/ManualClock.h"
#include "support/PipeNodeKit.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"
#include "wx/LayoutLookup.h"
#include "wx/LoggingDialog.h"
#include "wx/NodeInfo.h"
#include "wx/PortInfo.h"
#include "wx/Prompter.h"
#include "wx/SensorSettingsDialog.h"
#include "wx/VelmoraStudio.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/controls/wxCheckedListCtrl.h"
#include "wx/gui/GuiShellFixture.h"
#include "wx/gui/RecordingDialogs.h"
#include "wx/gui/SensorConfigNoviceShell.h"
#include "wx/novice/NoviceLayout.h"
#include "wx/sensor/SensorConfigFrame.h"

namespace velmora::sensor_config_novice_apply_test {

using sensor_config_novice_shell::Line;
using sensor_config_novice_shell::Lines;
namespace layout = sensor_config_novice_layout;

VelmoraConfig Set(std::vector<std::shared_ptr<AbstractConfig>> records) {
  VelmoraConfig set;
  for (auto& record : records) set.AddConfig(std::move(record));
  return set;
}

// A global sampling record whose frame size is the one the page computes
// for it (the rate over 40 slots at 2000 Hz), so that the unchanged page
// equals it.
std::shared_ptr<GlobalSamplingConfig> Sampling(uint16_t freq, uint8_t frameSize) {
  auto record = std::make_shared<GlobalSamplingConfig>();
  record->freq = freq;
  record->frameSize = frameSize;
  return record;
}

// The info bar wraps its text to its width: compared without line breaks.
std::string Flat(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

Lines Items(const wxComboBox* box) {
  Lines items;
  for (const wxString& item : box->GetStrings()) items.push_back(item.utf8_string());
  return items;
}

std::shared_ptr<RadioConfig> Radio(uint8_t nSlots) {
  auto radio = std::make_shared<RadioConfig>();  // version 1, slot frequency 2000
  radio->nSlots = nSlots;
  return radio;
}

class SensorConfigNoviceApply : public sensor_config_novice_shell::SensorConfigNoviceShell {
protected:
  SensorConfigNoviceApply() : SensorConfigNoviceShell(L"/dev/novice-apply") {}

  void SetUp() override {
    SensorConfigNoviceShell::SetUp();
    previousLogging = VelmoraStudio::SetDialogCreator<LoggingDialog>(
        recording_dialogs::Recorder<LoggingDialog, recording_dialogs::RecordingLogging>(&logging));
    Prompter::SetScript([this](const wxString& message, const wxString& caption, long style) {
      prompts.push_back(Line(caption.utf8_string(), ": ", message.utf8_string(),
                             (style & wxICON_WARNING) ? " (warning)" : ""));
      const int answer = answers.empty() ? wxNO : answers.front();
      if (!answers.empty()) answers.erase(answers.begin());
      return answer;
    });
  }
  void TearDown() override {
    VelmoraStudio::SetDialogCreator<LoggingDialog>(previousLogging);
    SensorConfigNoviceShell::TearDown();
  }

  // Starts the program in default mode, opens the gateway with node 5 (of
  // this hardware, answering `config`), lists and selects it and lets its
  // set reach the dialog. The node then answers no request for its set (the
  // library asks again on timers of its own, and a late answer would reset
  // what a test edits), while it still takes what the dialog sends.
  void OpenGateway(
      const VelmoraConfig& config, ServiceHardwareTypeID hardware = ServiceHardwareTypeID::Tarsyn3D,
      const std::map<wxString, std::string>& resources = gui_shell_fixture::StagedResources()) {
    ASSERT_NO_FATAL_FAILURE(StartWith(resources));
    window->GetSettings().showSaveSettingsInfoMessage = true;
    window->GetSettings().autoStoreSettings = false;
    ASSERT_NO_FATAL_FAILURE(OpenNode(config, hardware));
    ASSERT_NO_FATAL_FAILURE(LetAnswersLand());
    ASSERT_TRUE(dialog->Store().Current(port).count(5));
    ASSERT_TRUE(dialog->SelectNode(5));
    Settle();
    ASSERT_TRUE(dialog->SelectInTree("Global"));
    // The selection's refreshes may ask the node again: its answer lands
    // before the test edits.
    LetAnswersLand();
    ASSERT_TRUE(test::QuietSets(port, *gateway, *recorder));
    Settle();
  }

  // The top items of the tree, "*" for bold.
  Lines Outline() const {
    Lines lines;
    wxTreeCtrl* tree = Tree();
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree->GetFirstChild(tree->GetRootItem(), cookie); item.IsOk();
         item = tree->GetNextChild(tree->GetRootItem(), cookie))
      lines.push_back((tree->IsBold(item) ? "*" : "") + tree->GetItemText(item).utf8_string());
    return lines;
  }
  // The info bar's text while it is shown; empty otherwise.
  std::string InfoText() const {
    wxInfoBarGeneric* bar = dialog->GetInfoBar();
    if (!bar || !bar->IsShown()) return {};
    for (wxWindow* child : bar->GetChildren()) {
      if (auto* text = dynamic_cast<wxStaticText*>(child))
        return text->GetLabelText().utf8_string();
    }
    return {};
  }
  void Click(const XrcControl& button) {
    wxCommandEvent click(wxEVT_BUTTON, wxXmlResource::GetXRCID(wxString(std::string(button.name))));
    click.SetEventObject(Control<wxWindow>(button));
    Control<wxWindow>(button)->GetEventHandler()->ProcessEvent(click);
    Settle();
  }
  std::vector<VelmoraConfig> Written() {
    EXPECT_TRUE(gateway->WaitIdle());
    const auto state = gateway->Snapshot();
    const auto it = state.configsWritten.find(5);
    return it == state.configsWritten.end() ? std::vector<VelmoraConfig>{} : it->second;
  }
  // The configurations and resets the library was given for the port since
  // `from`; plain requests (which the start and other windows send as well)
  // are left out.
  std::vector<std::pair<uint32_t, VelmoraConfig>> SentSince(size_t from) {
    test::DrainIoThread(AsyncThread::Listen);
    std::vector<std::pair<uint32_t, VelmoraConfig>> sent;
    const auto events = recorder->All();
    for (size_t i = from; i < events.size(); ++i) {
      const auto& e = events[i];
      if (e.kind == test::RecordingListener::Kind::SendConfig && e.config &&
          (!e.config->GetIsRequest() || e.config->GetIsDefault()))
        sent.emplace_back(e.node, *e.config);
    }
    return sent;
  }
  recording_dialogs::RecordingLogging* logging = nullptr;
  Lines prompts;
  std::vector<int> answers;
  VelmoraStudio::DialogCreator<LoggingDialog> previousLogging;
};

TEST_F(SensorConfigNoviceApply, ARateEditIsAppliedReportedBackAndStored) {
  ASSERT_NO_FATAL_FAILURE(
      OpenGateway(Set({Sampling(100, 2), Radio(40), std::make_shared<StatusConfig>()})));
  // The page of the node (hardware type 6, slot frequency 2000).
  ASSERT_EQ(Control<wxSimplebook>(layout::kBook)->GetSelection(), 1);
  auto* rate = Control<wxComboBox>(layout::kGlobalSamplingRate);
  auto* slots = Control<wxComboBox>(layout::kGlobalSlots);
  auto* nodes = Control<wxStaticText>(layout::kGlobalSamplingRateNodes);
  auto* spm = Control<wxStaticText>(layout::kGlobalSpm);
  EXPECT_EQ(rate->GetValue(), "100");
  EXPECT_EQ(Items(rate), (Lines{"2000", "1000", "500", "100"}));
  EXPECT_EQ(slots->GetValue(), "39");
  EXPECT_EQ(Items(slots), (Lines{"2", "9", "19", "39"}));
  EXPECT_EQ(Control<wxChoice>(layout::kGlobalRadioChannel)->GetStringSelection(), "11");
  EXPECT_EQ(Control<wxChoice>(layout::kGlobalTransmitType)->GetStringSelection(), "Radio");
  EXPECT_TRUE(Control<wxCheckBox>(layout::kGlobalEnableTransmit)->IsChecked());
  EXPECT_EQ(nodes->GetLabel(), "(63 nodes supported)");
  EXPECT_EQ(spm->GetLabel(), "(2 samples per packet)");
  EXPECT_EQ(Outline(), (Lines{"Global", "Status", "Sampling Channels"}));
  // The title names the port; the buttons for every node are on for a live
  // port and off for a replay.
  EXPECT_EQ(dialog->GetTitle(), "Sensor Settings (/dev/novice-apply)");
  EXPECT_TRUE(Control<wxWindow>(layout::kStoreAll)->IsEnabled());
  dialog->SerialUpdate("log:walk.vmlog", true, false, false);
  for (const XrcControl* button : {&layout::kRequestAll, &layout::kRestoreAll, &layout::kStoreAll})
    EXPECT_FALSE(Control<wxWindow>(*button)->IsEnabled()) << button->name;
  dialog->SerialUpdate(port, true, false, false);
  Settle();
  EXPECT_TRUE(Control<wxWindow>(layout::kStoreAll)->IsEnabled());

  // A rate edit: the node's current record changes and "Global" is bold;
  // the hints follow the new rate.
  Type(rate, "200");
  const VelmoraConfig& current = dialog->Store().Current(port)[5];
  EXPECT_EQ(current.GetGlobalSamplingConfig().freq, 200);
  EXPECT_EQ(current.GetGlobalSamplingConfig().frameSize, 4);
  EXPECT_EQ(Outline(), (Lines{"*Global", "Status", "Sampling Channels"}));
  EXPECT_EQ(dialog->GetModifiedTypes()[port][5],
            (std::set<ConfigType>{ConfigType::GlobalSamplingConfig}));
  EXPECT_EQ(nodes->GetLabel(), "(39 nodes supported)");
  EXPECT_EQ(spm->GetLabel(), "(4 samples per packet)");
  // Back to the received value: the mark goes.
  Type(rate, "100");
  EXPECT_EQ(Outline(), (Lines{"Global", "Status", "Sampling Channels"}));
  Type(rate, "200");

  // Apply, Yes: the node receives the marked record; the store hint with
  // its button follows.
  answers = {wxYES};
  Click(layout::kApply);
  EXPECT_EQ(prompts, (Lines{"Confirm: Are you sure you want to send the modified configuration "
                            "to all checked nodes?"}));
  ASSERT_TRUE(gateway->WaitFor([](const test::SimulatedGateway::State& state) {
    return state.configsWritten.count(5) > 0;
  }));
  const std::vector<VelmoraConfig> written = Written();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_TRUE(written[0].HasConfig(ConfigType::GlobalSamplingConfig));
  EXPECT_FALSE(written[0].HasConfig(ConfigType::RadioConfig));
  EXPECT_EQ(written[0].GetGlobalSamplingConfig().freq, 200);
  EXPECT_EQ(Flat(InfoText()),
            "To store these settings permanently on the node(s), press the save-button on the "
            "left. Otherwise, the settings are lost once the node is powered off.");
  EXPECT_TRUE(dialog->GetInfoBar()->HasButtonId(SensorConfigDialog::kDontShowAgainId));
  // Sending clears nothing.
  EXPECT_EQ(Outline(), (Lines{"*Global", "Status", "Sampling Channels"}));

  // The node reports its new set: the mark goes.
  gateway->SetSetRequestsUnanswered(false);
  wxCommandEvent request(wxEVT_BUTTON);
  dialog->OnButtonGet(request);
  LetAnswersLand();
  EXPECT_EQ(dialog->Store().Received(port)[5].GetGlobalSamplingConfig().freq, 200);
  EXPECT_TRUE(dialog->GetModifiedTypes()[port][5].empty());
  EXPECT_EQ(Outline(), (Lines{"Global", "Status", "Sampling Channels"}));

  // Store all: the node is told to store; its acknowledgement reaches the
  // dialog through the main window and is listed.
  Click(layout::kStoreAll);
  LetAnswersLand();
  const std::string name = window->GetNodeName(5, port, false).utf8_string();
  EXPECT_EQ(Flat(InfoText()), "Configuration successfully saved for: " + name);
  // Another port's answer is not collected; a failure is listed apart.
  dialog->StoreConfigUpdate(L"/dev/other", 5, false);
  EXPECT_EQ(Flat(InfoText()), "Configuration successfully saved for: " + name);
  dialog->StoreConfigUpdate(port, 5, false);
  EXPECT_EQ(Flat(InfoText()), "Configuration successfully saved for: " + name +
                                  " Failed to save configuration for: " + name);
  ScreenshotDialog("sensor-config-novice-global");
  EXPECT_EQ(MissingControlRows(), Lines{});
}

TEST_F(SensorConfigNoviceApply, InvalidGlobalInputIsRefusedAndTold) {
  // Hardware type 8: up to five times the slot frequency.
  ASSERT_NO_FATAL_FAILURE(
      OpenGateway(Set({Sampling(1000, 20), Radio(40)}), ServiceHardwareTypeID::Kavel));
  auto* rate = Control<wxComboBox>(layout::kGlobalSamplingRate);
  auto* slots = Control<wxComboBox>(layout::kGlobalSlots);
  const VelmoraConfig& current = dialog->Store().Current(port)[5];
  const wxColour red(255, 0, 0);
  for (const char* text : {"0", "70000", "abc", "nan"}) {
    SCOPED_TRACE(text);
    Type(rate, text);
    EXPECT_EQ(rate->GetBackgroundColour(), red);
    EXPECT_EQ(Flat(InfoText()), "Invalid sampling rate value!");
    EXPECT_EQ(current.GetGlobalSamplingConfig().freq, 1000);
  }
  Type(rate, "2000");
  EXPECT_NE(rate->GetBackgroundColour(), red);
  EXPECT_EQ(current.GetGlobalSamplingConfig().freq, 2000);
  EXPECT_EQ(Outline().front(), "*Global");

  Type(slots, "64");
  EXPECT_EQ(slots->GetBackgroundColour(), red);
  EXPECT_EQ(Flat(InfoText()), "Invalid number of nodes (maximum 63)!");
  EXPECT_EQ(current.GetRadioConfig().nSlots, 40);
  Type(slots, "63");
  EXPECT_EQ(current.GetRadioConfig().nSlots, 64);
  EXPECT_EQ(Control<wxStaticText>(layout::kGlobalSpm)->GetLabel(), "(64 samples per packet)");

  // 10000 Hz over 64 slots at 2000 Hz makes 320 samples per packet, more
  // than the record's 8 bits hold: refused, nothing changes.
  Type(rate, "10000");
  EXPECT_EQ(Flat(InfoText()), "Invalid samples per message value!");
  EXPECT_EQ(current.GetGlobalSamplingConfig().freq, 2000);
  // Above the node's maximum: limited, with the warning.
  Type(slots, "39");
  Type(rate, "12000");
  EXPECT_EQ(current.GetGlobalSamplingConfig().freq, 10000);
  EXPECT_EQ(Flat(InfoText()), "The maximum sampling rate of " +
                                  window->GetNodeName(5, port, false).utf8_string() +
                                  " will be limited to 10000Hz.");
  // An odd count of samples per packet shows orange.
  Type(slots, "40");
  Type(rate, "300");
  EXPECT_EQ(Control<wxStaticText>(layout::kGlobalSpm)->GetLabel(), "(6.15 samples per packet)");
  EXPECT_EQ(Control<wxStaticText>(layout::kGlobalSpm)->GetForegroundColour(),
            wxColour(255, 128, 0));
  EXPECT_TRUE(Written().empty());
  EXPECT_EQ(MissingControlRows(), Lines{});
}

TEST_F(SensorConfigNoviceApply, QuestionsDecideWhatIsSentRestoredAndStored) {
  ASSERT_NO_FATAL_FAILURE(
      OpenGateway(Set({Sampling(100, 2), Radio(40), std::make_shared<AccelConfig>(),
                       std::make_shared<StatusConfig>()})));
  auto* rate = Control<wxComboBox>(layout::kGlobalSamplingRate);

  // No checked node: each action says so and sends nothing.
  dialog->GetNodeList()->CheckAll(false);
  size_t before = EventCount();
  Type(rate, "200");
  EXPECT_EQ(Flat(InfoText()), "Check the nodes for which to modify the configuration!");
  Click(layout::kApply);
  EXPECT_EQ(Flat(InfoText()), "Check the nodes that should receive the (modified) configurations!");
  Click(layout::kRestoreAll);
  EXPECT_EQ(Flat(InfoText()),
            "Check the nodes that have to be reset to the factory-default settings!");
  EXPECT_TRUE(SentSince(before).empty());
  EXPECT_TRUE(prompts.empty());
  dialog->GetNodeList()->CheckAll(true);

  // Apply without marks: the shown page is marked and sent; No stops before
  // the first node, yet the store hint shows.
  Type(rate, "100");
  ASSERT_TRUE(dialog->GetModifiedTypes()[port][5].empty());
  answers = {wxNO};
  Click(layout::kApply);
  EXPECT_EQ(prompts, (Lines{"Confirm: Are you sure you want to send the selected configuration to "
                            "all checked nodes?"}));
  EXPECT_EQ(dialog->GetModifiedTypes()[port][5],
            (std::set<ConfigType>{ConfigType::RadioConfig, ConfigType::GlobalSamplingConfig}));
  EXPECT_EQ(Flat(InfoText()).rfind("To store these settings permanently", 0), 0u);
  EXPECT_TRUE(SentSince(before).empty());

  // Flash logging on, Yes (abort): nothing is sent, the hint still shows,
  // and its button is added once.
  logging->flashLoggingNodes = {5};
  prompts.clear();
  answers = {wxYES};
  Click(layout::kApply);
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0],
            "Logging to Flash is enabled!: Changing the configuration while logging to flash is "
            "enabled\ncould cause missing samples in the flash log.\n\nAbort? (warning)");
  EXPECT_TRUE(SentSince(before).empty());
  EXPECT_EQ(Flat(InfoText()).rfind("To store these settings permanently", 0), 0u);
  EXPECT_TRUE(dialog->GetInfoBar()->HasButtonId(SensorConfigDialog::kDontShowAgainId));

  // "Don't show again.": the next apply shows no hint.
  wxCommandEvent dontShow(wxEVT_BUTTON, SensorConfigDialog::kDontShowAgainId);
  dialog->OnInfoBarDontShowAgain(dontShow);
  logging->flashLoggingNodes.clear();
  prompts.clear();
  answers = {wxYES};
  Click(layout::kApply);
  EXPECT_EQ(prompts.size(), 1u);
  EXPECT_EQ(Flat(InfoText()), "");
  const auto sent = SentSince(before);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_FALSE(sent[0].second.GetIsRequest());
  EXPECT_TRUE(sent[0].second.HasConfig(ConfigType::RadioConfig));
  EXPECT_TRUE(sent[0].second.HasConfig(ConfigType::GlobalSamplingConfig));

  // Restore: asked by the node's name; No sends nothing, Yes the defaults
  // request of the page.
  prompts.clear();
  answers = {wxNO, wxYES};
  before = EventCount();
  Click(layout::kRestore);
  Click(layout::kRestore);
  const std::string name = window->GetNodeName(5, port, false).utf8_string();
  EXPECT_EQ(prompts, (Lines(2,
                            "Confirm: Are you sure you want to reset the Global configuration "
                            "of " +
                                name + " to the factory-default settings?")));
  auto restored = SentSince(before);
  ASSERT_EQ(restored.size(), 1u);
  EXPECT_TRUE(restored[0].second.GetIsRequest());
  EXPECT_TRUE(restored[0].second.GetIsDefault());
  VelmoraConfig expected;
  expected.SetIsRequest(true);
  expected.SetIsDefault(true);
  expected.AddConfig(ConfigType::GlobalSamplingConfig, -1, AxisConfigDescriptorType::Configuration);
  expected.AddConfig(ConfigType::RadioConfig, -1, AxisConfigDescriptorType::Configuration);
  EXPECT_EQ(restored[0].second.GetBytes(), expected.GetBytes());

  // The channel page restores nothing, yet its restore asks and sends the
  // flags alone.
  ASSERT_TRUE(dialog->SelectInTree("Sampling Channels"));
  Settle();
  prompts.clear();
  answers = {wxYES};
  before = EventCount();
  Click(layout::kRestore);
  EXPECT_EQ(prompts, (Lines{"Confirm: Are you sure you want to reset the Sampling Channels "
                            "configuration of " +
                            name + " to the factory-default settings?"}));
  restored = SentSince(before);
  ASSERT_EQ(restored.size(), 1u);
  VelmoraConfig flagsOnly;
  flagsOnly.SetIsRequest(true);
  flagsOnly.SetIsDefault(true);
  EXPECT_EQ(restored[0].second.GetBytes(), flagsOnly.GetBytes());

  // Restore all: one question, then every checked node.
  prompts.clear();
  answers = {wxYES};
  before = EventCount();
  Click(layout::kRestoreAll);
  EXPECT_EQ(prompts, (Lines{"Confirm: Are you sure you want to reset all configurations of all "
                            "checked nodes to the factory-default settings?"}));
  restored = SentSince(before);
  ASSERT_EQ(restored.size(), 1u);
  EXPECT_EQ(restored[0].first, 5u);
  VelmoraConfig all;
  all.SetIsRequest(true);
  all.SetIsDefault(true);
  for (const auto& [type, sensor] : novice_send::RestoreAllEntries())
    all.AddConfig(type, sensor, AxisConfigDescriptorType::Configuration);
  EXPECT_EQ(restored[0].second.GetBytes(), all.GetBytes());
  EXPECT_TRUE(restored[0].second.GetIsDefault());
  EXPECT_EQ(MissingControlRows(), Lines{});
}

TEST_F(SensorConfigNoviceApply, OnlyCheckedNodesHoldingTheTypeGetARecordAndAMark) {
  ASSERT_NO_FATAL_FAILURE(OpenGateway(Set({Sampling(100, 2), Radio(40)})));
  // A second node, known to the dialog only, without global sampling (its
  // received set as read from the wire, as merging keeps it; listing the
  // node asks the library for its set first).
  dialog->UpdateNodeID(6, false);
  Settle();
  dialog->Store().Received(port)[6] = Set({Radio(40)}).GetDeepCopy();
  dialog->Store().Current(port)[6] = dialog->Store().Received(port)[6].GetDeepCopy();
  wxCheckedListCtrl* list = dialog->GetNodeList();
  list->CheckAll(true);
  // The gateway's own node is listed last.
  ASSERT_EQ(dialog->GetCheckedNodes(), (std::vector<uint32_t>{6, 5}));

  Type(Control<wxComboBox>(layout::kGlobalSamplingRate), "200");
  EXPECT_EQ(dialog->GetModifiedTypes()[port][5],
            (std::set<ConfigType>{ConfigType::GlobalSamplingConfig}));
  EXPECT_TRUE(dialog->GetModifiedTypes()[port][6].empty());
  EXPECT_TRUE(dialog->GetModifiedLabels()[port][6].empty());
  EXPECT_FALSE(dialog->Store().Current(port)[6].HasConfig(ConfigType::GlobalSamplingConfig));
  EXPECT_EQ(Outline().front(), "*Global");

  // With only the second node checked, an edit leaves the first node's
  // mark, and the item stays bold.
  for (long item = 0; item < list->GetItemCount(); ++item)
    list->Check(item, list->GetItemID(item) == 6);
  ASSERT_EQ(dialog->GetCheckedNodes(), (std::vector<uint32_t>{6}));
  Type(Control<wxComboBox>(layout::kGlobalSlots), "39");
  EXPECT_EQ(Outline().front(), "*Global");

  // Apply with both checked: only the first node has something to send.
  list->CheckAll(true);
  const size_t before = EventCount();
  answers = {wxYES};
  Click(layout::kApply);
  const auto sent = SentSince(before);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, 5u);
  EXPECT_EQ(sent[0].second.GetGlobalSamplingConfig().freq, 200);
  EXPECT_EQ(MissingControlRows(), Lines{});
}

TEST_F(SensorConfigNoviceApply, AMissingHintIsReportedAndTheEditStillApplies) {
  ASSERT_NO_FATAL_FAILURE(OpenGateway(
      Set({Sampling(100, 2), Radio(40)}), ServiceHardwareTypeID::Tarsyn3D,
      gui_shell_fixture::WithReplacedText(gui_shell_fixture::StagedResources(), "ConfigNovice.xrc",
                                          "name=\"sensor_settings_novice_global_spm\"",
                                          "name=\"sensor_settings_novice_global_hint\"")));
  // The page cannot be filled: the empty page.
  EXPECT_EQ(Control<wxSimplebook>(layout::kBook)->GetSelection(), 0);
  Type(Control<wxComboBox>(layout::kGlobalSamplingRate), "200");
  EXPECT_EQ(dialog->Store().Current(port)[5].GetGlobalSamplingConfig().freq, 200);
  const Lines rows = MissingControlRows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front(), "4 SensorConfig: UseGlobalConfig resource unavailable");
  EXPECT_EQ(rows.back(), "4 SensorConfig: CheckChangedSamplingRate resource unavailable");
}

TEST_F(SensorConfigNoviceApply, SavedConversionFactorsBecomeCustomChannels) {
  ASSERT_NO_FATAL_FAILURE(OpenGateway(Set({Sampling(100, 2), Radio(40)})));
  const DeviceInfo device = window->GetDeviceInfo(port, 5);
  ASSERT_NE(device.serialNr, 0u);
  NodeInfo& info = window->GetSettings().GetNodeInfo(5, device.serialNr);
  // Instance 3 (index 2) converts with 0.5.
  info.zuvoConversion = {{2, 0.5}};
  Channel stale(24, 1, ConfigType::SingleAxisConfig, 0b100, 2);
  stale.conversionFactors = {9.0};
  Channel other(16, 1, ConfigType::Custom);
  other.conversionFactors = {2.0};
  dialog->AddCustomChannel(5, 41, stale);
  dialog->AddCustomChannel(5, 7, other);

  // The node reports its acquisition channels (handed on as the main
  // window hands them): instances 1 and 3 on channel 40.
  auto block = std::make_shared<GenericSensorConfig>(ConfigType::SingleAxisConfig);
  for (uint8_t mask : {0b001, 0b100}) {
    auto daq = std::make_shared<SingleAxisConfig>(2, 1, 0);
    daq->descriptorType = AxisConfigDescriptorType::Configuration;
    daq->instanceMask = mask;
    daq->samplingChannel = 40;
    daq->enableSampling = true;
    block->axisConfigs.push_back(daq);
  }
  dialog->ConfigUpdate(port, 5, std::make_shared<VelmoraConfig>(Set({block})));
  Settle();
  const auto received = dialog->Store().Received(port)[5].GetChannelMap();
  ASSERT_EQ(received.count(40), 1u);
  Channel expected = received.at(40);
  ASSERT_EQ(expected.conversionFactors.size(), 2u);
  expected.conversionFactors[1] = 0.5;
  const auto custom = dialog->GetCustomChannels(5);
  EXPECT_EQ(custom.count(41), 0u);
  ASSERT_EQ(custom.count(40), 1u);
  EXPECT_EQ(custom.at(40), expected);
  ASSERT_EQ(custom.count(7), 1u);
  EXPECT_EQ(custom.at(7), other);
  EXPECT_EQ(info.customChannel.count(40), 1u);
  EXPECT_EQ(info.customChannel.count(41), 0u);

  // A later report keeps the matching channel; without saved factors the
  // acquisition channel goes.
  dialog->ConfigUpdate(port, 5, std::make_shared<VelmoraConfig>(Set({Radio(40)})));
  EXPECT_EQ(dialog->GetCustomChannels(5).at(40), expected);
  info.zuvoConversion.clear();
  dialog->ConfigUpdate(port, 5, std::make_shared<VelmoraConfig>(Set({Radio(40)})));
  EXPECT_EQ(dialog->GetCustomChannels(5).count(40), 0u);
  EXPECT_EQ(dialog->GetCustomChannels(5).count(7), 1u);
}

}  // namespace velmora::sensor_config_novice_apply_test
