#include "io/platform/LargeBlocks.h"

#include <stdlib.h>
#include <sys/mman.h>

#include <cstdlib>

namespace velmora::platform {

void* AllocateLargeBlock(std::size_t bytes) {
  if (bytes < kLargeBlockBytes) {
    return std::malloc(bytes == 0 ? 1 : bytes);
  }
  // posix_memalign: aligned_alloc wants a size of whole alignments.
  void* block = nullptr;
  if (::posix_memalign(&block, kHugePageBytes, bytes) != 0) {
    return nullptr;
  }
  // Only advice: refused, the block still works as ordinary memory.
  (void)::madvise(block, bytes / kHugePageBytes * kHugePageBytes, MADV_HUGEPAGE);
  return block;
}

void FreeLargeBlock(void* block) { std::free(block); }

}  // namespace velmora::platform
