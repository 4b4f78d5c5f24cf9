#pragma once
// The conversion factors of a node's status values, by status layout: the
// status configuration record states them in its channel, and the sample
// decoder and the status service response scale with them.

#include <cstdint>
#include <vector>

namespace velmora {

// Indexed by byte position (status version 0, the legacy layout) or by
// measurement id (status version 1); empty for any other version.
std::vector<double> StatusFactors(uint8_t statusVersion);

}  // namespace velmora
