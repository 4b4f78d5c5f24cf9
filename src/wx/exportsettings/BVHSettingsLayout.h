// The BVH export settings dialog's layout contract: the controls it looks up
// in the layout object "BVHsettings" of "VelmoraStudio.xrc".
#pragma once

#include <array>
#include <string_view>

#include "wx/common/XrcControl.h"

namespace bvh_settings_layout {

inline constexpr std::string_view kLayoutFile = "VelmoraStudio.xrc";
// The same name appears as the dialog's own name in kDialog and as the third value of the other
// controls, so renaming the layout object means changing all of them together.
inline constexpr const char* kObject = "BVHsettings";

inline constexpr XrcControl kDialog{"BVHsettings", "wxDialog", "", true};
inline constexpr XrcControl kTree{"bvh_settings_tree", "wxTreeCtrl", "BVHsettings"};
inline constexpr XrcControl kName{"bvh_settings_name", "wxTextCtrl", "BVHsettings"};
inline constexpr XrcControl kNodeID{"bvh_settings_nodeid", "wxTextCtrl", "BVHsettings"};
inline constexpr XrcControl kOffsetX{"bvh_settings_offset_x", "wxTextCtrl", "BVHsettings"};
inline constexpr XrcControl kOffsetY{"bvh_settings_offset_y", "wxTextCtrl", "BVHsettings"};
inline constexpr XrcControl kOffsetZ{"bvh_settings_offset_z", "wxTextCtrl", "BVHsettings"};
inline constexpr XrcControl kPositionX{"bvh_settings_position_x", "wxTextCtrl", "BVHsettings"};
inline constexpr XrcControl kPositionY{"bvh_settings_position_y", "wxTextCtrl", "BVHsettings"};
inline constexpr XrcControl kPositionZ{"bvh_settings_position_z", "wxTextCtrl", "BVHsettings"};
// The parent ID and child index are text controls too, but they are missing from kEditable and
// BVHJointFields has no place for them: BVHJointModel sets them through the structure of the tree,
// not from typed text.
inline constexpr XrcControl kParentID{"bvh_settings_parentid", "wxTextCtrl", "BVHsettings"};
inline constexpr XrcControl kChildIndex{"bvh_settings_childindex", "wxTextCtrl", "BVHsettings"};
// This constant and kChildIndexText name static texts of the layout. The model's functions
// ParentIDText and ChildIndexText are something else: they return the numbers as text.
inline constexpr XrcControl kParentIDText{"bvh_settings_parentid_text", "wxStaticText",
                                          "BVHsettings"};
inline constexpr XrcControl kChildIndexText{"bvh_settings_childindex_text", "wxStaticText",
                                            "BVHsettings"};
inline constexpr XrcControl kAdd{"bvh_settings_add", "wxButton", "BVHsettings"};
inline constexpr XrcControl kRemove{"bvh_settings_remove", "wxButton", "BVHsettings"};
inline constexpr XrcControl kApply{"bvh_settings_apply", "wxButton", "BVHsettings"};
inline constexpr XrcControl kClose{"bvh_settings_close", "wxButton", "BVHsettings"};
inline constexpr XrcControl kInfoBarTop{"bvh_settings_infobar_placeholder_top", "wxStaticText",
                                        "BVHsettings"};
inline constexpr XrcControl kInfoBarBottom{"bvh_settings_infobar_placeholder_bottom",
                                           "wxStaticText", "BVHsettings"};

// Holds each control constant declared above. The array's size is deduced from the list, so the
// compiler does not notice a constant that was left out; a new control has to be added here by
// hand.
inline constexpr std::array kControls{
    kDialog,    kTree,      kName,      kNodeID,   kOffsetX,    kOffsetY,      kOffsetZ,
    kPositionX, kPositionY, kPositionZ, kParentID, kChildIndex, kParentIDText, kChildIndexText,
    kAdd,       kRemove,    kApply,     kClose,    kInfoBarTop, kInfoBarBottom};

// The eight fields the user edits, in the order of BVHJointFields: name,
// node ID, the offsets, the positions.
inline constexpr std::array kEditable{kName,    kNodeID,    kOffsetX,   kOffsetY,
                                      kOffsetZ, kPositionX, kPositionY, kPositionZ};

// The text points to a string literal, which lives as long as the program and must not be freed.
struct Tooltip {
  XrcControl control;
  const char* text;
};
// The dialog, the tree, the two static texts and the two info bar placeholders have no entry. The
// texts for adding and removing describe BVHJointModel::Add and Remove, so a change to how those
// treat the End Site needs a change here. In the model, a removed joint's End Site reaches the
// parent only when the parent has no other child left.
inline constexpr Tooltip kTooltips[] = {
    {kName, "The unique name of the joint."},
    {kNodeID, "The unique node ID of the sensor node for this joint."},
    {kOffsetX, "The X-offset to the previous joint."},
    {kOffsetY, "The Y-offset to the previous joint."},
    {kOffsetZ, "The Z-offset to the previous joint."},
    {kPositionX, "The X-position of the joint."},
    {kPositionY, "The Y-position of the joint."},
    {kPositionZ, "The Z-position of the joint."},
    {kParentID, "The node ID of the parent joint."},
    {kChildIndex, "The 0-based index in the parent joint."},
    {kAdd,
     "Add a new joint as child of the currently selected joint.\nIf the selected joint has no "
     "children, the new joint will take over the 'End Site'. Otherwise a new 'End Site' is "
     "added."},
    {kRemove,
     "Remove the selected joint and all of its children.\nIf the joint has no children (except "
     "the 'End Site'), the 'End Site' is moved to the parent-joint."},
    {kApply, "Apply the modified settings and close the dialog."},
    {kClose, "Discard the modified settings and close the dialog."},
};

}  // namespace bvh_settings_layout
