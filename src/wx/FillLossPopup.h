// The small modal question before a file just recorded is filled: Continue
// (end code 1) or Cancel (0, also when it is closed). Its message is its
// layout's ("FillLossPopup").
//
// GUI thread only.
#pragma once

#include <wx/dialog.h>

#include "wx/ControlLookup.h"

class FillLossPopup : public wxDialog {
public:
  // Reports a missing icon through `post`, and then binds nothing.
  FillLossPopup(wxWindow* parent, const StatusPost& post);
};
