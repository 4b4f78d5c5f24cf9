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
  // Empty unless the cached update document lists newer firmware for the
  // record's hardware.
  virtual wxString GetFirmwareUpdateText(const velmora::DeviceInfo& info) = 0;
  // The first "*UserManual*.pdf" of the resource directory, or a report that
  // there is none.
  virtual void OpenManual() = 0;
  // automatic: skipped when the last check is less than a week old.
  virtual void CheckForUpdates(bool automatic) = 0;
  virtual void OpenDownloadSite() = 0;
};
