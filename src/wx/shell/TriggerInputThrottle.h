// Keeps a burst of trigger-input events from flooding the status list: per
// I/O port number (shared by every port and node) an event is shown at most
// once in 201 ms, and the next one shown carries the count of those left out
// meanwhile. Times are the system clock in units of 100 ns since 1970, from
// the caller's clock. Window-free (wxBase only).
#pragma once

#include <cstdint>
#include <map>
#include <optional>

class TriggerInputThrottle {
public:
  // 201 ms in units of 100 ns.
  static constexpr int64_t kQuietTime = 2010000;

  // Nothing when the event is only counted; otherwise the event is shown,
  // with the number of events of its I/O port left out since the last one
  // shown.
  std::optional<uint32_t> Pass(uint8_t ioPort, int64_t now);

private:
  std::map<uint8_t, int64_t> lastShown_;
  std::map<uint8_t, uint32_t> skipped_;
};
