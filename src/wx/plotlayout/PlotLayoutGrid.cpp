/*
 * Keeps 16 cells at fixed places and treats the shown part as a window of rows_ by columns_ at the
 * top left. Fill spreads a layout over the cells, Resize moves only the window, and ToLayout packs
 * the window's cells back without gaps.
 */
#include "wx/plotlayout/PlotLayoutGrid.h"

#include <algorithm>

namespace {

uint32_t GridExtent(int32_t value) {
  return static_cast<uint32_t>(std::clamp<int32_t>(value, 0, PlotLayoutGrid::kSize));
}

}  // namespace

void PlotLayoutGrid::Fill(const PlotLayout& layout) {
  rows_ = std::min(layout.rows, kSize);
  columns_ = std::min(layout.columns, kSize);
  for (uint32_t r = 0; r < kSize; ++r) {
    // With 5 layout columns, cell 4 takes graph 5; graph 4 lies beyond the grid's width and is
    // dropped.
    for (uint32_t c = 0; c < kSize; ++c) {
      // The layout's own column count places its graphs.
      const size_t entry = static_cast<size_t>(r) * layout.columns + c;
      // The size test covers a layout that holds fewer graphs than rows times columns.
      const bool inside = r < rows_ && c < columns_ && entry < layout.graphs.size();
      cells_[r * kSize + c] = inside ? layout.graphs[entry] : GraphSpec();
    }
  }
}

bool PlotLayoutGrid::Resize(int32_t rows, int32_t columns) {
  const uint32_t newRows = GridExtent(rows);
  const uint32_t newColumns = GridExtent(columns);
  bool changed = false;
  for (uint32_t cell = 0; cell < kSize * kSize; ++cell) {
    const uint32_t r = cell / kSize;
    const uint32_t c = cell % kSize;
    // IsShown still answers for the old extent here, so rows_ and columns_ may change only after
    // the loop.
    if ((r < newRows && c < newColumns) != IsShown(cell)) changed = true;
  }
  rows_ = newRows;
  columns_ = newColumns;
  return changed;
}

bool PlotLayoutGrid::SetCell(uint32_t cell, const GraphSpec& graph) {
  if (cell >= cells_.size()) return false;
  const bool changed = cells_[cell] != graph;
  cells_[cell] = graph;
  return changed;
}

bool PlotLayoutGrid::IsShown(uint32_t cell) const {
  return cell < cells_.size() && cell / kSize < rows_ && cell % kSize < columns_;
}

const GraphSpec& PlotLayoutGrid::Cell(uint32_t cell) const {
  static const GraphSpec disabled;
  return cell < cells_.size() ? cells_[cell] : disabled;
}

PlotLayout PlotLayoutGrid::ToLayout(const wxString& name) const {
  PlotLayout layout(name);
  layout.rows = rows_;
  layout.columns = columns_;
  for (uint32_t r = 0; r < rows_; ++r) {
    for (uint32_t c = 0; c < columns_; ++c) layout.graphs.push_back(cells_[r * kSize + c]);
  }
  return layout;
}
