/*
 * Keeps a skeleton as a map from item numbers to nodes, where the tree links between items run
 * beside the node IDs and parent IDs stored in the joints, and edits must keep the two in step.
 * Build turns a flat list into that tree, and Joints flattens it again, depth first. Add and
 * Remove move or create End Sites so that the branch they touch still ends in one. Field texts
 * pass through Check, which Apply runs again before it changes a joint. The non-static methods
 * share nodes_, root_ and next_, so Build has to come first.
 */
#include "wx/exportsettings/BVHJointModel.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <stdexcept>
#include <utility>

using velmora::BVHJoint;

namespace {

// Torso with an arm of three joints on each side, in the settings' text form.
constexpr const wchar_t* kDefaultSkeleton =
    L"LogWriterBVHSettings"
    L" --BVHJoint=\"BVHJoint --name='Torso' --nodeID=1 --parentID=0 --childIndex=0"
    L" --offsetX=0 --offsetY=0 --offsetZ=0 --posX=0 --posY=100 --posZ=0\""
    L" --BVHJoint=\"BVHJoint --name='Left Upper Arm' --nodeID=3 --parentID=1 --childIndex=0"
    L" --offsetX=0 --offsetY=0 --offsetZ=10 --posX=0 --posY=0 --posZ=0\""
    L" --BVHJoint=\"BVHJoint --name='Left Forearm' --nodeID=2 --parentID=3 --childIndex=0"
    L" --offsetX=40 --offsetY=0 --offsetZ=0 --posX=0 --posY=0 --posZ=0\""
    L" --BVHJoint=\"BVHJoint --name='Left Hand' --nodeID=4 --parentID=2 --childIndex=0"
    L" --offsetX=30 --offsetY=0 --offsetZ=0 --posX=0 --posY=0 --posZ=0\""
    L" --BVHJoint=\"BVHJoint --name='End Site' --nodeID=0 --parentID=4 --childIndex=0"
    L" --offsetX=10 --offsetY=0 --offsetZ=0 --posX=0 --posY=0 --posZ=0\""
    L" --BVHJoint=\"BVHJoint --name='Right Upper Arm' --nodeID=7 --parentID=1 --childIndex=1"
    L" --offsetX=0 --offsetY=0 --offsetZ=-10 --posX=0 --posY=0 --posZ=0\""
    L" --BVHJoint=\"BVHJoint --name='Right Forearm' --nodeID=6 --parentID=7 --childIndex=0"
    L" --offsetX=40 --offsetY=0 --offsetZ=0 --posX=0 --posY=0 --posZ=0\""
    L" --BVHJoint=\"BVHJoint --name='Right Hand' --nodeID=5 --parentID=6 --childIndex=0"
    L" --offsetX=30 --offsetY=0 --offsetZ=0 --posX=0 --posY=0 --posZ=0\""
    L" --BVHJoint=\"BVHJoint --name='End Site' --nodeID=0 --parentID=5 --childIndex=0"
    L" --offsetX=10 --offsetY=0 --offsetZ=0 --posX=0 --posY=0 --posZ=0\"";

// Shows six significant digits: 0.1234567 becomes 0.123457, and applying the shown text stores the
// rounded number.
wxString Number(double value) { return wxString::Format("%lg", value); }

BVHJoint NewEndSite(uint32_t parentID) { return BVHJoint(L"End Site", 0, parentID, 0); }

// A copy of an End Site that keeps its name, offset and position.
BVHJoint MovedEndSite(const BVHJoint& endSite, uint32_t parentID) {
  // Starting from a new End Site leaves the old parent ID and child index behind.
  BVHJoint moved = NewEndSite(parentID);
  moved.name = endSite.name;
  moved.SetOffset(endSite.offsetX, endSite.offsetY, endSite.offsetZ);
  moved.SetPosition(endSite.posX, endSite.posY, endSite.posZ);
  return moved;
}

}  // namespace

std::vector<BVHJoint> BVHJointModel::DefaultSkeleton() {
  return velmora::LogWriterBVHSettings(kDefaultSkeleton).bvhJoints;
}

