// When a node's clock reply is shown and when its clock is set from the
// computer's. Times are seconds since 1970; "now" comes from the caller's
// clock. Window-free (wxBase only).
#pragma once

#include <cstdint>

// A clock reply is shown only when it comes less than 5 s after the read
// request that asked for it.
bool ShowsClockReply(int64_t now, int64_t lastRequest);
// The node's clock is set when it differs from now by more than `threshold`
// seconds (equal is not enough); threshold 0 switches the setting off.
bool NeedsClockSet(int64_t now, uint32_t nodeTime, uint32_t threshold);
