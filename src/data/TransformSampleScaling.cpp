// TransformSample: sensor value scaling. The decoder hands each channel's
// values here; they land in the sample's groups by the channel's sensor,
// scaled by the node's own records where the channel layout does not scale
// them already.

#include <cmath>
#include <limits>

#include "data/NodeDecodingState.h"
#include "data/SaturatingCast.h"
#include "data/SensorInfo.h"
#include "data/TransformSample.h"
#include "data/config/ADC2Config.h"
#include "data/config/AccelConfig.h"
#include "data/config/AccelExtConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/GPSConfigSettings.h"
#include "data/config/GyroConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {

constexpr int32_t kCompassOverflow = 32767;  // a compass axis out of range

// Faults of a node's configuration that are logged once per configuration.
enum ConfigFault : uint32_t {
  AccelRangeFault = 1u << 0,
  CompassRangeFault = 1u << 1,
  GyroRangeFault = 1u << 2,
  NoGpsRecordFault = 1u << 3,
};

uint32_t rangeFault(ConfigType type) {
  switch (type) {
    case ConfigType::AccelConfig: return AccelRangeFault;
    case ConfigType::CompassConfig: return CompassRangeFault;
    default: return GyroRangeFault;
  }
}

// Stores the first three raw values (x, y, z) that exist, scaled; the
// compass marks an axis out of range as not a number.
void scaleTriple(std::span<const int32_t> raw, double factor, bool compass, bool& present,
                 Vector3& triple) {
  double* axes[3] = {&triple.x, &triple.y, &triple.z};
  for (size_t i = 0; i < raw.size() && i < 3; ++i) {
    *axes[i] = compass && raw[i] == kCompassOverflow ? std::numeric_limits<double>::quiet_NaN()
                                                     : factor * raw[i];
  }
  if (!raw.empty()) {
    present = true;
  }
}

void storeTriple(std::span<const double> values, bool& present, Vector3& triple) {
  if (values.empty()) {
    return;
  }
  double* axes[3] = {&triple.x, &triple.y, &triple.z};
  for (size_t i = 0; i < values.size() && i < 3; ++i) {
    *axes[i] = values[i];
  }
  present = true;
}

}  // namespace

// ---- legacy sensor channels ----

bool TransformSample::firstConfigFault(uint32_t node, uint32_t kind) {
  uint32_t& logged = configFaultsLogged[node];
  const bool first = (logged & kind) == 0;
  logged |= kind;
  return first;
}

std::optional<double> TransformSample::legacyRangeFactor(uint32_t node, ConfigType type) {
  std::lock_guard<std::mutex> guard(storeLock);
  const auto stored = configs.find(node);
  if (stored == configs.end() || !stored->second) {
    return std::nullopt;
  }
  const VelmoraConfig& config = *stored->second;
  try {
    switch (type) {
      case ConfigType::AccelConfig:
        if (config.HasConfig(ConfigType::AccelConfig)) {
          return config.GetAccelConfig().GetRangeFactor();
        }
        if (config.HasConfig(ConfigType::AccelConfigExt)) {
          return config.GetAccelConfigExt().GetRangeFactor();
        }
        return std::nullopt;
      case ConfigType::CompassConfig:
        if (config.HasConfig(type)) {
          return config.GetCompassConfig().GetRangeFactor();
        }
        return std::nullopt;
      default:
        if (config.HasConfig(ConfigType::GyroConfig)) {
          return config.GetGyroConfig().GetRangeFactor();
        }
        return std::nullopt;
    }
  } catch (const std::runtime_error& e) {
    // A node can report a record that has no range factor (a compass of
    // hardware type 2 or 3). Its triple stays absent; letting the error out
    // would abandon the rest of every message of the node.
    if (firstConfigFault(node, rangeFault(type))) {
      VM_LOG(1, "no range factor: nodeID=" << node << ", " << VelmoraConfig::GetName(type) << ": "
                                           << e.what());
    }
  }
  return std::nullopt;
}