BVHJointControls BVHJointModel::ControlsFor(const BVHJoint& joint) {
  // The two button flags match the guards of the edits: Add throws for an End Site, and Remove for
  // whatever is not an ordinary joint, the root included.
  BVHJointControls controls;
  controls.nodeID = !joint.IsEndSite();
  controls.position = joint.IsRoot();
  controls.add = !joint.IsEndSite();
  controls.remove = joint.IsJoint();
  return controls;
}

BVHJointFields BVHJointModel::FieldsOf(const BVHJoint& joint) {
  BVHJointFields fields;
  fields.name = joint.name;
  fields.nodeID = wxString::Format("%u", joint.nodeID);
  fields.offset[0] = Number(joint.offsetX);
  fields.offset[1] = Number(joint.offsetY);
  fields.offset[2] = Number(joint.offsetZ);
  fields.position[0] = Number(joint.posX);
  fields.position[1] = Number(joint.posY);
  fields.position[2] = Number(joint.posZ);
  return fields;
}

wxString BVHJointModel::ParentIDText(const BVHJoint& joint) {
  return wxString::Format("%u", joint.parentID);
}

wxString BVHJointModel::ChildIndexText(const BVHJoint& joint) {
  return wxString::Format("%u", joint.childIndex);
}

BVHJointModel::Item BVHJointModel::Insert(const BVHJoint& joint, Item parent) {
  // Numbers only count up between two Builds, so a removed joint's item is not handed out again
  // and Contains reports it as gone.
  const Item item = next_++;
  nodes_[item] = Node{joint, parent, {}};
  if (parent != kNone) nodes_.at(parent).children.push_back(item);
  return item;
}

void BVHJointModel::Build(const std::vector<BVHJoint>& list) {
  nodes_.clear();
  // Numbering restarts here, so an item kept from before a Build may name a different joint
  // afterwards and must be dropped.
  next_ = 0;
  // Each joint of the list is placed once: a list whose links loop back (two
  // joints with one node ID) would otherwise place a subtree under itself
  // without end.
  std::vector<bool> placed(list.size(), false);
  const auto first =
      std::find_if(list.begin(), list.end(), [](const BVHJoint& j) { return j.IsRoot(); });
  // Without a root in the list, this default joint becomes the root and its node ID decides which
  // entries hang below it. Entries that no chain of parent IDs connects to the root are left out
  // of the tree.
  BVHJoint rootJoint;
  if (first != list.end()) {
    rootJoint = *first;
    placed[static_cast<size_t>(first - list.begin())] = true;
  }
  root_ = Insert(rootJoint, kNone);
  // Depth first with a stack of its own, so a long chain does not nest calls.
  std::vector<Item> pending{root_};
  // With the default skeleton, Torso gets item 0 and the upper arms 1 and 2. The left branch then
  // takes 3 to 5 and the right one 6 to 8, so siblings are numbered before anything below them.
  // When two joints share a node ID, the one taken from the stack first gets the children.
  while (!pending.empty()) {
    const Item item = pending.back();
    pending.pop_back();
    const uint32_t nodeID = nodes_.at(item).joint.nodeID;
    std::vector<size_t> children;
    for (size_t i = 0; i < list.size(); ++i)
      if (!placed[i] && list[i].parentID == nodeID) children.push_back(i);
    // Equal indexes keep the list's order.
    std::stable_sort(children.begin(), children.end(),
                     [&](size_t a, size_t b) { return list[a].childIndex < list[b].childIndex; });
    std::vector<Item> joints;
    for (const size_t i : children) {
      placed[i] = true;
      const Item child = Insert(list[i], item);
      // End Sites are placed but not searched below: their node ID is 0, which would pick up
      // entries whose parent ID is 0, such as a second root.
      if (list[i].IsJoint()) joints.push_back(child);
    }
    // Pushed in reverse so that the first sibling is on top and its branch is finished before the
    // next one.
    pending.insert(pending.end(), joints.rbegin(), joints.rend());
  }
}

