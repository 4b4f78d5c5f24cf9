/*
 * Decides by differences in seconds whether a clock reply is shown and whether a node's clock
 * needs setting; a threshold of 0 turns setting off.
 */
#include "wx/shell/NodeClockRule.h"

namespace {
constexpr int64_t kClockReplyWindow = 5;
}

bool ShowsClockReply(int64_t now, int64_t lastRequest) {
  return now - lastRequest < kClockReplyWindow;
}

bool NeedsClockSet(int64_t now, uint32_t nodeTime, uint32_t threshold) {
  if (threshold == 0) return false;
  // Widened to signed 64 bits so that a node clock running ahead gives a negative difference
  // instead of wrapping.
  const int64_t difference = now - static_cast<int64_t>(nodeTime);
  return (difference < 0 ? -difference : difference) > static_cast<int64_t>(threshold);
}
