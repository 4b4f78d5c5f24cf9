/*
 * Builds the status dialog and routes incoming status data to its plots. Data calls go to feed_,
 * which comes back through the private StatusCurves side: Column gives a node's column and
 * AddPoint puts the point into that column's curve. The graph spec, the plot, the curve list in
 * series_ and the menu item of one channel share the same index, and the plot-visibility setting
 * is read by it too. AddNode must have made a column's curves before points for it can show.
 * Refitting is separate from adding, so callers feed first and then call UpdatePlots.
 */
#include "wx/StatusWindow.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <limits>
#include <utility>

#include "wx/ControlLookup.h"
#include "wx/DipScaling.h"
#include "wx/GraphSpec.h"
#include "wx/PlotAxisLocks.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/controls/MathPlot.h"
#include "wx/controls/mpFXYVector.h"
#include "wx/controls/mpScaleX.h"
#include "wx/controls/mpScaleY.h"
#include "wx/map/MapPlotRules.h"
#include "wx/status/StatusPlotRules.h"

namespace {

// The x scale's labels: hours:minutes:seconds of the time of day.
constexpr int kStatusTimeLabelMode = 5;
constexpr int kStatusExpertMode = 2;
constexpr int kStatusPortOpen = 2;
constexpr uint32_t kStatusEveryNode = 0xffff;

// Drops the points but leaves the curve in its plot. The lock keeps the plot's rendering thread
// from reading the points meanwhile.
void EmptyStatusCurve(mpFXYVector* curve) {
  mpFXYLocker lock(curve);
  curve->KeepLast(0);
}

}  // namespace

// The base class is initialised before the members, so the parent can still be read from the
// parameter before frame_ takes it over.
StatusWindow::StatusWindow(std::unique_ptr<StatusFrame> frame)
    : wxDialog(frame->Window(), wxID_ANY, "Detailed Status Overview", wxDefaultPosition,
               wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxMAXIMIZE_BOX |
                   wxRESIZE_BORDER,
               "dialog"),
      frame_(std::move(frame)),
      feed_(*this) {
  VelmoraStudioConfig& settings = frame_->GetSettings();
  // Read before any size event of the window's making can store another.
  const wxSize stored(settings.statusWidth, settings.statusHeight);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  const auto addToRow = [&](wxWindow* control, const char* tooltip) {
    if (tooltip) control->SetToolTip(tooltip);
    row->Add(control, 0, wxALL | wxALIGN_CENTER_VERTICAL, wxSizerFlags::GetDefaultBorder());
  };
  auto* send = new wxButton(this, wxID_ANY, "Send Request", wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, "button");
  addToRow(send, "Request the battery and temperature from the available nodes.");
  plotsButton_ = new wxButton(this, wxID_ANY, "Plots...", wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "button");
  addToRow(plotsButton_, "Show or hide specific plots.");
  autoUpdateCheck_ = new wxCheckBox(this, wxID_ANY, "Auto-Update Plots", wxDefaultPosition,
                                    wxDefaultSize, 0, wxDefaultValidator, "check");
  autoUpdateCheck_->SetValue(true);
  addToRow(autoUpdateCheck_, nullptr);
  // Below expert mode the box is not made and its pointer stays null, which RawData reads as off.
  if (frame_->GetUserMode() >= kStatusExpertMode) {
    rawDataCheck_ = new wxCheckBox(this, wxID_ANY, "Show Raw Data", wxDefaultPosition,
                                   wxDefaultSize, 0, wxDefaultValidator, "check");
    addToRow(rawDataCheck_, nullptr);
  }
  auto* clear = new wxButton(this, wxID_ANY, "Clear", wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, "button");
  addToRow(clear, "Clear the plots.");
  row->AddStretchSpacer();
  auto* close = new wxButton(this, wxID_ANY, "Close", wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, "button");
  addToRow(close, "Close this dialog.");

  plotPanel_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
  plotSizer_ = new wxBoxSizer(wxVERTICAL);
  plotPanel_->SetSizer(plotSizer_);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(row, 0, wxEXPAND);
  top->Add(plotPanel_, 1, wxEXPAND);
  SetSizer(top);

  Bind(wxEVT_SIZE, &StatusWindow::OnSize, this);
  Bind(wxEVT_ICONIZE, &StatusWindow::OnIconize, this);
  send->Bind(wxEVT_BUTTON, &StatusWindow::OnSendRequest, this);
  plotsButton_->Bind(wxEVT_BUTTON, &StatusWindow::OnPlots, this);
  clear->Bind(wxEVT_BUTTON, &StatusWindow::OnClear, this);
  close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); });
  // Closing only hides: the main window keeps feeding the window.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });
  // However small the window gets, the row of buttons stays whole. (No fit:
  // its size event would store the fitted size over the stored one.)
  SetMinSize(top->ComputeFittingWindowSize(this));

  // The menu hangs on no menu bar and a popup does not delete it, so the window owns it.
  plotsMenu_ = std::make_shared<wxMenu>();
  // Plots and menu items are appended in the order of the specs; OnPlotMenu and the axis methods
  // rely on equal positions.
  const std::vector<GraphSpec>& specs = feed_.Specs();
  for (unsigned i = 0; i < specs.size(); ++i) {
    // Registered so that the label converts back to its graph.
    settings.SetGraphLabel(specs[i], settings.GetGraphLabel(specs[i], false));
    CreatePlot(i);
    const bool shown = map_plots::IsShown(settings.statusShowPlots, i);
    plots_[i]->Show(shown);
    wxMenuItem* item =
        plotsMenu_->AppendCheckItem(wxID_ANY, settings.GetGraphLabel(specs[i], true), "");
    item->Check(shown);
    Bind(wxEVT_MENU, &StatusWindow::OnPlotMenu, this, item->GetId());
  }
  frame_->ApplyPlotSettings();
  // The stored size is in device-independent pixels: at 150% scaling, 800 becomes 1200. It is set
  // after the plots exist and before Layout, which spreads them over the final area.
  SetSize(ScaleSizeFromDIP(this, stored));
  Layout();
}

