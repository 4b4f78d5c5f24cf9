/*
 * Edits a joint skeleton through a working model, with a tree control and eight text fields as its
 * two views. Showing the window rebuilds the model from the settings and mirrors it into the tree;
 * selecting a joint loads its fields; typing checks the fields and writes them to the model if
 * they pass. Adding or removing a joint changes the model first, then rebuilds the tree and
 * selects a joint again. Apply copies the model back to the settings, while closing leaves them as
 * they are. A flag silences the tree's selection events while code, not the user, changes the
 * tree.
 */
#include "wx/BVHSettingsWindow.h"

#include <wx/button.h>
#include <wx/infobar.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include <array>
#include <vector>

#include "wx/ControlLookup.h"
#include "wx/DialogFit.h"
#include "wx/DialogInfoBar.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/exportsettings/BVHSettingsLayout.h"

namespace bvh_layout = bvh_settings_layout;
using JointItem = BVHJointModel::Item;

namespace {

// GetXRCID gives the same number for a name each time, so an ID obtained here matches the one the
// loaded control carries, and events can be bound without the control's pointer. The name is
// passed with its length and needs no terminator.
int BvhControlId(const XrcControl& control) {
  return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
}

// Ties a tree control's item to the model's.
class BvhJointData : public wxTreeItemData {
public:
  // Holds the model's handle, not the joint. The handle can outlive its joint in the model, so
  // readers test it with Contains before using it.
  explicit BvhJointData(JointItem item) : item_(item) {}
  JointItem item() const { return item_; }

private:
  JointItem item_;
};

// The eight editable fields in the order of BVHJointFields.
std::array<wxTextCtrl*, 8> BvhFindEditable(ControlLookup& look) {
  // Callers must test look.Complete() before using these pointers.
  std::array<wxTextCtrl*, 8> fields{};
  for (size_t i = 0; i < fields.size(); ++i)
    fields[i] = look.Find<wxTextCtrl>(bvh_layout::kEditable[i]);
  return fields;
}

// Positions 0 and 1 are the name and node ID, 2 to 4 the offset and 5 to 7 the position; for i = 1
// the loop reads f[3] and f[6].
BVHJointFields BvhReadFields(const std::array<wxTextCtrl*, 8>& f) {
  BVHJointFields fields;
  fields.name = f[0]->GetValue();
  fields.nodeID = f[1]->GetValue();
  for (int i = 0; i < 3; ++i) {
    fields.offset[i] = f[2 + i]->GetValue();
    fields.position[i] = f[5 + i]->GetValue();
  }
  return fields;
}

}  // namespace

