// One text of a plot drawn once into an image of its own and from then on
// laid onto the plot in the colour asked for: laying out and shaping a text
// cost the text library about a tenth of a millisecond a label, ten labels
// a window and twenty renders a second (bench_plot_render, BM_RenderParts
// "scales"), where laying the finished coverage onto the plot costs a few
// microseconds. The text is drawn through the toolkit's own text drawing of
// the Cairo renderer, with the target's font options and antialiasing, so
// its pixels are the ones a direct draw makes. Only where the target is a
// Cairo graphics context (the plot windows' off-screen bitmaps, plain or
// not); CanDraw is false elsewhere (SVG output) and the caller draws the
// text itself.
//
// Made and used on the thread that draws on the target.
#pragma once

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/string.h>

class wxGraphicsContext;
class wxRect;

class PlotTextImage {
public:
  PlotTextImage() = default;
  // The text in the font, horizontal or turned a quarter left (reading
  // upward, as wxDC::DrawRotatedText at 90 degrees), `width` x `height`
  // being its extent unturned.
  PlotTextImage(wxGraphicsContext& target, const wxFont& font, const wxString& text, int width,
                int height, bool upward);
  ~PlotTextImage();
  PlotTextImage(PlotTextImage&& other) noexcept;
  PlotTextImage& operator=(PlotTextImage&& other) noexcept;
  PlotTextImage(const PlotTextImage&) = delete;
  PlotTextImage& operator=(const PlotTextImage&) = delete;

  static bool CanDraw(wxGraphicsContext* target);
  // Room around the text's extent for glyphs reaching beyond it: Draw
  // touches no pixel farther out.
  static constexpr int kPad = 3;
  bool IsOk() const { return surface_ != nullptr; }
  // At (x, y) as wxDC::DrawText (or DrawRotatedText) would put the text;
  // with a clip, only inside it, as under that clipping region.
  void Draw(wxGraphicsContext& target, int x, int y, const wxColour& colour,
            const wxRect* clip = nullptr) const;

private:
  void* surface_ = nullptr;
  int offsetX_ = 0;  // from the drawing position to the image's corner
  int offsetY_ = 0;
};
