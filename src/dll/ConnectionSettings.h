#pragma once
// Settings of one connection to a data source: the kind of link, the settings
// of every kind of link, and the options common to all of them.

#include <cstdint>
#include <string>

#include "dll/BLEConnSettings.h"
#include "dll/EthernetSettings.h"
#include "dll/ExternalConnSettings.h"
#include "dll/SerialSettings.h"

namespace velmora {

// The kind of link a connection uses; Unset is resolved from the link settings.
enum class ConnectionType : uint32_t {
  Serial = 0,
  Ethernet = 1,
  External = 2,
  BLE = 3,
  Unset = 4,
};

struct ConnectionSettings {
  ConnectionSettings() = default;
  // The link settings of `type` get `name` as their name; any other type is
  // kept (and logged) and leaves the link settings at their defaults.
  ConnectionSettings(const std::wstring& name, ConnectionType type);
  // `type` is settled at once: the first link kind whose settings carry a
  // name. Throws when none does.
  explicit ConnectionSettings(const std::wstring& text);
  static const boost::program_options::options_description& GetOptionDescription();
  const std::wstring ToString() const;

  // The port name: the name field of the link settings of `type`. An unset
  // type is settled here by the first link settings that carry a name; when
  // none does (or the type is unknown), `name` is returned.
  std::wstring GetName() const;
  // `type`, settling an unset one as GetName does; Unset when no link
  // settings carry a name.
  ConnectionType GetConnectionType() const;

  std::wstring name;  // fallback name only; does not travel as text
  // Settled lazily by the const getters, which may run on several threads at
  // once: they access it atomically. Set it directly only while the record is
  // not shared.
  mutable ConnectionType type = ConnectionType::Unset;
  bool reliableUnrouted = true;
  bool logThread = true;
  uint32_t sourceID = 0;
  uint32_t maxDataBuffer = 0;  // samples per node; 0 means 10000
  std::wstring lastOpened;
  uint32_t paddingMultiple = 4;    // 0 and 1: no padding
  uint32_t reconnectInterval = 0;  // seconds; 0 disables
  uint32_t keepAliveInterval = 0;  // seconds; 0 disables
  SerialSettings serialSettings;
  EthernetSettings ethernetSettings;
  ExternalConnSettings externalConnSettings;
  BLEConnSettings bleConnSettings;

private:
  ConnectionType Settle() const;
};

}  // namespace velmora
