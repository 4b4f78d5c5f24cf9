// Which of the firmware dialog's controls are usable for the selected device,
// and what its start button says: an update under way locks every choice; a
// device that was not validated cannot be reprogrammed, but a device on an
// open port can be reset to its factory defaults without any package.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <optional>

#include "wx/FirmwareDevice.h"

struct FirmwareControlInputs {
  bool updating = false;
  bool notValidated = true;
  bool resetLocked = false;
  bool fileExists = false;  // a file is at the device's package path
  bool portOpen = false;    // FirmwarePortOpen of the device's port
  bool resetChecked = false;
  bool allChecksChecked = false;  // "firmware_validate_enable"
};

struct FirmwareControlStates {
  bool resetMode = false;
  wxString startLabel;  // "Reset" or "Reprogram"
  bool startEnabled = false;
  bool fileEnabled = false;  // file button, clear button, all-checks box
  bool resetEnabled = false;
  bool checksEnabled = false;  // the three identity checks
};

FirmwareControlStates FirmwareControls(const FirmwareControlInputs& inputs);

// A port commands can go to: named, no replay, one of the window's
// connections (state given) and open.
bool FirmwarePortOpen(const wxString& port, std::optional<int> state);

// Whether a component row's box may be used: the device is not updating and
// its choices hold the row's index as enabled.
bool FirmwareComponentEnabled(const FirmwareDevice& device, int index);
