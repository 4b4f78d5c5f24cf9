/*
 * Supplies the map window's plots with their values and times, and holds the small rules for mask
 * bits, menu labels and time ranges. The position of a spec in Specs is the index that GnssValues
 * and PdrValues attach to a value. The functions share no state.
 */
#include "wx/map/MapPlotRules.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "calc/pdr/PDR_API.h"
#include "calc/pdr/Step.h"
#include "data/SensorInfo.h"
#include "dll/ChannelSelection.h"

namespace map_plots {

std::vector<GraphSpec> Specs(MapPlotKind kind) {
  const bool gnss = kind == MapPlotKind::Gnss;
  const unsigned count = gnss ? kGnssPlotCount : kPdrPlotCount;
  const auto type = gnss ? velmora::ValueType::GPS : velmora::ValueType::PDR;
  std::vector<GraphSpec> specs;
  specs.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    specs.emplace_back(type, i, velmora::GroupFunction::None, velmora::ValueFunction::None);
  }
  return specs;
}

wxString WindowName(MapPlotKind kind, unsigned index) {
  return wxString::Format(kind == MapPlotKind::Gnss ? "Plot GNSS %u" : "Plot PDR %u", index);
}

std::optional<double> GnssTime(const velmora::Sample& sample) {
  const auto& gps = sample.gps;
  // Years up to 2015 and the year 2080 count as having no usable time.
  if (!gps || !gps->hasUtc || gps->year <= 2015 || gps->year == 2080) return std::nullopt;
  using namespace std::chrono;
  const year_month_day date{year(gps->year), month(static_cast<unsigned>(gps->month)),
                            day(static_cast<unsigned>(gps->day))};
  // Rejects days such as 30 February, whose conversion to sys_days would be unspecified.
  if (!date.ok()) return std::nullopt;
  const auto midnight = sys_days(date).time_since_epoch();
  const double dayStart = static_cast<double>(duration_cast<seconds>(midnight).count());
  return dayStart + gps->hour * 3600.0 + gps->minute * 60.0 + gps->second;
}

PlotValues GnssValues(const velmora::Sample& sample) {
  PlotValues values;
  const auto specs = Specs(MapPlotKind::Gnss);
  for (unsigned i = 0; i < specs.size(); ++i) {
    double value = 0;
    // Missing values are skipped, so the list can be shorter than the specs; the stored index
    // still identifies the plot.
    if (velmora::DataGetValue(sample, specs[i], value)) values.emplace_back(i, value);
  }
  return values;
}

PlotValues PdrValues(const velmora::pdr::PDRStep& step) {
  PlotValues values;
  const auto specs = Specs(MapPlotKind::Pdr);
  for (unsigned i = 0; i < specs.size(); ++i) {
    double value = 0;
    if (velmora::pdr::DataGetValue(step, specs[i], value)) values.emplace_back(i, value);
  }
  return values;
}

LayerAppend GnssLayerAppend(double last, double t) {
  if (t - last > kLayerRestartSeconds) return {true, true};
  // An equal time sets the second flag, an earlier one clears it.
  return {false, t >= last};
}

bool IsShown(int32_t mask, unsigned index) {
  // Bit 31, the sign bit, is never used. Mask 5 shows indexes 0 and 2.
  return index < 31 && (static_cast<uint32_t>(mask) >> index & 1u) != 0;
}

int32_t WithShown(int32_t mask, unsigned index, bool shown) {
  if (index >= 31) return mask;
  const uint32_t bit = 1u << index;
  const uint32_t bits = static_cast<uint32_t>(mask);
  // From mask 5, showing index 1 gives 7 and hiding index 0 gives 4.
  return static_cast<int32_t>(shown ? bits | bit : bits & ~bit);
}

wxString MenuText(const wxString& label) {
  if (!label.EndsWith(")")) return label;
  // Searches from the end: "Speed (m/s)" becomes "Speed".
  const int blank = label.Find(' ', true);
  return blank == wxNOT_FOUND ? label : label.Left(static_cast<size_t>(blank));
}

// Plots without bounds are ignored: (2, 5) and (1, 4) give (1, 5).
std::optional<Range> SharedTimeSpan(const std::vector<std::optional<Range>>& plotBounds) {
  std::optional<Range> span;
  for (const auto& bounds : plotBounds) {
    if (!bounds) continue;
    if (!span) {
      span = bounds;
    } else {
      span->first = std::min(span->first, bounds->first);
      span->second = std::max(span->second, bounds->second);
    }
  }
  return span;
}

}  // namespace map_plots
