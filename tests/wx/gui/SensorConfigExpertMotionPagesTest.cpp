// The expert sensor dialog's accelerometer, compass and gyroscope pages as
// the program builds them: node 5 behind the simulated gateway reports its
// legacy records or triple-axis entries over the pseudo-terminal, the tree
// fills a page, the page's Gets build the records, and Apply sends them to
// the node, which decodes what it received. Questions are answered by a
// Prompter script.

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/infobar.h>
#include <wx/panel.h>

#include <stdexcept>

#include "data/config/ADC2Config.h"
#include "data/config/AccelConfig.h"
#include "data/config/AccelExtConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/SensorSpecificSettings.h"
#include "data/config/TripleAxisConfig.h"
#include "wx/Prompter.h"
#include "wx/gui/SensorConfigExpertShell.h"

namespace velmora::sensor_config_expert_motion_pages_test {

using namespace sensor_config_expert_shell;
using State = test::SimulatedGateway::State;
using Records = std::vector<std::shared_ptr<AbstractConfig>>;

using gui_shell_fixture::kOrange;
using gui_shell_fixture::kRed;
const wxString kAccel = "sensor_settings_accel_";
const wxString kCompass = "sensor_settings_compass_";
const wxString kGyro = "sensor_settings_gyro_";
// Book pages of the three panels.
constexpr int kAccelPage = 3;
constexpr int kCompassPage = 4;
constexpr int kGyroPage = 5;
const std::string kAccelUnknown =
    "Unable to determine the hardware type of the accelerometer.\n"
    "Please request the accelerometer configuration again.";
const std::string kCompassUnknown =
    "Unable to determine the hardware type of the compass.\n"
    "Please request the compass configuration again.";

VelmoraConfig Set(Records records) {
  VelmoraConfig set;
  for (auto& record : records) set.AddConfig(std::move(record));
  return set;
}

std::shared_ptr<GlobalSamplingConfig> Sampling(uint16_t freq) {
  auto record = std::make_shared<GlobalSamplingConfig>();
  record->freq = freq;
  return record;
}

std::shared_ptr<TripleAxisConfig> Entry(uint8_t sensor, uint16_t sensitivity, uint8_t channel,
                                        std::shared_ptr<SpecificSensorSettings> settings) {
  auto entry = std::make_shared<TripleAxisConfig>(sensor, 0, 0);
  entry->sensitivity = sensitivity;
  entry->samplingChannel = channel;
  entry->instanceMask = 1;
  entry->specificSensorSettings = std::move(settings);
  return entry;
}

std::shared_ptr<GenericSensorConfig> Block(std::vector<std::shared_ptr<TripleAxisConfig>> entries) {
  auto block = std::make_shared<GenericSensorConfig>(ConfigType::TripleAxisConfig);
  for (auto& entry : entries) block->axisConfigs.push_back(std::move(entry));
  return block;
}

// Default settings of the sensor's kind.
std::shared_ptr<SpecificSensorSettings> SettingsFor(uint8_t sensor) {
  switch (sensor) {
    case 0: return std::make_shared<AccelSpecificSettings>();
    case 2: return std::make_shared<CompassSpecificSettings>();
    default: return std::make_shared<GyroSpecificSettings>();
  }
}

template <class Settings>
std::shared_ptr<Settings> Mode(uint32_t Settings::*field, uint32_t mode) {
  auto settings = std::make_shared<Settings>();
  (*settings).*field = mode;
  return settings;
}

class SensorConfigExpertMotionPages : public SensorConfigExpertShell {
protected:
  void SetUp() override {
    SensorConfigExpertShell::SetUp();
    ScriptQuestions();
  }

  // Node 5 reports the records (node 6 the status node, node 7 with `third`
  // the shell's accelerometer node); node 5 is shown, the gateway answers.
  void Open(Records records, bool third = false) {
    motionSet = Set(std::move(records));
    StartExpert();
    dialog->Show();
    OpenNodes(third);
    // The accelerometer's Use as the dialog registers it; the shell's
    // journal stands in for it.
    dialog->PageOperations().accel.use = [d = dialog](const VelmoraConfig& set) {
      return d->UseAccelConfig(set);
    };
    ASSERT_TRUE(dialog->SelectNode(5));
    Settle();
    statuses.clear();
    gateway.SetSilent(false);
  }
  void Show(const wxString& item) {
    ClickItem(item);
    Settle();
  }
  const VelmoraConfig& Current() { return dialog->Store().Current(port)[5]; }

