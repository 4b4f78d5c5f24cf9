// The BVH skeleton editor's working copy: the default skeleton, adding and
// removing joints with their End Sites, the field checks with their messages,
// node IDs carried on to the children, and stored lists whose links loop.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "wx/exportsettings/BVHJointModel.h"

namespace velmora::bvh_joint_model_test {

using Item = BVHJointModel::Item;

// Each test starts from a freshly built default skeleton. The helpers look joints up by name and
// render the tree as text, so tests need not know item handles.
class BVHJointModelTest : public ::testing::Test {
protected:
  void SetUp() override { model.Build(BVHJointModel::DefaultSkeleton()); }

  // Returns the first match in the order of Items(), so it suits unique names and not "End Site",
  // which several joints share. A missing name records a failure and returns kNone, and the test
  // goes on with that.
  Item Find(const std::wstring& name) const {
    for (const Item item : model.Items())
      if (model.Joint(item).name == name) return item;
    ADD_FAILURE() << "no joint " << wxString(name);
    return BVHJointModel::kNone;
  }
  std::vector<std::wstring> ChildNames(Item item) const {
    std::vector<std::wstring> names;
    for (const Item child : model.Children(item)) names.push_back(model.Joint(child).name);
    return names;
  }
  // The tree as "name(children...)".
  std::wstring Shape(Item item) const {
    // Recurses through the children, so a parent with two leaves gives "A(B,C)" and a leaf just
    // its name. It ends only because the tree has no loops.
    std::wstring text = model.Joint(item).name;
    if (model.Children(item).empty()) return text;
    text += L"(";
    bool first = true;
    for (const Item child : model.Children(item)) {
      if (!first) text += L",";
      first = false;
      text += Shape(child);
    }
    return text + L")";
  }
  // Every joint of the model a chain ends in one End Site and the sibling
  // indexes differ.
  void ExpectInvariants() const {
    // Meant to be called after each edit. It also checks that the parent ID stored in a child
    // agrees with the node ID of the joint it hangs under, two records of one link that an edit
    // can put out of step.
    for (const Item item : model.Items()) {
      const BVHJoint& joint = model.Joint(item);
      const auto& children = model.Children(item);
      // An End Site closes a chain, so it may have no children, and the rules below do not apply
      // to it.
      if (joint.IsEndSite()) {
        EXPECT_TRUE(children.empty()) << wxString(joint.name);
        continue;
      }
      size_t endSites = 0;
      size_t ordinary = 0;
      std::set<uint32_t> indexes;
      for (const Item child : children) {
        const BVHJoint& c = model.Joint(child);
        EXPECT_EQ(c.parentID, joint.nodeID) << wxString(c.name);
        if (c.IsEndSite()) {
          ++endSites;
        } else {
          ++ordinary;
          // Inserting fails for an index already seen, which is how two siblings with the same
          // index are caught.
          EXPECT_TRUE(indexes.insert(c.childIndex).second) << wxString(c.name);
        }
      }
      // A joint without ordinary children needs exactly one End Site, and a joint with some must
      // have none. So adding the first child has to take the End Site away, and removing the last
      // has to bring one back.
      EXPECT_EQ(endSites, ordinary == 0 ? 1u : 0u) << wxString(joint.name);
    }
  }
  // Gives the texts the editor would show for a joint, ready for a test to change one of them.
  BVHJointFields Fields(const std::wstring& name) const {
    return BVHJointModel::FieldsOf(model.Joint(Find(name)));
  }

