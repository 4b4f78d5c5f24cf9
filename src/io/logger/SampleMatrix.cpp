#include "io/logger/SampleMatrix.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include <sys/mman.h>

namespace velmora {

namespace {
constexpr size_t kHugePage = size_t{2} << 20;

size_t wholeHugePages(size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }
}  // namespace

void* AllocateCells(size_t bytes) {
  if (bytes < kLargeCellBytes) return ::operator new(bytes);
  if (bytes > std::numeric_limits<size_t>::max() - 2 * kHugePage) throw std::bad_alloc();
  // A mapping one huge page longer than needed, cut to the aligned pages
  // inside it: the kernel can only back aligned 2 MiB ranges with huge
  // pages.
  const size_t length = wholeHugePages(bytes);
  void* const mapped = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto begin = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t start = (begin + kHugePage - 1) & ~uintptr_t{kHugePage - 1};
  const size_t head = start - begin;
  if (head > 0) ::munmap(mapped, head);
  if (kHugePage - head > 0) ::munmap(reinterpret_cast<void*>(start + length), kHugePage - head);
  void* const cells = reinterpret_cast<void*>(start);
  // Advice only: without huge pages the cells are the same, just slower to
  // fault in.
  ::madvise(cells, length, MADV_HUGEPAGE);
  return cells;
}

void FreeCells(void* cells, size_t bytes) noexcept {
  if (cells == nullptr) return;
  if (bytes < kLargeCellBytes) {
    ::operator delete(cells);
    return;
  }
  ::munmap(cells, wholeHugePages(bytes));
}

namespace {
constexpr double kEmptyValue = std::numeric_limits<double>::quiet_NaN();

// std::fill with NaN, four cells a step: a grown matrix's new cells are
// most of what its growth writes.
void fillEmpty(double* from, double* to) {
  for (; to - from >= 4; from += 4) {
    from[0] = kEmptyValue;
    from[1] = kEmptyValue;
    from[2] = kEmptyValue;
    from[3] = kEmptyValue;
  }
  for (; from != to; ++from) *from = kEmptyValue;
}
}  // namespace

SampleMatrix::SampleMatrix(uint64_t r, uint64_t c) : rows(r), columns(c) { Resize(); }

void SampleMatrix::Resize() { data.resize(rows * columns, kEmptyValue); }

void SampleMatrix::Grow(uint64_t newRows) {
  if (newRows <= rows) {
    return;
  }
  // Each cell written once: a column's filled cells copied into their new
  // place, the rest of it NaN. Growing in place would copy the old cells
  // and fill the new ones twice.
  decltype(data) grown(newRows * columns);
  for (uint64_t c = 0; c < columns; ++c) {
    double* const to = grown.data() + c * newRows;
    std::copy_n(data.data() + c * rows, count, to);
    fillEmpty(to + count, to + newRows);
  }
  data.swap(grown);
  rows = newRows;
}

void SampleMatrix::Trim() {
  if (count >= rows) {
    return;
  }
  // From the first column up: each column's new place starts at or before
  // its old one.
  for (uint64_t c = 1; c < columns; ++c) {
    std::memmove(&data[c * count], &data[c * rows], count * sizeof(double));
  }
  rows = count;
  data.resize(rows * columns);
}

}  // namespace velmora
