// The map window's GNSS and dead-reckoning plots and its dead-reckoning
// switch: one plot window per value, one layer per node, the menus that show
// and hide plots, fitting a view's plots to one time span, the axis locks of
// the GNSS plots, and the PDR label, reset and settings buttons.
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <limits>

#include "calc/pdr/Step.h"
#include "data/SensorInfo.h"
#include "wx/DipScaling.h"
#include "wx/LayoutLookup.h"
#include "wx/MapWindow.h"
#include "wx/PlotAxisLocks.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/controls/MathPlot.h"
#include "wx/controls/mpFXYVector.h"
#include "wx/controls/mpScaleX.h"
#include "wx/controls/mpScaleY.h"
#include "wx/map/MapLayout.h"
#include "wx/map/PdrCalls.h"
#include "wx/map/PdrSwitch.h"

namespace {

// The x scale's labels: hours:minutes:seconds of the time of day.
constexpr int kMapTimeLabelMode = 5;

// Returns a reference to one of two layout constants, so callers may keep it without a copy.
const XrcControl& PlotPanel(MapPlotKind kind) {
  return kind == MapPlotKind::Gnss ? map_layout::kPlotGpsPanel : map_layout::kPlotPdrPanel;
}

// Keeping the last 0 points removes them all. The lock is held until the function returns, because
// a plot set to multithreaded rendering may be reading the layer meanwhile.
void EmptyMapLayer(mpFXYVector* layer) {
  mpFXYLocker lock(layer);
  layer->KeepLast(0);
}

}  // namespace

void MapWindow::CreatePlots() {
  CreatePlotSet(MapPlotKind::Gnss);
  CreatePlotSet(MapPlotKind::Pdr);
}

// Index i ties everything in a set together: spec i, plot i, layer list i, menu item i and the
// mask's entry i. OnCheckShowPlot and ShowPlotMenu rely on this order, so a new graph must be
// added in all of them at the same position.
void MapWindow::CreatePlotSet(MapPlotKind kind) {
  VelmoraStudioConfig& settings = frame_->GetSettings();
  PlotSet& set = Plots(kind);
  const int32_t mask = kind == MapPlotKind::Gnss ? settings.mapShowPlots : settings.mapShowPDRPlots;
  set.menu = std::make_shared<wxMenu>();
  const std::vector<GraphSpec> specs = map_plots::Specs(kind);
  for (unsigned i = 0; i < specs.size(); ++i) {
    const GraphSpec& spec = specs[i];
    set.specs.push_back(spec);
    // Registered so that the label converts back to its graph.
    settings.SetGraphLabel(spec, settings.GetGraphLabel(spec, false));
    // AddGraph returns without adding a plot when its panel is missing. Comparing the sizes keeps
    // back() from hiding an earlier plot or reading an empty list.
    const size_t before = set.plots.size();
    AddGraph(kind, spec, map_plots::WindowName(kind, i));
    if (set.plots.size() > before) set.plots.back()->Show(map_plots::IsShown(mask, i));
    const wxString text = map_plots::MenuText(settings.GetGraphLabel(spec, true));
    wxMenuItem* item = set.menu->AppendCheckItem(wxID_ANY, text);
    item->Check(map_plots::IsShown(mask, i));
    // Each item gets an id of its own and its own binding. The lambda carries the kind, so one
    // handler serves both menus and finds the plot from the item's id.
    Bind(
        wxEVT_MENU, [this, kind](wxCommandEvent& event) { OnCheckShowPlot(kind, event); },
        item->GetId());
  }
}

