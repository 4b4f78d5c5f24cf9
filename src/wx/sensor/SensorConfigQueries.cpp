// SensorConfigQueries over a store's configurations, and the store's
// record for a calibration.
#include "wx/sensor/SensorConfigQueries.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "data/config/ADC2Config.h"
#include "data/config/ADCConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/AccelExtConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/DetectionConfig.h"
#include "data/config/GPSConfigSettings.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/HeartBeatConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/KRynBoardConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/RTCConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/StatusConfig.h"
#include "data/config/TemperatureConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "wx/sensor/SensorConfigFrame.h"
#include "wx/sensor/SensorConfigStore.h"

using velmora::CalibrationSensor;
using velmora::ConfigType;
using velmora::VelmoraConfig;

namespace {

constexpr auto kConfiguration = velmora::AxisConfigDescriptorType::Configuration;

// Asks for presence alone, so a sensor that is switched off still counts; the plot-group table
// builds on this, not on the sampling flags.
bool SensorConfigQueryHasAxis(const VelmoraConfig& config, ConfigType type,
                              std::initializer_list<int32_t> sensors) {
  return std::any_of(sensors.begin(), sensors.end(), [&](int32_t sensor) {
    return config.HasConfig(type, sensor, kConfiguration);
  });
}

// Works on whatever has the two flags: legacy records, axis records, analog groups and the GNSS
// settings. Both must be set, so a sensor that samples without logging does not count.
template <class Sampler>
bool SensorConfigQuerySamplesAndLogs(const Sampler& sampler) {
  return sampler.enableSampling && sampler.enableLogging;
}

// A legacy record of the type that samples and logs.
template <class Record>
bool SensorConfigQueryLegacyLogs(const VelmoraConfig& config, ConfigType type,
                                 const Record& (VelmoraConfig::*get)() const) {
  return config.HasConfig(type) && SensorConfigQuerySamplesAndLogs((config.*get)());
}

bool SensorConfigQueryTripleLogs(const VelmoraConfig& config,
                                 std::initializer_list<int32_t> sensors) {
  return std::any_of(sensors.begin(), sensors.end(), [&](int32_t sensor) {
    return config.HasConfig(ConfigType::TripleAxisConfig, sensor, kConfiguration) &&
           SensorConfigQuerySamplesAndLogs(config.GetTripleAxisConfig(sensor));
  });
}

bool SensorConfigQuerySingleLogs(const VelmoraConfig& config,
                                 std::initializer_list<int32_t> sensors) {
  return std::any_of(sensors.begin(), sensors.end(), [&](int32_t sensor) {
    // Passes -1 as the instance; the channels of sensor 2 are looked up instance by instance in
    // their own row.
    return config.HasConfig(ConfigType::SingleAxisConfig, sensor, kConfiguration) &&
           SensorConfigQuerySamplesAndLogs(config.GetSingleAxisConfig(sensor, -1));
  });
}

// Every phrase ends in a comma and a space, which GetActiveSensorsText relies on to close the
// sentence. The conditions capture nothing, so they convert to plain function pointers and the
// table can be constexpr. Of the rows, Status alone looks at the device.
struct ActiveSensorRow {
  const wchar_t* phrase;
  bool (*active)(const VelmoraConfig& config, const velmora::DeviceInfo& device);
};

// The sentence's phrases in their order, each with the condition under which
// the node samples and logs that sensor.
constexpr std::array<ActiveSensorRow, 17> kActiveSensorRows{{
    {L"Accelerometer, ",
     [](const VelmoraConfig& c, const velmora::DeviceInfo&) {
       return SensorConfigQueryLegacyLogs(c, ConfigType::AccelConfig,
                                          &VelmoraConfig::GetAccelConfig) ||
              SensorConfigQueryLegacyLogs(c, ConfigType::AccelConfigExt,
                                          &VelmoraConfig::GetAccelConfigExt) ||
              SensorConfigQueryTripleLogs(c, {0, 5, 8});
     }},
    {L"Compass, ",
     [](const VelmoraConfig& c, const velmora::DeviceInfo&) {
       return SensorConfigQueryLegacyLogs(c, ConfigType::CompassConfig,
                                          &VelmoraConfig::GetCompassConfig) ||
              SensorConfigQueryTripleLogs(c, {2, 7});
     }},
    {L"Gyroscope, ",
     [](const VelmoraConfig& c, const velmora::DeviceInfo&) {
       return SensorConfigQueryLegacyLogs(c, ConfigType::GyroConfig,
                                          &VelmoraConfig::GetGyroConfig) ||
              SensorConfigQueryTripleLogs(c, {1, 6, 9});
     }},
    {L"Barometer, ",
     [](const VelmoraConfig& c, const velmora::DeviceInfo&) {
       return SensorConfigQuerySingleLogs(c, {0, 3});
     }},
    {L"Accelerometer (High G), ",
     [](const VelmoraConfig& c, const velmora::DeviceInfo&) {
       return SensorConfigQueryTripleLogs(c, {3});
     }},
    {L"Temperature, ",
     [](const VelmoraConfig& c, const velmora::DeviceInfo&) {
       return SensorConfigQueryLegacyLogs(c, ConfigType::TemperatureConfig,
                                          &VelmoraConfig::GetTemperatureConfig) ||
              SensorConfigQuerySingleLogs(c, {1, 4, 5});
     }},
    {L"Heartbeat, ",
     [](const VelmoraConfig& c, const velmora::DeviceInfo&) {
       return SensorConfigQueryLegacyLogs(c, ConfigType::HeartBeatConfig,
                                          &VelmoraConfig::GetHeartBeatConfig);
     }},
    {L"IMA, ",
     [](const VelmoraConfig& c, const velmora::DeviceInfo&) {
       return SensorConfigQueryLegacyLogs(c, ConfigType::IMAConfig, &VelmoraConfig::GetIMAConfig);
     }},
    {L"GNSS, ",
     [](const VelmoraConfig& c, const velmora::DeviceInfo&) {
       if (!c.HasConfig(ConfigType::OtherAxisConfig, velmora::GPSConfiguration::kSensorID,
                        kConfiguration)) {
         return false;
       }
       // The cast gives null when the settings are absent or of another type, and the node then
       // counts as not logging GNSS.
       const auto gnss = std::dynamic_pointer_cast<velmora::GPSConfiguration>(
           c.GetOtherAxisConfig(velmora::GPSConfiguration::kSensorID).specificSensorSettings);
       return gnss && SensorConfigQuerySamplesAndLogs(*gnss);
     }},
    {L"RTC, ",
     [](const VelmoraConfig& c, const velmora::DeviceInfo&) {
       return SensorConfigQueryLegacyLogs(c, ConfigType::RTCConfig, &VelmoraConfig::GetRTCConfig);
     }},
    {L"RTC (External triggered), ",
     [](const VelmoraConfig& c, const velmora::DeviceInfo&) {
       // Needs sampling off, whereas the plain RTC row needs it on, so a node gets at most one of
       // the two phrases.
       if (!c.HasConfig(ConfigType::RTCConfig)) return false;
       const auto& rtc = c.GetRTCConfig();
       return rtc.enableLogging && !rtc.enableSampling && rtc.externalTrigger;
     }},
    {L"ADC, ",
     [](const VelmoraConfig& c, const velmora::DeviceInfo&) {
       return SensorConfigQueryLegacyLogs(c, ConfigType::ADCConfig, &VelmoraConfig::GetADCConfig);
     }},
    {L"Detection, ",
     [](const VelmoraConfig& c, const velmora::DeviceInfo&) {
       return SensorConfigQueryLegacyLogs(c, ConfigType::DetectionConfig,
                                          &VelmoraConfig::GetDetectionConfig);
     }},
    {L"Analog Input(s), ",
     [](const VelmoraConfig& c, const velmora::DeviceInfo&) {
       if (!c.HasConfig(ConfigType::ADC2Config)) return false;
       const auto& groups = c.GetADC2Config().groups;
       return std::any_of(groups.begin(), groups.end(), [](const velmora::ADCGroupDescriptor& g) {
         return SensorConfigQuerySamplesAndLogs(g);
       });
     }},
    {L"zuvoDAQ Channel(s), ",
     [](const VelmoraConfig& c, const velmora::DeviceInfo&) {
       // Sensor 2 may exist in several instances, so each is tested with its own number; no
       // instances means false.
       const auto instances = c.GetInstances(ConfigType::SingleAxisConfig, 2, kConfiguration);
       return std::any_of(instances.begin(), instances.end(), [&](uint32_t instance) {
         return SensorConfigQuerySamplesAndLogs(
             c.GetSingleAxisConfig(2, static_cast<int32_t>(instance)));
       });
     }},
    {L"I/O Events, ",
     [](const VelmoraConfig& c, const velmora::DeviceInfo&) {
       // Presence is the whole condition here; no sampling or logging flag is read.
       return c.HasConfig(ConfigType::OtherAxisConfig, 1, kConfiguration);
     }},
    {L"Status, ",
     [](const VelmoraConfig& c, const velmora::DeviceInfo& device) {
       if (!c.HasConfig(ConfigType::StatusConfig)) return false;
       const auto& status = c.GetStatusConfig();
       // The record is judged by its value flags, and one of the four is enough. The version test
       // then passes 0.16 and 1.2 but not 0.15, since a major number of 1 or more makes the minor
       // one irrelevant.
       const bool enabled = status.enableBattery || status.enablePowerInput ||
                            status.enableTemperature || status.enablePowerConsumption;
       // Status samples in the log need firmware 0.16 or later.
       return enabled && (device.version[0] >= 1 || device.version[1] >= 16);
     }},
}};

// The flag is the index in the port's flag vector, not the row's position: index 8 has no row, so
// the two part from there on. UpdateAvailableGraphTypes derives 8 and the flags from 11 up by
// itself.
struct GraphTypeRow {
  size_t flag;
  bool (*delivers)(const VelmoraConfig& config);
};

// The plot groups a node's configuration can feed, by flag.
constexpr std::array<GraphTypeRow, 10> kGraphTypeRows{{
    {0,
     [](const VelmoraConfig& c) {
       return c.HasConfig(ConfigType::AccelConfig) || c.HasConfig(ConfigType::AccelConfigExt) ||
              SensorConfigQueryHasAxis(c, ConfigType::TripleAxisConfig, {0, 5, 8});
     }},
    {1,
     [](const VelmoraConfig& c) {
       return SensorConfigQueryHasAxis(c, ConfigType::TripleAxisConfig, {3});
     }},
    {2,
     [](const VelmoraConfig& c) {
       return c.HasConfig(ConfigType::CompassConfig) ||
              SensorConfigQueryHasAxis(c, ConfigType::TripleAxisConfig, {2, 7});
     }},
    {3,
     [](const VelmoraConfig& c) {
       return c.HasConfig(ConfigType::GyroConfig) ||
              SensorConfigQueryHasAxis(c, ConfigType::TripleAxisConfig, {1, 6, 9});
     }},
    {4,
     [](const VelmoraConfig& c) {
       return SensorConfigQueryHasAxis(c, ConfigType::SingleAxisConfig, {0, 3});
     }},
    {5,
     [](const VelmoraConfig& c) {
       return SensorConfigQueryHasAxis(c, ConfigType::SingleAxisConfig, {1, 4, 5});
     }},
    {6,
     [](const VelmoraConfig& c) {
       return c.HasConfig(ConfigType::ADCConfig) || c.HasConfig(ConfigType::ADC2Config) ||
              SensorConfigQueryHasAxis(c, ConfigType::SingleAxisConfig, {2});
     }},
    {7, [](const VelmoraConfig& c) { return c.HasConfig(ConfigType::IMAConfig); }},
    {9,
     [](const VelmoraConfig& c) {
       return c.HasConfig(ConfigType::StatusConfig) || c.HasConfig(ConfigType::RadioConfig);
     }},
    {10,
     [](const VelmoraConfig& c) {
       return SensorConfigQueryHasAxis(c, ConfigType::OtherAxisConfig, {2});
     }},
}};

// Orientation follows from acceleration or rotation; FFT, norm and custom
// plots take any node's samples.
constexpr size_t kOrientationFlag = 8;
constexpr size_t kAccelerationFlag = 0;
constexpr size_t kGyroscopeFlag = 3;
// From here up to kGraphTypeCount the flags need a non-gateway node and nothing from its
// configuration.
constexpr size_t kFirstAlwaysFlag = 11;

// Ties a sensor kind to one record that can hold its calibration. FindCalibrationRecord returns
// the first row that matches, so the order of the table is the preference: axis records before the
// legacy ones.
struct CalibrationRow {
  CalibrationSensor sensor;
  CalibrationRecord record;
};

// The records that take a calibration, tried in this order per sensor kind.
constexpr std::array<CalibrationRow, 12> kCalibrationRows{{
    {CalibrationSensor::Accelerometer, {ConfigType::TripleAxisConfig, 0, L"Accelerometer"}},
    {CalibrationSensor::Accelerometer, {ConfigType::TripleAxisConfig, 5, L"Accelerometer"}},
    {CalibrationSensor::Accelerometer, {ConfigType::TripleAxisConfig, 8, L"Accelerometer"}},
    {CalibrationSensor::Accelerometer, {ConfigType::AccelConfig, 0, L"Accelerometer"}},
    {CalibrationSensor::Accelerometer, {ConfigType::AccelConfigExt, 0, L"Accelerometer"}},
    {CalibrationSensor::Compass, {ConfigType::TripleAxisConfig, 2, L"Compass"}},
    {CalibrationSensor::Compass, {ConfigType::TripleAxisConfig, 7, L"Compass"}},
    {CalibrationSensor::Compass, {ConfigType::CompassConfig, 0, L"Compass"}},
    {CalibrationSensor::Gyroscope, {ConfigType::TripleAxisConfig, 1, L"Gyroscope"}},
    {CalibrationSensor::Gyroscope, {ConfigType::TripleAxisConfig, 6, L"Gyroscope"}},
    {CalibrationSensor::Gyroscope, {ConfigType::TripleAxisConfig, 9, L"Gyroscope"}},
    {CalibrationSensor::Gyroscope, {ConfigType::GyroConfig, 0, L"Gyroscope"}},
}};

}  // namespace

