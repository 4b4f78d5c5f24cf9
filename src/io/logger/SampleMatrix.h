#pragma once
// One matrix of doubles of the MAT writer: a node's rows of samples, stored
// column by column (row r of column c at c * rows + r), the order of a MAT
// file, so the buffer is handed to the file writer as it stands. Unfilled
// cells are quiet NaN.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace velmora {

// std::allocator, except that a value-initialised element is left unset: a
// buffer made to be written whole (SampleMatrix::Grow) is not first filled.
template <class T>
struct UnsetCellAllocator : std::allocator<T> {
  UnsetCellAllocator() noexcept = default;
  template <class U>
  UnsetCellAllocator(const UnsetCellAllocator<U>&) noexcept {}
  template <class U>
  struct rebind {
    using other = UnsetCellAllocator<U>;
  };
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
