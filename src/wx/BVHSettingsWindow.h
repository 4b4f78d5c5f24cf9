// The modeless BVH export settings dialog: the skeleton the BVH writer uses,
// a tree of joints each driven by one node, edited as a working copy
// (BVHJointModel) that the tree control mirrors. Every show rebuilds the
// copy from the settings record's "bvhSettings" (an empty list becomes the
// default skeleton, stored at once); Apply writes it back; field edits are
// checked as they are typed, their faults shown in the info bar.
//
// The layout object "BVHsettings" gives the window; the main window owns it
// (made at start-up); closing only hides it. GUI thread only.
#pragma once

#include <wx/dialog.h>
#include <wx/treebase.h>

#include <map>
#include <memory>

#include "wx/BVHSettings.h"
#include "wx/VelmoraStudioFrames.h"
#include "wx/exportsettings/BVHJointModel.h"
#include "wx/exportsettings/ExportSettingsFrame.h"

class ControlLookup;
class wxInfoBarGeneric;
class wxShowEvent;
class wxTreeCtrl;
class wxTreeEvent;

class BVHSettingsWindow : public wxDialog, public BVHSettings {
public:
  explicit BVHSettingsWindow(std::unique_ptr<ExportSettingsFrame> frame);
  explicit BVHSettingsWindow(VelmoraStudio* window)
      : BVHSettingsWindow(MainWindowExportSettingsFrame(window)) {}

  // The working copy the tree shows.
  const BVHJointModel& Joints() const { return model_; }
  wxInfoBarGeneric* GetInfoBar() const { return infoBar_; }

private:
  ControlLookup Lookup();
  // The model's item of the tree's selection; kNone without one.
  BVHJointModel::Item SelectedJoint(wxTreeCtrl& tree) const;
  // Rebuilds the tree control from the model, everything expanded.
  void MirrorTree(wxTreeCtrl& tree);
  // Selects the item and loads its joint into the fields.
  void SelectJoint(wxTreeCtrl& tree, BVHJointModel::Item item);
  void LoadJoint(const velmora::BVHJoint& joint);
  void InitializeJointTree();
  void InitializeTooltips();
  void ShowErrorMessage(const wxString& text);
  void DismissInfoBar();

  void OnShow(wxShowEvent& event);
  void OnTreeSelect(wxTreeEvent& event);
  void OnTextChanged();
  void OnAddJoint(wxCommandEvent& event);
  void OnRemoveJoint(wxCommandEvent& event);
  void OnButtonApply(wxCommandEvent& event);
  void OnButtonClose();

  std::unique_ptr<ExportSettingsFrame> frame_;
  BVHJointModel model_;
  std::map<BVHJointModel::Item, wxTreeItemId> treeItems_;
  wxInfoBarGeneric* infoBar_ = nullptr;
  // Set while the tree is rebuilt or selected from code: its own selection
  // events then load nothing.
  bool mirroring_ = false;
};
