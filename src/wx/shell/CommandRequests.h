// The frequent node requests the main window sends for its dialogs and
// timers, one row each: the request record it builds and the prefix of the
// status-list line that reports a refusal. Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <cstdint>

namespace velmora {
struct VelmoraCommands;
}

enum class CommandRequest {
  LoggingStart,
  LoggingStop,
  LoggingState,
  FlashFormat,
  ConfigFormat,
  ConfigStore,
  ConfigRestore,
  StatusRequest,
  PowerDown,
};

// "Start Flash Logging: ", "Power Down: ", ...
wxString CommandRequestPrefix(CommandRequest request);
// A new request record in its container. `fileSystem` is the flash's file
// system for a flash format (1 Tarsyn FS, 2 FAT16, 3 FAT32): FAT16 formats as
// FAT16, any other code formats the data only. Fields not named stay at the
// record's defaults.
velmora::VelmoraCommands MakeCommandRequest(CommandRequest request, uint32_t fileSystem = 0);
