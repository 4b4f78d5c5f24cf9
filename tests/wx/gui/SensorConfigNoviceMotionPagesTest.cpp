// The default-mode sensor dialog's motion, pressure and temperature pages as
// the program builds them: the simulated gateway on the external pipe answers
// with a node's legacy or descriptor records, the tree fills a page, and the
// page's Get members build the records a change or an apply would store.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/collpane.h>
#include <wx/combobox.h>
#include <wx/infobar.h>
#include <wx/simplebook.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/VelmoraConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/AccelExtConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/SensorSpecificSettings.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/StatusConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "dll/CalibrationSettings.h"
#include "dll/Velmora.h"
#include "io/AsyncThread.h"
#include "support/ConnectionKit.h"
#include "support/ManualClock.h"
#include "support/PipeNodeKit.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"
#include "wx/PortInfo.h"
#include "wx/SensorSettingsDialog.h"
#include "wx/VelmoraStudio.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/gui/GuiShellFixture.h"
#include "wx/gui/SensorConfigNoviceShell.h"
#include "wx/sensor/SensorConfigFrame.h"
#include "wx/sensor/SensorConfigRules.h"
#include "wx/sensor/SensorRateRules.h"

namespace velmora::sensor_config_novice_motion_pages_test {

using sensor_config_novice_shell::Lines;

const wxString kAccel = "sensor_settings_novice_accel_";
const wxString kCompass = "sensor_settings_novice_compass_";
const wxString kGyro = "sensor_settings_novice_gyro_";
const wxString kPressure = "sensor_settings_novice_pressure_";
const wxString kTemperature = "sensor_settings_novice_temperature_";
using gui_shell_fixture::kOrange;
using gui_shell_fixture::kRed;
const std::string kPlusMinus = "\xC2\xB1";

VelmoraConfig Set(std::vector<std::shared_ptr<AbstractConfig>> records) {
  VelmoraConfig set;
  for (auto& record : records) set.AddConfig(std::move(record));
  return set;
}

std::shared_ptr<GlobalSamplingConfig> Sampling(uint16_t freq) {
  auto record = std::make_shared<GlobalSamplingConfig>();
  record->freq = freq;
  return record;
}

// The legacy motion node: an accelerometer of type 1 at 2 g with its
// extension record (rate "Reserved", offsets, divider 4), the plain record
// beside it, a gyroscope without full scale and offsets, a compass.
VelmoraConfig LegacySet() {
  auto ext = std::make_shared<AccelConfigExt>();
  ext->hardwareType = 1;
  ext->hardwareScale1 = 0;
  ext->hardwareRate1 = 16;
  ext->offsetX = 100;
  ext->offsetY = -20000;
  ext->offsetZ = 7;
  ext->mod = 4;
  ext->samplingChannel = 0xFF;
  auto plain = std::make_shared<AccelConfig>();
  plain->hardwareType = 0;
  plain->hardwareScale0 = true;
  auto gyro = std::make_shared<GyroConfig>();
  gyro->fullscale = false;
  gyro->offsetX = 100;
  gyro->mod = 2;
  auto compass = std::make_shared<CompassConfig>();
  compass->hardwareGain = 3;
  return Set({Sampling(100), std::make_shared<RadioConfig>(), ext, plain, gyro, compass});
}

std::shared_ptr<TripleAxisConfig> Triple(uint8_t sensor, uint16_t sensitivity, uint8_t channel) {
  auto entry = std::make_shared<TripleAxisConfig>(
      L"TripleAxisConfig --headerRevision=1 --descriptorType=0 --sensorID=" +
      std::to_wstring(sensor));
  entry->instanceMask = 1;
  entry->samplingChannel = channel;
  entry->sensitivity = sensitivity;
  entry->mod = 4;
  return entry;
}

std::shared_ptr<SingleAxisConfig> Single(uint8_t sensor, uint8_t channel) {
  auto entry = std::make_shared<SingleAxisConfig>(
      L"SingleAxisConfig --headerRevision=1 --descriptorType=0 --sensorID=" +
      std::to_wstring(sensor));
  entry->instanceMask = 1;
  entry->samplingChannel = channel;
  entry->mod = 4;
  return entry;
}

// The descriptor node's triple-axis block: an accelerometer at 4 g with
// offsets, the first gyroscope (temperature compensation off), a gyroscope at
// 62.5 dps.
std::shared_ptr<GenericSensorConfig> TripleBlock() {
  auto accel = Triple(0, 4, 0);
  accel->offset1 = 20000;
  accel->offset2 = -100;
  accel->offset3 = 5;
  auto gyro = Triple(1, 2000, 1);
  auto settings = std::make_shared<GyroSpecificSettings>();
  settings->gTempCompensation = false;
  gyro->specificSensorSettings = settings;
  auto triples = std::make_shared<GenericSensorConfig>(ConfigType::TripleAxisConfig);
  triples->axisConfigs = {accel, gyro, Triple(6, 62, 2)};
  return triples;
}

// The descriptor node's other records: a barometer and a temperature sensor.
VelmoraConfig SingleAxisSet() {
  auto singles = std::make_shared<GenericSensorConfig>(ConfigType::SingleAxisConfig);
  singles->axisConfigs = {Single(0, 3), Single(1, 4)};
  return Set({Sampling(100), std::make_shared<RadioConfig>(), singles});
}

class SensorPagesShell : public sensor_config_novice_shell::SensorConfigNoviceShell {
protected:
  SensorPagesShell() : SensorConfigNoviceShell(L"/dev/novice-motion") {}