// Creates one plot with its two axes and appends it to the set. Node curves are not made here;
// AddNodeLayers adds them once a node has a series index.
void MapWindow::AddGraph(MapPlotKind kind, const GraphSpec& spec, const wxString& name) {
  const bool gnss = kind == MapPlotKind::Gnss;
  auto* panel = FindLayoutControl<wxPanel>(this, PlotPanel(kind));
  if (!panel || !panel->GetSizer()) {
    Unavailable(gnss ? "AddGPSGraph" : "AddPDRGraph");
    return;
  }
  VelmoraStudioConfig& settings = frame_->GetSettings();
  // As a child window the plot is destroyed with its panel; the set keeps only a plain pointer to
  // it.
  auto* plot = new mpWindow(panel, name);
  if (gnss)
    panel->GetSizer()->Add(plot, 1, wxEXPAND | wxTOP, ScaleToDIP(this, 2));
  else
    panel->GetSizer()->Add(plot, 1, wxEXPAND);
  if (settings.plotBackgroundWhite)
    plot->SetColourTheme(wxColour(255, 255, 255), wxColour(0, 0, 0), wxColour(235, 235, 235));
  else
    plot->SetColourTheme(wxColour(0, 0, 0), wxColour(255, 255, 255), wxColour(80, 80, 80));
  plot->SetRenderer(settings.graphicsRenderer, settings.antiAliasing);
  plot->SetRenderInterval(settings.plotUpdateInterval);
  plot->UseThread(settings.multithreadRendering);
  auto* scaleX = new mpScaleX("Time (h:m:s)", settings.xAxisGrid);
  scaleX->SetLabelMode(kMapTimeLabelMode);
  plot->AddLayer(scaleX);
  auto* scaleY = new mpScaleY(settings.GetGraphLabel(spec, false), settings.yAxisGrid);
  plot->AddLayer(scaleY);
  // Integer ticks and stored axis locks are for the GNSS plots alone. SaveAxisLocks likewise goes
  // through gnss_ only.
  if (gnss) {
    scaleY->SetIntegerTicks(HasIntegerValues(spec));
    ApplyAxisLocks(plot, spec);
  }
  PlotSet& set = Plots(kind);
  // Both lists grow in the same step, so layers[i] exists for every plots[i], at first empty. The
  // loops over plots further down index layers without a check because of this.
  set.plots.push_back(plot);
  set.layers.emplace_back();
}

void MapWindow::ApplyAxisLocks(mpWindow* plot, const GraphSpec& spec) {
  ApplyPlotAxisLocks(*plot, frame_->GetSettings(), spec);
}

void MapWindow::SaveAxisLocks() {
  VelmoraStudioConfig& settings = frame_->GetSettings();
  const PlotSet& set = gnss_;
  // Both sizes are tested because a spec is recorded even if no plot could be made for it.
  for (size_t i = 0; i < set.plots.size() && i < set.specs.size(); ++i)
    StorePlotAxisLocks(*set.plots[i], settings, set.specs[i]);
}

// Reads label, tick style and locks again from the settings for each GNSS plot, for use after one
// of them has changed. A plot without a y scale is reported and passed over, and the others are
// still updated.
void MapWindow::UpdateAxisLabels() {
  VelmoraStudioConfig& settings = frame_->GetSettings();
  for (size_t i = 0; i < gnss_.plots.size() && i < gnss_.specs.size(); ++i) {
    mpScaleY* scale = gnss_.plots[i]->GetScaleY();
    if (!scale) {
      Unavailable("UpdateAxisLabels");
      continue;
    }
    scale->SetName(settings.GetGraphLabel(gnss_.specs[i], false));
    scale->SetIntegerTicks(HasIntegerValues(gnss_.specs[i]));
    ApplyAxisLocks(gnss_.plots[i], gnss_.specs[i]);
    gnss_.plots[i]->SetDirty();
  }
}

const std::vector<mpWindow*>& MapWindow::GetPlots(MapPlotKind kind) const {
  return Plots(kind).plots;
}

// Returns null if either index is out of range, which includes a node whose layers have not been
// added yet.
mpFXYVector* MapWindow::GetNodeLayer(MapPlotKind kind, unsigned plot, size_t seriesIndex) const {
  const PlotSet& set = Plots(kind);
  if (plot >= set.layers.size() || seriesIndex >= set.layers[plot].size()) return nullptr;
  return set.layers[plot][seriesIndex];
}

wxMenu* MapWindow::GetPlotMenu(MapPlotKind kind) const { return Plots(kind).menu.get(); }

