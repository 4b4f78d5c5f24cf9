#include "wx/controls/wxPiecesBar.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/sizer.h>

namespace velmora::pieces_bar_test {

// A frame with a panel holding the bar, as the fill dialog has it.
class PiecesBar : public testing::Test {
protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "pieces");
    panel_ = new wxPanel(frame_);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(panel_, 1, wxEXPAND);
    frame_->SetSizer(frameSizer);
    bar_ = new wxPiecesBar(panel_);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(bar_, 1, wxEXPAND);
    panel_->SetSizer(sizer);
    frame_->Show();
  }
  void TearDown() override { delete frame_; }

  // The bar drawn into a bitmap of the size.
  wxImage Render(const wxSize& size) {
    wxBitmap bitmap(size);
    {
      wxMemoryDC dc(bitmap);
      bar_->Draw(dc, size);
    }
    return bitmap.ConvertToImage();
  }
  static wxColour At(const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
  }

  wxFrame* frame_ = nullptr;
  wxPanel* panel_ = nullptr;
  wxPiecesBar* bar_ = nullptr;
};

TEST_F(PiecesBar, MinimumHeightsForOneAndManyRows) {
  const int rowHeight = bar_->GetRowHeight();
  ASSERT_GT(rowHeight, 4);
  EXPECT_EQ(bar_->GetMinSize().y, rowHeight + 3);  // room for one row while empty
  EXPECT_TRUE(bar_->AddRow(1, 1));
  EXPECT_EQ(bar_->GetMinSize().y, rowHeight + 3);
  EXPECT_EQ(panel_->GetMinSize().y, rowHeight + 3);
  for (int id = 2; id <= 25; ++id) bar_->AddRow(id, static_cast<unsigned>(id));
  EXPECT_EQ(bar_->GetMinSize().y, 25 * rowHeight + 3);
  EXPECT_EQ(panel_->GetMinSize().y, 10 * rowHeight + 3);
  EXPECT_GE(frame_->GetClientSize().y, 10 * rowHeight + 3);
  bar_->Clear();
  EXPECT_TRUE(bar_->GetRows().Rows().empty());
  EXPECT_EQ(bar_->GetMinSize().y, rowHeight + 3);
}

TEST_F(PiecesBar, PiecesShowTheirStateColourAndDonePiecesStayRed) {
  bar_->AddRow(1, 12);
  bar_->SetPiece(1, 1, 1, 100);  // full blue
  bar_->SetPiece(1, 2, 2, 0);    // green faded to white
  bar_->SetPieceDone(1, 3);
  bar_->SetPiece(1, 3, 1, 100);    // ignored: done
  bar_->SetPiece(1, 0, 1, 100);    // ignored
  bar_->SetPiece(1, 101, 1, 100);  // ignored
  bar_->SetPiece(1, 100, 2, 150);  // counts as 100
  const wxSize size(1000, 40);
  const wxImage image = Render(size);
  const int x0 = bar_->GetTextExtent("12").x + 6;
  const double piece = (size.x - x0) / 100.0;
  const auto middleOf = [&](int number) { return x0 + static_cast<int>((number - 0.5) * piece); };
  const int y = 18;
  EXPECT_EQ(At(image, middleOf(1), y), wxColour(0, 102, 204));
  EXPECT_EQ(At(image, middleOf(2), y), wxColour(255, 255, 255));
  EXPECT_EQ(At(image, middleOf(3), y), wxColour(220, 20, 60));
  EXPECT_EQ(At(image, middleOf(100), y), wxColour(34, 139, 34));
  EXPECT_EQ(At(image, middleOf(50), y), bar_->GetBackgroundColour());
}

TEST_F(PiecesBar, RowTextIsWhiteOverDarkPiecesAndBlackOverLightOnes) {
  bar_->AddRow(1, 1);
  for (int piece = 1; piece <= 50; ++piece) bar_->SetPiece(1, piece, 1, 100);
  for (int piece = 51; piece <= 100; ++piece) bar_->SetPiece(1, piece, 1, 0);
  const wxString text = "MMMMMMMMMMMMMMMMMMMM";
  bar_->SetRowText(1, text);
  const wxSize size(600, 40);
  const wxImage image = Render(size);
  const int x0 = bar_->GetTextExtent("1").x + 6;
  const int middle = x0 + (size.x - x0) / 2;
  const int textWidth = bar_->GetTextExtent(text).x;
  // Count the text's pixels left (dark blue pieces) and right (white pieces)
  // of the middle: white ones only on the left, black ones only on the right.
  int whiteLeft = 0, blackLeft = 0, whiteRight = 0, blackRight = 0;
  for (int x = middle - textWidth / 2; x < middle + textWidth / 2; ++x) {
    if (x >= middle - 2 && x <= middle + 2) continue;
    for (int y = 2; y < 36; ++y) {
      const wxColour c = At(image, x, y);
      const bool white = c.Red() > 230 && c.Green() > 230 && c.Blue() > 230;
      const bool black = c.Red() < 40 && c.Green() < 40 && c.Blue() < 40;
      (x < middle ? whiteLeft : whiteRight) += white;
      (x < middle ? blackLeft : blackRight) += black;
    }
  }
  EXPECT_GT(whiteLeft, 20);
  EXPECT_EQ(blackLeft, 0);
  EXPECT_GT(blackRight, 20);
}

}  // namespace velmora::pieces_bar_test