// Gives a copy, so later updates do not reach the caller. An empty or not yet updated port gets
// kGraphTypeCount false flags rather than an empty vector, so an index by flag stays in range.
std::vector<bool> SensorConfigQueries::GetAvailableGraphTypes(const wxString& port) const {
  const SensorConfigStore& store = AnsweringStore();
  const auto it = store.graphTypes_.find(port);
  if (port.empty() || it == store.graphTypes_.end())
    return std::vector<bool>(SensorConfigStore::kGraphTypeCount, false);
  return it->second;
}

// Builds the flags from the received configurations. This method raises flags and never lowers
// them, so what one node or an earlier call has set stays set, and the nodes of a port add up to a
// union.
void SensorConfigQueries::UpdateAvailableGraphTypes(const wxString& port) {
  SensorConfigStore& store = AnsweringStore();
  // Must precede the lookup below, which would otherwise add an entry for the empty name.
  if (port.empty()) return;
  auto& flags = store.graphTypes_[port];
  flags.resize(SensorConfigStore::kGraphTypeCount, false);
  for (const auto& [node, config] : store.received_[port]) {
    // A gateway adds nothing, not even the flags from 11 up, so a port with gateways alone keeps a
    // fresh vector at false.
    if (store.frame_.GetDeviceInfo(port, node).IsGateway()) continue;
    for (const GraphTypeRow& row : kGraphTypeRows) {
      if (row.delivers(config)) flags[row.flag] = true;
    }
    // Runs after the rows because it reads what they have set: a node with a gyroscope record
    // raises flags 3 and 8.
    if (flags[kAccelerationFlag] || flags[kGyroscopeFlag]) flags[kOrientationFlag] = true;
    for (size_t flag = kFirstAlwaysFlag; flag < SensorConfigStore::kGraphTypeCount; ++flag)
      flags[flag] = true;
  }
}

