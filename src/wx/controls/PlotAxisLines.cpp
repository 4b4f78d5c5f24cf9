/*
 * Turns solid, opaque, axis-parallel lines into pixel boxes queued in kept_, which a single
 * painter later writes in one batch; a line that does not qualify goes to the context at once.
 */
#include "wx/controls/PlotAxisLines.h"

#include "wx/controls/PlotSpanPainter.h"

#include <wx/dc.h>
#include <wx/graphics.h>

#include <algorithm>

PlotAxisLines::PlotAxisLines(wxDC& dc) : dc_(dc) {
  wxGraphicsContext* context = dc.GetGraphicsContext();
  boxes_ = context && PlotSpanPainter(*context).Ok();
}

PlotAxisLines::~PlotAxisLines() { Fill(); }

void PlotAxisLines::Draw(const wxPen& pen, int x1, int y1, int x2, int y2) {
  const bool straight = x1 == x2 || y1 == y2;
  if (!boxes_ || !straight || pen.GetStyle() != wxPENSTYLE_SOLID || !pen.GetColour().IsOk() ||
      pen.GetColour().Alpha() != wxALPHA_OPAQUE) {
    // The kept boxes go first, so this line still lands on top of those asked for earlier.
    Fill();
    dc_.SetPen(pen);
    dc_.DrawLine(x1, y1, x2, y2);
    return;
  }
  const int width = std::max(pen.GetWidth(), 1);
  const int before = width / 2;
  // A pen of 3 from (10, 20) to (50, 20) gives left 9, top 19, width 43 and height 3.
  const int left = std::min(x1, x2) - before;
  const int top = std::min(y1, y2) - before;
  kept_.push_back({pen.GetColour(), left, top, std::max(x1, x2) - before + width - left,
                   std::max(y1, y2) - before + width - top});
}

void PlotAxisLines::Fill() {
  if (kept_.empty()) return;
  {
    PlotSpanPainter painter(*dc_.GetGraphicsContext());
    for (const Box& box : kept_) {
      painter.SetColour(box.colour);
      painter.Fill(box.x, box.y, box.w, box.h);
    }
  }
  kept_.clear();
}
