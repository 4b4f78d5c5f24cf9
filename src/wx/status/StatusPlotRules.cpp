/*
 * Holds the per-second arithmetic behind the status curves. AddPoint looks at a curve's last two
 * points to decide whether a new one is appended, pushes the last one back or is dropped.
 * SecondTally collects counts until the second changes, and Finish both hands out the result and
 * empties the tally.
 */
#include "wx/status/StatusPlotRules.h"

#include <algorithm>
#include <cmath>

#include "data/SensorInfo.h"
#include "dll/ChannelSelection.h"

namespace status_plots {

std::vector<GraphSpec> Specs() {
  std::vector<GraphSpec> specs;
  specs.reserve(kPlotCount);
  for (unsigned i = 0; i < kPlotCount; ++i)
    specs.emplace_back(velmora::ValueType::Status, i, velmora::GroupFunction::None,
                       velmora::ValueFunction::None);
  return specs;
}

wxString WindowName(unsigned index) { return wxString::Format("Plot status %u", index); }

std::optional<double> SampleValue(const velmora::ChannelSpec& spec, const velmora::Sample& sample,
                                  bool raw) {
  velmora::ChannelSpec wanted = spec;
  // A channel number other than 0 asks for the reading as transmitted.
  wanted.channel = raw ? 1 : 0;
  double value = 0;
  if (!velmora::DataGetValue(sample, wanted, value)) return std::nullopt;
  return value;
}

bool AddPoint(PlotPointList& points, int64_t time, double value) {
  const size_t n = points.Size();
  if (n > 0) {
    // The curve draws a run of gaps as one: moving the gap back a second
    // for a second gap would only shift the break.
    if (std::isnan(value) && std::isnan(points.Y(n - 1))) return false;
    // Times are stored as doubles; rounding gives back the whole second for an exact comparison.
    const auto last = std::llround(points.X(n - 1));
    if (time < last) return false;
    if (time == last) {
      // A lone point counts 0 as the second before it. With points at 8 and 10, a new value at 10
      // moves the old one to 9; with 9 and 10 there is no room and the new value is dropped.
      const auto previous = n < 2 ? 0 : std::llround(points.X(n - 2));
      if (last - 1 == previous) return false;
      points.Add(static_cast<double>(last - 1), points.Y(n - 1), true);
    }
  }
  points.Add(static_cast<double>(time), value, false);
  return true;
}

std::optional<SecondStatistics> SecondTally::Add(int64_t second, const velmora::Sample& sample) {
  std::optional<SecondStatistics> closed;
  // Must run before second_ is set, because Finish reports second_ and then resets the whole
  // tally.
  if (second_ && *second_ != second) closed = Finish();
  second_ = second;
  if (sample.hasRssi) {
    signalSum_ += sample.rssi;
    ++signalCount_;
  }
  ++samples_;
  lost_ += sample.lostSamples;
  return closed;
}

std::optional<SecondStatistics> SecondTally::Finish() {
  if (!second_) return std::nullopt;
  SecondStatistics statistics;
  statistics.second = *second_;
  if (signalCount_ > 0) statistics.signalMean = signalSum_ / static_cast<double>(signalCount_);
  // The count is capped to 32 bits here, while the percentage below uses the full sum.
  statistics.lost =
      static_cast<uint32_t>(std::min<uint64_t>(lost_, std::numeric_limits<uint32_t>::max()));
  // 8 samples and 2 lost make 10 expected, so 20 percent.
  const uint64_t expected = samples_ + lost_;
  statistics.percent =
      expected == 0 ? 0 : 100.0 * static_cast<double>(lost_) / static_cast<double>(expected);
  *this = SecondTally();
  return statistics;
}

std::optional<int64_t> SampleSecond(double time) {
  // 2^63 and beyond do not fit; the comparison keeps the cast defined.
  constexpr double kLimit = 9.2233720368547758e18;
  if (!std::isfinite(time) || time >= kLimit || time <= -kLimit) return std::nullopt;
  // The cast cuts toward zero: 12.9 gives 12, and -0.5 gives 0.
  return static_cast<int64_t>(time);
}

}  // namespace status_plots
