#pragma once
// What a transformer keeps per node to estimate its battery charge: the last
// battery readings and a short history of estimates that smooths them.

#include <boost/circular_buffer.hpp>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace velmora {

class StatusConfig;

struct BatteryState {
  double batteryVoltage = std::numeric_limits<double>::quiet_NaN();
  double chargeCurrent = std::numeric_limits<double>::quiet_NaN();
  // The last percentage estimates, oldest first.
  boost::circular_buffer<double> history{1};
  int32_t statusVersion = -1;  // of the last power-input reading; -1 before one
  bool powerInputPresent = false;
  int32_t powerInputFlags = 0;

  // About 90 seconds of the node's status reports, at least one: 90 divided
  // by the report period (clamped to 1..90 s). The period is the status
  // interval, times the number of status values per report in status version
  // 1 (the battery counting twice). 1 without a status configuration.
  static size_t HistoryCapacity(const StatusConfig* status);

  // Resizes the history. When it shrinks, the oldest entries stay and the
  // newest are dropped; an unchanged capacity leaves it as it is.
  void SetHistoryCapacity(size_t capacity);
};

}  // namespace velmora