// Grows each plot's list until seriesIndex is a valid position. With one layer present and index
// 1, a single layer is added to every plot of both sets; if the list is already long enough
// nothing happens, so repeated calls for a node are harmless.
void MapWindow::AddNodeLayers(int seriesIndex, uint32_t node) {
  if (seriesIndex < 0) return;
  // The decimal node number is the layer's name, and UpdateNodeVisibility parses it back. A change
  // of this format must be made in both places.
  const wxString name = wxString::Format("%u", node);
  const bool shown = frame_->IsNodeShown(node);
  for (PlotSet* set : {&gnss_, &pdr_}) {
    for (size_t i = 0; i < set->plots.size(); ++i) {
      auto& layers = set->layers[i];
      while (layers.size() <= static_cast<size_t>(seriesIndex)) {
        auto* layer = new mpFXYVector(name);
        layer->SetVisible(shown);
        set->plots[i]->AddLayer(layer);
        layers.push_back(layer);
      }
    }
  }
}

void MapWindow::UpdateNodeVisibility() {
  for (PlotSet* set : {&gnss_, &pdr_}) {
    for (size_t i = 0; i < set->plots.size(); ++i) {
      for (mpFXYVector* layer : set->layers[i]) {
        unsigned long node = 0;
        // unsigned long can be wider than 32 bits, so the range is tested before the cast;
        // otherwise a larger number would wrap to another node. A layer whose name is not such a
        // number keeps its visibility.
        if (layer->GetName().ToULong(&node) && node <= std::numeric_limits<uint32_t>::max())
          layer->SetVisible(frame_->IsNodeShown(static_cast<uint32_t>(node)));
      }
      set->plots[i]->SetDirty();
    }
  }
  // The page's tracks are cleared first and then drawn anew, so that tracks of nodes just hidden
  // do not remain on the map.
  RunMapScript("clearTracks();");
  RedrawTracks();
}

// Takes away only the node curves; the axis layers stay. The lists are emptied as well, so no
// pointer to a removed layer can be reached through GetNodeLayer.
void MapWindow::RemoveNodeLayers() {
  for (PlotSet* set : {&gnss_, &pdr_}) {
    for (size_t i = 0; i < set->plots.size(); ++i) {
      for (mpFXYVector* layer : set->layers[i]) set->plots[i]->DelLayer(layer);
      set->layers[i].clear();
    }
  }
  FitLayers();
}

// Unlike RemoveNodeLayers this strips the plots of their axes too.
void MapWindow::DeleteAllPlotLayers() {
  for (PlotSet* set : {&gnss_, &pdr_}) {
    for (size_t i = 0; i < set->plots.size(); ++i) {
      set->plots[i]->DelAllLayers();
      // Only the inner list is cleared. The outer one keeps one entry per plot, so AddNodeLayers
      // can still index it.
      set->layers[i].clear();
    }
  }
}

void MapWindow::SetPlotsMinimized(bool minimized) {
  for (const PlotSet* set : {&gnss_, &pdr_})
    for (mpWindow* plot : set->plots) plot->SetMinimized(minimized);
}

// Adds one point per GNSS value to the node's curves, all at the same time t. A node without a
// series index, or a sample that yields no time, changes nothing.
void MapWindow::AddGPSPlotSample(uint32_t node, const velmora::Sample& sample) {
  const int series = frame_->GetNodeSeriesIndex(node);
  if (series < 0) return;
  const auto t = map_plots::GnssTime(sample);
  if (!t) return;
  for (const auto& [plot, value] : map_plots::GnssValues(sample)) {
    // A plot or layer missing ends the update: the lists are out of step.
    if (plot >= gnss_.layers.size() || static_cast<size_t>(series) >= gnss_.layers[plot].size())
      return;
    mpFXYVector* layer = gnss_.layers[plot][static_cast<size_t>(series)];
    mpFXYLocker lock(layer);
    const size_t size = layer->GetSize();
    // An empty layer counts as ending at 0; without the test, size - 1 would wrap around to a huge
    // index.
    const double last = size == 0 ? 0 : layer->GetX(size - 1);
    const map_plots::LayerAppend append = map_plots::GnssLayerAppend(last, *t);
    // Clearing comes before the append, so the new point is the first of the restarted curve and
    // is not lost with the old ones.
    if (append.clearFirst) layer->KeepLast(0);
    if (append.append) {
      layer->AddData(*t, value, false);
      // The fit that follows reads the bounds: the new point joins them.
      layer->UpdateBounds(false);
    }
  }
  // Runs after the loop, when the layer locks taken in it have been released. The early return
  // above skips it.
  FitLayers();
}

