// The dialogs' info bar, on the display: in its placeholder's place with its
// "Hide" button, and its message rules.

#include "wx/DialogInfoBar.h"

#include <gtest/gtest.h>
#include <wx/infobar.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "wx/gui/PlaceholderDialog.h"

namespace velmora::dialog_info_bar_test {

using placeholder_dialog::PlaceholderDialog;

TEST(DialogInfoBar, TheInfoBarTakesTheChosenPlaceholdersPlace) {
  for (const bool onTop : {true, false}) {
    SCOPED_TRACE(onTop);
    // Each round needs its own dialog, because a successful call takes the chosen placeholder out
    // of it.
    PlaceholderDialog d;
    wxInfoBarGeneric* bar = CreateInfoBar(d.dialog, d.top, d.bottom, onTop);
    ASSERT_NE(bar, nullptr);
    wxSizer* sizer = d.dialog->GetSizer();
    // The top placeholder sits at sizer index 0 and the bottom one at 2, so the bar must land at
    // exactly that index rather than be appended.
    EXPECT_EQ(sizer->GetItem(size_t{onTop ? 0u : 2u})->GetWindow(), bar);
    // The other placeholder stays.
    EXPECT_NE(d.dialog->FindWindow(onTop ? "test_infobar_placeholder_bottom"
                                         : "test_infobar_placeholder_top"),
              nullptr);
    EXPECT_EQ(d.dialog->FindWindow(onTop ? "test_infobar_placeholder_top"
                                         : "test_infobar_placeholder_bottom"),
              nullptr);
    EXPECT_EQ(bar->GetButtonCount(), 1u);
    EXPECT_EQ(bar->GetButtonId(0), wxID_CLOSE);
    EXPECT_FALSE(bar->IsShown());
  }
  // A placeholder outside the top-level sizer: no bar.
  PlaceholderDialog d;
  // The label is a grandchild of the dialog and belongs to the panel's sizer, so the dialog's own
  // sizer holds the panel but not the label.
  auto* panel = new wxPanel(d.dialog);
  auto* inner = new wxStaticText(panel, wxID_ANY, "");
  panel->SetSizer(new wxBoxSizer(wxVERTICAL));
  panel->GetSizer()->Add(inner);
  d.dialog->GetSizer()->Add(panel);
  EXPECT_EQ(CreateInfoBar(d.dialog, inner, d.bottom, true), nullptr);
  // With onTop false the bottom argument is the one chosen; it is null here, and the valid top
  // placeholder does not stand in for it.
  EXPECT_EQ(CreateInfoBar(d.dialog, d.top, nullptr, false), nullptr);
}

TEST(DialogInfoBar, MessagesShowWithoutTheirLastLineBreakAndHideOnHide) {
  PlaceholderDialog d;
  wxInfoBarGeneric* bar = CreateInfoBar(d.dialog, d.top, d.bottom, false);
  ASSERT_NE(bar, nullptr);
  d.dialog->Show();
  ShowInfoMessage(bar, d.dialog, "", wxICON_ERROR);
  EXPECT_FALSE(bar->IsShown());
  // Exactly one trailing break is dropped: "\n" becomes empty and keeps the bar hidden like "",
  // while "Stored.\n\n" below still ends in one break.
  ShowInfoMessage(bar, d.dialog, "\n", wxICON_ERROR);
  EXPECT_FALSE(bar->IsShown());
  ShowInfoMessage(bar, d.dialog, "Stored.\n\n", wxICON_INFORMATION);
  EXPECT_TRUE(bar->IsShown());
  EXPECT_EQ(bar->GetChildren().size() > 0, true);
  bool foundText = false;
  for (const wxWindow* child : bar->GetChildren())
    foundText = foundText || child->GetLabel() == "Stored.\n";
  EXPECT_TRUE(foundText);
  // The bar's height is part of the dialog's fitted size.
  EXPECT_GE(d.dialog->GetClientSize().y, bar->GetSize().y);
  // "Hide" dismisses it.
  wxCommandEvent hide(wxEVT_BUTTON, wxID_CLOSE);
  hide.SetEventObject(bar);
  // ProcessEvent handles the event before it returns, so the bar's state can be checked without
  // running the event loop.
  bar->GetEventHandler()->ProcessEvent(hide);
  EXPECT_FALSE(bar->IsShown());
  d.dialog->Hide();
}

}  // namespace velmora::dialog_info_bar_test
