// The plot layout dialog as the main window and the graph chooser reach it:
// the operations they call, through the dialog registry's getter. The dialog
// window (LayoutWizardWindow) implements them.
#pragma once

#include <wx/string.h>

class GraphSpec;

class LayoutWizardDialog {
public:
  virtual ~LayoutWizardDialog() = default;
  // The Layout tool: shows the dialog modelessly and raises it.
  virtual void ShowLayoutWizard() = 0;
  // A Layout menu item (its text) or Finish: applies the layout of that name
  // to the main window's 4 x 4 plots and remembers it as the one applied
  // last. The dialog's grid is not refilled.
  virtual void ApplyPlotLayout(const wxString& name) = 0;
  // The graph chooser confirmed a graph for the cell being edited.
  virtual void SetCellGraph(const GraphSpec& graph) = 0;
  // The graph chooser gave a graph a new label: every cell showing the old
  // one shows the new one.
  virtual void RenameGraphLabel(const wxString& oldLabel, const wxString& newLabel) = 0;
};
