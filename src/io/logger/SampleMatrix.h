#pragma once
// One matrix of doubles of the MAT writer: a node's rows of samples, stored
// column by column (row r of column c at c * rows + r), the order of a MAT
// file, so the buffer is handed to the file writer as it stands. Unfilled
// cells are quiet NaN.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace velmora {

// Storage for matrix cells: below kLargeCellBytes from operator new; from
// kLargeCellBytes on, whole 2 MiB-aligned pages of their own mapping with
// the kernel advised to back them with huge pages (a large matrix is
// written whole soon after, and one fault per 2 MiB instead of per 4 KiB
// saves most of the kernel's time spent on it). The advice may be refused;
// the storage is the same then. Throws std::bad_alloc when there is none.
inline constexpr size_t kLargeCellBytes = size_t{2} << 20;
void* AllocateCells(size_t bytes);
void FreeCells(void* cells, size_t bytes) noexcept;

// std::allocator, except that a value-initialised element is left unset: a
// buffer made to be written whole (SampleMatrix::Grow) is not first filled;
// and its storage comes from AllocateCells. All its instances are equal.
template <class T>
struct UnsetCellAllocator : std::allocator<T> {
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  using value_type = T;
  UnsetCellAllocator() noexcept = default;
  template <class U>
  UnsetCellAllocator(const UnsetCellAllocator<U>&) noexcept {}
  template <class U>
  struct rebind {
    using other = UnsetCellAllocator<U>;
  };
  T* allocate(size_t n) {
    if (n > std::numeric_limits<size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(AllocateCells(n * sizeof(T)));
  }
  void deallocate(T* cells, size_t n) noexcept { FreeCells(cells, n * sizeof(T)); }
  template <class U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

struct SampleMatrix {
  SampleMatrix() = default;
  // count 0, `rows` x `columns` NaN cells.
  SampleMatrix(uint64_t rows, uint64_t columns);

  // Sizes the buffer to rows x columns: added cells are NaN, a shorter
  // length drops the tail. Used once the row count is settled; it does not
  // move filled cells (see Grow).
  void Resize();
  // Makes room for `newRows` rows keeping every filled cell in its row and
  // column (the columns move apart); new cells are NaN.
  void Grow(uint64_t newRows);
  // Drops the unfilled rows: rows becomes count, cells keep their places.
  void Trim();

  // Stores a value into column `column` (from 0) of the row being filled
  // (row `count`). The caller checks count < rows.
  void Set(uint64_t column, double value) { data[column * rows + count] = value; }
  bool Full() const { return count >= rows; }
  uint64_t Bytes() const { return rows * columns * sizeof(double); }

  uint64_t count = 0;    // rows filled; the next sample goes into row `count`
  uint64_t rows = 0;     // rows allocated (or, in a counting run, counted)
  uint64_t columns = 0;  // fixed when the matrix is made
  // Every cell set: Resize and Grow write each one (NaN where unfilled).
  std::vector<double, UnsetCellAllocator<double>> data;
  // Fewer rows than wanted fit into the writer's memory limit.
  bool memoryLimited = false;
  // Samples were dropped for want of rows, and that was logged once.
  bool dropReported = false;
  // How much of its input a conversion's one run had read (bytes) when the
  // matrix got its storage: its rows' rate over the input counts from there.
  uint64_t firstRowInput = 0;
};

}  // namespace velmora
