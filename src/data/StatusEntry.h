#pragma once
// One 2-byte entry of the measurement-id status layout: bits 7-4 of the first
// byte are the measurement id, the low 12 bits the value's field. The sample
// decoder reads such entries straight from a sample's bytes, and the status
// parsing of the transformer through a bounded reader; both decode here.

#include <cstdint>
#include <vector>

#include "data/StatusValue.h"

namespace velmora {

// Stores the entry under the key of its id (overwriting it), scaled by the
// id's factor (unscaled when the list has none); returns true. An undefined
// id (8 or more) stores nothing and returns false.
bool DecodeStatusEntry(uint8_t high, uint8_t low, const std::vector<double>& factors,
                       StatusMap& status);

}  // namespace velmora
