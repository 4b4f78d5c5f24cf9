// The main window's plot area: the 4 x 4 grid of plots, the node curves and
// their series indices, plotting the samples the GUI timer pulls and whole
// replays, the axis limits kept per graph, label modes, zoom and pan,
// clearing and resetting, and the Show list of the nodes.
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "data/VelmoraConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/StatusConfig.h"
#include "dll/ChannelSelection.h"
#include "dll/Velmora.h"
#include "io/FFTHandler.h"
#include "wx/ControlLookup.h"
#include "wx/DipScaling.h"
#include "wx/LayoutLookup.h"
#include "wx/MapDialog.h"
#include "wx/PreferencesDialog.h"
#include "wx/ReplayDialog.h"
#include "wx/SensorSettingsBase.h"
#include "wx/StatusDialog.h"
#include "wx/VelmoraStudio.h"
#include "wx/controls/LegendListCtrl.h"
#include "wx/controls/MathPlot.h"
#include "wx/controls/StatusListCtrl.h"
#include "wx/controls/mpFXYVector.h"
#include "wx/controls/mpScaleX.h"
#include "wx/controls/mpScaleY.h"
#include "wx/shell/MainFrameLayout.h"
#include "wx/shell/PlotAreaState.h"
#include "wx/shell/PlotFetchRules.h"
#include "wx/shell/PlotPointRules.h"
#include "wx/shell/ZoomSteps.h"

namespace {

using velmora::ValueFunction;
using velmora::ValueType;

// The status values with a meaning of their own: signal strength, sample
// loss and lost samples, which are not drawn as steps.
constexpr uint32_t kStatusRssi = 3;
constexpr uint32_t kStatusLoss = 4;
constexpr uint32_t kStatusLost = 5;
// The Show dropdown's fixed items before the nodes.
constexpr size_t kShowFixedItems = 3;

bool IsSpectrum(const GraphSpec& spec) { return spec.valueFunction == ValueFunction::FFT; }

bool IsRssi(const GraphSpec& spec) {
  return spec.valueType == ValueType::Status && spec.index == kStatusRssi;
}

// Status graphs are steps except for indices 3, 4 and 5: index 0 is drawn as a step, index 4 as
// plain points.
bool IsStep(const GraphSpec& spec) {
  return spec.valueType == ValueType::Status && spec.index != kStatusRssi &&
         spec.index != kStatusLoss && spec.index != kStatusLost;
}

// The lock ends of a plot with the keys of the settings' axis maps.
struct AxisEndRow {
  PlotView::AxisEnd end;
  // Pointers to members let one loop store or restore all four ends, each with its own pair of
  // maps in the settings.
  std::map<GraphSpec, double> VelmoraStudioConfig::*value;
  std::map<GraphSpec, bool> VelmoraStudioConfig::*locked;
  // True for the two x ends, whose lock is stored and restored for spectra alone.
  bool xEnd;
  void (mpWindow::*lock)(bool);
};
const AxisEndRow kAxisEnds[] = {
    {PlotView::AxisEnd::XMin, &VelmoraStudioConfig::xMin, &VelmoraStudioConfig::xMinLocked, true,
     &mpWindow::LockXMin},
    {PlotView::AxisEnd::XMax, &VelmoraStudioConfig::xMax, &VelmoraStudioConfig::xMaxLocked, true,
     &mpWindow::LockXMax},
    {PlotView::AxisEnd::YMin, &VelmoraStudioConfig::yMin, &VelmoraStudioConfig::yMinLocked, false,
     &mpWindow::LockYMin},
    {PlotView::AxisEnd::YMax, &VelmoraStudioConfig::yMax, &VelmoraStudioConfig::yMaxLocked, false,
     &mpWindow::LockYMax},
};

// Keeping the last 0 points empties the layer. The lock is held because drawing may run on another
// thread.
void ClearLayer(mpFXYVector* layer) {
  mpFXYLocker lock(layer);
  layer->KeepLast(0);
}

}  // namespace

const std::vector<mpWindow*>& VelmoraStudio::GetPlots() const { return plotArea_->plots; }

// Layers are found by plot and then by series index, which is the same for a node in each plot.
// Null comes back for a plot out of range, a node without a series or a series without a layer
// here.
mpFXYVector* VelmoraStudio::GetNodeLayer(unsigned plot, uint32_t node) const {
  const auto it = plotArea_->seriesIndex.find(node);
  if (plot >= plotArea_->layers.size() || it == plotArea_->seriesIndex.end()) return nullptr;
  const auto& layers = plotArea_->layers[plot];
  return static_cast<size_t>(it->second) < layers.size() ? layers[it->second] : nullptr;
}

double VelmoraStudio::GetLastPlottedTime() const { return plotArea_->lastPlottedTime; }

