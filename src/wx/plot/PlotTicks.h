// Where the ticks of a plot's axes go and what their labels read. Window-free:
// the scales measure the label texts on their device context and draw the
// ticks these functions lay out.
//
// Every layout here ends: a non-finite span or a zero step gives no ticks, a
// tick loop stops when its value no longer advances and after kMaxPlotTicks.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

inline constexpr int kMaxPlotTicks = 1000;

struct PlotStep {
  double step = 0;  // 0: no ticks
  int decimals = 0;
};

// About a tenth of the span, rounded to one significant digit, with the
// decimals its labels need; integerTicks rounds the step up to a whole number
// and drops the decimals. A span of 0 or below counts as 1.
PlotStep PlotDecimalStep(double span, bool integerTicks);

struct PlotTickLayout {
  double step = 0;     // the step the values are aligned to
  int decimals = 0;    // of the labels
  double spacing = 0;  // between ticks: the step, doubled until ticks do not crowd
  int labelEvery = 1;  // tick i is labelled when i % labelEvery == 0
  std::vector<double> values;
  bool IsLabelled(std::size_t i) const { return i % labelEvery == 0; }
};

// The y scale's ticks over the visible range bottom..top at scaleY pixels per
// unit: ticks at least 8 pixels apart, labels at least labelPixels apart.
PlotTickLayout LayoutYTicks(double bottom, double top, double scaleY, double labelPixels,
                            bool integerTicks);

// The x scale's coarse branch, first half: the step and decimals of the label
// mode over lo..hi, and the first and last tick value (a locked end replaces
// its value by the lock value).
struct PlotXRange {
  double step = 0;
  int decimals = 0;
  double first = 0;
  double last = 0;
};
PlotXRange PlotXCoarseRange(int mode, double lo, double hi, bool lowLocked, double lowValue,
                            bool highLocked, double highValue);
// Second half, once the widest label is measured: the step doubled while a
// step is narrower than minTickPixels, labels every labelPixels (label width
// plus gap), ticks from the label step below first to one step past last.
PlotTickLayout LayoutXCoarseTicks(const PlotXRange& range, double scaleX, double minTickPixels,
                                  double labelPixels);

// Time axes (modes 2 and 3) zoomed to at least 150 pixels per second use
// fine ticks: ten across the plot width with sub-second labels.
bool UsesFinePlotXTicks(int mode, double scaleX);
// Decimals of the fine labels for a visible span of seconds.
int PlotFineDecimals(double span);
struct PlotFineTicks {
  int labelEvery = 1;
  std::vector<int> columns;  // from right leftward; the first is labelled
};
// Columns right, right - s, right - 2s, ... above left, s a tenth of the
// width; labels every labelPixels.
PlotFineTicks LayoutXFineTicks(int left, int right, double labelPixels);
// A value cut (toward zero) to the given decimals.
double TruncateToDecimals(double value, int decimals);

// The printf-style formats of the label modes.
wxString PlotXLabelFormat(int mode);
wxString PlotYLabelFormat(int mode);
// A tick label of the x scale in one of its six label modes: 0 and 2 plain
// numbers, 1 decibels, 3 minutes:seconds, 4 hours:minutes:seconds of elapsed
// time, 5 the local clock time of a Unix time.
wxString FormatPlotXLabel(int mode, double value, int decimals);
// A tick label of the y scale: mode 1 decibels, any other plain.
wxString FormatPlotYLabel(int mode, double value, int decimals);
// One scale's label texts, each made once by its format function and kept:
// formatting every label of every render cost a tenth of drawing the
// scales (scripts/measure-cpu.sh --perf). A few hundred at most are kept.
class PlotLabelTexts {
public:
  using Format = wxString (*)(int mode, double value, int decimals);
  explicit PlotLabelTexts(Format format) : format_(format) {}
  // Valid until the next call.
  const wxString& Text(int mode, double value, int decimals);

private:
  struct Key {
    int mode;
    int decimals;
    uint64_t bits;  // the value's
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };
  Format format_;
  std::unordered_map<Key, wxString, KeyHash> texts_;
};

// The frequency of a logarithmic frequency axis' value (10 × log10 of Hz),
// rounded to hundredths: "1000 Hz".
wxString PlotFrequencyLabel(double decibels);

// The lock symbol the scales show at a locked axis end (U+1F512).
wxString PlotLockSymbol();
