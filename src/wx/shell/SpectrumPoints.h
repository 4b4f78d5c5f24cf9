// The spectrum curves of the main window's spectrum plots: per node and plot
// the sampling frequency fixed by the first spectrum, and the amplitude curve
// averaged over successive spectra. Window-free; GUI thread only.
//
// A spectrum of M complex values (2M doubles, real and imaginary parts
// interleaved) gives P = M/2 + 1 points: frequency k × fs / M, amplitude
// |value k| × 2/(P − 1). With logarithmic frequency the frequency is
// 10 log10 of it (the first point at −10 log10(P × fs / 2M)) and a point below
// 0 (below 1 Hz) is moved to 0 by interpolating toward its next point, or
// skipped when that one is below 0 too or is not in the spectrum; with
// decibels the amplitude is 20 log10 of it. A skipped point keeps frequency 0
// and its previous average. The average is the running mean of the first
// `averaging` spectra and then weighs each new one 1/averaging; averaging
// divides, so a stored value below 1 counts as 1.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

struct SpectrumOptions {
  bool logFrequency = false;
  bool decibel = false;
  int32_t averaging = 1;
};

class SpectrumCurve {
public:
  // Folds a spectrum into the average; a different number of points starts
  // the average again.
  void Add(const std::vector<double>& spectrum, double fs, const SpectrumOptions& options);
  const std::vector<double>& Frequencies() const { return frequencies_; }
  const std::vector<double>& Amplitudes() const { return amplitudes_; }
  uint32_t Count() const { return count_; }

private:
  std::vector<double> frequencies_;
  std::vector<double> amplitudes_;
  uint32_t count_ = 0;
};

// The three per-node tables of the spectrum plots, keyed by node and plot.
class SpectrumTables {
public:
  std::optional<double> SamplingFrequency(uint32_t node, uint32_t plot) const;
  void SetSamplingFrequency(uint32_t node, uint32_t plot, double fs);
  void ForgetSamplingFrequency(uint32_t node, uint32_t plot);
  // Forgets the node's rate in every plot (its curves stay); the number of
  // rates forgotten.
  size_t ForgetSamplingFrequencies(uint32_t node);
  SpectrumCurve& Curve(uint32_t node, uint32_t plot) { return curves_[{node, plot}]; }
  bool HasNode(uint32_t node) const;
  void ForgetNode(uint32_t node);
  void ForgetPlot(uint32_t plot);
  void Clear();

private:
  std::map<std::pair<uint32_t, uint32_t>, double> fs_;
  std::map<std::pair<uint32_t, uint32_t>, SpectrumCurve> curves_;
};
