// The main window's GUI timer: every tick pulls the selected port's samples
// into the plots, updates the spectra, paints and moves the map on their own
// periods; the first tick of each calendar second runs the countdowns and
// the link statistics.
#include <wx/slider.h>

#include <cmath>
#include <limits>

#include "dll/Velmora.h"
#include "wx/DownloadDialog.h"
#include "wx/LayoutLookup.h"
#include "wx/LoggingDialog.h"
#include "wx/MapDialog.h"
#include "wx/ReplayDialog.h"
#include "wx/StatusDialog.h"
#include "wx/TrackerDialog.h"
#include "wx/VelmoraStudio.h"
#include "wx/controls/LegendListCtrl.h"
#include "wx/controls/MathPlot.h"
#include "wx/controls/mpScaleX.h"
#include "wx/shell/MainFrameLayout.h"
#include "wx/shell/PlotAreaState.h"
#include "wx/shell/PlotFetchRules.h"

namespace {

// Compared with PortConnectionState(); for a port in any other state no samples are pulled and no
// per-second figures reach the status dialog or the legend.
constexpr int kTimerPortOpen = 2;
// What the legend's connection column takes when no signal strength came.
constexpr double kNoSignalStrength = -2147483.648;

}  // namespace

// Swaps in a rule that reads the given clock. The one-shot timer is stopped first, and since only
// OnTimer() rearms it here, ticks then come from direct RunTimerTick() calls.
void VelmoraStudio::TickByHand(GuiTimerRule::Clock clock) {
  guiTimer_.Stop();
  plotArea_->timer = GuiTimerRule(std::move(clock));
}

// A node with no entry here counts as interval 0 in RunSecondsWork().
void VelmoraStudio::SetSampleInterval(const wxString& port, uint32_t node, double seconds) {
  plotArea_->sampleIntervals[port][node] = seconds;
}

// Built anew from the settings at each use, so a changed period takes effect without restarting
// the timer. The values are positional and must keep the field order of GuiTimerPeriods.
GuiTimerPeriods VelmoraStudio::TimerPeriods() const {
  return {settings_.guiTimerInterval, settings_.plotUpdateInterval, settings_.plotUpdateFFTinterval,
          settings_.paintInterval, settings_.mapUpdateInterval};
}

void VelmoraStudio::OnTimer(wxTimerEvent&) {
  RunTimerTick();
  // Tested after the tick, so that a closing window does not arm the timer again. While
  // initialising, the tick does nothing but the timer is still rearmed.
  if (closing_) return;
  // Asleep until the next tick with work; the ticks slept over count as run.
  const GuiTimerPeriods periods = TimerPeriods();
  GuiTimerRule& rule = plotArea_->timer;
  const uint32_t ticks = rule.TicksToNextWork(periods, mpWindow::HasPaintWorkAt);
  // The tick that ends the sleep counts itself, so only those before it are skipped: with 4 ticks
  // to the next work and a tick period of 25 ms, 3 are skipped and the timer sleeps 100 ms. The
  // count must be at least 1, as the subtraction is unsigned.
  rule.Skip(ticks - 1);
  guiTimer_.StartOnce(static_cast<int>(ticks * GuiTimerRule::TickPeriod(periods.timer)));
}

void VelmoraStudio::RunTimerTick() {
  if (initialising_ || closing_) return;
  const GuiTimerPeriods periods = TimerPeriods();
  const GuiTimerTick tick = plotArea_->timer.Tick(periods);
  // A copy, so that all steps of this tick work on the same port and node list.
  const wxString port = selectedPort_;
  const std::vector<uint32_t> nodes = GetNodeIDs(port);
  if (tick.newSecond) RunSecondsWork(port, nodes, tick.now);
  if (tick.plot) PlotData(port, nodes);
  if (tick.spectrum) UpdateSpectrumPlots();
  if (tick.paint) mpWindow::PaintAll(tick.paintStep);
  if (tick.map) {
    if (auto& map = GetMapDialog()) map->UpdateTracks();
  }
}

