// A colour as the settings keep it: red, green, blue and alpha, or unset.
// Stored as the CSS text the toolkit writes ("rgb(47, 206, 85)", or
// "rgba(r, g, b, a)" with a between 0 and 1 when not opaque); the windows
// turn it into their own colour type.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <optional>

class RgbaColour {
public:
  // Unset.
  RgbaColour() = default;
  RgbaColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255);

  bool IsSet() const { return set_; }
  uint8_t Red() const { return red_; }
  uint8_t Green() const { return green_; }
  uint8_t Blue() const { return blue_; }
  uint8_t Alpha() const { return alpha_; }

  // The CSS text; empty when unset.
  wxString ToCssText() const;
  // "rgb(r, g, b)", "rgba(r, g, b, a)" (a from 0 to 1) or "#RRGGBB";
  // nothing for any other text or a component out of range.
  static std::optional<RgbaColour> FromCssText(const wxString& text);

  bool operator==(const RgbaColour& other) const = default;

private:
  uint8_t red_ = 0;
  uint8_t green_ = 0;
  uint8_t blue_ = 0;
  uint8_t alpha_ = 0;
  bool set_ = false;
};