  template <class T>
  T* Named(const wxString& name) const {
    return dynamic_cast<T*>(dialog->FindWindow(wxXmlResource::GetXRCID(name)));
  }
  wxComboBox* Field(const wxString& name) const { return Named<wxComboBox>(name); }
  wxChoice* Choice(const wxString& name) const { return Named<wxChoice>(name); }
  bool Shown(const wxString& name) const {
    const wxWindow* control = dialog->FindWindow(wxXmlResource::GetXRCID(name));
    return control && control->IsShown();
  }
  static std::vector<std::string> Items(const wxChoice* choice) {
    std::vector<std::string> items;
    for (unsigned i = 0; i < choice->GetCount(); ++i) items.push_back(Text(choice->GetString(i)));
    return items;
  }
  // As the user clicks: the box changes and its handler runs.
  void Tick(const wxString& name, bool on) {
    auto* box = Named<wxCheckBox>(name);
    ASSERT_NE(box, nullptr) << name;
    box->SetValue(on);
    wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
    click.SetInt(on ? 1 : 0);
    click.SetEventObject(box);
    box->GetEventHandler()->ProcessEvent(click);
  }
  void Choose(const wxString& name, const wxString& label) {
    wxChoice* choice = Choice(name);
    ASSERT_NE(choice, nullptr) << name;
    ASSERT_TRUE(choice->SetStringSelection(label)) << label;
    wxCommandEvent chosen(wxEVT_CHOICE, choice->GetId());
    chosen.SetInt(choice->GetSelection());
    chosen.SetString(label);
    chosen.SetEventObject(choice);
    choice->GetEventHandler()->ProcessEvent(chosen);
  }
  // The info bar's text; empty while it is hidden.
  // A read without faults hides the bar unless a message is kept.
  void QuietHide() {
    wxCommandEvent hide;
    dialog->OnInfoBarHide(hide);
  }
  void HideButton() {
    wxCommandEvent hide(wxEVT_BUTTON, SensorConfigDialog::kHideButtonId);
    dialog->OnInfoBarHide(hide);
  }
  // Apply pressed for the checked node 5, answered Yes; the sets node 5
  // received once `count` have arrived.
  std::vector<VelmoraConfig> Apply(size_t count) {
    auto* apply = Control<wxButton>("sensor_settings_apply");
    wxCommandEvent click(wxEVT_BUTTON, apply->GetId());
    click.SetEventObject(apply);
    apply->GetEventHandler()->ProcessEvent(click);
    EXPECT_TRUE(gateway.WaitFor([count](const State& state) {
      const auto it = state.configsWritten.find(5);
      return it != state.configsWritten.end() && it->second.size() >= count;
    })) << count;
    return gateway.Snapshot().configsWritten[5];
  }
  // The library keeps asking node 5 at times of its own (again for what it
  // was written, and for the types it lacks), and every answer refreshes
  // the dialog's set. Once the answers to what it asked are in, the nodes
  // fall silent: a set the test hands the dialog afterwards stays.
  void Quieten() { AnswersIn(); }
  template <class Record>
  static std::shared_ptr<Record> As(const ExpertRecord& record) {
    return std::dynamic_pointer_cast<Record>(record);
  }
  // The triple-axis entry a Get built: the block's one entry.
  static std::shared_ptr<TripleAxisConfig> EntryOf(const ExpertRecord& record) {
    const auto block = As<GenericSensorConfig>(record);
    if (!block || block->axisConfigs.size() != 1) return nullptr;
    return std::dynamic_pointer_cast<TripleAxisConfig>(block->axisConfigs.front());
  }
  template <class Settings>
  static const Settings* SettingsOf(const std::shared_ptr<TripleAxisConfig>& entry) {
    return entry ? dynamic_cast<const Settings*>(entry->specificSensorSettings.get()) : nullptr;
  }
};

TEST_F(SensorConfigExpertMotionPages, TheGyroscopePageShowsTheLegacyRecordAndSendsItBack) {
  auto gyro = std::make_shared<GyroConfig>();
  gyro->fullscale = false;
  gyro->rateDivider = 0;  // a divider of 256
  gyro->filter = 3;
  gyro->offsetX = 14;
  Open({Sampling(100), std::make_shared<RadioConfig>(), gyro});
  ASSERT_EQ(Current().GetGyroConfig().rateDivider, 0);
  Show("Gyroscope");
  EXPECT_EQ(Book()->GetSelection(), kGyroPage);
  EXPECT_EQ(Field(kGyro + "rate")->GetValue(), "256");
  EXPECT_EQ(Items(Choice(kGyro + "range")), std::vector<std::string>{"2000"});
  // Without full scale the range stays unselected.
  EXPECT_EQ(Choice(kGyro + "range")->GetSelection(), wxNOT_FOUND);
  EXPECT_EQ(Choice(kGyro + "filter")->GetSelection(), 3);
  // One raw step of 1 / 14.375 deg/s.
  EXPECT_EQ(Field(kGyro + "offset_X")->GetValue(), "0.97391");
  EXPECT_TRUE(Shown(kGyro + "filter") && Shown(kGyro + "rate_text"));
  EXPECT_FALSE(Shown(kGyro + "mode") || Shown(kGyro + "axes_X") || Shown(kGyro + "temp_comp"));
  EXPECT_FALSE(Shown(kGyro + "ext_panel"));
  Screenshot("sensor-config-expert-gyroscope");

  // Sent unedited, the node gets the record back as it reported it.
  std::vector<VelmoraConfig> written = Apply(1);
  ASSERT_EQ(written.size(), 1u);
  ASSERT_TRUE(written[0].HasConfig(ConfigType::GyroConfig));
  EXPECT_FALSE(written[0].GetGyroConfig().fullscale);
  EXPECT_EQ(written[0].GetGyroConfig().rateDivider, 0);
  EXPECT_EQ(written[0].GetGyroConfig().filter, 3u);
  EXPECT_EQ(questions.size(), 1u);

  // Dividers outside 1 to 256: red, the line, no record.
  for (const char* refused : {"0", "257", "12.5"}) {
    Field(kGyro + "rate")->ChangeValue(refused);
    EXPECT_EQ(dialog->GetGyroConfig(5), nullptr) << refused;
    EXPECT_EQ(InfoText(), "Invalid gyroscope divider value.") << refused;
    EXPECT_EQ(Field(kGyro + "rate")->GetBackgroundColour(), kRed) << refused;
  }
  Field(kGyro + "rate")->ChangeValue("255");
  auto read = As<GyroConfig>(dialog->GetGyroConfig(5));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->rateDivider, 255);
  EXPECT_NE(Field(kGyro + "rate")->GetBackgroundColour(), kRed);
  EXPECT_EQ(InfoText(), "");

