// The expert sensor dialog's sampling block and scale and offset block on a
// page, between controls and records. Where a page does not lay its blocks
// out yet, a test places a block's controls on its page panel under the
// layout's names, as the page's layout will; where it does, the test takes
// the layout's.

#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include "data/config/ADC2Config.h"
#include "data/config/AccelConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "dll/CalibrationSettings.h"
#include "wx/gui/SensorConfigExpertShell.h"

namespace velmora::sensor_config_expert_blocks_test {

using namespace sensor_config_expert_shell;

using gui_shell_fixture::kOrange;
using gui_shell_fixture::kRed;
using gui_shell_fixture::Unmarked;

// The field shows the default background (the null colour restores it).
class SensorConfigExpertBlocks : public SensorConfigExpertShell {
protected:
  void Open() {
    StartExpert();
    dialog->Show();
    OpenNodes();
    ASSERT_TRUE(dialog->SelectNode(5));
    Settle();
    statuses.clear();
  }
  wxWindow* Page(const char* panel) const {
    return dialog->FindWindow(wxXmlResource::GetXRCID(panel));
  }
  template <class T, class... Args>
  T* Place(const char* panel, const wxString& name, Args&&... args) {
    if (auto* laid = dynamic_cast<T*>(dialog->FindWindow(wxXmlResource::GetXRCID(name)))) {
      EXPECT_TRUE(Page(panel)->IsDescendant(laid)) << name;
      return laid;
    }
    return new T(Page(panel), wxXmlResource::GetXRCID(name), std::forward<Args>(args)...);
  }
  wxCheckBox* Box(const char* panel, const wxString& name, long style = 0) {
    return Place<wxCheckBox>(panel, name, "", wxDefaultPosition, wxDefaultSize, style);
  }
  wxComboBox* Field(const char* panel, const wxString& name) {
    return Place<wxComboBox>(panel, name, "");
  }
  // The sampling block of a prefix, the sampler's extension with `sampler`.
  struct Sampling {
    wxCheckBox* sampling;
    wxCheckBox* transmit;
    wxCheckBox* logging;
    wxComboBox* rate;
    wxComboBox* mask = nullptr;
    wxComboBox* channel = nullptr;
    wxComboBox* wordSize = nullptr;
    wxComboBox* valueMask = nullptr;
  };
  Sampling PlaceSampling(const char* panel, const wxString& p, bool sampler, long style = 0) {
    Sampling block{Box(panel, p + "enable_sampling", style),
                   Box(panel, p + "enable_transmit", style),
                   Box(panel, p + "enable_logging", style), Field(panel, p + "sampling_rate")};
    if (sampler) {
      Place<wxPanel>(panel, p + "ext_panel")->Hide();
      block.mask = Field(panel, p + "ext_instance_mask");
      block.channel = Field(panel, p + "ext_channel");
      block.wordSize = Field(panel, p + "ext_word_size");
      block.valueMask = Field(panel, p + "ext_value_mask");
    }
    return block;
  }
  static std::vector<std::string> Items(const wxComboBox* box) {
    std::vector<std::string> items;
    for (unsigned i = 0; i < box->GetCount(); ++i) items.push_back(Text(box->GetString(i)));
    return items;
  }
};

TEST_F(SensorConfigExpertBlocks, TheSamplingBlockShowsAndReadsAFixedLayoutRecord) {
  Open();
  const wxString p = "sensor_settings_accel_";
  // A missing control (a prefix no page has): the line, and nothing read.
  AccelConfig record;
  wxString errors;
  EXPECT_FALSE(dialog->UseSamplingConfig(record, "sensor_settings_none_", 400));
  EXPECT_FALSE(
      dialog->GetSamplingConfig(record, 5, "sensor_settings_none_", errors, 400, false, false));
  Settle();
  EXPECT_EQ(statuses, (Lines{"4 SensorConfig: UseSamplingConfig resource unavailable",
                             "4 SensorConfig: GetSamplingConfig resource unavailable"}));
  statuses.clear();

  const Sampling block = PlaceSampling("AccelPanel", p, false);
  // Node 5 samples at 100 Hz.
  record.mod = 4;
  record.enableLogging = true;
  ASSERT_TRUE(dialog->UseSamplingConfig(record, p, 400));
  EXPECT_EQ(Items(block.rate), (std::vector<std::string>{"100", "50", "25", "20", "10"}));
  EXPECT_EQ(block.rate->GetValue(), "25");
  EXPECT_TRUE(block.logging->GetValue());
  // A divider of 0 is shown, not divided by.
  record.mod = 0;
  ASSERT_TRUE(dialog->UseSamplingConfig(record, p, 400));
  EXPECT_EQ(block.rate->GetValue(), "<undefined>");

  // Read back: 30 Hz is no divisor of 100.
  block.rate->ChangeValue("30");
  AccelConfig read;
  errors.clear();
  ASSERT_TRUE(dialog->GetSamplingConfig(read, 5, p, errors, 400, false, false));
  EXPECT_EQ(errors, "Sampling rate is not a divisor of the global sampling rate! Using: 33.\n");
  EXPECT_EQ(block.rate->GetBackgroundColour(), kOrange);
  EXPECT_EQ(read.mod, 3u);
  EXPECT_TRUE(read.adoptMod);
  EXPECT_TRUE(read.enableLogging);
  // A refused rate turns the box red and builds nothing.
  block.rate->ChangeValue("0.001");
  errors.clear();
  EXPECT_FALSE(dialog->GetSamplingConfig(read, 5, p, errors, 400, false, false));
  EXPECT_EQ(errors, "Invalid sampling rate!\n");
  EXPECT_EQ(block.rate->GetBackgroundColour(), kRed);
  // The node's own rate and divider keep the record's divider.
  block.rate->ChangeValue("100");
  AccelConfig same;
  same.mod = 7;
  errors.clear();
  ASSERT_TRUE(dialog->GetSamplingConfig(same, 5, p, errors, 400, false, false));
  EXPECT_EQ(errors, "");
  EXPECT_EQ(same.mod, 7u);
  EXPECT_FALSE(same.adoptMod);
  EXPECT_TRUE(Unmarked(block.rate));
  // A node the dialog holds no set of has no global rate.
  errors.clear();
  EXPECT_FALSE(dialog->GetSamplingConfig(same, 99, p, errors, 400, false, false));
  EXPECT_EQ(errors, "Unable to determine the global sampling rate!\n");
}

TEST_F(SensorConfigExpertBlocks, TheAnalogInputsBoxesCountOnlyWhenChecked) {
  Open();
  // The analog page lays its block out.
  const Sampling block{Control<wxCheckBox>("sensor_settings_analog_adc_enable_sampling"),
                       Control<wxCheckBox>("sensor_settings_analog_adc_enable_transmit"),
                       Control<wxCheckBox>("sensor_settings_analog_adc_enable_logging"),
                       Control<wxComboBox>("sensor_settings_analog_adc_sampling_rate")};
  ASSERT_TRUE(block.sampling && block.transmit && block.logging && block.rate);
  ASSERT_TRUE(block.sampling->Is3State());
  ADCGroupDescriptor group;
  group.mod = 2;
  ASSERT_TRUE(dialog->UseADC2SamplingConfig(group, "sensor_settings_analog_adc_"));
  EXPECT_EQ(block.rate->GetValue(), "50");
  block.sampling->Set3StateValue(wxCHK_UNDETERMINED);
  block.transmit->Set3StateValue(wxCHK_CHECKED);
  block.logging->Set3StateValue(wxCHK_UNCHECKED);
  block.rate->ChangeValue("100");
  ADCGroupDescriptor read;
  read.mod = 1;
  wxString errors;
  ASSERT_TRUE(dialog->GetADC2SamplingConfig(read, 5, errors));
  EXPECT_FALSE(read.enableSampling);
  EXPECT_TRUE(read.enableTransmit);
  EXPECT_FALSE(read.enableLogging);
  // Unchanged, the inputs' divider is adopted all the same.
  EXPECT_EQ(read.mod, 1u);
  EXPECT_TRUE(read.adoptMod);
  EXPECT_EQ(errors, "");
}

TEST_F(SensorConfigExpertBlocks, TheSamplerBlockShowsAndReadsTheExtension) {
  Open();
  const wxString p = "sensor_settings_pressure_";
  const Sampling block = PlaceSampling("PressurePanel", p, true);
  auto* valueMaskText = Place<wxStaticText>("PressurePanel", p + "ext_value_mask_text", "mask");
  SingleAxisConfig record(0, 0, 0);
  record.instanceMask = 129;
  record.samplingChannel = 255;
  record.wordSize = 24;
  record.mod = 2;
  ASSERT_TRUE(dialog->UseSamplerConfig(record, p, 25));
  EXPECT_EQ(block.rate->GetValue(), "50");
  EXPECT_EQ(Items(block.rate), (std::vector<std::string>{"25", "20", "10"}));
  EXPECT_EQ(block.mask->GetValue(), "10000001");
  EXPECT_EQ(block.wordSize->GetValue(), "24");
  EXPECT_EQ(block.channel->GetValue(), "255");
  EXPECT_FALSE(block.channel->IsEnabled());
  EXPECT_TRUE(Control<wxPanel>("sensor_settings_pressure_ext_panel")->IsShown());
  EXPECT_FALSE(block.valueMask->IsShown());
  EXPECT_FALSE(valueMaskText->IsShown());

  // Refused extension fields: each its line, red, the extension not written.
  block.rate->ChangeValue("20");
  block.mask->ChangeValue("1000001");
  block.wordSize->ChangeValue("12");
  block.channel->ChangeValue("300");
  SingleAxisConfig read(0, 0, 0);
  wxString errors;
  EXPECT_FALSE(
      dialog->GetSamplerConfig(read, 5, p, errors, 25, ConfigType::SingleAxisConfig, 0, -1));
  EXPECT_EQ(errors, "Invalid instance mask!\nInvalid word size!\nInvalid channel value!\n");
  for (const wxComboBox* box : {block.mask, block.wordSize, block.channel})
    EXPECT_EQ(box->GetBackgroundColour(), kRed);
  EXPECT_EQ(read.instanceMask, SingleAxisConfig(0, 0, 0).instanceMask);
  // Accepted: written; a hidden word-size box is not read.
  block.mask->ChangeValue("00000011");
  block.wordSize->Hide();
  block.channel->ChangeValue("9");
  errors.clear();
  ASSERT_TRUE(
      dialog->GetSamplerConfig(read, 5, p, errors, 25, ConfigType::SingleAxisConfig, 0, -1));
  EXPECT_EQ(errors, "");
  EXPECT_EQ(read.instanceMask, 3);
  EXPECT_EQ(read.wordSize, 0);
  EXPECT_EQ(read.samplingChannel, 9);
  EXPECT_EQ(read.mod, 5u);
  EXPECT_TRUE(read.adoptMod);
}

TEST_F(SensorConfigExpertBlocks, TheScaleAndOffsetBlockFollowsItsBoxesAndTakesCalibrations) {
  Open();
  const wxString p = "sensor_settings_accel_";
  auto* scaling = Box("AccelPanel", p + "adjust_scaling");
  auto* offset = Box("AccelPanel", p + "adjust_offset");
  std::vector<wxComboBox*> scales;
  std::vector<wxComboBox*> offsets;
  for (const char* axis : {"X", "Y", "Z"}) {
    scales.push_back(Field("AccelPanel", p + "scaling_" + axis));
    offsets.push_back(Field("AccelPanel", p + "offset_" + axis));
  }
  // Shown: adopt-scale set, adopt-offset clear; only the scales editable.
  TripleAxisConfig record(0, 0, 0);
  record.adoptScale = true;
  record.scale1 = 1.5f;
  record.offset2 = -3;
  ASSERT_TRUE(dialog->UseScaleOffset(record, p));
  EXPECT_TRUE(scaling->GetValue());
  EXPECT_FALSE(offset->GetValue());
  EXPECT_EQ(scales[0]->GetValue(), "1.50000");
  EXPECT_EQ(offsets[1]->GetValue(), wxString::FromCDouble(-3 * record.GetRangeFactor(), 5));
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(scales[i]->IsEnabled()) << i;
    EXPECT_FALSE(offsets[i]->IsEnabled()) << i;
  }
  // A user's click on a box enables its fields.
  offset->SetValue(true);
  wxCommandEvent click(wxEVT_CHECKBOX, offset->GetId());
  click.SetInt(1);
  click.SetEventObject(offset);
  offset->GetEventHandler()->ProcessEvent(click);
  EXPECT_TRUE(offsets[2]->IsEnabled());

