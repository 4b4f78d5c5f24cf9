/*
 * Maps the Bluetooth LE link settings to named text options through one field table, built on
 * first use and shared afterwards.
 */
#include "dll/BLEConnSettings.h"

#include "dll/SettingsText.h"

namespace velmora {

namespace {
const text::RecordText<BLEConnSettings>& bleFields() {
  using R = BLEConnSettings;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("Allowed BLEConnSettings options");
    f.AddText("macAddress", &R::macAddress, L"", "MAC address of device");
    f.AddText("deviceName", &R::deviceName, L"", "name of device");
    // This default repeats the member initializer in the header; keep both at 20 so that
    // constructed and parsed settings agree.
    f.Add<uint32_t>("payloadSize", &R::payloadSize, 20, "payload size");
    return f;
  }();
  return f;
}
}  // namespace

BLEConnSettings::BLEConnSettings(const std::wstring& macAddress_, const std::wstring& deviceName_)
    : macAddress(macAddress_), deviceName(deviceName_) {}

VM_SETTINGS_TEXT_FACES(BLEConnSettings, bleFields, -1)

}  // namespace velmora
