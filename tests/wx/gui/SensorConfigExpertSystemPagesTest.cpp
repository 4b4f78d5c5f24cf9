// The expert sensor dialog's pages for the node's own systems (flash
// logging, RTC, power management, scheduler) and for the custom channels,
// and its tooltips, on the real layout: node 5 reports a record of every
// kind (and, asked, its power capabilities) behind a gateway on a
// pseudo-terminal; each page shows the node's record, refuses what the
// node cannot carry, and what Apply builds is what reaches the node.

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/infobar.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>

#include <algorithm>
#include <memory>

#include "data/config/ADCConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/AccelExtConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/CorrelationConfig.h"
#include "data/config/GPSConfigSettings.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/KRynBoardConfig.h"
#include "data/config/LoggingConfig.h"
#include "data/config/OtherAxisCapability.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/PowerManagementSettings.h"
#include "data/config/RTCConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/SchedulerSettings.h"
#include "data/config/SensorSpecificSettings.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/StatusConfig.h"
#include "data/config/ZuvoDAQSettings.h"
#include "support/PipeNodeKit.h"
#include "wx/Prompter.h"
#include "wx/expert/ExpertPageRules.h"
#include "wx/expert/ExpertTooltips.h"
#include "wx/gui/SensorConfigExpertShell.h"

namespace velmora::sensor_config_expert_system_pages_test {

using namespace sensor_config_expert_shell;
using State = test::SimulatedGateway::State;

using gui_shell_fixture::kOrange;
using gui_shell_fixture::kRed;
using gui_shell_fixture::Unmarked;

template <class Item>
std::shared_ptr<Item> PowerItem(uint8_t instance) {
  auto item = std::make_shared<Item>();
  item->instance = instance;
  return item;
}

std::shared_ptr<GenericSensorConfig> Block(ConfigType type,
                                           std::vector<std::shared_ptr<AxisConfig>> entries) {
  auto block = std::make_shared<GenericSensorConfig>(type);
  block->axisConfigs = std::move(entries);
  return block;
}

// Node 5 at 100 Hz with a record of every kind the tree lists: the legacy
// motion sensors and the extended accelerometer on channel 3, a sensor
// board, ADC, flash logging (type 5), IMA, RTC (version 1 on channel 2,
// every other second), GNSS, correlation, a data-acquisition channel, the
// barometer and temperature sensor, power items (a unipolar supply, the
// three bipolar outputs, a charger with six bytes of application data),
// status and the scheduler.
VelmoraConfig FullNode() {
  VelmoraConfig set;
  auto global = std::make_shared<GlobalSamplingConfig>();
  global->freq = 100;
  set.AddConfig(global);
  set.AddConfig(std::make_shared<RadioConfig>());
  set.AddConfig(std::make_shared<AccelConfig>());
  auto extended = std::make_shared<AccelConfigExt>();
  extended->samplingChannel = 3;
  set.AddConfig(extended);
  set.AddConfig(std::make_shared<CompassConfig>());
  set.AddConfig(std::make_shared<GyroConfig>());
  auto board = std::make_shared<KrynBoardConfig>();
  IndustrialBoardNonDiff stacked;
  stacked.stackPosition = 1;
  board->nonDiffBoard.push_back(stacked);
  set.AddConfig(board);
  set.AddConfig(std::make_shared<ADCConfig>());
  auto logging = std::make_shared<LoggingConfig>();
  logging->type = 5;
  logging->frameSize = 8;
  logging->autoStart = true;
  set.AddConfig(logging);
  set.AddConfig(std::make_shared<IMAConfig>());
  auto rtc = std::make_shared<RTCConfig>();
  rtc->rtcVersion = 1;
  rtc->samplingChannel = 2;
  rtc->mod = 200;
  rtc->externalTrigger = true;
  set.AddConfig(rtc);
  set.AddConfig(std::make_shared<CorrelationConfig>());
  set.AddConfig(std::make_shared<StatusConfig>());

  auto barometer = std::make_shared<SingleAxisConfig>(0, 1, 0);
  barometer->specificSensorSettings = std::make_shared<BarometerSpecificSettings>();
  auto temperature = std::make_shared<SingleAxisConfig>(1, 1, 0);
  temperature->specificSensorSettings = std::make_shared<TemperatureMPUSpecificSettings>();
  auto channel = std::make_shared<SingleAxisConfig>(2, 1, 0);
  channel->instanceMask = 0x01;
  channel->specificSensorSettings = std::make_shared<ZuvoDAQSettings>();
  set.AddConfig(Block(ConfigType::SingleAxisConfig, {barometer, temperature, channel}));

  auto supplies = std::make_shared<PowerManagementSettings>();
  auto uni = PowerItem<PowerManagementConfigUniPolar>(0);
  uni->outputVoltage = 3.3f;
  uni->dropoutVoltage = 1;
  supplies->powerConfigs.push_back(uni);
  for (uint8_t instance = 0; instance < 3; ++instance) {
    auto bi = PowerItem<PowerManagementConfigBiPolar>(instance);
    bi->posOutputVoltage = 5.0f * (instance + 1);
    bi->negOutputVoltage = -5.0f * (instance + 1);
    supplies->powerConfigs.push_back(bi);
  }
  auto charger = PowerItem<PowerManagementConfigCharging>(0);
  charger->chargeCurrentLimit = 500;
  charger->applicationData = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
  supplies->powerConfigs.push_back(charger);
  auto power = std::make_shared<OtherAxisConfig>(0, 1, 0);
  power->specificSensorSettings = supplies;
  auto gnss = std::make_shared<OtherAxisConfig>(2, 1, 0);
  gnss->specificSensorSettings = std::make_shared<GPSConfiguration>();
  auto schedule = std::make_shared<SchedulerSettings>();
  schedule->enableScheduler = true;
  schedule->wakeupIntervalRecurrence = 1;
  schedule->statusWakeupInterval = 15;
  schedule->statusWakeupDuration = 30;
  auto scheduler = std::make_shared<OtherAxisConfig>(3, 1, 0);
  scheduler->specificSensorSettings = schedule;
  set.AddConfig(Block(ConfigType::OtherAxisConfig, {power, gnss, scheduler}));
  return set;
}

// What node 5 answers a capability request with: its power items' limits.
VelmoraConfig PowerCapabilities() {
  auto capabilities = std::make_shared<PowerManagementCapabilities>();
  capabilities->powerCapabilities.push_back(PowerItem<PowerManagementCapabilityUniPolar>(0));
  for (uint8_t instance = 0; instance < 3; ++instance)
    capabilities->powerCapabilities.push_back(
        PowerItem<PowerManagementCapabilityBiPolar>(instance));
  capabilities->powerCapabilities.push_back(PowerItem<PowerManagementCapabilityCharging>(0));
  auto entry = std::make_shared<OtherAxisCapability>(0, 1, 0);
  entry->specificSensorSettings = capabilities;
  VelmoraConfig set;
  set.AddConfig(Block(ConfigType::OtherAxisConfig, {entry}));
  return set;
}

bool HasPowerCapabilities(const VelmoraConfig& set) {
  return set.HasConfig(ConfigType::OtherAxisConfig, 0, AxisConfigDescriptorType::Capability);
}

class SensorConfigExpertSystemPages : public SensorConfigExpertShell {
protected:
  void SetUp() override {
    SensorConfigExpertShell::SetUp();
    ScriptQuestions(Asked::MessageOnly);
  }

