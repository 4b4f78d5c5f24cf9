/*
 * Turns a raw device event into a port's arrival or removal, or into nothing when the event does
 * not concern a usable port, and words the status line for such a change.
 */
#include "wx/connection/DeviceChangeRule.h"

namespace {

bool StartsWith(const std::string& text, const std::string& prefix) {
  // compare shortens the range to the text's length, so a text shorter than the prefix is simply
  // unequal.
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The last component of a device path.
std::string DeviceName(const std::string& devpath) {
  const auto slash = devpath.rfind('/');
  return slash == std::string::npos ? devpath : devpath.substr(slash + 1);
}

}  // namespace

std::optional<DeviceChange> ClassifyDeviceEvent(const DeviceEvent& event) {
  const bool added = event.action == "add";
  if (!added && event.action != "remove") return std::nullopt;
  if (event.subsystem != "tty" || event.devnode.empty() || event.devpath.empty()) {
    return std::nullopt;
  }
  const bool hardware = !StartsWith(event.devpath, "/devices/virtual/");
  // The name rescues what the path test drops: /devices/virtual/tty/rfcomm0 passes,
  // /devices/virtual/tty/tty1 does not.
  const bool bluetoothSerial = StartsWith(DeviceName(event.devpath), "rfcomm");
  if (!hardware && !bluetoothSerial) return std::nullopt;
  return DeviceChange{wxString::FromUTF8(event.devnode), added};
}

wxString DeviceChangeMessage(bool arrived, const wxString& display) {
  return wxString::Format("Device %s: %s", arrived ? "available" : "removed", display);
}
