#pragma once
// The machine's physical memory, for limits on what a writer may hold.

#include <cstdint>

namespace velmora::platform {

// Bytes of physical memory; 0 when the system does not tell.
uint64_t PhysicalMemoryBytes();

}  // namespace velmora::platform
