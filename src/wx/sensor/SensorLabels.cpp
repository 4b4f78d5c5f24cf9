/*
 * Turns configuration types, sensor IDs and instance numbers into names to display, and a selected
 * tree item's text back into a power management kind and instance. GetSensorLabel chooses by
 * configuration type and asks a helper where a type covers several sensors; GetChipName reads
 * tables indexed by the same sensor IDs. GetPowerManagementSelection parses the texts that
 * GetPowerManagementLabels writes, so a label has to be changed in both. The functions keep no
 * state between calls.
 */
#include "wx/sensor/SensorLabels.h"

#include <cmath>

#include "data/VelmoraConfig.h"
#include "data/config/ADC2Config.h"
#include "data/config/ConfigChannel.h"

using velmora::ConfigType;

namespace {

// Several IDs share a label because one kind of sensor comes as different chips; the table in
// GetChipName tells IDs 0, 5 and 8 apart. ID 4 has no label here and no chip there.
wxString SensorLabelTripleAxis(uint8_t sensorID) {
  switch (sensorID) {
    case 0:
    case 5:
    case 8: return "Accelerometer";
    case 1:
    case 6:
    case 9: return "Gyroscope";
    case 2:
    case 7: return "Compass";
    case 3: return "Accelerometer (High-G)";
    default: return "Unknown TripleAxis Sensor";
  }
}

// The zuvoDAQ channel number of an instance mask: the single bit k gives
// k + 1; an empty mask names channel 0 rather than taking log2(0).
long SensorLabelZuvoChannel(uint8_t instanceMask) {
  if (instanceMask == 0) return 0;
  // Mask 0x04 gives a logarithm of 2, and adding 1 makes it channel 3. Rounding keeps a result
  // just short of a whole number from being cut down.
  return std::lround(std::log2(static_cast<double>(instanceMask)) + 1.0);
}

// The mask matters for ID 2 alone, where the label names a channel.
wxString SensorLabelSingleAxis(uint8_t sensorID, uint8_t instanceMask) {
  switch (sensorID) {
    case 0:
    case 3: return "Barometer";
    case 1:
    case 4:
    case 5: return "Temperature";
    case 2: return wxString::Format("zuvoDAQ Channel %ld", SensorLabelZuvoChannel(instanceMask));
    default: return "Unknown SingleAxis Sensor";
  }
}

wxString SensorLabelOtherAxis(uint8_t sensorID) {
  switch (sensorID) {
    case 0: return "Power Management";
    case 1: return "Input/Output";
    case 2: return "GNSS";
    default: return "Unknown OtherAxis Sensor";
  }
}

// The ADC inputs feeding the channel, in ascending input order (indexes 0 to
// 254 only).
wxString SensorLabelAnalogInputs(const velmora::VelmoraConfig& config, uint32_t channelNumber) {
  const auto& inputs = config.GetADC2Config().inputs;
  std::vector<unsigned> noted;
  // Walking the indexes in the outer loop sorts the result whatever the order of the inputs. The
  // size check ends the walk once as many indexes are noted as there are inputs.
  for (unsigned index = 0; index < 255 && noted.size() < inputs.size(); ++index) {
    for (const auto& input : inputs) {
      if (input.samplingChannel == channelNumber && input.inputADCIndex == index &&
          noted.size() < inputs.size())
        noted.push_back(index);
    }
  }
  // With no matching input the singular text stays without a number.
  wxString label = noted.size() < 2 ? "Analog Input " : "Analog Inputs ";
  for (size_t i = 0; i < noted.size(); ++i) {
    if (i > 0) label += ",";
    // Indexes count from 0 and labels from 1: inputs 0 and 3 on the channel give "Analog Inputs
    // 1,4".
    label << noted[i] + 1;
  }
  return label;
}

}  // namespace

// The configuration and the channel number are used for ADC2Config alone; the other types need no
// more than the channel's own fields.
wxString GetSensorLabel(const velmora::VelmoraConfig& config, uint32_t channelNumber,
                        const velmora::Channel& channel) {
  switch (channel.configType) {
    case ConfigType::RadioConfig: return "Radio";
    case ConfigType::GlobalSamplingConfig: return "Global";
    case ConfigType::AccelConfig:
    case ConfigType::AccelConfigExt: return "Accelerometer";
    case ConfigType::CompassConfig:
    case ConfigType::CompassConfigExt: return "Compass";
    case ConfigType::TripleAxisConfig: return SensorLabelTripleAxis(channel.sensorID);
    case ConfigType::StatusConfig: return "Status";
    case ConfigType::HeartBeatConfig: return "HeartBeat";
    case ConfigType::TemperatureConfig: return "Temperature";
    case ConfigType::CorrelationConfig: return "Correlation";
    case ConfigType::LoggingConfig: return "Logging";
    case ConfigType::IMAConfig: return "IMA";
    case ConfigType::RTCConfig: return "RTC";
    case ConfigType::SingleAxisConfig:
      return SensorLabelSingleAxis(channel.sensorID, channel.instanceMask);
    case ConfigType::GyroConfig: return "Gyroscope";
    case ConfigType::QuadAxisConfig: return "Unknown QuadAxis Sensor";
    case ConfigType::ADCConfig: return "ADC";
    case ConfigType::DetectionConfig: return "Detection";
    case ConfigType::ADC2Config: return SensorLabelAnalogInputs(config, channelNumber);
    case ConfigType::DualAxisConfig: return "Unknown DualAxis Sensor";
    case ConfigType::KrynBoardConfig: return "K-Ryn";
    case ConfigType::OtherAxisConfig: return SensorLabelOtherAxis(channel.sensorID);
    case ConfigType::Custom: return "Custom";
    default: return "Unknown";
  }
}

