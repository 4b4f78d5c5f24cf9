// The BVH export settings dialog on the display: the default skeleton a
// first show stores, the tree the joint editor mirrors, adding and removing
// joints with their End Sites, the field checks in the info bar, node IDs
// carried on to the children, the selection kept over a close, stored lists
// whose links loop, and an applied skeleton the library's BVH writer takes.

#include <gtest/gtest.h>
#include <wx/infobar.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/Utils.h"
#include "dll/Velmora.h"
#include "dll/VelmoraLongOps.h"
#include "support/ManualClock.h"
#include "support/RecordedVmlog.h"
#include "support/RecordingListener.h"
#include "support/TempDir.h"
#include "wx/BVHSettingsWindow.h"
#include "wx/exportsettings/BVHJointModel.h"
#include "wx/exportsettings/BVHSettingsLayout.h"
#include "wx/gui/ExportSettingsShell.h"

namespace velmora::bvh_settings_dialog_test {

using export_settings_shell::ExportSettingsShell;
using export_settings_shell::Lines;
namespace bvh = bvh_settings_layout;

// Drives the BVH export settings dialog through its own controls and compares three views of one
// skeleton: the tree, the field texts and the joint list in the stored settings. A test calls
// StartIn, then Open, then picks a joint with Select and edits it with Type and Click. Edits stay
// in the dialog until Apply, so Shape and Text read the working state while Stored reads what was
// applied. The derived export fixture feeds the applied list to the library's converter and reads
// the written file.
class BVHSettingsDialog : public ExportSettingsShell {
protected:
  wxTreeCtrl* Tree() const { return FindLayoutControl<wxTreeCtrl>(dialog.get(), bvh::kTree); }

  // Searches depth first, a parent before its children, and returns the first match. Joint names
  // are unique, but "End Site" occurs once per branch, so a search for that label finds only the
  // first one in tree order. An invalid ID means no match.
  static wxTreeItemId FindItem(wxTreeCtrl* tree, const wxTreeItemId& from, const wxString& label) {
    if (tree->GetItemText(from) == label) return from;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree->GetFirstChild(from, cookie); c.IsOk();
         c = tree->GetNextChild(from, cookie)) {
      const wxTreeItemId found = FindItem(tree, c, label);
      if (found.IsOk()) return found;
    }
    return {};
  }
  // The tree as the user sees it: "label(children...)".
  static std::string Shape(wxTreeCtrl* tree, const wxTreeItemId& item) {
    std::string text = tree->GetItemText(item).utf8_string();
    // A leaf ends the recursion without parentheses, so a hand with its End Site reads "Left
    // Hand(End Site)".
    if (!tree->ItemHasChildren(item)) return text;
    text += "(";
    wxTreeItemIdValue cookie;
    bool first = true;
    for (wxTreeItemId c = tree->GetFirstChild(item, cookie); c.IsOk();
         c = tree->GetNextChild(item, cookie)) {
      text += (first ? "" : ",") + Shape(tree, c);
      first = false;
    }
    return text + ")";
  }
  std::string Shape() const { return Shape(Tree(), Tree()->GetRootItem()); }
  // The name field is compared after Settle, so the Type calls that follow edit the joint asked
  // for and not the one selected before. A failed ASSERT here leaves only this helper; the calling
  // test goes on.
  void Select(const wxString& label) {
    const wxTreeItemId item = FindItem(Tree(), Tree()->GetRootItem(), label);
    ASSERT_TRUE(item.IsOk()) << label;
    Tree()->SelectItem(item);
    Settle();
    ASSERT_EQ(Text(dialog.get(), bvh::kName), label);
  }
  wxString Selected() const {
    const wxTreeItemId item = Tree()->GetSelection();
    return item.IsOk() ? Tree()->GetItemText(item) : wxString("<none>");
  }
  // Returns an empty string when the bar is absent, hidden or has no text child, so a comparison
  // with "" means that no message is on show. Several faults arrive as one label with line breaks.
  std::string InfoBarText() const {
    wxInfoBarGeneric* bar = dialog->GetInfoBar();
    if (!bar || !bar->IsShown()) return "";
    for (wxWindow* child : bar->GetChildren())
      if (auto* text = dynamic_cast<wxStaticText*>(child)) return text->GetLabel().utf8_string();
    return "";
  }
  // Looks in the settings, not in the dialog's working copy. The pointer goes into the vector and
  // is good only until the list changes. End Sites share one name, so tests count them by parentID
  // instead.
  const BVHJoint* Stored(const std::wstring& name) const {
    const auto& joints = settings.bvhSettings.bvhJoints;
    const auto it = std::find_if(joints.begin(), joints.end(),
                                 [&](const BVHJoint& j) { return j.name == name; });
    return it == joints.end() ? nullptr : &*it;
  }
  // The mode counts only on the first call. Later calls show the same window again, which the
  // tests on kept selection and reloaded lists depend on.
  void Open(int mode) {
    if (!dialog) dialog = Make<BVHSettingsWindow>(mode);
    dialog->Show();
    Settle();
  }
  void TearDown() override {
    // The dialog is a member of this class and would otherwise live on past the base teardown, so
    // it is destroyed first.
    dialog.reset();
    ExportSettingsShell::TearDown();
  }