  void SetUp() override {
    SensorConfigNoviceShell::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartStaged());
  }

  // Opens the gateway with node 5 answering `config`, lists the node and
  // lets every answer to the dialog's asks land; then the node falls
  // silent, so that no answer of the library's validation lands later and
  // fills a page again with what the node reported.
  void OpenGateway(const VelmoraConfig& config) {
    ASSERT_NO_FATAL_FAILURE(OpenNode(config));
    ASSERT_TRUE(gateway->WaitIdle());
    ASSERT_NO_FATAL_FAILURE(SilenceNode());
    ASSERT_TRUE(dialog->Store().Current(port).count(5));
    ASSERT_TRUE(dialog->Store().Received(port).count(5));
  }

  void OpenAxisNode() {
    VelmoraConfig set = SingleAxisSet();
    set.AddConfig(TripleBlock());
    OpenGateway(set);
  }

  // Selects the node and the tree item, which fills the item's page.
  void ShowPage(const wxString& label) {
    ASSERT_TRUE(dialog->SelectNode(5));
    Settle();
    ASSERT_TRUE(dialog->SelectInTree(label));
    Settle();
  }

  template <class T>
  T* Named(const wxString& name) const {
    auto* control = dynamic_cast<T*>(dialog->FindWindow(wxXmlResource::GetXRCID(name)));
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  wxComboBox* Box(const wxString& prefix, const char* suffix) const {
    return Named<wxComboBox>(prefix + suffix);
  }
  wxCheckBox* Check(const wxString& prefix, const char* suffix) const {
    return Named<wxCheckBox>(prefix + suffix);
  }
  wxChoice* Range(const wxString& prefix) const { return Named<wxChoice>(prefix + "range"); }
  // Types a text as the user would: the change handlers run.
  void Type(const wxString& prefix, const char* suffix, const wxString& text) {
    Box(prefix, suffix)->ChangeValue(text);
  }
  void Tick(const wxString& prefix, const char* suffix, bool on) {
    Check(prefix, suffix)->SetValue(on);
  }
  // Clicks a box as the user does: its handler runs.
  void Click(const wxString& prefix, const char* suffix, bool on) {
    wxCheckBox* box = Check(prefix, suffix);
    box->SetValue(on);
    wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
    click.SetEventObject(box);
    click.SetInt(on ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(click);
  }
  std::string InfoBar() const { return InfoBarLabel().utf8_string(); }
  void HideInfoBar() {
    wxCommandEvent hide(wxEVT_BUTTON, SensorConfigDialog::kHideButtonId);
    dialog->OnInfoBarHide(hide);
  }
  static bool Coloured(const wxWindow* window, const wxColour& colour) {
    return window->GetBackgroundColour() == colour;
  }
  const VelmoraConfig& Current() { return dialog->Store().Current(port)[5]; }

  template <class Record>
  static std::shared_ptr<Record> As(const std::shared_ptr<AbstractConfig>& record) {
    return std::dynamic_pointer_cast<Record>(record);
  }
  // The one entry of an axis block a Get returned.
  template <class Record>
  static std::shared_ptr<Record> Entry(const std::shared_ptr<AbstractConfig>& block) {
    auto generic = std::dynamic_pointer_cast<GenericSensorConfig>(block);
    if (!generic || generic->axisConfigs.size() != 1) return nullptr;
    return std::dynamic_pointer_cast<Record>(generic->axisConfigs.front());
  }
};

TEST_F(SensorPagesShell, LegacyPagesShowTheNodesRecordsAndBuildTheirEdits) {
  OpenGateway(LegacySet());
  const VelmoraConfig& received = dialog->Store().Received(port)[5];
  ASSERT_TRUE(received.HasConfig(ConfigType::AccelConfigExt));
  ASSERT_EQ(received.GetAccelConfigExt().offsetX, 100);

  // The accelerometer page shows the extension record: type 1 lists, 2 g,
  // "Reserved" kept, rate 100 / 4, offsets in g with five decimals, the
  // block's boxes off and its fields disabled.
  ShowPage("Accelerometer");
  ASSERT_EQ(Named<wxSimplebook>("sensor_settings_novice_sensors")->GetSelection(), 2);
  EXPECT_TRUE(Named<wxStaticText>("sensor_settings_novice_title")->IsShown());
  EXPECT_EQ(Range(kAccel)->GetCount(), 4u);
  EXPECT_EQ(Range(kAccel)->GetStringSelection(), "2");
  auto* hardwareRate = Named<wxChoice>("sensor_settings_novice_accel_rate");
  EXPECT_EQ(hardwareRate->GetCount(), 20u);
  EXPECT_EQ(hardwareRate->GetStringSelection(), "Reserved");
  EXPECT_TRUE(hardwareRate->IsShown());
  EXPECT_EQ(Box(kAccel, "sampling_rate")->GetValue(), "25");
  EXPECT_EQ(Box(kAccel, "offset_X")->GetValue(), wxString::FromCDouble(100 * 0.000612915625, 5));
  EXPECT_EQ(Box(kAccel, "scaling_Y")->GetValue(), "1.00000");
  EXPECT_FALSE(Check(kAccel, "adjust_offset")->IsChecked());
  EXPECT_FALSE(Box(kAccel, "offset_X")->IsEnabled());
  EXPECT_FALSE(Box(kAccel, "scaling_X")->IsEnabled());
  // Each scale and offset field shows a signed value with five decimals
  // whole, beside its drop-down button.
  for (const char* field :
       {"scaling_X", "scaling_Y", "scaling_Z", "offset_X", "offset_Y", "offset_Z"}) {
    wxComboBox* box = Box(kAccel, field);
    EXPECT_GE(box->GetSize().x, box->GetSizeFromTextSize(box->GetTextExtent("-0.00000")).x)
        << field;
  }
  ScreenshotDialog("sensor-pages-legacy-accelerometer");

  // Unchanged, the page gives the current record back, nothing to adopt.
  auto ext = As<AccelConfigExt>(dialog->GetAccelConfigExt(5));
  ASSERT_NE(ext, nullptr);
  EXPECT_EQ(ext->ToString(), Current().GetAccelConfigExt().ToString());
  EXPECT_FALSE(ext->adoptMod);
  EXPECT_FALSE(ext->adoptOffset);
  EXPECT_EQ(ext->hardwareRate1, 16);
  EXPECT_EQ(ext->samplingChannel, 0xFF);  // the legacy channel is nobody's

  // 2 g to 4 g with the offsets not adjusted: the received physical offsets
  // stay, so the counts halve; adopted.
  Range(kAccel)->SetSelection(1);
  ext = As<AccelConfigExt>(dialog->GetAccelConfigExt(5));
  ASSERT_NE(ext, nullptr);
  EXPECT_EQ(ext->hardwareScale1, 1);
  EXPECT_EQ(ext->offsetX, 50);
  EXPECT_EQ(ext->offsetY, -10000);
  EXPECT_EQ(ext->offsetZ, 3);
  EXPECT_TRUE(ext->adoptOffset);
  Range(kAccel)->SetSelection(0);

  // Rates: a changed divider is adopted; refused texts are red with the
  // message and give no record.
  Type(kAccel, "sampling_rate", "50");
  ext = As<AccelConfigExt>(dialog->GetAccelConfigExt(5));
  ASSERT_NE(ext, nullptr);
  EXPECT_EQ(ext->mod, 2u);
  EXPECT_TRUE(ext->adoptMod);
  for (const char* text : {"0", "-5", "abc", ""}) {
    SCOPED_TRACE(text);
    HideInfoBar();
    Type(kAccel, "sampling_rate", text);
    EXPECT_EQ(dialog->GetAccelConfigExt(5), nullptr);
    EXPECT_TRUE(Coloured(Box(kAccel, "sampling_rate"), kRed));
    EXPECT_EQ(InfoBar(), "Invalid sampling rate!");
  }
  Type(kAccel, "sampling_rate", "25");
  ASSERT_NE(dialog->GetAccelConfigExt(5), nullptr);
  EXPECT_FALSE(Coloured(Box(kAccel, "sampling_rate"), kRed));

  // Scales: within 16 only, when adjusted; unadjusted texts are not read.
  Type(kAccel, "scaling_X", "abc");
  ASSERT_NE(dialog->GetAccelConfigExt(5), nullptr);
  // The user's click enables the scale fields alone.
  Click(kAccel, "adjust_scaling", true);
  EXPECT_TRUE(Box(kAccel, "scaling_Z")->IsEnabled());
  EXPECT_FALSE(Box(kAccel, "offset_Z")->IsEnabled());
  HideInfoBar();
  EXPECT_EQ(dialog->GetAccelConfigExt(5), nullptr);
  EXPECT_TRUE(Coloured(Box(kAccel, "scaling_X"), kRed));
  EXPECT_EQ(InfoBar(), "Invalid X-axis scale! The allowed range is " + kPlusMinus + "16.");
  for (const auto& [text, accepted] : {std::pair{"16", false}, std::pair{"-16", false},
                                       std::pair{"15.99999", true}, std::pair{"-15.99999", true}}) {
    SCOPED_TRACE(text);
    Type(kAccel, "scaling_X", text);
    ext = As<AccelConfigExt>(dialog->GetAccelConfigExt(5));
    EXPECT_EQ(ext != nullptr, accepted);
    EXPECT_EQ(Coloured(Box(kAccel, "scaling_X"), kRed), !accepted);
    if (ext) {
      EXPECT_TRUE(ext->adoptScale);
    }
  }
  // Every refused field in one message, scales first.
  Click(kAccel, "adjust_offset", true);
  EXPECT_TRUE(Box(kAccel, "offset_Z")->IsEnabled());
  for (const char* field : {"scaling_X", "scaling_Y", "scaling_Z"}) Type(kAccel, field, "20");
  for (const char* field : {"offset_X", "offset_Y", "offset_Z"}) Type(kAccel, field, "x");
  HideInfoBar();
  EXPECT_EQ(dialog->GetAccelConfigExt(5), nullptr);
  const std::string limit =
      kPlusMinus + wxString::FromCDouble(32768 * 0.000612915625, 2).utf8_string();
  EXPECT_EQ(InfoBar(), "Invalid X-axis scale! The allowed range is " + kPlusMinus +
                           "16.\nInvalid Y-axis scale! The allowed range is " + kPlusMinus +
                           "16.\nInvalid Z-axis scale! The allowed range is " + kPlusMinus +
                           "16.\nInvalid X-axis offset! The allowed range is " + limit +
                           ".\nInvalid Y-axis offset! The allowed range is " + limit +
                           ".\nInvalid Z-axis offset! The allowed range is " + limit + ".");
  EXPECT_EQ(MissingControlRows(), Lines{});
}

TEST_F(SensorPagesShell, GyroscopeCompassAndPlainAccelerometerKeepWhatThePageCannotShow) {
  OpenGateway(LegacySet());
  // The gyroscope without full scale: an empty range that stays false, the
  // temperature compensation hidden, the offset count in dps.
  ShowPage("Gyroscope");
  EXPECT_EQ(Range(kGyro)->GetSelection(), wxNOT_FOUND);
  EXPECT_EQ(Range(kGyro)->GetCount(), 1u);
  EXPECT_FALSE(Check(kGyro, "temp_comp")->IsShown());
  EXPECT_EQ(Box(kGyro, "offset_X")->GetValue(), "6.95652");
  EXPECT_EQ(Box(kGyro, "sampling_rate")->GetValue(), "50");
  auto gyro = As<GyroConfig>(dialog->GetGyroConfig(5));
  ASSERT_NE(gyro, nullptr);
  EXPECT_FALSE(gyro->fullscale);
  EXPECT_EQ(gyro->offsetX, 100);
  EXPECT_FALSE(gyro->adoptOffset);

  // Typed offsets: counts of the range factor, within +-2279.51.
  Tick(kGyro, "adjust_offset", true);
  Type(kGyro, "offset_X", "1.5");
  gyro = As<GyroConfig>(dialog->GetGyroConfig(5));
  ASSERT_NE(gyro, nullptr);
  EXPECT_EQ(gyro->offsetX, 21);
  EXPECT_TRUE(gyro->adoptOffset);
  Type(kGyro, "offset_X", "-2279.51");
  EXPECT_NE(dialog->GetGyroConfig(5), nullptr);
  HideInfoBar();
  Type(kGyro, "offset_X", "2279.52");
  EXPECT_EQ(dialog->GetGyroConfig(5), nullptr);
  EXPECT_EQ(InfoBar(), "Invalid X-axis offset! The allowed range is " + kPlusMinus + "2279.51.");
  Range(kGyro)->SetSelection(0);
  Type(kGyro, "offset_X", "0");
  gyro = As<GyroConfig>(dialog->GetGyroConfig(5));
  ASSERT_NE(gyro, nullptr);
  EXPECT_TRUE(gyro->fullscale);

  // The compass shows its gain; no selection stores gain 0.
  ShowPage("Compass");
  EXPECT_EQ(Range(kCompass)->GetStringSelection(), "2.5");
  Range(kCompass)->SetSelection(wxNOT_FOUND);
  auto compass = As<CompassConfig>(dialog->GetCompassConfig(5));
  ASSERT_NE(compass, nullptr);
  EXPECT_EQ(compass->hardwareGain, 0);
  // A compass type the record cannot scale has nothing to show.
  auto odd = std::make_shared<CompassConfig>();
  odd->hardwareType = 5;
  EXPECT_FALSE(dialog->UseCompassConfig(Set({Sampling(100), odd})));
  // Above the compass's 75 Hz: the check's warning, orange, the record
  // still built with the lowered rate's divider.
  HideInfoBar();
  Type(kCompass, "sampling_rate", "100");
  double lowered = 100;
  wxString warning;
  ASSERT_FALSE(CheckSensorRate(75, 100, lowered, warning));
  compass = As<CompassConfig>(dialog->GetCompassConfig(5));
  ASSERT_NE(compass, nullptr);
  EXPECT_EQ(compass->mod, *SensorDivider(100, lowered));
  EXPECT_TRUE(Coloured(Box(kCompass, "sampling_rate"), kOrange));
  EXPECT_EQ(InfoBar(), InfoMessageText(warning).value_or("(none)").utf8_string());
  Type(kCompass, "sampling_rate", "25");
  ASSERT_NE(dialog->GetCompassConfig(5), nullptr);
  EXPECT_FALSE(Coloured(Box(kCompass, "sampling_rate"), kOrange));

  // The plain accelerometer record of type 0, shown from a set without the
  // extension: full range is "6"; choosing "2" clears it.
  VelmoraConfig plainOnly = Set({Sampling(100)});
  plainOnly.AddConfig(std::make_shared<AccelConfig>(Current().GetAccelConfig()));
  ASSERT_TRUE(dialog->UseAccelConfig(plainOnly));
  EXPECT_EQ(Range(kAccel)->GetCount(), 2u);
  EXPECT_EQ(Range(kAccel)->GetStringSelection(), "6");
  EXPECT_EQ(Named<wxChoice>("sensor_settings_novice_accel_rate")->GetStringSelection(), "640");
  Range(kAccel)->SetSelection(0);
  auto plain = As<AccelConfig>(dialog->GetAccelConfig(5));
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(plain->hardwareScale0);
  EXPECT_EQ(plain->hardwareRate0, 2);
  EXPECT_EQ(MissingControlRows(), Lines{});
}

TEST_F(SensorPagesShell, TheExtensionRecordMovesOffATakenChannel) {
  // Channel 3 is the status record's, 0 to 2 the triple-axis sensors'; the
  // accelerometer's extension record sits on 3 without sampling.
  VelmoraConfig set = LegacySet();
  auto status = std::make_shared<StatusConfig>();
  status->samplingChannel = 3;
  status->enableBattery = true;
  set.AddConfig(status);
  auto& ext = const_cast<AccelConfigExt&>(set.GetAccelConfigExt());
  ext.samplingChannel = 3;
  ext.enableSampling = false;
  auto triples = std::make_shared<GenericSensorConfig>(ConfigType::TripleAxisConfig);
  triples->axisConfigs = {Triple(0, 4, 0), Triple(1, 2000, 1), Triple(2, 49, 2)};
  set.AddConfig(triples);
  OpenGateway(set);
  const auto channels = Current().GetChannelMap();
  ASSERT_EQ(channels.count(3), 1u);
  ASSERT_EQ(channels.at(3).configType, ConfigType::StatusConfig);
  ASSERT_EQ(channels.count(4), 0u);
  ASSERT_TRUE(dialog->UseAccelConfig(Current()));
  EXPECT_FALSE(Check(kAccel, "enable_sampling")->IsChecked());
  // Not sampling: the channel stays as it was.
  auto record = As<AccelConfigExt>(dialog->GetAccelConfigExt(5));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->samplingChannel, 3);
  // Sampling: the lowest channel nobody else has.
  Tick(kAccel, "enable_sampling", true);
  record = As<AccelConfigExt>(dialog->GetAccelConfigExt(5));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->samplingChannel, 4);
}

