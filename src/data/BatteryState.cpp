#include "data/BatteryState.h"

#include <algorithm>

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
  }
}

}  // namespace velmora