  std::unique_ptr<BVHSettingsWindow> dialog;
};

TEST_F(BVHSettingsDialog, AFirstShowStoresTheDefaultSkeletonWithoutApply) {
  StartIn(0);
  ASSERT_TRUE(window->GetSettings().bvhSettings.bvhJoints.empty());
  // This test uses the dialog the main window owns, reached by a raw pointer; the fixture's own
  // dialog stays null.
  auto* shown = dynamic_cast<BVHSettingsWindow*>(window->GetBVHSettings().get());
  ASSERT_NE(shown, nullptr);
  wxCommandEvent command;
  window->OnBVHSettings(command);
  Settle();
  EXPECT_TRUE(shown->IsShown());
  // Seven joints and the two End Sites below the hands make nine entries. The list was empty
  // before, and Close follows without Apply, so showing the dialog is what stored them.
  EXPECT_EQ(window->GetSettings().bvhSettings.bvhJoints.size(), 9u);
  Click(shown, bvh::kClose);
  EXPECT_FALSE(shown->IsShown());
  EXPECT_EQ(window->GetSettings().bvhSettings.bvhJoints.size(), 9u);
  EXPECT_EQ(Missing(), Lines{});
  CloseWindow();
}

TEST_F(BVHSettingsDialog, AddedJointsTakeTheFreeNamesAndTheEndSites) {
  StartIn(2);
  Open(2);
  EXPECT_EQ(Shape(),
            "Torso(Left Upper Arm(Left Forearm(Left Hand(End Site))),Right Upper Arm(Right "
            "Forearm(Right Hand(End Site))))");
  // The control selects its root: the fields show it.
  EXPECT_EQ(Text(dialog.get(), bvh::kName), "Torso");
  EXPECT_EQ(Text(dialog.get(), bvh::kPositionY), "100");
  EXPECT_TRUE(Enabled(dialog.get(), bvh::kPositionX));
  EXPECT_FALSE(Enabled(dialog.get(), bvh::kRemove));

  Select("Left Hand");
  EXPECT_EQ(Text(dialog.get(), bvh::kNodeID), "4");
  EXPECT_EQ(Text(dialog.get(), bvh::kParentID), "2");
  EXPECT_FALSE(Enabled(dialog.get(), bvh::kPositionX));
  EXPECT_TRUE(Enabled(dialog.get(), bvh::kRemove));
  Click(dialog.get(), bvh::kAdd);
  EXPECT_EQ(Selected(), "Joint1");
  EXPECT_EQ(Text(dialog.get(), bvh::kName), "Joint1");
  // The default joints number seven, so the first added one gets 8 and the next, under Torso, gets
  // 9. The child index is 0 because Left Hand had no other joint below it.
  EXPECT_EQ(Text(dialog.get(), bvh::kNodeID), "8");
  EXPECT_EQ(Text(dialog.get(), bvh::kParentID), "4");
  EXPECT_EQ(Text(dialog.get(), bvh::kChildIndex), "0");
  EXPECT_EQ(Shape(Tree(), FindItem(Tree(), Tree()->GetRootItem(), "Left Hand")),
            "Left Hand(Joint1(End Site))");

  // An End Site takes no joint and is not removed.
  Tree()->SelectItem(Tree()->GetLastChild(FindItem(Tree(), Tree()->GetRootItem(), "Joint1")));
  Settle();
  EXPECT_EQ(Text(dialog.get(), bvh::kName), "End Site");
  EXPECT_EQ(Text(dialog.get(), bvh::kOffsetX), "10");  // moved with its offset
  EXPECT_FALSE(Enabled(dialog.get(), bvh::kAdd));
  EXPECT_FALSE(Enabled(dialog.get(), bvh::kRemove));
  EXPECT_FALSE(Enabled(dialog.get(), bvh::kNodeID));

  Select("Torso");
  Click(dialog.get(), bvh::kAdd);
  EXPECT_EQ(Text(dialog.get(), bvh::kName), "Joint2");
  EXPECT_EQ(Text(dialog.get(), bvh::kNodeID), "9");
  // Torso's two upper arms hold the indexes 0 and 1, so the new joint gets 2.
  EXPECT_EQ(Text(dialog.get(), bvh::kChildIndex), "2");
  // The settings have none of it before Apply.
  EXPECT_EQ(Stored(L"Joint1"), nullptr);
  Click(dialog.get(), bvh::kApply);
  EXPECT_FALSE(dialog->IsShown());
  ASSERT_NE(Stored(L"Joint2"), nullptr);
  EXPECT_EQ(Stored(L"Joint2")->childIndex, 2u);
  EXPECT_EQ(Stored(L"Joint1")->parentID, 4u);
  // Nine default entries plus Joint1 and Joint2 make eleven. Joint1 took over Left Hand's End
  // Site, but Torso had none to pass on, so Joint2 brings a new one as the twelfth.
  EXPECT_EQ(settings.bvhSettings.bvhJoints.size(), 12u);
  // The stored text form reads back to the same skeleton.
  EXPECT_EQ(LogWriterBVHSettings(settings.bvhSettings.ToString()).ToString(),
            settings.bvhSettings.ToString());
  EXPECT_EQ(Missing(), Lines{});
}