TEST_F(SensorPagesShell, AxisPagesShowTheDescriptorsAndCheckTheirLimits) {
  OpenAxisNode();
  const VelmoraConfig& received = dialog->Store().Received(port)[5];
  ASSERT_TRUE(received.HasConfig(ConfigType::TripleAxisConfig, 6));
  ASSERT_TRUE(received.HasConfig(ConfigType::SingleAxisConfig, 1));

  ShowPage("Accelerometer");
  EXPECT_EQ(Named<wxSimplebook>("sensor_settings_novice_sensors")->GetSelection(), 2);
  EXPECT_EQ(Range(kAccel)->GetStringSelection(), "4");
  EXPECT_FALSE(Named<wxChoice>("sensor_settings_novice_accel_rate")->IsShown());
  EXPECT_TRUE(Check(kAccel, "enable_sampling")->IsChecked());
  EXPECT_TRUE(Check(kAccel, "transmit")->IsChecked());
  EXPECT_FALSE(Check(kAccel, "log")->IsChecked());
  // The node reports a divider only when it adopts one: 1 here.
  EXPECT_EQ(Box(kAccel, "sampling_rate")->GetValue(), "100");
  const double factor4g = Current().GetTripleAxisConfig(0).GetRangeFactor();
  EXPECT_EQ(Box(kAccel, "offset_X")->GetValue(), wxString::FromCDouble(20000 * factor4g, 5));
  ScreenshotDialog("sensor-pages-triple-axis-accelerometer");

  // Unchanged: the current record, in a block of the received revision.
  auto block = dialog->GetTripleAxisConfig(5, 0);
  auto entry = Entry<TripleAxisConfig>(block);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(std::dynamic_pointer_cast<GenericSensorConfig>(block)->configRevision,
            Current().GetGenericSensorConfig(ConfigType::TripleAxisConfig).configRevision);
  EXPECT_EQ(entry->ToString(), Current().GetTripleAxisConfig(0).ToString());
  EXPECT_FALSE(entry->adoptScale);
  EXPECT_FALSE(entry->adoptOffset);
  EXPECT_FALSE(entry->adoptMod);

  // 4 g to 2 g: the carried counts double, 40000 held at the 16-bit edge.
  Range(kAccel)->SetSelection(0);
  entry = Entry<TripleAxisConfig>(dialog->GetTripleAxisConfig(5, 0));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->sensitivity, 2);
  EXPECT_EQ(entry->offset1, 32767);
  EXPECT_EQ(entry->offset2, -200);
  EXPECT_EQ(entry->offset3, 10);
  EXPECT_TRUE(entry->adoptOffset);

  // Scales within +-8 on 16 bits; offsets from -32768 f up to 32768 f.
  Tick(kAccel, "adjust_scaling", true);
  HideInfoBar();
  Type(kAccel, "scaling_X", "8");
  EXPECT_EQ(dialog->GetTripleAxisConfig(5, 0), nullptr);
  EXPECT_EQ(InfoBar(), "Invalid X-axis scale! The allowed range is " + kPlusMinus + "8.00.");
  Type(kAccel, "scaling_X", "7.999");
  entry = Entry<TripleAxisConfig>(dialog->GetTripleAxisConfig(5, 0));
  ASSERT_NE(entry, nullptr);
  EXPECT_FLOAT_EQ(entry->scale1, 7.999f);
  EXPECT_TRUE(entry->adoptScale);
  Tick(kAccel, "adjust_offset", true);
  const double factor2g = entry->GetRangeFactor();
  Type(kAccel, "offset_X", wxString::FromCDouble(-32768 * factor2g, 12));
  entry = Entry<TripleAxisConfig>(dialog->GetTripleAxisConfig(5, 0));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->offset1, -32768);
  // A typed offset converts with the newly chosen range.
  Type(kAccel, "offset_X", wxString::FromCDouble(100 * factor2g, 12));
  entry = Entry<TripleAxisConfig>(dialog->GetTripleAxisConfig(5, 0));
  ASSERT_NE(entry, nullptr);
  EXPECT_NEAR(entry->offset1, 100, 1);
  HideInfoBar();
  Type(kAccel, "offset_X", wxString::FromCDouble(32768 * factor2g, 12));
  EXPECT_EQ(dialog->GetTripleAxisConfig(5, 0), nullptr);
  EXPECT_TRUE(Coloured(Box(kAccel, "offset_X"), kRed));

  // A rate of 0 or -5: the error, orange, no record.
  Type(kAccel, "offset_X", "0");
  for (const char* text : {"0", "-5", "abc"}) {
    SCOPED_TRACE(text);
    HideInfoBar();
    Type(kAccel, "sampling_rate", text);
    EXPECT_EQ(dialog->GetTripleAxisConfig(5, 0), nullptr);
    EXPECT_EQ(InfoBar(), "Invalid sampling rate!");
    EXPECT_TRUE(Coloured(Box(kAccel, "sampling_rate"), kOrange));
  }
  Type(kAccel, "sampling_rate", "50");
  entry = Entry<TripleAxisConfig>(dialog->GetTripleAxisConfig(5, 0));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->mod, 2u);
  EXPECT_TRUE(entry->adoptMod);
  EXPECT_FALSE(Coloured(Box(kAccel, "sampling_rate"), kOrange));
  // 30 Hz is no divisor of 100: the check's warning, orange, divider 3.
  HideInfoBar();
  Type(kAccel, "sampling_rate", "30");
  double asked = 30;
  wxString warning;
  ASSERT_FALSE(CheckSensorRate(entry->GetMaxRate(), 100, asked, warning));
  entry = Entry<TripleAxisConfig>(dialog->GetTripleAxisConfig(5, 0));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->mod, 3u);
  EXPECT_TRUE(Coloured(Box(kAccel, "sampling_rate"), kOrange));
  EXPECT_EQ(InfoBar(), InfoMessageText(warning).value_or("(none)").utf8_string());

  // Sensor 4 has no page: nothing, silently.
  EXPECT_FALSE(dialog->UseTripleAxisConfig(Current(), 4));
  EXPECT_EQ(dialog->GetTripleAxisConfig(5, 4), nullptr);
  EXPECT_EQ(MissingControlRows(), Lines{});
}