void VelmoraStudio::InitPlots() {
  auto* container = FindLayoutControl<wxPanel>(this, main_frame_layout::kPanelContainer);
  if (!container) {
    AddStatusMessage(4, MissingControlText("VelmoraStudio", "InitPlots"));
    return;
  }
  auto* grid = new wxFlexGridSizer(PlotAreaState::kRows, PlotAreaState::kColumns, 0, 0);
  grid->SetFlexibleDirection(wxBOTH);
  for (unsigned r = 0; r < PlotAreaState::kRows; ++r) grid->AddGrowableRow(r);
  for (unsigned c = 0; c < PlotAreaState::kColumns; ++c) grid->AddGrowableCol(c);
  container->SetSizer(grid);
  const int border = ScaleToDIP(this, 2);
  for (unsigned i = 0; i < PlotAreaState::kPlots; ++i) {
    auto* plot = new mpWindow(container, wxString::Format("plot %u", i));
    plot->SetXViewListener([this](mpWindow& changed) { OnPlotXView(changed); });
    // plots and layers grow together, so that index i names the same plot in both. Much of the
    // code below indexes one by the size of the other.
    plotArea_->plots.push_back(plot);
    plotArea_->layers.emplace_back();
    plot->SetColourTheme(*wxBLACK, *wxWHITE, wxColour(80, 80, 80));
    plot->SetRenderer(settings_.graphicsRenderer, settings_.antiAliasing);
    plot->SetRenderInterval(settings_.plotUpdateInterval);
    plot->UseThread(settings_.multithreadRendering);
    plot->SetAutoScaleY(settings_.autoScaleY);
    plot->AddLayer(new mpScaleX("X-axis", settings_.xAxisGrid));
    plot->AddLayer(new mpScaleY("Y-axis", settings_.yAxisGrid));
    // The plot must already be in the list and have both scales, because this call looks it up by
    // index and ends in SetPlotLabelMode, which gives up without them.
    RestorePlotAxisLimits(i, false);
    int flags = wxEXPAND;
    // Borders go between plots and not around the grid: with four columns, plot 0 gets none, plot
    // 1 a left one, plot 4 a top one and plot 5 both.
    if (i % PlotAreaState::kColumns != 0) flags |= wxLEFT;
    if (i >= PlotAreaState::kColumns) flags |= wxTOP;
    grid->Add(plot, 1, flags, border);
    // A plot without an entry in plotHidden counts as shown.
    const bool hidden = i < settings_.plotHidden.size() && settings_.plotHidden[i];
    plot->Show(!hidden);
    if (!hidden && i < settings_.plotSpecs.size() && IsSpectrum(settings_.plotSpecs[i]))
      velmora::FFTStart(settings_.plotSpecs[i]);
  }
  ApplyPlotSettings();
  auto* zoomSlider = FindLayoutControl<wxSlider>(this, main_frame_layout::kZoomSlider);
  auto* panSlider = FindLayoutControl<wxSlider>(this, main_frame_layout::kPanSlider);
  // Both sliders share one handler, which tells them apart by the id of the event.
  if (zoomSlider) Bind(wxEVT_SLIDER, &VelmoraStudio::OnSlider, this, zoomSlider->GetId());
  if (panSlider) Bind(wxEVT_SLIDER, &VelmoraStudio::OnSlider, this, panSlider->GetId());

  // The Show dropdown: two fixed items and a separator, then the nodes.
  showMenu_ = std::make_unique<wxMenu>();
  for (const char* label : {"Check all", "Check none"}) {
    const wxMenuItem* item = showMenu_->Append(wxID_ANY, label);
    Bind(wxEVT_MENU, &VelmoraStudio::OnShowData, this, item->GetId());
  }
  showMenu_->AppendSeparator();
}

void VelmoraStudio::ApplyPlotSettings() {
  SetPlotBackgroundWhite(settings_.plotBackgroundWhite);
  mpWindow::SetGridAll(settings_.xAxisGrid, settings_.yAxisGrid);
  mpWindow::UseThreadAll(settings_.plotUpdateInterval, settings_.multithreadRendering);
  mpWindow::SetRendererAll(settings_.graphicsRenderer, settings_.antiAliasing);
}

void VelmoraStudio::SetAutoScaleY(bool on) {
  settings_.autoScaleY = on;
  for (mpWindow* plot : plotArea_->plots) plot->SetAutoScaleY(on);
}

void VelmoraStudio::SetPlotGrid(bool xGrid, bool yGrid) {
  settings_.xAxisGrid = xGrid;
  settings_.yAxisGrid = yGrid;
  mpWindow::SetGridAll(xGrid, yGrid);
}

void VelmoraStudio::SetPlotUpdateInterval(int intervalMs, bool threaded) {
  settings_.plotUpdateInterval = intervalMs;
  // A tick fetches at least one render interval's samples.
  if (settings_.plotUpdateMaxFetch < intervalMs) settings_.plotUpdateMaxFetch = intervalMs;
  settings_.multithreadRendering = threaded;
  mpWindow::UseThreadAll(intervalMs, threaded);
}

void VelmoraStudio::SetGraphicsRenderer(int type, bool antiAliasing) {
  settings_.graphicsRenderer = type;
  settings_.antiAliasing = antiAliasing;
  mpWindow::SetRendererAll(type, antiAliasing);
}

