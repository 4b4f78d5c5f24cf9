// What an export settings dialog (native log, CSV, BVH, MAT, V3D) uses of the
// window that made it: the base services and the conversion dialog, whose
// controls follow the settings once they are applied.
//
// GUI thread only.
#pragma once

#include "wx/DialogFrame.h"

class ConvertDialog;

class ExportSettingsFrame : public DialogFrame {
public:
  // Null while there is no conversion dialog.
  virtual ConvertDialog* Convert() = 0;
};
