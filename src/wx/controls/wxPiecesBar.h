// Progress of jobs split into 100 pieces, one row per job item: each row a
// bar of 100 pieces coloured by their state (blue, green, red; white for
// none) and blended towards white by their fill share, a number at its left
// and an optional text centred over the bar in the colour that contrasts
// with each piece under it. GUI thread only.
#pragma once

#include <wx/control.h>

#include "wx/lists/PiecesRows.h"

class wxDC;

class wxPiecesBar : public wxControl {
public:
  explicit wxPiecesBar(wxWindow* parent);
  ~wxPiecesBar() override;

  // True when a row was created for the id.
  bool AddRow(int id, unsigned number);
  void SetRowText(int id, const wxString& text);
  void SetPiece(int id, int piece, int state, int percent);
  void SetPieceDone(int id, int piece);
  void Clear();

  const PiecesRows& GetRows() const { return rows_; }
  // Height of one row when every row gets its minimum: the text "999: 99%"
  // in the control's font plus 4.
  int GetRowHeight() const;
  // Draws the bar into any context of the given size (the paint handler's
  // buffered one, or a bitmap's).
  void Draw(wxDC& dc, const wxSize& size) const;

private:
  void UpdateSize(bool relayout);
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);

  PiecesRows rows_;
};
