/*
 * Multiplies two sysconf values, page count and page size.
 */
#include "io/platform/PhysicalMemory.h"

#include <unistd.h>

namespace velmora::platform {

uint64_t PhysicalMemoryBytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) {
    return 0;
  }
  // Both are widened first, since the product can overflow a 32-bit long.
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

}  // namespace velmora::platform
