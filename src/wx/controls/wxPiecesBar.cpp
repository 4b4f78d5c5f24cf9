/*
 * Paints the rows of pieces and keeps the window's minimum size in step with the row count. The
 * data sits in rows_; the piece setters change it and ask for a repaint only when it returns true.
 * AddRow and Clear go through UpdateSize(true), which refits the whole top-level window, while a
 * size event uses UpdateSize(false). Painting goes through Draw, which works from rows_ and the
 * given size alone.
 */
#include "wx/controls/wxPiecesBar.h"

#include <wx/dcbuffer.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <cmath>

wxPiecesBar::wxPiecesBar(wxWindow* parent)
    : wxControl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                "control") {
  Bind(wxEVT_PAINT, &wxPiecesBar::OnPaint, this);
  Bind(wxEVT_SIZE, &wxPiecesBar::OnSize, this);
  UpdateSize(true);
  // wxAutoBufferedPaintDC requires this style; it also stops the system from erasing the
  // background before each paint, which would flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Clear();
}

wxPiecesBar::~wxPiecesBar() = default;

bool wxPiecesBar::AddRow(int id, unsigned number) {
  const bool created = rows_.AddRow(id, number);
  if (created) UpdateSize(true);
  return created;
}

void wxPiecesBar::SetRowText(int id, const wxString& text) { rows_.SetRowText(id, text); }

void wxPiecesBar::SetPiece(int id, int piece, int state, int percent) {
  if (rows_.SetPiece(id, piece, state, percent)) Refresh(true);
}

void wxPiecesBar::SetPieceDone(int id, int piece) {
  if (rows_.SetPieceDone(id, piece)) Refresh(true);
}

void wxPiecesBar::Clear() {
  rows_.Clear();
  UpdateSize(true);
  Refresh(true);
}

int wxPiecesBar::GetRowHeight() const { return GetTextExtent("999: 99%").y + 4; }

// With relayout false only the minimum sizes are set. OnSize needs that, because Layout and Fit
// resize windows and would raise further size events from inside the handler.
void wxPiecesBar::UpdateSize(bool relayout) {
  wxWindow* parent = GetParent();
  if (!parent) return;
  const int rowHeight = GetRowHeight();
  const size_t rows = rows_.Rows().size();
  SetMinSize(wxSize(parent->GetClientSize().x, PiecesRows::BarMinHeight(rowHeight, rows)));
  parent->SetMinSize(wxSize(parent->GetMinSize().x, PiecesRows::ParentMinHeight(rowHeight, rows)));
  if (!relayout) return;
  auto* top = wxDynamicCast(wxGetTopLevelParent(this), wxTopLevelWindow);
  if (!top) return;
  top->Layout();
  top->Fit();
  if (wxSizer* sizer = top->GetSizer()) {
    const wxSize fitting = sizer->ComputeFittingClientSize(top);
    // The minimum is replaced before the size is set, so one left from a larger number of rows
    // does not hold the window open.
    top->SetMinClientSize(fitting);
    top->SetClientSize(fitting);
  }
}

void wxPiecesBar::OnSize(wxSizeEvent& event) {
  UpdateSize(false);
  Refresh(true);
  event.Skip();
}

void wxPiecesBar::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  Draw(dc, GetClientSize());
}

void wxPiecesBar::Draw(wxDC& dc, const wxSize& size) const {
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.SetPen(wxPen(*wxWHITE, 1, wxPENSTYLE_TRANSPARENT));
  dc.SetBackground(wxBrush(GetBackgroundColour()));
  dc.Clear();
  const auto& rows = rows_.Rows();
  if (rows.empty()) return;
  dc.SetFont(GetFont());

  // Row height stays fractional and only edges are rounded: at height 103 with 3 rows it is 33.33,
  // the edges fall at 0, 33, 67 and 100, and h becomes 32, 33 and 32, leaving one pixel between
  // rows.
  const double rowHeight = (size.y - 3) / static_cast<double>(rows.size());
  wxCoord labelWidth = 0;
  for (const auto& row : rows)
    labelWidth = std::max(labelWidth, dc.GetTextExtent(row.numberText).x);
  const int x0 = labelWidth + 6;
  const int barWidth = size.x - x0;
  const double pieceWidth = barWidth / 100.0;

  for (size_t r = 0; r < rows.size(); ++r) {
    const PiecesRow& row = rows[r];
    const int y0 = static_cast<int>(std::lround(static_cast<double>(r) * rowHeight));
    const int y1 = static_cast<int>(std::lround(static_cast<double>(r + 1) * rowHeight));
    const int h = y1 - y0 - 1;

    // The piece loop may leave white as the text colour, so each row sets black again for its
    // number.
    dc.SetTextForeground(wxColour(0, 0, 0, 255));
    const wxSize number = dc.GetTextExtent(row.numberText);
    dc.DrawText(row.numberText, x0 - number.x - 4, static_cast<int>(y0 + h / 2.0 - number.y / 2.0));

    const wxSize text = dc.GetTextExtent(row.text);
    const int textX = static_cast<int>(barWidth / 2.0 - text.x / 2.0) + x0;
    const int textRight = textX + text.x;
    const int textY = static_cast<int>(y0 + h / 2.0 - text.y / 2.0);

    for (int j = 0; j < PiecesRow::kPieces; ++j) {
      const size_t index = static_cast<size_t>(j);
      const int state = row.state[index];
      const PieceColour colour = PiecesRows::Blend(PiecesRows::StateColour(state), row.fill[index]);
      const wxColour drawn(colour.red, colour.green, colour.blue, 255);
      dc.SetBrush(PiecesRows::IsSolidState(state) ? wxBrush(drawn) : *wxTRANSPARENT_BRUSH);
      // Neighbours round the same product, so one piece's xb is the next one's xa, without gap or
      // overlap. A bar 250 wide has pieces of 2.5, with edges at 0, 3, 5, 8.
      const int xa = x0 + static_cast<int>(std::lround(j * pieceWidth));
      const int xb = x0 + static_cast<int>(std::lround((j + 1) * pieceWidth));
      dc.DrawRectangle(xa, y0, xb - xa, h);
      // The whole text is drawn again for each piece it touches, clipped to that piece, so a
      // letter can change colour midway. The clip ends with this block, before the next rectangle
      // is drawn.
      if (text.x > 0 && xb >= textX && xa <= textRight) {
        dc.SetTextForeground(PiecesRows::WantsWhiteText(colour) ? wxColour(255, 255, 255)
                                                                : wxColour(0, 0, 0));
        wxDCClipper clip(dc, wxRect(xa, y0, xb - xa, h));
        dc.DrawText(row.text, textX, textY);
      }
    }
  }
}