TEST_F(BVHSettingsDialog, RemovingMovesTheEndSiteAndIndexesStayDistinct) {
  StartIn(0);
  Open(0);
  Select("Left Hand");
  Click(dialog.get(), bvh::kRemove);
  // The selection moves to the parent of the removed joint, which is now the end of its branch and
  // so receives the End Site.
  EXPECT_EQ(Selected(), "Left Forearm");
  EXPECT_EQ(Shape(Tree(), FindItem(Tree(), Tree()->GetRootItem(), "Left Forearm")),
            "Left Forearm(End Site)");
  Select("Left Upper Arm");
  // Removing a joint takes its whole branch along. Torso gets no End Site this time, since the
  // right arm is still below it.
  Click(dialog.get(), bvh::kRemove);
  EXPECT_EQ(Shape(), "Torso(Right Upper Arm(Right Forearm(Right Hand(End Site))))");
  // Right Upper Arm holds index 1: the next one under Torso gets 2.
  Select("Torso");
  Click(dialog.get(), bvh::kAdd);
  Click(dialog.get(), bvh::kApply);
  ASSERT_NE(Stored(L"Joint1"), nullptr);
  // Taking the number of children as the next index would give 1 here, the same as Right Upper
  // Arm; the remaining joint is not renumbered either.
  EXPECT_EQ(Stored(L"Joint1")->childIndex, 2u);
  EXPECT_EQ(Stored(L"Right Upper Arm")->childIndex, 1u);
  EXPECT_EQ(Stored(L"Left Hand"), nullptr);
  EXPECT_EQ(Missing(), Lines{});
}