BVHSettingsWindow::BVHSettingsWindow(std::unique_ptr<ExportSettingsFrame> frame)
    : frame_(std::move(frame)) {
  wxWindow* parent = frame_->Window();
  // If the layout cannot be loaded, an empty dialog is created so that this object is still a real
  // window for the calls that follow.
  if (!wxXmlResource::Get()->LoadDialog(this, parent, bvh_layout::kObject))
    Create(parent, wxID_ANY, "BVH Settings");
  const bool onTop = frame_->GetSettings().infobarOnTop;
  ControlLookup look = Lookup();
  auto* parentID = look.Find<wxTextCtrl>(bvh_layout::kParentID);
  auto* childIndex = look.Find<wxTextCtrl>(bvh_layout::kChildIndex);
  auto* parentIDText = look.Find<wxStaticText>(bvh_layout::kParentIDText);
  auto* childIndexText = look.Find<wxStaticText>(bvh_layout::kChildIndexText);
  // Just the placeholder on the side in use is looked up through `look` and so counts for
  // Complete; the one on the other side is fetched separately further down.
  auto* placeholder =
      look.Find<wxStaticText>(onTop ? bvh_layout::kInfoBarTop : bvh_layout::kInfoBarBottom);
  // Leaving here means no handler is bound and infoBar_ stays null, which is why DismissInfoBar
  // tests the pointer.
  if (!look.Complete("Constructor")) return;

  Bind(wxEVT_SHOW, &BVHSettingsWindow::OnShow, this);
  // The event is not skipped, so the default close handling does not run and the title bar's
  // button acts just like Close.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnButtonClose(); });
  Bind(wxEVT_BUTTON, &BVHSettingsWindow::OnAddJoint, this, BvhControlId(bvh_layout::kAdd));
  Bind(wxEVT_BUTTON, &BVHSettingsWindow::OnRemoveJoint, this, BvhControlId(bvh_layout::kRemove));
  Bind(wxEVT_BUTTON, &BVHSettingsWindow::OnButtonApply, this, BvhControlId(bvh_layout::kApply));
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnButtonClose(); }, BvhControlId(bvh_layout::kClose));
  // Loading a joint uses ChangeValue, which sends no wxEVT_TEXT, so this handler answers the
  // user's typing and not the dialog's own updates.
  for (const XrcControl& field : bvh_layout::kEditable)
    Bind(
        wxEVT_TEXT, [this](wxCommandEvent&) { OnTextChanged(); }, BvhControlId(field));
  Bind(wxEVT_TREE_SEL_CHANGED, &BVHSettingsWindow::OnTreeSelect, this,
       BvhControlId(bvh_layout::kTree));

  // User mode 2 and above also shows the parent ID and child index. Both stay disabled in any
  // mode, since LoadJoint derives them from the joint and nothing reads them back.
  if (frame_->GetUserMode() > 1) {
    for (wxWindow* window :
         std::initializer_list<wxWindow*>{parentID, childIndex, parentIDText, childIndexText})
      window->Show();
  }
  parentID->Disable();
  childIndex->Disable();

  auto* top = FindLayoutControl<wxStaticText>(this, bvh_layout::kInfoBarTop);
  auto* bottom = FindLayoutControl<wxStaticText>(this, bvh_layout::kInfoBarBottom);
  infoBar_ = ::CreateInfoBar(this, onTop ? placeholder : top, onTop ? bottom : placeholder, onTop,
                             [this] { DismissInfoBar(); });
  if (!infoBar_) frame_->AddStatusMessage(4, MissingControlText("BVHSettings", "Constructor"));
  // Fitted once, at the first show, with its minimum size from then on.
  BindFirstShowFit(this, {});
  InitializeTooltips();
}

// The callback captures this window, so a lookup must not outlive it; the methods here make a
// local one for each call.
ControlLookup BVHSettingsWindow::Lookup() {
  return ControlLookup(this, "BVHSettings", [this](int level, const wxString& text) {
    frame_->AddStatusMessage(level, text);
  });
}

void BVHSettingsWindow::DismissInfoBar() {
  if (infoBar_ && infoBar_->IsShown()) infoBar_->Dismiss();
}

void BVHSettingsWindow::ShowErrorMessage(const wxString& text) {
  ShowInfoMessage(infoBar_, this, text, wxICON_ERROR);
}

// Three cases end in kNone: no selection, a tree item without joint data, and a handle the model
// no longer contains. A caller that gets another value can pass it to model_.Joint.
JointItem BVHSettingsWindow::SelectedJoint(wxTreeCtrl& tree) const {
  const wxTreeItemId selected = tree.GetSelection();
  if (!selected.IsOk()) return BVHJointModel::kNone;
  const auto* data = dynamic_cast<const BvhJointData*>(tree.GetItemData(selected));
  if (!data || !model_.Contains(data->item())) return BVHJointModel::kNone;
  return data->item();
}

void BVHSettingsWindow::MirrorTree(wxTreeCtrl& tree) {
  // Deleting items and adding a root can raise selection events while tree and model disagree; the
  // flag makes OnTreeSelect ignore them.
  mirroring_ = true;
  tree.DeleteAllItems();
  treeItems_.clear();
  // Items() has to list a parent before its children, because treeItems_.at(parent) throws for a
  // parent not yet added. The tree control takes ownership of each BvhJointData and deletes it
  // with its item.
  for (const JointItem item : model_.Items()) {
    const wxString label = model_.Joint(item).name;
    const JointItem parent = model_.Parent(item);
    const wxTreeItemId id =
        parent == BVHJointModel::kNone
            ? tree.AddRoot(label, -1, -1, new BvhJointData(item))
            : tree.AppendItem(treeItems_.at(parent), label, -1, -1, new BvhJointData(item));
    treeItems_[item] = id;
  }
  tree.ExpandAll();
  mirroring_ = false;
}

