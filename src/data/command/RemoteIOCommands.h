#pragma once
// Command group 4 (RemoteIO): a node's eight I/O pins used from afar.

#include <cstdint>
#include <string>
#include <vector>

#include "data/command/VelmoraCommand.h"

namespace velmora {

enum RemoteIOCommands : uint8_t {
  RemoteIOport = 1,
  RemoteIOset = 2,
  RemoteIOget = 3,
  RemoteIOgetADC = 4,
};

VM_TYPED_COMMAND_GROUP(RemoteIOCommand, RemoteIO);

VM_BOOL_RESPONSE(RemoteIOportResponse, RemoteIOCommand, RemoteIOport);
VM_BOOL_RESPONSE(RemoteIOsetResponse, RemoteIOCommand, RemoteIOset);
VM_EMPTY_COMMAND(RemoteIOgetRequest, RemoteIOCommand, RemoteIOget, false);
VM_EMPTY_COMMAND(RemoteIOgetADCRequest, RemoteIOCommand, RemoteIOgetADC, false);

// Pin settings: 0 keep, 1 output, 2 input, 3 ADC; entry i is pin i. Only the
// eight pins of the payload are sent, each setting cut to its two bits.
struct RemoteIOportRequest final : CommandFaces<RemoteIOportRequest, RemoteIOCommand> {
  std::vector<int32_t> setting;
  RemoteIOportRequest() = default;
  VM_COMMAND_FACES(RemoteIOportRequest, RemoteIOport, false);
};

struct RemoteIOsetRequest final : CommandFaces<RemoteIOsetRequest, RemoteIOCommand> {
  uint8_t setting = 0;  // the 8 pins as one byte
  RemoteIOsetRequest() = default;
  VM_COMMAND_FACES(RemoteIOsetRequest, RemoteIOset, false);
};

struct RemoteIOgetResponse final : CommandFaces<RemoteIOgetResponse, RemoteIOCommand> {
  uint8_t setting = 0;
  VM_COMMAND_FACES(RemoteIOgetResponse, RemoteIOget, true);
};

struct RemoteIOgetADCResponse final : CommandFaces<RemoteIOgetADCResponse, RemoteIOCommand> {
  int16_t value = 0;  // as the node reports it, unscaled
  VM_COMMAND_FACES(RemoteIOgetADCResponse, RemoteIOgetADC, true);
};

}  // namespace velmora
