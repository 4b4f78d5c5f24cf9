#include "calc/pdr/StepDetector.h"

#include <cmath>
#include <limits>
#include <numeric>

namespace velmora::pdr {

size_t BufferCount(uint32_t rate, double seconds) {
  const double n = std::round(static_cast<double>(rate) * seconds);
  if (!(n > 0)) {
    return 0;
  }
  return static_cast<size_t>(n);
}

StepDetector::StepDetector(const PDRSettings& settings, uint32_t rate)
    : threshLow(settings.threshLow),
      threshHigh(settings.threshHigh),
      timeStance(settings.timeStance),
      timeLead(settings.timeLead),
      timeStill(settings.timeStill),
      magnitudes(BufferCount(rate, settings.magnitudeBuffer)) {}

int StepDetector::Update(const Sample& sample) {
  const Vector3& a = sample.accelerometer;
  const Vector3& g = sample.gyroscope;
  magnitudes.push_back(
      std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z + g.x * g.x + g.y * g.y + g.z * g.z));
  // An empty buffer (capacity 0) gives no mean: none of the comparisons hold.
  const double mean = magnitudes.empty()
                          ? std::numeric_limits<double>::quiet_NaN()
                          : std::accumulate(magnitudes.begin(), magnitudes.end(), 0.0) /
                                static_cast<double>(magnitudes.size());
  const double t = sample.timestamp;

  if (!inStep) {
    if (threshLow > mean) {
      moveStart = 0;
      if (quietStart == 0) quietStart = t;
    } else if (mean > threshLow && moveStart == 0) {
      moveStart = t;
    }
    if (mean > threshHigh) {
      inStep = true;
      // The step began a little before the motion first showed; without a
      // rise seen outside the step the quiet start serves.
      if (moveStart > 0) quietStart = moveStart - timeLead;
      return kNothing;
    }
    if (t > quietStart + timeStill) {
      lastStart = quietStart;
      inStep = false;
      quietStart = 0;
      stanceStart = 0;
      return kStill;
    }
    return kNothing;
  }

  if (threshLow > mean) {
    if (stanceStart == 0) {
      stanceStart = t;
      return kNothing;
    }
    if (t > stanceStart + timeStance) {
      lastStart = quietStart;
      quietStart = 0;
      stanceStart = 0;
      inStep = false;
      return kStepEnded;
    }
  }
  // The stance time counts from the first quiet sample of the step, even
  // when the mean rises again in between.
  return kNothing;
}

bool StepDetector::IsQuiet() const { return !inStep && moveStart == 0; }

double StepDetector::GetStart() const { return lastStart; }

void StepDetector::Reset() {
  inStep = false;
  moveStart = 0;
  quietStart = 0;
  stanceStart = 0;
  lastStart = 0;
  magnitudes.clear();
}

}  // namespace velmora::pdr
