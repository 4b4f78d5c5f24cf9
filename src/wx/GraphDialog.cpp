/*
 * Hosts a plot window in a resizable dialog. The constructor adds the axes and legend and applies
 * the frame's settings, then AddGraph adds each series as a further layer and fits the view again.
 * Size, maximize and iconize events keep the fit and the plot's minimized state in step with the
 * window. Closing only hides the dialog and sets a flag, so the object stays alive until its owner
 * destroys it.
 */
#include "wx/GraphDialog.h"

#include "wx/DipScaling.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/controls/MathPlot.h"
#include "wx/controls/mpFXYVector.h"
#include "wx/controls/mpLayer.h"
#include "wx/controls/mpScaleX.h"
#include "wx/controls/mpScaleY.h"

#include <wx/sizer.h>

GraphDialog::GraphDialog(DialogFrame& frame, wxWindow* parent, const wxString& title,
                         const wxString& yAxisTitle)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE,
               "dialog") {
  plot_ = new mpWindow(this, title);
  const VelmoraStudioConfig& settings = frame.GetSettings();

  auto* scaleX = new mpScaleX("Time (h:m:s)", settings.xAxisGrid);
  scaleX->SetLabelMode(4);  // elapsed hours:minutes:seconds
  plot_->AddLayer(scaleX);
  plot_->AddLayer(new mpScaleY(yAxisTitle, settings.yAxisGrid));
  auto* legend = new mpInfoLegend(wxRect(75, 15, -1, -1));
  legend->SetName("Legend");
  plot_->AddLayer(legend);

  plot_->SetRenderer(settings.graphicsRenderer, settings.antiAliasing);
  plot_->SetRenderInterval(settings.plotUpdateInterval);
  plot_->UseThread(settings.multithreadRendering);
  if (settings.plotBackgroundWhite)
    plot_->SetColourTheme(wxColour(255, 255, 255), wxColour(0, 0, 0), wxColour(235, 235, 235));
  else
    plot_->SetColourTheme(wxColour(0, 0, 0), wxColour(255, 255, 255), wxColour(80, 80, 80));

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(plot_, 1, wxEXPAND);
  SetSizer(sizer);
  SetSize(ScaleSizeFromDIP(this, wxSize(500, 359)));
  Layout();

  Bind(wxEVT_CLOSE_WINDOW, &GraphDialog::OnClose, this);
  Bind(wxEVT_SIZE, &GraphDialog::OnSize, this);
  Bind(wxEVT_MAXIMIZE, &GraphDialog::OnMaximize, this);
  Bind(wxEVT_ICONIZE, &GraphDialog::OnIconize, this);
}

// The handlers are removed before the base class takes the window down, so no late size or close
// event reaches members that are already gone.
GraphDialog::~GraphDialog() {
  Unbind(wxEVT_CLOSE_WINDOW, &GraphDialog::OnClose, this);
  Unbind(wxEVT_SIZE, &GraphDialog::OnSize, this);
  Unbind(wxEVT_MAXIMIZE, &GraphDialog::OnMaximize, this);
  Unbind(wxEVT_ICONIZE, &GraphDialog::OnIconize, this);
  series_.clear();  // the plot owns the layers
}

void GraphDialog::AddGraph(const wxString& name, const std::vector<double>& xs,
                           const std::vector<double>& ys, const wxPen& pen) {
  if (!plot_) return;
  auto* series = new mpFXYVector(name);
  {
    mpFXYLocker lock(series);
    series->SetData(xs, ys);
  }
  series->SetPen(pen);
  plot_->AddLayer(series);
  series_.push_back(series);
  plot_->Fit();
}

// The event is not skipped, so the default close handling does not run and the window is merely
// hidden.
void GraphDialog::OnClose(wxCloseEvent&) {
  closed_ = true;
  Show(false);
}

// Clears the minimized state before fitting, so a plot that was iconized takes part again.
void GraphDialog::FitAgain() {
  if (!plot_) return;
  plot_->SetMinimized(false);
  plot_->Fit();
}

// Fits the plot on every resize. When the maximized or full-screen state flips, a second pass is
// queued for after the pending events; it finds maximized_ already up to date unless the state
// flipped again, so it does not queue another.
void GraphDialog::OnSize(wxSizeEvent& event) {
  const bool maximized = IsMaximized() || IsFullScreen();
  if (maximized != maximized_) {
    maximized_ = maximized;
    // Once the maximize or restore has settled the plot is fitted again.
    CallAfter([this] {
      wxSizeEvent again(GetSize(), GetId());
      again.SetEventObject(this);
      OnSize(again);
    });
  }
  FitAgain();
  event.Skip();
}

// Treats maximizing as a resize by building a size event from the current size and calling the
// handler directly.
void GraphDialog::OnMaximize(wxMaximizeEvent&) {
  wxSizeEvent again(GetSize(), GetId());
  again.SetEventObject(this);
  OnSize(again);
}

void GraphDialog::OnIconize(wxIconizeEvent& event) {
  if (plot_) plot_->SetMinimized(event.IsIconized());
}
