// A free-standing, resizable window holding one plot with a time axis, a
// value axis and a legend, showing a few complete series handed to it at
// once (the calibration plot). Closing hides it; its owner asks IsClosed and
// builds a new one when needed.
#pragma once

#include <wx/dialog.h>
#include <wx/pen.h>

#include <vector>

#include "wx/DialogFrame.h"
#include "wx/VelmoraStudioFrames.h"

class VelmoraStudio;
class mpFXYVector;
class mpWindow;
class wxIconizeEvent;
class wxMaximizeEvent;
class wxSizeEvent;

class GraphDialog : public wxDialog {
public:
  // The plot takes its look from the settings of the frame of the window
  // that made it.
  GraphDialog(DialogFrame& frame, wxWindow* parent, const wxString& title,
              const wxString& yAxisTitle);
  GraphDialog(VelmoraStudio* window, wxWindow* parent, const wxString& title,
              const wxString& yAxisTitle)
      : GraphDialog(*MainWindowDialogFrame(window), parent, title, yAxisTitle) {}
  ~GraphDialog() override;

  // Adds one series (the vectors are copied) and fits the view to every
  // series added so far.
  void AddGraph(const wxString& name, const std::vector<double>& xs, const std::vector<double>& ys,
                const wxPen& pen);
  bool IsClosed() const { return closed_; }
  mpWindow* GetPlot() const { return plot_; }
  const std::vector<mpFXYVector*>& GetSeries() const { return series_; }

private:
  void OnClose(wxCloseEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnMaximize(wxMaximizeEvent& event);
  void OnIconize(wxIconizeEvent& event);
  void FitAgain();

  mpWindow* plot_ = nullptr;
  std::vector<mpFXYVector*> series_;
  bool maximized_ = false;
  bool closed_ = false;
};
