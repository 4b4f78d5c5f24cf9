#pragma once
// Tells, sample by sample, when a walking step has ended, when the wearer has
// been still for a while, and when the last step (or still period) began. It
// watches the running mean of a motion magnitude built from the accelerometer
// and the gyroscope: a step begins when the mean rises above the upper
// threshold and ends once it has stayed below the lower one for the stance
// time.
//
// Times are sample times in seconds; a time of 0 stands for "none", as the
// samples of a node never carry time 0 once they move.

#include <boost/circular_buffer.hpp>
#include <cstdint>

#include "calc/pdr/PDR_API.h"
#include "data/SensorInfo.h"

namespace velmora::pdr {

class StepDetector {
public:
  // Results of Update.
  static constexpr int kStepEnded = 0;
  static constexpr int kNothing = 1;
  static constexpr int kStill = 2;

  // The magnitude buffer holds round(rate × magnitudeBuffer) values; a count
  // of 0 holds nothing, and such a detector never starts a step.
  StepDetector(const PDRSettings& settings, uint32_t rate);

  // One sample with accelerometer and gyroscope values (the caller checks).
  int Update(const Sample& sample);
  // Not in a step, and the mean has not risen above the lower threshold.
  bool IsQuiet() const;
  // Start of the step (or still period) reported last.
  double GetStart() const;
  // Back to idle with an empty history (the capacity stays).
  void Reset();

  size_t GetMagnitudeCapacity() const { return magnitudes.capacity(); }

private:
  double threshLow;
  double threshHigh;
  double timeStance;
  double timeLead;
  double timeStill;
  bool inStep = false;
  double moveStart = 0;    // mean first rose above threshLow (outside a step)
  double quietStart = 0;   // outside a step: quiet period began; inside: step start
  double stanceStart = 0;  // first quiet sample inside the step
  double lastStart = 0;
  boost::circular_buffer<double> magnitudes;
};

// round(rate × seconds), halves away from zero, as a buffer length. A length
// that is negative or not a number gives 0 rather than a wrapped-around size.
size_t BufferCount(uint32_t rate, double seconds);

}  // namespace velmora::pdr