TEST_F(SensorPagesShell, GyroscopeRangesChannelsAndTheSingleAxisPages) {
  OpenAxisNode();
  // The second gyroscope's 62 stands for "62.5", and stays 62.
  ShowPage("Gyroscope");
  ASSERT_TRUE(dialog->UseTripleAxisConfig(Current(), 6));
  EXPECT_EQ(Range(kGyro)->GetCount(), 8u);
  EXPECT_EQ(Range(kGyro)->GetStringSelection(), "62.5");
  auto gyro = Entry<TripleAxisConfig>(dialog->GetTripleAxisConfig(5, 6));
  ASSERT_NE(gyro, nullptr);
  EXPECT_EQ(gyro->sensitivity, 62);
  EXPECT_EQ(gyro->ToString(), Current().GetTripleAxisConfig(6).ToString());

  // The first gyroscope shows its temperature compensation and takes the box.
  ASSERT_TRUE(dialog->UseTripleAxisConfig(Current(), 1));
  wxCheckBox* tempComp = Check(kGyro, "temp_comp");
  EXPECT_TRUE(tempComp->IsShown());
  EXPECT_FALSE(tempComp->IsChecked());
  tempComp->SetValue(true);
  gyro = Entry<TripleAxisConfig>(dialog->GetTripleAxisConfig(5, 1));
  ASSERT_NE(gyro, nullptr);
  auto settings = std::dynamic_pointer_cast<GyroSpecificSettings>(gyro->specificSensorSettings);
  ASSERT_NE(settings, nullptr);
  EXPECT_TRUE(settings->gTempCompensation);
  EXPECT_EQ(settings->gSensorMode, 0u);
  // The received settings are the node's: untouched.
  EXPECT_NE(settings.get(), Current().GetTripleAxisConfig(1).specificSensorSettings.get());

  // A divider of 0 from the node shows the global rate.
  VelmoraConfig zero = Current().GetDeepCopy();
  const_cast<TripleAxisConfig&>(zero.GetTripleAxisConfig(1)).mod = 0;
  ASSERT_TRUE(dialog->UseTripleAxisConfig(zero, 1));
  EXPECT_EQ(Box(kGyro, "sampling_rate")->GetValue(), "100");

  // Moved onto the accelerometer's channel 0: off it again, to the lowest
  // channel nobody else holds (its old 2; 1 is the first gyroscope's).
  ASSERT_TRUE(dialog->UseTripleAxisConfig(Current(), 6));
  auto& current = dialog->Store().Current(port)[5];
  const_cast<TripleAxisConfig&>(current.GetTripleAxisConfig(6)).samplingChannel = 0;
  current.AddConfig(std::make_shared<GenericSensorConfig>(current.GetGenericSensorConfig(
      ConfigType::TripleAxisConfig)));  // a changed set builds its channel map again
  gyro = Entry<TripleAxisConfig>(dialog->GetTripleAxisConfig(5, 6));
  ASSERT_NE(gyro, nullptr);
  EXPECT_EQ(gyro->samplingChannel, 2);

  // The single-axis pages: the pressure page stores 260, temperature 0;
  // 16-bit temperature offsets within -327.68 <= v < 327.68.
  ShowPage("Barometer");
  EXPECT_EQ(Range(kPressure)->GetStringSelection(), "260 - 1260");
  auto pressure = Entry<SingleAxisConfig>(dialog->GetSingleAxisConfig(5, 0));
  ASSERT_NE(pressure, nullptr);
  EXPECT_EQ(pressure->sensitivity, 260);
  ShowPage("Temperature");
  EXPECT_EQ(Range(kTemperature)->GetStringSelection(), "-40 - 85");
  Tick(kTemperature, "adjust_offset", true);
  Type(kTemperature, "offset_X", "-327.68");
  auto temperature = Entry<SingleAxisConfig>(dialog->GetSingleAxisConfig(5, 1));
  ASSERT_NE(temperature, nullptr);
  EXPECT_EQ(temperature->sensitivity, 0);
  EXPECT_EQ(temperature->offset1, -32768);
  HideInfoBar();
  Type(kTemperature, "offset_X", "327.68");
  EXPECT_EQ(dialog->GetSingleAxisConfig(5, 1), nullptr);
  EXPECT_EQ(InfoBar(), "Invalid offset! The allowed range is " + kPlusMinus + "327.68.");
  ScreenshotDialog("sensor-pages-temperature");
  EXPECT_EQ(MissingControlRows(), Lines{});
}

