/*
 * Edits named plot layouts and applies them to the main window's plots. grid_ holds the layout
 * being worked on: FillLayout loads it from the settings, the spin controls and the chooser change
 * it, and SavePlotLayout stores it under a name. ApplyPlotLayout takes its layout from the
 * settings, not from grid_, so edits must be saved before they are applied. cells_, labels_ and
 * grid_ share one index per cell. A cell's "Change" button notes the cell in editedCell_ and opens
 * the chooser, which answers through SetCellGraph and RenameGraphLabel.
 */
#include "wx/LayoutWizardWindow.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <utility>

#include "wx/ControlLookup.h"
#include "wx/DipScaling.h"
#include "wx/LayoutConfigDialog.h"
#include "wx/Prompter.h"
#include "wx/RaiseWindow.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/myTextValidator.h"
#include "wx/plotlayout/LayoutConfigLayout.h"
#include "wx/plotlayout/PlotLayoutRules.h"
#include "wx/wxSeparatedComboBox.h"

namespace {

namespace wizard_layout = layout_config_layout;

// XRC names map to numeric ids at run time, so the handlers are bound through this lookup and not
// through constants.
int LayoutControlId(const XrcControl& control) {
  return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
}

// The spin controls' values within the grid's bounds.
int GridExtentValue(const wxSpinCtrl& spin) {
  // Brings a value outside the range to the nearer bound, so Resize receives only extents from
  // kSpinMin to kSpinMax.
  return std::clamp(spin.GetValue(), wizard_layout::kSpinMin, wizard_layout::kSpinMax);
}

const wxColour kLayoutCellColour(176, 196, 222);

}  // namespace