// Clear takes the curves off and empties series_ first; what is then left on each plot, the two
// scales among it, goes with DelAllLayers. The child windows themselves are destroyed later by the
// base class.
StatusWindow::~StatusWindow() {
  Clear();
  for (mpWindow* plot : plots_) plot->DelAllLayers();
}

// Has to be called with rising indices from 0, because plots_ and series_ grow at their ends and
// their positions must equal the index. The new curve list starts empty and is filled by AddNode.
void StatusWindow::CreatePlot(unsigned index) {
  VelmoraStudioConfig& settings = frame_->GetSettings();
  const GraphSpec& spec = feed_.Specs()[index];
  auto* plot = new mpWindow(plotPanel_, status_plots::WindowName(index));
  auto* scaleX = new mpScaleX("Time (h:m:s)", settings.xAxisGrid);
  scaleX->SetLabelMode(kStatusTimeLabelMode);
  plot->AddLayer(scaleX);
  auto* scaleY = new mpScaleY(settings.GetGraphLabel(spec, false), settings.yAxisGrid);
  // Channels that hold whole numbers get whole-number ticks; UpdateAxisLabels sets the same again.
  scaleY->SetIntegerTicks(HasIntegerValues(spec));
  plot->AddLayer(scaleY);
  plotSizer_->Add(plot, 1, wxEXPAND | wxTOP, ScaleToDIP(this, 2));
  ApplyPlotAxisLocks(*plot, settings, spec);
  plots_.push_back(plot);
  series_.emplace_back();
}

bool StatusWindow::RawData() const { return rawDataCheck_ && rawDataCheck_->GetValue(); }

int StatusWindow::Column(uint32_t node) { return frame_->GetNodeSeriesIndex(node); }

// Called back by the feed. A negative column, or one that has no curve yet, drops the point
// without a message, so data of a node that has no column is not kept for later.
void StatusWindow::AddPoint(unsigned plot, int column, int64_t time, double value) {
  if (plot >= plots_.size() || plot >= series_.size() || column < 0 ||
      static_cast<size_t>(column) >= series_[plot].size())
    return;
  mpFXYVector* curve = series_[plot][static_cast<size_t>(column)];
  // Held until the end of the method, so that the point and the new bounds reach the rendering
  // thread together.
  mpFXYLocker lock(curve);
  PlotPointListOf<mpFXYVector> points(*curve);
  if (status_plots::AddPoint(points, time, value)) {
    // The fit that follows reads the bounds: the new point joins them.
    curve->UpdateBounds(false);
  }
}

mpFXYVector* StatusWindow::GetCurve(unsigned plot, size_t column) const {
  if (plot >= series_.size() || column >= series_[plot].size()) return nullptr;
  return series_[plot][column];
}

