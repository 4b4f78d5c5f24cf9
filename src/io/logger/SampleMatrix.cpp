#include "io/logger/SampleMatrix.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older C libraries lack the name
#endif

namespace velmora {

namespace {
constexpr double kEmptyValue = std::numeric_limits<double>::quiet_NaN();

// std::fill with NaN, sixteen cells a step (eight paired stores and one
// test), then four: a grown matrix's new cells are most of what its growth
// writes.
void fillEmpty(double* from, double* to) {
  for (; to - from >= 16; from += 16) {
#pragma GCC unroll 16
    for (int k = 0; k < 16; ++k) from[k] = kEmptyValue;
  }
  for (; to - from >= 4; from += 4) {
    from[0] = kEmptyValue;
    from[1] = kEmptyValue;
    from[2] = kEmptyValue;
    from[3] = kEmptyValue;
  }
  for (; from != to; ++from) *from = kEmptyValue;
}

uint64_t pageBytes() {
  static const uint64_t bytes = [] {
    const long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<uint64_t>(page) : uint64_t{4096};
  }();
  return bytes;
}

// A kernel without MADV_POPULATE_WRITE says so once (EINVAL); it is not
// asked again. Any other refusal (memory short at that moment) is the
// block's only.
std::atomic<bool> populateUnknown{false};

bool systemPopulate(void* from, size_t bytes) {
  if (populateUnknown.load(std::memory_order_relaxed)) return false;
  if (madvise(from, bytes, MADV_POPULATE_WRITE) == 0) return true;
  if (errno == EINVAL) populateUnknown.store(true, std::memory_order_relaxed);
  return false;
}

std::atomic<MatrixCells::Populate> populateHook{&systemPopulate};

void populate(void* from, size_t bytes) {
  // A refused populate leaves the pages to fault in as they are first
  // written: the same cells, only later.
  (void)populateHook.load(std::memory_order_relaxed)(from, bytes);
}
}  // namespace

void MatrixCells::SetPopulate(Populate p) {
  populateHook.store(p != nullptr ? p : &systemPopulate, std::memory_order_relaxed);
}

MatrixCells::MatrixCells(MatrixCells&& other) noexcept
    : cells_(std::exchange(other.cells_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mappedBytes_(std::exchange(other.mappedBytes_, 0)) {}

MatrixCells& MatrixCells::operator=(MatrixCells&& other) noexcept {
  if (this != &other) {
    Release();
    cells_ = std::exchange(other.cells_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mappedBytes_ = std::exchange(other.mappedBytes_, 0);
  }
  return *this;
}

MatrixCells::~MatrixCells() { Release(); }

void MatrixCells::Release() {
  if (mappedBytes_ != 0) {
    munmap(cells_, mappedBytes_);
  } else {
    std::free(cells_);
  }
  cells_ = nullptr;
  size_ = 0;
  mappedBytes_ = 0;
}

void MatrixCells::Resize(uint64_t cells) {
  if (cells == size_) return;
  if (cells == 0) {
    Release();
    return;
  }
  if (cells > std::numeric_limits<uint64_t>::max() / sizeof(double) / 2) throw std::bad_alloc();
  const uint64_t bytes = cells * sizeof(double);
  if (mappedBytes_ == 0 && bytes < kMappedFrom) {
    void* const grown = std::realloc(cells_, bytes);
    if (grown == nullptr) throw std::bad_alloc();
    cells_ = static_cast<double*>(grown);
    size_ = cells;
    return;
  }
  const uint64_t length = (bytes + pageBytes() - 1) / pageBytes() * pageBytes();
  if (mappedBytes_ == 0) {
    // From the heap (or nothing) to a mapping of its own: the one copy.
    void* const mapped =
        mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    populate(mapped, length);
    if (size_ != 0) std::memcpy(mapped, cells_, size_ * sizeof(double));
    std::free(cells_);
    cells_ = static_cast<double*>(mapped);
    mappedBytes_ = length;
  } else if (length != mappedBytes_) {
    // The kernel extends the mapping where it lies or moves its pages to a
    // larger hole; a shorter one gives its tail back.
    void* const moved = mremap(cells_, mappedBytes_, length, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) throw std::bad_alloc();
    cells_ = static_cast<double*>(moved);
    if (length > mappedBytes_) {
      populate(reinterpret_cast<char*>(moved) + mappedBytes_, length - mappedBytes_);
    }
    mappedBytes_ = length;
  }
  size_ = cells;
}

SampleMatrix::SampleMatrix(uint64_t r, uint64_t c) : rows(r), columns(c) { Resize(); }

void SampleMatrix::Resize() {
  const uint64_t old = data.size();
  data.Resize(rows * columns);
  if (data.size() > old) fillEmpty(data.data() + old, data.data() + data.size());
}

void SampleMatrix::Grow(uint64_t newRows) {
  if (newRows <= rows) {
    return;
  }
  const uint64_t oldRows = rows;
  // Filled cells exist only where the storage does (a counted matrix has
  // none yet).
  const uint64_t filled = data.size() >= oldRows * columns ? count : 0;
  data.Resize(newRows * columns);
  double* const d = data.data();
  // From the last column down: each column's new place starts at or after
  // its old one and ends before the (already moved) next column's, and its
  // new NaN tail lies above every column still to move. Column 0 stays.
  for (uint64_t c = columns; c-- > 1;) {
    std::memmove(d + c * newRows, d + c * oldRows, filled * sizeof(double));
    fillEmpty(d + c * newRows + filled, d + (c + 1) * newRows);
  }
  if (columns > 0) fillEmpty(d + filled, d + newRows);
  rows = newRows;
}

void SampleMatrix::Trim() {
  if (count >= rows) {
    return;
  }
  // From the first column up: each column's new place starts at or before
  // its old one.
  double* const d = data.data();
  if (data.size() >= rows * columns) {
    for (uint64_t c = 1; c < columns; ++c) {
      std::memmove(d + c * count, d + c * rows, count * sizeof(double));
    }
  }
  rows = count;
  data.Resize(rows * columns);
}

}  // namespace velmora