  // Node 5 with every record kind and its power capabilities in the dialog,
  // node 6 beside it; the pages as the dialog registered them, node 5
  // shown, every node listening for what Apply writes.
  void Open() {
    StartExpert();
    dialog->Show();
    test::SimulatedNodeSpec full(5);
    full.config = FullNode();
    full.capabilities = PowerCapabilities();
    full.serialNr = (uint64_t{static_cast<uint32_t>(full.hardware)} << 19) | 5;
    test::SimulatedNodeSpec status(6);
    status.config = VelmoraConfig(kStatusNodeText);
    status.serialNr = (uint64_t{static_cast<uint32_t>(status.hardware)} << 19) | 6;
    gateway.AddNode(full);
    gateway.AddNode(status);
    ConnectNodes(2);
    dialog->UseRegisteredPages();
    CapabilitiesIn();
    ASSERT_TRUE(HasPowerCapabilities(dialog->Store().Current(port).at(5)));
    gateway.SetSilent(false);
    ASSERT_TRUE(dialog->SelectNode(5));
    Settle();
    statuses.clear();
  }
  // The dialog asks node 5 for its power capabilities, as the library's
  // node check does; every capability answer the gateway gave (the check's
  // too) has reached the dialog before the gateway is silent again.
  void CapabilitiesIn() {
    gateway.SetSilent(false);
    VelmoraConfig request;
    request.SetIsRequest(true);
    request.AddConfig(ConfigType::OtherAxisConfig, 0, AxisConfigDescriptorType::Capability);
    ASSERT_TRUE(dialog->SendConfig(port, request, 5));
    const auto heard = [](const test::RecordingListener::Events& events) {
      return static_cast<uint32_t>(std::count_if(events.begin(), events.end(), [](const auto& e) {
        return e.kind == test::RecordingListener::Kind::Decoded && e.node == 5 && e.configs &&
               std::any_of(e.configs->begin(), e.configs->end(), HasPowerCapabilities);
      }));
    };
    ASSERT_TRUE(recorder->WaitFor([&](const auto& events) { return heard(events) >= 1; }));
    gateway.SetSilent(true);
    ASSERT_TRUE(gateway.WaitIdle());
    const uint32_t asked = gateway.Snapshot().capabilityRequests[5];
    ASSERT_TRUE(recorder->WaitFor([&](const auto& events) { return heard(events) >= asked; }));
    test::DrainIoThread(AsyncThread::Listen);
    Settle();
  }
  // Selects the item of the label below its group (top-level when the
  // group is empty).
  bool Click(const ExpertTreeLabels& item) {
    const std::function<wxTreeItemId(const wxTreeItemId&)> find =
        [&](const wxTreeItemId& parent) -> wxTreeItemId {
      wxTreeItemIdValue cookie;
      for (wxTreeItemId c = Tree()->GetFirstChild(parent, cookie); c.IsOk();
           c = Tree()->GetNextChild(parent, cookie)) {
        if (Tree()->GetItemText(c) == item.label) return c;
        if (const wxTreeItemId inner = find(c); inner.IsOk()) return inner;
      }
      return wxTreeItemId();
    };
    wxTreeItemId under = Tree()->GetRootItem();
    if (!item.group.empty()) {
      wxTreeItemIdValue cookie;
      for (wxTreeItemId c = Tree()->GetFirstChild(under, cookie); c.IsOk();
           c = Tree()->GetNextChild(under, cookie))
        if (Tree()->GetItemText(c) == item.group) under = c;
    }
    const wxTreeItemId found = find(under);
    if (!found.IsOk()) return false;
    Tree()->SelectItem(found);
    return true;
  }
  // Node 5's page of the item, filled by its Use.
  void Show(const char* item) {
    ClickItem(item);
    Settle();
    ASSERT_EQ(Selected(), item);
  }
  void Choose(wxChoice* choice, int item) {
    choice->SetSelection(item);
    wxCommandEvent chosen(wxEVT_CHOICE, choice->GetId());
    chosen.SetEventObject(choice);
    chosen.SetInt(item);
    choice->GetEventHandler()->ProcessEvent(chosen);
  }
  // The record of the type in the set written to node 5 as its `count`th.
  std::shared_ptr<AbstractConfig> Written(size_t count, ConfigType type) {
    EXPECT_TRUE(gateway.WaitFor([&](const State& state) {
      const auto it = state.configsWritten.find(5);
      return it != state.configsWritten.end() && it->second.size() >= count;
    })) << "set "
        << count;
    const State state = gateway.Snapshot();
    const auto it = state.configsWritten.find(5);
    if (it == state.configsWritten.end() || it->second.size() != count) return nullptr;
    return it->second.back().GetConfig(type);
  }
  // The other-axis entry of the sensor in the set written as the `count`th.
  std::shared_ptr<OtherAxisConfig> WrittenOther(size_t count, uint8_t sensorID) {
    const auto block =
        std::dynamic_pointer_cast<GenericSensorConfig>(Written(count, ConfigType::OtherAxisConfig));
    if (!block || block->axisConfigs.size() != 1) return nullptr;
    auto entry = std::dynamic_pointer_cast<OtherAxisConfig>(block->axisConfigs[0]);
    return entry && entry->sensorID == sensorID ? entry : nullptr;
  }
  // The sets written to node 5 so far. Everything the dialog sent to it has
  // reached it once a later request to the same node has (its messages keep
  // their order through its own transport, in no order with node 6's); the
  // request is one the node leaves unanswered, so no set of node 5 comes back
  // to refresh the page shown.
  size_t WrittenOnceArrived() {
    EXPECT_TRUE(test::ReachedNodes(port.ToStdWstring(), gateway, {5}));
    const State state = gateway.Snapshot();
    const auto it = state.configsWritten.find(5);
    return it == state.configsWritten.end() ? 0 : it->second.size();
  }
  void ExpectOneLineAndTheOtherTooltips(const char* missing, const std::vector<const char*>& kept);
  size_t MissingControlLines() const {
    return static_cast<size_t>(std::count_if(statuses.begin(), statuses.end(), [](const auto& s) {
      return s.find(" resource unavailable") != std::string::npos ||
             s.find("is nullptr!") != std::string::npos;
    }));
  }
  uint64_t Serial() const { return window->GetDeviceInfo(port, 5).serialNr; }
};

TEST_F(SensorConfigExpertSystemPages, EveryItemOfANodeWithEveryRecordKindShowsItsPage) {
  Open();
  dialog->AddCustomChannel(5, 7, Channel(16, 1, ConfigType::Custom));
  dialog->SimulateNodeListClick(SensorConfigDialog::kRefreshRebuild);
  Settle();
  // Every item, depth first, by its label and its group's, as the user
  // would click them.
  std::vector<ExpertTreeLabels> items;
  const std::function<void(const wxTreeItemId&, const wxString&)> walk =
      [&](const wxTreeItemId& parent, const wxString& group) {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = Tree()->GetFirstChild(parent, cookie); c.IsOk();
             c = Tree()->GetNextChild(parent, cookie)) {
          items.push_back({Tree()->GetItemText(c), group});
          walk(c, group.empty() ? Tree()->GetItemText(c) : group);
        }
      };
  walk(Tree()->GetRootItem(), wxString());
  // A page for every kind: the tree's top level.
  std::vector<std::string> top;
  for (const ExpertTreeLabels& item : items)
    if (item.group.empty()) top.push_back(Text(item.label));
  EXPECT_EQ(top, (std::vector<std::string>{"Global", "Radio", "Sensors", "Analog Inputs (All)",
                                           "IEPE Voltage", "ADC", "Flash Logging", "IMA", "RTC",
                                           "GNSS", "Correlation", "zuvoDAQ", "Power Management",
                                           "Status", "Scheduler", "Custom Channels"}));
  for (const ExpertTreeLabels& item : items) {
    SCOPED_TRACE(Text(item.group + "/" + item.label));
    ASSERT_TRUE(Click(item));
    Settle();
    EXPECT_EQ(Book()->GetSelection(), static_cast<int>(ExpertPageIndex(item, true)));
  }
  // The pages of this dialog's node systems and custom channels, each
  // filled.
  const struct {
    const char* item;
    const char* panel;
  } own[] = {{"Flash Logging", "LoggingPanel"},  {"RTC", "RTCPanel"},
             {"PH2", "PowerManagementPanel"},    {"Scheduler", "SchedulerPanel"},
             {"Custom Channels", "CustomPanel"}, {"Channel 7", "CustomPanel"}};
  for (const auto& page : own) {
    SCOPED_TRACE(page.item);
    Show(page.item);
    ASSERT_NE(Book()->GetCurrentPage(), nullptr);
    EXPECT_EQ(Book()->GetCurrentPage()->GetName(), page.panel);
  }
  EXPECT_EQ(MissingControlLines(), 0u) << testing::PrintToString(statuses);
}

