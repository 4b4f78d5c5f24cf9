// A named arrangement of graphs for the layout dialogs: the graph of row r
// and column c is graphs[r * columns + c].
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <vector>

#include "wx/GraphSpec.h"

struct PlotLayout {
  PlotLayout() = default;
  explicit PlotLayout(const wxString& layoutName) : name(layoutName) {}

  wxString name;
  uint32_t rows = 0;
  uint32_t columns = 0;
  std::vector<GraphSpec> graphs;
};
