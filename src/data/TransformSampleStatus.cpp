// TransformSample: node status tracking. Battery readings become a smoothed
// battery percentage (status key 9) by a model-specific charge curve, and the
// first sample of a message gets the signal strength of its frame.

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>

#include "data/NodeDecodingState.h"
#include "data/SensorInfo.h"
#include "data/TransformSample.h"
#include "data/config/RadioConfig.h"

namespace velmora {

namespace {

// Status keys read and written here.
constexpr int32_t kBatteryVoltageKey = 0;
constexpr int32_t kPowerInputKey = 4;
constexpr int32_t kChargeCurrentKey = 7;
constexpr int32_t kBatteryPercentageKey = 9;

// Bits of the power-input flags of status version 1.
constexpr int32_t kPowerInputPresentBit = 1 << 8;
constexpr int32_t kChargingBit = 1 << 9;
constexpr int32_t kChargerCurveBit = 1 << 2;  // selects the charger's curve
constexpr int32_t kChargerStateBits = 0xFF;

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

}  // namespace

double TransformSample::mapRange(double x, double lo, double hi, double outLow, double outHigh) {
  const double clamped = std::max(std::min(x, hi), lo);
  return (clamped - lo) / (hi - lo) * (outHigh - outLow) + outLow;
}

double TransformSample::batteryPercentageV(const BatteryState& state) {
  const double v = state.batteryVoltage;
  const double i = state.chargeCurrent;
  const int32_t flags = state.powerInputFlags;
  if (!state.powerInputPresent) {
    if ((flags & kChargerStateBits) != 0 && v >= 4.15) return 100.0;
    if (v >= 3.98) return mapRange(v, 3.98, 4.17, 80, 100);
    if (v >= 3.85) return mapRange(v, 3.85, 3.98, 58, 80);
    if (v >= 3.67) return mapRange(v, 3.67, 3.85, 6, 58);
    if (v >= 3.5) return mapRange(v, 3.5, 3.67, 3, 6);
    return mapRange(v, 3.3, 3.5, 0, 3);
  }
  const bool charging = (flags & kChargingBit) != 0;
  if (!charging) {
    if (std::isnan(i)) return mapRange(v, 3.55, 4.18, 0, 99);
    // On power and not charging: the charge has not changed.
    if (i == 0) return state.history.empty() ? kNoValue : state.history.back();
  }
  if ((flags & kChargerCurveBit) != 0) {
    if (charging) {
      if (v <= 3.73) return mapRange(v, 3.6, 3.73, 0, 4);
      if (v <= 3.84) return mapRange(v, 3.73, 3.84, 4, 10);
      if (v <= 3.89) return mapRange(v, 3.84, 3.89, 10, 20);
      if (v <= 4.04) return mapRange(v, 3.89, 4.04, 20, 65);
      return mapRange(v, 4.04, 4.18, 65, 80);
    }
    return mapRange(0.595 - i, 0.12, 0.475, 81, 99);
  }
  if (charging) {
    if (v <= 4.0) return mapRange(v, 3.65, 4.0, 0, 6);
    if (v <= 4.07) return mapRange(v, 4.0, 4.07, 6, 25);
    return mapRange(v, 4.07, 4.18, 25, 68);
  }
  if (i >= 0.36) return mapRange(1.375 - i, 0.36, 1.015, 69, 90);
  return mapRange(0.48 - i, 0.12, 0.36, 90, 99);
}

ServiceHardwareTypeID TransformSample::hardwareIDLocked(uint32_t node) const {
  ServiceHardwareTypeID hardware = ServiceHardwareTypeID::Unknown;
  if (const auto version = versions.find(node); version != versions.end()) {
    hardware = version->second.hardwareID;
  }
  if (hardware == ServiceHardwareTypeID::Unknown) {
    if (const auto serial = serialNumbers.find(node);
        serial != serialNumbers.end() && serial->second.serialNr != 0) {
      hardware = DeviceInfo::ToHardwareID(serial->second.serialNr);
    }
  }
  return hardware;
}

void TransformSample::updateNodeStatus(uint32_t node, StatusMap& status) {
  if (status.empty()) {
    return;
  }
  // The model decides the curve: its hardware type is read under the same
  // lock.
  std::lock_guard<std::mutex> guard(storeLock);
  const ServiceHardwareTypeID hardware =
      status.contains(kBatteryVoltageKey) ? hardwareIDLocked(node) : ServiceHardwareTypeID::Unknown;
  std::optional<BatteryState>& battery = slotLocked(node).battery;
  if (!battery) battery.emplace();
  updateBattery(*battery, hardware, status);
}

void TransformSample::updateNodeStatus(uint32_t node, std::span<Sample> samples) {
  if (const NodeDecodingState* kept = currentDecodingState(node)) {
    updateNodeStatus(*kept, samples);
    return;
  }
  updateNodeStatus(node, samples, std::nullopt, nullptr);
}

void TransformSample::updateNodeStatus(const NodeDecodingState& state, std::span<Sample> samples) {
  // Most messages carry no status values: they are passed over before
  // anything is set up. Samples without any touch nothing below either.
  for (size_t at = 0; at != samples.size(); ++at) {
    if (!samples[at].status.empty()) {
      updateNodeStatus(state.node, samples.subspan(at), state.hardware, state.slot);
      return;
    }
  }
}

void TransformSample::updateNodeStatus(uint32_t node, std::span<Sample> samples,
                                       std::optional<ServiceHardwareTypeID> hardware,
                                       NodeReceiveSlot* slot) {
  // One lock and one look-up for the message (none with the state's slot);
  // samples without status values touch nothing, as one by one. The model
  // decides the curve: without the decoding state's hardware type it is
  // read under the same lock, when a sample has a battery voltage.
  std::unique_lock<std::mutex> guard(storeLock, std::defer_lock);
  BatteryState* state = nullptr;
  for (Sample& sample : samples) {
    if (sample.status.empty()) {
      continue;
    }
    if (state == nullptr) {
      guard.lock();
      std::optional<BatteryState>& battery = (slot != nullptr ? *slot : slotLocked(node)).battery;
      if (!battery) battery.emplace();
      state = &*battery;
      if (!hardware) {
        const bool voltage = std::any_of(samples.begin(), samples.end(), [](const Sample& s) {
          return s.status.contains(kBatteryVoltageKey);
        });
        hardware = voltage ? hardwareIDLocked(node) : ServiceHardwareTypeID::Unknown;
      }
    }
    updateBattery(*state, *hardware, sample.status);
  }
}

void TransformSample::updateBattery(BatteryState& state, ServiceHardwareTypeID hardware,
                                    StatusMap& status) {
  // One walk over the few entries of the map, not a search per key.
  bool voltage = false;
  for (const auto& [key, entry] : status) {
    if (key == kBatteryVoltageKey) {
      state.batteryVoltage = entry.value;
      voltage = true;
    } else if (key == kChargeCurrentKey) {
      state.chargeCurrent = entry.value;
    } else if (key == kPowerInputKey) {
      state.statusVersion = entry.statusVersion;
      const auto raw = static_cast<int32_t>(entry.raw);
      if (state.statusVersion == 1) {
        state.powerInputPresent = (raw & kPowerInputPresentBit) != 0;
        state.powerInputFlags = raw;
      } else {
        state.powerInputPresent = raw != 0;
      }
    }
  }
  if (!voltage) {
    return;
  }

  const auto hardwareKey = static_cast<int32_t>(hardware);
  double mean = 0.0;
  if (state.RepeatsLast(hardwareKey)) {
    // A steady battery: the same estimate, entry and mean as the last time.
    mean = state.uniformMean;
  } else {
    double estimate = 0.0;
    if (DeviceInfo::IsTarsynV(hardware) && state.statusVersion != -1) {
      estimate = batteryPercentageV(state);
    } else {
      const double v = state.batteryVoltage;
      estimate = v < 3.6 ? mapRange(v, 3.45, 3.6, 0, 10) : mapRange(v, 3.6, 4.1, 10, 100);
    }
    if (std::isnan(estimate)) {
      return;
    }

    // A new estimate moves at most max(5 / entries, 1) from the newest one.
    double entry = estimate;
    const size_t n = state.history.size();
    if (n > 0) {
      const double limit = std::max(5.0 / static_cast<double>(n), 1.0);
      const double newest = state.history.back();
      entry = std::clamp(estimate, newest - limit, newest + limit);
    }
    const bool repeated =
        n > 0 && std::bit_cast<uint64_t>(state.history.back()) == std::bit_cast<uint64_t>(entry);
    mean = state.PushEstimate(entry);
    state.KeepLast(hardwareKey, estimate, entry, n, repeated);
  }
  // The estimate's whole percent as the last estimate keeps it.
  const StatusValue percentage{1, mean, state.last.wholePercent};
  // The percentage's key is above the measurement keys: it usually goes at
  // the end, where a hint places it without a search.
  if (status.rbegin()->first < kBatteryPercentageKey) {
    status.emplace_hint(status.end(), kBatteryPercentageKey, percentage);
  } else {
    status[kBatteryPercentageKey] = percentage;
  }
}

namespace {

// dBm: hundredths from radios of version 1 on, an offset of 40 before.
void storeRssi(int32_t radioVersion, int16_t raw, Sample& sample) {
  sample.SetRssi(radioVersion != 0 ? raw / 100.0 : raw - 40.0);
}

}  // namespace

void TransformSample::setRssi(uint32_t node, int16_t raw, Sample& sample) {
  if (const NodeDecodingState* kept = currentDecodingState(node); kept && kept->radioVersion) {
    storeRssi(*kept->radioVersion, raw, sample);
    return;
  }
  std::unique_lock<std::mutex> guard(storeLock);
  auto version = radioVersion.find(node);
  if (version == radioVersion.end()) {
    {
      const auto stored = configs.find(node);
      if (stored != configs.end() && stored->second &&
          stored->second->HasConfig(ConfigType::RadioConfig)) {
        const auto value =
            static_cast<int32_t>(stored->second->GetRadioConfig().radioConfigVersion);
        version = radioVersion.emplace(node, value).first;
      }
    }
    if (version == radioVersion.end()) {
      return;
    }
    storeRssi(version->second, raw, sample);
    guard.unlock();
    decodingStoresChanged();  // the version is now cached
    return;
  }
  storeRssi(version->second, raw, sample);
}

void TransformSample::setRssi(const NodeDecodingState& state, int16_t raw, Sample& sample) {
  if (!state.radioVersion) {
    setRssi(state.node, raw, sample);  // looks the version up and caches it
    return;
  }
  storeRssi(*state.radioVersion, raw, sample);
}

}  // namespace velmora