  BVHJointModel model;
};

TEST_F(BVHJointModelTest, TheDefaultSkeletonIsTorsoWithTwoArms) {
  EXPECT_EQ(Shape(model.Root()),
            L"Torso(Left Upper Arm(Left Forearm(Left Hand(End Site))),Right Upper Arm(Right "
            L"Forearm(Right Hand(End Site))))");
  const BVHJoint& torso = model.Joint(model.Root());
  EXPECT_EQ(torso.nodeID, 1u);
  EXPECT_DOUBLE_EQ(torso.posY, 100);
  EXPECT_DOUBLE_EQ(model.Joint(Find(L"Right Upper Arm")).offsetZ, -10);
  EXPECT_EQ(model.Joint(Find(L"Right Upper Arm")).childIndex, 1u);
  // The torso, three joints in each arm and an End Site for each arm make nine.
  EXPECT_EQ(model.Joints().size(), 9u);
  EXPECT_EQ(BVHJointModel::FieldsOf(torso).position[1], "100");
  ExpectInvariants();
}

TEST_F(BVHJointModelTest, TheKindOfAJointSetsItsControls) {
  // The root can be moved but not removed, and any other ordinary joint the reverse; both can take
  // children.
  const struct {
    const wchar_t* name;
    bool nodeID, position, add, remove;
  } cases[] = {{L"Torso", true, true, true, false}, {L"Left Hand", true, false, true, true}};
  for (const auto& c : cases) {
    const BVHJointControls controls = BVHJointModel::ControlsFor(model.Joint(Find(c.name)));
    EXPECT_EQ(controls.nodeID, c.nodeID);
    EXPECT_EQ(controls.position, c.position);
    EXPECT_EQ(controls.add, c.add);
    EXPECT_EQ(controls.remove, c.remove);
  }
  const Item endSite = model.Children(Find(L"Left Hand"))[0];
  const BVHJointControls end = BVHJointModel::ControlsFor(model.Joint(endSite));
  // Nothing is offered for an End Site: it has no ID of its own to edit and cannot be added to or
  // removed.
  EXPECT_FALSE(end.nodeID || end.position || end.add || end.remove);
}

TEST_F(BVHJointModelTest, AJointUnderLeftHandTakesOverItsEndSite) {
  const Item hand = Find(L"Left Hand");
  // The result names both the new joint and the End Site that now closes it.
  const BVHJointModel::Added added = model.Add(hand);
  const BVHJoint& joint = model.Joint(added.joint);
  EXPECT_EQ(joint.name, L"Joint1");
  // The default skeleton uses IDs up to 7, so the new joint gets 8.
  EXPECT_EQ(joint.nodeID, 8u);
  EXPECT_EQ(joint.parentID, 4u);
  EXPECT_EQ(joint.childIndex, 0u);
  EXPECT_EQ(ChildNames(hand), std::vector<std::wstring>{L"Joint1"});
  const BVHJoint& end = model.Joint(added.endSite);
  EXPECT_EQ(end.name, L"End Site");
  EXPECT_EQ(end.parentID, 8u);
  // The 10 is the offset the End Site had under Left Hand. It was moved, not made anew, and its
  // parent ID was rewritten from 4 to 8.
  EXPECT_DOUBLE_EQ(end.offsetX, 10);
  // Nine joints become ten, not eleven, because the End Site was reused.
  EXPECT_EQ(model.Joints().size(), 10u);
  // The next takes the next free name and node ID.
  const BVHJoint& second = model.Joint(model.Add(added.joint).joint);
  EXPECT_EQ(second.name, L"Joint2");
  EXPECT_EQ(second.nodeID, 9u);
  ExpectInvariants();
}

TEST_F(BVHJointModelTest, AJointUnderTorsoGetsIndexTwoAndANewEndSite) {
  const Item torso = model.Root();
  const BVHJointModel::Added added = model.Add(torso);
  // The arms hold 0 and 1, so the third child gets 2.
  EXPECT_EQ(model.Joint(added.joint).childIndex, 2u);
  const BVHJoint& end = model.Joint(added.endSite);
  // Torso has ordinary children and so no End Site to hand over. The new joint gets a fresh one
  // with node ID 0 and zero offset.
  EXPECT_EQ(end.name, L"End Site");
  EXPECT_EQ(end.nodeID, 0u);
  EXPECT_DOUBLE_EQ(end.offsetX, 0);
  EXPECT_EQ(ChildNames(torso),
            (std::vector<std::wstring>{L"Left Upper Arm", L"Right Upper Arm", L"Joint1"}));
  ExpectInvariants();
}

TEST_F(BVHJointModelTest, RemovingMovesTheEndSiteUpOnlyToAParentLeftWithoutChildren) {
  const Item forearm = Find(L"Left Forearm");
  // Returns the parent of the removed joint, which gives a caller something to select next.
  EXPECT_EQ(model.Remove(Find(L"Left Hand")), forearm);
  ASSERT_EQ(model.Children(forearm).size(), 1u);
  const BVHJoint& moved = model.Joint(model.Children(forearm)[0]);
  EXPECT_TRUE(moved.IsEndSite());
  // Left Forearm has node ID 2. The moved End Site must take that ID while keeping its own offset.
  EXPECT_EQ(moved.parentID, 2u);
  EXPECT_DOUBLE_EQ(moved.offsetX, 10);

  // The whole arm goes with its top joint. Torso still has the right arm, so no End Site is put
  // under it.
  EXPECT_EQ(model.Remove(Find(L"Left Upper Arm")), model.Root());
  EXPECT_EQ(Shape(model.Root()), L"Torso(Right Upper Arm(Right Forearm(Right Hand(End Site))))");
  ExpectInvariants();
  // Removing the last arm leaves Torso a new End Site with a zero offset.
  model.Remove(Find(L"Right Upper Arm"));
  EXPECT_EQ(Shape(model.Root()), L"Torso(End Site)");
  EXPECT_DOUBLE_EQ(model.Joint(model.Children(model.Root())[0]).offsetX, 0);
  // Neither the root nor an End Site is removed.
  EXPECT_THROW(model.Remove(model.Root()), std::invalid_argument);
  // Torso's only child is now an End Site, so this is the second joint that may not be removed;
  // the line below adds that it may not get children either. Both misuses throw instead of being
  // ignored.
  EXPECT_THROW(model.Remove(model.Children(model.Root())[0]), std::invalid_argument);
  EXPECT_THROW(model.Add(model.Children(model.Root())[0]), std::invalid_argument);
}

TEST_F(BVHJointModelTest, RemoveThenAddGivesDistinctIndexes) {
  // Torso's arms hold 0 and 1: removing the first and adding one must not
  // hand out 1 a second time.
  model.Remove(Find(L"Left Upper Arm"));
  const Item added = model.Add(model.Root()).joint;
  // One child is left and it holds index 1. Taking the number of children as the next index would
  // give 1 again, so the index has to lie above those in use.
  EXPECT_EQ(model.Joint(added).childIndex, 2u);
  ExpectInvariants();
  // The stored list builds the same tree again, in index order.
  BVHJointModel again;
  // Building from the list that Joints() returns checks that the IDs and indexes in it are enough
  // to restore the tree and its order.
  again.Build(model.Joints());
  EXPECT_EQ(again.Joints().size(), model.Joints().size());
  std::vector<std::wstring> names;
  for (const Item child : again.Children(again.Root())) names.push_back(again.Joint(child).name);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"Right Upper Arm", L"Joint1"}));
}

