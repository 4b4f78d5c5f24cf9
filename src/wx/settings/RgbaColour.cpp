/*
 * Converts a colour to CSS text and back. Parsing checks every part before it constructs a colour,
 * so bad input yields nothing rather than a half-filled value.
 */
#include "wx/settings/RgbaColour.h"

#include <wx/tokenzr.h>

#include <cmath>
#include <vector>

RgbaColour::RgbaColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
    : red_(red), green_(green), blue_(blue), alpha_(alpha), set_(true) {}

wxString RgbaColour::ToCssText() const {
  if (!set_) return wxString();
  if (alpha_ == 255) return wxString::Format("rgb(%d, %d, %d)", red_, green_, blue_);
  // Three decimals are enough to restore any alpha: 128 is written as 0.502, and 0.502 * 255
  // rounds back to 128. FromCDouble uses a point in every locale; a decimal comma would split the
  // value when read.
  return wxString::Format("rgba(%d, %d, %d, %s)", red_, green_, blue_,
                          wxString::FromCDouble(alpha_ / 255.0, 3));
}

std::optional<RgbaColour> RgbaColour::FromCssText(const wxString& text) {
  wxString s = text;
  s.Trim(true).Trim(false);
  if (s.StartsWith("#")) {
    unsigned long value = 0;
    const wxString digits = s.Mid(1);
    // The length is tested separately because ToULong also accepts shorter numbers. "#2FCE55"
    // gives 47, 206, 85 through the shifts below.
    if (digits.length() != 6 || !digits.ToULong(&value, 16)) return std::nullopt;
    return RgbaColour(static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                      static_cast<uint8_t>(value));
  }
  wxString inner;
  bool withAlpha = false;
  if (s.StartsWith("rgba(", &inner)) {
    withAlpha = true;
  } else if (!s.StartsWith("rgb(", &inner)) {
    return std::nullopt;
  }
  if (!inner.EndsWith(")", &inner)) return std::nullopt;
  std::vector<wxString> parts;
  // Empty pieces are kept so that "rgb(1,,2,3)" counts four parts and is refused.
  for (const wxString& part : wxStringTokenize(inner, ",", wxTOKEN_RET_EMPTY_ALL)) {
    parts.push_back(wxString(part).Trim(true).Trim(false));
  }
  if (parts.size() != (withAlpha ? 4u : 3u)) return std::nullopt;
  uint8_t components[3] = {};
  for (size_t i = 0; i < 3; ++i) {
    long value = 0;
    if (!parts[i].ToLong(&value) || value < 0 || value > 255) return std::nullopt;
    components[i] = static_cast<uint8_t>(value);
  }
  uint8_t alpha = 255;
  if (withAlpha) {
    double a = 0;
    // Stated as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!parts[3].ToCDouble(&a) || !(a >= 0 && a <= 1)) return std::nullopt;
    alpha = static_cast<uint8_t>(std::lround(a * 255));
  }
  return RgbaColour(components[0], components[1], components[2], alpha);
}
