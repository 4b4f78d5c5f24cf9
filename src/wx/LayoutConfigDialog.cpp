/*
 * Lets the user pick a graph from a tree and edit its label, then hands both to the plot layout
 * dialog. FillGraph builds a plain tree model from the settings and the selected port and copies
 * it into the tree control; SelectGraphItem then selects a graph in it, so a refill has to come
 * first. Tree items are identified by their texts alone: a selection is turned into graph tokens
 * by walking up to the root, and a graph is found again by walking down. Labels are read from and
 * written to the frame's settings, and the handlers look their controls up afresh on each call.
 */
#include "wx/LayoutConfigDialog.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include "wx/ControlLookup.h"
#include "wx/LayoutLookup.h"
#include "wx/LayoutWizardDialog.h"
#include "wx/Prompter.h"
#include "wx/ResourceImages.h"
#include "wx/SensorSettingsBase.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/plotlayout/GraphChooserFrame.h"
#include "wx/plotlayout/GraphChooserRules.h"
#include "wx/plotlayout/LayoutGraphLayout.h"

namespace {

namespace chooser_layout = layout_graph_layout;

// The tree control mirrors the chooser's plain tree; its items carry no
// data, so they are read back by their texts.
void MirrorGraphTree(wxTreeCtrl& tree, const GraphTree& model, GraphTree::Item from,
                     const wxTreeItemId& to) {
  // Copies depth first: each child is appended before its own children are visited, so the control
  // keeps the model's order. A childless item ends the recursion.
  for (const GraphTree::Item child : model.GetChildren(from)) {
    MirrorGraphTree(tree, model, child, tree.AppendItem(to, model.GetText(child)));
  }
}

// The first child of parent with exactly that text; parent itself when it
// has none.
wxTreeItemId FindGraphTreeChild(const wxTreeCtrl& tree, const wxTreeItemId& parent,
                                const wxString& text) {
  // An invalid parent is handed back as it is, so a search in a tree without a root ends with an
  // invalid item, which callers test with IsOk().
  if (!parent.IsOk()) return parent;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = tree.GetFirstChild(parent, cookie); child.IsOk();
       child = tree.GetNextChild(parent, cookie)) {
    if (tree.GetItemText(child) == text) return child;
  }
  return parent;
}

wxTreeItemId FindGraphTreeItem(const wxTreeCtrl& tree, const GraphSpec& graph) {
  wxTreeItemId item = tree.GetRootItem();
  // Each text moves the search one level down. A text without a match leaves item where it is, and
  // the next text is tried under the same parent: if the first is found and the second is not, the
  // first one's item is the result. With no match at all, the result is the root.
  for (const wxString& text : GraphSearchTexts(graph)) item = FindGraphTreeChild(tree, item, text);
  return item;
}

std::vector<wxString> GraphTreeItemTokens(const wxTreeCtrl& tree, const wxTreeItemId& item) {
  std::vector<wxString> texts;
  // Collects the texts from the item upwards, so the deepest comes first and the top group last;
  // GraphItemTokens must be given them in that order. The root's text is left out.
  for (wxTreeItemId i = item; i.IsOk() && i != tree.GetRootItem(); i = tree.GetItemParent(i)) {
    texts.push_back(tree.GetItemText(i));
  }
  return GraphItemTokens(texts);
}

}  // namespace

LayoutConfigDialog::LayoutConfigDialog(wxWindow* parent, GraphChooserFrame& frame,
                                       LayoutWizardDialog& wizard)
    : frame_(frame), wizard_(wizard) {
  // The base class is default-constructed, and the window itself is created here from the XRC
  // resource; no control can be looked up before this.
  wxXmlResource::Get()->LoadDialog(this, parent, chooser_layout::kObject);
  ControlLookup look = Lookup();
  auto* onlyAvailable = look.Find<wxCheckBox>(chooser_layout::kOnlyAvailable);
  auto* labelDefault = look.Find<wxBitmapButton>(chooser_layout::kLabelDefault);
  if (!look.Complete("Constructor")) return;
  const auto id = [](const XrcControl& control) {
    return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
  };
  // Command and tree events travel up from the controls, so they are bound on the dialog by XRC
  // id. This comes after the Complete() test, so an incomplete layout gets no handlers.
  Bind(wxEVT_BUTTON, &LayoutConfigDialog::OnApplyGraph, this, id(chooser_layout::kOk));
  Bind(wxEVT_BUTTON, &LayoutConfigDialog::OnButtonClose, this, id(chooser_layout::kClose));
  Bind(wxEVT_BUTTON, &LayoutConfigDialog::OnDefLabel, this, id(chooser_layout::kLabelDefault));
  Bind(wxEVT_CHECKBOX, &LayoutConfigDialog::OnAvailableOnlyCheckBox, this,
       id(chooser_layout::kOnlyAvailable));
  Bind(wxEVT_TREE_SEL_CHANGED, &LayoutConfigDialog::OnTreeGraphSelect, this,
       id(chooser_layout::kTree));
  // Must be set before FillGraph below, which returns at once while it is false.
  constructed_ = true;

  onlyAvailable->SetValue(frame_.GetSettings().showAvailableSensorsOnly);
  const wxSize imageSize(16, 16);
  labelDefault->SetBitmap(ResourceImages::GetBitmapBundle("edit-undo-5", imageSize, false));
  labelDefault->SetBitmapDisabled(ResourceImages::GetBitmapBundle("edit-undo-5", imageSize, true));
  labelDefault->SetBitmapPosition(wxLEFT);
  FillGraph();
  InitializeTooltips();
}

