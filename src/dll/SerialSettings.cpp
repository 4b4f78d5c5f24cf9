/*
 * Keeps one table of text fields for the serial link settings, built on first use, from which the
 * text constructor, the option description and ToString all work.
 */
#include "dll/SerialSettings.h"

#include "dll/SettingsText.h"

namespace velmora {

namespace {
const text::RecordText<SerialSettings>& serialFields() {
  using R = SerialSettings;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("Allowed SerialSettings options");
    f.AddText("device", &R::device, L"", "serial device name (e.g. com1 or /dev/ttyUSB0)");
    f.AddText("deviceName", &R::deviceName, L"", "Description of device name");
    // The default repeats the member initialiser in the header; if the two differ, a
    // default-constructed record and one read from text without this key disagree.
    f.Add<uint32_t>("baudrate", &R::baudrate, 460800, "baudrate (e.g. 460800)");
    f.AddAdjusted<uint32_t>(
        "flowControl", &R::flowControl, 1, [](uint32_t v) { return v == 0 ? 0u : 1u; },
        "flow control (0=NONE or 1=Hardware)");
    // -1 passes through as "not forced"; other values are pulled into 3..4, so 0 gives 3 and 7
    // gives 4.
    f.AddAdjusted<int32_t>(
        "forcedProtocolVersion", &R::forcedProtocolVersion, -1,
        [](int32_t v) { return v == -1 ? v : (v < 3 ? 3 : (v > 4 ? 4 : v)); },
        "force this protocol version");
    return f;
  }();
  return f;
}
}  // namespace

// Stores the values as passed; the adjustments in the table belong to the text form.
SerialSettings::SerialSettings(const std::wstring& device_, uint32_t baudrate_,
                               FlowControl flowControl_, const std::wstring& deviceName_,
                               ProtocolVersion forcedProtocolVersion_)
    : device(device_),
      baudrate(baudrate_),
      flowControl(flowControl_),
      deviceName(deviceName_),
      forcedProtocolVersion(forcedProtocolVersion_) {}

VM_SETTINGS_TEXT_FACES(SerialSettings, serialFields, -1)

}  // namespace velmora