std::vector<BVHJointModel::Item> BVHJointModel::Descendants(Item item) const {
  std::vector<Item> found;
  // The same reversed stack gives each child followed by its own branch. For the default skeleton,
  // Descendants(0) returns 1, 3, 4, 5, 2, 6, 7, 8, which shows that item numbers do not give the
  // display order.
  std::vector<Item> pending(nodes_.at(item).children.rbegin(), nodes_.at(item).children.rend());
  while (!pending.empty()) {
    const Item next = pending.back();
    pending.pop_back();
    found.push_back(next);
    const auto& children = nodes_.at(next).children;
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return found;
}

std::vector<BVHJointModel::Item> BVHJointModel::Items() const {
  // Before the first Build there is no root, and the result is empty instead of an exception from
  // at().
  if (root_ == kNone || !Contains(root_)) return {};
  std::vector<Item> items{root_};
  const std::vector<Item> below = Descendants(root_);
  items.insert(items.end(), below.begin(), below.end());
  return items;
}

std::vector<BVHJoint> BVHJointModel::Joints() const {
  std::vector<BVHJoint> joints;
  for (const Item item : Items()) joints.push_back(Joint(item));
  return joints;
}

std::vector<BVHJointModel::Item> BVHJointModel::ItemsWithText(const std::wstring& text) const {
  std::vector<Item> found;
  for (const Item item : Items())
    if (Joint(item).ToString() == text) found.push_back(item);
  return found;
}

BVHJointModel::Added BVHJointModel::Add(Item parent) {
  // This reference stays valid through the inserts and the erase below, because a std::map does
  // not move its other elements.
  const BVHJoint& parentJoint = Joint(parent);
  if (parentJoint.IsEndSite()) throw std::invalid_argument("An End Site takes no joint");
  std::set<std::wstring> names;
  std::set<uint32_t> nodeIDs;
  // Names and IDs are collected from the whole tree, not just the siblings. In the default
  // skeleton no name is "Joint1" and the node IDs 1 to 7 are taken, so the first added joint is
  // "Joint1" with node ID 8; under Torso, whose children have indexes 0 and 1, it gets child index
  // 2.
  for (const auto& [item, node] : nodes_) {
    names.insert(node.joint.name);
    nodeIDs.insert(node.joint.nodeID);
  }
  uint32_t number = 1;
  while (names.count(wxString::Format("Joint%u", number).ToStdWstring())) ++number;
  uint32_t nodeID = 1;
  while (nodeIDs.count(nodeID)) ++nodeID;

  // One past the highest index of the ordinary siblings, so the indexes stay
  // distinct after a sibling was removed.
  uint32_t childIndex = 0;
  Item endSite = kNone;
  for (const Item child : Children(parent)) {
    const BVHJoint& sibling = Joint(child);
    if (sibling.IsEndSite()) {
      // Only the first End Site moves; a further one stays with the parent.
      if (endSite == kNone) endSite = child;
    } else {
      childIndex = std::max(childIndex, sibling.childIndex + 1);
    }
  }
  BVHJoint joint(wxString::Format("Joint%u", number).ToStdWstring(), nodeID, parentJoint.nodeID,
                 childIndex);
  BVHJoint end = NewEndSite(nodeID);
  if (endSite != kNone) {
    // The copy must be made before the erase below destroys the original. The moved End Site comes
    // back under a new item number, returned in Added.
    end = MovedEndSite(Joint(endSite), nodeID);
    auto& siblings = nodes_.at(parent).children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), endSite));
    nodes_.erase(endSite);
  }
  Added added;
  added.joint = Insert(joint, parent);
  added.endSite = Insert(end, added.joint);
  return added;
}

BVHJointModel::Item BVHJointModel::Remove(Item item) {
  if (!Joint(item).IsJoint()) throw std::invalid_argument("Only an ordinary joint is removed");
  const Item parent = Parent(item);
  const std::vector<Item> below = Descendants(item);
  const uint32_t parentID = Joint(parent).nodeID;
  // Prepared while the subtree still exists, since the erases below destroy the End Site it
  // copies. Two or more items below mean a longer branch, whose End Site is not kept.
  const BVHJoint prepared = below.size() == 1 && Joint(below[0]).IsEndSite()
                                ? MovedEndSite(Joint(below[0]), parentID)
                                : NewEndSite(parentID);
  for (const Item gone : below) nodes_.erase(gone);
  nodes_.erase(item);
  auto& siblings = nodes_.at(parent).children;
  siblings.erase(std::find(siblings.begin(), siblings.end(), item));
  // Removing Left Hand leaves Left Forearm childless, so the hand's End Site, X offset 10
  // included, moves there. Removing Left Upper Arm adds nothing, because Torso still has its right
  // arm. Remaining siblings keep their child indexes.
  if (siblings.empty()) Insert(prepared, parent);
  return parent;
}