// Loads the window from XRC and then builds the choice, the cell grid and the chooser in code. If
// a required control is missing, it stops before binding any handler and constructed_ stays false,
// which turns the calls from the main window and the chooser into no-ops.
LayoutWizardWindow::LayoutWizardWindow(std::unique_ptr<LayoutWizardFrame> frame)
    : frame_(std::move(frame)) {
  wxXmlResource::Get()->LoadDialog(this, frame_->Window(), wizard_layout::kObject);
  ControlLookup look = Lookup();
  auto* panel = look.Find<wxPanel>(wizard_layout::kPanel);
  auto* choicePanel = look.Find<wxPanel>(wizard_layout::kChoicePanel);
  auto* rows = look.Find<wxSpinCtrl>(wizard_layout::kRows);
  auto* columns = look.Find<wxSpinCtrl>(wizard_layout::kColumns);
  if (!look.Complete("Constructor")) return;
  Bind(wxEVT_SHOW, &LayoutWizardWindow::OnShow, this);
  Bind(wxEVT_CLOSE_WINDOW, &LayoutWizardWindow::OnClose, this);
  Bind(wxEVT_BUTTON, &LayoutWizardWindow::OnFinish, this, LayoutControlId(wizard_layout::kFinish));
  Bind(wxEVT_BUTTON, &LayoutWizardWindow::OnCancel, this, LayoutControlId(wizard_layout::kCancel));
  Bind(wxEVT_BUTTON, &LayoutWizardWindow::OnSave, this, LayoutControlId(wizard_layout::kSave));
  Bind(wxEVT_BUTTON, &LayoutWizardWindow::OnDelete, this, LayoutControlId(wizard_layout::kDelete));
  // Rows and columns share one handler, which reads both controls whichever of them changed.
  Bind(wxEVT_SPINCTRL, &LayoutWizardWindow::OnSpin, this, LayoutControlId(wizard_layout::kRows));
  Bind(wxEVT_SPINCTRL, &LayoutWizardWindow::OnSpin, this, LayoutControlId(wizard_layout::kColumns));

  // Shared so that the main window's registry and this dialog agree on its
  // life; it goes with this dialog.
  chooser_ = std::make_shared<LayoutConfigDialog>(this, *frame_, *this);

  auto* choiceSizer = new wxBoxSizer(wxVERTICAL);
  choice_ = new wxSeparatedComboBox(choicePanel);
  // Bound on the control itself, since the combo box is created here and has no XRC id.
  choice_->Bind(wxEVT_COMBOBOX, &LayoutWizardWindow::OnLayoutChoice, this);
  choice_->SetToolTip("Select the layout to use.");
  choiceSizer->Add(choice_, 0, wxEXPAND);
  choicePanel->SetSizer(choiceSizer);

  auto* panelSizer = new wxStaticBoxSizer(new wxStaticBox(panel, wxID_ANY, wxString()), wxVERTICAL);
  gridPanel_ = new wxPanel(panel);
  panelSizer->Add(gridPanel_, 5, wxEXPAND);
  auto* filler = new wxPanel(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxTAB_TRAVERSAL | wxBORDER_THEME);
  filler->SetBackgroundColour(kLayoutCellColour);
  panelSizer->Add(filler, 1, wxEXPAND | wxTOP, wxSizerFlags::GetDefaultBorder());
  panel->SetSizer(panelSizer);

  const wxSize spinSize(ScaleFromDIP(this, 120), -1);
  rows->SetMinSize(spinSize);
  columns->SetMinSize(spinSize);

  // Four columns with gaps of 5 pixels. Items are placed row by row, so cell 5 is the second cell
  // of the second row.
  auto* grid = new wxFlexGridSizer(4, 5, 5);
  grid->SetFlexibleDirection(wxBOTH);
  grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
  for (int i = 0; i < 4; ++i) {
    grid->AddGrowableRow(i, 1);
    grid->AddGrowableCol(i, 1);
  }
  gridPanel_->SetSizer(grid);
  for (size_t cell = 0; cell < cells_.size(); ++cell) {
    auto* cellPanel = new wxPanel(gridPanel_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxTAB_TRAVERSAL | wxBORDER_THEME);
    cellPanel->SetBackgroundColour(kLayoutCellColour);
    grid->Add(cellPanel, 1, wxEXPAND);
    // The label must stay the cell's first child: "Change" finds it so.
    auto* label = new wxStaticText(cellPanel, wxID_ANY, "This is the max. label width.");
    auto* change = new wxButton(cellPanel, wxID_ANY, "Change", wxDefaultPosition, wxDefaultSize,
                                wxBU_EXACTFIT);
    // All the cells' buttons share this handler; it tells them apart by the button's parent panel.
    change->Bind(wxEVT_BUTTON, &LayoutWizardWindow::OnButtonChange, this);
    change->SetToolTip("Change which plot to show.");
    auto* cellSizer = new wxBoxSizer(wxVERTICAL);
    cellSizer->AddStretchSpacer(1);
    cellSizer->Add(label, 0, wxALIGN_CENTER);
    cellSizer->AddStretchSpacer(1);
    cellSizer->Add(change, 0, wxALIGN_CENTER | wxALL, wxSizerFlags::GetDefaultBorder());
    cellPanel->SetSizer(cellSizer);
    cellPanel->Layout();
    // The placeholder text reserves room for long graph labels.
    const wxSize best = cellPanel->GetBestSize();
    // Adds a fifth to the width and half to the height: a best size of 100 x 40 gives a minimum of
    // 120 x 60. It is measured while the placeholder is still in the label, before FillLayout puts
    // shorter texts there.
    cellPanel->SetMinSize(wxSize(static_cast<int>(best.x * 1.2), static_cast<int>(best.y * 1.5)));
    cells_[cell] = cellPanel;
    labels_[cell] = label;
  }
  Layout();
  Fit();
  // The fitted size becomes the smallest one allowed, so the user cannot shrink the dialog below
  // its contents.
  SetMinSize(GetSize());
  constructed_ = true;

  // The predefined names have to be collected first, because UpdateLayoutChoice passes them on to
  // the layout menu.
  AddPredefinedLayouts();
  UpdateLayoutChoice();
  InitializeTooltips();
}

