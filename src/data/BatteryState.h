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

  // Appends an estimate (the oldest goes when the history is full) and
  // returns the mean of the history, summed oldest first; with no room in
  // the history the estimate itself.
  double PushEstimate(double entry);

  // A steady battery fills the history with one value, and summing the same
  // values in the same order gives the same bits: the sum of a history full
  // of one value is kept and reused while it stays so. Any other history is
  // summed again, so the mean never drifts from a fresh summation.
  size_t equalRun = 0;     // newest entries in a row equal to the newest, bit for bit
  size_t uniformSize = 0;  // size and value of the uniform history last summed
  double uniformValue = 0.0;
  double uniformMean = 0.0;
};

}  // namespace velmora