LayoutConfigDialog::~LayoutConfigDialog() = default;

void LayoutConfigDialog::Unavailable(const wxString& operation) {
  frame_.AddStatusMessage(4, MissingControlText("LayoutConfig", operation));
}

ControlLookup LayoutConfigDialog::Lookup() {
  return ControlLookup(this, "LayoutConfig", [this](int level, const wxString& text) {
    frame_.AddStatusMessage(level, text);
  });
}

void LayoutConfigDialog::InitializeTooltips() {
  ControlLookup look = Lookup();
  auto* onlyAvailable = look.Find<wxCheckBox>(chooser_layout::kOnlyAvailable);
  auto* label = look.Find<wxTextCtrl>(chooser_layout::kLabel);
  auto* labelDefault = look.Find<wxBitmapButton>(chooser_layout::kLabelDefault);
  auto* ok = look.Find<wxButton>(chooser_layout::kOk);
  auto* close = look.Find<wxButton>(chooser_layout::kClose);
  if (!look.Complete("InitializeTooltips")) return;
  onlyAvailable->SetToolTip("Enable to only show the sensors available on the current hardware.");
  label->SetToolTip("This name will be used on the Y-axis of the selected sensor plot.");
  labelDefault->SetToolTip("Get the default label of the selected sensor plot.");
  ok->SetToolTip("Use the selected sensor and label for the plot.");
  close->SetToolTip("Close this window, and ignore modifications.");
}

void LayoutConfigDialog::FillGraph() {
  if (!constructed_) return;
  auto* tree = FindLayoutControl<wxTreeCtrl>(this, chooser_layout::kTree);
  SensorConfigDialog* sensors = frame_.SensorDialog();
  if (!tree) {
    Unavailable("FillGraph");
    return;
  }
  const VelmoraStudioConfig& settings = frame_.GetSettings();
  const wxString& port = frame_.GetSelectedPort();
  GraphTreeInputs inputs;
  inputs.availableOnly = settings.showAvailableSensorsOnly;
  // Without a sensor configuration dialog no port has reported anything.
  inputs.available = sensors ? sensors->GetAvailableGraphTypes(port) : std::vector<bool>(14);
  // Without a sensor dialog the limit is zero, in line with the availability flags above, which
  // are then all false.
  inputs.maxInputCount = sensors ? sensors->GetMaxInputCount(port) : 0;
  inputs.minAdcInputs = settings.minAdcInputs;
  inputs.userMode = frame_.GetUserMode();
  inputs.customChannels = GatherCustomChannels(settings.nodeInfo);
  const GraphTree model = BuildGraphTree(inputs);

  // This removes the root as well, so a new one has to be added before the model is mirrored.
  tree->DeleteAllItems();
  tree->Refresh();
  tree->Update();
  const wxTreeItemId root = tree->AddRoot(model.GetText(model.Root()));
  MirrorGraphTree(*tree, model, model.Root(), root);
  tree->Unselect();
}

void LayoutConfigDialog::SelectGraphItem(const GraphSpec& graph) {
  if (!constructed_) return;
  ControlLookup look = Lookup();
  auto* tree = look.Find<wxTreeCtrl>(chooser_layout::kTree);
  auto* label = look.Find<wxTextCtrl>(chooser_layout::kLabel);
  auto* labelDefault = look.Find<wxBitmapButton>(chooser_layout::kLabelDefault);
  auto* ok = look.Find<wxButton>(chooser_layout::kOk);
  if (!look.Complete("SelectGraphItem")) return;
  VelmoraStudioConfig& settings = frame_.GetSettings();
  // An earlier call may have ended with an empty tree and disabled these three, so they are
  // enabled again before the search.
  label->Enable();
  labelDefault->Enable();
  ok->Enable();
  tree->SetFocus();

  const wxTreeItemId root = tree->GetRootItem();
  if (root.IsOk()) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId group = tree->GetFirstChild(root, cookie); group.IsOk();
         group = tree->GetNextChild(root, cookie)) {
      tree->CollapseAllChildren(group);
    }
  }

  // Selecting raises the selection event at once; the label set after it
  // is the one that stays.
  const wxTreeItemId item = FindGraphTreeItem(*tree, graph);
  // The search returns the root when none of the graph's texts matched; that counts as not found
  // and leads to the first group below.
  if (item.IsOk() && item != root) {
    tree->SelectItem(item);
    tree->EnsureVisible(item);
    label->ChangeValue(settings.GetGraphLabel(graph));
    return;
  }
  wxTreeItemIdValue cookie;
  const wxTreeItemId first = root.IsOk() ? tree->GetFirstChild(root, cookie) : wxTreeItemId();
  if (first.IsOk()) {
    tree->SelectItem(first);
    if (tree->GetSelection().IsOk()) {
      tree->EnsureVisible(first);
      label->ChangeValue(settings.GetGraphLabel(GraphSpec(GraphTreeItemTokens(*tree, first))));
      return;
    }
  }
  // Reached when the tree has no group to select. The default label of an empty GraphSpec is
  // displayed, and with OK disabled it cannot be confirmed.
  label->ChangeValue(settings.GetGraphLabel(GraphSpec(), true));
  label->Disable();
  labelDefault->Disable();
  ok->Disable();
}