void VelmoraStudio::SetPlotBackgroundWhite(bool white) {
  settings_.plotBackgroundWhite = white;
  const wxColour background = white ? *wxWHITE : *wxBLACK;
  const wxColour text = white ? *wxBLACK : *wxWHITE;
  const wxColour grid = white ? wxColour(235, 235, 235) : wxColour(80, 80, 80);
  mpWindow::SetColourThemeAll(background, text, grid);
  // The casts give the initializer list one element type. Either list may be null, as this also
  // runs through ApplyPlotSettings while the window is being built.
  for (wxWindow* list : {static_cast<wxWindow*>(statusList_), static_cast<wxWindow*>(legend_)}) {
    if (!list) continue;
    list->SetBackgroundColour(background);
    list->SetForegroundColour(text);
  }
  Refresh();
}

void VelmoraStudio::SetScaleYIntegerTicks(mpScaleY* scale, const GraphSpec& spec) {
  if (scale) scale->SetIntegerTicks(HasIntegerValues(spec));
}

// Finds the row of the plot by its address and passes it on; a window that is not in the grid is
// ignored.
void VelmoraStudio::SetPlotLabelMode(mpWindow* plot) {
  const auto& plots = plotArea_->plots;
  const auto it = std::find(plots.begin(), plots.end(), plot);
  if (it != plots.end()) SetPlotLabelMode(static_cast<unsigned>(it - plots.begin()));
}

void VelmoraStudio::SetPlotLabelMode(unsigned row) {
  if (row >= plotArea_->plots.size() || row >= settings_.plotSpecs.size()) return;
  mpWindow* plot = plotArea_->plots[row];
  mpScaleX* x = plot->GetScaleX();
  mpScaleY* y = plot->GetScaleY();
  if (!x || !y) {
    AddStatusMessage(4, MissingControlText("VelmoraStudio", "SetPlotLabelMode"));
    return;
  }
  auto& replay = GetReplayDialog();
  // False just when the selected port is the one being replayed and the replay is not running in
  // real time. The zoom handlers use the same test to decide whether the zoom is stored in the
  // settings.
  const bool realTime =
      !(replay && replay->GetReplayPort() == selectedPort_ && !replay->IsRealTime());
  const GraphSpec& spec = settings_.plotSpecs[row];
  y->SetName(settings_.GetGraphLabel(spec));
  SetScaleYIntegerTicks(y, spec);
  // Frequency and magnitude are switched separately: mode 1 stands for a logarithmic scale, mode 0
  // for a linear one. SetPlotAxisModes compares these numbers, so they must stay in step with it.
  if (IsSpectrum(spec)) {
    x->SetName("Frequency (Hz)");
    x->SetLabelMode(settings_.plotUpdateFFTlogaritmicFreq ? 1 : 0);
    y->SetLabelMode(settings_.plotUpdateFFTlogaritmic ? 1 : 0);
    return;
  }
  // Plain seconds win over both clock formats, for live data and replays alike.
  if (settings_.plotXaxisSeconds) {
    x->SetName("Time (s)");
    x->SetLabelMode(2);
  } else if (realTime) {
    x->SetName("Time (m:s)");
    x->SetLabelMode(3);
  } else {
    x->SetName("Time (h:m:s)");
    x->SetLabelMode(4);
  }
  // Time plots reach this line; it takes back the mode 1 that a logarithmic spectrum may have left
  // when the plot showed another graph.
  y->SetLabelMode(0);
}

// Limits are kept per graph and not per plot, so a plot that gets another graph takes over that
// graph's ends. The points are kept unless clearData is set, but the plot's entry in spectra is
// forgotten either way.
void VelmoraStudio::RestorePlotAxisLimits(unsigned row, bool clearData) {
  if (row >= plotArea_->plots.size() || row >= settings_.plotSpecs.size()) return;
  mpWindow* plot = plotArea_->plots[row];
  const GraphSpec& spec = settings_.plotSpecs[row];
  for (const AxisEndRow& end : kAxisEnds) {
    const auto& values = settings_.*end.value;
    const auto value = values.find(spec);
    // A graph without a stored value leaves this end as the plot has it, lock included.
    if (value == values.end()) continue;
    plot->GetView().SetLockValue(end.end, value->second);
    const auto& locks = settings_.*end.locked;
    const auto lock = locks.find(spec);
    // No stored lock means unlocked. The x ends of a time plot are unlocked even if a lock is
    // stored, since the zoom and pan sliders move them.
    const bool locked = lock != locks.end() && lock->second && (!end.xEnd || IsSpectrum(spec));
    (plot->*end.lock)(locked);
  }
  SetPlotLabelMode(row);
  if (clearData) {
    for (mpFXYVector* layer : plotArea_->layers[row]) ClearLayer(layer);
  }
  plotArea_->spectra.ForgetPlot(row);
}

// Writes what RestorePlotAxisLimits reads, under the same rule for the x locks. If two plots show
// the same graph, the later one overwrites the ends of the earlier.
void VelmoraStudio::StorePlotAxisLimits() {
  for (unsigned i = 0; i < plotArea_->plots.size() && i < settings_.plotSpecs.size(); ++i) {
    const PlotView& view = plotArea_->plots[i]->GetView();
    const GraphSpec& spec = settings_.plotSpecs[i];
    for (const AxisEndRow& end : kAxisEnds) {
      (settings_.*end.value)[spec] = view.GetLockValue(end.end);
      if (!end.xEnd || IsSpectrum(spec)) (settings_.*end.locked)[spec] = view.IsLocked(end.end);
    }
  }
  if (auto& status = GetStatusDialog()) status->StoreAxisSettings();
  if (auto& map = GetMapDialog()) map->SaveAxisLocks();
}

