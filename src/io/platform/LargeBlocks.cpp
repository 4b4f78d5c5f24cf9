#include "io/platform/LargeBlocks.h"

#include <sys/mman.h>

#include <cstdlib>

namespace velmora::platform {

void* AllocateLargeBlock(std::size_t bytes) {
  if (bytes < kLargeBlockBytes) {
    return std::malloc(bytes == 0 ? 1 : bytes);
  }
  if (bytes > std::numeric_limits<std::size_t>::max() - kHugePageBytes) {
    return nullptr;
  }
  const std::size_t size = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  void* block = std::aligned_alloc(kHugePageBytes, size);
  // Only advice: refused, the block still works as ordinary memory.
  if (block != nullptr) (void)::madvise(block, size, MADV_HUGEPAGE);
  return block;
}

void FreeLargeBlock(void* block) { std::free(block); }

}  // namespace velmora::platform
