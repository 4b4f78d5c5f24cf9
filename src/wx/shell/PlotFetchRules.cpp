/*
 * Works out how many samples to pull and keep, and whether a pulled time advances or clears the
 * plots. The functions hold no state; callers pass in the stored sizes and the last plotted time.
 */
#include "wx/shell/PlotFetchRules.h"

#include <algorithm>

namespace plot_fetch_rules {

BufferSizes ForRate(uint32_t rate, int32_t historySeconds) {
  BufferSizes sizes;
  // A negative history becomes a huge unsigned number, which the 64-bit product holds without
  // overflow and the limit then caps. 1000 Hz and 60 s give a buffer of 60000.
  const uint64_t history = static_cast<uint32_t>(historySeconds);
  // The settings record keeps them as signed numbers.
  const uint64_t wanted = std::min<uint64_t>(uint64_t{rate} * history, INT32_MAX);
  sizes.buffer = std::max<uint32_t>(10000, static_cast<uint32_t>(wanted));
  const uint64_t twice = std::min<uint64_t>(uint64_t{rate} * 2, INT32_MAX);
  sizes.maxFetch = std::max<uint32_t>(3200, static_cast<uint32_t>(twice));
  return sizes;
}

uint32_t CurvePointLimit(double sampleIntervalSeconds, int32_t historySeconds) {
  const double rate = sampleIntervalSeconds > 0 ? 1 / sampleIntervalSeconds : 1000;
  const double seconds = historySeconds > 0 ? historySeconds : 0;
  const double wanted = rate * seconds;
  if (!(wanted < kMostCurvePoints)) return kMostCurvePoints;  // also a rate beyond counting
  return std::max<uint32_t>(10000, static_cast<uint32_t>(wanted));
}

uint32_t MaxFetch(int32_t stored) { return stored < 1 ? 3200u : static_cast<uint32_t>(stored); }

std::size_t FirstPlotted(std::size_t count, int32_t buffer) {
  // A negative buffer turns into a huge count, so every sample is plotted; 12000 samples with a
  // buffer of 10000 start at 2000.
  const std::size_t keep = static_cast<uint32_t>(buffer);
  return count >= keep ? count - keep : 0;
}

Pull OnNewest(double newest, double lastPlotted) {
  const double diff = newest - lastPlotted;
  Pull pull;
  // After 100, a newest time of 96 clears and advances, while 98 does neither.
  pull.clear = diff < -3;
  pull.advance = diff > 0 || pull.clear;
  return pull;
}

}  // namespace plot_fetch_rules
