// A plot window's texts as measured and drawn on the context being drawn on,
// in the window's font: each text's extent and its images (PlotTextImage),
// kept until the window drops them (new ratios or renderer, around an
// export).
//
// Every emptying, the window's own and the one that bounds the count, starts
// a new generation, unique in the process: a caller that keeps a reference to
// a text beyond one call (PlotDrawnLabels) uses it only while the generation
// it took it in stands.
//
// Used on the thread that draws the window.
#pragma once

#include "wx/controls/PlotTextImage.h"

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <cstdint>
#include <unordered_map>

class wxDC;

class PlotKeptTexts {
public:
  struct Text {
    wxSize extent;
    PlotTextImage flat;
    PlotTextImage upward;
  };

  PlotKeptTexts();
  // The text's entry, measured on dc when new: valid while Generation()
  // stays what it was.
  Text& Of(wxDC& dc, const wxString& text);
  // Drops every text; a new generation starts.
  void clear();
  uint64_t Generation() const { return generation_; }

private:
  std::unordered_map<wxString, Text> texts_;
  uint64_t generation_;
};