void VelmoraStudio::SetPlotAxisModes(bool logFrequency, bool logMagnitude, bool seconds) {
  settings_.plotUpdateFFTlogaritmicFreq = logFrequency;
  settings_.plotUpdateFFTlogaritmic = logMagnitude;
  settings_.plotXaxisSeconds = seconds;
  bool cleared = false;
  for (unsigned i = 0; i < plotArea_->plots.size(); ++i) {
    mpWindow* plot = plotArea_->plots[i];
    // The modes are compared around SetPlotLabelMode, with -1 for a missing scale. Going from x
    // mode 3 to 2 changes just the labels and keeps the points; going from 0 to 1 empties the
    // plot.
    const int xBefore = plot->GetScaleX() ? plot->GetScaleX()->GetLabelMode() : -1;
    const int yBefore = plot->GetScaleY() ? plot->GetScaleY()->GetLabelMode() : -1;
    SetPlotLabelMode(i);
    const int xAfter = plot->GetScaleX() ? plot->GetScaleX()->GetLabelMode() : -1;
    const int yAfter = plot->GetScaleY() ? plot->GetScaleY()->GetLabelMode() : -1;
    // Points of one frequency scale mean nothing on the other.
    if ((xBefore == 1) != (xAfter == 1) || yBefore != yAfter) {
      for (mpFXYVector* layer : plotArea_->layers[i]) ClearLayer(layer);
      plotArea_->spectra.ForgetPlot(i);
      cleared = true;
    }
  }
  // Done once after the loop, when the emptied plots all have their new modes.
  if (cleared) UpdateSpectrumPlots();
}

// Changes the window alone. The plotting code goes by settings_.plotHidden, which is not touched
// here.
void VelmoraStudio::ShowPlot(unsigned index, bool show) {
  if (index < plotArea_->plots.size()) plotArea_->plots[index]->Show(show);
}

// Returns the node's series index and creates it on first use, with a layer in each plot and
// entries in the status and map dialogs. Gateways and nodes of unknown hardware give -1; that is
// not remembered, so the next sample asks again.
int VelmoraStudio::GetNodeSeriesIndex(uint32_t node) {
  PlotAreaState& area = *plotArea_;
  if (const auto it = area.seriesIndex.find(node); it != area.seriesIndex.end()) return it->second;
  const velmora::DeviceInfo info = GetDeviceInfo(selectedPort_, node);
  if (info.hardwareID == velmora::ServiceHardwareTypeID::Unknown || info.IsGateway()) return -1;
  // Takes the lowest free index: with 0, 1 and 3 in use the new node gets 2.
  std::set<int> used;
  for (const auto& entry : area.seriesIndex) used.insert(entry.second);
  int index = 0;
  while (used.count(index)) ++index;
  area.seriesIndex[node] = index;
  const wxString name = wxString::Format("%u", node);
  for (unsigned i = 0; i < area.plots.size(); ++i) {
    auto& layers = area.layers[i];
    // Fills each plot up to and including the new index, because PlotSample and PlotReplaySamples
    // use layers[i][series] without a range check.
    while (layers.size() <= static_cast<size_t>(index)) {
      auto* layer = new mpFXYVector(name);
      layer->SetVisible(IsNodeShown(node));
      // The plot and area.layers hold the same pointer, so a layer must leave both together, as in
      // ResetNodeData.
      area.plots[i]->AddLayer(layer);
      layers.push_back(layer);
    }
  }
  LimitPlotLayers();
  if (auto& status = GetStatusDialog()) status->AddNode(index, node);
  if (auto& map = GetMapDialog()) map->AddNodeLayers(index, node);
  // Pens are matched by layer name, so the colour is set after the layers of that name have been
  // added.
  mpWindow::SetLayerPenAll(name, GetNodeColour(node));
  return index;
}

// Runs for each sample. The legend item is refreshed every time, the rest once per node until
// ClearPlots empties the registered set.
void VelmoraStudio::AddShowMenuNode(uint32_t node) {
  if (legend_) legend_->UpdateNodeItem(node, false);
  PlotAreaState& area = *plotArea_;
  if (area.registered.count(node)) return;
  const velmora::DeviceInfo info = GetDeviceInfo(selectedPort_, node);
  // Tried again with the node's next sample until its identity is known.
  if (info.hardwareID == velmora::ServiceHardwareTypeID::Unknown || info.GetNodeID() == 0) return;
  // Marked before the gateway test, so a gateway is not examined again with each sample; it just
  // gets no menu item.
  area.registered.insert(node);
  if (info.IsGateway()) return;
  auto& list = area.showList;
  if (std::find(list.begin(), list.end(), node) == list.end()) {
    const uint32_t number = info.GetNodeID();
    // Keeps the list sorted by node ID. With 2, 5 and 9 listed, 7 goes before 9 at position 2,
    // which is menu position 5 behind the three fixed items. List and menu must stay in this step.
    auto at = std::find_if(list.begin(), list.end(), [&](uint32_t other) {
      return GetDeviceInfo(selectedPort_, other).GetNodeID() > number;
    });
    const size_t position = static_cast<size_t>(at - list.begin());
    list.insert(at, node);
    auto& shown = nodeShown_[selectedPort_];
    // emplace leaves an existing flag alone, so a node hidden earlier on this port comes back
    // hidden after a clearing.
    const bool show = shown.emplace(node, true).first->second;
    if (showMenu_ && showMenu_->GetMenuItemCount() >= kShowFixedItems) {
      wxMenuItem* item = showMenu_->InsertCheckItem(position + kShowFixedItems, wxID_ANY,
                                                    wxString::Format("%u", number));
      item->Check(show);
      Bind(wxEVT_MENU, &VelmoraStudio::OnShowData, this, item->GetId());
    }
  }
  // The preferences list the node too, once its record exists.
  settings_.GetNodeInfo(info.GetNodeID(), info.serialNr);
  if (dialogs_.preferences) dialogs_.preferences->FillNodeBox();
  RefreshNodeColours();
}