TEST_F(SensorPagesShell, GyroscopeCalibrationOpensTheBlockWithTheResults) {
  OpenGateway(LegacySet());
  ShowPage("Global");
  CalibrationResults results;
  results.scaleX = 1.01;
  results.scaleY = 0.99;
  results.scaleZ = 1.5;
  results.offsetX = 1.5;
  results.offsetY = -2.25;
  results.offsetZ = 0.125;
  ASSERT_TRUE(dialog->ApplyGyroCalibration(port, 5, results));
  Settle();
  auto* pane = Named<wxCollapsiblePane>("sensor_settings_novice_gyro_coll_pane");
  EXPECT_TRUE(pane->IsExpanded());
  EXPECT_TRUE(Check(kGyro, "adjust_scaling")->IsChecked());
  EXPECT_TRUE(Check(kGyro, "adjust_offset")->IsChecked());
  EXPECT_EQ(Box(kGyro, "scaling_X")->GetValue(), "1.01000");
  EXPECT_EQ(Box(kGyro, "offset_Y")->GetValue(), "-2.25000");
  EXPECT_EQ(Box(kGyro, "offset_Z")->GetValue(), "0.12500");
  EXPECT_TRUE(Box(kGyro, "offset_Z")->IsEnabled());
  ScreenshotDialog("sensor-pages-gyroscope-calibrated");
  // The page's record carries the results.
  auto gyro = As<GyroConfig>(dialog->GetGyroConfig(5));
  ASSERT_NE(gyro, nullptr);
  EXPECT_FLOAT_EQ(gyro->scaleZ, 1.5f);
  EXPECT_EQ(gyro->offsetX, 21);
  EXPECT_TRUE(gyro->adoptScale);
  EXPECT_TRUE(gyro->adoptOffset);

  // The results rebuilt the node's edited record, as an edit would.
  EXPECT_TRUE(Current().GetGyroConfig().adoptScale);
  EXPECT_TRUE(Current().GetGyroConfig().adoptOffset);

  // A fill of a record that adopts nothing (the node's own) disables the
  // fields again, with no rebuild of any record.
  const std::wstring before = Current().GetGyroConfig().ToString();
  ASSERT_TRUE(dialog->UseGyroConfig(dialog->Store().Received(port)[5]));
  EXPECT_FALSE(Box(kGyro, "offset_X")->IsEnabled());
  EXPECT_FALSE(Box(kGyro, "scaling_X")->IsEnabled());
  EXPECT_EQ(Current().GetGyroConfig().ToString(), before);

  // A type without a page: the block is not found.
  dialog->ApplyCalibration(ConfigType::GyroConfig, 0, "/dev/unknown", 5, results);
  EXPECT_EQ(MissingControlRows(), Lines{});
  dialog->ApplyCalibration(ConfigType::TripleAxisConfig, 4, port, 5, results);
  EXPECT_EQ(MissingControlRows(), Lines{});  // the node has no triple-axis record
  dialog->ApplyCalibration(ConfigType::AccelConfigExt, 4, port, 5, results);
  EXPECT_TRUE(Named<wxCollapsiblePane>("sensor_settings_novice_accel_coll_pane")->IsExpanded());
}

