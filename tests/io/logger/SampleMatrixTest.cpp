// A MAT writer's matrix is written once, row by row: whatever its storage
// held before, a begun row's unset cells and every row never begun must
// read NaN once the matrix is finished, and filled cells keep their values.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "io/logger/SampleMatrix.h"

namespace velmora {
namespace sample_matrix_test {

struct FillCase {
  const char* name;
  uint64_t rows;
  uint64_t columns;
  // Per begun row, the columns set (to 100 * row + column); the rest NaN.
  std::vector<std::vector<uint64_t>> filled;
};

TEST(SampleMatrix, CellsNotSetReadNaNWhateverTheStorageHeld) {
  const FillCase cases[] = {
      {"every row filled, every column set", 3, 4, {{0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}}},
      {"columns absent in some rows", 3, 4, {{0, 2}, {0, 1, 3}, {0}}},
      {"rows never begun at the end", 5, 3, {{0, 1, 2}, {0, 2}}},
      {"no row begun", 4, 2, {}},
      {"one column", 4, 1, {{0}, {0}}},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.name);
    SampleMatrix m;
    m.rows = c.rows;
    m.columns = c.columns;
    m.Resize();
    ASSERT_EQ(m.data.size(), c.rows * c.columns);
    // What an allocation may hand over: anything but NaN.
    for (double& cell : m.data) cell = -7.0;
    for (const std::vector<uint64_t>& row : c.filled) {
      m.ClearRow();
      for (const uint64_t column : row) m.Set(column, 100.0 * m.count + column);
      ++m.count;
    }
    m.FinishUnfilledRows();
    for (uint64_t r = 0; r < c.rows; ++r) {
      for (uint64_t column = 0; column < c.columns; ++column) {
        const double cell = m.data[column * c.rows + r];
        bool set = false;
        if (r < c.filled.size()) {
          for (const uint64_t s : c.filled[r]) set = set || s == column;
        }
        if (set) {
          EXPECT_EQ(cell, 100.0 * r + column) << "row " << r << " column " << column;
        } else {
          EXPECT_TRUE(std::isnan(cell)) << "row " << r << " column " << column << ": " << cell;
        }
      }
    }
  }
}

// Growing keeps the filled rows and leaves the new ones NaN; a finished
// matrix whose storage was never made (counted rows only) stays untouched.
TEST(SampleMatrix, GrowthAndUnmadeStorage) {
  SampleMatrix m;
  m.rows = 2;
  m.columns = 3;
  m.Resize();
  for (double& cell : m.data) cell = -7.0;
  for (uint64_t r = 0; r < 2; ++r) {
    m.ClearRow();
    m.Set(0, r);
    m.Set(2, 10.0 + r);
    ++m.count;
  }
  m.Grow(5);
  m.FinishUnfilledRows();
  const std::vector<double> column0(m.data.begin(), m.data.begin() + 5);
  EXPECT_EQ(column0[0], 0);
  EXPECT_EQ(column0[1], 1);
  for (uint64_t r = 2; r < 5; ++r) EXPECT_TRUE(std::isnan(column0[r])) << r;
  for (uint64_t r = 0; r < 5; ++r) EXPECT_TRUE(std::isnan(m.data[5 + r])) << r;
  EXPECT_EQ(m.data[10], 10);
  EXPECT_EQ(m.data[11], 11);

  SampleMatrix counted;
  counted.rows = 4;
  counted.columns = 2;
  counted.FinishUnfilledRows();
  EXPECT_EQ(counted.rows, 4u);
  EXPECT_TRUE(counted.data.empty());
}

}  // namespace sample_matrix_test
}  // namespace velmora
