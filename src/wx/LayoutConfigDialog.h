// The graph chooser: the small modeless dialog in which the user picks what
// one cell of the plot layout dialog's grid shows, a graph from a tree of
// graph types and the label it is shown under. The tree follows
// GraphChooserRules (filtered by what the selected port's nodes can deliver
// when "only available" is ticked); labels live in the settings record's
// label table, never here. Confirming calls back the plot layout dialog
// that made it (RenameGraphLabel, SetCellGraph).
//
// Made once by the plot layout dialog, its parent, and destroyed with it;
// hidden by OK, Close and the parent's finish, cancel and close. When the
// layout lacks the check box or the default-label button, construction
// stops with a report and later calls do nothing. GUI thread only.
#pragma once

#include <wx/dialog.h>

#include <vector>

class ControlLookup;
class GraphChooserFrame;
class GraphSpec;
class LayoutWizardDialog;
class wxTreeCtrl;
class wxTreeEvent;

class LayoutConfigDialog : public wxDialog {
public:
  // Both must outlive the chooser (the plot layout dialog, its parent, and
  // that dialog's frame).
  LayoutConfigDialog(wxWindow* parent, GraphChooserFrame& frame, LayoutWizardDialog& wizard);
  ~LayoutConfigDialog() override;

  // Rebuilds the tree for the selected port; nothing is selected or
  // expanded afterwards.
  void FillGraph();
  // Selects and reveals the graph's item (the deepest one reached, else the
  // first group) and shows the graph's label; with an empty tree, "Disabled"
  // and the label, default-label and OK controls disabled.
  void SelectGraphItem(const GraphSpec& graph);

private:
  void InitializeTooltips();
  void OnApplyGraph(wxCommandEvent& event);
  void OnButtonClose(wxCommandEvent& event);
  void OnDefLabel(wxCommandEvent& event);
  void OnAvailableOnlyCheckBox(wxCommandEvent& event);
  void OnTreeGraphSelect(wxTreeEvent& event);
  // The graph tokens of the tree's selection; empty without one or for the
  // root.
  std::vector<wxString> SelectionTokens(const wxTreeCtrl& tree) const;
  void Unavailable(const wxString& operation);
  // Lookups that report what they miss under this window's name.
  ControlLookup Lookup();

  GraphChooserFrame& frame_;
  LayoutWizardDialog& wizard_;
  bool constructed_ = false;
};