void TransformSample::setAccel(uint32_t node, std::span<const int32_t> raw, Sample& sample) {
  const std::optional<double> factor = legacyRangeFactor(node, ConfigType::AccelConfig);
  if (!factor) {
    return;
  }
  VM_LOG(3, "scaleFactor=" << *factor << ", nodeID=" << node);
  scaleTriple(raw, *factor, false, sample.hasAccelerometer, sample.accelerometer);
}

void TransformSample::setCompass(uint32_t node, std::span<const int32_t> raw, Sample& sample) {
  const std::optional<double> factor = legacyRangeFactor(node, ConfigType::CompassConfig);
  if (!factor) {
    return;
  }
  VM_LOG(3, "scaleFactor=" << *factor << ", nodeID=" << node);
  scaleTriple(raw, *factor, true, sample.hasCompass, sample.compass);
}

void TransformSample::setGyro(uint32_t node, std::span<const int32_t> raw, Sample& sample) {
  const std::optional<double> factor = legacyRangeFactor(node, ConfigType::GyroConfig);
  if (!factor) {
    return;
  }
  VM_LOG(3, "scaleFactor=" << *factor << ", nodeID=" << node);
  scaleTriple(raw, *factor, false, sample.hasGyroscope, sample.gyroscope);
}

// From the decoding state; a node without the factor goes through the
// stores, which log a record without one (once per configuration).

void TransformSample::setAccel(const NodeDecodingState& state, std::span<const int32_t> raw,
                               Sample& sample) {
  if (!state.accelRange) {
    setAccel(state.node, raw, sample);
    return;
  }
  VM_LOG(3, "scaleFactor=" << *state.accelRange << ", nodeID=" << state.node);
  scaleTriple(raw, *state.accelRange, false, sample.hasAccelerometer, sample.accelerometer);
}

void TransformSample::setCompass(const NodeDecodingState& state, std::span<const int32_t> raw,
                                 Sample& sample) {
  if (!state.compassRange) {
    setCompass(state.node, raw, sample);
    return;
  }
  VM_LOG(3, "scaleFactor=" << *state.compassRange << ", nodeID=" << state.node);
  scaleTriple(raw, *state.compassRange, true, sample.hasCompass, sample.compass);
}

void TransformSample::setGyro(const NodeDecodingState& state, std::span<const int32_t> raw,
                              Sample& sample) {
  if (!state.gyroRange) {
    setGyro(state.node, raw, sample);
    return;
  }
  VM_LOG(3, "scaleFactor=" << *state.gyroRange << ", nodeID=" << state.node);
  scaleTriple(raw, *state.gyroRange, false, sample.hasGyroscope, sample.gyroscope);
}

// ---- channels scaled by their layout ----

void TransformSample::setSingle(std::span<const double> values, Sample& sample,
                                const Channel& channel) {
  switch (channel.sensorID) {
    case 0:
    case 3:
      if (!values.empty()) {
        sample.SetPressure(values[0]);
      }
      break;
    case 1:
    case 4:
    case 5:
      if (!values.empty()) {
        sample.SetTemperature(values[0]);
      }
      break;
    case 2: {
      // Data-acquisition inputs: one value per set bit of the instance mask.
      size_t next = 0;
      for (uint32_t bit = 0; bit < 8 && next < values.size(); ++bit) {
        if ((channel.instanceMask >> bit) & 1u) {
          sample.SetAdcValue(bit + 1, values[next++]);
        }
      }
      break;
    }
    default: VM_LOG(3, "unknown sensorID"); break;
  }
}

SampleTripleSlot TransformSample::tripleSlot(const Channel& channel) {
  if (channel.configType == ConfigType::AccelConfigExt) {
    return {&Sample::accelerometer, &Sample::hasAccelerometer};
  }
  switch (channel.sensorID) {
    case 0:
    case 5:
    case 8: return {&Sample::accelerometer, &Sample::hasAccelerometer};
    case 3: return {&Sample::accelerometerHighG, &Sample::hasAccelerometerHighG};
    case 2:
    case 7: return {&Sample::compass, &Sample::hasCompass};
    case 1:
    case 6:
    case 9: return {&Sample::gyroscope, &Sample::hasGyroscope};
    default: return {};
  }
}

