// The rows of the pieces bar without the window: one row per job item, each
// of 100 pieces with a state, a fill share and a done mark, kept sorted by
// the row's number; and the colour rules the bar draws with.
#pragma once

#include <wx/string.h>

#include <array>
#include <cstddef>
#include <vector>

struct PiecesRow {
  static constexpr int kPieces = 100;

  int id = 0;
  unsigned number = 0;
  wxString numberText;
  wxString text;
  // Pieces 1 to 100 at indices 0 to 99.
  std::array<int, kPieces> state{};
  std::array<bool, kPieces> done{};
  // Share of the way from the state's colour to white, 0 to 1.
  std::array<double, kPieces> fill{};
};

struct PieceColour {
  unsigned char red = 255;
  unsigned char green = 255;
  unsigned char blue = 255;
  bool operator==(const PieceColour&) const = default;
};

class PiecesRows {
public:
  // Creates the row for the id when there is none; relabels and re-sorts when
  // the number differs from the row's. True when a row was created.
  bool AddRow(int id, unsigned number);
  // False when no row has the id.
  bool SetRowText(int id, const wxString& text);
  // Sets a piece (1-100) unless it is done; percent is clamped to 0-100 and
  // 100 means the full state colour. True when a piece was set.
  bool SetPiece(int id, int piece, int state, int percent);
  // The piece shows state 3 at full colour from now on. True when set.
  bool SetPieceDone(int id, int piece);
  void Clear() { rows_.clear(); }

  const std::vector<PiecesRow>& Rows() const { return rows_; }
  const PiecesRow* Find(int id) const;

  // Colour of a state: 1 blue, 2 green, 3 red, anything else white and not
  // drawn (IsSolidState false).
  static PieceColour StateColour(int state);
  static bool IsSolidState(int state);
  // Each channel moved the share fill of the way to 255, truncated.
  static PieceColour Blend(PieceColour colour, double fill);
  // Text over the colour is white when its luminance is below one half.
  static bool WantsWhiteText(PieceColour colour);
  // Minimum heights for rows of rowHeight pixels: the bar's own (every row,
  // at least one) and its parent's (at most ten rows).
  static int BarMinHeight(int rowHeight, size_t rows);
  static int ParentMinHeight(int rowHeight, size_t rows);

private:
  PiecesRow* FindRow(int id);

  std::vector<PiecesRow> rows_;
};
