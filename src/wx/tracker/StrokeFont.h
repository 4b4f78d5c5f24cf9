// The stroke glyphs the 3D view draws its node numbers and axis letters
// with: each glyph a width and strips of 2D points in font units (a digit
// is 100 units high). The view draws each strip as a line strip and again as
// points, then moves on by the width.
//
// This set draws the digits and "x", "y", "z" (all the view's labels are
// made of); the other printable codes 32 to 127 advance by a blank's width
// without strokes, and codes outside 32 to 127 neither draw nor advance.
//
// Window-free.
#pragma once

#include <array>
#include <vector>

struct StrokeGlyph {
  float width = 0;
  std::vector<std::vector<std::array<float, 2>>> strips;
};

// Null for codes outside 32 to 127.
const StrokeGlyph* StrokeFontGlyph(unsigned code);
