#include "data/BatteryState.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <numeric>

#include "data/SaturatingCast.h"
#include "data/config/StatusConfig.h"

namespace velmora {

size_t BatteryState::HistoryCapacity(const StatusConfig* status) {
  if (status == nullptr) {
    return 1;
  }
  uint32_t period = status->interval;
  if (status->statusVersion != 0) {
    const uint32_t values = 2u * status->enableBattery + status->enablePowerConsumption +
                            status->enablePowerInput + status->enableTemperature;
    period *= values;
  }
  constexpr uint32_t kSeconds = 90;
  return kSeconds / std::min(std::max(period, 1u), kSeconds);
}

void BatteryState::SetHistoryCapacity(size_t capacity) {
  if (history.capacity() != capacity) {
    // set_capacity drops from the back: the newest entries go first.
    history.set_capacity(capacity);
    // The newest entries may be gone: count the run again from the next one.
    equalRun = 0;
    last.valid = false;
  }
}

namespace {

bool sameBits(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

}  // namespace

double BatteryState::PushEstimate(double entry) {
  const bool repeated = !history.empty() && sameBits(history.back(), entry);
  history.push_back(entry);
  last.valid = false;  // the history it was kept for has changed
  if (history.empty()) {
    return entry;  // no room: the entry stands alone
  }
  equalRun = repeated ? std::min(equalRun + 1, history.size()) : 1;
  const auto sum = [&] {
    return std::accumulate(history.begin(), history.end(), 0.0) /
           static_cast<double>(history.size());
  };
  if (equalRun < history.size()) {
    return sum();
  }
  if (uniformSize != history.size() || !sameBits(uniformValue, entry)) {
    uniformSize = history.size();
    uniformValue = entry;
    uniformMean = sum();
  }
  return uniformMean;
}

void BatteryState::KeepLast(int32_t hardware, double estimate, double entry, size_t sizeBefore,
                            bool repeated) {
  last.valid = true;
  last.hardware = hardware;
  last.voltageBits = std::bit_cast<uint64_t>(batteryVoltage);
  last.currentBits = std::bit_cast<uint64_t>(chargeCurrent);
  last.statusVersion = statusVersion;
  last.powerInputPresent = powerInputPresent;
  last.powerInputFlags = powerInputFlags;
  last.estimate = estimate;
  last.wholePercent = utils::saturatingCast<uint32_t>(estimate);
  last.entry = entry;
  last.sizeBefore = sizeBefore;
  last.repeated = repeated;
  last.steady = repeated && history.full() && sizeBefore == history.size() &&
                equalRun == history.size() && uniformSize == history.size() &&
                sameBits(history.back(), entry) && sameBits(uniformValue, entry);
}

}  // namespace velmora