  // Two refused scales: two lines, X before Y; the valid Z is not stored.
  scales[0]->ChangeValue("8");
  scales[1]->ChangeValue("x");
  scales[2]->ChangeValue("2");
  offsets[0]->ChangeValue("nonsense");
  offset->SetValue(false);
  TripleAxisConfig read(0, 0, 0);
  wxString errors;
  EXPECT_FALSE(dialog->GetScaleOffset(read, p, errors));
  EXPECT_EQ(errors, wxString::FromUTF8("Invalid X-axis scale! The allowed range is \u00b18.00.\n"
                                       "Invalid Y-axis scale! The allowed range is \u00b18.00.\n"));
  EXPECT_EQ(read.scale3, 1.0f);
  EXPECT_FALSE(read.adoptScale);
  EXPECT_EQ(scales[0]->GetBackgroundColour(), kRed);
  EXPECT_TRUE(Unmarked(scales[2]));
  // The unchecked offsets were neither read nor coloured.
  EXPECT_TRUE(Unmarked(offsets[0]));

  // Calibration results for node 5's accelerometer reach the block after
  // its tree item was chosen; node 6 has no accelerometer.
  CalibrationResults results;
  results.scaleX = 1.25;
  results.offsetZ = -0.5;
  ASSERT_TRUE(dialog->ApplyAccelCalibration(port, 5, results));
  Settle();
  EXPECT_EQ(Selected(), "Accelerometer");
  EXPECT_TRUE(scaling->GetValue());
  EXPECT_TRUE(offset->GetValue());
  EXPECT_EQ(scales[0]->GetValue(), "1.25000");
  EXPECT_EQ(offsets[2]->GetValue(), "-0.50000");
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(scales[i]->IsEnabled() && offsets[i]->IsEnabled()) << i;
    EXPECT_TRUE(Unmarked(scales[i])) << i;
  }
  results.scaleX = 3;
  dialog->ApplyCalibration(ConfigType::AccelConfig, 0, port, 6, results);
  dialog->ApplyCalibration(ConfigType::AccelConfig, 0, "/dev/none", 5, results);
  EXPECT_EQ(scales[0]->GetValue(), "1.25000");
  dialog->ApplyCalibration(ConfigType::AccelConfig, 0, port, 5, results);
  EXPECT_EQ(scales[0]->GetValue(), "3.00000");
  Settle();
  EXPECT_EQ(LevelFour(), 0u) << testing::PrintToString(statuses);
}