namespace {

// ToCDouble succeeds only if the whole text is a number with a decimal point, so an empty text,
// "1,5" and "10cm" are refused.
bool ReadNumber(const wxString& text, double& value) { return text.ToCDouble(&value); }

}  // namespace

wxString BVHJointModel::Check(Item item, const BVHJointFields& fields) const {
  wxString faults;
  const bool nameFault = fields.name.empty();
  if (nameFault) faults += "Invalid (empty) name!\n";
  long long id = 0;
  // Reading into 64 bits lets a number too large for a node ID be refused instead of wrapped:
  // 4294967295 passes, 4294967296 does not.
  const bool idRead = fields.nodeID.ToLongLong(&id, 10) &&
                      id >= std::numeric_limits<int32_t>::min() &&
                      id <= std::numeric_limits<uint32_t>::max();
  bool idFault = !idRead;
  if (idFault) faults += "Invalid node ID!\n";
  static const char* const kOffsets[] = {"Invalid X offset!\n", "Invalid Y offset!\n",
                                         "Invalid Z offset!\n"};
  static const char* const kPositions[] = {"Invalid X position!\n", "Invalid Y position!\n",
                                           "Invalid Z position!\n"};
  double ignored = 0;
  for (int i = 0; i < 3; ++i)
    if (!ReadNumber(fields.offset[i], ignored)) faults += kOffsets[i];
  for (int i = 0; i < 3; ++i)
    if (!ReadNumber(fields.position[i], ignored)) faults += kPositions[i];

  // An End Site's name is free and its node ID is always 0.
  if (Joint(item).IsEndSite()) return faults;
  // The flags limit the output to one line per kind of fault, naming the first match in tree
  // order. End Sites take part in the name comparison, so an ordinary joint cannot be called "End
  // Site" while another item bears that name.
  bool duplicateName = false;
  for (const Item other : Items()) {
    if (other == item) continue;
    const BVHJoint& joint = Joint(other);
    if (!nameFault && !duplicateName && joint.name == fields.name.ToStdWstring()) {
      faults += wxString::Format("Duplicate name (same as '%s')!\n", wxString(joint.name));
      duplicateName = true;
    }
    if (!idFault) {
      if (id < 1) {
        faults += "Invalid node ID!\n";
        idFault = true;
      } else if (static_cast<uint32_t>(id) == joint.nodeID) {
        faults += wxString::Format("Duplicate node ID (same as '%s')!\n", wxString(joint.name));
        idFault = true;
      }
    }
  }
  return faults;
}

void BVHJointModel::Apply(Item item, const BVHJointFields& fields) {
  // Checked before anything is written, so a throw leaves the joint as it was and the conversions
  // below need no test of their own.
  if (!Check(item, fields).empty()) throw std::invalid_argument("The fields hold faults");
  BVHJoint& joint = nodes_.at(item).joint;
  const uint32_t oldID = joint.nodeID;
  long long id = 0;
  fields.nodeID.ToLongLong(&id, 10);
  double offset[3] = {};
  double position[3] = {};
  for (int i = 0; i < 3; ++i) {
    ReadNumber(fields.offset[i], offset[i]);
    ReadNumber(fields.position[i], position[i]);
  }
  joint.name = fields.name.ToStdWstring();
  joint.nodeID = static_cast<uint32_t>(id);
  joint.SetOffset(offset[0], offset[1], offset[2]);
  joint.SetPosition(position[0], position[1], position[2]);
  const uint32_t newID = joint.nodeID;
  if (oldID == newID) return;
  // The tree links are items and stay as they are, but the stored parent IDs must follow, or a
  // later Build from Joints() would lose the branch. Changing Left Hand from 4 to 9 sets its End
  // Site's parent ID to 9.
  for (auto& [other, node] : nodes_)
    if (other != item && node.joint.parentID == oldID) node.joint.parentID = newID;
}