// The selection event is suppressed, so LoadJoint is called directly and the fields are loaded
// once. An item missing from treeItems_ changes neither the selection nor the fields.
void BVHSettingsWindow::SelectJoint(wxTreeCtrl& tree, JointItem item) {
  const auto id = treeItems_.find(item);
  if (id == treeItems_.end()) return;
  mirroring_ = true;
  tree.SelectItem(id->second);
  tree.EnsureVisible(id->second);
  mirroring_ = false;
  LoadJoint(model_.Joint(item));
}

void BVHSettingsWindow::InitializeJointTree() {
  ControlLookup look = Lookup();
  auto* tree = look.Find<wxTreeCtrl>(bvh_layout::kTree);
  if (!look.Complete("InitializeJointTree")) return;
  auto& joints = frame_->GetSettings().bvhSettings.bvhJoints;
  // Stored at once: the settings hold the skeleton the dialog shows.
  if (joints.empty()) joints = BVHJointModel::DefaultSkeleton();
  // Replaces the working copy, so edits that were not applied are lost at this point.
  model_.Build(joints);
  MirrorTree(*tree);
}

void BVHSettingsWindow::OnShow(wxShowEvent& event) {
  // Skipped first, so that other handlers of the show event still get it, even when this one
  // returns early.
  event.Skip();
  if (!event.IsShown()) return;
  ControlLookup look = Lookup();
  auto* tree = look.Find<wxTreeCtrl>(bvh_layout::kTree);
  if (!look.Complete("OnShow")) return;
  // Rebuilding the model invalidates the old handle, so the selected joint is remembered by its
  // text and looked up again afterwards. With several equal joints the first is taken. If a joint
  // was renamed but not applied, its text is normally absent from the rebuilt model and the tree's
  // own selection is used instead.
  const JointItem selected = SelectedJoint(*tree);
  const std::wstring kept =
      selected == BVHJointModel::kNone ? std::wstring() : model_.Joint(selected).ToString();
  InitializeJointTree();
  const std::vector<JointItem> again =
      kept.empty() ? std::vector<JointItem>{} : model_.ItemsWithText(kept);
  if (!again.empty()) {
    SelectJoint(*tree, again.front());
    return;
  }
  // A single-selection tree control selects its new root by itself: the
  // fields then show that joint, as the selection says.
  const JointItem shown = SelectedJoint(*tree);
  if (shown != BVHJointModel::kNone) LoadJoint(model_.Joint(shown));
}

// Works from the event's item rather than the tree's current selection. The null tests cover an
// invalid item, a missing tree control and an item without joint data.
void BVHSettingsWindow::OnTreeSelect(wxTreeEvent& event) {
  if (mirroring_) return;
  const wxTreeItemId id = event.GetItem();
  auto* tree = FindLayoutControl<wxTreeCtrl>(this, bvh_layout::kTree);
  const auto* data =
      id.IsOk() && tree ? dynamic_cast<const BvhJointData*>(tree->GetItemData(id)) : nullptr;
  if (!data || !model_.Contains(data->item())) {
    frame_->AddStatusMessage(4, "BVHSettings: OnTreeSelect invalid selection");
    return;
  }
  LoadJoint(model_.Joint(data->item()));
}

void BVHSettingsWindow::LoadJoint(const velmora::BVHJoint& joint) {
  ControlLookup look = Lookup();
  auto* add = look.Find<wxButton>(bvh_layout::kAdd);
  auto* remove = look.Find<wxButton>(bvh_layout::kRemove);
  const std::array<wxTextCtrl*, 8> fields = BvhFindEditable(look);
  auto* parentID = look.Find<wxTextCtrl>(bvh_layout::kParentID);
  auto* childIndex = look.Find<wxTextCtrl>(bvh_layout::kChildIndex);
  if (!look.Complete("LoadJoint")) return;
  // The name and offset fields are not switched here; the node ID, the position and the two
  // buttons depend on the kind of joint.
  const BVHJointControls enabled = BVHJointModel::ControlsFor(joint);
  fields[1]->Enable(enabled.nodeID);
  for (int i = 5; i < 8; ++i) fields[i]->Enable(enabled.position);
  add->Enable(enabled.add);
  remove->Enable(enabled.remove);
  // ChangeValue matters here: SetValue would send a text event after the first field, and
  // OnTextChanged would then apply a mix of the new joint's name and the former joint's numbers.
  const BVHJointFields values = BVHJointModel::FieldsOf(joint);
  fields[0]->ChangeValue(values.name);
  fields[1]->ChangeValue(values.nodeID);
  for (int i = 0; i < 3; ++i) {
    fields[2 + i]->ChangeValue(values.offset[i]);
    fields[5 + i]->ChangeValue(values.position[i]);
  }
  parentID->ChangeValue(BVHJointModel::ParentIDText(joint));
  childIndex->ChangeValue(BVHJointModel::ChildIndexText(joint));
  // A fault still on display belongs to the fields just replaced.
  DismissInfoBar();
}

