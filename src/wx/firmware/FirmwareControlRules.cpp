/*
 * Works out the firmware dialog's control states from plain inputs, keeping nothing between calls.
 * While the device is updating, every control covered here is disabled.
 */
#include "wx/firmware/FirmwareControlRules.h"

#include "wx/firmware/FirmwareFrame.h"

FirmwareControlStates FirmwareControls(const FirmwareControlInputs& in) {
  FirmwareControlStates out;
  out.resetMode = !in.updating && !in.fileExists && in.portOpen && in.resetChecked;
  out.startLabel = out.resetMode ? "Reset" : "Reprogram";
  // Reset mode lifts the need for validation, so resetMode has to be settled before this line.
  out.startEnabled = !in.updating && !(in.notValidated && !out.resetMode);
  out.fileEnabled = !in.updating;
  out.resetEnabled = !in.updating && !in.resetLocked;
  out.checksEnabled = !in.updating && !in.allChecksChecked;
  return out;
}

bool FirmwarePortOpen(const wxString& port, std::optional<int> state) {
  // The state is tested for a value before it is dereferenced.
  return !port.empty() && !port.StartsWith("log:") && state && *state == FirmwareFrame::kPortOpen;
}

bool FirmwareComponentEnabled(const FirmwareDevice& device, int index) {
  if (device.updating) return false;
  const auto it = device.components.find(index);
  return it != device.components.end() && it->second.enabled;
}
