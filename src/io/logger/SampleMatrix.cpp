#include "io/logger/SampleMatrix.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace velmora {

namespace {
constexpr double kEmptyValue = std::numeric_limits<double>::quiet_NaN();
}

SampleMatrix::SampleMatrix(uint64_t r, uint64_t c) : rows(r), columns(c) { Resize(); }

void SampleMatrix::Resize() { data.resize(rows * columns, kEmptyValue); }

void SampleMatrix::Grow(uint64_t newRows) {
  if (newRows <= rows) {
    return;
  }
  const uint64_t oldRows = rows;
  data.resize(newRows * columns, kEmptyValue);
  // From the last column down: each column's new place starts at or after
  // its old one, so no column is overwritten before it has moved.
  for (uint64_t c = columns; c-- > 1;) {
    std::memmove(&data[c * newRows], &data[c * oldRows], count * sizeof(double));
  }
  for (uint64_t c = 0; c < columns; ++c) {
    std::fill(data.begin() + static_cast<std::ptrdiff_t>(c * newRows + count),
              data.begin() + static_cast<std::ptrdiff_t>((c + 1) * newRows), kEmptyValue);
  }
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