void TransformSample::setTriple(std::span<const double> values, Sample& sample,
                                uint32_t channelNumber, const Channel& channel) {
  const SampleTripleSlot slot = tripleSlot(channel);
  if (slot.values == nullptr) {
    VM_LOG(3, "unknown sensorID");
    return;
  }
  storeTriple(values, sample.*slot.present, sample.*slot.values);
  if (slot.values == &Sample::gyroscope && values.size() > 3) {
    // Gyroscopes with more than three values: the rest are custom values of
    // the channel.
    std::vector<double>& extra = sample.custom[channelNumber];
    extra.insert(extra.end(), values.begin() + 3, values.end());
  }
}

void TransformSample::setRtc(std::span<const double> values, Sample& sample) {
  if (values.empty()) {
    return;
  }
  // Truncated toward zero into 32 signed bits; a negative clock shows as its
  // two's complement in the unsigned field.
  sample.SetRtc(static_cast<uint32_t>(utils::saturatingCast<int32_t>(values[0])));
}

// ---- data-acquisition groups ----

namespace {

void storeAdc(const std::map<uint32_t, std::pair<uint32_t, uint32_t>>& numbering,
              std::span<const double> values, Sample& sample, const Channel& channel) {
  // An ADC2 channel's sensor ID is its group index.
  for (size_t j = 0; j < values.size(); ++j) {
    for (const auto& [adcChannel, place] : numbering) {
      if (place.first == channel.sensorID && place.second == j) {
        sample.SetAdcValue(adcChannel, values[j]);
      }
    }
  }
}

}  // namespace

void TransformSample::setADC2(const NodeDecodingState& state, std::span<const double> values,
                              Sample& sample, const Channel& channel) {
  if (!state.adcNumbering) {
    setADC2(state.node, values, sample, channel);  // numbers the node's inputs
    return;
  }
  storeAdc(*state.adcNumbering, values, sample, channel);
}

void TransformSample::setADC2(uint32_t node, std::span<const double> values, Sample& sample,
                              const Channel& channel) {
  std::unique_lock<std::mutex> guard(storeLock);
  auto numbering = adcChannels.find(node);
  if (numbering == adcChannels.end()) {
    // ADC channel number (input index + 1) -> (group, position in the group),
    // positions counted in ascending input index.
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> built;
    {
      const auto stored = configs.find(node);
      if (stored != configs.end() && stored->second &&
          stored->second->HasConfig(ConfigType::ADC2Config)) {
        const ADC2Config& adc = stored->second->GetADC2Config();
        std::vector<uint32_t> counts(adc.groups.size(), 0);
        for (uint32_t i = 0; i < 255 && built.size() < adc.inputs.size(); ++i) {
          for (const ADCInputDescriptor& input : adc.inputs) {
            if (input.inputADCIndex != i) {
              continue;
            }
            for (size_t g = 0; g < adc.groups.size(); ++g) {
              if (adc.groups[g].samplingChannel == input.samplingChannel) {
                built[i + 1] = {static_cast<uint32_t>(g), counts[g]++};
              }
            }
          }
        }
      }
    }
    numbering = adcChannels.emplace(node, std::move(built)).first;
    storeAdc(numbering->second, values, sample, channel);
    guard.unlock();
    decodingStoresChanged();
    return;
  }
  storeAdc(numbering->second, values, sample, channel);
}

// ---- the GPS record of an other-axis channel ----

