/*
 * Keeps, per port and node, the configuration a node reported and the one being edited, and works
 * out what a received set changes. Merge stores a first report as it comes; for a known node
 * MergeInto compares old with new before the old is overwritten, and then the current set takes
 * over the same records. The flags collected in ConfigChange go back to the caller. PortUpdate and
 * RemoveNode drop the state of closed ports and departed nodes, and the Find overloads look up
 * without creating entries.
 */
#include "wx/sensor/SensorConfigStore.h"

#include <algorithm>
#include <exception>
#include <string>

#include "data/TextEscape.h"
#include "data/config/AbstractConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "dll/DebugLog.h"

using velmora::ConfigType;
using velmora::VelmoraConfig;

namespace {

constexpr auto kConfigurationDescriptor = velmora::AxisConfigDescriptorType::Configuration;

// A global sampling record that does not both sample and transmit somewhere.
bool SensorConfigStoreTransmitOff(const VelmoraConfig& config) {
  const auto& sampling = config.GetGlobalSamplingConfig();
  return !(sampling.globalEnable && sampling.transmitEnable && sampling.transmitTypes != 0);
}

// Ignores transmitTypes, unlike the check above: with both switches on and no type chosen,
// sampling is active while transmission still counts as off.
bool SensorConfigStoreSamplingActive(const velmora::GlobalSamplingConfig& sampling) {
  return sampling.transmitEnable && sampling.globalEnable;
}

// The record's text without its class name (the text after the first blank).
std::wstring SensorConfigStoreFieldsText(const velmora::AbstractConfig& record) {
  const std::wstring text = record.ToString();
  const auto blank = text.find(L' ');
  // A text without a blank gives an empty result, so two such records compare as equal.
  return blank == std::wstring::npos ? std::wstring() : text.substr(blank + 1);
}

bool SensorConfigStoreSamplesAndTransmits(const velmora::TripleAxisConfig& sensor) {
  return sensor.enableSampling && sensor.enableTransmit;
}

// A transmitting sensor of the new set that differs in what its samples mean.
bool SensorConfigStoreTripleAxisChanged(const velmora::TripleAxisConfig& stored,
                                        const velmora::TripleAxisConfig& received) {
  // A sensor that stops transmitting is no change here; one that starts is, whatever its other
  // fields hold.
  if (!SensorConfigStoreSamplesAndTransmits(received)) return false;
  return !SensorConfigStoreSamplesAndTransmits(stored) || stored.mod != received.mod ||
         stored.scale1 != received.scale1 || stored.scale2 != received.scale2 ||
         stored.scale3 != received.scale3 || stored.offset1 != received.offset1 ||
         stored.offset2 != received.offset2 || stored.offset3 != received.offset3 ||
         stored.sensitivity != received.sensitivity;
}

bool SensorConfigStoreHasOrientationSensor(const VelmoraConfig& config) {
  if (config.HasConfig(ConfigType::AccelConfig) || config.HasConfig(ConfigType::CompassConfig) ||
      config.HasConfig(ConfigType::GyroConfig)) {
    return true;
  }
  // ID 3, the high-g accelerometer by its label in SensorLabels.cpp, does not count as an
  // orientation sensor.
  for (int32_t sensor : {0, 1, 2, 5, 6, 7, 8, 9}) {
    if (config.HasConfig(ConfigType::TripleAxisConfig, sensor, kConfigurationDescriptor)) {
      return true;
    }
  }
  return false;
}

}  // namespace

SensorConfigStore::SensorConfigStore(SensorConfigFrame& frame) : frame_(frame) {}

