/*
 * Map entries start at 0, so a port's first event passes at once with a count of 0.
 */
#include "wx/shell/TriggerInputThrottle.h"

std::optional<uint32_t> TriggerInputThrottle::Pass(uint8_t ioPort, int64_t now) {
  int64_t& last = lastShown_[ioPort];
  uint32_t& skipped = skipped_[ioPort];
  if (now - last < kQuietTime) {
    ++skipped;
    return std::nullopt;
  }
  const uint32_t left = skipped;
  last = now;
  skipped = 0;
  return left;
}