LayoutWizardWindow::~LayoutWizardWindow() = default;

void LayoutWizardWindow::Unavailable(const wxString& operation) {
  frame_->AddStatusMessage(4, MissingControlText("LayoutConfig", operation));
}

ControlLookup LayoutWizardWindow::Lookup() {
  return ControlLookup(this, "LayoutConfig", [this](int level, const wxString& text) {
    frame_->AddStatusMessage(level, text);
  });
}

void LayoutWizardWindow::AddPredefinedLayouts() {
  for (const PlotLayout& builtIn : PredefinedPlotLayouts())
    predefinedNames_.push_back(builtIn.name);
}

void LayoutWizardWindow::InitializeTooltips() {
  ControlLookup look = Lookup();
  auto* rows = look.Find<wxSpinCtrl>(wizard_layout::kRows);
  auto* columns = look.Find<wxSpinCtrl>(wizard_layout::kColumns);
  auto* save = look.Find<wxButton>(wizard_layout::kSave);
  auto* remove = look.Find<wxButton>(wizard_layout::kDelete);
  auto* finish = look.Find<wxButton>(wizard_layout::kFinish);
  auto* cancel = look.Find<wxButton>(wizard_layout::kCancel);
  if (!look.Complete("InitializeTooltips")) return;
  rows->SetToolTip("Change the number of rows.");
  columns->SetToolTip("Change the number of columns.");
  save->SetToolTip("Save the selected layout.");
  remove->SetToolTip("Delete the selected layout.");
  finish->SetToolTip("Apply the selected layout.");
  cancel->SetToolTip("Close this dialog.");
}

// An empty text stands for no selection, so callers need not handle wxNOT_FOUND.
wxString LayoutWizardWindow::SelectedEntry() const {
  const int selection = choice_->GetSelection();
  return selection == wxNOT_FOUND ? wxString() : choice_->GetString(selection);
}

// Returns false and keeps the current selection when no entry matches. Setting the selection in
// code raises no combo box event, so the grid is not refilled from here.
bool LayoutWizardWindow::SelectLayoutEntry(const wxString& text) {
  std::vector<wxString> entries;
  for (unsigned i = 0; i < choice_->GetCount(); ++i) entries.push_back(choice_->GetString(i));
  const int found = FindLayoutEntry(entries, text);
  if (found < 0) return false;
  choice_->SetSelection(found);
  return true;
}

// Rebuilds the entries from the settings and then the main window's layout menu. The selection is
// kept by name, not by index, because saving or deleting a layout can shift the entries.
void LayoutWizardWindow::UpdateLayoutChoice() {
  const int selection = choice_->GetSelection();
  const wxString remembered = SelectedEntry();
  const VelmoraStudioConfig& settings = frame_->GetSettings();
  choice_->Clear();
  for (const wxString& entry : LayoutChoiceEntries(settings.plotLayouts)) choice_->Append(entry);
  // SelectLayoutEntry does the reselecting as part of this condition; the body runs only when
  // there was nothing to restore or the entry is gone.
  if (selection == wxNOT_FOUND || remembered.empty() || !SelectLayoutEntry(remembered)) {
    const int page = settings.layoutWizardPage;
    // A stored page outside the list falls back to the first entry: with 6 entries, both -1 and 9
    // give 0.
    choice_->SetSelection(page >= 0 && static_cast<unsigned>(page) < choice_->GetCount() ? page
                                                                                         : 0);
  }
  UpateDeleteButton();
  // Copied so that adding the custom name does not alter predefinedNames_, which
  // SwitchToCustomLayout searches to recognise a predefined layout.
  std::vector<wxString> predefined = predefinedNames_;
  predefined.push_back(CustomLayoutName);
  frame_->UpdateLayoutMenu(predefined, SavedLayoutNames(settings.plotLayouts), SelectedEntry());
}