// Adds one sample to the node's curve in each visible time plot. A downsampled sample feeds the
// signal strength plots alone, an averaged one all but those, so the two kinds complement each
// other.
void VelmoraStudio::PlotSample(const velmora::Sample& sample, uint32_t node, bool downsampled,
                               bool averaged) {
  PlotAreaState& area = *plotArea_;
  AddShowMenuNode(node);
  // Signal strength and status are taken from samples that are not averaged. This comes before the
  // series test below, so it also happens for gateways, which have no curve.
  if (!averaged && sample.hasRssi) area.links.AddSignalStrength(node, sample.rssi);
  if (!averaged && !sample.status.empty()) {
    area.lastStatusTime[node] = sample.timestamp;
    HandleStatusSample(selectedPort_.ToStdWstring(), node, sample);
  }
  const int series = GetNodeSeriesIndex(node);
  if (series < 0) return;
  const double t = sample.timestamp;
  for (unsigned i = 0; i < area.plots.size() && i < settings_.plotSpecs.size(); ++i) {
    const GraphSpec& spec = settings_.plotSpecs[i];
    if (settings_.plotHidden[i] || spec.IsDisabled() || IsSpectrum(spec)) continue;
    if (downsampled && !IsRssi(spec)) continue;
    if (averaged && IsRssi(spec)) continue;
    mpFXYVector* layer = area.layers[i][series];
    // Held until the end of this plot's turn, so that the gap and the points of one sample go in
    // together.
    mpFXYLocker lock(layer);
    PlotPointListOf<mpFXYVector> points(*layer);
    // The gap must go in before the sample's own points, so that it lies between them and the
    // older ones.
    if (sample.lostSamples > 0 && settings_.plotLossAsGap) plot_point_rules::AddGap(points, t);
    double value = 0;
    const bool present = velmora::DataGetValue(sample, spec, value);
    if (IsStep(spec)) {
      const std::pair<uint32_t, unsigned> key{node, i};
      if (present) {
        // The interval is read from the node's configuration once per node and plot, not with each
        // sample. If there is no status configuration nothing is cached, and the next value tries
        // again.
        if (!area.statusIntervals.count(key)) {
          const velmora::VelmoraConfig config =
              velmora::GetConfiguration(selectedPort_.ToStdWstring(), node);
          if (const auto status = std::dynamic_pointer_cast<velmora::StatusConfig>(
                  config.GetConfig(velmora::ConfigType::StatusConfig)))
            area.statusIntervals[key] = status->interval;
        }
        plot_point_rules::AddStep(points, t, value);
      } else {
        const auto cached = area.statusIntervals.find(key);
        const auto interval = cached == area.statusIntervals.end()
                                  ? std::nullopt
                                  : std::optional<double>(cached->second);
        // Without this value in the sample, the step is extended from the time of the node's last
        // status. If none came since the last clearing there is nothing to extend, and the plot
        // stays as it is.
        const auto last = area.lastStatusTime.find(node);
        if (last != area.lastStatusTime.end())
          plot_point_rules::ExtendStep(points, t, last->second,
                                       plot_point_rules::StepInterval(interval));
      }
    } else if (spec.valueType == ValueType::IMA) {
      const std::pair<uint32_t, unsigned> key{node, i};
      auto spacing = area.imaIntervals.find(key);
      if (spacing == area.imaIntervals.end()) {
        const velmora::VelmoraConfig config =
            velmora::GetConfiguration(selectedPort_.ToStdWstring(), node);
        if (const auto ima = std::dynamic_pointer_cast<velmora::IMAConfig>(
                config.GetConfig(velmora::ConfigType::IMAConfig)))
          spacing = area.imaIntervals.emplace(key, ima->interval).first;
      }
      // A spacing of 1.0 serves until the configuration is known. It is not cached, so the real
      // interval takes over as soon as it can be read.
      const double d = spacing == area.imaIntervals.end() ? 1.0 : spacing->second;
      plot_point_rules::AddIma(points, t, sample.ima.size(), d,
                               [&](size_t k) -> std::optional<double> {
                                 GraphSpec at = spec;
                                 // One sample carries several IMA values, each a point of its own:
                                 // with spec.index 2, entry k = 3 reads index 5. An absent value
                                 // gives nullopt instead of a zero.
                                 at.index = spec.index + static_cast<uint32_t>(k);
                                 double v = 0;
                                 if (!velmora::DataGetValue(sample, at, v)) return std::nullopt;
                                 return v;
                               });
    } else if (present) {
      points.Add(t, value, false);
    }
  }
}

