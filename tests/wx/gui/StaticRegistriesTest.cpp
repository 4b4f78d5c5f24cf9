/*
 * Checks three program-wide registries: the list of live plot windows that the static mpWindow
 * operations walk, the wxWidgets class table that creates a tree control from its name, and the
 * bitmap cache keyed by name and size. The plot and class tests run without the shell fixture,
 * while the cache test stages resources first. The registries outlive a single test, so the plot
 * and cache tests check that theirs is empty before they fill it.
 */
#include <gtest/gtest.h>
#include <wx/frame.h>

#include "wx/MyTreeCtrl.h"
#include "wx/ResourceImages.h"
#include "wx/controls/MathPlot.h"
#include "wx/controls/PlotWindowRegistry.h"
#include "wx/gui/GuiShellFixture.h"

namespace velmora::static_registries_test {

TEST(PlotWindowRegistry, WindowsJoinAndLeaveAndTheWholeProgramOperationsWalkThem) {
  ASSERT_TRUE(PlotWindows().empty());
  // With no plot window the whole-program operations reach nothing.
  mpWindow::SetColourThemeAll(*wxBLACK, *wxWHITE, *wxRED);
  mpWindow::SetGridAll(true, true);
  mpWindow::SetLayerPenAll("x", *wxGREEN);
  EXPECT_TRUE(PlotWindows().empty());

  auto* frame = new wxFrame(nullptr, wxID_ANY, "plots");
  auto* first = new mpWindow(frame, "first");
  auto* second = new mpWindow(frame, "second");
  EXPECT_EQ(PlotWindows(), (std::vector<mpWindow*>{first, second}));
  // Compares addresses: both accessors must hand out the same vector, not two equal copies.
  EXPECT_EQ(&mpWindow::LiveWindows(), &PlotWindows());
  mpWindow::SetColourThemeAll(*wxBLACK, *wxWHITE, *wxRED);
  EXPECT_EQ(first->GetGridColour(), *wxRED);
  EXPECT_EQ(second->GetGridColour(), *wxRED);

  delete first;
  EXPECT_EQ(PlotWindows(), (std::vector<mpWindow*>{second}));
  // The frame owns its children, so deleting it also destroys second, whose destruction must take
  // it off the list.
  delete frame;
  EXPECT_TRUE(PlotWindows().empty());
}

TEST(TreeClassRegistry, MyTreeCtrlIsCreatedByName) {
  ASSERT_NE(wxClassInfo::FindClass("MyTreeCtrl"), nullptr);
  EXPECT_EQ(wxClassInfo::FindClass("MyTreeCtrl"), CLASSINFO(MyTreeCtrl));
  wxObject* object = wxCreateDynamicObject("MyTreeCtrl");
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(object->IsKindOf(CLASSINFO(wxTreeCtrl)));
  EXPECT_STREQ(wxString(object->GetClassInfo()->GetClassName()).utf8_str().data(), "MyTreeCtrl");
  delete object;
}

class BitmapCacheRegistry : public gui_shell_fixture::GuiShell {
protected:
  void SetUp() override {
    GuiShell::SetUp();
    const auto resources = gui_shell_fixture::StagedResources();
    MakeResources(&resources, nullptr);
    // Forget comes last so that the test starts from an empty cache whatever was loaded before it.
    ResourceImages::Forget();
  }
};

TEST_F(BitmapCacheRegistry, OneEntryPerNameAndSize) {
  EXPECT_TRUE(BitmapCache().empty());
  const wxBitmap once = ResourceImages::GetBitmap("node_ok", {16, 16});
  ASSERT_TRUE(once.IsOk());
  EXPECT_EQ(BitmapCache().size(), 1u);
  const wxBitmap again = ResourceImages::GetBitmap("node_ok", {16, 16});
  EXPECT_EQ(BitmapCache().size(), 1u);
  // The same decoded bitmap, not a second read.
  EXPECT_TRUE(again.IsSameAs(once));
  ResourceImages::GetBitmap("node_ok", {24, 24});
  EXPECT_EQ(BitmapCache().size(), 2u);
}

}  // namespace velmora::static_registries_test