void LayoutWizardWindow::UpateDeleteButton() {
  ControlLookup look = Lookup();
  auto* remove = look.Find<wxButton>(wizard_layout::kDelete);
  if (!look.Complete("UpateDeleteButton")) return;
  const wxString selected = SelectedEntry();
  const auto& saved = frame_->GetSettings().plotLayouts;
  const bool isSaved = std::any_of(saved.begin(), saved.end(),
                                   [&](const PlotLayout& l) { return l.name == selected; });
  // Only an entry found among the saved layouts can be deleted, and the custom one is excluded
  // even when it is saved.
  remove->Enable(isSaved && selected != CustomLayoutName);
}

void LayoutWizardWindow::ShowCells() {
  for (unsigned cell = 0; cell < cells_.size(); ++cell) cells_[cell]->Show(grid_.IsShown(cell));
  // Hiding a panel does not move the others; the layout pass gives the visible cells their new
  // places.
  gridPanel_->Layout();
}

// Loads a layout into the working grid and brings the labels, spin controls, selection and Delete
// button into line with it. Whatever grid_ held before is replaced, including edits that were not
// saved.
void LayoutWizardWindow::FillLayout(const wxString& name) {
  ControlLookup look = Lookup();
  auto* rows = look.Find<wxSpinCtrl>(wizard_layout::kRows);
  auto* columns = look.Find<wxSpinCtrl>(wizard_layout::kColumns);
  if (!look.Complete("FillLayout")) return;
  VelmoraStudioConfig& settings = frame_->GetSettings();
  // Filled first, because the labels, the spin values and the cell visibility below are all read
  // from grid_.
  grid_.Fill(::GetPlotLayout(settings, name));
  for (unsigned cell = 0; cell < labels_.size(); ++cell) {
    labels_[cell]->SetLabel(settings.GetGraphLabel(grid_.Cell(cell)));
  }
  // Setting the values raises no spin event.
  rows->SetValue(static_cast<int>(grid_.Rows()));
  columns->SetValue(static_cast<int>(grid_.Columns()));
  SelectLayoutEntry(name);
  UpateDeleteButton();
  ShowCells();
}

void LayoutWizardWindow::SavePlotLayout(const wxString& name) {
  ControlLookup look = Lookup();
  auto* rows = look.Find<wxSpinCtrl>(wizard_layout::kRows);
  auto* columns = look.Find<wxSpinCtrl>(wizard_layout::kColumns);
  if (!look.Complete("SavePlotLayout")) return;
  // The grid follows the spin controls (OnSpin); read them once more so
  // that what is stored is what they show.
  grid_.Resize(GridExtentValue(*rows), GridExtentValue(*columns));
  ::SavePlotLayout(frame_->GetSettings(), name, grid_);
}

// Called after an edit: when a predefined layout is selected, the selection moves to the custom
// entry, so that finishing stores the edit under that name. A saved layout stays selected, and the
// edit belongs to it. grid_ is not refilled, so the edit itself is kept.
void LayoutWizardWindow::SwitchToCustomLayout() {
  const wxString selected = SelectedEntry();
  if (std::find(predefinedNames_.begin(), predefinedNames_.end(), selected) ==
      predefinedNames_.end()) {
    return;
  }
  UpdateLayoutChoice();
  SelectLayoutEntry(CustomLayoutName);
  UpateDeleteButton();
}

void LayoutWizardWindow::ShowLayoutWizard() {
  if (constructed_) RaiseWindow(this);
}

