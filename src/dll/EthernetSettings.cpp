#include "dll/EthernetSettings.h"

#include "dll/SettingsText.h"

namespace velmora {

namespace {
const text::RecordText<EthernetSettings>& ethernetFields() {
  using R = EthernetSettings;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("Allowed EthernetSettings options");
    f.AddText("adapterName", &R::adapterName, L"", "Name of network adapter)");
    f.AddText("macAddress", &R::macAddress, L"", "MAC Address, string of 12 hex characters)");
    f.Add<uint32_t>("protocolID", &R::protocolID, 47806,
                    "protocol ID used in ethernet packet (default 47806 = 0xBABE)");
    f.Add<uint32_t>("gatewayID", &R::gatewayID, 0,
                    "ID of gateway of which to accept data (default = 0 = first detected gw)");
    return f;
  }();
  return f;
}
}  // namespace

EthernetSettings::EthernetSettings(const std::wstring& adapterName_, uint32_t protocolID_)
    : adapterName(adapterName_), protocolID(protocolID_) {}

VM_SETTINGS_TEXT_FACES(EthernetSettings, ethernetFields, -1)

}  // namespace velmora