// Checks all eight fields together on each change. While there is a fault the model keeps its last
// accepted values and the fields keep the typed text; choosing another joint discards that text.
void BVHSettingsWindow::OnTextChanged() {
  ControlLookup look = Lookup();
  auto* tree = look.Find<wxTreeCtrl>(bvh_layout::kTree);
  const std::array<wxTextCtrl*, 8> fields = BvhFindEditable(look);
  if (!look.Complete("OnTextChanged")) return;
  const JointItem item = SelectedJoint(*tree);
  if (item == BVHJointModel::kNone) {
    frame_->AddStatusMessage(4, "BVHSettings: OnTextChanged invalid selection");
    return;
  }
  DismissInfoBar();
  const BVHJointFields values = BvhReadFields(fields);
  const wxString faults = model_.Check(item, values);
  if (!faults.empty()) {
    ShowErrorMessage(faults);
    return;
  }
  model_.Apply(item, values);
  // Updating the label in place avoids a rebuild, so the selection and the user's place in the
  // text field are kept.
  tree->SetItemText(treeItems_.at(item), model_.Joint(item).name);
}

void BVHSettingsWindow::OnAddJoint(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* tree = look.Find<wxTreeCtrl>(bvh_layout::kTree);
  if (!look.Complete("OnAddJoint")) return;
  const JointItem item = SelectedJoint(*tree);
  // An end site cannot take children. The test is repeated here although LoadJoint already sets
  // the Add button's state.
  if (item == BVHJointModel::kNone || model_.Joint(item).IsEndSite()) {
    frame_->AddStatusMessage(4, "BVHSettings: OnAddJoint invalid selection");
    return;
  }
  // The model changes first and the tree is rebuilt from it, so the new joint has an entry in
  // treeItems_ by the time SelectJoint looks for it.
  const BVHJointModel::Added added = model_.Add(item);
  MirrorTree(*tree);
  SelectJoint(*tree, added.joint);
}

void BVHSettingsWindow::OnRemoveJoint(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* tree = look.Find<wxTreeCtrl>(bvh_layout::kTree);
  if (!look.Complete("OnRemoveJoint")) return;
  const JointItem item = SelectedJoint(*tree);
  if (item == BVHJointModel::kNone || !model_.Joint(item).IsJoint()) {
    frame_->AddStatusMessage(4, "BVHSettings: OnRemoveJoint invalid selection");
    return;
  }
  // Remove returns the parent, which becomes the new selection; `item` must not be used after this
  // call.
  const JointItem parent = model_.Remove(item);
  MirrorTree(*tree);
  SelectJoint(*tree, parent);
}

void BVHSettingsWindow::OnButtonApply(wxCommandEvent&) {
  // Replaces the whole list in the settings. Typed values reach the model only after passing
  // Check, so text still at fault is not included.
  frame_->GetSettings().bvhSettings.bvhJoints = model_.Joints();
  Hide();
}

// Leaves the model as it is; the next show rebuilds it from the settings and so drops what was not
// applied.
void BVHSettingsWindow::OnButtonClose() {
  DismissInfoBar();
  Hide();
}

void BVHSettingsWindow::InitializeTooltips() {
  ControlLookup look = Lookup();
  // Controls are collected first and tooltips set afterwards, so one missing control means that
  // none gets a tooltip.
  std::vector<std::pair<wxWindow*, const char*>> tips;
  for (const auto& tip : bvh_layout::kTooltips)
    tips.emplace_back(look.Find<wxWindow>(tip.control), tip.text);
  if (!look.Complete("InitializeTooltips")) return;
  for (const auto& [window, text] : tips) window->SetToolTip(text);
}
