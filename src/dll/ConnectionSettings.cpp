#include "dll/ConnectionSettings.h"

#include <atomic>
#include <stdexcept>

#include "dll/DebugLog.h"
#include "dll/SettingsText.h"

namespace velmora {

namespace {
const text::Fields<ConnectionSettings>& connectionFields() {
  using R = ConnectionSettings;
  static const text::Fields<R> f = [] {
    text::Fields<R> f("Allowed ConnectionSettings options");
    f.Add<bool>("reliableUnrouted", &R::reliableUnrouted, true,
                "send unrouted messages (i.e. without gateway) reliable (true) or unreliable "
                "(false)");
    f.Add<bool>("logThread", &R::logThread, true,
                "use thread for logging (true), or block serial thread while logging (false)");
    f.Add<uint32_t>("sourceID", &R::sourceID, 0,
                    "the identifier used as source for command and configuration messages");
    f.Add<uint32_t>("maxDataBuffer", &R::maxDataBuffer, 0,
                    "maximum size of DataBuffer to avoid memory problems with slow or no "
                    "buffered reading");
    f.AddText("lastOpened", &R::lastOpened, L"", "last time port is opened");
    f.Add<uint32_t>("paddingMultiple", &R::paddingMultiple, 4,
                    "number of bytes up to which to pad serial messages, e.g. 0 or 1 to disable "
                    "padding, 4 for padding up to 4-byte multiple");
    f.Add<uint32_t>("reconnectInterval", &R::reconnectInterval, 0,
                    "Interval in seconds after which to automatically try to reconnect after an "
                    "error, 0 to disable.");
    f.Add<uint32_t>("keepAliveInterval", &R::keepAliveInterval, 0,
                    "Interval in seconds for broadcasting a ping-message, 0 to disable.");
    f.AddNested("serialSettings", &R::serialSettings,
                "Add serialSettings description, surround its options with \"quotes\"");
    f.AddNested("ethernetSettings", &R::ethernetSettings,
                "Add ethernetSettings description, surround its options with \"quotes\"");
    f.AddNested("externalConnSettings", &R::externalConnSettings,
                "Add externalConnSettings description, surround its options with \"quotes\"");
    f.AddNested("bleConnSettings", &R::bleConnSettings,
                "Add bleConnSettings description, surround its options with \"quotes\"");
    return f;
  }();
  return f;
}

// The first link kind whose settings carry a name, in the order serial,
// Ethernet, external, Bluetooth LE; Unset when none does.
ConnectionType namedKind(const ConnectionSettings& s) {
  if (!s.serialSettings.device.empty()) return ConnectionType::Serial;
  if (!s.ethernetSettings.adapterName.empty()) return ConnectionType::Ethernet;
  if (!s.externalConnSettings.name.empty()) return ConnectionType::External;
  if (!s.bleConnSettings.macAddress.empty()) return ConnectionType::BLE;
  return ConnectionType::Unset;
}
}  // namespace

ConnectionSettings::ConnectionSettings(const std::wstring& name_, ConnectionType type_)
    : name(name_), type(type_) {
  switch (type_) {
    case ConnectionType::Serial:
      serialSettings =
          SerialSettings(name_, 460800, FlowControl::Hardware, L"", ProtocolVersion::None);
      break;
    case ConnectionType::Ethernet: ethernetSettings = EthernetSettings(name_, 0xBABE); break;
    case ConnectionType::External:
      externalConnSettings = ExternalConnSettings(name_, nullptr);
      break;
    case ConnectionType::BLE: bleConnSettings = BLEConnSettings(name_, L""); break;
    default: VM_LOG(-1, "Unknown connectionType: " << static_cast<uint32_t>(type_)); break;
  }
}

ConnectionSettings::ConnectionSettings(const std::wstring& text) {
  const auto parsed = text::ParseRecord(text, connectionFields().Description(),
                                        "ConnectionSettings exception: ", -1);
  connectionFields().Read(parsed, *this);
  type = namedKind(*this);
  if (type == ConnectionType::Unset) {
    throw std::runtime_error("SerialSettingsConnectionSettings: no valid connection type provided");
  }
}

VM_SETTINGS_DESCRIPTION_AND_TEXT(ConnectionSettings, connectionFields)

ConnectionType ConnectionSettings::Settle() const {
  std::atomic_ref<ConnectionType> shared(type);
  ConnectionType current = shared.load(std::memory_order_acquire);
  if (current != ConnectionType::Unset) {
    return current;
  }
  const ConnectionType found = namedKind(*this);
  if (found == ConnectionType::Unset) {
    return current;
  }
  // Another thread may have settled it first; its value stands.
  shared.compare_exchange_strong(current, found, std::memory_order_acq_rel);
  return shared.load(std::memory_order_acquire);
}

std::wstring ConnectionSettings::GetName() const {
  switch (Settle()) {
    case ConnectionType::Serial: return serialSettings.device;
    case ConnectionType::Ethernet: return ethernetSettings.adapterName;
    case ConnectionType::External: return externalConnSettings.name;
    case ConnectionType::BLE: return bleConnSettings.macAddress;
    default: return name;
  }
}

ConnectionType ConnectionSettings::GetConnectionType() const { return Settle(); }

}  // namespace velmora