// Adds without refitting; the caller follows with UpdatePlots when its samples are in. The raw
// data box is read at each call, so a toggle applies from the next sample on and leaves existing
// points alone.
void StatusWindow::AddSample(uint32_t node, int64_t time, const velmora::Sample& sample) {
  feed_.AddSample(node, time, sample, RawData());
}

// Refits once after the whole set, since a refit per sample would repeat the work for each one.
void StatusWindow::AddSamples(const std::map<uint32_t, std::vector<velmora::Sample>>& samples) {
  feed_.AddSamples(samples, RawData());
  UpdatePlots();
}

void StatusWindow::AddAverageValue(uint32_t node, int64_t time, double value) {
  feed_.AddAverageValue(node, time, value);
}

void StatusWindow::AddLinkStatistics(uint32_t node, int64_t time, uint32_t lost, double percent) {
  feed_.AddLinkStatistics(node, time, lost, percent);
}

void StatusWindow::AddGap(uint32_t node, int64_t time) { feed_.AddGap(node, time); }

int64_t StatusWindow::GetLastUpdate(uint32_t node) { return feed_.GetLastUpdate(node); }

// Columns have no holes: with one curve present and index 3, columns 1, 2 and 3 are added to each
// plot, all named by this node. A column that already exists is left as it is, name included. A
// negative index means no column and does nothing.
void StatusWindow::AddNode(int seriesIndex, uint32_t node) {
  if (seriesIndex < 0) return;
  const wxString name = wxString::Format("%u", node);
  const bool shown = frame_->IsNodeShown(node);
  for (size_t i = 0; i < plots_.size() && i < series_.size(); ++i) {
    auto& curves = series_[i];
    while (curves.size() <= static_cast<size_t>(seriesIndex)) {
      auto* curve = new mpFXYVector(name);
      curve->SetVisible(shown);
      plots_[i]->AddLayer(curve);
      curves.push_back(curve);
    }
  }
}

// The curve's name is the link back to its node, so it must stay the plain decimal number AddNode
// wrote. A name that is no number, or one above 32 bits where unsigned long is wider, is skipped
// and keeps its look.
void StatusWindow::UpdateColours() {
  for (size_t i = 0; i < plots_.size() && i < series_.size(); ++i) {
    for (mpFXYVector* curve : series_[i]) {
      unsigned long node = 0;
      if (!curve->GetName().ToULong(&node) || node > std::numeric_limits<uint32_t>::max()) continue;
      const auto id = static_cast<uint32_t>(node);
      curve->SetVisible(frame_->IsNodeShown(id));
      curve->SetPen(wxPen(frame_->GetNodeColour(id), 2, wxPENSTYLE_SOLID));
    }
    // Pen and visibility changes do not go through a refit, so each plot is marked for drawing
    // here.
    plots_[i]->SetDirty();
  }
}

// Each curve leaves its plot before series_ forgets the pointer, as series_ is the one place this
// window can find it again. With the lists empty, AddPoint drops points until AddNode runs.
// Forgetting the updates keeps GetLastUpdate from reporting times whose points are gone.
void StatusWindow::Clear() {
  for (size_t i = 0; i < plots_.size() && i < series_.size(); ++i) {
    for (mpFXYVector* curve : series_[i]) plots_[i]->DelLayer(curve);
    series_[i].clear();
  }
  UpdatePlots();
  feed_.ForgetUpdates();
}

// Points keep coming in while this returns early, so the next call after the window is back fits
// everything gathered since. With the box unchecked the user's own zoom stays.
void StatusWindow::UpdatePlots() {
  if (!IsShown() || minimized_) return;
  if (autoUpdateCheck_->GetValue()) FitPlotsToSharedTimeSpan(plots_);
}

// Works in the opposite direction to UpdateAxisLabels: the locks go from the plots into the
// settings.
void StatusWindow::StoreAxisSettings() {
  VelmoraStudioConfig& settings = frame_->GetSettings();
  const std::vector<GraphSpec>& specs = feed_.Specs();
  for (size_t i = 0; i < plots_.size() && i < specs.size(); ++i)
    StorePlotAxisLocks(*plots_[i], settings, specs[i]);
}

