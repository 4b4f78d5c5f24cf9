#pragma once
// Settings of one connection to a data source.

#include <cstdint>

namespace velmora {

// The kind of link a connection uses; Unset is resolved from the link settings.
enum class ConnectionType : uint32_t {
  Serial = 0,
  Ethernet = 1,
  External = 2,
  BLE = 3,
  Unset = 4,
};

}  // namespace velmora