// Adds one point per value at the step's timestamp, but unlike AddGPSPlotSample does not fit the
// plots. The view follows only when AutoFitPDRPlot or FitLayers is called afterwards.
void MapWindow::AddPDRPlotStep(uint32_t node, const velmora::pdr::PDRStep& step) {
  const int series = frame_->GetNodeSeriesIndex(node);
  if (series < 0) return;
  for (const auto& [plot, value] : map_plots::PdrValues(step)) {
    if (plot >= pdr_.layers.size() || static_cast<size_t>(series) >= pdr_.layers[plot].size())
      return;
    mpFXYVector* layer = pdr_.layers[plot][static_cast<size_t>(series)];
    mpFXYLocker lock(layer);
    layer->AddData(step.timestamp, value, false);
    layer->UpdateBounds(false);
  }
}

// Fits only the plots the user can see: nothing while the window is hidden or iconized, the GNSS
// set at selection 2, the PDR set at selection 3, and neither at other values. Each set also needs
// its own auto-update box checked.
void MapWindow::FitLayers() {
  if (!IsShown() || iconized_) return;
  auto* gnssAuto = FindLayoutControl<wxCheckBox>(this, map_layout::kGpsAutoUpdate);
  auto* pdrAuto = FindLayoutControl<wxCheckBox>(this, map_layout::kPdrAutoUpdate);
  if (!gnssAuto || !pdrAuto) {
    Unavailable("FitLayers");
    return;
  }
  const int selection = frame_->GetSettings().mapSelection;
  if (selection == 2) FitPlotSet(MapPlotKind::Gnss, gnssAuto->GetValue());
  if (selection == 3) FitPlotSet(MapPlotKind::Pdr, pdrAuto->GetValue());
}

void MapWindow::FitPlotSet(MapPlotKind kind, bool autoUpdate) {
  if (autoUpdate) FitPlotsToSharedTimeSpan(Plots(kind).plots);
}

// At other selections this returns before FitLayers looks up any controls.
void MapWindow::AutoFitPDRPlot() {
  if (frame_->GetSettings().mapSelection == 3) FitLayers();
}

void MapWindow::OnCheckAutoUpdatePlot(wxCommandEvent& event) {
  auto* gnssAuto = FindLayoutControl<wxCheckBox>(this, map_layout::kGpsAutoUpdate);
  auto* pdrAuto = FindLayoutControl<wxCheckBox>(this, map_layout::kPdrAutoUpdate);
  if (!gnssAuto || !pdrAuto) {
    Unavailable("OnCheckAutoUpdatePlot");
    return;
  }
  // Whichever box was clicked, both take its state. SetValue sends no check box event, so this
  // handler is not entered again.
  const bool on = event.IsChecked();
  gnssAuto->SetValue(on);
  pdrAuto->SetValue(on);
  if (on) FitLayers();
}

void MapWindow::OnClearPlots(wxCommandEvent& event) {
  auto* clearGnss = FindLayoutControl<wxButton>(this, map_layout::kClearGpsPlots);
  auto* clearPdr = FindLayoutControl<wxButton>(this, map_layout::kClearPdrPlots);
  if (!clearGnss || !clearPdr) {
    Unavailable("OnClearPlots");
    return;
  }
  // The button's id selects the set. An event from any other control leaves set null: no curve is
  // emptied, and only the fit below runs.
  PlotSet* set = nullptr;
  if (event.GetId() == clearGnss->GetId()) set = &gnss_;
  if (event.GetId() == clearPdr->GetId()) set = &pdr_;
  if (set) {
    for (const auto& layers : set->layers)
      for (mpFXYVector* layer : layers) EmptyMapLayer(layer);
    // The points are gone but the layers remain, so each plot has to be marked for redrawing.
    for (mpWindow* plot : set->plots) plot->SetDirty();
  }
  FitLayers();
}