TEST_F(BVHJointModelTest, FieldFaultsAreCollectedInOrder) {
  const struct {
    const wchar_t* joint;
    const char* field;  // name, node, ox, px
    const char* value;
    // An empty text means that the fields are accepted.
    const char* faults;
  } cases[] = {
      {L"Left Hand", "name", "Torso", "Duplicate name (same as 'Torso')!\n"},
      {L"Left Hand", "name", "End Site", "Duplicate name (same as 'End Site')!\n"},
      {L"Left Hand", "name", "torso", ""},  // names are told apart by case
      {L"Left Hand", "name", "", "Invalid (empty) name!\n"},
      {L"Left Hand", "node", "7", "Duplicate node ID (same as 'Right Upper Arm')!\n"},
      {L"Left Hand", "node", "0", "Invalid node ID!\n"},
      {L"Left Hand", "node", "-3", "Invalid node ID!\n"},
      {L"Left Hand", "node", "x", "Invalid node ID!\n"},
      {L"Left Hand", "node", "", "Invalid node ID!\n"},
      {L"Torso", "node", "0", "Invalid node ID!\n"},
      {L"Left Hand", "node", "12", ""},
      {L"Left Hand", "ox", "a", "Invalid X offset!\n"},
      {L"Left Hand", "ox", "-2.5", ""},
      {L"Torso", "px", "", "Invalid X position!\n"},
  };
  for (const auto& c : cases) {
    // Starts from the joint's present values and changes one of them, so any message comes from
    // that field alone. It also shows that a joint's own name and node ID do not count as
    // duplicates of themselves.
    BVHJointFields fields = Fields(c.joint);
    const std::string field = c.field;
    // Picks the text to change. Any field other than name, node and ox, here only px, means the X
    // position.
    wxString& target = field == "name"   ? fields.name
                       : field == "node" ? fields.nodeID
                       : field == "ox"   ? fields.offset[0]
                                         : fields.position[0];
    target = wxString::FromUTF8(c.value);
    // The faults come back as one text, with a line for each.
    EXPECT_EQ(model.Check(Find(c.joint), fields), c.faults)
        << wxString(c.joint) << " " << c.field << "=" << c.value;
  }
  // Empty name and a letter as X offset: two lines of one message.
  BVHJointFields fields = Fields(L"Left Hand");
  fields.name.clear();
  fields.offset[0] = "a";
  EXPECT_EQ(model.Check(Find(L"Left Hand"), fields), "Invalid (empty) name!\nInvalid X offset!\n");
  // An End Site may take any name, "Torso" included, and its node ID 0.
  const Item endSite = model.Children(Find(L"Left Hand"))[0];
  // Its node ID reads as 0, a value refused for other joints, so the check has to treat an End
  // Site apart.
  BVHJointFields end = BVHJointModel::FieldsOf(model.Joint(endSite));
  end.name = "Torso";
  EXPECT_EQ(model.Check(endSite, end), "");
  model.Apply(endSite, end);
  EXPECT_EQ(model.Joint(endSite).name, L"Torso");
  // Renaming leaves the link to Left Hand, node ID 4, as it was.
  EXPECT_EQ(model.Joint(endSite).parentID, 4u);
  // Faulty fields are not applied.
  fields = Fields(L"Left Hand");
  fields.nodeID = "0";
  // Apply() checks the fields itself and throws before changing anything, so a caller that skipped
  // Check() cannot store a bad ID.
  EXPECT_THROW(model.Apply(Find(L"Left Hand"), fields), std::invalid_argument);
  EXPECT_EQ(model.Joint(Find(L"Left Hand")).nodeID, 4u);
}

