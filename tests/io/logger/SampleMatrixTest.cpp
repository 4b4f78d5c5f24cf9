// A MAT writer's matrix grows and is trimmed column by column: each filled
// cell keeps its row and column, every other cell is NaN.

#include "io/logger/SampleMatrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace velmora {
namespace {

// The value of a filled cell: its row and column.
double cellValue(uint64_t row, uint64_t column) {
  return static_cast<double>(column) * 1000.0 + static_cast<double>(row);
}

// Fills the first `count` rows.
void fillRows(SampleMatrix& m, uint64_t count) {
  for (m.count = 0; m.count < count; ++m.count) {
    for (uint64_t c = 0; c < m.columns; ++c) m.Set(c, cellValue(m.count, c));
  }
}

// Every cell of the matrix's rows: the filled ones their values, the rest NaN.
void expectCells(const SampleMatrix& m) {
  ASSERT_EQ(m.data.size(), m.rows * m.columns);
  for (uint64_t c = 0; c < m.columns; ++c) {
    for (uint64_t r = 0; r < m.rows; ++r) {
      const double cell = m.data[c * m.rows + r];
      if (r < m.count) {
        ASSERT_EQ(cell, cellValue(r, c)) << "row " << r << " column " << c;
      } else {
        ASSERT_TRUE(std::isnan(cell)) << "row " << r << " column " << c;
      }
    }
  }
}

TEST(SampleMatrix, GrowAndTrimKeepEachFilledCellInItsPlace) {
  const struct {
    uint64_t rows;
    uint64_t count;
    uint64_t columns;
    uint64_t newRows;
  } cases[] = {
      {0, 0, 3, 256},  // the first growth
      {4, 4, 1, 5},    // one column, one new row
      {256, 256, 22, 9358},
      {7, 3, 5, 13},  // rows left unfilled, counts not a multiple of four
      {9, 9, 2, 9},   // no growth
      {6, 6, 4, 3},   // no shrinking either
      // Blocks of a mapping of their own (from 1 MiB): growth from the heap
      // into one, growth of one, a trim that leaves most of one or little.
      {2000, 1999, 65, 2100},
      {9358, 9000, 22, 40001},
      {40000, 3, 22, 40007},
      {0, 0, 9, 1 << 16},  // no row filled before a large growth
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " rows, " << c.count << " filled, " << c.columns
                                    << " columns, to " << c.newRows);
    SampleMatrix m(c.rows, c.columns);
    fillRows(m, c.count);
    expectCells(m);
    m.Grow(c.newRows);
    EXPECT_EQ(m.rows, std::max(c.rows, c.newRows));
    EXPECT_EQ(m.count, c.count);
    expectCells(m);
    // Filling goes on into the grown rows.
    fillRows(m, std::min(m.rows, c.count + 2));
    expectCells(m);
    m.Trim();
    EXPECT_EQ(m.rows, m.count);
    expectCells(m);
  }
}

// The block's own cells: the first ones kept through every change of length,
// on the heap or in a mapping, and its memory returned when it is emptied.
TEST(MatrixCells, KeepsItsFirstCellsThroughEveryLength) {
  constexpr uint64_t kMapped = MatrixCells::kMappedFrom / sizeof(double);
  const struct {
    uint64_t cells;
    bool mapped;
  } steps[] = {
      {3, false},
      {1000, false},
      {kMapped - 1, false},
      {kMapped, true},
      {kMapped * 5 + 7, true},  // heap to mapping, mapping grown
      {kMapped / 2, true},      // a mapping stays one as it shrinks
      {kMapped * 3, true},
      {0, false},           // emptied: nothing held
      {kMapped + 1, true},  // from nothing straight to a mapping
  };
  MatrixCells cells;
  uint64_t set = 0;  // cells holding their index
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << step.cells << " cells");
    cells.Resize(step.cells);
    ASSERT_EQ(cells.size(), step.cells);
    EXPECT_EQ(cells.empty(), step.cells == 0);
    EXPECT_EQ(cells.Mapped(), step.mapped);
    set = std::min(set, step.cells);
    for (uint64_t i = 0; i < set; ++i) {
      ASSERT_EQ(cells[i], static_cast<double>(i)) << "cell " << i;
    }
    for (uint64_t i = set; i < step.cells; ++i) cells[i] = static_cast<double>(i);
    set = step.cells;
  }
  MatrixCells moved(std::move(cells));
  EXPECT_TRUE(cells.empty());
  ASSERT_EQ(moved.size(), kMapped + 1);
  EXPECT_EQ(moved[kMapped], static_cast<double>(kMapped));
  moved.Release();
  EXPECT_TRUE(moved.empty());
  EXPECT_EQ(moved.data(), nullptr);
}

// A system that refuses to populate a mapping's new pages only leaves them
// to fault in when first written: the matrix is the same.
TEST(SampleMatrix, GrowsTheSameWhenPagesCannotBePopulated) {
  static int asked;
  asked = 0;
  struct SystemPopulateAgain {
    ~SystemPopulateAgain() { MatrixCells::SetPopulate(nullptr); }
  } restore;
  MatrixCells::SetPopulate([](void*, size_t bytes) {
    asked += bytes > 0 ? 1 : 0;
    return false;
  });
  SampleMatrix m(3000, 50);  // a mapping from the start
  fillRows(m, 2500);
  m.Grow(7001);
  fillRows(m, 6000);
  EXPECT_EQ(asked, 2);  // the new mapping and its growth
  expectCells(m);
  m.Trim();
  EXPECT_EQ(m.rows, 6000u);
  expectCells(m);
}

}  // namespace
}  // namespace velmora
