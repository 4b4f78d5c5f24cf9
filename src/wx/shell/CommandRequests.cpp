/*
 * Builds the request records through one table: each row ties an enumerator to its status-line
 * prefix and to a maker function. Both public functions look their row up in the same way, so the
 * reported text and the record sent cannot drift apart. The file system code is handed to
 * whichever maker the row names, but only the flash data format reads it.
 */
#include "wx/shell/CommandRequests.h"

#include <memory>

#include "data/VelmoraCommands.h"
#include "data/command/FlashCommands.h"
#include "data/command/LoggingCommands.h"
#include "data/command/ServiceCommands.h"

namespace {

constexpr uint32_t kFat16 = 2;

// The unnamed parameter gives requests without options the same signature as the other makers, so
// that they fit the row's function pointer.
template <class Request>
velmora::CommandPtr PlainRequest(uint32_t) {
  return std::make_shared<Request>();
}

velmora::CommandPtr FlashDataFormat(uint32_t fileSystem) {
  auto request = std::make_shared<velmora::FlashFormatRequest>();
  request->formatData = true;
  // Only code 2 sets the flag: 3 (FAT32) and the default 0 both leave it false, with formatData
  // still set.
  request->formatAsFAT16 = fileSystem == kFat16;
  return request;
}

velmora::CommandPtr ConfigurationFormat(uint32_t) {
  auto request = std::make_shared<velmora::FlashFormatRequest>();
  request->formatConfig = true;
  return request;
}

velmora::CommandPtr StatusRequest(uint32_t) {
  return std::make_shared<velmora::ServiceStatusRequest>(velmora::ServiceStatus);
}

struct CommandRequestRow {
  CommandRequest request;
  const char* prefix;
  velmora::CommandPtr (*make)(uint32_t fileSystem);
};

constexpr CommandRequestRow kCommandRequestRows[] = {
    {CommandRequest::LoggingStart,
     "Start Flash Logging: ", &PlainRequest<velmora::LoggingStartRequest>},
    {CommandRequest::LoggingStop,
     "Stop Flash Logging: ", &PlainRequest<velmora::LoggingStopRequest>},
    {CommandRequest::LoggingState,
     "Flash Logging state request: ", &PlainRequest<velmora::LoggingStateRequest>},
    {CommandRequest::FlashFormat, "Format Flash: ", &FlashDataFormat},
    {CommandRequest::ConfigFormat, "Format Sensor Configuration: ", &ConfigurationFormat},
    {CommandRequest::ConfigStore,
     "Store Sensor Configuration: ", &PlainRequest<velmora::ServiceStoreConfigRequest>},
    {CommandRequest::ConfigRestore,
     "Restore Sensor Configuration: ", &PlainRequest<velmora::ServiceRestoreConfigRequest>},
    {CommandRequest::StatusRequest, "Request Status: ", &StatusRequest},
    {CommandRequest::PowerDown, "Power Down: ", &PlainRequest<velmora::ServicePowerDownRequest>},
};

// A new enumerator needs its own row: without one the search falls through to the LoggingStart row
// and would build that request.
const CommandRequestRow& CommandRequestRowOf(CommandRequest request) {
  for (const auto& row : kCommandRequestRows) {
    if (row.request == request) return row;
  }
  return kCommandRequestRows[0];  // every enumerator has a row
}

}  // namespace

wxString CommandRequestPrefix(CommandRequest request) {
  return CommandRequestRowOf(request).prefix;
}

velmora::VelmoraCommands MakeCommandRequest(CommandRequest request, uint32_t fileSystem) {
  return velmora::VelmoraCommands(CommandRequestRowOf(request).make(fileSystem));
}
