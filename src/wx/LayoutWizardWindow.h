// The plot layout dialog: the user picks a layout (built-in, "Custom
// Layout" or saved) from a list with a separator, edits its 4 x 4 grid
// (rows, columns, each cell's graph through the graph chooser), saves it
// under a name, deletes saved layouts, and applies a layout to the main
// window's plots. The grid being edited is a PlotLayoutGrid; each cell's
// label shows its graph's label. Layouts, their storing and applying follow
// PlotLayoutRules; every rebuild of the list refills the main window's
// Layout menu (through its frame, LayoutWizardFrame).
//
// Made hidden by the main window's registry during start-up and kept for the
// main window's life; closing only hides it. When the layout lacks a panel
// or spin control, construction stops with a report and every later call
// does nothing. GUI thread only; the window behind its frame must outlive it.
#pragma once

#include <wx/dialog.h>

#include <array>
#include <memory>

#include "wx/LayoutWizardDialog.h"
#include "wx/VelmoraStudioFrames.h"
#include "wx/plotlayout/LayoutWizardFrame.h"
#include "wx/plotlayout/PlotLayoutGrid.h"

class ControlLookup;
class LayoutConfigDialog;
class VelmoraStudio;
class wxCloseEvent;
class wxPanel;
class wxSeparatedComboBox;
class wxShowEvent;
class wxSpinEvent;
class wxStaticText;

class LayoutWizardWindow : public wxDialog, public LayoutWizardDialog {
public:
  explicit LayoutWizardWindow(std::unique_ptr<LayoutWizardFrame> frame);
  explicit LayoutWizardWindow(VelmoraStudio* window)
      : LayoutWizardWindow(MainWindowLayoutWizardFrame(window)) {}
  ~LayoutWizardWindow() override;

  void ShowLayoutWizard() override;
  void ApplyPlotLayout(const wxString& name) override;
  void SetCellGraph(const GraphSpec& graph) override;
  void RenameGraphLabel(const wxString& oldLabel, const wxString& newLabel) override;

  // For the tests: the parts a user sees.
  bool IsConstructed() const { return constructed_; }
  LayoutConfigDialog* GetGraphChooser() const { return chooser_.get(); }
  wxSeparatedComboBox* GetLayoutChoice() const { return choice_; }
  const PlotLayoutGrid& GetGrid() const { return grid_; }
  wxPanel* GetCell(unsigned cell) const { return cell < 16 ? cells_[cell] : nullptr; }
  wxStaticText* GetCellLabel(unsigned cell) const { return cell < 16 ? labels_[cell] : nullptr; }

private:
  void AddPredefinedLayouts();
  void InitializeTooltips();
  void UpdateLayoutChoice();
  void UpateDeleteButton();
  void SwitchToCustomLayout();
  void FillLayout(const wxString& name);
  void SavePlotLayout(const wxString& name);
  // Selects the first entry equal to text when case is ignored; false, and
  // the selection kept, when there is none.
  bool SelectLayoutEntry(const wxString& text);
  wxString SelectedEntry() const;
  void ShowCells();

  void OnShow(wxShowEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnFinish(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnSave(wxCommandEvent& event);
  void OnDelete(wxCommandEvent& event);
  void OnSpin(wxSpinEvent& event);
  void OnLayoutChoice(wxCommandEvent& event);
  void OnButtonChange(wxCommandEvent& event);
  void HideAll();
  void Unavailable(const wxString& operation);
  // Lookups that report what they miss under this window's name.
  ControlLookup Lookup();

  // Declared before the chooser, which uses it until it goes.
  std::unique_ptr<LayoutWizardFrame> frame_;
  std::shared_ptr<LayoutConfigDialog> chooser_;
  // The built-in names, in list order.
  std::vector<wxString> predefinedNames_;
  // The window id of the label of the cell whose "Change" was pressed last.
  int editedCell_ = wxID_NONE;
  wxPanel* gridPanel_ = nullptr;
  wxSeparatedComboBox* choice_ = nullptr;
  std::array<wxPanel*, 16> cells_{};
  std::array<wxStaticText*, 16> labels_{};
  PlotLayoutGrid grid_;
  // The last index picked in the layout choice, for stepping over the
  // separator in the direction the selection moved.
  int lastChoice_ = 0;
  bool constructed_ = false;
};