// Works on what the settings hold under the name; cells edited here but not yet saved are not
// applied.
void LayoutWizardWindow::ApplyPlotLayout(const wxString& name) {
  if (!constructed_) return;
  VelmoraStudioConfig& settings = frame_->GetSettings();
  SelectLayoutEntry(name);
  // Stored before UpdateLayoutChoice, which falls back to this page when it cannot restore the
  // selection by name.
  settings.layoutWizardPage = choice_->GetSelection();
  // Axis locks follow their graphs: stored before the graphs move.
  frame_->StorePlotAxisLimits();
  UpdateLayoutChoice();
  // The leading :: is needed: inside the class the plain name finds this method, which takes no
  // settings, and hides the free function.
  const std::array<AppliedPlot, 16> applied = ::ApplyPlotLayout(settings, name);
  for (unsigned plot = 0; plot < applied.size(); ++plot) {
    frame_->RestorePlotAxisLimits(plot, applied[plot].changed);
    frame_->ShowPlot(plot, applied[plot].shown);
  }
  // Done once after the loop, when each plot's visibility is settled.
  frame_->LayoutPlots();
  frame_->ClearPlots(false);
}

void LayoutWizardWindow::SetCellGraph(const GraphSpec& graph) {
  if (!constructed_) return;
  // editedCell_ holds the id of the label whose button was pressed last. If no label has that id,
  // the call is ignored.
  const auto edited = std::find_if(labels_.begin(), labels_.end(), [this](const wxStaticText* l) {
    return l->GetId() == editedCell_;
  });
  if (edited == labels_.end()) return;
  const auto cell = static_cast<unsigned>(edited - labels_.begin());
  // Confirming the graph the cell already has counts as no change, so a predefined layout then
  // stays selected.
  const bool changed = grid_.SetCell(cell, graph);
  (*edited)->SetLabel(frame_->GetSettings().GetGraphLabel(graph));
  cells_[cell]->Layout();
  if (changed) SwitchToCustomLayout();
}

void LayoutWizardWindow::RenameGraphLabel(const wxString& oldLabel, const wxString& newLabel) {
  if (!constructed_) return;
  for (unsigned cell = 0; cell < labels_.size(); ++cell) {
    // Cells are compared by displayed text, hidden ones included, so a cell that appears when the
    // grid grows already has the new label. grid_ needs no update, because its cells hold graphs
    // and not labels.
    if (labels_[cell]->GetLabel() != oldLabel) continue;
    labels_[cell]->SetLabel(newLabel);
    cells_[cell]->Layout();
  }
}

void LayoutWizardWindow::OnShow(wxShowEvent& event) {
  event.Skip();
  // The same event is raised when the window is hidden; only showing it reloads the contents.
  if (!event.IsShown()) return;
  const int page = frame_->GetSettings().layoutWizardPage;
  // Returns to the page applied last, whatever was selected when the dialog was hidden.
  // UpdateLayoutChoice then carries this selection over by name.
  if (page >= 0 && static_cast<unsigned>(page) < choice_->GetCount()) choice_->SetSelection(page);
  UpdateLayoutChoice();
  wxCommandEvent pick(wxEVT_COMBOBOX, choice_->GetId());
  pick.SetInt(choice_->GetSelection());
  // Called directly because selecting in code raises no event. It refills the grid from the
  // settings, so edits left behind by Cancel do not reappear.
  OnLayoutChoice(pick);
}

void LayoutWizardWindow::OnLayoutChoice(wxCommandEvent&) {
  std::vector<wxString> entries;
  for (unsigned i = 0; i < choice_->GetCount(); ++i) entries.push_back(choice_->GetString(i));
  const int picked = choice_->GetSelection();
  // A pick can land on a separator, which is no layout. The previous index is passed along with
  // the pick, and the index returned may differ from the one picked.
  const int landed = StepOverSeparator(entries, picked, lastChoice_);
  if (landed != picked) choice_->SetSelection(landed);
  // Keeps the index actually selected, so that the next pick is compared with where the selection
  // really was.
  lastChoice_ = landed;
  FillLayout(SelectedEntry());
}