// Both plot buttons come through here; operation is the name reported if the button is missing.
// The check marks are set again from the settings each time, so they are right even if a mask was
// changed elsewhere.
void MapWindow::ShowPlotMenu(MapPlotKind kind, const char* operation) {
  const XrcControl& control =
      kind == MapPlotKind::Gnss ? map_layout::kToggleGpsPlots : map_layout::kTogglePdrPlots;
  auto* button = FindLayoutControl<wxButton>(this, control);
  if (!button) {
    Unavailable(operation);
    return;
  }
  const PlotSet& set = Plots(kind);
  if (!set.menu) return;
  const VelmoraStudioConfig& settings = frame_->GetSettings();
  const int32_t mask = kind == MapPlotKind::Gnss ? settings.mapShowPlots : settings.mapShowPDRPlots;
  for (size_t i = 0; i < set.menu->GetMenuItemCount(); ++i)
    set.menu->FindItemByPosition(i)->Check(map_plots::IsShown(mask, static_cast<unsigned>(i)));
  // At the button's left edge, just below it.
  const wxRect rect = button->GetRect();
  // The button's rectangle is relative to its parent, while the menu position must be relative to
  // this window. The point therefore goes through screen coordinates.
  const wxPoint at = ScreenToClient(
      button->GetParent()->ClientToScreen(wxPoint(rect.GetLeft(), rect.GetBottom())));
  // If menuPopup_ is set, it gets the menu and the position in place of the usual PopupMenu call.
  if (menuPopup_)
    menuPopup_(*set.menu, at);
  else
    PopupMenu(set.menu.get(), at);
}

void MapWindow::OnButtonGPSPlots(wxCommandEvent&) {
  ShowPlotMenu(MapPlotKind::Gnss, "OnButtonGPSPlots");
}

void MapWindow::OnButtonPDRPlots(wxCommandEvent&) {
  ShowPlotMenu(MapPlotKind::Pdr, "OnButtonPDRPlots");
}

// Shows or hides one plot and records the choice. The handler knows only the menu item's id, so
// the item's position is searched for and then used as the index of both the plot and the mask's
// entry.
void MapWindow::OnCheckShowPlot(MapPlotKind kind, wxCommandEvent& event) {
  const bool gnss = kind == MapPlotKind::Gnss;
  auto* panel = FindLayoutControl<wxPanel>(this, PlotPanel(kind));
  if (!panel) {
    Unavailable(gnss ? "OnCheckShowGPSPlot" : "OnCheckShowPDRPlot");
    return;
  }
  PlotSet& set = Plots(kind);
  if (!set.menu) return;
  size_t position = 0;
  while (position < set.menu->GetMenuItemCount() &&
         set.menu->FindItemByPosition(position)->GetId() != event.GetId())
    ++position;
  // An unknown id, or an item that has no plot behind it, leaves the mask unchanged.
  if (position >= set.menu->GetMenuItemCount() || position >= set.plots.size()) return;
  const bool shown = event.IsChecked();
  set.plots[position]->Show(shown);
  VelmoraStudioConfig& settings = frame_->GetSettings();
  // A reference, so the assignment below writes straight into the settings.
  int32_t& mask = gnss ? settings.mapShowPlots : settings.mapShowPDRPlots;
  mask = map_plots::WithShown(mask, static_cast<unsigned>(position), shown);
  // Lets the sizer share the space out again among the plots still shown; the fit then works on
  // the new arrangement.
  panel->Layout();
  FitLayers();
}

void MapWindow::InitializePDR() {
  auto* label = FindLayoutControl<wxStaticText>(this, map_layout::kPdrInfo);
  if (!label || !pdrSwitch_) {
    Unavailable("InitializePDR");
    return;
  }
  const VelmoraStudioConfig& settings = frame_->GetSettings();
  // Passes the user mode and the PDR settings to the switch. If no text comes back, the label
  // keeps what it shows.
  const auto text =
      pdrSwitch_->Apply(frame_->GetUserMode(), settings.pdrEnabled, settings.pdrSettings);
  if (!text) return;
  label->SetLabel(*text);
  // The new text may need a different width, so the parent is laid out again.
  if (label->GetParent()) label->GetParent()->Layout();
}

// Also false as long as there is no switch.
bool MapWindow::IsPdrListening() const { return pdrSwitch_ && pdrSwitch_->IsListening(); }

void MapWindow::OnResetPDR(wxCommandEvent&) {
  // Acts on the selected port only.
  if (pdrSwitch_) pdrSwitch_->Reset(frame_->GetSelectedPort());
}

void MapWindow::OnPDRSettings(wxCommandEvent&) { frame_->ShowPreferences("Advanced"); }
