#pragma once
// Makes the next allocations through operator new on the calling thread fail
// with std::bad_alloc, as when memory runs out, for tests of what code does
// when an allocation in the middle of it fails. The program that links this
// file has the global operator new and delete replaced (over malloc and
// free), so it stays in a test program of its own.

#include <cstddef>

namespace velmora::test {

// While it lives, the next `count` allocations of this thread fail; those
// after them succeed again.
class FailingAllocations {
public:
  explicit FailingAllocations(size_t count = 1);
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;

  // How many allocations have failed so far.
  size_t Failed() const;
};

}  // namespace velmora::test
