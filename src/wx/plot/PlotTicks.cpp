/*
 * Turns an axis range and its pixel scale into tick positions and label texts. A decimal step is
 * derived from the span, doubled until neighbouring ticks are far enough apart in pixels, and then
 * expanded into a list of values. The x axis does this in two calls, because the label width
 * passed to the second depends on the decimals found by the first. A step or spacing of 0 is
 * passed along as "no ticks". Only the label text cache keeps state between calls.
 */
#include "wx/plot/PlotTicks.h"

#include "data/Utils.h"
#include "wx/plot/AxisLockSymbol.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <ctime>

PlotStep PlotDecimalStep(double span, bool integerTicks) {
  if (!std::isfinite(span)) return {};
  if (span <= 0) span = 1;
  int decimals = span <= 10 ? 1 : 0;
  double factor = 1;
  while (span < 1) {
    span *= 10;
    ++decimals;
    factor /= 10;
  }
  while (span > 10) {
    span /= 10;
    factor *= 10;
  }
  double step = std::round(span) * factor / 10;
  if (integerTicks) {
    step = std::ceil(step);
    decimals = 0;
  }
  if (!(step > 0) || !std::isfinite(step)) return {};  // underflowed or overflowed
  return {step, decimals};
}

namespace {

// The step doubled until it is at least minPixels wide; 0 when that cannot
// happen.
double PlotTicksSpacing(double step, double scale, double minPixels, bool rounded) {
  // The negated comparisons also catch NaN, which would otherwise keep the loop from ever reaching
  // minPixels.
  if (!(step > 0) || !(scale > 0) || !std::isfinite(scale)) return 0;
  for (;;) {
    // With rounding, a step of 7.6 pixels passes a minimum of 8; without it the step is doubled.
    const double pixels = rounded ? std::round(step * scale) : step * scale;
    if (pixels >= minPixels) return step;
    const double doubled = step * 2;
    if (!std::isfinite(doubled)) return 0;
    step = doubled;
  }
}

// Values from first by spacing while at most last; stops at a value that does
// not advance and after kMaxPlotTicks.
std::vector<double> PlotTicksValues(double first, double last, double spacing) {
  std::vector<double> values;
  if (!std::isfinite(first) || !std::isfinite(last) || !(spacing > 0)) return values;
  // Values as first + i * spacing, so rounding does not pile up and drop the
  // last tick; the end allows for the rounding of its own product.
  const double end = last + spacing * 1e-9;
  for (int i = 0; i < kMaxPlotTicks; ++i) {
    const double v = first + i * spacing;
    if (!(v <= end)) break;
    // At large values a small spacing is lost in rounding: 1e17 + 1 is 1e17 again.
    if (!values.empty() && v == values.back()) break;
    values.push_back(v);
  }
  return values;
}

// Labels of 45 pixels over ticks 20 pixels apart give ceil(2.25) = 3. The cap is applied before
// the cast, since converting a double outside int's range is undefined.
int PlotTicksLabelEvery(double labelPixels, double tickPixels) {
  if (!(tickPixels > 0)) return 1;
  const double n = std::ceil(labelPixels / tickPixels);
  if (!(n > 1)) return 1;
  return n > kMaxPlotTicks ? kMaxPlotTicks : static_cast<int>(n);
}

}  // namespace

PlotTickLayout LayoutYTicks(double bottom, double top, double scaleY, double labelPixels,
                            bool integerTicks) {
  PlotTickLayout layout;
  const PlotStep step = PlotDecimalStep(top - bottom, integerTicks);
  layout.step = step.step;
  layout.decimals = step.decimals;
  layout.spacing = PlotTicksSpacing(step.step, scaleY, 8, false);
  if (layout.spacing == 0) return layout;
  layout.labelEvery = PlotTicksLabelEvery(labelPixels, layout.spacing * scaleY);
  // The start is a multiple of the step, not of the doubled spacing: from 3 with step 1 and
  // spacing 2 the ticks are 3, 5, 7.
  layout.values = PlotTicksValues(std::floor(bottom / step.step) * step.step,
                                  std::ceil(top / step.step) * step.step, layout.spacing);
  return layout;
}

PlotXRange PlotXCoarseRange(int mode, double lo, double hi, bool lowLocked, double lowValue,
                            bool highLocked, double highValue) {
  PlotXRange range;
  const double span = hi - lo;
  if (mode == 0 || mode == 1) {
    const PlotStep step = PlotDecimalStep(span, false);
    range.step = step.step;
    range.decimals = step.decimals;
  } else if (std::isfinite(span)) {
    range.step = 1;
    range.decimals = span <= 10 ? 1 : 0;
  }
  if (range.step > 0) {
    range.first = std::floor(lo / range.step) * range.step;
    // Rounding to nearest can leave last below hi (10.4 gives 10 with step 1); the extra tick
    // LayoutXCoarseTicks adds covers the rest.
    range.last = std::round(hi / range.step) * range.step;
  }
  if (lowLocked) range.first = lowValue;
  if (highLocked) range.last = highValue;
  return range;
}