  // No filter chosen: the node's stays; the range chosen sets full scale.
  Choice(kGyro + "filter")->SetSelection(wxNOT_FOUND);
  Choice(kGyro + "range")->SetSelection(0);
  read = As<GyroConfig>(dialog->GetGyroConfig(5));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->filter, 3u);
  EXPECT_TRUE(read->fullscale);

  // Offsets only: the limit is 32768 steps, 2279.513043478261 deg/s.
  Tick(kGyro + "adjust_scaling", false);
  Tick(kGyro + "adjust_offset", true);
  Field(kGyro + "offset_X")->ChangeValue("2279.5");
  Field(kGyro + "offset_Y")->ChangeValue("1.0");
  Field(kGyro + "offset_Z")->ChangeValue("-1.0");
  read = As<GyroConfig>(dialog->GetGyroConfig(5));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->offsetX, 32767);
  EXPECT_EQ(read->offsetY, 14);
  EXPECT_EQ(read->offsetZ, -14);
  EXPECT_TRUE(read->adoptOffset);
  EXPECT_FALSE(read->adoptScale);
  EXPECT_EQ(read->scaleX, 1.0f);
  EXPECT_EQ(read->scaleZ, 1.0f);
  Field(kGyro + "offset_X")->ChangeValue("2279.52");
  EXPECT_EQ(dialog->GetGyroConfig(5), nullptr);
  EXPECT_EQ(InfoText(),
            "Invalid X-axis offset! The allowed range is \xC2\xB1"
            "2279.51.");
  EXPECT_EQ(Field(kGyro + "offset_X")->GetBackgroundColour(), kRed);
  Settle();
  EXPECT_EQ(LevelFour(), 0u) << testing::PrintToString(statuses);
  EXPECT_EQ(ToolkitMessages(), std::vector<wxString>{});
}

TEST_F(SensorConfigExpertMotionPages, TheAccelerometerChoicesFollowTheHardwareTypeOfEachNode) {
  auto type1 = std::make_shared<AccelConfig>();
  type1->hardwareType = 1;
  type1->hardwareScale1 = 3;
  type1->hardwareRate1 = 15;
  Open({Sampling(100), std::make_shared<RadioConfig>(), type1}, true);
  Show("Accelerometer");
  EXPECT_EQ(Book()->GetSelection(), kAccelPage);
  wxChoice* range = Choice(kAccel + "range");
  wxChoice* rate = Choice(kAccel + "rate");
  EXPECT_EQ(Items(range), (std::vector<std::string>{"2", "4", "8", "16"}));
  EXPECT_EQ(range->GetStringSelection(), "16");
  EXPECT_EQ(rate->GetCount(), 20u);
  EXPECT_EQ(rate->GetStringSelection(), "400 (LP)");
  EXPECT_FALSE(Shown(kAccel + "ext_panel"));
  EXPECT_TRUE(Shown(kAccel + "rate_text"));
  EXPECT_FALSE(Shown(kAccel + "mode") || Shown(kAccel + "hpf") || Shown(kAccel + "axes_text"));
  EXPECT_EQ(Named<wxStaticText>(kAccel + "title")->GetLabel(), "Accelerometer Settings");
  Screenshot("sensor-config-expert-accelerometer");

  // Type 0's lists hold neither index: the first items are selected.
  dialog->LoadAccelType(0);
  EXPECT_EQ(Items(rate), (std::vector<std::string>{"40", "160", "640", "2560"}));
  EXPECT_EQ(rate->GetSelection(), 0);
  EXPECT_EQ(range->GetStringSelection(), "2");

  // Node 7 reports type 0 at full scale, rate index 2.
  ClickNode(7);
  Settle();
  EXPECT_EQ(Selected(), "Accelerometer");
  EXPECT_EQ(range->GetStringSelection(), "6");
  EXPECT_EQ(rate->GetSelection(), 2);
  range->SetStringSelection("2");
  auto read = As<AccelConfig>(dialog->GetAccelConfig(7));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->hardwareType, 0);
  EXPECT_FALSE(read->hardwareScale0);
  EXPECT_EQ(read->hardwareRate0, 2);

  // Node 6 reported no accelerometer: nothing is built.
  EXPECT_EQ(dialog->GetAccelConfig(6), nullptr);
  EXPECT_EQ(InfoText(), kAccelUnknown);

  // Node 5 again, sent unedited.
  ASSERT_TRUE(dialog->SelectNode(5));
  Settle();
  const std::vector<VelmoraConfig> written = Apply(1);
  ASSERT_TRUE(written[0].HasConfig(ConfigType::AccelConfig));
  const AccelConfig& sent = written[0].GetAccelConfig();
  EXPECT_EQ(sent.hardwareType, 1);
  EXPECT_EQ(sent.hardwareScale1, 3);
  EXPECT_EQ(sent.hardwareRate1, 15);
  Settle();
  EXPECT_EQ(LevelFour(), 0u) << testing::PrintToString(statuses);
  EXPECT_EQ(ToolkitMessages(), std::vector<wxString>{});
}

