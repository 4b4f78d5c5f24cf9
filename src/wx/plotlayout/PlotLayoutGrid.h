// The layout dialog's 4 x 4 grid of cells while it is edited: each cell's
// graph and the shown rows and columns. Cells outside the shown part keep
// their graph, so shrinking the grid and growing it again brings them back.
//
// Window-free (wxBase only).
#pragma once

#include <array>
#include <cstdint>

#include "wx/GraphSpec.h"
#include "wx/PlotLayout.h"

class PlotLayoutGrid {
public:
  static constexpr uint32_t kSize = 4;

  // Cell r * 4 + c shows graph r * columns + c of the layout inside the
  // layout's rows and columns; every other cell gets the disabled graph.
  void Fill(const PlotLayout& layout);
  // Shows rows x columns cells, each clamped to 0-4; true when a cell was
  // shown or hidden by it. Graphs stay as they are.
  bool Resize(int32_t rows, int32_t columns);
  // A cell's graph; true when the graph differs from the one it had.
  bool SetCell(uint32_t cell, const GraphSpec& graph);

  uint32_t Rows() const { return rows_; }
  uint32_t Columns() const { return columns_; }
  bool IsShown(uint32_t cell) const;
  // The disabled graph for a cell beyond 15.
  const GraphSpec& Cell(uint32_t cell) const;
  // The shown cells' graphs, row by row.
  PlotLayout ToLayout(const wxString& name) const;

private:
  std::array<GraphSpec, kSize * kSize> cells_;
  uint32_t rows_ = 0;
  uint32_t columns_ = 0;
};
