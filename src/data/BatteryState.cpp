#include "data/BatteryState.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <numeric>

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

}  // namespace velmora
