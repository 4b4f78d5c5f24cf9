#pragma once
// Numbers of the text log formats (CSV, BVH, V3D), as printf prints them in
// the "C" conventions whatever the process locale: "." as decimal point, no
// grouping.
//
// The times and the %g values of ordinary magnitudes are rounded by scaling
// them to an integer in extended precision, a fraction of the cost of the
// exact decimal rounding; only a value within a millionth of a unit of a
// rounding tie, and the other magnitudes, take the exact rounding.

#include <string>

namespace velmora::logtext {

// printf's %g: six significant digits, trailing zeros dropped, exponent form
// for very small or large values; also a text stream's default format.
std::string general(double value);
void appendGeneral(std::string& out, double value);
// printf's %<width>.<decimals>f: fixed point, right-aligned, padded with
// spaces.
std::string fixed(double value, int decimals, int width);
// A sample time in seconds: printf's %.9f with the trailing zeros removed
// while a digit stays behind the point (12.5, 3.0, 0.000000001).
void appendTime(std::string& out, double seconds);

}  // namespace velmora::logtext
