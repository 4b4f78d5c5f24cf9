// The tool tips of the preferences window: one row per control that has one
// (58: every control of the groups but the two value labels, the custom
// model's file button, Apply and Close). Two texts take a number when set.
#pragma once

#include <wx/string.h>

#include <span>

#include "wx/common/XrcControl.h"

namespace preferences_tooltips {

struct PreferenceTip {
  XrcControl control;
  const char* text;  // a printf format for the two that take a number
};

std::span<const PreferenceTip> Tooltips();

// The text as set: the store countdown's seconds and the spectra's minimum
// interval filled in.
wxString TooltipText(const PreferenceTip& tip, unsigned storeConfigSeconds);

}  // namespace preferences_tooltips
