// What every screen render of a plot window starts from: the bitmap cleared
// to the background with the y scales drawn on it (axis line, ticks, labels,
// title, lock symbols, grid lines), kept and laid down whole while nothing
// they are drawn from changes. A live plot's x axis scrolls on every render
// while its y scales stay put for many; clearing and drawing them each time
// took a third of a render (bench_plot_render, BM_RenderGrid "following";
// scripts/measure-cpu.sh --perf).
//
// The scales are drawn before the x scale instead of after it; they meet it
// only at the axes' corner, in the same colour. Used on the thread that
// renders the window.
#pragma once

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <functional>
#include <vector>

class wxDC;
class wxGraphicsRenderer;

class PlotBackdrop {
public:
  // One y scale as it draws.
  struct Scale {
    bool visible = false;
    wxString name;
    int penWidth = 0;
    bool grid = false;
    bool lockLower = false;
    bool lockUpper = false;
    bool integerTicks = false;
    int labelMode = 0;
    bool operator==(const Scale&) const = default;
  };
  // Everything the backdrop is drawn from: the bitmap, the window's view
  // and length ratios, colours, font and renderer, and its y scales.
  struct Key {
    wxSize dipSize;
    double scaleFactor = 0;
    int clientWidth = 0, clientHeight = 0;
    int marginTop = 0, marginBottom = 0, marginLeft = 0, marginRight = 0;
    double posY = 0, scaleY = 0;
    double windowToDC = 0, dcToWindow = 0, dipToDC = 0;
    unsigned background = 0, foreground = 0, gridColour = 0;
    wxFont font;
    const wxGraphicsRenderer* renderer = nullptr;
    bool antialias = false;
    std::vector<Scale> scales;
    bool operator==(const Key&) const = default;
  };
  // Draws the backdrop onto a bitmap of the key's size, as the window draws
  // its render bitmap (the same kind of context); false when it could not.
  using Painter = std::function<bool(wxBitmap& bitmap)>;

  // Whether the backdrop can be laid onto dc at all: where dc draws through
  // Cairo (GTK). Elsewhere the caller clears and draws the scales itself.
  static bool CanLay(wxDC& dc);
  // Lays the backdrop onto dc (CanLay), painting it first through `paint`
  // when the key differs from the kept one's. False when nothing was laid.
  bool Lay(wxDC& dc, const Key& key, const Painter& paint);
  // Forgets the kept backdrop (a change the key does not see).
  void Drop();
  // Backdrops painted since the window was made.
  unsigned long GetPaintCount() const { return paints_; }

private:
  Key key_;
  wxBitmap bitmap_;
  bool kept_ = false;
  unsigned long paints_ = 0;
};
