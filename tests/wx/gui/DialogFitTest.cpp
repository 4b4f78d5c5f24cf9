// The fit posted at a dialog's first show only, on the display.

#include "wx/DialogFit.h"

#include <gtest/gtest.h>
#include <wx/app.h>

#include "wx/gui/PlaceholderDialog.h"

namespace velmora::dialog_fit_test {

using placeholder_dialog::PlaceholderDialog;

void RunQueued() {
  wxTheApp->ProcessPendingEvents();
  wxTheApp->ProcessIdle();
  wxTheApp->ProcessPendingEvents();
}

TEST(DialogFit, TheFirstShowFitsOnceAfterTheShowEvent) {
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

}  // namespace velmora::dialog_fit_test
