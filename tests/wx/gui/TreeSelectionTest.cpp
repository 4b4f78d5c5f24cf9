/*
 * Checks how a tree's selected item is turned into its text and parent text, and into the numeric
 * kind and instance of a power setting. Each test gets a freshly built tree, selects an item by
 * its label and passes the tree to the two readers, so the selection is their only varying input.
 */
#include "wx/TreeSelection.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/treectrl.h>

#include <map>
#include <string>

namespace velmora::tree_selection_test {

// A power tree as the sensor dialogs build it: a hidden root, the descriptor
// kinds under it and their instances under those.
class PowerTree : public ::testing::Test {
protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "power tree");
    tree_ = new wxTreeCtrl(frame_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT | wxTR_SINGLE);
    // Hidden by wxTR_HIDE_ROOT, yet still the real parent of the kinds, so a reader can meet its
    // text.
    const wxTreeItemId root = tree_->AddRoot("Power Management");
    bipolar_ = tree_->AppendItem(root, "Bipolar");
    for (const char* phase : {"PH1", "PH2", "USR"})
      items_[phase] = tree_->AppendItem(bipolar_, phase);
    items_["Bipolar"] = bipolar_;
    const wxTreeItemId charging = tree_->AppendItem(root, "Charging");
    items_["Charging"] = charging;
    items_["Instance 4"] = tree_->AppendItem(charging, "Instance 4");
    items_["Unipolar"] = tree_->AppendItem(root, "Unipolar");
  }
  // The frame owns the tree as its child window, so destroying the frame is enough.
  void TearDown() override { frame_->Destroy(); }

  wxFrame* frame_ = nullptr;
  wxTreeCtrl* tree_ = nullptr;
  wxTreeItemId bipolar_;
  std::map<std::string, wxTreeItemId> items_;
};

TEST_F(PowerTree, SelectedItemGivesKindAndInstance) {
  // A kind that has children gives instance -1, while the childless Unipolar gives 0. USR, third
  // under Bipolar, gives 2; Instance 4 gives 4, though it is the first child.
  const struct {
    const char* item;
    int kind;
    int32_t instance;
  } cases[] = {
      {"Bipolar", 1, -1}, {"Instance 4", 2, 4}, {"USR", 1, 2},       {"PH1", 1, 0},
      {"PH2", 1, 1},      {"Unipolar", 0, 0},   {"Charging", 2, -1},
  };
  for (const auto& c : cases) {
    tree_->SelectItem(items_.at(c.item));
    const PowerManagementSelection selection = GetPowerManagementSelection(*tree_);
    EXPECT_EQ(selection.kind, c.kind) << c.item;
    EXPECT_EQ(selection.instance, c.instance) << c.item;
  }
}

TEST_F(PowerTree, ParentTextOnlyBelowTheRoot) {
  tree_->SelectItem(items_.at("USR"));
  auto selected = ReadTreeSelection(*tree_);
  ASSERT_TRUE(selected);
  EXPECT_EQ(selected->text, "USR");
  EXPECT_EQ(selected->parentText, std::optional<wxString>("Bipolar"));
  EXPECT_FALSE(selected->hasChildren);

  tree_->SelectItem(bipolar_);
  selected = ReadTreeSelection(*tree_);
  ASSERT_TRUE(selected);
  // Bipolar's parent is the root, whose text must not be reported.
  EXPECT_EQ(selected->parentText, std::nullopt);
  EXPECT_TRUE(selected->hasChildren);
}

TEST_F(PowerTree, NothingSelectedIsNoKind) {
  tree_->SelectItem(items_.at("USR"));
  tree_->Unselect();
  EXPECT_FALSE(ReadTreeSelection(*tree_));
  const PowerManagementSelection selection = GetPowerManagementSelection(*tree_);
  // Kind 3 stands apart from the kinds 0 to 2 of real items; instance 0 alone would not, as PH1
  // has it too.
  EXPECT_EQ(selection.kind, 3);
  EXPECT_EQ(selection.instance, 0);
}

}  // namespace velmora::tree_selection_test