void VelmoraStudio::PlotReplaySamples(
    const wxString& port, const std::map<uint32_t, std::vector<velmora::Sample>>& samples) {
  // Starting from the infinities, the first list with samples sets both ends. Just the front and
  // back of each list are read, so the lists must be in time order. With no samples, or a single
  // one, the span is 0.
  double oldest = std::numeric_limits<double>::infinity();
  double newest = -std::numeric_limits<double>::infinity();
  for (const auto& [node, list] : samples) {
    if (list.empty()) continue;
    oldest = std::min(oldest, list.front().timestamp);
    newest = std::max(newest, list.back().timestamp);
  }
  const double span = newest > oldest ? newest - oldest : 0;
  // ClearPlots sets the zoom slider from these two, so they must hold the span of the replay
  // before it next runs.
  zoomWidth_ = zoomMaximum_ = zoom_steps::ReplayZoom(span);
  SelectPort(PortInfo{port, "", 0, 0}, false);
  settings_.portStates[port] = 0;
  // The port may have been selected already: the sliders take the span now.
  if (auto* zoomSlider = FindLayoutControl<wxSlider>(this, main_frame_layout::kZoomSlider)) {
    zoomSlider->SetRange(zoomSlider->GetMin(), zoomMaximum_);
    zoomSlider->SetValue(zoomWidth_);
  }
  for (const auto& [node, list] : samples) {
    AddShowMenuNode(node);
    const int series = GetNodeSeriesIndex(node);
    // The menu entry and the series are made even when plotting is switched off; just the points
    // are left out.
    if (series < 0 || !settings_.visualizeData) continue;
    for (unsigned i = 0; i < plotArea_->plots.size() && i < settings_.plotSpecs.size(); ++i) {
      const GraphSpec& spec = settings_.plotSpecs[i];
      if (settings_.plotHidden[i] || spec.IsDisabled() || IsSpectrum(spec)) continue;
      mpFXYVector* layer = plotArea_->layers[i][series];
      mpFXYLocker lock(layer);
      // Each value becomes a plain point here, without the gaps, steps and IMA spacing that
      // PlotSample applies.
      for (const velmora::Sample& sample : list) {
        double value = 0;
        if (velmora::DataGetValue(sample, spec, value))
          layer->AddData(sample.timestamp, value, false);
      }
    }
  }
  if (settings_.visualizeData) {
    // Fitted once the points of all nodes are in, so that the view covers them all.
    for (unsigned i = 0; i < plotArea_->plots.size() && i < settings_.plotSpecs.size(); ++i) {
      if (!settings_.plotHidden[i] && !settings_.plotSpecs[i].IsDisabled())
        plotArea_->plots[i]->Fit();
    }
  }
  if (auto& status = GetStatusDialog()) status->AddSamples(samples);
  if (auto& map = GetMapDialog()) {
    // The old tracks go first, so that the replay is not drawn on top of earlier ones.
    map->ClearTracks();
    map->AddGPSSamples(samples);
  }
}

// Without clearData the points stay, and just the sliders, the buffer sizes and the spectra start
// again. If a slider is missing it returns before anything is cleared.
void VelmoraStudio::ClearPlots(bool clearData) {
  auto* zoomSlider = FindLayoutControl<wxSlider>(this, main_frame_layout::kZoomSlider);
  auto* panSlider = FindLayoutControl<wxSlider>(this, main_frame_layout::kPanSlider);
  if (!zoomSlider || !panSlider) {
    AddStatusMessage(4, MissingControlText("VelmoraStudio", "ClearPlots"));
    return;
  }
  PlotAreaState& area = *plotArea_;
  if (clearData) {
    for (const auto& layers : area.layers) {
      for (mpFXYVector* layer : layers) ClearLayer(layer);
    }
    area.links.ClearSignalStrength();
    area.lastStatusTime.clear();
    // Emptying this lets the next sample of a node put it back into the menu. The series indices
    // and the show flags survive, so it returns with the same curve and the same check mark.
    area.registered.clear();
    if (legend_) legend_->Reset();
    // Removes the item at position 3 again and again, since the later ones move up, until the two
    // commands and the separator are left.
    while (showMenu_ && showMenu_->GetMenuItemCount() > kShowFixedItems)
      showMenu_->Destroy(showMenu_->FindItemByPosition(kShowFixedItems));
    area.showList.clear();
    area.lastPlottedTime = 0;
  }
  zoomSlider->SetRange(zoomSlider->GetMin(), zoomMaximum_);
  zoomSlider->SetValue(zoomWidth_);
  // The right end of the pan slider stands for the newest data.
  panSlider->SetValue(panSlider->GetMax());
  // Id 0 belongs to neither slider and makes OnSlider apply both zoom and pan.
  wxCommandEvent event(wxEVT_SLIDER, 0);
  OnSlider(event);
  UpdatePlotBufferSize();
  RestartFFT();
}