// Takes the largest count of a single source, across nodes and also within one node; nothing is
// added up. A node with 8 ADC2 inputs and 3 nonDiffBoard entries counts 12, and a second node with
// 10 leaves it there. Unknown ports and nodes without analog records give 0.
unsigned SensorConfigQueries::GetMaxInputCount(const wxString& port) const {
  const SensorConfigStore& store = AnsweringStore();
  unsigned most = 0;
  const SensorConfigStore::NodeConfigs* nodes = store.Find(store.received_, port);
  if (!nodes) return most;
  for (const auto& [node, config] : *nodes) {
    if (config.HasConfig(ConfigType::ADC2Config)) {
      most = std::max<unsigned>(most, config.GetADC2Config().inputs.size());
    }
    if (config.HasConfig(ConfigType::KrynBoardConfig)) {
      most = std::max<unsigned>(most, 4 * config.GetKrynBoardConfig().nonDiffBoard.size());
    }
    // A legacy ADC record counts as two inputs, whatever its settings.
    if (config.HasConfig(ConfigType::ADCConfig)) most = std::max(most, 2u);
    most = std::max<unsigned>(
        most, config.GetInstances(ConfigType::SingleAxisConfig, 2, kConfiguration).size());
  }
  return most;
}

// Joins the phrases of the rows that hold for the node's received configuration, in table order.
// The result is empty when the node is unknown or no row holds.
wxString SensorConfigQueries::GetActiveSensorsText(const wxString& port, uint32_t node) const {
  const SensorConfigStore& store = AnsweringStore();
  const VelmoraConfig* config = store.Find(store.received_, port, node);
  if (!config) return wxString();
  const velmora::DeviceInfo device = store.frame_.GetDeviceInfo(port, node);
  std::wstring text;
  for (const ActiveSensorRow& row : kActiveSensorRows) {
    if (row.active(*config, device)) text += row.phrase;
  }
  // The last comma is the one that ends the final phrase, so "Compass, RTC, " becomes "Compass,
  // RTC."; no comma at all means no row matched.
  const auto comma = text.rfind(L',');
  if (comma == std::wstring::npos) return wxString();
  return text.substr(0, comma) + L".";
}

