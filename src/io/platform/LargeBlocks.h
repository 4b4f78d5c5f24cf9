#pragma once
// Memory for large buffers that are filled once and read out whole (the MAT
// writer's matrices): a block of at least kLargeBlockBytes starts on a
// huge-page boundary and asks the system for transparent huge pages over
// the whole huge pages it spans, so filling it takes one page fault and one
// TLB entry per 2 MiB instead of per 4 KiB, and so does copying it into a
// file. Its tail (less than a huge page) stays in ordinary pages, so no
// more memory is touched than asked for. Smaller requests are ordinary
// heap blocks. Where the system offers no huge pages the advice is ignored.
// No state: any thread.

#include <cstddef>
#include <limits>
#include <new>

namespace velmora::platform {

inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
// The smallest block that holds a whole huge page.
inline constexpr std::size_t kLargeBlockBytes = kHugePageBytes;

// At least `bytes` bytes, aligned for any type; null when none can be had.
void* AllocateLargeBlock(std::size_t bytes);
// Releases a block from AllocateLargeBlock.
void FreeLargeBlock(void* block);

// A standard allocator over AllocateLargeBlock, for containers of such
// buffers.
template <class T>
struct LargeBlockAllocator {
  using value_type = T;
  LargeBlockAllocator() noexcept = default;
  template <class U>
  LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    void* block = AllocateLargeBlock(n * sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, std::size_t) noexcept { FreeLargeBlock(block); }
  template <class U>
  bool operator==(const LargeBlockAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace velmora::platform
