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
      {0, 0, 3, 256},                       // the first growth
      {4, 4, 1, 5},                         // one column, one new row
      {256, 256, 22, 9358}, {7, 3, 5, 13},  // rows left unfilled, counts not a multiple of four
      {9, 9, 2, 9},                         // no growth
      {6, 6, 4, 3},                         // no shrinking either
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

}  // namespace
}  // namespace velmora