wxString GetChipName(ConfigType type, int sensorID, int subtype) {
  const char* identifier = nullptr;
  if (type == ConfigType::TripleAxisConfig) {
    // The position is the sensor ID, so entries must keep their places; the null at 4 holds the
    // later IDs in position and leads to an empty name.
    static const char* const tripleAxis[] = {
        "ACCEL_MPU9250",  "GYRO_MPU9250",  "COMPASS_AK8963",  "ACCEL_H3LIS331DL", nullptr,
        "ACCEL_ICM42605", "GYRO_ICM42605", "COMPASS_LIS3MDL", "ACCEL_LSM6DSR",    "GYRO_LSM6DSR"};
    if (sensorID >= 0 && sensorID < static_cast<int>(std::size(tripleAxis)))
      identifier = tripleAxis[sensorID];
  } else if (type == ConfigType::SingleAxisConfig) {
    // The null at 2 stands where the zuvoDAQ channels have their sensor ID; they get no chip name.
    static const char* const singleAxis[] = {"BAROMETER_LPS25H",  "TEMP_MPU9250",  nullptr,
                                             "BAROMETER_LPS27HH", "TEMP_ICM42605", "TEMP_LSM6DSR"};
    if (sensorID >= 0 && sensorID < static_cast<int>(std::size(singleAxis)))
      identifier = singleAxis[sensorID];
  } else if (type == ConfigType::OtherAxisConfig && sensorID == 2) {
    // Here the subtype picks the entry, as sensor ID 2 covers all GNSS receivers.
    static const char* const gnss[] = {"GPS_ORG1410", "GPS_ORG1510", "GPS_UBLOX_CAMM8Q"};
    if (subtype >= 0 && subtype < static_cast<int>(std::size(gnss))) identifier = gnss[subtype];
  }
  if (identifier == nullptr) return wxString();
  // Drops the text up to the first underscore and turns the remaining underscores into blanks, so
  // A_B_C becomes "B C".
  wxString name = wxString(identifier).AfterFirst('_');
  name.Replace("_", " ");
  return name;
}

// A kind other than 0 to 2 leaves the label empty but can still get instance labels.
PowerManagementLabels GetPowerManagementLabels(int kind, const std::set<uint8_t>& instances) {
  PowerManagementLabels labels;
  switch (kind) {
    case 0: labels.label = "Unipolar"; break;
    case 1: labels.label = "Bipolar"; break;
    case 2: labels.label = "Charging"; break;
    default: break;
  }
  // Three bipolar instances get fixed names by position, whatever their numbers; otherwise the
  // set's ascending order is used. A lone instance 0 or an empty set gets no labels, while a lone
  // instance 2 gives "Instance 2".
  if (kind == 1 && instances.size() == 3) {
    labels.instanceLabels = {"PH1", "PH2", "USR"};
  } else if (instances.size() >= 2 || (instances.size() == 1 && *instances.begin() != 0)) {
    for (const uint8_t instance : instances)
      labels.instanceLabels.push_back(wxString::Format("Instance %u", unsigned{instance}));
  }
  return labels;
}

PowerManagementSelection GetPowerManagementSelection(
    const std::optional<SelectedTreeItem>& selected) {
  PowerManagementSelection selection;
  if (!selected) return selection;
  const wxString& text = selected->text;
  // An item without a parent stands in as its own parent, so a top-level "Charging" and a child
  // directly below it both give kind 2.
  const wxString& parent = selected->parentText ? *selected->parentText : text;
  const auto either = [&](const char* name) { return text == name || parent == name; };
  if (either("Unipolar"))
    selection.kind = 0;
  else if (either("Bipolar"))
    selection.kind = 1;
  else if (either("Charging"))
    selection.kind = 2;
  // An item with children starts at -1 and a leaf at 0; the text checks below may replace either.
  selection.instance = selected->hasChildren ? -1 : 0;
  wxString number;
  if (text.StartsWith("Instance ", &number)) {
    long value = 0;
    // "Instance 3" gives 3; if the rest is not a number, the value set above stays.
    if (number.ToLong(&value)) selection.instance = static_cast<int32_t>(value);
  } else if (selection.kind == 1) {
    // These names count under the bipolar kind alone and map back to their positions in the
    // labels, so "PH2" below "Bipolar" gives kind 1 and instance 1.
    if (text == "PH1")
      selection.instance = 0;
    else if (text == "PH2")
      selection.instance = 1;
    else if (text == "USR")
      selection.instance = 2;
  }
  return selection;
}
