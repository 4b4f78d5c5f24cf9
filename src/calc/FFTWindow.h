#pragma once
// Window functions applied to the input of a transform.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora {

enum FFTWindowFunction : int32_t {
  FFTWindowNone = 0,
  FFTWindowTriangular = 1,
  FFTWindowHamming = 2,
  FFTWindowHann = 3,
  FFTWindowBlackman = 4,
};

// w(n) of the window for a transform of length N (N >= 2). A value outside
// the enumeration applies no window (1), like FFTWindowNone.
double FFTWindowValue(FFTWindowFunction window, std::size_t n, std::size_t N);

// w(0) .. w(N-1).
std::vector<double> FFTWindowCoefficients(FFTWindowFunction window, std::size_t N);

}  // namespace velmora
