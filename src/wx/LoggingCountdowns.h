// The main window's logging countdowns: the end times of file logging per
// port and the flash-logging timers, advanced once a second together with
// the store-configuration countdowns by `Step`, which tells the window what
// to do (post store requests, show the countdown, stop logging, send logging
// stops). Window-free; the calendar clock is handed in so that tests step
// seconds by hand. GUI thread only.
//
// Flash-logging timers are keyed by port and node, so the timers of one node
// on two ports, or the broadcast timers (node 0xffff) of two ports, are kept
// apart; they are walked in node order, ports of one node in name order.
#pragma once

#include <wx/string.h>

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "wx/StoreConfigCountdowns.h"

struct FlashTimerKey {
  uint32_t node = 0;
  wxString port;
  auto operator<=>(const FlashTimerKey& other) const {
    if (auto c = node <=> other.node; c != 0) return c;
    return port.compare(other.port) <=> 0;
  }
  bool operator==(const FlashTimerKey& other) const = default;
};

struct FlashTimerLeft {
  FlashTimerKey key;
  int64_t left = 0;
  bool operator==(const FlashTimerLeft&) const = default;
};

struct CountdownStep {
  // Expired store countdowns, in sequence order: each gets its store request.
  std::vector<StoreConfigCountdown> storeDue;
  // The longest store countdown still running (0: none), for the message
  // "Storing settings permanently in %us...".
  uint32_t storeSeconds = 0;
  // The current port's countdown to show; 0 or less hides it.
  int32_t countdown = -1;
  // Ports whose file logging stops because their timer finished. They keep
  // their end time while the logging is stopped, so the stop still finds
  // its timer pending; the caller then removes them (StopFileLog, forget).
  std::vector<wxString> fileExpired;
  // Every flash timer's seconds left, in node order; those below 1 expired
  // and are removed: their node (0xffff broadcast) gets the logging stop.
  std::vector<FlashTimerLeft> flash;
};

class LoggingCountdowns {
public:
  static constexpr uint32_t kBroadcast = 0xffff;
  using Clock = std::function<int64_t()>;  // calendar time, whole seconds
  // Without a clock the system's calendar clock.
  explicit LoggingCountdowns(Clock clock = {});

  // The port's file logging ends `seconds` from now (set or replaced).
  void StartFileLog(const wxString& port, int64_t seconds);
  // False when the port has no end time; otherwise removes it when `forget`.
  bool StopFileLog(const wxString& port, bool forget);
  bool HasFileLog(const wxString& port) const { return fileEnds_.count(port) != 0; }

  struct FlashStart {
    bool restarted = false;               // the node of the port had a timer
    std::vector<FlashTimerKey> replaced;  // a broadcast's dropped timers of the port
  };
  // Sets the timer of port and node to end `seconds` from now. A broadcast
  // first drops every timer of its port, an earlier broadcast included.
  FlashStart StartFlashLog(const wxString& port, uint32_t node, int64_t seconds);
  // Removes, in node order, the timers of `node` (any when -1) on `port`
  // (any when empty) and returns them.
  std::vector<FlashTimerKey> CancelFlashLog(const wxString& port, int64_t node);
  std::vector<FlashTimerKey> FlashTimers() const;

  // One countdown step: the store countdowns, then the file-logging end
  // times (for `currentPort`'s countdown), then the flash timers.
  CountdownStep Step(StoreConfigCountdowns& store, const wxString& currentPort);

private:
  Clock clock_;
  std::map<wxString, int64_t> fileEnds_;
  std::map<FlashTimerKey, int64_t> flashEnds_;
};

// The Record dropdown's timer choice for the settings: position 3 "No
// timer", 4 "30 sec", 5 "1 min", 6 "5 min", 7 the custom item, whose label
// then reads "Custom (hh:mm:ss)".
struct RecordTimerItem {
  int position = 3;
  wxString customLabel;  // only for position 7
};
RecordTimerItem RecordTimerChoice(bool useTimer, int32_t timerSeconds);

// What a Record dropdown item does, by its label.
struct RecordMenuAction {
  enum class Kind { ShowFilePage, ShowFlashPage, SetTimer };
  Kind kind = Kind::SetTimer;
  bool useTimer = false;
  int32_t timerSeconds = 0;  // kept as it is when the timer goes off
};
// "Log to File...", "Log to Flash...", "No timer", "30 sec", "1 min",
// "5 min"; any other label is the custom item: the duration after its first
// "(" as hh:mm:ss, or 30 seconds when that does not read.
RecordMenuAction RecordMenuChoice(const wxString& label);

// A recording time the user typed for the custom item: "h:mm:ss", "m:ss" or
// whole seconds, each field a whole decimal number (minutes and seconds
// below 60 after the first field); nothing for any other text or for no time
// at all.
std::optional<int32_t> ReadRecordingTime(const wxString& text);
