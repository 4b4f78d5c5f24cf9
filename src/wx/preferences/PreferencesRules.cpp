/*
 * Converts between stored settings and what the preferences' sliders, choices and text fields
 * show, in functions that keep no state. Field text comes back as an optional, empty when it does
 * not parse or is out of range. The node functions depend on each other: the position search reads
 * the number that the entry text puts before its first blank.
 */
#include "wx/preferences/PreferencesRules.h"

#include <cmath>
#include <limits>

#include "data/DeviceInfo.h"
#include "wx/preferences/ParameterRules.h"

namespace preferences_rules {

namespace {

constexpr int kSlowestUpdate = 25;  // ms, position 0

}  // namespace

int IntervalOfSpeedPosition(int position) {
  if (position <= 0) return kSlowestUpdate;
  // With a 32-bit int there are 31 value bits and 25 takes five, so the shift below cannot
  // overflow. Position 25 gives 838860800; from 26 on the result is the largest int.
  if (position >= std::numeric_limits<int>::digits - 5) return std::numeric_limits<int>::max();
  return kSlowestUpdate << position;
}

int SpeedPositionOfInterval(int intervalMs) {
  if (intervalMs < kSlowestUpdate) return 0;
  // The cast drops the fraction: 60 ms gives log2(2.4), about 1.26, so position 1, whose own
  // interval is 50 ms.
  return static_cast<int>(std::log(static_cast<double>(intervalMs) / kSlowestUpdate) /
                          std::log(2.0));
}

wxString SpeedLabel(int position) {
  return wxString::Format("%dms", IntervalOfSpeedPosition(position));
}

int DownSamplingOf(int position) { return position < 1 ? 1 : position; }

bool IsSmallLegend(int bitmapSize) { return bitmapSize <= 16; }

int LegendSizeOf(bool small) { return small ? 16 : 32; }

RendererEntries RendererEntriesOf(const std::vector<int>& available, int stored,
                                  const std::function<wxString(int)>& nameOf) {
  RendererEntries entries;
  const wxString storedName = nameOf(stored);
  std::optional<size_t> match;
  for (int type : available) {
    const wxString name = nameOf(type);
    size_t index = entries.names.size();
    for (size_t i = 0; i < entries.names.size(); ++i) {
      if (entries.names[i].IsSameAs(name, false)) index = i;
    }
    if (index == entries.names.size()) entries.names.push_back(name);
    // Merging ignores case but this test does not. With "GL" listed and "gl" following, a stored
    // "gl" selects the "GL" entry, because index is the entry it merged into.
    if (name == storedName) match = index;
  }
  entries.selected = match ? *match : (entries.names.empty() ? 0 : entries.names.size() - 1);
  return entries;
}

size_t DebugLevelEntry(const std::vector<wxString>& entries, int level) {
  const wxString text = wxString::Format("%d", level);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i] == text) return i;
  }
  return 0;
}

std::optional<int> DebugLevelOf(const wxString& text) {
  long level = 0;
  if (!text.ToLong(&level, 10)) return std::nullopt;
  // Matters where long is wider than int: the cast would change such a value.
  if (level < std::numeric_limits<int>::min() || level > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(level);
}

std::optional<uint32_t> FftIntervalOf(const wxString& seconds) {
  const std::optional<double> value = parameter_rules::ParseNumber(seconds);
  if (!value) return std::nullopt;
  const double milliseconds = std::trunc(*value * 1000.0);
  // Tested before the cast, because converting an out-of-range double to an integer is undefined.
  // "0.0999" truncates to 99 and is rejected.
  if (milliseconds < kFftMinimumInterval || milliseconds > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<uint32_t>(milliseconds);
}

wxString FftIntervalText(uint32_t milliseconds) {
  return wxString::Format("%.1f", milliseconds / 1000.0);
}

std::optional<uint32_t> FftAveragingOf(const wxString& text) {
  long count = 0;
  if (!text.ToLong(&count, 10) || count < 1 || count > 100) return std::nullopt;
  return static_cast<uint32_t>(count);
}

wxString NodeEntryText(uint32_t node, uint64_t addressingId) {
  wxString text = wxString::Format("%u", node);
  if (addressingId != node) {
    text += wxString::Format(
        " (0x%02x)", static_cast<unsigned>(velmora::DeviceInfo::ToHardwareID(addressingId)));
  }
  return text;
}

size_t NodeEntryPosition(const std::vector<wxString>& entries, uint32_t node) {
  for (size_t i = 0; i < entries.size(); ++i) {
    long number = 0;
    // Takes "5" from "5 (0x1a)". An equal number does not stop the search, so a new entry lands
    // after its equals.
    if (!entries[i].BeforeFirst(' ').ToLong(&number, 10)) continue;
    // Numbers compare as the signed 32-bit values they were written from.
    if (static_cast<int32_t>(number) > static_cast<int32_t>(node)) return i;
  }
  return entries.size();
}

}  // namespace preferences_rules
