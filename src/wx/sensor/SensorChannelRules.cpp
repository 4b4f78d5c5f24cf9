/*
 * Chooses a sampling channel for an analog-input group and renders a channel map as five text
 * columns that line up. The allocation reads the current and received configurations and writes
 * nothing but one appended group in the target, and that only when no current group matches. The
 * page text walks the map in ascending order, takes each label from the configuration and formats
 * the factors with NumberToText. No state is kept between calls, so the two jobs can run in any
 * order.
 */
#include "wx/sensor/SensorChannelRules.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <set>
#include <vector>

#include "data/VelmoraConfig.h"
#include "data/config/ADC2Config.h"
#include "data/config/ConfigChannel.h"
#include "wx/sensor/SensorLabels.h"

using velmora::ConfigType;

namespace {

constexpr uint32_t kSensorChannelFirst = 1;
constexpr uint32_t kSensorChannelLast = 255;
constexpr uint32_t kSensorChannelLastListed = 255;
constexpr int kSensorChannelFactorDecimals = 9;

// Channel number and adoptMod are left out, so groups that differ in nothing else count as the
// same.
bool SensorChannelSameGroup(const velmora::ADCGroupDescriptor& group,
                            const AnalogGroupSettings& settings) {
  return group.enableSampling == settings.enableSampling &&
         group.enableTransmit == settings.enableTransmit &&
         group.enableLogging == settings.enableLogging && group.mod == settings.mod &&
         group.wordSize == settings.wordSize;
}

// The channel's label; an analog-input channel of a configuration without
// analog inputs (a custom layout) has none to name.
wxString SensorChannelLabel(const velmora::VelmoraConfig& config, uint32_t number,
                            const velmora::Channel& layout) {
  if (layout.configType == ConfigType::ADC2Config && !config.HasConfig(ConfigType::ADC2Config))
    return wxString();
  return GetSensorLabel(config, number, layout);
}

}  // namespace

AnalogChannelAllocation AllocateADC2Channel(const velmora::VelmoraConfig& current,
                                            const velmora::VelmoraConfig& received,
                                            velmora::ADC2Config& target,
                                            const AnalogGroupSettings& settings) {
  if (!current.HasConfig(ConfigType::ADC2Config) || !received.HasConfig(ConfigType::ADC2Config))
    return {};
  std::set<uint32_t> used;
  for (const auto& group : current.GetADC2Config().groups) {
    if (SensorChannelSameGroup(group, settings)) return {group.samplingChannel, false};
    used.insert(group.samplingChannel);
  }
  // Channels of other sensors block a number too: with groups on 1 and 3 and map entries 1, 2 and
  // 3 the search below ends at 4.
  for (const auto& [number, channel] : current.GetChannelMap()) used.insert(number);
  uint32_t free = kSensorChannelFirst;
  while (free <= kSensorChannelLast && used.count(free)) ++free;
  // With all 255 numbers taken the search stops at 256, so the narrowing to uint8_t below sees
  // nothing outside 1 to 255.
  if (free > kSensorChannelLast) return {-1, true};

  velmora::ADCGroupDescriptor group;
  group.samplingChannel = static_cast<uint8_t>(free);
  group.adoptMod = true;
  const auto& before = received.GetADC2Config().groups;
  const auto same = std::find_if(before.begin(), before.end(),
                                 [free](const auto& g) { return g.samplingChannel == free; });
  if (same != before.end() && same->mod == settings.mod) group.adoptMod = same->adoptMod;
  group.mod = settings.mod;
  group.enableSampling = settings.enableSampling;
  group.enableTransmit = settings.enableTransmit;
  group.enableLogging = settings.enableLogging;
  group.wordSize = settings.wordSize;
  target.groups.push_back(group);
  return {static_cast<int32_t>(free), false};
}

ChannelPageColumns ChannelPageText(const velmora::VelmoraConfig& config,
                                   const std::map<uint32_t, velmora::Channel>& channels) {
  ChannelPageColumns columns;
  const auto end = channels.upper_bound(kSensorChannelLastListed);
  for (auto it = channels.begin(); it != end; ++it) {
    const auto& [number, layout] = *it;
    const auto& factors = layout.conversionFactors;
    const bool proper = layout.wordSize != 0 && layout.nValues != 0 && !factors.empty();
    const bool allEqual =
        !factors.empty() && std::all_of(factors.begin(), factors.end(),
                                        [&factors](double f) { return f == factors.front(); });
    // Never below 1, so lines - 1 cannot wrap. Factors 1, 2 and 3 give three lines and a pad of
    // two newlines, while 2, 2 and 2 give one line and no pad.
    const size_t lines = proper && !allEqual ? factors.size() : 1;
    const wxString pad(lines - 1, '\n');
    const wxString separator = std::next(it) == end ? wxString() : wxString("\n\n");

    columns.channel << number << separator << pad;
    columns.sensor << SensorChannelLabel(config, number, layout) << separator << pad;
    if (proper) {
      columns.wordSize << static_cast<unsigned>(layout.wordSize);
      columns.values << static_cast<unsigned>(layout.nValues);
      for (size_t i = 0; i < (allEqual ? 1 : factors.size()); ++i) {
        if (i > 0) columns.factors << "\n";
        columns.factors << NumberToText(factors[i]);
      }
    }
    columns.wordSize << separator << pad;
    columns.values << separator << pad;
    // No pad here: the newlines between the factors have already taken those lines.
    columns.factors << separator;
  }
  return columns;
}

std::string NumberToText(double value) {
  // The largest double has 309 digits before the point; with sign, point and nine decimals that is
  // 320 characters.
  std::array<char, 400> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                          std::chars_format::fixed, kSensorChannelFactorDecimals);
  std::string text(buffer.data(), error == std::errc() ? end : buffer.data());
  // Infinity and NaN come out without a point and are returned whole.
  if (text.find('.') == std::string::npos) return text;
  // Stops once the point is gone, so zeros before it survive: "10.000000000" shrinks to "10." and
  // then to "10".
  while (!text.empty()) {
    const char last = text.back();
    if (last != '0' && last != '.') break;
    text.pop_back();
    if (last == '.') break;
  }
  return text;
}
