/*
 * Checks that the two DIP conversions undo each other at the display's own scale factor, keep the
 * default value -1 as it is, and change nothing when there is no window.
 */
#include "wx/DipScaling.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/math.h>

#include "wx/gui/GuiShellFixture.h"

namespace velmora::dip_scaling_test {

using gui_shell_fixture::GuiShell;

class DipScaling : public GuiShell {};

TEST_F(DipScaling, KeepsDefaultsAndNullWindows) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "dip scaling");
  const double scale = frame->GetDPIScaleFactor();
  const struct {
    wxSize dip;
  } cases[] = {{{16, 16}}, {{-1, 24}}, {{-1, -1}}, {{100, 7}}};
  for (const auto& c : cases) {
    const wxSize pixels = ScaleSizeFromDIP(frame, c.dip);
    // At a scale of 1.5, {100, 7} must become 150 by 11 pixels, since 10.5 rounds away from zero.
    // A plain product would turn the default -1 into -2.
    EXPECT_EQ(pixels.x, c.dip.x == -1 ? -1 : wxRound(c.dip.x * scale));
    EXPECT_EQ(pixels.y, c.dip.y == -1 ? -1 : wxRound(c.dip.y * scale));
    EXPECT_EQ(ScaleSizeToDIP(frame, pixels), c.dip);
    EXPECT_EQ(ScaleSizeFromDIP(nullptr, c.dip), c.dip);
    EXPECT_EQ(ScaleSizeToDIP(nullptr, c.dip), c.dip);
  }
  EXPECT_EQ(ScaleFromDIP(nullptr, 33), 33);
  EXPECT_EQ(ScaleFromDIP(frame, -1), -1);
  EXPECT_EQ(ScaleToDIP(frame, ScaleFromDIP(frame, 40)), 40);
  frame->Destroy();
  RunQueuedCalls();
}

}  // namespace velmora::dip_scaling_test
