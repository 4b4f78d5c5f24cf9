#pragma once
// Settings of one connection to a data source: the settings of its one link
// and the options common to every link.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>

#include "dll/BLEConnSettings.h"
#include "dll/EthernetSettings.h"
#include "dll/ExternalConnSettings.h"
#include "dll/SerialSettings.h"

namespace velmora {

// The kind of link a connection uses; Unset while it has no link settings.
enum class ConnectionType : uint32_t {
  Serial = 0,
  Ethernet = 1,
  External = 2,
  BLE = 3,
  Unset = 4,
};

// The settings of a connection's one link; std::monostate while there are
// none. The order of the kinds is the order a text's named link is chosen in.
using LinkSettings = std::variant<std::monostate, SerialSettings, EthernetSettings,
                                  ExternalConnSettings, BLEConnSettings>;

struct ConnectionSettings {
  ConnectionSettings() = default;
  // The link of `type`, with `name` as its name; any other type is logged and
  // leaves the connection without a link.
  ConnectionSettings(const std::wstring& name, ConnectionType type);
  // The link is the first kind, in the order serial, Ethernet, external,
  // Bluetooth LE, whose settings carry a name. Throws when none does.
  explicit ConnectionSettings(const std::wstring& text);
  static const boost::program_options::options_description& GetOptionDescription();
  // Every kind's settings are written, those of the other kinds as their
  // defaults, so the text keeps one shape.
  const std::wstring ToString() const;

  // The port name: the link's name; `name` while there is no link.
  std::wstring GetName() const;
  // The kind of the link; Unset while there is none.
  ConnectionType GetConnectionType() const;

  // The link's settings when the link is of kind L, else nullptr.
  template <class L>
  L* LinkIf() {
    return std::get_if<L>(&link);
  }
  template <class L>
  const L* LinkIf() const {
    return std::get_if<L>(&link);
  }
  // The link's settings; throws when the link is of another kind.
  template <class L>
  L& Link() {
    if (L* l = LinkIf<L>()) return *l;
    throw std::runtime_error("ConnectionSettings: the link is of another kind");
  }
  template <class L>
  const L& Link() const {
    if (const L* l = LinkIf<L>()) return *l;
    throw std::runtime_error("ConnectionSettings: the link is of another kind");
  }
  // The link's settings, or L's defaults when the link is of another kind
  // (settings handed to a link of another kind on update).
  template <class L>
  const L& LinkOr() const {
    static const L kDefaults;
    const L* l = LinkIf<L>();
    return l ? *l : kDefaults;
  }

  std::wstring name;  // fallback name only; does not travel as text
  bool reliableUnrouted = true;
  bool logThread = true;
  uint32_t sourceID = 0;
  uint32_t maxDataBuffer = 0;  // samples per node; 0 means 10000
  std::wstring lastOpened;
  uint32_t paddingMultiple = 4;    // 0 and 1: no padding
  uint32_t reconnectInterval = 0;  // seconds; 0 disables
  uint32_t keepAliveInterval = 0;  // seconds; 0 disables
  LinkSettings link;
};

}  // namespace velmora
