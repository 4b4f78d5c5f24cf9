// What the plot layout dialog uses of the window that made it: the graph
// chooser's services (the dialog hands its own frame to the chooser it
// makes) and the main window's plot grid, which an applied layout
// rearranges, and its Layout menu.
//
// GUI thread only.
#pragma once

#include <wx/string.h>

#include <vector>

#include "wx/plotlayout/GraphChooserFrame.h"

class LayoutWizardFrame : public GraphChooserFrame {
public:
  // Every plot's axis limits into the settings under its graph.
  virtual void StorePlotAxisLimits() = 0;
  // The plot's axis limits from the settings; its data dropped when asked.
  virtual void RestorePlotAxisLimits(unsigned plot, bool clearData) = 0;
  virtual void ShowPlot(unsigned plot, bool show) = 0;
  // Lays the plot grid out again after plots were shown or hidden.
  virtual void LayoutPlots() = 0;
  virtual void ClearPlots(bool clearData) = 0;
  // Refills the Layout menu with the built-in and the saved layouts, the
  // one equal to current ticked.
  virtual void UpdateLayoutMenu(const std::vector<wxString>& predefined,
                                const std::vector<wxString>& saved, const wxString& current) = 0;
};