TEST_F(BVHSettingsDialog, FieldFaultsShowInTheInfoBarAndLeaveTheJoint) {
  StartIn(2);
  Open(2);
  Select("Left Forearm");
  Type(dialog.get(), bvh::kName, "End Site");
  EXPECT_EQ(InfoBarText(), "Duplicate name (same as 'End Site')!");
  // The refused name stays in the field only: the tree still has the old label.
  EXPECT_TRUE(FindItem(Tree(), Tree()->GetRootItem(), "Left Forearm").IsOk());
  Type(dialog.get(), bvh::kName, "");
  Type(dialog.get(), bvh::kOffsetX, "a");
  // Both faults are listed together, the name first, and the bar empties only once the last of
  // them is corrected.
  EXPECT_EQ(InfoBarText(), "Invalid (empty) name!\nInvalid X offset!");
  Type(dialog.get(), bvh::kOffsetX, "45");
  Type(dialog.get(), bvh::kName, "Forearm L");
  EXPECT_EQ(InfoBarText(), "");
  EXPECT_EQ(Selected(), "Forearm L");
  // Zero, a negative number and text that is no number all give the same message.
  for (const char* id : {"0", "-2", "x"}) {
    Type(dialog.get(), bvh::kNodeID, id);
    EXPECT_EQ(InfoBarText(), "Invalid node ID!") << id;
  }
  Type(dialog.get(), bvh::kNodeID, "7");
  EXPECT_EQ(InfoBarText(), "Duplicate node ID (same as 'Right Upper Arm')!");
  // A new selection clears the bar.
  Select("Torso");
  EXPECT_EQ(InfoBarText(), "");
  // The refused ID 7 was left in the field when Torso was selected. It is dropped with that
  // change, so Apply goes through and the joint keeps ID 2, along with the accepted name and
  // offset.
  Click(dialog.get(), bvh::kApply);
  ASSERT_NE(Stored(L"Forearm L"), nullptr);
  EXPECT_DOUBLE_EQ(Stored(L"Forearm L")->offsetX, 45);
  EXPECT_EQ(Stored(L"Forearm L")->nodeID, 2u);
  EXPECT_EQ(Stored(L"Left Forearm"), nullptr);
  EXPECT_EQ(Missing(), Lines{});
}

TEST_F(BVHSettingsDialog, ANewNodeIDIsCarriedOnToTheChildren) {
  StartIn(0);
  Open(0);
  Select("Left Upper Arm");
  Type(dialog.get(), bvh::kNodeID, "9");
  Select("Left Hand");
  Type(dialog.get(), bvh::kNodeID, "10");
  Click(dialog.get(), bvh::kApply);
  EXPECT_EQ(Stored(L"Left Upper Arm")->nodeID, 9u);
  EXPECT_EQ(Stored(L"Left Forearm")->parentID, 9u);
  EXPECT_EQ(Stored(L"Left Hand")->nodeID, 10u);
  const auto& joints = settings.bvhSettings.bvhJoints;
  // End Sites are tied to their joint by parentID alone. Changing Left Hand from 4 to 10 must
  // therefore move exactly one End Site to parent 10 and leave no entry pointing to 4.
  EXPECT_EQ(std::count_if(joints.begin(), joints.end(),
                          [](const BVHJoint& j) { return j.IsEndSite() && j.parentID == 10; }),
            1);
  EXPECT_EQ(std::count_if(joints.begin(), joints.end(),
                          [](const BVHJoint& j) { return j.parentID == 4; }),
            0);
}

TEST_F(BVHSettingsDialog, AReopenedDialogSelectsTheJointAgainOnlyWhenUnchanged) {
  StartIn(0);
  Open(0);
  Select("Right Forearm");
  Click(dialog.get(), bvh::kClose);
  Open(0);
  EXPECT_EQ(Selected(), "Right Forearm");
  EXPECT_EQ(Text(dialog.get(), bvh::kName), "Right Forearm");
  // Edited, then closed: the edit is gone, and so is the selection.
  Type(dialog.get(), bvh::kOffsetY, "3");
  Click(dialog.get(), bvh::kClose);
  Open(0);
  // With the edit discarded the selection falls back to the root, and the offset is read again
  // from the stored list.
  EXPECT_EQ(Selected(), "Torso");
  Select("Right Forearm");
  EXPECT_EQ(Text(dialog.get(), bvh::kOffsetY), "0");
}

TEST_F(BVHSettingsDialog, StoredListsWhoseLinksLoopShowEachJointOnce) {
  StartIn(0);
  // The BVHJoint arguments are name, node ID, parent ID and child index. In the first list Echo
  // has ID 1 and parent 1, so a plain search for the children of 1 would find Echo below itself
  // without end. In the second, C repeats A's ID 2, so B would appear again below C. Each joint
  // must be shown once, with C as the end of its chain.
  const struct {
    const char* label;
    std::vector<BVHJoint> list;
    const char* shape;
  } cases[] = {
      {"a joint with the root's node ID as its own and its parent's",
       {BVHJoint(L"Root", 1, 0, 0), BVHJoint(L"Echo", 1, 1, 0), BVHJoint(L"Arm", 2, 1, 1),
        BVHJoint(L"End Site", 0, 2, 0)},
       "Root(Echo,Arm(End Site))"},
      {"a chain whose last joint repeats an earlier node ID",
       {BVHJoint(L"Root", 1, 0, 0), BVHJoint(L"A", 2, 1, 0), BVHJoint(L"B", 3, 2, 0),
        BVHJoint(L"C", 2, 3, 0)},
       "Root(A(B(C)))"},
  };
  for (const auto& c : cases) {
    // The list is replaced while the dialog is closed, because the next show is what reads it. The
    // second round reuses the window of the first.
    settings.bvhSettings.bvhJoints = c.list;
    Open(0);
    EXPECT_EQ(Shape(), c.shape) << c.label;
    Click(dialog.get(), bvh::kClose);
  }
  EXPECT_EQ(Missing(), Lines{});
}

