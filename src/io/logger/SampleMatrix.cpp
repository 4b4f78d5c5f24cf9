#include "io/logger/SampleMatrix.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace velmora {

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
