// How much the GUI timer's plot-data run takes from the library and plots
// per node, and what the newest pulled time does to the plots. Window-free.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plot_fetch_rules {

struct BufferSizes {
  uint32_t buffer = 10000;   // plotUpdateBuffer: points kept per curve
  uint32_t maxFetch = 3200;  // plotUpdateMaxFetch: samples pulled per node and run
};

// From the port's highest sampling rate (Hz) and the seconds of history:
// at least 10000 points and 3200 samples, else rate × history and 2 × rate
// (history read as an unsigned number), at most the largest signed count.
BufferSizes ForRate(uint32_t rate, int32_t historySeconds);

// The most points a curve of a node keeps, whatever its times do: the
// history's seconds at the node's rate (from its expected sample interval;
// none known counts as 1 kHz), at least 10000 and at most kMostCurvePoints.
constexpr uint32_t kMostCurvePoints = 600000;
uint32_t CurvePointLimit(double sampleIntervalSeconds, int32_t historySeconds);

// Samples pulled per node and run: a stored count below 1 would pull nothing
// at all, so it counts as 3200.
uint32_t MaxFetch(int32_t stored);
// The first pulled sample plotted: the newest `buffer` of `count`.
std::size_t FirstPlotted(std::size_t count, int32_t buffer);

// What the newest valid time of a pull does: a newer time, or one more than
// 3 s older (the source started over), becomes the last plotted time; the
// latter also clears the plots.
struct Pull {
  bool advance = false;
  bool clear = false;
};
Pull OnNewest(double newest, double lastPlotted);

}  // namespace plot_fetch_rules
