#include "wx/FirmwareDevice.h"

#include "data/DeviceInfo.h"

wxString GetDevicePort(const FirmwareDevice& device) {
  constexpr int kRadio = static_cast<int>(velmora::DeviceConnection::Routed);
  wxString chosen;
  bool found = false;
  for (const FirmwareDevicePort& entry : device.ports) {
    if (!entry.present) continue;
    // A radio link only as a fallback: once any port was chosen, a direct
    // one replaces it but a radio one does not.
    if (entry.connectionType == kRadio && ((device.defaultMode && device.isGateway) || found))
      continue;
    chosen = entry.port;
    found = true;
  }
  return chosen;
}
