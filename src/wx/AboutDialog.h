// The About dialog as the main window reaches it: the operations the window
// calls, through the dialog registry's getter. The dialog's window implements
// them.
#pragma once

#include <wx/string.h>

#include <cstdint>

#include "data/DeviceInfo.h"

class AboutDialog {
public:
  virtual ~AboutDialog() = default;
  // Empty unless the held update document lists newer firmware for the
  // record's hardware; the node is named as the port knows it.
  virtual wxString GetFirmwareUpdateText(const wxString& port, const velmora::DeviceInfo& info) = 0;
  // The manual the program ships, or a report that there is none and the
  // download page.
  virtual void OpenManual() = 0;
  // automatic: skipped when the last automatic check is less than a week
  // old.
  virtual void CheckForUpdates(bool automatic) = 0;
  virtual void OpenDownloadSite() = 0;
};