PlotTickLayout LayoutXCoarseTicks(const PlotXRange& range, double scaleX, double minTickPixels,
                                  double labelPixels) {
  PlotTickLayout layout;
  layout.step = range.step;
  layout.decimals = range.decimals;
  const double c = PlotTicksSpacing(range.step, scaleX, minTickPixels, true);
  if (c == 0) return layout;
  layout.spacing = c;
  // g is the distance between labels in axis units, a whole number of spacings. With c = 2, 10
  // pixels per unit and 50 pixel labels, g = 6 and every third tick is labelled. Starting at a
  // multiple of g keeps labels on the same values while the range moves.
  double g = std::ceil(labelPixels / (c * scaleX)) * c;
  if (!(g >= c) || !std::isfinite(g)) g = c;
  const double k = std::round(g / c);
  layout.labelEvery = k > kMaxPlotTicks ? kMaxPlotTicks : std::max(1, static_cast<int>(k));
  layout.values = PlotTicksValues(g * std::floor(range.first / g), range.last + c, c);
  return layout;
}

bool UsesFinePlotXTicks(int mode, double scaleX) {
  return (mode == 2 || mode == 3) && scaleX >= 150;
}

// A span of 0.05 gives ceil(log10(200)) = 3 decimals. A zero span gives infinity, which the upper
// limit turns into 15 before the cast.
int PlotFineDecimals(double span) {
  const double d = std::ceil(std::log10(10 / span));
  if (!(d > 0)) return 0;
  return d > 15 ? 15 : static_cast<int>(d);
}

PlotFineTicks LayoutXFineTicks(int left, int right, double labelPixels) {
  PlotFineTicks ticks;
  const double s = (right - left) / 10.0;
  if (!(s > 0)) return ticks;
  ticks.labelEvery = PlotTicksLabelEvery(labelPixels, s);
  for (int i = 0; i < 10; ++i) {
    // Each column is rounded from its own product, so rounding errors do not add up across the
    // plot.
    const int column = right - static_cast<int>(std::lround(i * s));
    if (column <= left) break;
    ticks.columns.push_back(column);
  }
  return ticks;
}

double TruncateToDecimals(double value, int decimals) {
  const double p = std::pow(10.0, decimals);
  const double cut = std::trunc(value * p) / p;
  // A large value or many decimals can overflow the product; the value is then returned uncut.
  return std::isfinite(cut) ? cut : value;
}

// FormatPlotXLabel spells out its own formats, so a change here must be repeated there;
// FormatPlotYLabel uses PlotYLabelFormat directly.
wxString PlotXLabelFormat(int mode) {
  switch (mode) {
    case 1: return "%.*fdB";
    case 3: return "%01.0lf:%02.*f";
    case 4:
    case 5: return "%02d:%02d:%02d";
    default: return "%.*f";
  }
}

wxString PlotYLabelFormat(int mode) { return mode == 1 ? "%.*fdB" : "%.*f"; }

namespace {
// Whole seconds of a time label, kept where hours still fit a 64-bit count.
int64_t PlotTicksWholeSeconds(double a) {
  // NaN and infinity also fail this comparison and get the cap, as converting them to an integer
  // is undefined.
  if (!(a < 9e15)) return static_cast<int64_t>(9e15);
  return static_cast<int64_t>(std::trunc(a));
}
}  // namespace

wxString FormatPlotXLabel(int mode, double value, int decimals) {
  const double sign = value < 0 ? -1 : 1;
  const double a = std::fabs(value);
  switch (mode) {
    case 3: {
      const double minutes = std::floor(a / 60);
      // The sign goes on the minutes alone: -75.5 with 1 decimal reads "-1:15.5". As a double,
      // zero minutes keep it too, so -5 with 0 decimals reads "-0:05".
      return wxString::Format("%01.0lf:%02.*f", sign * minutes, decimals, a - 60 * minutes);
    }
    case 4: {
      const int64_t t = PlotTicksWholeSeconds(a);
      const int64_t s = static_cast<int64_t>(sign);
      return wxString::Format("%02lld:%02lld:%02lld", static_cast<long long>(s * (t / 3600)),
                              static_cast<long long>((t % 3600) / 60),
                              static_cast<long long>(t % 60));
    }
    case 5: {
      const std::tm tm = velmora::utils::toLocalTime(PlotTicksWholeSeconds(a));
      return wxString::Format("%02d:%02d:%02d", static_cast<int>(sign) * tm.tm_hour, tm.tm_min,
                              tm.tm_sec);
    }
    case 1: return wxString::Format("%.*fdB", decimals, value);
    default: return wxString::Format("%.*f", decimals, value);
  }
}

wxString FormatPlotYLabel(int mode, double value, int decimals) {
  return wxString::Format(PlotYLabelFormat(mode), decimals, value);
}

std::size_t PlotLabelTexts::KeyHash::operator()(const Key& key) const {
  return std::hash<uint64_t>()(key.bits ^ (uint64_t(uint32_t(key.mode)) << 48) ^
                               (uint64_t(uint32_t(key.decimals)) << 32));
}

const wxString& PlotLabelTexts::Text(int mode, double value, int decimals) {
  constexpr std::size_t kMostTexts = 256;
  // Comparing bits lets a NaN find its own entry and keeps 0 and -0, whose texts can differ,
  // apart.
  const Key key{mode, decimals, std::bit_cast<uint64_t>(value)};
  if (const auto kept = texts_.find(key); kept != texts_.end()) return kept->second;
  // Emptying happens before the insertion, so the returned reference stays good, while those from
  // earlier calls dangle.
  if (texts_.size() >= kMostTexts) texts_.clear();
  return texts_.emplace(key, format_(mode, value, decimals)).first->second;
}

wxString PlotFrequencyLabel(double decibels) {
  // 30 gives 1000 Hz, 27 gives 501.19 Hz.
  const double hz = std::round(std::pow(10.0, decibels / 10) * 100) / 100;
  return wxString::Format("%g Hz", hz);
}

wxString PlotLockSymbol() { return LockSymbol; }
