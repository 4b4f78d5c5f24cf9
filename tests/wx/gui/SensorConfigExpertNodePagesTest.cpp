// The expert sensor dialog's node-wide pages (global sampling, radio, IMA,
// correlation, status) on their real layout: each page shows the records of
// two simulated nodes, one of each radio and status version, and what Apply
// builds from the page is what reaches the node.

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/infobar.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <memory>

#include "data/EncodeInto.h"
#include "data/config/AccelExtConfig.h"
#include "data/config/CorrelationConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/StatusConfig.h"
#include "wx/Prompter.h"
#include "wx/gui/SensorConfigExpertShell.h"

namespace velmora::sensor_config_expert_node_pages_test {

using namespace sensor_config_expert_shell;
using State = test::SimulatedGateway::State;

using gui_shell_fixture::kOrange;
using gui_shell_fixture::kRed;
using gui_shell_fixture::Unmarked;

// Node 5: a first-generation radio (version 0), synchronous at 100 Hz, its
// accelerometer on channel 3, its IMA stream (version 1) on 4 and its status
// report (version 0) on 5.
VelmoraConfig FirstGenerationNode() {
  VelmoraConfig set;
  auto global = std::make_shared<GlobalSamplingConfig>();
  global->freq = 100;
  set.AddConfig(global);
  auto radio = std::make_shared<RadioConfig>();
  radio->radioConfigVersion = 0;
  radio->transmitPower = 10;
  radio->channel = 15;
  radio->highGain = true;
  set.AddConfig(radio);
  auto accel = std::make_shared<AccelConfigExt>();
  accel->samplingChannel = 3;
  set.AddConfig(accel);
  auto ima = std::make_shared<IMAConfig>();
  ima->imaVersion = 1;
  ima->samplingChannel = 4;
  ima->subscribedChannel = 1;
  ima->mod = 2;
  set.AddConfig(ima);
  auto correlation = std::make_shared<CorrelationConfig>();
  correlation->windowSize = 2;
  correlation->history = 6;
  correlation->minimumHistory = 3;
  set.AddConfig(correlation);
  auto status = std::make_shared<StatusConfig>();
  status->samplingChannel = 5;
  status->enableTemperature = false;
  set.AddConfig(status);
  return set;
}

// Node 6: a second-generation radio (version 1) on channel 5, which the
// page has no item for, 63 nodes; stand-alone at 200 Hz; IMA version 0 and
// status version 1.
VelmoraConfig SecondGenerationNode() {
  VelmoraConfig set;
  auto global = std::make_shared<GlobalSamplingConfig>();
  global->freq = 200;
  global->triggerSource = 1;
  // No clock of the page's: kept as it is.
  global->timerSource = 3;
  set.AddConfig(global);
  auto radio = std::make_shared<RadioConfig>();
  radio->channel = 5;
  radio->nSlots = 64;
  radio->transmitPowerDbm = 4;
  radio->radioChip = 2;
  set.AddConfig(radio);
  set.AddConfig(std::make_shared<IMAConfig>());
  auto status = std::make_shared<StatusConfig>();
  status->statusVersion = 1;
  status->samplingChannel = 7;
  status->enableTemperature = false;
  set.AddConfig(status);
  return set;
}

std::vector<uint8_t> Bytes(const AbstractConfig& record) { return EncodeToVector(record, "test"); }

class SensorConfigExpertNodePages : public SensorConfigExpertShell {
protected:
  void SetUp() override {
    SensorConfigExpertShell::SetUp();
    ScriptQuestions(Asked::MessageOnly);
  }