std::vector<wxString> LayoutConfigDialog::SelectionTokens(const wxTreeCtrl& tree) const {
  const wxTreeItemId selection = tree.GetSelection();
  // GraphSpec accepts the empty list returned here, so callers can build a graph without testing
  // the selection first.
  if (!selection.IsOk() || selection == tree.GetRootItem()) return {};
  return GraphTreeItemTokens(tree, selection);
}

void LayoutConfigDialog::OnTreeGraphSelect(wxTreeEvent&) {
  ControlLookup look = Lookup();
  auto* tree = look.Find<wxTreeCtrl>(chooser_layout::kTree);
  auto* label = look.Find<wxTextCtrl>(chooser_layout::kLabel);
  if (!look.Complete("OnTreeGraphSelect")) return;
  const wxTreeItemId selection = tree->GetSelection();
  // A selection event may arrive with nothing, or only the root, selected; the label field then
  // keeps its text.
  if (!selection.IsOk() || selection == tree->GetRootItem()) return;
  label->ChangeValue(frame_.GetSettings().GetGraphLabel(GraphSpec(SelectionTokens(*tree))));
}

void LayoutConfigDialog::OnDefLabel(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* tree = look.Find<wxTreeCtrl>(chooser_layout::kTree);
  auto* label = look.Find<wxTextCtrl>(chooser_layout::kLabel);
  if (!look.Complete("OnDefLabel")) return;
  // Recomputing the built-in label also stores it as the graph's label.
  label->ChangeValue(frame_.GetSettings().GetGraphLabel(GraphSpec(SelectionTokens(*tree)), true));
}

void LayoutConfigDialog::OnAvailableOnlyCheckBox(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* tree = look.Find<wxTreeCtrl>(chooser_layout::kTree);
  auto* onlyAvailable = look.Find<wxCheckBox>(chooser_layout::kOnlyAvailable);
  if (!look.Complete("OnAvailableOnlyCheckBox")) return;
  // Stored before FillGraph, which takes the filter from the settings and not from the check box.
  frame_.GetSettings().showAvailableSensorsOnly = onlyAvailable->GetValue();
  // The chosen graph stays selected when the new tree still offers it.
  const GraphSpec chosen(SelectionTokens(*tree));
  FillGraph();
  SelectGraphItem(chosen);
}

void LayoutConfigDialog::OnApplyGraph(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* tree = look.Find<wxTreeCtrl>(chooser_layout::kTree);
  auto* label = look.Find<wxTextCtrl>(chooser_layout::kLabel);
  if (!look.Complete("OnApplyGraph")) return;
  const wxTreeItemId selection = tree->GetSelection();
  if (!selection.IsOk() || selection == tree->GetRootItem()) return;
  VelmoraStudioConfig& settings = frame_.GetSettings();
  const GraphSpec graph(SelectionTokens(*tree));
  // Read before SetGraphLabel replaces it; RenameGraphLabel needs the old text to find the cells
  // that show it.
  const wxString oldLabel = settings.GetGraphLabel(graph);
  const wxString newLabel = label->GetValue();
  // A refused label leaves the chooser open and the grid unchanged, so the user can type another
  // one.
  if (!settings.SetGraphLabel(graph, newLabel)) {
    Prompter::Ask("Label " + newLabel + " is already in use!", "Message", wxOK | wxCENTRE);
    return;
  }
  // Cells are matched by label text: after a change from "A" to "B", each cell showing "A" is
  // relabelled, not just the one being edited. SetCellGraph then gives the edited cell its graph.
  if (newLabel != oldLabel) wizard_.RenameGraphLabel(oldLabel, newLabel);
  wizard_.SetCellGraph(graph);
  // The chooser is only hidden, because the plot layout dialog keeps it and opens it again for the
  // next cell.
  Show(false);
}

void LayoutConfigDialog::OnButtonClose(wxCommandEvent&) { Show(false); }