TEST_F(BVHJointModelTest, AChangedNodeIDCarriesOnToTheChildren) {
  // The three cases cover an ordinary child, an End Site as the child, and the root with two
  // children.
  const struct {
    const wchar_t* joint;
    const char* nodeID;
  } cases[] = {{L"Left Upper Arm", "9"}, {L"Left Hand", "9"}, {L"Torso", "11"}};
  for (const auto& c : cases) {
    // Rebuilding undoes the case before. Without it the second 9 would be refused as a duplicate
    // of the first.
    model.Build(BVHJointModel::DefaultSkeleton());
    const Item item = Find(c.joint);
    BVHJointFields fields = BVHJointModel::FieldsOf(model.Joint(item));
    fields.nodeID = c.nodeID;
    fields.offset[1] = "1.5";
    ASSERT_EQ(model.Check(item, fields), "") << wxString(c.joint);
    model.Apply(item, fields);
    // The node ID is formatted as text because the table holds it as the string typed into the
    // field.
    EXPECT_EQ(wxString::Format("%u", model.Joint(item).nodeID), c.nodeID);
    EXPECT_DOUBLE_EQ(model.Joint(item).offsetY, 1.5);
    // Children refer to their parent by node ID, so they have to follow the change, or they would
    // lose their parent when the stored list is next built.
    for (const Item child : model.Children(item))
      EXPECT_EQ(wxString::Format("%u", model.Joint(child).parentID), c.nodeID)
          << wxString(model.Joint(child).name);
    ExpectInvariants();
  }
  model.Build(BVHJointModel::DefaultSkeleton());
  EXPECT_EQ(model.Joint(Find(L"Left Forearm")).parentID, 3u);
}

