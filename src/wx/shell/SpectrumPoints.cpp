/*
 * Turns raw spectra into averaged curves and keeps them by node and plot. SpectrumCurve::Add
 * computes each point, drops those that are not finite and folds the others into a running
 * average. SpectrumTables holds the rates and the curves in separate maps, so a rate can be
 * forgotten while its curve stays. Forgetting a node or a plot clears both maps.
 */
#include "wx/shell/SpectrumPoints.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

struct SpectrumPoint {
  double x = 0;
  double a = 0;
};

// Point k of the spectrum: its frequency (before any logarithm) and its
// amplitude (in decibels when asked).
SpectrumPoint PointAt(const std::vector<double>& spectrum, std::size_t k, double fs, std::size_t m,
                      double scale, bool decibel) {
  // The caller must keep k below the number of complex values, since nothing here checks the
  // range.
  const double re = spectrum[2 * k];
  const double im = spectrum[2 * k + 1];
  SpectrumPoint p;
  p.a = std::sqrt(re * re + im * im) * scale;
  // A zero amplitude becomes minus infinity here, which IsFinite later filters out.
  if (decibel) p.a = 20 * std::log10(p.a);
  p.x = static_cast<double>(k) * fs / static_cast<double>(m);
  return p;
}

// Infinite (and, from a degenerate spectrum, undefined) points are skipped.
bool IsFinite(const SpectrumPoint& p) { return std::isfinite(p.x) && std::isfinite(p.a); }

// The number of entries erased.
template <class Map>
size_t EraseIf(Map& map, uint32_t value, bool byNode) {
  size_t erased = 0;
  for (auto it = map.begin(); it != map.end();) {
    // Copied before the erase below, which destroys the entry it comes from.
    const uint32_t key = byNode ? it->first.first : it->first.second;
    erased += key == value;
    it = key == value ? map.erase(it) : std::next(it);
  }
  return erased;
}

}  // namespace

void SpectrumCurve::Add(const std::vector<double>& spectrum, double fs,
                        const SpectrumOptions& options) {
  const std::size_t m = spectrum.size() / 2;
  const std::size_t p = m / 2 + 1;
  // M = 8 gives P = 5 and a scale of 0.5. For M below 2 the divisor is 0 and the scale infinite,
  // so no such point passes IsFinite.
  const double scale = 2.0 / static_cast<double>(p - 1);
  const uint32_t averaging = options.averaging < 1 ? 1u : static_cast<uint32_t>(options.averaging);
  if (amplitudes_.size() != p) {
    amplitudes_.assign(p, 0.0);
    count_ = 0;
  }
  if (count_ < averaging) ++count_;
  // With averaging 4 the weights run 1, 2, 3, 4, 4. The first spectrum thus replaces the zeros
  // outright, and lowering the setting takes effect at once. Both values are at least 1, so the
  // division below is defined.
  const double weight = std::min(count_, averaging);
  // Cleared for each spectrum so that a point skipped this time reads 0 and not its earlier
  // frequency.
  frequencies_.assign(p, 0.0);
  if (m == 0) return;
  for (std::size_t k = 0; k < p; ++k) {
    SpectrumPoint point = PointAt(spectrum, k, fs, m, scale, options.decibel);
    if (options.logFrequency) {
      // Point 0 has frequency 0 and no logarithm, so it gets a substitute: M = 8 and fs = 200 give
      // -10 log10(62.5), about -17.96.
      point.x = k >= 1 ? 10 * std::log10(point.x)
                       : -10 * std::log10(static_cast<double>(p) * fs / (2.0 * m));
    }
    // Must come before the averaging: one infinite or NaN value would stay in the running average
    // for good.
    if (!IsFinite(point)) continue;
    if (options.logFrequency && point.x < 0) {
      // Below 1 Hz: moved onto 0 along the line to the next point, which a
      // short spectrum may not have.
      if (k + 1 >= m) continue;
      SpectrumPoint next = PointAt(spectrum, k + 1, fs, m, scale, options.decibel);
      next.x = 10 * std::log10(next.x);
      // With `next.x` at least 0 and `point.x` below 0, the divisor below is above 0.
      if (!IsFinite(next) || next.x < 0) continue;
      // From -17.96 toward a next point at 13.98, the amplitude moves about 0.56 of the way.
      point.a += (0 - point.x) / (next.x - point.x) * (next.a - point.a);
      point.x = 0;
    }
    frequencies_[k] = point.x;
    amplitudes_[k] += (point.a - amplitudes_[k]) / weight;
  }
}

std::optional<double> SpectrumTables::SamplingFrequency(uint32_t node, uint32_t plot) const {
  // Uses find, as the index operator would add a rate of 0 and make HasNode true.
  const auto it = fs_.find({node, plot});
  if (it == fs_.end()) return std::nullopt;
  return it->second;
}

void SpectrumTables::SetSamplingFrequency(uint32_t node, uint32_t plot, double fs) {
  fs_[{node, plot}] = fs;
}

void SpectrumTables::ForgetSamplingFrequency(uint32_t node, uint32_t plot) {
  fs_.erase({node, plot});
}

size_t SpectrumTables::ForgetSamplingFrequencies(uint32_t node) { return EraseIf(fs_, node, true); }

// Looks at the rates only: a node whose rates were forgotten counts as absent even while its
// curves remain.
bool SpectrumTables::HasNode(uint32_t node) const {
  return std::any_of(fs_.begin(), fs_.end(),
                     [node](const auto& entry) { return entry.first.first == node; });
}

void SpectrumTables::ForgetNode(uint32_t node) {
  EraseIf(fs_, node, true);
  EraseIf(curves_, node, true);
}

void SpectrumTables::ForgetPlot(uint32_t plot) {
  EraseIf(fs_, plot, false);
  EraseIf(curves_, plot, false);
}

void SpectrumTables::Clear() {
  fs_.clear();
  curves_.clear();
}