TEST_F(SensorConfigExpertBlocks, ASingleAxisBlockHasOnlyItsXFields) {
  Open();
  const wxString p = "sensor_settings_zuvo_";
  auto* scaling = Box("ZuvoDAQPanel", p + "adjust_scaling");
  auto* offset = Box("ZuvoDAQPanel", p + "adjust_offset");
  auto* scale = Field("ZuvoDAQPanel", p + "scaling_X");
  auto* shift = Field("ZuvoDAQPanel", p + "offset_X");
  SingleAxisConfig record(0, 0, 0);  // a 24-bit barometer: range factor 2^-12
  record.adoptOffset = true;
  record.offset1 = 4096;
  ASSERT_TRUE(dialog->UseScaleOffset(record, p));
  EXPECT_EQ(shift->GetValue(), "1.00000");
  EXPECT_TRUE(shift->IsEnabled());
  EXPECT_FALSE(scale->IsEnabled());
  scaling->SetValue(true);
  offset->SetValue(true);
  scale->ChangeValue("2048");
  shift->ChangeValue("-0.00046");
  SingleAxisConfig read(0, 0, 0);
  wxString errors;
  EXPECT_FALSE(dialog->GetScaleOffset(read, p, errors));
  EXPECT_EQ(errors, wxString::FromUTF8("Invalid scale! The allowed range is \u00b12048.00.\n"));
  scale->ChangeValue("2047.5");
  errors.clear();
  ASSERT_TRUE(dialog->GetScaleOffset(read, p, errors));
  EXPECT_EQ(read.scale1, 2047.5f);
  // -0.00046 / 2^-12 = -1.88: truncated toward zero.
  EXPECT_EQ(read.offset1, -1);
  EXPECT_TRUE(read.adoptScale && read.adoptOffset);
  // No Y or Z field: the boxes' handlers pass them over quietly.
  wxCommandEvent off(wxEVT_CHECKBOX, scaling->GetId());
  off.SetInt(0);
  dialog->OnCheckScale(off);
  EXPECT_FALSE(scale->IsEnabled());
  Settle();
  EXPECT_EQ(LevelFour(), 0u) << testing::PrintToString(statuses);
}

}  // namespace velmora::sensor_config_expert_blocks_test
