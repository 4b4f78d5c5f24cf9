// The main window's spectrum plots: at each spectrum tick the library's new
// spectra of the selected port become averaged amplitude curves over
// frequency; and the trimming of the time curves.
#include <memory>

#include "dll/Velmora.h"
#include "io/FFTHandler.h"
#include "wx/SensorSettingsBase.h"
#include "wx/VelmoraStudio.h"
#include "wx/controls/MathPlot.h"
#include "wx/controls/mpFXYVector.h"
#include "wx/shell/PlotAreaState.h"
#include "wx/shell/PlotFetchRules.h"
#include "wx/shell/SpectrumPacing.h"

namespace {

// Draws the spectra of the selected port's nodes and keeps the time curves to a bounded length.
// RestartFFT tells the library which visible graphs need spectra, and UpdateSpectrumPlots then
// fetches the new ones at each spectrum tick. The sampling frequency is worked out once per node
// and plot and kept in plotArea_->spectra, where PlotSpectrum finds it along with the running
// curve. Trimming leaves spectrum graphs out, as their points are frequencies and not a history.
bool IsSpectrumGraph(const GraphSpec& spec) {
  return spec.valueFunction == velmora::ValueFunction::FFT;
}

}  // namespace

// Stops the library's spectra and clears the tables, then starts the visible spectrum graphs again
// if updating is on. Sampling frequencies are therefore looked up anew.
void VelmoraStudio::RestartFFT() {
  velmora::FFTStop();
  plotArea_->spectra.Clear();
  if (!settings_.visualizeData) return;
  // Bounded by both lists: with four plots and three graph settings, indices 0 to 2 are handled.
  for (unsigned i = 0; i < plotArea_->plots.size() && i < settings_.plotSpecs.size(); ++i) {
    if (IsSpectrumGraph(settings_.plotSpecs[i]) && !settings_.plotHidden[i])
      velmora::FFTStart(settings_.plotSpecs[i]);
  }
}

bool VelmoraStudio::HasFFTNode(uint32_t node) const { return plotArea_->spectra.HasNode(node); }

// The node's next spectrum then takes the long way through UpdateSpectrumPlots, which works out
// its sampling frequency from the configuration again.
size_t VelmoraStudio::RemoveFFTNode(uint32_t node) {
  return plotArea_->spectra.ForgetSamplingFrequencies(node);
}

// A node whose sampling frequency is known for the plot goes straight to PlotSpectrum; otherwise
// the frequency is first worked out from the configuration that paces the sensor.
void VelmoraStudio::UpdateSpectrumPlots() {
  if (!settings_.visualizeData) return;
  const wxString port = selectedPort_;
  const std::wstring name = port.ToStdWstring();
  SpectrumTables& tables = plotArea_->spectra;
  for (unsigned i = 0; i < plotArea_->plots.size() && i < settings_.plotSpecs.size(); ++i) {
    const GraphSpec& spec = settings_.plotSpecs[i];
    if (settings_.plotHidden[i] || !IsSpectrumGraph(spec)) continue;
    mpWindow* plot = plotArea_->plots[i];
    for (const auto& [node, spectrum] : velmora::FFTGet(name, spec, true)) {
      if (spectrum.empty()) continue;
      if (tables.SamplingFrequency(node, i)) {
        if (PlotSpectrum(i, node, spectrum)) plot->SetDirty();
        continue;
      }
      // Asks the sensor dialog; without that dialog no configuration counts as present.
      const auto has = [&](velmora::ConfigType type, uint32_t instance) {
        auto& sensorConfig = GetSensorConfigDialog();
        return sensorConfig && sensorConfig->HasConfig(node, type, instance);
      };
      // Handed over as a function, so the configuration is fetched only if PacingConfiguration
      // calls it.
      const auto adc2 = [&] {
        return ADC2ConfigInstance(velmora::GetConfiguration(name, node), spec.index);
      };
      const SpectrumPacing pacing = PacingConfiguration(spec.valueType, spec.index, has, adc2);
      const double rate =
          velmora::GetSamplingFrequency(name, node, pacing.type, pacing.instance, pacing.channel);
      // Stored before drawing, because PlotSpectrum reads the frequency back from the table and
      // returns false without it.
      tables.SetSamplingFrequency(
          node, i,
          SpectrumSamplingRate(rate, port.StartsWith("log:"), settings_.replaySamplingRate));
      if (PlotSpectrum(i, node, spectrum)) {
        plot->SetDirty();
      } else {
        // Worked out anew with the node's next spectrum.
        tables.ForgetSamplingFrequency(node, i);
      }
      // Fitted only in the pass that works out the frequency. Later spectra take the short way
      // above and leave the view as it is.
      plot->Fit();
    }
  }
}

// Returns false without touching the curve when the node has no series, no layer in this plot or
// no sampling frequency.
bool VelmoraStudio::PlotSpectrum(unsigned plot, uint32_t node,
                                 const std::vector<double>& spectrum) {
  if (GetNodeSeriesIndex(node) < 0) return false;
  mpFXYVector* layer = GetNodeLayer(plot, node);
  const std::optional<double> fs = plotArea_->spectra.SamplingFrequency(node, plot);
  if (!layer || !fs) return false;
  // A reference into the tables, so what Add puts in is still there for the node's next spectrum.
  // A copy would lose the averaging.
  SpectrumCurve& curve = plotArea_->spectra.Curve(node, plot);
  curve.Add(spectrum, *fs,
            {settings_.plotUpdateFFTlogaritmicFreq, settings_.plotUpdateFFTlogaritmic,
             settings_.plotUpdateFFTaveraging});
  // Held while the points are replaced, so other code that takes this lock cannot meet a
  // half-changed curve.
  mpFXYLocker lock(layer);
  layer->SetData(curve.Frequencies(), curve.Amplitudes());
  return true;
}

// Cuts each time curve to the newest plotUpdateBuffer points, then sets the point limits.
// RunSecondsWork calls it in seconds divisible by five.
void VelmoraStudio::TrimPlotLayers() {
  const auto keep = static_cast<uint32_t>(settings_.plotUpdateBuffer);
  for (unsigned i = 0; i < plotArea_->layers.size() && i < settings_.plotSpecs.size(); ++i) {
    if (IsSpectrumGraph(settings_.plotSpecs[i])) continue;
    for (mpFXYVector* layer : plotArea_->layers[i]) {
      mpFXYLocker lock(layer);
      layer->KeepLast(keep);
    }
  }
  LimitPlotLayers();
}

void VelmoraStudio::LimitPlotLayers() {
  PlotAreaState& area = *plotArea_;
  for (const auto& [node, series] : area.seriesIndex) {
    // One limit serves all the node's time curves. An unknown sample interval goes in as 0.
    const uint32_t limit = plot_fetch_rules::CurvePointLimit(GetSampleInterval(selectedPort_, node),
                                                             settings_.plotHistorySeconds);
    for (unsigned i = 0; i < area.layers.size() && i < settings_.plotSpecs.size(); ++i) {
      if (IsSpectrumGraph(settings_.plotSpecs[i])) continue;
      // Skips a node that has no layer in this plot. A negative series index becomes a huge number
      // in the cast and is skipped as well.
      if (static_cast<size_t>(series) >= area.layers[i].size()) continue;
      mpFXYVector* layer = area.layers[i][series];
      mpFXYLocker lock(layer);
      layer->SetPointLimit(limit);
    }
  }
}
