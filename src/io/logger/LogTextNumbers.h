#pragma once
// Numbers of the text log formats (BVH, V3D), as printf prints them in the
// "C" conventions whatever the process locale: "." as decimal point, no
// grouping.

#include <string>

namespace velmora::logtext {

// printf's %g: six significant digits, trailing zeros dropped, exponent form
// for very small or large values; also a text stream's default format.
std::string general(double value);
// printf's %<width>.<decimals>f: fixed point, right-aligned, padded with
// spaces.
std::string fixed(double value, int decimals, int width);

}  // namespace velmora::logtext
