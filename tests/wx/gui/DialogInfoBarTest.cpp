// What the node dialogs share, on the display: one missing-control report
// per lookup, the info bar in its placeholder's place with its "Hide"
// button and message rules, the fit posted at the first show only.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/infobar.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include <string>
#include <vector>

#include "wx/NodeDialogHelpers.h"

namespace velmora::node_dialog_helpers_test {

// A dialog with a sizer holding a text and the two info bar placeholders.
struct PlaceholderDialog {
  wxDialog* dialog = new wxDialog(nullptr, wxID_ANY, "Helpers");
  wxStaticText* top = nullptr;
  wxStaticText* bottom = nullptr;
  wxButton* apply = nullptr;

  PlaceholderDialog() {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    top = new wxStaticText(dialog, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0,
                           "test_infobar_placeholder_top");
    apply = new wxButton(dialog, wxXmlResource::GetXRCID("test_apply"), "Apply");
    bottom = new wxStaticText(dialog, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0,
                              "test_infobar_placeholder_bottom");
    sizer->Add(top, 0, wxEXPAND);
    sizer->Add(apply, 0, wxALL, 5);
    sizer->Add(bottom, 0, wxEXPAND);
    dialog->SetSizerAndFit(sizer);
  }
  ~PlaceholderDialog() { delete dialog; }
  PlaceholderDialog(const PlaceholderDialog&) = delete;
  PlaceholderDialog& operator=(const PlaceholderDialog&) = delete;
};

void RunQueued() {
  wxTheApp->ProcessPendingEvents();
  wxTheApp->ProcessIdle();
  wxTheApp->ProcessPendingEvents();
}

TEST(NodeDialogHelpers, ALookupReportsOnceWhatIsMissing) {
  PlaceholderDialog d;
  std::vector<std::string> posted;
  NodeDialogLookup look(d.dialog, "Test", [&](int level, const wxString& text) {
    posted.push_back(std::to_string(level) + " " + text.utf8_string());
  });
  // Found, of the right class and of another one.
  const XrcControl apply{"test_apply", "wxButton", ""};
  const XrcControl applyAsText{"test_apply", "wxStaticText", ""};
  const XrcControl gone{"test_gone", "wxButton", ""};
  EXPECT_EQ(look.Find<wxButton>(apply), d.apply);
  EXPECT_TRUE(look.Complete("First"));
  EXPECT_EQ(look.Find<wxStaticText>(applyAsText), nullptr);
  EXPECT_EQ(look.Find<wxButton>(gone), nullptr);
  EXPECT_EQ(look.Find<wxButton>(apply), d.apply);
  EXPECT_FALSE(look.Complete("Second"));
  // Each check starts afresh.
  EXPECT_TRUE(look.Complete("Third"));
  EXPECT_EQ(posted, std::vector<std::string>{"4 Test: Second resource unavailable"});
}

TEST(NodeDialogHelpers, TheInfoBarTakesTheChosenPlaceholdersPlace) {
  for (const bool onTop : {true, false}) {
    SCOPED_TRACE(onTop);
    PlaceholderDialog d;
    wxInfoBarGeneric* bar = CreateInfoBar(d.dialog, d.top, d.bottom, onTop);
    ASSERT_NE(bar, nullptr);
    wxSizer* sizer = d.dialog->GetSizer();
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
  auto* panel = new wxPanel(d.dialog);
  auto* inner = new wxStaticText(panel, wxID_ANY, "");
  panel->SetSizer(new wxBoxSizer(wxVERTICAL));
  panel->GetSizer()->Add(inner);
  d.dialog->GetSizer()->Add(panel);
  EXPECT_EQ(CreateInfoBar(d.dialog, inner, d.bottom, true), nullptr);
  EXPECT_EQ(CreateInfoBar(d.dialog, d.top, nullptr, false), nullptr);
}

TEST(NodeDialogHelpers, MessagesShowWithoutTheirLastLineBreakAndHideOnHide) {
  PlaceholderDialog d;
  wxInfoBarGeneric* bar = CreateInfoBar(d.dialog, d.top, d.bottom, false);
  ASSERT_NE(bar, nullptr);
  d.dialog->Show();
  ShowInfoMessage(bar, d.dialog, "", wxICON_ERROR);
  EXPECT_FALSE(bar->IsShown());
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
  bar->GetEventHandler()->ProcessEvent(hide);
  EXPECT_FALSE(bar->IsShown());
  d.dialog->Hide();
}

TEST(NodeDialogHelpers, TheFirstShowFitsOnceAfterTheShowEvent) {
  PlaceholderDialog d;
  int runs = 0;
  BindFirstShowFit(d.dialog, [&] { ++runs; });
  d.dialog->SetSize(wxSize(600, 500));
  d.dialog->Show();
  // Posted: nothing before the queued calls run.
  EXPECT_EQ(runs, 0);
  RunQueued();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(d.dialog->GetMinSize(), d.dialog->GetSize());
  EXPECT_LT(d.dialog->GetSize().x, 600);
  d.dialog->Hide();
  d.dialog->Show();
  RunQueued();
  EXPECT_EQ(runs, 1);
  d.dialog->Hide();
}

}  // namespace velmora::node_dialog_helpers_test
