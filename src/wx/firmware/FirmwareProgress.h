// How the firmware dialog takes in the library's progress reports: each
// report's type says which of the device's texts and flags it sets; the
// device then shows its identity again only when the kind of report changed,
// so a run of transfer percentages redraws the progress lines alone.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <optional>
#include <utility>

#include "wx/FirmwareDevice.h"

// What a report asks of the main window besides the device's fields.
struct FirmwareReportEffect {
  // "Updating...": the node leaves the port's list while it restarts.
  bool dropNode = false;
};

// Files one report of `type` into the device, and records the type as the
// device's last one. `defaultMode`: the user mode is below 2.
FirmwareReportEffect FileFirmwareReport(FirmwareDevice& device, uint32_t type, bool success,
                                        const wxString& message, bool defaultMode);

// A device's version text cut before its first blank or "+": the version and
// the rest without leading blanks ("1.2.3+b1 opt" -> "1.2.3", "+b1 opt").
std::pair<wxString, wxString> SplitDeviceVersion(const wxString& text);
// A package's version text cut at its first blank: the version with a blank
// after it, and the rest ("2.0.1 beta" -> "2.0.1 ", "beta").
std::pair<wxString, wxString> SplitPackageVersion(const wxString& text);

// Whether showing the device redraws its identity and reset box (the last
// two report types differ, or forced), and whether it refills the component
// list too (then also after a start or a component table).
bool FirmwareIdentityRedrawn(const FirmwareDevice& device, bool force);
bool FirmwareComponentsRefilled(const FirmwareDevice& device, bool force);

// After a factory-reset report (not forced): the status line ("%s" the
// device's long name) and its level; once the device is no longer updating,
// the validation line and, after a success, whether the user is told to
// restart the device.
struct FirmwareResetNotice {
  int level = 0;
  wxString status;
  std::optional<wxString> validateLine;
  bool askRestart = false;
};
std::optional<FirmwareResetNotice> FirmwareResetNoticeFor(const FirmwareDevice& device, bool force);
