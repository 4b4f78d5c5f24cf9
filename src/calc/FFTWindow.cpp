#include "calc/FFTWindow.h"

#include <cmath>

namespace velmora {

namespace {
constexpr double kTwoPi = 6.283185307179586;
constexpr double kFourPi = 12.566370614359172;
}  // namespace

double FFTWindowValue(FFTWindowFunction window, std::size_t n, std::size_t N) {
  const double x = static_cast<double>(n);
  const double last = static_cast<double>(N) - 1.0;
  switch (window) {
    case FFTWindowTriangular:
      return 1.0 - std::abs(x - last / 2.0) / (static_cast<double>(N) / 2.0);
    case FFTWindowHamming: return 0.54 - 0.46 * std::cos(kTwoPi * x / last);
    case FFTWindowHann: return (1.0 - std::cos(kTwoPi * x / last)) * 0.5;
    case FFTWindowBlackman:
      return 0.42659 - 0.49656 * std::cos(kTwoPi * x / last) +
             0.076849 * std::cos(kFourPi * x / last);
    case FFTWindowNone:
    default: return 1.0;
  }
}

std::vector<double> FFTWindowCoefficients(FFTWindowFunction window, std::size_t N) {
  std::vector<double> w(N);
  for (std::size_t n = 0; n < N; ++n) w[n] = FFTWindowValue(window, n, N);
  return w;
}

}  // namespace velmora