// Empties the selected port's data but keeps its direct gateway in the node list. With clearAll
// the curves themselves go too, and the next samples build new ones from index 0.
void VelmoraStudio::ResetNodeData(bool clearAll) {
  ClearPortNodes(selectedPort_.ToStdWstring(), true);
  PlotAreaState& area = *plotArea_;
  if (clearAll) {
    for (unsigned i = 0; i < area.plots.size(); ++i) {
      // The layers, their vectors and, below, the series indices must go in the same run. An index
      // left behind would point past the end of the emptied vectors.
      for (mpFXYVector* layer : area.layers[i]) area.plots[i]->DelLayer(layer);
      area.layers[i].clear();
    }
    area.batteries.clear();
    // The library's counters of node 0 only; the link statistics start
    // again from the totals of the other nodes.
    velmora::DataClearStats(selectedPort_.ToStdWstring(), 0);
    area.links.Clear();
    if (auto& status = GetStatusDialog()) status->Clear();
    if (auto& map = GetMapDialog()) map->RemoveNodeLayers();
    area.seriesIndex.clear();
  }
  ClearPlots(true);
  UpdateToolbar();
}

void VelmoraStudio::ForgetNodePlotState(const wxString& port, uint32_t node) {
  PlotAreaState& area = *plotArea_;
  // Spectra and intervals are kept by node without the port, so they are dropped whichever port
  // the node left. The device record and the timer are looked up with the port.
  area.spectra.ForgetNode(node);
  for (auto* cache : {&area.statusIntervals, &area.imaIntervals}) {
    // Keys are pairs of node and plot, so a node may have several entries. erase returns the next
    // iterator, which keeps the loop valid.
    for (auto it = cache->begin(); it != cache->end();)
      it = it->first.first == node ? cache->erase(it) : std::next(it);
  }
  deviceInfo_.RemoveNode(port.ToStdWstring(), node);
  CancelStoreConfigTimer(port, node);
}

void VelmoraStudio::UpdatePlotBufferSize() {
  auto& sensorConfig = GetSensorConfigDialog();
  // Without the sensor dialog the rate is 0, and ForRate chooses the sizes for that case.
  const uint32_t rate = sensorConfig ? sensorConfig->GetMaxSamplingRate(selectedPort_) : 0;
  const plot_fetch_rules::BufferSizes sizes =
      plot_fetch_rules::ForRate(rate, settings_.plotHistorySeconds);
  settings_.plotUpdateBuffer = static_cast<int32_t>(sizes.buffer);
  settings_.plotUpdateMaxFetch = static_cast<int32_t>(sizes.maxFetch);
}

// Tests the index against all three lists before reading them, so callers may pass any number.
bool VelmoraStudio::IsShownTimePlot(unsigned i) const {
  return i < plotArea_->plots.size() && i < settings_.plotSpecs.size() &&
         i < settings_.plotHidden.size() && !settings_.plotHidden[i] &&
         !settings_.plotSpecs[i].IsDisabled() && !IsSpectrum(settings_.plotSpecs[i]);
}

// Joins the data ranges of the visible time plots: 0 to 10 and 4 to 25 give 0 to 25. If none has
// data it returns false and leaves first and last as they were.
bool VelmoraStudio::GetGridTimeRange(double& first, double& last) const {
  bool any = false;
  for (unsigned i = 0; i < plotArea_->plots.size(); ++i) {
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    if (!IsShownTimePlot(i) || !plotArea_->plots[i]->GetDataBounds(xmin, xmax, ymin, ymax))
      continue;
    first = any ? std::min(first, xmin) : xmin;
    last = any ? std::max(last, xmax) : xmax;
    any = true;
  }
  return any;
}

void VelmoraStudio::OnSlider(wxCommandEvent& event) {
  auto* zoomSlider = FindLayoutControl<wxSlider>(this, main_frame_layout::kZoomSlider);
  auto* panSlider = FindLayoutControl<wxSlider>(this, main_frame_layout::kPanSlider);
  if (!zoomSlider || !panSlider) {
    AddStatusMessage(4, MissingControlText("VelmoraStudio", "OnSlider"));
    return;
  }
  const int pan = panSlider->GetValue();
  const int panMaximum = panSlider->GetMax();
  zoomWidth_ = zoomSlider->GetValue();
  auto& replay = GetReplayDialog();
  // The zoom of a replay stays out of the settings, so that its span does not replace the one
  // stored for live data.
  if (!(replay && replay->GetReplayPort() == selectedPort_ && !replay->IsRealTime()))
    settings_.zoomXms = zoomWidth_;
  const bool zoom = event.GetId() == zoomSlider->GetId() || event.GetId() == 0;
  // A change of zoom alone also needs a new pan when the slider is away from its right end,
  // because the place in the data depends on the visible width.
  const bool move = event.GetId() == panSlider->GetId() || event.GetId() == 0 || pan != panMaximum;
  // The pan slider places every time plot within the data of the whole
  // grid, so that they show one time span.
  double first = 0, last = 0;
  const bool any = GetGridTimeRange(first, last);
  for (unsigned i = 0; i < plotArea_->plots.size() && i < settings_.plotSpecs.size(); ++i) {
    if (IsSpectrum(settings_.plotSpecs[i]) || settings_.plotHidden[i]) continue;
    mpWindow* plot = plotArea_->plots[i];
    // The slider counts milliseconds and the plots seconds: 5000 becomes 5.0.
    if (zoom) plot->SetXZoom(zoomWidth_ / 1000.0);
    // A pan maximum of 0 would divide by zero below.
    if (!move || panMaximum <= 0) continue;
    const double fraction = static_cast<double>(pan) / panMaximum;
    any ? plot->SetXPan(fraction, first, last) : plot->SetXPan(fraction);
  }
  // The Zoom In and Zoom Out tools follow the slider's ends here with the
  // toolbar.
}