TEST_F(SensorConfigExpertMotionPages, TheExtendedAccelerometerChecksItsFieldsAndItsChannel) {
  auto ext = std::make_shared<AccelConfigExt>();
  ext->instance = 2;
  ext->samplingChannel = 7;
  ext->channelPositionMask = 5;
  ext->hardwareScale1 = 1;
  ext->hardwareRate1 = 10;
  auto analog = std::make_shared<ADC2Config>();
  ADCGroupDescriptor group;
  group.samplingChannel = 5;
  analog->groups.push_back(group);
  Open({Sampling(100), std::make_shared<RadioConfig>(), ext, analog});
  const ChannelMap channels = Current().GetChannelMap();
  ASSERT_EQ(channels.count(0), 0u);
  ASSERT_EQ(channels.at(5).configType, ConfigType::ADC2Config);
  ASSERT_EQ(channels.at(7).configType, ConfigType::AccelConfigExt);
  Show("Accelerometer");
  EXPECT_TRUE(Shown(kAccel + "ext_panel"));
  EXPECT_TRUE(Shown(kAccel + "ext_value_mask") && Shown(kAccel + "ext_value_mask_text"));
  const struct {
    const char* name;
    const char* shown;
  } shown[] = {{"ext_instance_mask", "2"},
               {"ext_value_mask", "5"},
               {"ext_word_size", "16"},
               {"ext_channel", "7"}};
  for (const auto& s : shown) EXPECT_EQ(Field(kAccel + s.name)->GetValue(), s.shown) << s.name;
  EXPECT_TRUE(Field(kAccel + "ext_channel")->IsEnabled());
  EXPECT_EQ(Choice(kAccel + "range")->GetStringSelection(), "4");
  Screenshot("sensor-config-expert-accelerometer-extended");

  // Word sizes: whole bytes up to 32 bits.
  for (const char* refused : {"0", "12", "33", "40"}) {
    Field(kAccel + "ext_word_size")->ChangeValue(refused);
    EXPECT_EQ(dialog->GetAccelConfigExt(5), nullptr) << refused;
    EXPECT_EQ(InfoText(), "Invalid word size!") << refused;
    EXPECT_EQ(Field(kAccel + "ext_word_size")->GetBackgroundColour(), kRed) << refused;
  }
  Field(kAccel + "ext_word_size")->ChangeValue("24");
  auto read = As<AccelConfigExt>(dialog->GetAccelConfigExt(5));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->wordSize, 24);
  EXPECT_EQ(read->instance, 2);
  EXPECT_EQ(read->samplingChannel, 7);  // its own channel: no message
  EXPECT_EQ(read->channelPositionMask, 5);
  EXPECT_EQ(read->hardwareType, 1);
  EXPECT_EQ(read->hardwareScale1, 1);
  EXPECT_EQ(InfoText(), "");

  // Instance 256 and value mask -1: both lines, no record.
  Field(kAccel + "ext_instance_mask")->ChangeValue("256");
  Field(kAccel + "ext_value_mask")->ChangeValue("-1");
  EXPECT_EQ(dialog->GetAccelConfigExt(5), nullptr);
  EXPECT_EQ(InfoText(), "Invalid instance mask!\nInvalid value bitmask!");
  Field(kAccel + "ext_instance_mask")->ChangeValue("3");
  Field(kAccel + "ext_value_mask")->ChangeValue("7");

  // The analog inputs' channel: channel 0 is used instead, as a warning that
  // stays; the field keeps what was typed.
  Field(kAccel + "ext_channel")->ChangeValue("5");
  read = As<AccelConfigExt>(dialog->GetAccelConfigExt(5));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->samplingChannel, 0);
  EXPECT_EQ(read->instance, 3);
  EXPECT_EQ(Field(kAccel + "ext_channel")->GetValue(), "5");
  EXPECT_EQ(Field(kAccel + "ext_channel")->GetBackgroundColour(), kOrange);
  EXPECT_EQ(InfoText(), "Channel 5 is in use: using channel 0.");
  QuietHide();
  EXPECT_EQ(InfoText(), "Channel 5 is in use: using channel 0.");
  HideButton();
  EXPECT_EQ(InfoText(), "");

  // Sent: the node gets the extended record with the moved channel.
  std::vector<VelmoraConfig> written = Apply(1);
  ASSERT_TRUE(written[0].HasConfig(ConfigType::AccelConfigExt));
  EXPECT_EQ(written[0].GetAccelConfigExt().samplingChannel, 0);
  EXPECT_EQ(written[0].GetAccelConfigExt().wordSize, 24);
  EXPECT_EQ(written[0].GetAccelConfigExt().instance, 3);
  Quieten();

  // A node the dialog holds nothing of: the channel is not checked, but its
  // hardware type is unknown.
  EXPECT_EQ(dialog->GetAccelConfigExt(99), nullptr);
  EXPECT_EQ(InfoText(), kAccelUnknown);
  EXPECT_NE(Field(kAccel + "ext_channel")->GetBackgroundColour(), kOrange);

  // Every channel taken by the analog inputs, the accelerometer on its
  // legacy channel: no channel is left, and the field on 255 is disabled.
  auto full = std::make_shared<ADC2Config>();
  for (uint32_t n = 0; n < 256; ++n) {
    ADCGroupDescriptor taken;
    taken.samplingChannel = static_cast<uint8_t>(n);
    full->groups.push_back(taken);
  }
  auto legacy = std::make_shared<AccelConfigExt>(*ext);
  legacy->samplingChannel = 255;
  dialog->ConfigUpdate(port, 5, std::make_shared<VelmoraConfig>(Set({legacy, full})));
  Settle();
  ASSERT_EQ(Current().GetChannelMap().size(), 256u);
  ASSERT_EQ(Current().GetChannelMap().at(255).configType, ConfigType::ADC2Config);
  EXPECT_EQ(Field(kAccel + "ext_channel")->GetValue(), "255");
  EXPECT_FALSE(Field(kAccel + "ext_channel")->IsEnabled());
  Field(kAccel + "ext_channel")->ChangeValue("5");
  EXPECT_EQ(dialog->GetAccelConfigExt(5), nullptr);
  EXPECT_EQ(InfoText(), "Channel 5 is in use: no free channel available!");
  EXPECT_EQ(Field(kAccel + "ext_channel")->GetBackgroundColour(), kRed);
  Settle();
  EXPECT_EQ(LevelFour(), 0u) << testing::PrintToString(statuses);
  EXPECT_EQ(ToolkitMessages(), std::vector<wxString>{});
}

