#pragma once
// One matrix of doubles of the MAT writer: a node's rows of samples, stored
// column by column (row r of column c at c * rows + r), the order of a MAT
// file, so the buffer is handed to the file writer as it stands. Unfilled
// cells are quiet NaN.

#include <cstddef>
#include <cstdint>

namespace velmora {

// The cells of a SampleMatrix: one block of doubles that keeps its contents
// when its length changes. A large block is a private mapping of its own:
// it grows and shrinks in place or by moving its pages (mremap), never by
// copying into a second block, its new pages are populated in one call
// instead of one fault each, and a shrunk block's tail goes back to the
// system at once. A small one lives on the heap. Cells past the old length
// are left unset: the matrix writes each one itself.
class MatrixCells {
public:
  MatrixCells() = default;
  MatrixCells(const MatrixCells&) = delete;
  MatrixCells& operator=(const MatrixCells&) = delete;
  MatrixCells(MatrixCells&& other) noexcept;
  MatrixCells& operator=(MatrixCells&& other) noexcept;
  ~MatrixCells();

  // `cells` long, the first min(old, new) cells as they were. Throws
  // std::bad_alloc when the memory cannot be had (the block stays as it was).
  void Resize(uint64_t cells);
  // Empty, the memory returned.
  void Release();

  double* data() { return cells_; }
  const double* data() const { return cells_; }
  uint64_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  double& operator[](uint64_t i) { return cells_[i]; }
  const double& operator[](uint64_t i) const { return cells_[i]; }
  // Whether the block is a mapping of its own (else on the heap or empty).
  bool Mapped() const { return mappedBytes_ != 0; }

  // Blocks from this many bytes on are mappings.
  static constexpr uint64_t kMappedFrom = uint64_t{1} << 20;
  // Fills the new pages of a mapping before they are written: false when
  // the system refuses (the pages then come one fault at a time as they are
  // first written, which changes nothing but the time). Replaceable, so that
  // a refusal can be shown; nullptr restores the system's own.
  using Populate = bool (*)(void* from, size_t bytes);
  static void SetPopulate(Populate populate);

private:
  double* cells_ = nullptr;
  uint64_t size_ = 0;
  uint64_t mappedBytes_ = 0;  // the mapping's length; 0 on the heap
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
  // column (the columns move apart within the grown block); new cells are
  // NaN.
  void Grow(uint64_t newRows);
  // Drops the unfilled rows: rows becomes count, cells keep their places
  // (the columns move together within the block, which then shrinks).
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
  MatrixCells data;
  // Fewer rows than wanted fit into the writer's memory limit.
  bool memoryLimited = false;
  // Samples were dropped for want of rows, and that was logged once.
  bool dropReported = false;
  // How much of its input a conversion's one run had read (bytes) when the
  // matrix got its storage: its rows' rate over the input counts from there.
  uint64_t firstRowInput = 0;
};

}  // namespace velmora
