#pragma once
// What a transformer keeps per node to estimate its battery charge: the last
// battery readings and a short history of estimates that smooths them.

#include <bit>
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
  // the history the estimate itself. Ends the last estimate kept.
  double PushEstimate(double entry);

  // A steady battery fills the history with one value, and summing the same
  // values in the same order gives the same bits: the sum of a history full
  // of one value is kept and reused while it stays so. Any other history is
  // summed again, so the mean never drifts from a fresh summation.
  size_t equalRun = 0;     // newest entries in a row equal to the newest, bit for bit
  size_t uniformSize = 0;  // size and value of the uniform history last summed
  double uniformValue = 0.0;
  double uniformMean = 0.0;

  // What the last estimate was made from and what it gave. A motion node
  // reports its battery in every sample, and a steady battery repeats its
  // readings: while they repeat and the history is full of the last entry,
  // the next estimate, its clamp and the mean come out the same bits, so the
  // transformer takes them from here (TransformSample::updateBattery).
  // Whether the history was so when it was kept (`steady`) is decided once,
  // in KeepLast; what changes the history ends it: PushEstimate and a new
  // capacity (SetHistoryCapacity) mark it not valid.
  struct LastEstimate {
    bool valid = false;
    // The entry repeated a full history, which the mean was kept for.
    bool steady = false;
    int32_t hardware = 0;
    uint64_t voltageBits = 0;
    uint64_t currentBits = 0;
    int32_t statusVersion = -1;
    bool powerInputPresent = false;
    int32_t powerInputFlags = 0;
    double estimate = 0.0;
    uint32_t wholePercent = 0;  // the estimate in whole percent, saturated: the raw value shown
    double entry = 0.0;         // the estimate as clamped into the history
    size_t sizeBefore = 0;      // the history's size before the entry went in
    bool repeated = false;      // the entry equalled the newest one before it, bit for bit
  };
  LastEstimate last;

  // The readings now are those of the last estimate (for `hardware`), and the
  // last entry repeated a history that was already full: estimating again
  // would give the last estimate, the last entry and the kept mean.
  // Inline: a motion node asks once a sample.
  bool RepeatsLast(int32_t hardware) const {
    // The entry repeated a full history, so the clamp saw the same newest
    // entry and the same count it sees now; the history is still full of
    // that entry (nothing changed it since: `valid` would have gone) and its
    // mean is the one kept. Only the readings are compared per call.
    return last.valid && last.steady && last.hardware == hardware &&
           last.voltageBits == std::bit_cast<uint64_t>(batteryVoltage) &&
           last.currentBits == std::bit_cast<uint64_t>(chargeCurrent) &&
           last.statusVersion == statusVersion && last.powerInputPresent == powerInputPresent &&
           last.powerInputFlags == powerInputFlags;
  }
  // Records an estimate made from the readings now; `sizeBefore` and
  // `repeated` as the entry found the history.
  void KeepLast(int32_t hardware, double estimate, double entry, size_t sizeBefore, bool repeated);
};

}  // namespace velmora