TEST_F(SensorConfigExpertSystemPages, TheLoggingAndRtcPagesShowTheRecordsAndSendWhatTheyRead) {
  Open();
  Show("Flash Logging");
  auto* frameSize = Named<wxComboBox>("logging_framesize");
  // Type 5 stands on the third item.
  EXPECT_EQ(Named<wxChoice>("logging_logtype")->GetSelection(), 2);
  EXPECT_EQ(frameSize->GetValue(), "8");
  EXPECT_TRUE(Named<wxCheckBox>("logging_autostart")->GetValue());
  Screenshot("expert-logging-page");
  const size_t before = WrittenOnceArrived();
  frameSize->ChangeValue("256");
  Apply();
  EXPECT_EQ(InfoText(), "Invalid frame size!");
  EXPECT_EQ(frameSize->GetBackgroundColour(), kRed);
  EXPECT_EQ(WrittenOnceArrived(), before);
  frameSize->ChangeValue("255");
  Apply();
  EXPECT_TRUE(Unmarked(frameSize));
  EXPECT_EQ(InfoText(), "");
  const auto logging =
      std::dynamic_pointer_cast<LoggingConfig>(Written(before + 1, ConfigType::LoggingConfig));
  ASSERT_TRUE(logging);
  EXPECT_EQ(logging->frameSize, 255);
  EXPECT_EQ(logging->type, 5u);
  EXPECT_TRUE(logging->autoStart);

  // RTC: every other second of a 100 Hz node shows in seconds, its channel
  // with it (version 1).
  Show("RTC");
  auto* rate = Named<wxComboBox>("rtc_sampling_rate");
  auto* unit = Named<wxChoice>("rtc_sampling_rate_type");
  auto* channel = Named<wxComboBox>("rtc_sampling_channel");
  EXPECT_EQ(unit->GetSelection(), 1);
  EXPECT_EQ(rate->GetValue(), "2");
  std::vector<std::string> offered;
  for (unsigned i = 0; i < rate->GetCount(); ++i) offered.push_back(Text(rate->GetString(i)));
  EXPECT_EQ(offered, (std::vector<std::string>{"100", "50", "25", "20", "10", "5", "4", "2"}));
  EXPECT_EQ(channel->GetValue(), "2");
  EXPECT_TRUE(channel->IsShown());
  EXPECT_TRUE(Named<wxStaticText>("rtc_sampling_channel_text")->IsShown());
  EXPECT_TRUE(Named<wxCheckBox>("rtc_external_trigger")->GetValue());
  Screenshot("expert-rtc-page-seconds");

  // 30 Hz is no divisor of 100, and channel 3 is the extended
  // accelerometer's: both corrected, both said, the record built.
  Choose(unit, 0);
  rate->ChangeValue("30");
  channel->ChangeValue("3");
  Apply();
  EXPECT_EQ(InfoText(),
            "Channel 3 is in use: using channel 0.\nSampling rate is not a divisor of the global "
            "sampling rate! Using: 33.");
  EXPECT_EQ(rate->GetBackgroundColour(), kOrange);
  EXPECT_EQ(channel->GetBackgroundColour(), kOrange);
  const auto rtc = std::dynamic_pointer_cast<RTCConfig>(Written(before + 2, ConfigType::RTCConfig));
  ASSERT_TRUE(rtc);
  EXPECT_EQ(rtc->mod, 3u);
  EXPECT_TRUE(rtc->adoptMod);
  EXPECT_EQ(rtc->samplingChannel, 0);
  EXPECT_EQ(rtc->rtcVersion, 1u);
  EXPECT_TRUE(rtc->externalTrigger);
  // The correction stays up until the user picks another item.
  EXPECT_FALSE(InfoText().empty());

  // A period below one global period is no modulus at all.
  Choose(unit, 1);
  rate->ChangeValue("0.001");
  channel->ChangeValue("2");
  Apply();
  EXPECT_EQ(InfoText(), "Invalid sampling rate!");
  EXPECT_EQ(rate->GetBackgroundColour(), kRed);
  EXPECT_TRUE(Unmarked(channel));
  EXPECT_EQ(WrittenOnceArrived(), before + 2);

  // A node that reports a modulus of 0 in the first record version: no rate
  // to show, no channel.
  VelmoraConfig reported = dialog->Store().Current(port).at(5);
  auto broken = std::make_shared<RTCConfig>();
  broken->mod = 0;
  reported.AddConfig(broken);
  ASSERT_TRUE(dialog->UseRTCConfig(reported));
  EXPECT_EQ(rate->GetValue(), "<undefined>");
  EXPECT_EQ(unit->GetSelection(), 0);
  EXPECT_FALSE(channel->IsShown());
  EXPECT_FALSE(Named<wxStaticText>("rtc_sampling_channel_text")->IsShown());
  dialog->Store().Current(port).at(5).AddConfig(broken);
  // A typed channel of the first version is not read.
  channel->ChangeValue("no channel");
  rate->ChangeValue("100");
  Apply();
  const auto first =
      std::dynamic_pointer_cast<RTCConfig>(Written(before + 3, ConfigType::RTCConfig));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->rtcVersion, 0u);
  EXPECT_EQ(first->mod, 1u);
  EXPECT_TRUE(first->adoptMod);

  // A node the dialog holds no global rate of.
  EXPECT_EQ(dialog->GetRTCConfig(99), nullptr);
  EXPECT_EQ(InfoText(), "Unable to determine the global sampling rate!");
  EXPECT_EQ(MissingControlLines(), 0u);
}

