#pragma once
// One matrix of doubles of the MAT writer: a node's rows of samples, stored
// column by column (row r of column c at c * rows + r), the order of a MAT
// file, so the buffer is handed to the file writer as it stands. Unfilled
// cells are quiet NaN once the matrix is finished (FinishUnfilledRows).
//
// The storage is written once: a row's cells are set NaN as the row is
// begun (ClearRow) and its values written over them while its cache lines
// are at hand, instead of a NaN pass over the whole matrix before the rows
// come. Until FinishUnfilledRows, cells of rows not yet begun hold whatever
// the allocation gave; only the writer's file code reads the cells, after
// finishing.

#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace velmora {

// Leaves a value-initialised element unset (a double stays unwritten);
// every other construction as std::allocator's.
template <class T>
struct UnsetCellAllocator : std::allocator<T> {
  UnsetCellAllocator() noexcept = default;
  template <class U>
  UnsetCellAllocator(const UnsetCellAllocator<U>&) noexcept {}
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

  // Sizes the buffer to rows x columns: added cells are unset until their
  // row is begun or the matrix is finished; a shorter length drops the
  // tail. Used once the row count is settled; it does not move filled cells
  // (see Grow).
  void Resize();
  // Makes room for `newRows` rows keeping every filled cell in its row and
  // column (the columns move apart); new cells are NaN.
  void Grow(uint64_t newRows);
  // Drops the unfilled rows: rows becomes count, cells keep their places.
  void Trim();
  // Sets every cell of the row being filled (row `count`) NaN: the row's
  // values then go over it. The caller checks count < rows.
  void ClearRow() {
    double* cell = data.data() + count;
    for (uint64_t c = 0; c < columns; ++c, cell += rows) *cell = kEmptyValue;
  }
  // The rows from `count` on become NaN, so every cell holds a value: done
  // before the matrix is written. A matrix whose storage was never made
  // (rows counted, none received) stays as it is.
  void FinishUnfilledRows();

  // Stores a value into column `column` (from 0) of the row being filled
  // (row `count`). The caller checks count < rows.
  void Set(uint64_t column, double value) { data[column * rows + count] = value; }
  bool Full() const { return count >= rows; }
  uint64_t Bytes() const { return rows * columns * sizeof(double); }

  static constexpr double kEmptyValue = std::numeric_limits<double>::quiet_NaN();

  uint64_t count = 0;    // rows filled; the next sample goes into row `count`
  uint64_t rows = 0;     // rows allocated (or, in a counting run, counted)
  uint64_t columns = 0;  // fixed when the matrix is made
  std::vector<double, UnsetCellAllocator<double>> data;
  // Fewer rows than wanted fit into the writer's memory limit.
  bool memoryLimited = false;
  // Samples were dropped for want of rows, and that was logged once.
  bool dropReported = false;
};

}  // namespace velmora