TEST_F(SensorPagesShell, AnEditMarksItsTreeItemAndUndoingItClearsTheMark) {
  OpenGateway(LegacySet());
  ShowPage("Gyroscope");
  auto* tree = Named<wxTreeCtrl>("sensor_settings_novice_tree");
  const auto marked = [&] {
    return tree->IsBold(tree->GetSelection()) &&
           dialog->GetModifiedTypes()[port][5].count(ConfigType::GyroConfig) == 1;
  };
  ASSERT_EQ(tree->GetItemText(tree->GetSelection()), "Gyroscope");
  EXPECT_FALSE(marked());

  // The user's click goes through the page's Get call into the edited set.
  const bool transmitting = Check(kGyro, "transmit")->IsChecked();
  Click(kGyro, "transmit", !transmitting);
  Settle();
  EXPECT_TRUE(marked());
  EXPECT_EQ(Current().GetGyroConfig().enableTransmit, !transmitting);

  // Back to what the node reported: nothing is left to send.
  Click(kGyro, "transmit", transmitting);
  Settle();
  EXPECT_FALSE(tree->IsBold(tree->GetSelection()));
  EXPECT_EQ(dialog->GetModifiedTypes()[port][5].count(ConfigType::GyroConfig), 0u);
}

}  // namespace velmora::sensor_config_novice_motion_pages_test
