// The preferences' Global, Graph and Advanced groups apart from any window:
// the slider scales, the legend size, the renderer choice's entries and the
// debug level's entry.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace preferences_rules {

// The plots' update-speed slider: position p is an interval of 25 × 2^p ms.
int IntervalOfSpeedPosition(int position);
// The position that shows a stored interval: the whole part of
// log2(interval / 25). An interval below 25 ms (0 included, whose logarithm
// is no number a slider takes) shows position 0.
int SpeedPositionOfInterval(int intervalMs);
// The label beside the slider: "50ms" for position 1.
wxString SpeedLabel(int position);

// The down-sampling slider: a position of 0 stores 1 (every sample).
int DownSamplingOf(int position);

// The legend's icons: small at 16 pixels or less; stored as 16 or 32.
bool IsSmallLegend(int bitmapSize);
int LegendSizeOf(bool small);

// The renderer choice: the names of the available types in their order, a
// name already listed (compared without regard to case) not again, and the
// entry of the stored type's name, or the last entry when none has it.
struct RendererEntries {
  std::vector<wxString> names;
  size_t selected = 0;
};
RendererEntries RendererEntriesOf(const std::vector<int>& available, int stored,
                                  const std::function<wxString(int)>& nameOf);

// The debug level's entry: the one whose text is the level, else the first.
size_t DebugLevelEntry(const std::vector<wxString>& entries, int level);
// The level an entry's text names, when it is a base-10 integer.
std::optional<int> DebugLevelOf(const wxString& text);

// The spectra's interval field, in seconds: a number of at least 0.1 s (what
// is not a finite number, is shorter, or does not fit the stored field is
// invalid); milliseconds, the fraction of a millisecond dropped.
std::optional<uint32_t> FftIntervalOf(const wxString& seconds);
// A stored interval as the field shows it: "0.5" for 500 ms.
wxString FftIntervalText(uint32_t milliseconds);
// The shortest interval a field can hold; a shorter stored one is raised.
inline constexpr uint32_t kFftMinimumInterval = 100;
// The number of transforms averaged: a base-10 integer from 1 to 100.
std::optional<uint32_t> FftAveragingOf(const wxString& text);

// A node's entry in the node choice: its number, and where its addressing ID
// differs from it, the hardware type the ID carries: "5 (0x1a)".
wxString NodeEntryText(uint32_t node, uint64_t addressingId);
// Where a node's entry goes: before the first entry whose text, up to its
// first blank, is a larger number (entries that are no number passed over);
// the end when none is.
size_t NodeEntryPosition(const std::vector<wxString>& entries, uint32_t node);

}  // namespace preferences_rules
