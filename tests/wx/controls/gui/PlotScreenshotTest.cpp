// What a live plot looks like, pixel for pixel: a plot window as the main
// window sets one up (dark theme, both grids, a minutes:seconds axis
// following the newest sample, pens of two pixels) with a dense noisy curve,
// a sawtooth with a gap and a sparse zigzag of a one-pixel pen, rendered
// plainly, by Cairo and by Cairo antialiased, and compared with the reference
// images kept in tests/data/golden. Every pixel is classed by the nearest
// colour of the scene (background, text, grid, each curve); a pixel passes
// when its class appears within a pixel of the same place in the reference
// (antialiasing and a stroke's end may move an edge by one pixel), and each
// image may hold a few stray pixels more.
//
// VELMORA_WRITE_PLOT_GOLDEN=1 writes the reference images instead.
#include "wx/controls/MathPlot.h"
#include "wx/controls/mpFXYVector.h"
#include "wx/controls/mpScaleX.h"
#include "wx/controls/mpScaleY.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace velmora::plot_screenshot_test {

const wxColour kBackground = *wxBLACK;
const wxColour kText = *wxWHITE;
const wxColour kGrid(80, 80, 80);
const wxColour kDense(255, 160, 40);
const wxColour kSaw(60, 200, 255);
const wxColour kSparse(120, 255, 120);

class PlotScreenshot : public testing::Test {
protected:
  void SetUp() override {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
    frame_ = new wxFrame(nullptr, wxID_ANY, "screenshot", wxDefaultPosition, wxSize(480, 320));
    plot_ = new mpWindow(frame_, "screenshot plot");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(plot_, 1, wxEXPAND);
    frame_->SetSizer(sizer);
    frame_->Show();
    frame_->Layout();
    plot_->UpdateSize();
    plot_->SetColourTheme(kBackground, kText, kGrid);
    plot_->AddLayer(new mpScaleX("Time (m:s)", true));
    plot_->AddLayer(new mpScaleY("Acceleration X (m/s²)", true));
    plot_->GetView().SetSmoothedScaling(false);
    // 30 s at 1 kHz: a noisy sine, and a sawtooth with a second of gap.
    auto* dense = AddCurve("5", kDense, 2);
    auto* saw = AddCurve("6", kSaw, 2);
    for (int i = 0; i < 30000; ++i) {
      const double t = i / 1000.0;
      dense->AddData(t, 4 * std::sin(t * 0.9) + 0.8 * std::sin(i * 0.37), false);
      const bool gap = t > 17 && t < 18;
      saw->AddData(t, gap ? std::nan("") : std::fmod(t, 2.5) * 3 - 6, false);
    }
    // A point every 0.7 s.
    auto* sparse = AddCurve("7", kSparse, 1);
    for (int i = 0; i * 0.7 < 30; ++i) sparse->AddData(i * 0.7, (i % 2 ? 5 : -2) + i * 0.1, false);
    for (mpFXYVector* curve : {dense, saw, sparse}) curve->UpdateBounds(false);
    plot_->SetXZoom(20);
    plot_->SetXEnd(30);
  }
  void TearDown() override { delete frame_; }

  mpFXYVector* AddCurve(const wxString& name, const wxColour& colour, int width) {
    auto* curve = new mpFXYVector(name);
    curve->SetPen(wxPen(colour, width, wxPENSTYLE_SOLID));
    plot_->AddLayer(curve);
    return curve;
  }

  // Renders until the automatic y range has settled.
  wxImage Render(int type, bool antialias) {
    plot_->SetRenderer(type, antialias);
    for (int i = 0; i < 4 && plot_->IsDirty(); ++i) plot_->RenderBitmap();
    plot_->RenderBitmap();
    const wxBitmap& bitmap = plot_->GetRenderBitmap();
    const wxSize size = plot_->GetClientSize();
    return bitmap.GetSubBitmap(wxRect(wxPoint(0, 0), size)).ConvertToImage();
  }

  wxFrame* frame_ = nullptr;
  mpWindow* plot_ = nullptr;
};

// The class of a pixel: the index of the nearest colour of the scene.
std::vector<int> Classes(const wxImage& image) {
  const std::array<wxColour, 6> palette{kBackground, kText, kGrid, kDense, kSaw, kSparse};
  std::vector<int> classes(static_cast<std::size_t>(image.GetWidth() * image.GetHeight()));
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      int best = 0;
      long bestDistance = std::numeric_limits<long>::max();
      for (std::size_t c = 0; c < palette.size(); ++c) {
        const long dr = image.GetRed(x, y) - palette[c].Red();
        const long dg = image.GetGreen(x, y) - palette[c].Green();
        const long db = image.GetBlue(x, y) - palette[c].Blue();
        const long distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
          bestDistance = distance;
          best = static_cast<int>(c);
        }
      }
      classes[static_cast<std::size_t>(y * image.GetWidth() + x)] = best;
    }
  }
  return classes;
}

// Pixels of `image` whose class is nowhere within a pixel of the same place
// in `reference`.
int Strays(const wxImage& image, const wxImage& reference) {
  const std::vector<int> a = Classes(image);
  const std::vector<int> b = Classes(reference);
  const int w = image.GetWidth(), h = image.GetHeight();
  int strays = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int c = a[static_cast<std::size_t>(y * w + x)];
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy) {
        for (int dx = -1; dx <= 1 && !found; ++dx) {
          const int u = x + dx, v = y + dy;
          if (u < 0 || v < 0 || u >= w || v >= h) continue;
          found = b[static_cast<std::size_t>(v * w + u)] == c;
        }
      }
      strays += !found;
    }
  }
  return strays;
}

TEST_F(PlotScreenshot, EveryRendererShowsThePixelsOfTheReference) {
  const bool write = std::getenv("VELMORA_WRITE_PLOT_GOLDEN") != nullptr;
  const struct {
    int type;
    bool antialias;
    const char* file;
  } cases[] = {{0, false, "plot-plain.png"},
               {4, false, "plot-cairo.png"},
               {4, true, "plot-cairo-antialiased.png"}};
  for (const auto& c : cases) {
    const wxImage image = Render(c.type, c.antialias);
    const wxString path = wxString(VELMORA_GOLDEN_DIR) + "/" + c.file;
    if (write) {
      ASSERT_TRUE(image.SaveFile(path, wxBITMAP_TYPE_PNG)) << c.file;
      continue;
    }
    wxImage reference;
    ASSERT_TRUE(reference.LoadFile(path, wxBITMAP_TYPE_PNG)) << c.file;
    ASSERT_EQ(image.GetSize(), reference.GetSize()) << c.file;
    // A few pixels of a stroke's round ends or joins, no more.
    const int allowed = image.GetWidth() * image.GetHeight() / 500;
    EXPECT_LE(Strays(image, reference), allowed) << c.file << ": pixels the reference lacks";
    EXPECT_LE(Strays(reference, image), allowed) << c.file << ": pixels of the reference lost";
  }
}

}  // namespace velmora::plot_screenshot_test
