// What the conversion dialog uses of the window that made it: the base
// services, the export settings dialogs it raises or asks, and the filling
// dialog it tells when a file handed on from there has been exported.
//
// GUI thread only.
#pragma once

#include "dll/LogSettings.h"
#include "wx/DialogFrame.h"

class FillLossDialog;
class VmlogSettings;

class ConvertFrame : public DialogFrame {
public:
  // The native export settings dialog; null without one.
  virtual VmlogSettings* Vmlog() = 0;
  // The filling dialog, made when needed; null without one.
  virtual FillLossDialog* FillLoss() = 0;
  // Raises the settings dialog of an export type (made on first use);
  // nothing for a type without one.
  virtual void ShowExportSettings(velmora::LogFileType type) = 0;
};