void LayoutWizardWindow::OnSpin(wxSpinEvent&) {
  ControlLookup look = Lookup();
  auto* rows = look.Find<wxSpinCtrl>(wizard_layout::kRows);
  auto* columns = look.Find<wxSpinCtrl>(wizard_layout::kColumns);
  if (!look.Complete("OnSpin")) return;
  // Hidden cells keep their graphs, so growing the grid again brings them
  // back.
  const bool changed = grid_.Resize(GridExtentValue(*rows), GridExtentValue(*columns));
  // Needed even when nothing changed the selection: the visible cells come from the extent just
  // stored in grid_.
  ShowCells();
  if (changed) SwitchToCustomLayout();
}

void LayoutWizardWindow::OnButtonChange(wxCommandEvent& event) {
  auto* button = dynamic_cast<wxButton*>(event.GetEventObject());
  wxWindow* cell = button ? button->GetParent() : nullptr;
  wxStaticText* label = nullptr;
  // A sender that is no button, or a cell without a leading label, leaves label null and ends in
  // the report below.
  if (cell && !cell->GetChildren().empty()) {
    label = dynamic_cast<wxStaticText*>(cell->GetChildren().front());
  }
  if (!label || !chooser_) {
    Unavailable("OnButtonChange");
    return;
  }
  // Set before the chooser opens, as SetCellGraph uses it to find the cell to change.
  editedCell_ = label->GetId();
  // The tree is rebuilt on each opening, since the selected port and what it offers may have
  // changed. It has to precede SelectGraphItem, as the rebuild drops the selection.
  chooser_->FillGraph();
  // The cell's graph is the grid's, not read back from its label: a label
  // reset to its default in the chooser and then closed no longer names the
  // graph the cell still shows.
  const auto labelled = std::find(labels_.begin(), labels_.end(), label);
  chooser_->SelectGraphItem(labelled != labels_.end()
                                ? grid_.Cell(static_cast<unsigned>(labelled - labels_.begin()))
                                : frame_->GetSettings().GetGraphSpec(label->GetLabel()));
  RaiseWindow(chooser_.get());
}

// Saves first, because ApplyPlotLayout reads the layout back from the settings by name. The name
// is taken once, so both steps use the same one although applying rebuilds the entries.
void LayoutWizardWindow::OnFinish(wxCommandEvent&) {
  const wxString name = SelectedEntry();
  SavePlotLayout(name);
  ApplyPlotLayout(name);
  HideAll();
}

void LayoutWizardWindow::OnCancel(wxCommandEvent&) { HideAll(); }

// The close event is neither skipped nor answered with Destroy(), so the window is only hidden and
// can be shown again.
void LayoutWizardWindow::OnClose(wxCloseEvent&) { HideAll(); }

void LayoutWizardWindow::HideAll() {
  // The chooser is a top-level window of its own, so it is hidden explicitly together with this
  // one.
  if (chooser_) chooser_->Hide();
  Hide();
}

void LayoutWizardWindow::OnSave(wxCommandEvent&) {
  const myTextValidator validator(ReservedLayoutNames());
  const wxString name = Prompter::AskCheckedText(this, "Provide a unique name.", "Save Layout...",
                                                 SelectedEntry(), validator);
  // An empty answer means there is no name to save under; the settings and the grid stay as they
  // are.
  if (name.empty()) return;
  SavePlotLayout(name);
  // The new entry must be in the list before FillLayout runs, or its SelectLayoutEntry call would
  // not find the name.
  UpdateLayoutChoice();
  FillLayout(name);
}

void LayoutWizardWindow::OnDelete(wxCommandEvent&) {
  const wxString name = SelectedEntry();
  auto& saved = frame_->GetSettings().plotLayouts;
  const auto found =
      std::find_if(saved.begin(), saved.end(), [&](const PlotLayout& l) { return l.name == name; });
  // A layout that is not among the saved ones has nothing to erase, and the selection stays.
  if (found == saved.end()) return;
  saved.erase(found);
  // The erased name can no longer be restored, so the selection first falls back to the stored
  // page; FillLayout then moves it to the custom layout and loads that into the grid.
  UpdateLayoutChoice();
  FillLayout(CustomLayoutName);
}
