#include "wx/tracker/StrokeFont.h"

#include <gtest/gtest.h>

namespace velmora::stroke_font_test {

TEST(StrokeFont, GlyphsOfTheViewsLabels) {
  // Codes outside 32 to 127 neither draw nor advance.
  for (unsigned code : {0u, 31u, 128u, 176u, 0x20ACu}) EXPECT_EQ(StrokeFontGlyph(code), nullptr);
  // Every digit and axis letter has strokes inside its advance.
  for (char c : std::string("0123456789xyz")) {
    const StrokeGlyph* glyph = StrokeFontGlyph(static_cast<unsigned char>(c));
    ASSERT_NE(glyph, nullptr) << c;
    EXPECT_FALSE(glyph->strips.empty()) << c;
    for (const auto& strip : glyph->strips) {
      EXPECT_GE(strip.size(), 2u) << c;
      for (const auto& p : strip) {
        EXPECT_GE(p[0], 0) << c;
        EXPECT_LT(p[0], glyph->width) << c;
      }
    }
  }
  // Other printable codes advance blank.
  for (unsigned code : {32u, 65u, 127u}) {
    ASSERT_NE(StrokeFontGlyph(code), nullptr) << code;
    EXPECT_TRUE(StrokeFontGlyph(code)->strips.empty()) << code;
    EXPECT_GT(StrokeFontGlyph(code)->width, 0) << code;
  }
}

}  // namespace velmora::stroke_font_test