// Reads the current configurations, where the sensor queries above read the received ones. Nodes
// at 50 and 200 give 200.
unsigned SensorConfigQueries::GetMaxSamplingRate(const wxString& port) const {
  const SensorConfigStore& store = AnsweringStore();
  unsigned highest = 0;
  if (const SensorConfigStore::NodeConfigs* nodes = store.Find(store.current_, port)) {
    for (const auto& [node, config] : *nodes) {
      if (config.HasConfig(ConfigType::GlobalSamplingConfig)) {
        highest = std::max<unsigned>(highest, config.GetGlobalSamplingConfig().freq);
      }
    }
  }
  // Zero stands for no known rate: no nodes, no sampling record, or rates of 0 throughout all end
  // in the default.
  return highest == 0 ? SensorConfigStore::kDefaultMaxSamplingRate : highest;
}

// Falls back to 1, not to the port-wide default, when the node or its sampling record is absent; a
// stored rate is passed on unchanged, 0 included.
unsigned SensorConfigQueries::GetSamplingRate(const wxString& port, uint32_t node) const {
  const SensorConfigStore& store = AnsweringStore();
  const VelmoraConfig* config = store.Find(store.current_, port, node);
  if (!config || !config->HasConfig(ConfigType::GlobalSamplingConfig)) return 1;
  return config->GetGlobalSamplingConfig().freq;
}