TEST_F(BVHJointModelTest, AJointIsFoundAgainByItsTextOnlyWhileUnchanged) {
  // The text is taken before the model is built again and serves as the key for finding the joint
  // afterwards.
  const std::wstring text = model.Joint(Find(L"Left Forearm")).ToString();
  model.Build(BVHJointModel::DefaultSkeleton());
  ASSERT_EQ(model.ItemsWithText(text).size(), 1u);
  EXPECT_EQ(model.Joint(model.ItemsWithText(text)[0]).name, L"Left Forearm");
  std::vector<BVHJoint> changed = BVHJointModel::DefaultSkeleton();
  // The test depends on entry 2 of the default list being Left Forearm, since changing another
  // joint would leave the text to be found.
  changed[2].offsetX = 41;
  model.Build(changed);
  EXPECT_TRUE(model.ItemsWithText(text).empty());
}

TEST(BVHJointModelBuild, LoopingLinksPlaceEachJointOnce) {
  // The numbers of a joint are its node ID, its parent's ID and its index among siblings; a parent
  // ID of 0 marks a root. In the looping chain C repeats A's ID 2, so B would hang under it again,
  // but B is already placed and C stays a leaf.
  const struct {
    const char* label;
    std::vector<BVHJoint> list;
    std::wstring shape;
  } cases[] = {
      // A joint with the root's node ID as its own and as its parent's.
      {"child repeats the root",
       {BVHJoint(L"Root", 1, 0, 0), BVHJoint(L"Echo", 1, 1, 0), BVHJoint(L"Arm", 2, 1, 1),
        BVHJoint(L"End Site", 0, 2, 0)},
       L"Root(Echo,Arm(End Site))"},
      // The chain's last joint repeats the first joint's node ID.
      {"chain loops back",
       {BVHJoint(L"Root", 1, 0, 0), BVHJoint(L"A", 2, 1, 0), BVHJoint(L"B", 3, 2, 0),
        BVHJoint(L"C", 2, 3, 0)},
       L"Root(A(B(C)))"},
      // Two roots: the first in list order is shown.
      {"two roots",
       {BVHJoint(L"A", 5, 1, 0), BVHJoint(L"First", 1, 0, 0), BVHJoint(L"Second", 2, 0, 0)},
       L"First(A)"},
      // No root: an empty joint.
      {"no root", {BVHJoint(L"A", 5, 1, 0)}, L""},
      // X has the lowest index; Z and Y share one and keep the list's order.
      {"equal indexes",
       {BVHJoint(L"Root", 1, 0, 0), BVHJoint(L"Z", 3, 1, 0), BVHJoint(L"Y", 2, 1, 0),
        BVHJoint(L"X", 4, 1, 0)},
       L"Root(X,Z,Y)"},
  };
  for (const auto& c : cases) {
    std::vector<BVHJoint> list = c.list;
    // The list above gives all three children index 0. Here Z and Y are raised to 1 and X stays at
    // 0, which puts X first although it is last in the list.
    if (std::string(c.label) == "equal indexes") {
      list[3].childIndex = 0;
      list[1].childIndex = 1;
      list[2].childIndex = 1;
    }
    BVHJointModel model;
    model.Build(list);
    // Held in a std::function so that the lambda can call itself by name. A joint placed below
    // itself would make this recursion endless.
    std::function<std::wstring(Item)> shape = [&](Item item) {
      std::wstring text = model.Joint(item).name;
      if (model.Children(item).empty()) return text;
      text += L"(";
      for (size_t i = 0; i < model.Children(item).size(); ++i)
        text += (i ? L"," : L"") + shape(model.Children(item)[i]);
      return text + L")";
    };
    EXPECT_EQ(shape(model.Root()), c.shape) << c.label;
    const auto items = model.Items();
    // No joint may appear twice, so the model can hold at most the listed joints plus the empty
    // root it makes when the list has none.
    EXPECT_LE(items.size(), list.size() + 1) << c.label;
  }
}

}  // namespace velmora::bvh_joint_model_test
