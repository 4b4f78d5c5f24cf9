/*
 * Drives a list model of numbered rows, each with a text and the fill, state and done mark of its
 * pieces, together with static helpers for colours and minimum heights. Rows enter through AddRow
 * and are read back through Find and Rows, so the tests see both single rows and the order of the
 * whole list. A row has to exist before its text or pieces can be set, and a piece marked done
 * refuses later SetPiece calls.
 */
#include "wx/lists/PiecesRows.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora::pieces_rows_test {

std::vector<int> IdsInOrder(const PiecesRows& rows) {
  std::vector<int> ids;
  for (const auto& row : rows.Rows()) ids.push_back(row.id);
  return ids;
}

TEST(PiecesRows, RowsAreCreatedOnceAndSortedByNumber) {
  PiecesRows rows;
  EXPECT_TRUE(rows.AddRow(7, 30));
  EXPECT_TRUE(rows.AddRow(8, 10));
  EXPECT_TRUE(rows.AddRow(9, 0));
  // A new row takes its place at once, also with number 0.
  EXPECT_EQ(IdsInOrder(rows), (std::vector<int>{9, 8, 7}));
  // Number 0 is the new row's own number: no text is made for it.
  EXPECT_EQ(rows.Find(9)->numberText, "");
  EXPECT_EQ(rows.Find(8)->numberText, "10");

  EXPECT_FALSE(rows.AddRow(8, 10));  // same id, same number: nothing
  // False means only that no row was created: the known id still takes the new number and moves,
  // here from 10 to 4000000000 and so behind row 7 with 30. The number is above the signed 32-bit
  // range, so signed handling would sort and print it wrongly.
  EXPECT_FALSE(rows.AddRow(8, 4000000000u));
  EXPECT_EQ(rows.Find(8)->numberText, "4000000000");
  EXPECT_EQ(IdsInOrder(rows), (std::vector<int>{9, 7, 8}));
  EXPECT_EQ(rows.Rows().size(), 3u);

  EXPECT_TRUE(rows.SetRowText(7, "70%"));
  EXPECT_FALSE(rows.SetRowText(1, "nobody"));
  EXPECT_EQ(rows.Find(7)->text, "70%");
  rows.Clear();
  EXPECT_TRUE(rows.Rows().empty());
  EXPECT_EQ(rows.Find(7), nullptr);
}

TEST(PiecesRows, PiecesClampTheirFillAndIgnoreWhatIsOutOfRange) {
  PiecesRows rows;
  rows.AddRow(1, 1);
  const struct {
    int piece, percent;
    bool set;
    double fill;
  } cases[] = {
      {1, 100, true, 0.0},   {2, 0, true, 1.0},   {3, 150, true, 0.0},   {4, -5, true, 1.0},
      {100, 25, true, 0.75}, {0, 50, false, 0.0}, {101, 50, false, 0.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rows.SetPiece(1, c.piece, 2, c.percent), c.set) << c.piece;
    // Piece 0 has no slot, and subtracting 1 from it below would give a huge unsigned index.
    if (!c.set) continue;
    // Pieces count from 1, slots from 0. The fill is the share still missing: 25 percent gives
    // 0.75, while 150 and -5 clamp to 0.0 and 1.0.
    const size_t index = static_cast<size_t>(c.piece - 1);
    EXPECT_DOUBLE_EQ(rows.Find(1)->fill[index], c.fill) << c.piece;
    EXPECT_EQ(rows.Find(1)->state[index], 2) << c.piece;
  }
  EXPECT_FALSE(rows.SetPiece(2, 1, 1, 100));  // no such row
  EXPECT_FALSE(rows.SetPieceDone(2, 1));
  EXPECT_FALSE(rows.SetPieceDone(1, 0));
  EXPECT_FALSE(rows.SetPieceDone(1, 101));
}

TEST(PiecesRows, DonePieceStaysRed) {
  PiecesRows rows;
  rows.AddRow(1, 1);
  rows.SetPiece(1, 5, 1, 10);
  EXPECT_TRUE(rows.SetPieceDone(1, 5));
  // The refused call must leave state 3 and fill 0.0, not state 2 and fill 0.5.
  EXPECT_FALSE(rows.SetPiece(1, 5, 2, 50));
  const PiecesRow& row = *rows.Find(1);
  EXPECT_EQ(row.state[4], 3);
  EXPECT_DOUBLE_EQ(row.fill[4], 0.0);
  EXPECT_TRUE(row.done[4]);
  // Marking it done again still works.
  EXPECT_TRUE(rows.SetPieceDone(1, 5));
  EXPECT_TRUE(rows.Find(1)->done[4]);
}

TEST(PiecesRows, ColoursBlendTowardsWhiteAndTextContrasts) {
  const struct {
    int state;
    double fill;
    PieceColour colour;
    bool whiteText;
  } cases[] = {
      {1, 0.0, {0, 102, 204}, true},    {2, 0.0, {34, 139, 34}, true},
      {3, 0.0, {220, 20, 60}, true},    {3, 1.0, {255, 255, 255}, false},
      {1, 0.5, {127, 178, 229}, false}, {2, 0.25, {89, 168, 89}, false},
      {1, 0.25, {63, 140, 216}, true},  {0, 0.0, {255, 255, 255}, false},
      {7, 0.3, {255, 255, 255}, false},
  };
  // Each channel moves towards 255 by the fill, and the fraction is dropped: state 1 at 0.5 turns
  // green 102 into 178.5, so 178. States 0 and 7 start from white and stay white.
  for (const auto& c : cases) {
    const PieceColour blended = PiecesRows::Blend(PiecesRows::StateColour(c.state), c.fill);
    EXPECT_EQ(blended, c.colour) << c.state << " " << c.fill;
    EXPECT_EQ(PiecesRows::WantsWhiteText(blended), c.whiteText) << c.state << " " << c.fill;
  }
  EXPECT_TRUE(PiecesRows::IsSolidState(3));
  EXPECT_FALSE(PiecesRows::IsSolidState(0));
  EXPECT_FALSE(PiecesRows::IsSolidState(4));
}

TEST(PiecesRows, MinimumHeightsCoverEveryRowAndTheParentAtMostTen) {
  const struct {
    size_t rows;
    int bar, parent;
  } cases[] = {{0, 23, 23}, {1, 23, 23}, {10, 203, 203}, {25, 503, 203}};
  // The bar needs 20 per row plus 3, counting at least one row: 25 rows give 503. The parent stops
  // growing at ten rows, so it stays at 203.
  for (const auto& c : cases) {
    EXPECT_EQ(PiecesRows::BarMinHeight(20, c.rows), c.bar) << c.rows;
    EXPECT_EQ(PiecesRows::ParentMinHeight(20, c.rows), c.parent) << c.rows;
  }
}

}  // namespace velmora::pieces_rows_test
