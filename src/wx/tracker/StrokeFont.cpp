/*
 * Builds a fixed table of glyph strokes once, on the first lookup, and finds codes in it. Callers
 * get a pointer into the static map, which stays valid because the map is not changed after it is
 * built.
 */
#include "wx/tracker/StrokeFont.h"

#include <map>

namespace {

using StrokeStrip = std::vector<std::array<float, 2>>;

std::map<unsigned, StrokeGlyph> MakeStrokeGlyphs() {
  const auto glyph = [](float width, std::vector<StrokeStrip> strips) {
    return StrokeGlyph{width, std::move(strips)};
  };
  std::map<unsigned, StrokeGlyph> g;
  // A closed outline repeats its first point, and the slash is a strip of its own because each
  // strip is one unbroken line. The width of 80 leaves 20 units after the 60 drawn.
  g['0'] = glyph(80, {{{0, 0}, {60, 0}, {60, 100}, {0, 100}, {0, 0}}, {{0, 0}, {60, 100}}});
  g['1'] = glyph(80, {{{15, 85}, {30, 100}, {30, 0}}, {{15, 0}, {45, 0}}});
  g['2'] = glyph(80, {{{0, 100}, {60, 100}, {60, 50}, {0, 50}, {0, 0}, {60, 0}}});
  g['3'] = glyph(80, {{{0, 100}, {60, 100}, {60, 0}, {0, 0}}, {{10, 50}, {60, 50}}});
  g['4'] = glyph(80, {{{0, 100}, {0, 50}, {60, 50}}, {{60, 100}, {60, 0}}});
  g['5'] = glyph(80, {{{60, 100}, {0, 100}, {0, 50}, {60, 50}, {60, 0}, {0, 0}}});
  g['6'] = glyph(80, {{{60, 100}, {0, 100}, {0, 0}, {60, 0}, {60, 50}, {0, 50}}});
  g['7'] = glyph(80, {{{0, 100}, {60, 100}, {20, 0}}});
  g['8'] = glyph(80, {{{0, 0}, {60, 0}, {60, 100}, {0, 100}, {0, 0}}, {{0, 50}, {60, 50}}});
  g['9'] = glyph(80, {{{60, 50}, {0, 50}, {0, 100}, {60, 100}, {60, 0}, {0, 0}}});
  g['x'] = glyph(70, {{{0, 0}, {50, 60}}, {{0, 60}, {50, 0}}});
  // The tail reaches 30 units below the baseline.
  g['y'] = glyph(70, {{{0, 60}, {25, 30}}, {{50, 60}, {10, -30}}});
  g['z'] = glyph(70, {{{0, 60}, {50, 60}, {0, 0}, {50, 0}}});
  // Runs last, so that only codes without a glyph so far get the blank.
  for (unsigned code = 32; code < 128; ++code)
    if (!g.count(code)) g[code] = glyph(70, {});
  return g;
}

}  // namespace

const StrokeGlyph* StrokeFontGlyph(unsigned code) {
  static const std::map<unsigned, StrokeGlyph> glyphs = MakeStrokeGlyphs();
  const auto found = glyphs.find(code);
  return found == glyphs.end() ? nullptr : &found->second;
}
