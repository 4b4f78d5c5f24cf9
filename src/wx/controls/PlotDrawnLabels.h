// The labels a scale drew on its last renders, each with its text and the
// window's kept entry of it (extent and images, PlotKeptTexts), found by
// what the label shows (mode, decimals, the value's bits) in a short list.
// A scrolling view draws the same labels render after render, and finding
// each one's text and then its extent and image through two hashes of the
// text cost a third of drawing the x scale (scripts/measure-cpu.sh --perf;
// bench_plot_render BM_RenderParts "x scale").
//
// An entry's kept text is taken again from the window once the window has
// dropped its texts (a renderer, ratio or export change, or its bound): a
// label is then measured and drawn as a new one would be. A label that may
// read differently another time (a clock time follows the time zone) lasts
// one render.
//
// Used on the thread that draws the scale's window.
#pragma once

#include "wx/controls/PlotKeptTexts.h"

#include <wx/string.h>

#include <cstdint>
#include <vector>

class mpWindow;
class wxDC;

class PlotDrawnLabels {
public:
  struct Label {
    int mode = 0;
    int decimals = 0;
    uint64_t bits = 0;  // the value's
    bool lasting = true;
    wxString text;
    PlotKeptTexts::Text* kept = nullptr;
    uint64_t generation = 0;  // of the window's texts kept was taken from
  };

  // Before a render: drops the labels of one render only, and all of them
  // once more are kept than a few renders draw.
  void Begin();
  // The label of value in mode, or null. Valid until the next Add.
  Label* Find(int mode, double value, int decimals);
  Label& Add(int mode, double value, int decimals, const wxString& text, bool lasting);
  // The window's kept entry of a label's text (any Label, kept here or not).
  static PlotKeptTexts::Text& Kept(Label& label, mpWindow& w, wxDC& dc);

private:
  std::vector<Label> labels_;
};