ConfigChange SensorConfigStore::Merge(const wxString& port, uint32_t node,
                                      const VelmoraConfig& received, std::source_location where) {
  ConfigChange change;
  // Node 0 leaves before the maps are touched, so no empty port entry is made for it.
  if (node == 0) return change;
  try {
    auto& stored = received_[port];
    const auto known = stored.find(node);
    if (known == stored.end()) {
      // An independent copy: a copy of the handle would share its records
      // with the set the other windows were handed, and every later merge
      // would change theirs too.
      stored.emplace(node, received.GetDeepCopy());
      // A first report leaves unchanged true and changed false, just as a repeated set would;
      // overlap, which stays false here, tells the two apart.
      if (received.HasConfig(ConfigType::GlobalSamplingConfig)) {
        change.transmitOff = SensorConfigStoreTransmitOff(received);
      }
    } else {
      MergeInto(known->second, received, change, where);
    }
    // The records the node reported replace the edited ones; edits of other
    // types stay.
    auto& current = current_[port];
    const auto edited = current.find(node);
    if (edited == current.end()) {
      current.emplace(node, received.GetDeepCopy());
    } else {
      edited->second.Merge(received.GetDeepCopy());
    }
  } catch (const std::exception& e) {
    VM_LOG_AT(where, 0, L"Invalid configuration received, error=" << e);
    // A throw skips the steps after it, so a failure in MergeInto leaves the current set
    // untouched. MergeInto sets this flag last, hence the fallback to changed without a look at
    // the sensors.
    change.orientationRelevant = change.changed;
  }
  return change;
}

void SensorConfigStore::MergeInto(VelmoraConfig& stored, const VelmoraConfig& received,
                                  ConfigChange& change, const std::source_location& where) {
  for (uint32_t t = 0; t < velmora::kConfigTypeCount; ++t) {
    const auto type = static_cast<ConfigType>(t);
    if (!received.HasConfig(type)) continue;
    if (stored.HasConfig(type)) {
      change.overlap = true;
      std::wstring storedText;
      std::wstring receivedText;
      // Other types get an empty block and so take the whole-record comparison below; the const
      // reference keeps the temporary vector alive.
      const auto& block = type == ConfigType::TripleAxisConfig
                              ? received.GetGenericSensorConfig(type).axisConfigs
                              : std::vector<std::shared_ptr<velmora::AxisConfig>>();
      if (block.size() == 1 && block.front()) {
        // One sensor reported: compare that sensor alone, as the stored
        // block holds the node's other sensors too.
        const uint32_t sensor = block.front()->GetSensorID();
        try {
          // The received text is read first: when reading the stored sensor throws, storedText
          // stays empty, the texts differ, and the set no longer counts as unchanged.
          receivedText = received.GetTripleAxisConfig(sensor).ToString();
          storedText = stored.GetTripleAxisConfig(sensor).ToString();
        } catch (const std::exception& e) {
          VM_LOG_AT(where, 0, L"TripleAxisConfig sensorID not available, error=" << e);
        }
      } else {
        receivedText = SensorConfigStoreFieldsText(*received.GetConfig(type));
        storedText = SensorConfigStoreFieldsText(*stored.GetConfig(type));
      }
      if (receivedText != storedText) change.unchanged = false;
    } else if (type == ConfigType::GlobalSamplingConfig) {
      change.transmitOff = SensorConfigStoreTransmitOff(received);
    }
  }

  const bool storedHasSampling = stored.HasConfig(ConfigType::GlobalSamplingConfig);
  // When the received set has no sampling record, the stored one decides whether the radio and
  // sensor comparisons below are made.
  bool samplingActive =
      storedHasSampling && SensorConfigStoreSamplingActive(stored.GetGlobalSamplingConfig());
  if (storedHasSampling && received.HasConfig(ConfigType::GlobalSamplingConfig)) {
    const auto& before = stored.GetGlobalSamplingConfig();
    const auto& after = received.GetGlobalSamplingConfig();
    samplingActive = SensorConfigStoreSamplingActive(after);
    // Starting to sample, or a new rate while sampling, is a change; stopping is not. Off to on
    // gives true, on with freq 100 to on with freq 200 gives true, and on to off gives false and
    // skips the checks below.
    change.changed =
        samplingActive && (!SensorConfigStoreSamplingActive(before) || before.freq != after.freq);
  }
  if (samplingActive) {
    if (stored.HasConfig(ConfigType::RadioConfig) && received.HasConfig(ConfigType::RadioConfig)) {
      const auto& before = stored.GetRadioConfig();
      const auto& after = received.GetRadioConfig();
      if (before.nSlots != after.nSlots || before.slotFrequency != after.slotFrequency) {
        change.changed = true;
      }
    }
    if (stored.HasConfig(ConfigType::TripleAxisConfig) &&
        received.HasConfig(ConfigType::TripleAxisConfig)) {
      for (const auto& entry :
           received.GetGenericSensorConfig(ConfigType::TripleAxisConfig).axisConfigs) {
        if (!entry) continue;
        const int32_t sensor = entry->GetSensorID();
        // A sensor needs a configuration descriptor on both sides to be compared, so one the node
        // had not reported before does not set changed.
        if (!stored.HasConfig(ConfigType::TripleAxisConfig, sensor, kConfigurationDescriptor) ||
            !received.HasConfig(ConfigType::TripleAxisConfig, sensor, kConfigurationDescriptor)) {
          continue;
        }
        if (SensorConfigStoreTripleAxisChanged(stored.GetTripleAxisConfig(sensor),
                                               received.GetTripleAxisConfig(sensor))) {
          change.changed = true;
        }
      }
    }
  }
  // The fields of these three record types are not compared for changed, so their arrival alone is
  // enough to have the orientation sensors looked up.
  const bool legacyMotion = received.HasConfig(ConfigType::AccelConfig) ||
                            received.HasConfig(ConfigType::CompassConfig) ||
                            received.HasConfig(ConfigType::GyroConfig);
  // Merging must follow the comparisons, which need the old values, and precede the orientation
  // check, which also has to see sensors that came with this set.
  stored.Merge(received);
  change.orientationRelevant =
      (change.changed || legacyMotion) && SensorConfigStoreHasOrientationSensor(stored);
}

