// The BVH skeleton editor's working copy without a window: the joints of the
// stored list placed in a tree (each joint under the joint whose nodeID is
// its parentID, siblings by childIndex), and the edits the dialog makes on
// it: adding a joint (it takes over its parent's End Site or gets a new one),
// removing a joint with its subtree (its End Site moves up when it had no
// other child), and field edits that are checked first and carry a changed
// node ID on to the children.
//
// Items are numbers handed out by the model; the dialog's tree control
// mirrors them. Two joints never share an item, and a stored list whose links
// loop (a duplicated node ID) is placed with each joint once.
//
// Window-free.
#pragma once

#include <wx/string.h>

#include <map>
#include <string>
#include <vector>

#include "dll/LogSettings.h"

// The editable fields as the dialog's text controls hold them.
struct BVHJointFields {
  wxString name;
  wxString nodeID;
  wxString offset[3];
  wxString position[3];
};

// Which controls a joint's kind leaves enabled (the name and the offsets
// always are).
struct BVHJointControls {
  bool nodeID = false;
  bool position = false;
  bool add = false;
  bool remove = false;
};

class BVHJointModel {
public:
  using Item = int;
  static constexpr Item kNone = -1;

  // The nine-joint skeleton a settings record without joints starts with.
  static std::vector<velmora::BVHJoint> DefaultSkeleton();
  static BVHJointControls ControlsFor(const velmora::BVHJoint& joint);
  // The fields of a joint: node ID, parent ID and child index as unsigned
  // numbers, the six coordinates in their shortest form.
  static BVHJointFields FieldsOf(const velmora::BVHJoint& joint);
  static wxString ParentIDText(const velmora::BVHJoint& joint);
  static wxString ChildIndexText(const velmora::BVHJoint& joint);

  // Forgets every item and places the list's first root (an empty joint
  // without one) with everything below it.
  void Build(const std::vector<velmora::BVHJoint>& list);

  Item Root() const { return root_; }
  bool Contains(Item item) const { return nodes_.count(item) != 0; }
  const velmora::BVHJoint& Joint(Item item) const { return nodes_.at(item).joint; }
  Item Parent(Item item) const { return nodes_.at(item).parent; }
  const std::vector<Item>& Children(Item item) const { return nodes_.at(item).children; }
  // All items below one, each followed at once by its own descendants.
  std::vector<Item> Descendants(Item item) const;
  // Every item, the root first, in the same order.
  std::vector<Item> Items() const;
  // The joints of Items(), End Sites included: the list "Apply" stores.
  std::vector<velmora::BVHJoint> Joints() const;
  // The items whose joint has this text form.
  std::vector<Item> ItemsWithText(const std::wstring& text) const;

  struct Added {
    Item joint = kNone;
    Item endSite = kNone;
  };
  // A new joint under `parent` (not an End Site) named "Joint<n>" with the
  // smallest free number and node ID, one index past its siblings' highest;
  // the parent's End Site moves under it, or it gets a new one.
  Added Add(Item parent);
  // Removes an ordinary joint with its subtree; a parent left without
  // children gets an End Site (the removed joint's own, when that was all it
  // had). Returns the parent.
  Item Remove(Item item);

  // The faults of the fields for that joint, one line each ("...!\n"), in
  // the order the dialog shows them; empty when the fields may be applied.
  wxString Check(Item item, const BVHJointFields& fields) const;
  // Stores checked fields; the children of the joint follow a changed node
  // ID.
  void Apply(Item item, const BVHJointFields& fields);

private:
  struct Node {
    velmora::BVHJoint joint;
    Item parent = kNone;
    std::vector<Item> children;
  };

  Item Insert(const velmora::BVHJoint& joint, Item parent);

  std::map<Item, Node> nodes_;
  Item root_ = kNone;
  Item next_ = 0;
};