// The applied skeleton drives the library's BVH writer: a log recorded from
// the simulated node (node 5, the default skeleton's right hand) exported
// with it has the edited hierarchy.
class BVHSettingsExport : public BVHSettingsDialog {
protected:
  void SetUp() override {
    BVHSettingsDialog::SetUp();
    ConnectionAddListener(listener, L"");
  }
  void TearDown() override {
    // Removed before the base teardown, in the reverse order of SetUp.
    ConnectionRemoveListener(listener, L"");
    BVHSettingsDialog::TearDown();
  }

  // Members: the I/O threads stop after the program's teardown.
  test::IoThreadsGuard threads;
  // Members are destroyed in reverse order, so the recorder, the listener and the directory go
  // before the thread guard declared above them.
  test::TempDir dir;
  std::shared_ptr<test::RecordingListener> listener = std::make_shared<test::RecordingListener>();
  test::RecordedVmlog recorder;
};

TEST_F(BVHSettingsExport, TheLibrarysWriterTakesTheAppliedSkeleton) {
  ASSERT_TRUE(recorder.Connected());
  StartIn(0);
  Open(0);
  Select("Right Hand");
  Click(dialog.get(), bvh::kAdd);
  Type(dialog.get(), bvh::kName, "Finger");
  Click(dialog.get(), bvh::kApply);

  const std::wstring log = recorder.Record(dir.File("arm.vmlog"), 10);
  ConvertFileSettings convert;
  convert.logWriterSettings.fileSettings = LogWriterFileSettings(
      true, dir.File("arm.bvh"), ExistBehaviour::Overwrite, L"", LogFileType::BVH);
  convert.logWriterSettings.bvhSettings = settings.bvhSettings;
  std::wstring used;
  // The conversion goes on after this call returns, so the file may be read only once the final
  // progress event has come.
  ASSERT_TRUE(ConvertFileStart(log, convert, used));
  ASSERT_TRUE(listener->WaitFor(
      [&](const test::RecordingListener::Events& events) {
        return std::any_of(events.begin(), events.end(), [&](const auto& e) {
          // Events of a conversion carry the log's path as their port. "Aborted." ends the wait
          // too, so a failed conversion shows up in the checks on the file instead of after the
          // full 60 seconds.
          return e.kind == test::RecordingListener::Kind::Progress && e.port == log &&
                 (e.text == L"Finished." || e.text == L"Aborted.");
        });
      },
      std::chrono::seconds(60)));
  std::ifstream in(utils::wstr2str(dir.File("arm.bvh")));
  std::stringstream text;
  text << in.rdbuf();
  const std::string file = text.str();
  // Searching backwards from position 0 can match only at the very start, so this tests the
  // prefix.
  EXPECT_EQ(file.rfind("HIERARCHY", 0), 0u) << file.substr(0, 200);
  for (const char* line : {"ROOT Torso", "JOINT Right Hand", "JOINT Finger", "End Site", "MOTION"})
    EXPECT_NE(file.find(line), std::string::npos) << line;
  // Finger took over Right Hand's End Site.
  const size_t hand = file.find("JOINT Right Hand");
  const size_t finger = file.find("JOINT Finger");
  ASSERT_NE(hand, std::string::npos);
  // Both searches must reach the same End Site. Had Right Hand kept one of its own ahead of
  // Finger, the search from the hand would stop earlier. Starting at the hand also skips the left
  // arm's End Site.
  EXPECT_EQ(file.find("End Site", hand), file.find("End Site", finger));
  // The dialog goes before the main window is closed; the reset in TearDown then finds nothing
  // left to do.
  dialog.reset();
  CloseWindow();
}

}  // namespace velmora::bvh_settings_dialog_test