void TransformSample::setOther(uint32_t node, ByteReader block, Sample& sample,
                               const Channel& channel) {
  if (channel.sensorID != GPSConfiguration::kSensorID) {
    VM_LOG(3, "unknown sensorID");
    return;
  }
  std::lock_guard<std::mutex> guard(storeLock);
  const auto stored = configs.find(node);
  if (stored == configs.end() || !stored->second ||
      !stored->second->HasConfig(ConfigType::OtherAxisConfig)) {
    return;
  }
  const VelmoraConfig& config = *stored->second;
  if (!config.HasConfig(ConfigType::OtherAxisConfig, GPSConfiguration::kSensorID)) {
    // Other-axis records, but none for the GPS receiver: the set's lookup
    // would throw and abandon the rest of every message of the node.
    if (firstConfigFault(node, NoGpsRecordFault)) {
      VM_LOG(1, "OtherAxisConfig for sensorID not found: nodeID=" << node
                                                                  << ", the GPS part is left out");
    }
    return;
  }
  const auto* gps = dynamic_cast<const GPSConfiguration*>(
      config.GetOtherAxisConfig(GPSConfiguration::kSensorID).specificSensorSettings.get());
  if (gps != nullptr) {
    readGps(block, sample, *gps);
  }
}

void TransformSample::setOther(const NodeDecodingState& state, ByteReader block, Sample& sample,
                               const Channel& channel) {
  if (channel.sensorID != GPSConfiguration::kSensorID || !state.gps) {
    setOther(state.node, block, sample, channel);  // logs what is missing
    return;
  }
  readGps(block, sample, *state.gps);
}

void TransformSample::readGps(ByteReader& block, Sample& sample, const GPSConfiguration& gps) {
  if (block.AtEnd()) {
    return;
  }

  auto part = std::make_shared<GPSsample>();
  const uint8_t flags = block.U8();
  part->SetValid((flags & 0x01) != 0, (flags & 0x02) != 0);
  sample.gps = part;

  // The enabled parts follow each other without gaps. A block shorter than
  // they need (a custom layout) keeps the parts that fit: the first enabled
  // part that does not fit ends the record.
  bool cut = false;
  const auto take = [&](bool enabled, size_t bytes) {
    if (cut || !enabled) {
      return false;
    }
    cut = block.Remaining() < bytes;
    return !cut;
  };
  if (take(gps.enableUTC, 8)) {
    const uint32_t date = block.U32();
    const uint32_t time = block.U32();
    part->SetUtc(static_cast<uint16_t>(date >> 16), static_cast<uint8_t>(date >> 8),
                 static_cast<uint8_t>(date), static_cast<uint8_t>(time >> 24),
                 static_cast<uint8_t>(time >> 16), static_cast<uint16_t>(time));
  }
  if (take(gps.enableLatLon, 8)) {
    const int32_t latitude = block.S32();
    part->SetLatLon(latitude, block.S32());
  }
  if (take(gps.enableAltEllipsoid, 4)) part->SetAltitudeEllipsoid(block.S32());
  if (take(gps.enableAltMSL, 4)) part->SetAltitudeMSL(block.S32());
  if (take(gps.enableSOG, 2)) part->SetSpeedOverGround(block.U16());
  if (take(gps.enableCOG, 2)) part->SetCourseOverGround(block.U16());
  if (take(gps.enableSvsInFix, 1)) part->SetNumberSvsInFix(block.U8());
  if (take(gps.enableHDOP, 1)) part->SetHdop(block.U8());
  // Receivers other than the first model report the horizontal error as two
  // components.
  const bool oneComponent = gps.gpsVersion == 0 && gps.gpsType == 0;
  if (take(gps.enableEHPE, oneComponent ? 4 : 8)) {
    if (oneComponent) {
      part->SetEhpe(block.U32());
    } else {
      const uint32_t a = block.U32();
      part->SetEhpe(a, block.U32());
    }
  }
  if (take(gps.enableEVPE, 4)) part->SetEvpe(block.U32());
  if (take(gps.enableETE, 4)) part->SetEte(block.U32());
  if (take(gps.enableEHVE, 2)) part->SetEhve(block.U16());
}

}  // namespace velmora