TEST_F(SensorConfigExpertMotionPages, TheCompassPageShowsItsTypesChoicesAndRefusesAnUnknownType) {
  auto compass = std::make_shared<CompassConfig>();
  compass->hardwareType = 0;
  compass->hardwareRate = 4;
  compass->hardwareGain = 5;
  Open({Sampling(100), std::make_shared<RadioConfig>(), compass});
  Show("Compass");
  EXPECT_EQ(Book()->GetSelection(), kCompassPage);
  EXPECT_EQ(Choice(kCompass + "range")->GetStringSelection(), "3.8");
  EXPECT_EQ(Choice(kCompass + "rate")->GetStringSelection(), "10");
  EXPECT_EQ(Choice(kCompass + "rate")->GetCount(), 7u);
  EXPECT_FALSE(Shown(kCompass + "ext_panel"));
  EXPECT_FALSE(Shown(kCompass + "mode"));
  Screenshot("sensor-config-expert-compass");
  Choice(kCompass + "rate")->SetSelection(6);
  const std::vector<VelmoraConfig> written = Apply(1);
  ASSERT_TRUE(written[0].HasConfig(ConfigType::CompassConfig));
  EXPECT_EQ(written[0].GetCompassConfig().hardwareType, 0);
  EXPECT_EQ(written[0].GetCompassConfig().hardwareRate, 6);
  EXPECT_EQ(written[0].GetCompassConfig().hardwareGain, 5);
  Quieten();

  // A type the wire carries but no table describes: neither shown nor
  // built, and the user is asked to request it again.
  auto unknown = std::make_shared<CompassConfig>(*compass);
  unknown->hardwareType = 2;
  dialog->ConfigUpdate(port, 5, std::make_shared<VelmoraConfig>(Set({unknown})));
  Settle();
  EXPECT_EQ(Book()->GetSelection(), 0);
  EXPECT_EQ(InfoText(), kCompassUnknown);
  HideButton();
  EXPECT_EQ(dialog->GetCompassConfig(5), nullptr);
  EXPECT_EQ(InfoText(), kCompassUnknown);
  Settle();
  EXPECT_EQ(LevelFour(), 0u) << testing::PrintToString(statuses);
  EXPECT_EQ(ToolkitMessages(), std::vector<wxString>{});
  for (const std::string& status : statuses) EXPECT_EQ(status.find("Exception"), std::string::npos);
}

// Node 5's triple-axis entries: an accelerometer in wake-on-motion at 16 g,
// the first gyroscope in temperature compensation without its correction,
// the compass in self-test, the high-g accelerometer in wake-on-motion with
// its filter, a second gyroscope at 2000 deg/s with a kept scale.
Records TripleAxisNode() {
  auto highG = std::make_shared<AccelHighGSpecificSettings>();
  highG->ahgSensorMode = 3;
  highG->ahgEnableHPF = true;
  highG->ahgHPF = 3;
  highG->ahgRestoreCalibration = true;
  auto firstGyro = Mode(&GyroSpecificSettings::gSensorMode, 4);
  firstGyro->gTempCompensation = false;
  auto secondGyro = Mode(&GyroSpecificSettings::gSensorMode, 0);
  secondGyro->gTempCompensation = false;
  auto accel = Entry(0, 16, 1, Mode(&AccelSpecificSettings::aSensorMode, 3));
  accel->wakeupFromLowPower = true;
  auto gyro = Entry(6, 2000, 6, secondGyro);
  gyro->scale1 = 1.5f;
  return {Sampling(100), std::make_shared<RadioConfig>(),
          Block({accel, Entry(1, 2000, 2, firstGyro),
                 Entry(2, 49, 3, Mode(&CompassSpecificSettings::cSensorMode, 2)),
                 Entry(3, 400, 4, highG), gyro})};
}

