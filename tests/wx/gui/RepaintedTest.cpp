// The shell fixture's wait for a paint, which the tests' screenshots rely
// on: once Repainted returns, a control that changed, or was just made,
// looks as one made in that state. (The toolkit's theme eases an enabled
// button in over 200 ms, a check mark over up to 400 ms; the test program
// turns those animations off, without which the first paint after a change
// shows it half done.)
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "wx/gui/GuiShellFixture.h"

namespace velmora::repainted_test {

using gui_shell_fixture::ClientImage;
using gui_shell_fixture::Repainted;

// The control's pixels as its frame shows them (the panel fills the frame).
wxImage Look(wxFrame& frame, const wxWindow& control) {
  return ClientImage(frame).GetSubImage(control.GetRect());
}

bool SamePixels(const wxImage& a, const wxImage& b) {
  if (a.GetSize() != b.GetSize()) return false;
  const size_t bytes = static_cast<size_t>(a.GetWidth()) * static_cast<size_t>(a.GetHeight()) * 3;
  return std::equal(a.GetData(), a.GetData() + bytes, b.GetData());
}

struct Change {
  const char* name;
  // The control in its first state, or made in the changed one.
  std::function<wxWindow*(wxWindow* parent, bool changed)> make;
  std::function<void(wxWindow* control)> change;
};

TEST(RepaintedLook, AControlThatChangedLooksAsOneMadeInThatState) {
  const Change changes[] = {
      {"check box ticked",
       [](wxWindow* parent, bool changed) -> wxWindow* {
         auto* box = new wxCheckBox(parent, wxID_ANY, "Show Raw Data", wxPoint(10, 10));
         box->SetValue(changed);
         return box;
       },
       [](wxWindow* control) { static_cast<wxCheckBox*>(control)->SetValue(true); }},
      {"button enabled",
       [](wxWindow* parent, bool changed) -> wxWindow* {
         auto* button = new wxButton(parent, wxID_ANY, "Use", wxPoint(10, 10));
         button->Enable(changed);
         return button;
       },
       [](wxWindow* control) { control->Enable(); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Repainted", wxDefaultPosition, wxSize(300, 120));
    const std::unique_ptr<wxFrame, void (*)(wxFrame*)> closing(
        frame, [](wxFrame* window) { window->Destroy(); });
    auto* panel = new wxPanel(frame);
    frame->Show();
    wxWindow* control = change.make(panel, false);
    ASSERT_TRUE(Repainted(frame, panel));
    const wxImage before = Look(*frame, *control);

    change.change(control);
    ASSERT_TRUE(Repainted(frame, panel));
    const wxImage changed = Look(*frame, *control);

    control->Destroy();
    control = change.make(panel, true);
    ASSERT_TRUE(Repainted(frame, panel));
    const wxImage made = Look(*frame, *control);
    EXPECT_FALSE(SamePixels(before, made));  // the change shows at all
    EXPECT_TRUE(SamePixels(changed, made));
  }
}

}  // namespace velmora::repainted_test
