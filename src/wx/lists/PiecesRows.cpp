/*
 * Keeps the piece rows sorted by number and applies updates to them, finding a row by a linear
 * search for its id. Progress goes through SetPiece until SetPieceDone locks a piece. The static
 * functions touch no row: they turn a state and a fill share into colours, and a row count into
 * heights.
 */
#include "wx/lists/PiecesRows.h"

#include <algorithm>

bool PiecesRows::AddRow(int id, unsigned number) {
  bool created = false;
  PiecesRow* row = FindRow(id);
  if (!row) {
    rows_.emplace_back();
    rows_.back().id = id;
    // This pointer holds only until the sort below, which moves rows between elements, so nothing
    // may use it after that.
    row = &rows_.back();
    created = true;
  }
  const bool renumbered = row->number != number;
  if (renumbered) {
    row->number = number;
    row->numberText = wxString::Format("%u", number);
  }
  // A new row goes to its place too (also with number 0), so the rows stay
  // sorted.
  if (created || renumbered)
    std::stable_sort(rows_.begin(), rows_.end(),
                     [](const PiecesRow& a, const PiecesRow& b) { return a.number < b.number; });
  return created;
}

bool PiecesRows::SetRowText(int id, const wxString& text) {
  PiecesRow* row = FindRow(id);
  if (!row) return false;
  row->text = text;
  return true;
}

bool PiecesRows::SetPiece(int id, int piece, int state, int percent) {
  PiecesRow* row = FindRow(id);
  if (!row || piece < 1 || piece > PiecesRow::kPieces) return false;
  const size_t index = static_cast<size_t>(piece - 1);
  if (row->done[index]) return false;
  row->state[index] = state;
  // 30 percent gives a fill of 0.7, so a piece starts near white and deepens as it progresses.
  row->fill[index] = (100 - std::clamp(percent, 0, 100)) / 100.0;
  return true;
}

bool PiecesRows::SetPieceDone(int id, int piece) {
  PiecesRow* row = FindRow(id);
  if (!row || piece < 1 || piece > PiecesRow::kPieces) return false;
  const size_t index = static_cast<size_t>(piece - 1);
  // SetPiece refuses a done piece, so the mark is lifted first and set again afterwards.
  row->done[index] = false;
  SetPiece(id, piece, 3, 100);
  row->done[index] = true;
  return true;
}

const PiecesRow* PiecesRows::Find(int id) const {
  const auto found =
      std::find_if(rows_.begin(), rows_.end(), [id](const PiecesRow& row) { return row.id == id; });
  return found == rows_.end() ? nullptr : &*found;
}

PiecesRow* PiecesRows::FindRow(int id) { return const_cast<PiecesRow*>(Find(id)); }

PieceColour PiecesRows::StateColour(int state) {
  switch (state) {
    case 1: return {0, 102, 204};
    case 2: return {34, 139, 34};
    case 3: return {220, 20, 60};
    default: return {255, 255, 255};
  }
}

bool PiecesRows::IsSolidState(int state) { return state >= 1 && state <= 3; }

PieceColour PiecesRows::Blend(PieceColour colour, double fill) {
  // Channel 102 with fill 0.5 becomes 102 + 76 = 178; fill 1 gives 255.
  const auto towardsWhite = [fill](unsigned char c) {
    return static_cast<unsigned char>(c + static_cast<int>((255 - c) * fill));
  };
  return {towardsWhite(colour.red), towardsWhite(colour.green), towardsWhite(colour.blue)};
}

bool PiecesRows::WantsWhiteText(PieceColour colour) {
  // State 2 comes to about 0.375 and gets white text.
  const double luminance =
      (0.299 * colour.red + 0.587 * colour.green + 0.114 * colour.blue) / 255.0;
  return luminance < 0.5;
}

int PiecesRows::BarMinHeight(int rowHeight, size_t rows) {
  return rowHeight * static_cast<int>(std::max<size_t>(rows, 1)) + 3;
}

// With rows of 20 pixels, 25 rows give 203 here but 503 in BarMinHeight.
int PiecesRows::ParentMinHeight(int rowHeight, size_t rows) {
  return rowHeight * static_cast<int>(std::clamp<size_t>(rows, 1, 10)) + 3;
}