// The reverse of OnSlider: a view changed in one plot is passed to the other time plots and then
// to the sliders. Hidden plots and spectra are ignored.
void VelmoraStudio::OnPlotXView(mpWindow& changed) {
  auto* zoomSlider = FindLayoutControl<wxSlider>(this, main_frame_layout::kZoomSlider);
  auto* panSlider = FindLayoutControl<wxSlider>(this, main_frame_layout::kPanSlider);
  PlotAreaState& area = *plotArea_;
  const auto at = std::find(area.plots.begin(), area.plots.end(), &changed);
  if (at == area.plots.end() || !IsShownTimePlot(static_cast<unsigned>(at - area.plots.begin())))
    return;
  const PlotView& view = changed.GetView();
  // The margins carry no data, so they are taken off in data units. With position 10, scale 25,
  // width 800 and margins of 50 the view runs from 10 + 50 / 25 = 12 to 10 + 750 / 25 = 40.
  const double left = view.GetPosX() + view.GetMarginLeft() / view.GetScaleX();
  const double right =
      view.GetPosX() + (view.GetClientWidth() - view.GetMarginRight()) / view.GetScaleX();
  // Written as a negation so that a NaN from a bad scale also ends here.
  if (!(right > left)) return;
  double first = 0, last = 0;
  const bool any = GetGridTimeRange(first, last);
  for (unsigned i = 0; i < area.plots.size(); ++i) {
    if (area.plots[i] != &changed && IsShownTimePlot(i)) area.plots[i]->FitX(left, right);
  }
  // The plots are aligned by now; just the sliders are left out if one is missing.
  if (!zoomSlider || !panSlider) return;
  const auto span = static_cast<int>(std::lround((right - left) * 1000));
  zoomSlider->SetValue(std::clamp(span, zoomSlider->GetMin(), zoomSlider->GetMax()));
  // Read back from the slider, so that the stored width is the clamped one and fits what the
  // slider shows.
  zoomWidth_ = zoomSlider->GetValue();
  auto& replay = GetReplayDialog();
  if (!(replay && replay->GetReplayPort() == selectedPort_ && !replay->IsRealTime()))
    settings_.zoomXms = zoomWidth_;
  // A span reaching the newest sample follows the samples to come: the pan
  // slider at its right end. A span within the data stays where it is.
  const double width = right - left;
  // A thousandth of the width is allowed for rounding: with a width of 10 and data up to 100, a
  // right edge of 99.99 still counts as the newest.
  const bool newest = !any || right >= last - width / 1000;
  int pan = panSlider->GetMax();
  if (!newest && last - first > width) {
    // The share of the free way the left edge has covered: data from 0 to 100, a width of 20 and a
    // left edge at 40 give 40 / 80 = 0.5. The test above keeps the divisor positive.
    const double fraction = std::clamp((left - first) / (last - first - width), 0.0, 1.0);
    pan = static_cast<int>(std::floor(fraction * panSlider->GetMax()));
    // Stays one below the end, because the end itself means following new samples.
    pan = std::min(pan, panSlider->GetMax() - 1);
  } else if (!newest) {
    pan = 0;
  }
  // SetValue sends no slider event, so this does not come back through OnSlider.
  panSlider->SetValue(pan);
}

void VelmoraStudio::OnZoomXin(wxCommandEvent&) {
  auto* zoomSlider = FindLayoutControl<wxSlider>(this, main_frame_layout::kZoomSlider);
  if (!zoomSlider) {
    AddStatusMessage(4, MissingControlText("VelmoraStudio", "OnZoomXin"));
    return;
  }
  zoomSlider->SetValue(
      zoom_steps::ZoomIn(zoomSlider->GetValue(), zoomSlider->GetMax(), settings_.zoomXmsMax));
  // SetValue sends no event, so one is made by hand with the zoom slider's id. OnSlider then
  // applies the zoom, and the pan if it is away from the right end.
  wxCommandEvent event(wxEVT_SLIDER, zoomSlider->GetId());
  OnSlider(event);
}

void VelmoraStudio::OnZoomXout(wxCommandEvent&) {
  auto* zoomSlider = FindLayoutControl<wxSlider>(this, main_frame_layout::kZoomSlider);
  if (!zoomSlider) {
    AddStatusMessage(4, MissingControlText("VelmoraStudio", "OnZoomXout"));
    return;
  }
  // ZoomOut works from the slider's current value, its maximum and the zoomXmsMax setting. The
  // plots change when the event below reaches OnSlider.
  zoomSlider->SetValue(
      zoom_steps::ZoomOut(zoomSlider->GetValue(), zoomSlider->GetMax(), settings_.zoomXmsMax));
  wxCommandEvent event(wxEVT_SLIDER, zoomSlider->GetId());
  OnSlider(event);
}
