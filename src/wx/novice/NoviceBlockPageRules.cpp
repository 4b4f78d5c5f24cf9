/*
 * Works out what the block pages display and accept: divider and rate conversions, the satellite
 * system text, a free sampling channel and range-checked counts. The optional results are empty
 * for input that cannot be used, so callers must test them before sending anything on.
 */
#include "wx/novice/NoviceBlockPageRules.h"

#include <cmath>

#include "data/config/ConfigChannel.h"
#include "data/config/GPSConfigSettings.h"

namespace {

bool NoviceBlockOwns(const velmora::Channel& entry, const SamplingChannelOwner& owner) {
  return entry.configType == owner.type && (!owner.sensorID || entry.sensorID == *owner.sensorID);
}

}  // namespace

double BlockRate(unsigned globalRate, uint32_t mod) {
  return static_cast<double>(globalRate) / static_cast<double>(mod == 0 ? 1 : mod);
}

double RtcShownValue(unsigned globalRate, uint32_t mod, bool seconds) {
  if (!seconds) return BlockRate(globalRate, mod);
  // The inverse of BlockRate, with the same reading of divider 0 as 1.
  return static_cast<double>(mod == 0 ? 1 : mod) / static_cast<double>(globalRate);
}

std::optional<double> RtcRequestedRate(std::optional<double> typed, bool seconds) {
  // An infinite entry must go too: in seconds it would ask for a rate of 0.
  if (!typed || !std::isfinite(*typed) || !(*typed > 0.0)) return std::nullopt;
  return seconds ? 1.0 / *typed : *typed;
}

wxString GnssConstellationText(const velmora::GPSConfiguration& gnss) {
  // Tested first, since an unknown type has no meaningful system flags to list.
  if (gnss.gpsType == velmora::GPSConfiguration::kUnknownType) return "<pending>";
  if (gnss.gpsVersion == 0 && gnss.gpsType == 0) return "GPS";
  wxString text;
  if (gnss.enableSystemGPS) text += "GPS, ";
  if (gnss.enableSystemGalileo) text += "Galileo, ";
  if (gnss.enableSystemGlonass) text += "GLONASS, ";
  if (gnss.enableSystemBeidou) text += "BeiDou, ";
  if (text.EndsWith(", ")) text.RemoveLast(2);
  return text;
}

std::optional<uint32_t> ReassignSamplingChannel(const velmora::ChannelMap& held, uint32_t channel,
                                                const SamplingChannelOwner& owner,
                                                uint32_t highest) {
  const auto usable = [&](uint32_t number) {
    const auto entry = held.find(number);
    return entry == held.end() || NoviceBlockOwns(entry->second, owner);
  };
  if (channel <= highest && usable(channel)) return channel;
  // With channels 0 and 1 held by others and 2 free, the search returns 2.
  for (uint32_t number = 0; number <= highest; ++number)
    if (usable(number)) return number;
  return std::nullopt;
}

std::optional<uint32_t> CountInRange(std::optional<int64_t> value, uint32_t lowest,
                                     uint32_t highest) {
  // Both bounds widen to int64_t here, so a negative value compares as negative and is refused
  // before the cast.
  if (!value || *value < lowest || *value > highest) return std::nullopt;
  return static_cast<uint32_t>(*value);
}