  // Both nodes listening, their pages as the dialog registered them, node 5
  // shown.
  void Open() {
    motionSet = FirstGenerationNode();
    statusSet = SecondGenerationNode();
    StartExpert();
    dialog->Show();
    OpenNodes();
    dialog->UseRegisteredPages();
    // The nodes take what Apply writes from here on.
    gateway.SetSilent(false);
    // Shown again, now by the pages themselves.
    ASSERT_TRUE(dialog->SelectNode(5));
    Settle();
    Show(5, "Global");
    statuses.clear();
  }
  // The node's page of the item, filled by its Use.
  void Show(uint32_t node, const char* item) {
    if (uint32_t selected = 0; !dialog->GetSelectedNode(selected) || selected != node) {
      ASSERT_TRUE(dialog->SelectNode(node));
      Settle();
    }
    if (Selected() == item) return;
    ClickItem(item);
    Settle();
    ASSERT_EQ(Selected(), item);
  }
  // The record of the type in the set written to the node as its `count`th.
  std::shared_ptr<AbstractConfig> Written(uint32_t node, size_t count, ConfigType type) {
    EXPECT_TRUE(gateway.WaitFor([&](const State& state) {
      const auto it = state.configsWritten.find(node);
      return it != state.configsWritten.end() && it->second.size() >= count;
    })) << "set "
        << count << " for node " << node;
    const State state = gateway.Snapshot();
    const auto it = state.configsWritten.find(node);
    if (it == state.configsWritten.end() || it->second.size() != count) return nullptr;
    return it->second.back().GetConfig(type);
  }
  // Everything the dialog sent has reached node 6 once a later request of
  // its own has.
  State Arrived() {
    VelmoraConfig marker;
    marker.SetIsRequest(true);
    marker.AddConfig(ConfigType::OtherAxisConfig, 200, AxisConfigDescriptorType::Configuration);
    const size_t before = gateway.Snapshot().deliveries.size();
    EXPECT_TRUE(dialog->SendConfig(port, marker, 6));
    const std::vector<uint8_t> bytes = marker.GetBytes();
    EXPECT_TRUE(gateway.WaitFor([&](const State& state) {
      return std::any_of(state.deliveries.begin() + static_cast<std::ptrdiff_t>(before),
                         state.deliveries.end(), [&](const auto& d) {
                           return d.node == 6 &&
                                  std::search(d.payload.begin(), d.payload.end(), bytes.begin(),
                                              bytes.end()) != d.payload.end();
                         });
    }));
    return gateway.Snapshot();
  }
  static size_t WrittenCount(const State& state, uint32_t node) {
    const auto it = state.configsWritten.find(node);
    return it == state.configsWritten.end() ? 0 : it->second.size();
  }
};

TEST_F(SensorConfigExpertNodePages, EachPageShowsTheRecordOfItsNodesVersion) {
  Open();
  // Global, first radio generation: the timer is the user's; type 6 nodes
  // are offered the slot frequency, a half and a quarter of it.
  auto* rate = Named<wxComboBox>("global_sampling_rate");
  EXPECT_EQ(rate->GetValue(), "100");
  ASSERT_EQ(rate->GetCount(), 3u);
  EXPECT_EQ(rate->GetString(0), "2000");
  EXPECT_EQ(rate->GetString(2), "500");
  EXPECT_EQ(Named<wxComboBox>("global_frame_size")->GetValue(), "4");
  EXPECT_EQ(Named<wxChoice>("global_transmit_type")->GetSelection(), 1);
  EXPECT_EQ(Named<wxChoice>("global_trigger_source")->GetSelection(), 0);
  EXPECT_TRUE(Named<wxChoice>("global_timer_source")->IsShown());
  EXPECT_TRUE(Named<wxCheckBox>("global_enable_zero_packets")->GetValue());
  Screenshot("expert-global-page");

  Show(5, "Radio");
  EXPECT_EQ(Named<wxChoice>("radio_channel")->GetStringSelection(), "15");
  EXPECT_EQ(Named<wxComboBox>("radio_nodes")->GetValue(), "39");
  EXPECT_EQ(Named<wxComboBox>("radio_slot_freq")->GetValue(), "2000");
  EXPECT_EQ(Named<wxComboBox>("radio_slot_freq")->GetCount(), 0u);
  // A power of 10 shows the middle level.
  EXPECT_EQ(Named<wxChoice>("radio_transmit_power")->GetSelection(), 1);
  EXPECT_EQ(Named<wxChoice>("radio_gain")->GetStringSelection(), "High");
  for (const char* first : {"radio_gain", "radio_gain_text", "radio_transmit_power"})
    EXPECT_TRUE(Named<wxWindow>(first)->IsShown()) << first;
  for (const char* second :
       {"radio_chip", "radio_enable_text", "radio_transmit_power_dbm", "radio_transmit_rate_text"})
    EXPECT_FALSE(Named<wxWindow>(second)->IsShown()) << second;
  Screenshot("expert-radio-page-version-0");

  Show(5, "IMA");
  EXPECT_EQ(Named<wxComboBox>("ima_sampling_rate")->GetValue(), "50");
  EXPECT_EQ(Named<wxTextCtrl>("ima_sampling_channel")->GetValue(), "4");
  EXPECT_EQ(Named<wxTextCtrl>("ima_subscribed_channel")->GetValue(), "1");
  EXPECT_EQ(Named<wxTextCtrl>("ima_interval")->GetValue(), "10");
  EXPECT_TRUE(Named<wxWindow>("ima_subscribed_channel_text")->IsShown());
  Screenshot("expert-ima-page-version-1");

  Show(5, "Correlation");
  auto* minimum = Named<wxSpinCtrl>("corr_min_history");
  EXPECT_EQ(Named<wxSpinCtrl>("corr_window_size")->GetValue(), 2);
  EXPECT_EQ(Named<wxSpinCtrl>("corr_history")->GetValue(), 6);
  EXPECT_EQ(minimum->GetValue(), 3);
  EXPECT_EQ(minimum->GetMin(), 1);
  EXPECT_EQ(minimum->GetMax(), 6);
  Screenshot("expert-correlation-page");

  Show(5, "Status");
  EXPECT_TRUE(Named<wxCheckBox>("status_enable")->IsShown());
  EXPECT_FALSE(Named<wxCheckBox>("status_enable_bat")->IsShown());
  EXPECT_FALSE(Named<wxWindow>("status_enable_power_consumption_text")->IsShown());
  EXPECT_EQ(Named<wxComboBox>("status_channel")->GetValue(), "5");
  EXPECT_EQ(Named<wxComboBox>("status_interval")->GetValue(), "10");
  Screenshot("expert-status-page-version-0");

  // Node 6: the second versions.
  Show(6, "Radio");
  auto* channel = Named<wxChoice>("radio_channel");
  // Channel 5 has no item: none is selected, not node 5's 15.
  EXPECT_EQ(channel->GetSelection(), wxNOT_FOUND);
  EXPECT_EQ(Named<wxChoice>("radio_chip")->GetStringSelection(), "A7130");
  EXPECT_FALSE(Named<wxChoice>("radio_chip")->IsEnabled());
  EXPECT_EQ(Named<wxComboBox>("radio_transmit_power_dbm")->GetValue(), "4");
  EXPECT_EQ(Named<wxComboBox>("radio_transmit_rate")->GetValue(), "4000");
  EXPECT_EQ(Named<wxComboBox>("radio_nodes")->GetValue(), "63");
  for (const char* second :
       {"radio_chip_text", "radio_enable", "radio_transmit_power_dbm_text", "radio_transmit_rate"})
    EXPECT_TRUE(Named<wxWindow>(second)->IsShown()) << second;
  for (const char* first : {"radio_gain", "radio_transmit_power_text"})
    EXPECT_FALSE(Named<wxWindow>(first)->IsShown()) << first;
  Screenshot("expert-radio-page-version-1");

  Show(6, "Status");
  EXPECT_FALSE(Named<wxCheckBox>("status_enable")->IsShown());
  for (const char* box : {"status_enable_bat", "status_enable_temp", "status_enable_power_input",
                          "status_enable_power_consumption_text"})
    EXPECT_TRUE(Named<wxWindow>(box)->IsShown()) << box;
  EXPECT_FALSE(Named<wxCheckBox>("status_enable_temp")->GetValue());
  EXPECT_TRUE(Named<wxCheckBox>("status_enable_power_input")->GetValue());
  Screenshot("expert-status-page-version-1");

  Show(6, "IMA");
  EXPECT_FALSE(Named<wxWindow>("ima_sampling_channel")->IsShown());
  EXPECT_FALSE(Named<wxWindow>("ima_subscribed_channel_text")->IsShown());

  Show(6, "Global");
  EXPECT_FALSE(Named<wxChoice>("global_timer_source")->IsShown());
  EXPECT_EQ(Named<wxChoice>("global_trigger_source")->GetSelection(), 1);
  // A timer the choice has no item for selects none, and the page's record
  // keeps the node's.
  EXPECT_EQ(Named<wxChoice>("global_timer_source")->GetSelection(), wxNOT_FOUND);
  const auto built = std::dynamic_pointer_cast<GlobalSamplingConfig>(dialog->GetGlobalConfig(6));
  ASSERT_TRUE(built);
  EXPECT_EQ(built->timerSource, 3);
  EXPECT_EQ(built->triggerSource, 1);
  EXPECT_EQ(built->freq, 200);
  Settle();
  EXPECT_EQ(LevelFour(), 0u) << testing::PrintToString(statuses);
}

TEST_F(SensorConfigExpertNodePages, ApplyWritesTheRecordEachPageBuilt) {
  Open();
  // Global: type 6 goes to 200 Hz at most; a faster rate is sent with a
  // warning that stays.
  auto* rate = Named<wxComboBox>("global_sampling_rate");
  rate->ChangeValue("250");
  Apply();
  EXPECT_EQ(InfoText(), "The maximum rate (200) is exceeded!");
  EXPECT_EQ(rate->GetBackgroundColour(), kOrange);
  GlobalSamplingConfig global;
  global.freq = 250;
  const auto writtenGlobal = Written(5, 1, ConfigType::GlobalSamplingConfig);
  ASSERT_TRUE(writtenGlobal);
  EXPECT_EQ(Bytes(*writtenGlobal), Bytes(global)) << writtenGlobal->ToString();

  // Radio, unchanged: the level of a power of 10 goes out as 11.
  Show(5, "Radio");
  Apply();
  RadioConfig radio;
  radio.radioConfigVersion = 0;
  radio.transmitPower = 11;
  radio.channel = 15;
  radio.highGain = true;
  const auto writtenRadio = Written(5, 2, ConfigType::RadioConfig);
  ASSERT_TRUE(writtenRadio);
  EXPECT_EQ(Bytes(*writtenRadio), Bytes(radio)) << writtenRadio->ToString();

  // IMA: the accelerometer's channel 3 moves the stream to 0; a new
  // interval is adopted, the unchanged count is not.
  Show(5, "IMA");
  auto* imaChannel = Named<wxTextCtrl>("ima_sampling_channel");
  imaChannel->ChangeValue("3");
  Named<wxTextCtrl>("ima_interval")->ChangeValue("20");
  Apply();
  EXPECT_EQ(InfoText(), "Channel 3 is in use: using channel 0.");
  EXPECT_EQ(imaChannel->GetBackgroundColour(), kOrange);
  IMAConfig ima;
  ima.imaVersion = 1;
  ima.samplingChannel = 0;
  ima.subscribedChannel = 1;
  ima.interval = 20;
  ima.adoptInterval = true;
  ima.mod = 2;
  ima.adoptMod = true;
  const auto writtenIma = Written(5, 3, ConfigType::IMAConfig);
  ASSERT_TRUE(writtenIma);
  EXPECT_EQ(Bytes(*writtenIma), Bytes(ima)) << writtenIma->ToString();

  Show(5, "Correlation");
  Named<wxSpinCtrl>("corr_window_size")->SetValue(5);
  Apply();
  CorrelationConfig correlation;
  correlation.windowSize = 5;
  correlation.history = 6;
  correlation.minimumHistory = 3;
  const auto writtenCorrelation = Written(5, 4, ConfigType::CorrelationConfig);
  ASSERT_TRUE(writtenCorrelation);
  EXPECT_EQ(Bytes(*writtenCorrelation), Bytes(correlation)) << writtenCorrelation->ToString();

  // Status: channel 3 is the accelerometer's; the record moves to 0 while
  // the field keeps what was typed. The hidden flags go as the node has them.
  Show(5, "Status");
  auto* statusChannel = Named<wxComboBox>("status_channel");
  statusChannel->ChangeValue("3");
  Apply();
  EXPECT_EQ(InfoText(), "Channel 3 is in use: using channel 0.");
  EXPECT_EQ(statusChannel->GetValue(), "3");
  EXPECT_EQ(statusChannel->GetBackgroundColour(), kOrange);
  StatusConfig status;
  status.samplingChannel = 0;
  status.enableTemperature = false;
  const auto writtenStatus = Written(5, 5, ConfigType::StatusConfig);
  ASSERT_TRUE(writtenStatus);
  EXPECT_EQ(Bytes(*writtenStatus), Bytes(status)) << writtenStatus->ToString();

  EXPECT_EQ(questions.size(), 5u);
  Settle();
  EXPECT_EQ(LevelFour(), 0u) << testing::PrintToString(statuses);
}

TEST_F(SensorConfigExpertNodePages, TheRadioPageSendsNoChannelTheNodeHasNoItemFor) {
  Open();
  Show(6, "Radio");
  auto* channel = Named<wxChoice>("radio_channel");
  ASSERT_EQ(channel->GetSelection(), wxNOT_FOUND);
  // Refused until a channel is picked: no question, nothing sent.
  Apply();
  EXPECT_EQ(InfoText(), "Invalid radio channel!");
  EXPECT_EQ(channel->GetBackgroundColour(), kRed);
  EXPECT_EQ(questions, Lines{});

  channel->SetStringSelection("20");
  Named<wxComboBox>("radio_transmit_power_dbm")->ChangeValue("-18");
  Apply();
  EXPECT_EQ(InfoText(), "");
  EXPECT_TRUE(Unmarked(channel));
  RadioConfig radio;
  radio.channel = 20;
  radio.nSlots = 64;
  radio.transmitPowerDbm = -18;
  radio.radioChip = 2;
  const auto written = Written(6, 1, ConfigType::RadioConfig);
  ASSERT_TRUE(written);
  EXPECT_EQ(Bytes(*written), Bytes(radio)) << written->ToString();

  // A node the dialog holds no radio record of: asked to request it again.
  EXPECT_FALSE(dialog->GetRadioConfig(99));
  EXPECT_EQ(InfoText(),
            "Unable to determine the radio config version or radio chip. Please request the radio "
            "configuration again.");
  // Only the picked channel reached the node.
  EXPECT_EQ(WrittenCount(Arrived(), 6), 1u);
}

TEST_F(SensorConfigExpertNodePages, TypingAGlobalRateProposesSamplesPerMessage) {
  Open();
  auto* rate = Named<wxComboBox>("global_sampling_rate");
  auto* frame = Named<wxComboBox>("global_frame_size");
  auto* timer = Named<wxChoice>("global_timer_source");
  // First generation, 40 slots at 2000 Hz: 500 Hz fills 10 samples a
  // message, and the fast clock times it.
  timer->SetSelection(1);
  rate->SetValue("500");
  EXPECT_EQ(frame->GetValue(), "10");
  EXPECT_EQ(timer->GetSelection(), 0);
  for (const char* refused : {"0", "70000"}) {
    rate->SetValue(refused);
    EXPECT_EQ(rate->GetBackgroundColour(), kRed) << refused;
    EXPECT_EQ(InfoText(), "Invalid sampling rate value!") << refused;
    EXPECT_EQ(frame->GetValue(), "10") << refused;
  }
  rate->SetValue("100");
  EXPECT_TRUE(Unmarked(rate));
  EXPECT_EQ(InfoText(), "");
  EXPECT_EQ(frame->GetValue(), "2");

  // Second generation, stand-alone, 64 slots at 2000 Hz: 10000 Hz proposes
  // 320, which no record carries; Apply refuses it rather than sending a
  // clamped or wrapped count.
  Show(6, "Global");
  rate = Named<wxComboBox>("global_sampling_rate");
  rate->SetValue("10000");
  EXPECT_EQ(frame->GetValue(), "320");
  Apply();
  EXPECT_EQ(InfoText(), "Invalid samples per message value!\nThe maximum rate (200) is exceeded!");
  EXPECT_EQ(frame->GetBackgroundColour(), kRed);
  EXPECT_EQ(questions, Lines{});
  EXPECT_EQ(WrittenCount(Arrived(), 6), 0u);
  Settle();
  EXPECT_EQ(LevelFour(), 0u) << testing::PrintToString(statuses);
}

TEST_F(SensorConfigExpertNodePages, APageMissingAControlPostsItsLineAndBuildsNothing) {
  auto resources = gui_shell_fixture::StagedResources();
  for (const char* name : {"sensor_settings_global_frame_size", "sensor_settings_radio_nodes",
                           "sensor_settings_ima_values", "sensor_settings_corr_min_history",
                           "sensor_settings_status_interval"}) {
    resources = gui_shell_fixture::WithReplacedText(resources, "ConfigExpert.xrc",
                                                    std::string("\"") + name + "\"",
                                                    std::string("\"") + name + "_gone\"");
  }
  StartExpert(&resources);
  dialog->Show();
  Settle();
  ASSERT_FALSE(dialog->IsConstructing());
  // Even a set holding every record is not shown.
  const VelmoraConfig set = FirstGenerationNode();
  EXPECT_FALSE(dialog->UseGlobalConfig(set));
  EXPECT_FALSE(dialog->GetGlobalConfig(5));
  wxCommandEvent typed(wxEVT_TEXT);
  typed.SetString("500");
  dialog->OnChangeSamplingRate(typed);
  EXPECT_FALSE(dialog->UseRadioConfig(set));
  EXPECT_FALSE(dialog->GetRadioConfig(5));
  EXPECT_FALSE(dialog->UseIMAConfig(set));
  EXPECT_FALSE(dialog->GetIMAConfig(5));
  EXPECT_FALSE(dialog->UseCorrelationConfig(set));
  EXPECT_FALSE(dialog->GetCorrelationConfig());
  EXPECT_FALSE(dialog->UseStatusConfig(set));
  EXPECT_FALSE(dialog->GetStatusConfig(5));
  Settle();
  // The construction's tooltips name each missing control once.
  EXPECT_EQ(statuses,
            (Lines{"4 SensorConfig: SetTooltip sensor_settings_global_frame_size is nullptr!",
                   "4 SensorConfig: SetTooltip sensor_settings_radio_nodes is nullptr!",
                   "4 SensorConfig: SetTooltip sensor_settings_ima_values is nullptr!",
                   "4 SensorConfig: SetTooltip sensor_settings_corr_min_history is nullptr!",
                   "4 SensorConfig: SetTooltip sensor_settings_status_interval is nullptr!",
                   "4 SensorConfig: UseGlobalConfig resource unavailable",
                   "4 SensorConfig: GetGlobalConfig resource unavailable",
                   "4 SensorConfig: OnChangeSamplingRate resource unavailable",
                   "4 SensorConfig: UseRadioConfig resource unavailable",
                   "4 SensorConfig: GetRadioConfig resource unavailable",
                   "4 SensorConfig: UseIMAConfig resource unavailable",
                   "4 SensorConfig: GetIMAConfig resource unavailable",
                   "4 SensorConfig: UseCorrelationConfig resource unavailable",
                   "4 SensorConfig: GetCorrelationConfig resource unavailable",
                   "4 SensorConfig: UseStatusConfig resource unavailable",
                   "4 SensorConfig: GetStatusConfig resource unavailable"}));
  dialog->Hide();
}

}  // namespace velmora::sensor_config_expert_node_pages_test
