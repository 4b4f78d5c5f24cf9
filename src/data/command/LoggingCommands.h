/*
 * Holds the logging messages as plain structs whose initial values double as the answer when a
 * payload leaves a field out. The macros declare the commands without fields and the yes/no
 * responses, and add the common members to the structs written out below. Their last argument is
 * false for a request and true where a struct is a response.
 */
#pragma once
// Command group 3 (Logging): a node's on-board logging to its flash storage,
// and the read-back of logged frames.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/command/VelmoraCommand.h"

namespace velmora {

// The numbers key the command table in the source file, and a request shares its number with its
// response.
enum LoggingCommands : uint8_t {
  LoggingStart = 1,
  LoggingStop = 2,
  LoggingGetFirst = 3,
  LoggingState = 4,
  LoggingReadRange = 5,
  LoggingOpen = 6,
  LoggingClose = 7,
};

VM_TYPED_COMMAND_GROUP(LoggingCommand, Logging);

VM_EMPTY_COMMAND(LoggingStartRequest, LoggingCommand, LoggingStart, false);
VM_BOOL_RESPONSE(LoggingStartResponse, LoggingCommand, LoggingStart);
VM_EMPTY_COMMAND(LoggingStopRequest, LoggingCommand, LoggingStop, false);
VM_BOOL_RESPONSE(LoggingStopResponse, LoggingCommand, LoggingStop);
VM_EMPTY_COMMAND(LoggingStateRequest, LoggingCommand, LoggingState, false);
VM_BOOL_RESPONSE(LoggingOpenResponse, LoggingCommand, LoggingOpen);
VM_EMPTY_COMMAND(LoggingCloseRequest, LoggingCommand, LoggingClose, false);
VM_BOOL_RESPONSE(LoggingCloseResponse, LoggingCommand, LoggingClose);

struct LoggingGetFirstRequest final : CommandFaces<LoggingGetFirstRequest, LoggingCommand> {
  uint32_t searchType = 255;  // 0 frame number, 1 timestamp, 255 none
  uint8_t sequenceID = 255;
  uint32_t searchParam = 0;
  // Encode sends one byte of this, so only values up to 255 survive the trip.
  uint32_t condition = 2;  // 0 any, 1 before/equal, 2 after/equal, 3 equal
  LoggingGetFirstRequest() = default;
  VM_COMMAND_FACES(LoggingGetFirstRequest, LoggingGetFirst, false);
};

struct LoggingGetFirstResponse final : CommandFaces<LoggingGetFirstResponse, LoggingCommand> {
  // While false, Encode leaves out the two fields below.
  bool result = false;
  uint8_t sequenceID = 255;
  uint32_t filePointer = 0;
  VM_COMMAND_FACES(LoggingGetFirstResponse, LoggingGetFirst, true);
};

struct LoggingStateResponse final : CommandFaces<LoggingStateResponse, LoggingCommand> {
  bool loggingActive = false;
  // This variant leaves Decode to the struct, which needs a second parameter for the source
  // location of its size warning.
  VM_COMMAND_FACES_WITHOUT_DECODE(LoggingStateResponse, LoggingState, true);
  // Logs under the byte constructor's name.
  void Decode(ByteReader& in, const std::source_location& constructor);
};

struct LoggingReadRangeRequest final : CommandFaces<LoggingReadRangeRequest, LoggingCommand> {
  std::vector<std::pair<uint32_t, uint32_t>> frameRanges;  // start, end
  LoggingReadRangeRequest() = default;
  VM_COMMAND_FACES(LoggingReadRangeRequest, LoggingReadRange, false);
};

struct LoggingReadRangeResponse final : CommandFaces<LoggingReadRangeResponse, LoggingCommand> {
  // Starts as Invalid, so an answer without any bytes does not pass for OK.
  uint32_t statusCode = 1;  // 0 OK, 1 Invalid, 2 EOF
  std::vector<uint8_t> rawdata;
  VM_COMMAND_FACES(LoggingReadRangeResponse, LoggingReadRange, true);
};

struct LoggingOpenRequest final : CommandFaces<LoggingOpenRequest, LoggingCommand> {
  std::wstring filename;
  LoggingOpenRequest() = default;
  VM_COMMAND_FACES(LoggingOpenRequest, LoggingOpen, false);
};

}  // namespace velmora