// A node is true when both enable flags are set and false when one is off or the sampling record
// is absent. A gateway gets no entry at all, so an absent key differs from false; an unknown port
// gives an empty map.
std::map<uint32_t, bool> SensorConfigQueries::GetTransmittingNodes(const wxString& port) const {
  const SensorConfigStore& store = AnsweringStore();
  std::map<uint32_t, bool> transmitting;
  const SensorConfigStore::NodeConfigs* nodes = store.Find(store.current_, port);
  if (!nodes) return transmitting;
  for (const auto& [node, config] : *nodes) {
    if (store.frame_.GetDeviceInfo(port, node).IsGateway()) continue;
    bool on = false;
    if (config.HasConfig(ConfigType::GlobalSamplingConfig)) {
      const auto& sampling = config.GetGlobalSamplingConfig();
      on = sampling.globalEnable && sampling.transmitEnable;
    }
    transmitting[node] = on;
  }
  return transmitting;
}

// Unlike GetTransmittingNodes this lists gateways too. Nodes count as synchronous until their
// record says otherwise, so one without a sampling record is true.
std::map<uint32_t, bool> SensorConfigQueries::GetSynchronousNodes(const wxString& port) const {
  const SensorConfigStore& store = AnsweringStore();
  std::map<uint32_t, bool> synchronous;
  const SensorConfigStore::NodeConfigs* nodes = store.Find(store.current_, port);
  if (!nodes) return synchronous;
  for (const auto& [node, config] : *nodes) {
    bool inStep = true;
    if (config.HasConfig(ConfigType::GlobalSamplingConfig)) {
      // All three conditions must hold to put the node out of step; the device lookup comes last
      // and is skipped when the record already decides.
      const auto& sampling = config.GetGlobalSamplingConfig();
      // A routed node that samples on its own and sends over the radio keeps
      // its own clock.
      inStep = !(sampling.triggerSource == 1 &&
                 sampling.CheckTransmitType(velmora::TransmitType::Radio) &&
                 store.frame_.GetDeviceInfo(port, node).GetConnectionType() ==
                     velmora::DeviceConnection::Routed);
    }
    synchronous[node] = inStep;
  }
  return synchronous;
}