void SensorConfigStore::PortUpdate(const wxString& port, bool open, std::source_location where) {
  if (port.empty()) return;
  auto& flags = graphTypes_[port];
  // Flags made earlier survive a repeated open, since only an empty vector is filled.
  if (flags.empty()) flags.assign(kGraphTypeCount, false);
  if (open) return;
  VM_LOG_AT(where, 1,
            L"removing configs for closed port=\""
                << velmora::utils::textForLog(port.ToStdWstring()) << L"\"");
  shownNode_[port] = 0;
  current_.erase(port);
  received_.erase(port);
  // The flags are reset rather than erased, so the port keeps a vector of full length. The
  // reference is still valid because the erasures above concern other maps.
  flags.assign(kGraphTypeCount, false);
  checkStates_.erase(port);
}

// The port's check marks and graph-type flags stay. Pending requests are kept by node alone, so
// the mark goes whichever port it was meant for.
void SensorConfigStore::RemoveNode(const wxString& port, uint32_t node) {
  auto& shown = shownNode_[port];
  if (shown == node) shown = 0;
  current_[port].erase(node);
  received_[port].erase(node);
  std::erase(pendingIO_, node);
}

// Marking a node twice keeps one entry, so PendingIOCapability lists it once.
void SensorConfigStore::MarkIOCapabilityPending(uint32_t node) {
  if (std::find(pendingIO_.begin(), pendingIO_.end(), node) == pendingIO_.end()) {
    pendingIO_.push_back(node);
  }
}

bool SensorConfigStore::TakeIOCapabilityPending(uint32_t node) {
  return std::erase(pendingIO_, node) > 0;
}

// Uses find because operator[] would insert an empty entry and cannot be called on a const map.
const SensorConfigStore::NodeConfigs* SensorConfigStore::Find(
    const std::map<wxString, NodeConfigs>& configs, const wxString& port) const {
  const auto it = configs.find(port);
  return it == configs.end() ? nullptr : &it->second;
}

// Null for an unknown port and an unknown node alike. The pointer aims into the map, so it must
// not be kept past a PortUpdate or RemoveNode that erases the node.
const VelmoraConfig* SensorConfigStore::Find(const std::map<wxString, NodeConfigs>& configs,
                                             const wxString& port, uint32_t node) const {
  const NodeConfigs* nodes = Find(configs, port);
  if (!nodes) return nullptr;
  const auto it = nodes->find(node);
  return it == nodes->end() ? nullptr : &it->second;
}
