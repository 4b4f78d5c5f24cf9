#pragma once
// How a source reaches its nodes, as its transformer sees it. A link states
// its own kind; every source that reads a file (replay, conversion, merge,
// fill) is a file source. The transformer derives a node's connection kind
// from it (DeviceInfo).

#include <cstdint>

namespace velmora {

enum class SourceKind : uint8_t {
  Serial,       // a serial port or serial stream: the port lists tell USB from Bluetooth
  Ethernet,     // raw Ethernet
  External,     // an outside program's pipe
  BluetoothLE,  // a Bluetooth LE device
  File,         // a log file: replay, conversion, merge or fill
  Console,      // the text console's stream
};

}  // namespace velmora
