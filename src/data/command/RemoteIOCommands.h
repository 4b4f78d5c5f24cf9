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

struct RemoteIOCommand : VelmoraCommand {
  VelmoraCommandGroups GetGroup() const override { return VelmoraCommandGroups::RemoteIO; }
  ~RemoteIOCommand() override = default;
  RemoteIOCommand(const RemoteIOCommand&) = default;
  RemoteIOCommand(RemoteIOCommand&&) = default;
  RemoteIOCommand& operator=(const RemoteIOCommand&) = default;
  RemoteIOCommand& operator=(RemoteIOCommand&&) = default;

  static std::wstring GetName(uint32_t type);
  static CommandPtr Parse(const uint8_t* frame, uint32_t length);
  static CommandPtr Parse(const std::wstring& containerText);

protected:
  RemoteIOCommand() = default;
};

#define VM_REMOTEIO_EMPTY(Class, TypeId)                                     \
  struct Class final : EmptyCommand<Class, RemoteIOCommand, TypeId, false> { \
    static constexpr const char* kName = #Class;                             \
    using EmptyCommand::EmptyCommand;                                        \
  }
#define VM_REMOTEIO_BOOL(Class, TypeId)                               \
  struct Class final : BoolResponse<Class, RemoteIOCommand, TypeId> { \
    static constexpr const char* kName = #Class;                      \
    using BoolResponse::BoolResponse;                                 \
  }

VM_REMOTEIO_BOOL(RemoteIOportResponse, RemoteIOport);
VM_REMOTEIO_BOOL(RemoteIOsetResponse, RemoteIOset);
VM_REMOTEIO_EMPTY(RemoteIOgetRequest, RemoteIOget);
VM_REMOTEIO_EMPTY(RemoteIOgetADCRequest, RemoteIOgetADC);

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
