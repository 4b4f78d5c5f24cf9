// What the main window does with a node's command reply, by the group and
// type its container reports: the status-list line, the diagnostics line and
// where the reply goes next. A reply whose record is not of the class that its
// group and type name goes nowhere. Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <optional>

class TriggerInputThrottle;

namespace velmora {
struct Sample;
struct VelmoraCommand;
struct VelmoraCommands;
}  // namespace velmora

struct ReplyRoute {
  enum class Delivery {
    None,
    SyncClock,      // the node's clock value to the clock check
    StatusSample,   // the status readings, as a sample, to the sample handling
    StoreConfig,    // the store reply to the configuration dialogs
    RestoreConfig,  // the sensor configuration dialog asks every configuration again
    Scheduler,      // the container to the scheduler dialog
    Download,       // the container to the download dialog
    Logging,        // the command to the flash-logging handling
  };
  Delivery delivery = Delivery::None;
  // A status-list line at `level` (-1: none).
  int level = -1;
  wxString line;
  // A diagnostics line at threshold 1 (empty: none).
  wxString logLine;
  // The node's clock, seconds since 1970 (SyncClock).
  uint32_t clockValue = 0;
};

struct ReplyContext {
  wxString nodeName;              // the first %s of every line
  int64_t now = 0;                // seconds since 1970
  int64_t lastClockRequest = 0;   // when the clock read button last sent, seconds since 1970
  int64_t lastStatusRequest = 0;  // when Request Status last sent, seconds since 1970
  int64_t nowTicks = 0;           // the same instant in units of 100 ns, for the throttle
  TriggerInputThrottle* throttle = nullptr;
};

// An empty container routes nowhere.
ReplyRoute RouteReply(const velmora::VelmoraCommands& reply, const ReplyContext& context);

// A status reply's readings as the status list shows them: "battery 4.02 V
// (84%), temperature 25.0 \u00B0C, ..." in the order of their keys, each
// reading the reply holds (the battery percentage is the library's estimate,
// key 9); empty without readings.
wxString StatusReadingsText(const velmora::VelmoraCommands& reply);

// A default sample whose status map is that of a status reply (type 8 or 15).
velmora::Sample StatusSampleOf(const velmora::VelmoraCommands& reply);

// A flash-logging reply as the logging dialog takes it; nothing for any other
// logging command.
struct FlashLoggingReply {
  bool success = false;
  bool logging = false;
  bool stateReply = false;
};
std::optional<FlashLoggingReply> ReadFlashLoggingReply(const velmora::VelmoraCommand& command);