TEST_F(SensorConfigExpertSystemPages, ThePowerPageEditsTheSelectedItemAndRefusesWhatItCannotSend) {
  Open();
  // Settings of the bipolar supply's second output.
  Show("PH2");
  auto* power = Control<wxSimplebook>("sensor_settings_power_book");
  auto* channels = Control<wxSimplebook>("sensor_settings_power_channels_book");
  EXPECT_EQ(power->GetSelection(), 1);
  EXPECT_EQ(channels->GetSelection(), 1);
  EXPECT_EQ(Named<wxTextCtrl>("power_bi_output_pos")->GetValue(), "10.000000");
  EXPECT_EQ(Named<wxTextCtrl>("power_bi_output_neg")->GetValue(), "-10.000000");
  EXPECT_EQ(Text(Named<wxStaticText>("power_title")->GetLabel()), "Power Management Settings");
  Screenshot("expert-power-page-bipolar");
  const size_t before = WrittenOnceArrived();
  Named<wxTextCtrl>("power_bi_output_pos")->ChangeValue("12.5");
  Named<wxCheckBox>("power_bi_enable_supply")->SetValue(true);
  Apply();
  const auto sent = WrittenOther(before + 1, 0);
  ASSERT_TRUE(sent);
  const auto items =
      std::dynamic_pointer_cast<PowerManagementSettings>(sent->specificSensorSettings);
  ASSERT_TRUE(items);
  ASSERT_EQ(items->powerConfigs.size(), 5u);
  const auto& ph1 = static_cast<PowerManagementConfigBiPolar&>(*items->powerConfigs[1]);
  const auto& ph2 = static_cast<PowerManagementConfigBiPolar&>(*items->powerConfigs[2]);
  EXPECT_FLOAT_EQ(ph2.posOutputVoltage, 12.5f);
  EXPECT_TRUE(ph2.enableSupply);
  EXPECT_FLOAT_EQ(ph1.posOutputVoltage, 5.0f);
  EXPECT_FALSE(ph1.enableSupply);

  // The kind over several outputs shows none of them.
  Show("Bipolar");
  EXPECT_EQ(power->GetSelection(), 0);

  // The charger's six bytes: a blank after the fourth; two digits typed
  // send that byte and five zeros.
  Show("Charging");
  auto* application = Named<wxTextCtrl>("power_charge_application");
  EXPECT_EQ(channels->GetSelection(), 2);
  EXPECT_EQ(application->GetValue(), "01020304 0506");
  EXPECT_EQ(Named<wxTextCtrl>("power_charge_current_limit")->GetValue(), "500");
  application->ChangeValue("7F");
  Apply();
  // The read wrote into the items the node's working copy shares.
  const auto Working = [&] {
    return std::dynamic_pointer_cast<PowerManagementSettings>(
        dialog->Store().Current(port).at(5).GetOtherAxisConfig(0).specificSensorSettings);
  };
  ASSERT_TRUE(Working());
  EXPECT_EQ(
      static_cast<PowerManagementConfigCharging&>(*Working()->powerConfigs[4]).applicationData,
      (std::vector<uint8_t>{0x7F, 0, 0, 0, 0, 0}));
  const auto charged = WrittenOther(before + 2, 0);
  ASSERT_TRUE(charged);
  const auto& charger = static_cast<PowerManagementConfigCharging&>(
      *std::dynamic_pointer_cast<PowerManagementSettings>(charged->specificSensorSettings)
           ->powerConfigs[4]);
  EXPECT_EQ(charger.applicationData, (std::vector<uint8_t>{0x7F, 0, 0, 0, 0, 0}));
  EXPECT_EQ(charger.chargeCurrentLimit, 500);

  // What the item cannot carry: red, said, nothing sent and nothing written
  // into the node's working copy.
  Show("Unipolar");
  EXPECT_EQ(channels->GetSelection(), 0);
  auto* dropout = Named<wxTextCtrl>("power_uni_dropout");
  auto* output = Named<wxTextCtrl>("power_uni_output");
  EXPECT_EQ(dropout->GetValue(), "1");
  dropout->ChangeValue("4");
  output->ChangeValue("abc");
  const std::wstring kept = Working()->ToString();
  Apply();
  EXPECT_EQ(Working()->ToString(), kept);
  EXPECT_EQ(InfoText(), "Invalid power management value!\nInvalid power management value!");
  EXPECT_EQ(dropout->GetBackgroundColour(), kRed);
  EXPECT_EQ(output->GetBackgroundColour(), kRed);
  EXPECT_EQ(WrittenOnceArrived(), before + 2);

  // Capabilities of the output the tree selects.
  Show("PH2");
  auto* capabilities = Named<wxRadioButton>("power_radio_capab");
  capabilities->SetValue(true);
  wxCommandEvent chosen(wxEVT_RADIOBUTTON, capabilities->GetId());
  chosen.SetEventObject(capabilities);
  capabilities->GetEventHandler()->ProcessEvent(chosen);
  Settle();
  EXPECT_EQ(power->GetSelection(), 2);
  const std::string text = Text(Named<wxTextCtrl>("power_capabilities_text")->GetValue());
  EXPECT_EQ(text.rfind("PowerManagementCapabilityBiPolar", 0), 0u) << text;
  EXPECT_NE(text.find("--instance=1"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
  EXPECT_EQ(Text(Named<wxStaticText>("power_title")->GetLabel()), "Power Management Capabilities");
  Screenshot("expert-power-page-capabilities");
  Named<wxRadioButton>("power_radio_config")->SetValue(true);

  // A power record that carries no items (its text could not be read):
  // no record, no message.
  dialog->Store().Current(port).at(5).AddConfig(
      Block(ConfigType::OtherAxisConfig, {std::make_shared<OtherAxisConfig>(0, 1, 0)}));
  statuses.clear();
  EXPECT_EQ(dialog->GetPowerManagementSettings(5, 1, 1), nullptr);
  Settle();
  EXPECT_TRUE(statuses.empty()) << testing::PrintToString(statuses);
  EXPECT_EQ(MissingControlLines(), 0u);
}

TEST_F(SensorConfigExpertSystemPages, TheSchedulerPageRefusesEachNumberBeyondItsBits) {
  Open();
  Show("Scheduler");
  auto* interval = Named<wxTextCtrl>("scheduler_interval");
  auto* duration = Named<wxTextCtrl>("scheduler_duration");
  auto* reboot = Named<wxTextCtrl>("scheduler_reboot_channel");
  EXPECT_TRUE(Named<wxCheckBox>("scheduler_enable")->GetValue());
  EXPECT_EQ(Named<wxChoice>("scheduler_recurrence")->GetSelection(), 1);
  EXPECT_EQ(interval->GetValue(), "15");
  EXPECT_EQ(duration->GetValue(), "30");
  EXPECT_EQ(reboot->GetValue(), "255");
  Screenshot("expert-scheduler-page");
  const size_t before = WrittenOnceArrived();
  interval->ChangeValue("64");
  duration->ChangeValue("256");
  reboot->ChangeValue("-1");
  Apply();
  EXPECT_EQ(InfoText(),
            "Invalid Scheduler value!\nInvalid Scheduler value!\nInvalid Scheduler value!");
  for (wxWindow* field : {interval, duration, reboot})
    EXPECT_EQ(field->GetBackgroundColour(), kRed) << Text(field->GetName());
  EXPECT_EQ(WrittenOnceArrived(), before);
  interval->ChangeValue("63");
  duration->ChangeValue("255");
  reboot->ChangeValue("9");
  Choose(Named<wxChoice>("scheduler_recurrence"), 3);
  Apply();
  for (wxWindow* field : {interval, duration, reboot})
    EXPECT_TRUE(Unmarked(field)) << Text(field->GetName());
  EXPECT_EQ(InfoText(), "");
  const auto sent = WrittenOther(before + 1, 3);
  ASSERT_TRUE(sent);
  const auto settings = std::dynamic_pointer_cast<SchedulerSettings>(sent->specificSensorSettings);
  ASSERT_TRUE(settings);
  EXPECT_TRUE(settings->enableScheduler);
  EXPECT_EQ(settings->wakeupIntervalRecurrence, 3);
  EXPECT_EQ(settings->statusWakeupInterval, 63);
  EXPECT_EQ(settings->statusWakeupDuration, 255);
  EXPECT_EQ(settings->rebootEventChannel, 9);

  // A scheduler record that carries no settings (its text could not be
  // read): no record, no message.
  dialog->Store().Current(port).at(5).AddConfig(
      Block(ConfigType::OtherAxisConfig, {std::make_shared<OtherAxisConfig>(3, 1, 0)}));
  statuses.clear();
  EXPECT_EQ(dialog->GetSchedulerConfig(5), nullptr);
  Settle();
  EXPECT_TRUE(statuses.empty()) << testing::PrintToString(statuses);
}

TEST_F(SensorConfigExpertSystemPages, CustomChannelsAreStoredRenumberedAndRemoved) {
  Open();
  Show("Custom Channels");
  auto* number = Named<wxComboBox>("custom_channel");
  auto* remove = Named<wxButton>("custom_remove");
  EXPECT_EQ(number->GetValue(), "");
  EXPECT_EQ(Text(remove->GetLabel()), "Remove All");
  EXPECT_FALSE(Named<wxComboBox>("custom_datatype_fixedpoint")->IsShown());
  // An analog input group 3 of two fixed-point values.
  number->ChangeValue("5");
  Named<wxComboBox>("custom_novalues")->ChangeValue("2");
  Choose(Named<wxChoice>("custom_datatype"), 2);
  EXPECT_TRUE(Named<wxComboBox>("custom_datatype_fixedpoint")->IsShown());
  Named<wxComboBox>("custom_datatype_fixedpoint")->ChangeValue("12");
  Named<wxComboBox>("custom_conversion")->ChangeValue("0.0000123");
  Choose(Named<wxChoice>("custom_configtype"), 8);
  EXPECT_EQ(Text(Named<wxStaticText>("custom_sensorID_text")->GetLabel()), "Group");
  Named<wxComboBox>("custom_sensorID")->ChangeValue("3");
  Apply();
  Settle();
  auto stored = CustomChannelGet(Serial());
  ASSERT_EQ(stored.count(5), 1u);
  EXPECT_EQ(stored.at(5).configType, ConfigType::ADC2Config);
  EXPECT_EQ(stored.at(5).instanceMask, 3);
  EXPECT_EQ(stored.at(5).sensorID, 0);
  EXPECT_EQ(stored.at(5).fixedPointQ, 12u);
  EXPECT_EQ(stored.at(5).conversionFactors, (std::vector<double>{0.0000123, 0.0000123}));
  // The rebuilt tree lists it; the category stays selected.
  const Lines tree = TreeLines();
  EXPECT_NE(std::find(tree.begin(), tree.end(), "  Channel 5"), tree.end());
  EXPECT_EQ(Selected(), "Custom Channels");

  // The channel shows as stored, the factor at full precision.
  ASSERT_TRUE(dialog->SelectInTree("Channel 5"));
  Settle();
  EXPECT_EQ(number->GetValue(), "5");
  EXPECT_EQ(Named<wxComboBox>("custom_sensorID")->GetValue(), "3");
  EXPECT_EQ(Text(Named<wxStaticText>("custom_sensorID_text")->GetLabel()), "Group");
  EXPECT_EQ(Named<wxComboBox>("custom_conversion")->GetValue(), "1.23e-05");
  EXPECT_EQ(Text(remove->GetLabel()), "Remove");
  Screenshot("expert-custom-channel-page");

  // Renumbered: 5 goes, 7 comes with the same factor, and is selected.
  number->ChangeValue("7");
  Apply();
  Settle();
  stored = CustomChannelGet(Serial());
  EXPECT_EQ(stored.count(5), 0u);
  ASSERT_EQ(stored.count(7), 1u);
  EXPECT_EQ(stored.at(7).conversionFactors.front(), 0.0000123);
  EXPECT_EQ(Selected(), "Channel 7");

  // 256 values would be stored as none: refused, nothing changes.
  statuses.clear();
  Named<wxComboBox>("custom_novalues")->ChangeValue("256");
  Apply();
  EXPECT_EQ(InfoText(), "Invalid number of values (at least one).");
  EXPECT_EQ(Named<wxComboBox>("custom_novalues")->GetBackgroundColour(), kRed);
  EXPECT_EQ(CustomChannelGet(Serial()).at(7).nValues, 2);
  EXPECT_NE(std::find(statuses.begin(), statuses.end(),
                      "1 Unable to create the Custom Channel configuration."),
            statuses.end())
      << testing::PrintToString(statuses);

  // The button removes the selected channel, then with the category every
  // one, without asking.
  dialog->AddCustomChannel(5, 9, Channel(8, 1, ConfigType::Custom));
  const size_t asked = questions.size();
  wxCommandEvent click(wxEVT_BUTTON, remove->GetId());
  click.SetEventObject(remove);
  remove->GetEventHandler()->ProcessEvent(click);
  Settle();
  stored = CustomChannelGet(Serial());
  EXPECT_EQ(stored.count(7), 0u);
  EXPECT_EQ(stored.count(9), 1u);
  EXPECT_EQ(Selected(), "Custom Channels");
  remove->GetEventHandler()->ProcessEvent(click);
  Settle();
  EXPECT_TRUE(CustomChannelGet(Serial()).empty());
  EXPECT_EQ(questions.size(), asked);
  EXPECT_EQ(TreeLines().back(), "Custom Channels");
  EXPECT_EQ(MissingControlLines(), 0u);
}

TEST_F(SensorConfigExpertSystemPages, TooltipsAreSetOnTheControlsOfTheLaidOutPages) {
  StartExpert();
  Settle();
  EXPECT_EQ(MissingControlLines(), 0u) << testing::PrintToString(statuses);
  wxToolTip* list = dialog->GetNodeList()->GetToolTip();
  ASSERT_NE(list, nullptr);
  const std::string listText = Text(list->GetTip());
  EXPECT_EQ(std::count(listText.begin(), listText.end(), '\n'), 2) << listText;
  for (const auto& row : expert_tooltips::Rows()) {
    auto* control = Control<wxWindow>(row.name.c_str());
    ASSERT_NE(control, nullptr) << row.name;
    ASSERT_NE(control->GetToolTip(), nullptr) << row.name;
    EXPECT_EQ(Text(control->GetToolTip()->GetTip()), std::string(row.text)) << row.name;
  }
  // The power, custom-channel and data-acquisition pages carry none.
  for (const char* bare : {"sensor_settings_power_uni_dropout", "sensor_settings_power_radio_capab",
                           "sensor_settings_custom_wordsize", "sensor_settings_custom_remove",
                           "sensor_settings_zuvo_radio_config"}) {
    auto* control = Control<wxWindow>(bare);
    ASSERT_NE(control, nullptr) << bare;
    EXPECT_EQ(control->GetToolTip(), nullptr) << bare;
  }
}

// The program started with `missing` renamed in the layout: one level-4
// line names it, and the rows `kept` (set just before and after it, and one
// far off) still have their tooltips.
void SensorConfigExpertSystemPages::ExpectOneLineAndTheOtherTooltips(
    const char* missing, const std::vector<const char*>& kept) {
  const auto resources = gui_shell_fixture::WithReplacedText(
      gui_shell_fixture::StagedResources(), "ConfigExpert.xrc",
      "name=\"" + std::string(missing) + "\"", "name=\"" + std::string(missing) + "_later\"");
  StartExpert(&resources);
  Settle();
  const std::string line = std::string("4 SensorConfig: SetTooltip ") + missing + " is nullptr!";
  EXPECT_EQ(std::count_if(statuses.begin(), statuses.end(),
                          [](const auto& s) { return s.find("is nullptr!") != std::string::npos; }),
            1)
      << testing::PrintToString(statuses);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), line), 1)
      << testing::PrintToString(statuses);
  for (const char* name : kept) {
    auto* control = Control<wxWindow>(name);
    ASSERT_NE(control, nullptr) << name;
    EXPECT_NE(control->GetToolTip(), nullptr) << name;
  }
}

TEST_F(SensorConfigExpertSystemPages, AControlTheLayoutLacksCostsOneLineAndNoOtherTooltip) {
  ExpectOneLineAndTheOtherTooltips(
      "sensor_settings_scheduler_duration",
      {"sensor_settings_scheduler_interval", "sensor_settings_scheduler_reboot_channel",
       "sensor_settings_tree"});
}

TEST_F(SensorConfigExpertSystemPages, AGeneratedRowsControlTheLayoutLacksCostsOneLineAlike) {
  ExpectOneLineAndTheOtherTooltips(
      "sensor_settings_compass_mode",
      {"sensor_settings_compass_ext_value_mask", "sensor_settings_gyro_enable_sampling",
       "sensor_settings_tree"});
}

}  // namespace velmora::sensor_config_expert_system_pages_test