TEST_F(SensorConfigExpertMotionPages, ATripleAxisEntryShowsItsSensorsChoicesAndControls) {
  Open(TripleAxisNode());
  Show("Accelerometer");
  EXPECT_EQ(Book()->GetSelection(), kAccelPage);
  EXPECT_EQ(Named<wxStaticText>(kAccel + "title")->GetLabel(), "Accelerometer Settings | MPU9250");
  EXPECT_EQ(Items(Choice(kAccel + "range")), (std::vector<std::string>{"2", "4", "8", "16"}));
  EXPECT_EQ(Choice(kAccel + "range")->GetStringSelection(), "16");
  EXPECT_EQ(Choice(kAccel + "mode")->GetStringSelection(), "Wake-On-Motion");
  EXPECT_TRUE(Shown(kAccel + "mode") && Shown(kAccel + "axes_X") && Shown(kAccel + "ext_panel"));
  EXPECT_FALSE(Shown(kAccel + "rate") || Shown(kAccel + "rate_text"));
  EXPECT_FALSE(Shown(kAccel + "hpf") || Shown(kAccel + "force_calibration"));
  // The sampler's extension: the mask in binary, no value mask.
  EXPECT_EQ(Field(kAccel + "ext_instance_mask")->GetValue(), "00000001");
  EXPECT_EQ(Field(kAccel + "ext_channel")->GetValue(), "1");
  EXPECT_FALSE(Shown(kAccel + "ext_value_mask"));
  Screenshot("sensor-config-expert-triple-axis-accelerometer");

  // The range shown for a sensitivity the list does not hold.
  const struct {
    uint8_t sensor;
    uint16_t sensitivity;
    const char* shown;
  } ranges[] = {{0, 3, "2"},     {0, 20, "16"},     {0, 1, "2"},  {0, 8, "8"},   {6, 31, "31.25"},
                {6, 62, "62.5"}, {6, 15, "15.625"}, {2, 0, "49"}, {2, 100, "49"}};
  for (const auto& r : ranges) {
    const VelmoraConfig shown =
        Set({Sampling(100), Block({Entry(r.sensor, r.sensitivity, 1, SettingsFor(r.sensor))})});
    ASSERT_TRUE(dialog->UseTripleAxisConfig(shown, r.sensor)) << r.sensitivity;
    const wxString prefix = r.sensor == 0 ? kAccel : r.sensor == 6 ? kGyro : kCompass;
    EXPECT_EQ(Choice(prefix + "range")->GetStringSelection(), r.shown)
        << int{r.sensor} << " " << r.sensitivity;
  }
  // Sensor 6's fractional ranges are read back as their codes.
  for (const auto& [label, code] : {std::pair{"31.25", 31}, std::pair{"62.5", 62}}) {
    Choice(kGyro + "range")->SetStringSelection(label);
    const auto entry = EntryOf(dialog->GetTripleAxisConfig(5, 6));
    ASSERT_NE(entry, nullptr) << label;
    EXPECT_EQ(entry->sensitivity, code) << label;
  }

  // The compass: its one range, any mode but normal as self-test.
  Show("Compass");
  EXPECT_EQ(Items(Choice(kCompass + "range")), std::vector<std::string>{"49"});
  EXPECT_EQ(Choice(kCompass + "mode")->GetStringSelection(), "Self-Test");
  EXPECT_EQ(Named<wxStaticText>(kCompass + "title")->GetLabel(), "Compass Settings | AK8963");
  // The high-g accelerometer: its filter controls come with it.
  Show("Accelerometer (High G)");
  EXPECT_EQ(Named<wxStaticText>(kAccel + "title")->GetLabel(),
            "Accelerometer Settings | H3LIS331DL");
  EXPECT_EQ(Items(Choice(kAccel + "mode")),
            (std::vector<std::string>{"Normal", "Low-Power", "Wake-On-Motion"}));
  EXPECT_EQ(Choice(kAccel + "mode")->GetStringSelection(), "Wake-On-Motion");
  EXPECT_TRUE(Shown(kAccel + "hpf") && Shown(kAccel + "hpf_freq_text"));
  EXPECT_TRUE(Named<wxCheckBox>(kAccel + "hpf")->GetValue());
  EXPECT_EQ(Choice(kAccel + "hpf_freq")->GetStringSelection(), "Fs/192");
  EXPECT_TRUE(Named<wxCheckBox>(kAccel + "force_calibration")->GetValue());
  Screenshot("sensor-config-expert-triple-axis-high-g");
  // The first gyroscope's temperature compensation, shown only for it.
  Show("Gyroscope");
  EXPECT_EQ(Named<wxStaticText>(kGyro + "title")->GetLabel(), "Gyroscope Settings | MPU9250");
  EXPECT_TRUE(Shown(kGyro + "temp_comp") && Shown(kGyro + "temp_comp_text"));
  EXPECT_FALSE(Named<wxCheckBox>(kGyro + "temp_comp")->GetValue());
  EXPECT_EQ(Choice(kGyro + "mode")->GetStringSelection(), "Temp. Comp.");
  EXPECT_FALSE(Shown(kGyro + "filter") || Shown(kGyro + "rate"));
  ASSERT_TRUE(dialog->UseTripleAxisConfig(Current(), 6));
  EXPECT_FALSE(Shown(kGyro + "temp_comp") || Shown(kGyro + "temp_comp_text"));
  EXPECT_EQ(Named<wxStaticText>(kGyro + "title")->GetLabel(), "Gyroscope Settings | ICM42605");

  // Sensor 4 has no page: empty choices, nothing shown or built.
  dialog->LoadTripleAxisType(4, kAccel);
  EXPECT_EQ(Choice(kAccel + "range")->GetCount(), 0u);
  EXPECT_FALSE(Choice(kAccel + "range")->IsEnabled());
  EXPECT_FALSE(Choice(kAccel + "mode")->IsEnabled());
  const VelmoraConfig four = Set({Sampling(100), Block({Entry(4, 1, 9, nullptr)})});
  EXPECT_FALSE(dialog->UseTripleAxisConfig(four, 4));
  EXPECT_EQ(dialog->GetTripleAxisConfig(5, 4), nullptr);

  // A legacy record shown after an entry drops the chip from the title.
  ASSERT_TRUE(dialog->UseAccelConfig(Set({Sampling(100), std::make_shared<AccelConfig>()})));
  EXPECT_EQ(Named<wxStaticText>(kAccel + "title")->GetLabel(), "Accelerometer Settings");
  EXPECT_TRUE(Shown(kAccel + "rate"));
  EXPECT_FALSE(Shown(kAccel + "mode") || Shown(kAccel + "ext_panel"));
  Settle();
  EXPECT_EQ(LevelFour(), 0u) << testing::PrintToString(statuses);
  EXPECT_EQ(ToolkitMessages(), std::vector<wxString>{});
}

