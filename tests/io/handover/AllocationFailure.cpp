/*
 * Lets a test make a chosen number of allocations fail by replacing the global operator new and
 * delete. A FailingAllocations object sets a per-thread count, the replaced forms of operator new
 * use it up before they ask the heap, and the destructor clears what is left. The count is thread
 * local, so the object must be created and destroyed on the thread whose allocations are to fail.
 */
#include "io/handover/AllocationFailure.h"

#include <cstdlib>
#include <new>

namespace {

thread_local size_t toFail = 0;
// Grows over the thread's whole life: a new FailingAllocations does not set it back to zero.
thread_local size_t failed = 0;

void* allocate(std::size_t size) {
  if (toFail > 0) {
    --toFail;
    ++failed;
    throw std::bad_alloc();
  }
  // malloc(0) may return null, so one byte is asked for instead; null then means that memory ran
  // out.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t align) {
  if (toFail > 0) {
    --toFail;
    ++failed;
    throw std::bad_alloc();
  }
  const auto a = static_cast<std::size_t>(align);
  // aligned_alloc wants a multiple of the alignment: 20 bytes at 32 become (20 + 31) / 32 * 32 =
  // 32. Size 0 stays 0 and is raised to one alignment below.
  const std::size_t rounded = (size + a - 1) / a * a;
  if (void* p = std::aligned_alloc(a, rounded == 0 ? a : rounded)) return p;
  throw std::bad_alloc();
}

}  // namespace

namespace velmora::test {

FailingAllocations::FailingAllocations(size_t count) { toFail = count; }
FailingAllocations::~FailingAllocations() { toFail = 0; }
size_t FailingAllocations::Failed() const { return failed; }

}  // namespace velmora::test

// Every form is replaced, so no pointer from one allocator reaches another's
// release (a sanitizer's runtime replaces them too).
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
// The exception must be caught here, since one that left a noexcept function would end the
// program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t align) {
  return allocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return allocateAligned(size, align);
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  try {
    return allocateAligned(size, align);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  try {
    return allocateAligned(size, align);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
// Memory from aligned_alloc is released by free too, so the alignment is not needed.
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