// Answers from the received configurations of the selected port, so the same node number can give
// another result after the selection changes. An unknown node gives false.
bool SensorConfigQueries::HasConfig(uint32_t node, ConfigType type, int32_t sensorID) const {
  const SensorConfigStore& store = AnsweringStore();
  const VelmoraConfig* config = store.Find(store.received_, store.frame_.GetSelectedPort(), node);
  return config && config->HasConfig(type, sensorID, kConfiguration);
}

// Returns the first table row of the wanted kind whose record the configuration holds. With
// TripleAxisConfig sensor 7 and CompassConfig both present, the compass gives sensor 7; with no
// compass record at all the result is nullopt.
std::optional<CalibrationRecord> SensorConfigStore::FindCalibrationRecord(
    CalibrationSensor sensor, const VelmoraConfig& config) {
  for (const CalibrationRow& row : kCalibrationRows) {
    if (row.sensor != sensor) continue;
    // Legacy records are found by type alone, so the 0 in their rows takes no part in the lookup;
    // axis records need the sensor ID, as several share one type.
    const bool axis = row.record.type == ConfigType::TripleAxisConfig;
    if (axis ? config.HasConfig(row.record.type, static_cast<int32_t>(row.record.sensorID),
                                kConfiguration)
             : config.HasConfig(row.record.type)) {
      return row.record;
    }
  }
  return std::nullopt;
}