void VelmoraStudio::RunSecondsWork(const wxString& port, const std::vector<uint32_t>& nodes,
                                   int64_t now) {
  RunCountdowns();
  PlotAreaState& area = *plotArea_;
  const std::wstring name = port.ToStdWstring();
  // With no port selected the loop is empty, but the countdowns above and the dialog updates below
  // still run.
  for (const uint32_t node : port.empty() ? std::vector<uint32_t>{} : nodes) {
    uint32_t lost = 0;
    uint32_t received = 0;
    velmora::DataGetStats(name, node, lost, received);
    // Done before the port state is tested, so the counters are also passed on while the port is
    // not open.
    area.links.Update(node, lost, received);
    if (PortConnectionState(port) != kTimerPortOpen) continue;
    auto& status = GetStatusDialog();
    auto& replay = GetReplayDialog();
    // A paused real-time replay delivers nothing by intent: the second is entered as a gap and not
    // judged as a timeout or loss.
    if (replay && replay->GetReplayPort() == port && replay->IsPaused() && replay->IsRealTime()) {
      if (status) status->AddGap(node, now);
      continue;
    }
    const int64_t last = status ? status->GetLastUpdate(node) : 0;
    double interval = 0;
    if (const auto p = area.sampleIntervals.find(port); p != area.sampleIntervals.end()) {
      if (const auto n = p->second.find(node); n != p->second.end()) interval = n->second;
    }
    const bool timedOut = LinkStatistics::IsTimedOut(interval, now, last);
    // Kept in a local because the status dialog and the legend both use it. Without a value the
    // dialog gets NaN, the legend a false flag and kNoSignalStrength.
    const std::optional<double> mean = area.links.TakeSignalMean(node);
    if (GetDeviceInfo(port, node).GetConnectionType() == velmora::DeviceConnection::Routed &&
        status)
      status->AddAverageValue(node, now, mean.value_or(std::numeric_limits<double>::quiet_NaN()));
    const LinkStatistics::Loss loss = area.links.SecondLoss(node, timedOut);
    if (status) status->AddLinkStatistics(node, now, loss.lost, loss.percent);
    if (legend_) {
      legend_->SetConnection(node, mean.has_value(), mean.value_or(kNoSignalStrength), timedOut);
      auto& logging = GetLoggingDialog();
      legend_->SetFlash(node, logging && logging->IsFlashLogging(port, node));
    }
    // All nodes are tested against the same second, so their loss periods end together.
    if (LinkStatistics::IsBoundary(now, settings_.statsPeriod)) {
      const double percent = area.links.TakePeriodLoss(node, timedOut);
      if (legend_) legend_->SetLoss(node, percent);
    }
  }
  // Depends on the clock, not on a count of calls: if ticks fall in seconds 14 and 16 but not in
  // 15, the next trim is at 20.
  if (now % 5 == 0) TrimPlotLayers();
  if (auto& status = GetStatusDialog()) status->UpdatePlots();
  if (auto& map = GetMapDialog()) map->AutoFitPDRPlot();
  if (auto& download = GetDownloadDialog()) download->UpdateTimeouts();
}

void VelmoraStudio::PlotData(const wxString& port, const std::vector<uint32_t>& nodes) {
  PlotAreaState& area = *plotArea_;
  bool arrived = false;
  if (!port.empty() && PortConnectionState(port) == kTimerPortOpen) {
    const std::wstring name = port.ToStdWstring();
    const uint32_t fetch = plot_fetch_rules::MaxFetch(settings_.plotUpdateMaxFetch);
    const int32_t downSampling = settings_.plotUpdateDownSampling;
    for (const uint32_t node : nodes) {
      const std::vector<velmora::Sample> samples =
          velmora::DataGetSamples(name, node, fetch, false);
      // A pull whose newest sample has no time cannot be placed at all.
      if (samples.empty() || !samples.back().timeValid) continue;
      arrived = true;
      // The last plotted time is shared by all nodes and must be compared before the next line
      // moves it.
      const plot_fetch_rules::Pull pull =
          plot_fetch_rules::OnNewest(samples.back().timestamp, area.lastPlottedTime);
      if (pull.advance) area.lastPlottedTime = samples.back().timestamp;
      if (pull.clear) CallAfter([this] { ClearPlots(true); });
      // The tracker gets the newest sample of the pull, even one that the filter below keeps out
      // of the plots.
      if (auto& tracker = GetTrackerDialog()) tracker->UpdateNode(node, samples.back());
      const size_t first =
          plot_fetch_rules::FirstPlotted(samples.size(), settings_.plotUpdateBuffer);
      for (size_t i = first; i < samples.size(); ++i) {
        const velmora::Sample& sample = samples[i];
        if (!sample.timeValid || !sample.io.empty()) continue;
        PlotSample(sample, node, downSampling > 1, false);
        // Blocks are counted from the start of the pull, not from the first plotted sample: with a
        // factor of 4 and first at 6, the first average starts at index 8 and covers 8 to 11.
        if (downSampling > 1 && i % static_cast<size_t>(downSampling) == 0) {
          const auto last = static_cast<uint32_t>(i + static_cast<size_t>(downSampling) - 1);
          PlotSample(velmora::Sample::Average(samples, static_cast<uint32_t>(i), last), node, false,
                     true);
        }
      }
    }
  }
  if (!area.panSlider)
    area.panSlider = FindLayoutControl<wxSlider>(this, main_frame_layout::kPanSlider);
  // Null when the layout has no such slider; the plots then do not follow the newest sample.
  auto* pan = dynamic_cast<wxSlider*>(area.panSlider.get());
  // Only a slider at its right end follows live data; once the user has panned back, the view
  // stays put.
  if (arrived && settings_.visualizeData && pan && pan->GetValue() == pan->GetMax()) {
    // Live time plots follow the newest sample; clock-time plots of an
    // analysed replay and spectra stay where they are.
    for (unsigned i = 0; i < area.plots.size() && i < settings_.plotSpecs.size(); ++i) {
      // One index picks the plot, its spec and its hidden flag, so these lists must keep the same
      // order.
      const GraphSpec& spec = settings_.plotSpecs[i];
      mpScaleX* x = area.plots[i]->GetScaleX();
      if (settings_.plotHidden[i] || spec.IsDisabled() || !x) continue;
      if (x->GetLabelMode() == 2 || x->GetLabelMode() == 3)
        area.plots[i]->SetXEnd(area.lastPlottedTime);
    }
  }
  // Once per plot tick, after every node's sample has been handed over, and also when none
  // arrived.
  if (auto& tracker = GetTrackerDialog()) tracker->Update();
}