TEST_F(SensorConfigExpertMotionPages, TripleAxisScalesAndOffsetsAreLimitedByTheSensorsRange) {
  Open(TripleAxisNode());
  Show("Gyroscope");
  // The second gyroscope at 2000 deg/s: one step is 2000 / 32768 exactly.
  ASSERT_TRUE(dialog->UseTripleAxisConfig(Current(), 6));
  EXPECT_EQ(Choice(kGyro + "range")->GetStringSelection(), "2000");
  // Scales unchecked: the node's stay.
  auto entry = EntryOf(dialog->GetTripleAxisConfig(5, 6));
  ASSERT_NE(entry, nullptr);
  EXPECT_FALSE(entry->adoptScale);
  EXPECT_EQ(entry->scale1, 1.5f);

  Tick(kGyro + "adjust_scaling", true);
  Field(kGyro + "scaling_X")->ChangeValue("7.99999");
  Field(kGyro + "scaling_Y")->ChangeValue("-7.99999");
  Field(kGyro + "scaling_Z")->ChangeValue("1");
  entry = EntryOf(dialog->GetTripleAxisConfig(5, 6));
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->adoptScale);
  EXPECT_EQ(entry->scale1, 7.99999f);
  EXPECT_EQ(entry->scale2, -7.99999f);
  for (const char* refused : {"8", "-8"}) {
    Field(kGyro + "scaling_X")->ChangeValue(refused);
    EXPECT_EQ(dialog->GetTripleAxisConfig(5, 6), nullptr) << refused;
    EXPECT_EQ(InfoText(),
              "Invalid X-axis scale! The allowed range is \xC2\xB1"
              "8.00.")
        << refused;
    EXPECT_EQ(Field(kGyro + "scaling_X")->GetBackgroundColour(), kRed) << refused;
  }
  Field(kGyro + "scaling_X")->ChangeValue("1");

  // Offsets: -2000 is the lowest, 2000 beyond; 1.7 steps are stored as 1.
  Tick(kGyro + "adjust_offset", true);
  Field(kGyro + "offset_X")->ChangeValue("-2000");
  Field(kGyro + "offset_Y")->ChangeValue("0.103759765625");
  Field(kGyro + "offset_Z")->ChangeValue("-0.103759765625");
  entry = EntryOf(dialog->GetTripleAxisConfig(5, 6));
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->adoptOffset);
  EXPECT_EQ(entry->offset1, -32768);
  EXPECT_EQ(entry->offset2, 1);
  EXPECT_EQ(entry->offset3, -1);
  Field(kGyro + "offset_X")->ChangeValue("2000");
  EXPECT_EQ(dialog->GetTripleAxisConfig(5, 6), nullptr);
  EXPECT_EQ(InfoText(),
            "Invalid X-axis offset! The allowed range is \xC2\xB1"
            "2000.00.");
  // The node's entry is left as it was.
  EXPECT_FALSE(Current().GetTripleAxisConfig(6).adoptOffset);
  EXPECT_EQ(Current().GetTripleAxisConfig(6).offset1, 0);
  Settle();
  EXPECT_EQ(LevelFour(), 0u) << testing::PrintToString(statuses);
  EXPECT_EQ(ToolkitMessages(), std::vector<wxString>{});
}