void StatusWindow::UpdateAxisLabels() {
  VelmoraStudioConfig& settings = frame_->GetSettings();
  const std::vector<GraphSpec>& specs = feed_.Specs();
  for (size_t i = 0; i < plots_.size() && i < specs.size(); ++i) {
    mpScaleY* scale = plots_[i]->GetScaleY();
    // A plot without a y scale is reported and skipped; the plots after it are still updated.
    if (!scale) {
      frame_->AddStatusMessage(4, MissingControlText("StatusDialog", "UpdateAxisLabels"));
      continue;
    }
    scale->SetName(settings.GetGraphLabel(specs[i], false));
    scale->SetIntegerTicks(HasIntegerValues(specs[i]));
    ApplyPlotAxisLocks(*plots_[i], settings, specs[i]);
    plots_[i]->SetDirty();
  }
}

// The request goes out for a selected port that is open. No selection, a name beginning with
// "log:" or a port without a recorded state does nothing.
void StatusWindow::OnSendRequest(wxCommandEvent&) {
  const wxString port = frame_->GetSelectedPort();
  const auto& states = frame_->GetSettings().portStates;
  // Looked up with find, because indexing the map would add an entry for an unknown port.
  const auto state = states.find(port);
  if (port.empty() || port.StartsWith("log:") || state == states.end() ||
      state->second != kStatusPortOpen)
    return;
  frame_->SendStatusRequest(kStatusEveryNode, port);
}

void StatusWindow::OnPlots(wxCommandEvent&) {
  if (!plotsMenu_) return;
  // The check marks are set from the settings at each opening, so they agree with the mask even if
  // it was changed elsewhere.
  const int32_t mask = frame_->GetSettings().statusShowPlots;
  for (size_t i = 0; i < plotsMenu_->GetMenuItemCount(); ++i)
    plotsMenu_->FindItemByPosition(i)->Check(map_plots::IsShown(mask, static_cast<unsigned>(i)));
  // Under the button, at its left edge.
  const wxPoint at = ScreenToClient(plotsButton_->GetScreenPosition()) +
                     wxPoint(0, plotsButton_->GetSize().GetHeight());
  if (menuPopup_)
    menuPopup_(*plotsMenu_, at);
  else
    PopupMenu(plotsMenu_.get(), at);
}

// Finds the item's position from the event's id, and that position is the plot's index: the fifth
// item is position 4 and switches plots_[4]. An id that is not in the menu changes nothing.
void StatusWindow::OnPlotMenu(wxCommandEvent& event) {
  if (!plotsMenu_) return;
  size_t position = 0;
  while (position < plotsMenu_->GetMenuItemCount() &&
         plotsMenu_->FindItemByPosition(position)->GetId() != event.GetId())
    ++position;
  if (position >= plotsMenu_->GetMenuItemCount() || position >= plots_.size()) return;
  // The toolkit has already toggled the item when the event arrives, so its mark is the new state.
  const bool shown = plotsMenu_->FindItemByPosition(position)->IsChecked();
  plots_[position]->Show(shown);
  int32_t& mask = frame_->GetSettings().statusShowPlots;
  mask = map_plots::WithShown(mask, static_cast<unsigned>(position), shown);
  // A hidden plot takes no room in the sizer; laying out the panel hands its height to the plots
  // still shown.
  plotPanel_->Layout();
  Layout();
  UpdatePlots();
}

// Unlike Clear, this keeps the curves and their columns and leaves the feed's last updates alone.
void StatusWindow::OnClear(wxCommandEvent&) {
  for (const auto& curves : series_)
    for (mpFXYVector* curve : curves) EmptyStatusCurve(curve);
  for (mpWindow* plot : plots_) plot->SetDirty();
  UpdatePlots();
}

// A maximized or full-screen size is not stored, so the next start gets the last normal size. It
// is stored in device-independent pixels, the unit the constructor reads.
void StatusWindow::OnSize(wxSizeEvent& event) {
  if (!IsMaximized() && !IsFullScreen()) {
    const wxSize size = ScaleSizeToDIP(this, GetSize());
    frame_->GetSettings().statusWidth = size.x;
    frame_->GetSettings().statusHeight = size.y;
  }
  // A size event counts as the window being back from its icon, which lets UpdatePlots work again.
  minimized_ = false;
  for (mpWindow* plot : plots_) plot->SetMinimized(false);
  // Lets the toolkit's own handling run, which lays out the sizers for the new size.
  event.Skip();
}

// The flag holds back UpdatePlots, and the plots are told as well because they render on their
// own.
void StatusWindow::OnIconize(wxIconizeEvent& event) {
  minimized_ = event.IsIconized();
  for (mpWindow* plot : plots_) plot->SetMinimized(minimized_);
}