TEST_F(SensorConfigExpertMotionPages, TripleAxisModesAndSettingsAreReadIntoACopyAndSent) {
  Open(TripleAxisNode());
  Show("Accelerometer");
  // Wake-on-motion, which the user cannot pick, reads back as it came.
  auto entry = EntryOf(dialog->GetTripleAxisConfig(5, 0));
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(SettingsOf<AccelSpecificSettings>(entry), nullptr);
  EXPECT_EQ(SettingsOf<AccelSpecificSettings>(entry)->aSensorMode, 3u);
  EXPECT_TRUE(entry->wakeupFromLowPower);
  // Picked by hand it is refused, and the choice returns to its first item.
  Choose(kAccel + "mode", "Low-Power");
  EXPECT_EQ(questions, Lines{});
  Choose(kAccel + "mode", "Wake-On-Motion");
  EXPECT_EQ(questions, Lines{"Not Supported: Not yet supported. In the future this might show a "
                             "pop-up window in which the desired wake-up parameters can be "
                             "provided."});
  EXPECT_EQ(Choice(kAccel + "mode")->GetSelection(), 0);
  Choose(kAccel + "mode", "Self-Test");
  Tick(kAccel + "axes_Y", false);
  entry = EntryOf(dialog->GetTripleAxisConfig(5, 0));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(SettingsOf<AccelSpecificSettings>(entry)->aSensorMode, 2u);
  EXPECT_FALSE(entry->wakeupFromLowPower);
  EXPECT_FALSE(entry->enable2);
  EXPECT_TRUE(entry->enable3);
  // The copy has settings of its own: the node's entry keeps its mode.
  EXPECT_EQ(dynamic_cast<const AccelSpecificSettings&>(
                *Current().GetTripleAxisConfig(0).specificSensorSettings)
                .aSensorMode,
            3u);

  // Applied, the node decodes the edited entry.
  questions.clear();
  std::vector<VelmoraConfig> written = Apply(1);
  ASSERT_TRUE(written[0].HasConfig(ConfigType::TripleAxisConfig, 0,
                                   AxisConfigDescriptorType::Configuration));
  const TripleAxisConfig& sent = written[0].GetTripleAxisConfig(0);
  EXPECT_EQ(sent.sensitivity, 16);
  EXPECT_FALSE(sent.enable2);
  ASSERT_NE(dynamic_cast<const AccelSpecificSettings*>(sent.specificSensorSettings.get()), nullptr);
  EXPECT_EQ(dynamic_cast<const AccelSpecificSettings&>(*sent.specificSensorSettings).aSensorMode,
            2u);
  EXPECT_EQ(questions.size(), 1u);

  // The high-g accelerometer in wake-on-motion, with its filter.
  Show("Accelerometer (High G)");
  entry = EntryOf(dialog->GetTripleAxisConfig(5, 3));
  const auto* highG = SettingsOf<AccelHighGSpecificSettings>(entry);
  ASSERT_NE(highG, nullptr);
  EXPECT_EQ(highG->ahgSensorMode, 3u);
  EXPECT_TRUE(entry->wakeupFromLowPower);
  EXPECT_TRUE(highG->ahgEnableHPF);
  EXPECT_EQ(highG->ahgHPF, 3u);
  EXPECT_TRUE(highG->ahgRestoreCalibration);
  Choose(kAccel + "hpf_freq", "Fs/384");
  Tick(kAccel + "force_calibration", false);
  Choose(kAccel + "mode", "Low-Power");
  entry = EntryOf(dialog->GetTripleAxisConfig(5, 3));
  highG = SettingsOf<AccelHighGSpecificSettings>(entry);
  ASSERT_NE(highG, nullptr);
  EXPECT_EQ(highG->ahgHPF, 4u);
  EXPECT_FALSE(highG->ahgRestoreCalibration);
  EXPECT_EQ(highG->ahgSensorMode, 1u);
  EXPECT_FALSE(entry->wakeupFromLowPower);

  // Gyroscopes: temperature compensation writes 4 and is read only where
  // its box shows; self-test writes 2.
  Show("Gyroscope");
  Choose(kGyro + "mode", "Temp. Comp.");
  Tick(kGyro + "temp_comp", true);
  entry = EntryOf(dialog->GetTripleAxisConfig(5, 1));
  ASSERT_NE(SettingsOf<GyroSpecificSettings>(entry), nullptr);
  EXPECT_EQ(SettingsOf<GyroSpecificSettings>(entry)->gSensorMode, 4u);
  EXPECT_TRUE(SettingsOf<GyroSpecificSettings>(entry)->gTempCompensation);
  ASSERT_TRUE(dialog->UseTripleAxisConfig(Current(), 6));
  Choose(kGyro + "mode", "Self-Test");
  entry = EntryOf(dialog->GetTripleAxisConfig(5, 6));
  ASSERT_NE(SettingsOf<GyroSpecificSettings>(entry), nullptr);
  EXPECT_EQ(SettingsOf<GyroSpecificSettings>(entry)->gSensorMode, 2u);
  EXPECT_FALSE(SettingsOf<GyroSpecificSettings>(entry)->gTempCompensation);
  // The compass: self-test writes 2.
  Show("Compass");
  Choose(kCompass + "mode", "Normal");
  entry = EntryOf(dialog->GetTripleAxisConfig(5, 2));
  ASSERT_NE(SettingsOf<CompassSpecificSettings>(entry), nullptr);
  EXPECT_EQ(SettingsOf<CompassSpecificSettings>(entry)->cSensorMode, 0u);
  Choose(kCompass + "mode", "Self-Test");
  entry = EntryOf(dialog->GetTripleAxisConfig(5, 2));
  EXPECT_EQ(SettingsOf<CompassSpecificSettings>(entry)->cSensorMode, 2u);
  Settle();
  EXPECT_EQ(LevelFour(), 0u) << testing::PrintToString(statuses);
  EXPECT_EQ(ToolkitMessages(), std::vector<wxString>{});
}

TEST_F(SensorConfigExpertMotionPages, SamplerWarningsStayAndAnEntryWithoutSettingsIsRefused) {
  Open(TripleAxisNode());
  Show("Accelerometer");
  // 30 Hz is no divisor of 100: the entry is built, the warning kept.
  Field(kAccel + "sampling_rate")->ChangeValue("30");
  const auto entry = EntryOf(dialog->GetTripleAxisConfig(5, 0));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->mod, 3u);
  const std::string warning = InfoText();
  EXPECT_EQ(
      warning.rfind("Sampling rate is not a divisor of the global sampling rate! Using: 33.33", 0),
      0u)
      << warning;
  QuietHide();
  EXPECT_EQ(InfoText(), warning);
  // A clean read leaves the kept warning up too.
  Field(kAccel + "sampling_rate")->ChangeValue("100");
  ASSERT_NE(dialog->GetTripleAxisConfig(5, 0), nullptr);
  EXPECT_EQ(InfoText(), warning);
  HideButton();
  EXPECT_EQ(InfoText(), "");

  // An entry without specific settings cannot be shown or read as its
  // sensor: the operation stops with a message, the page untouched.
  const std::string message = "TripleAxisConfig of sensor 0 carries no AccelSpecificSettings";
  const VelmoraConfig bare = Set({Sampling(100), Block({Entry(0, 8, 1, nullptr)})});
  const wxString range = Choice(kAccel + "range")->GetStringSelection();
  try {
    dialog->UseTripleAxisConfig(bare, 0);
    ADD_FAILURE() << "shown";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), message);
  }
  EXPECT_EQ(Choice(kAccel + "range")->GetStringSelection(), range);
  // Read from the dialog's set of the node. (A reported entry never lacks
  // them: the library reads settings of the sensor's kind from the mode
  // bits, and a merge copies through the bytes; the set is given its record
  // directly.)
  Show("Global");
  dialog->Store().Current(port)[5].AddConfig(std::make_shared<GenericSensorConfig>(
      bare.GetGenericSensorConfig(ConfigType::TripleAxisConfig)));
  ASSERT_EQ(Current().GetTripleAxisConfig(0).specificSensorSettings, nullptr);
  try {
    dialog->GetTripleAxisConfig(5, 0);
    ADD_FAILURE() << "read";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), message);
  }
  Settle();
  EXPECT_EQ(LevelFour(), 0u) << testing::PrintToString(statuses);
  EXPECT_EQ(ToolkitMessages(), std::vector<wxString>{});
}

}  // namespace velmora::sensor_config_expert_motion_pages_test
