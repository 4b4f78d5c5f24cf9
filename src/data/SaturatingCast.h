#pragma once
// Conversion of a double to an integer type that is defined for every input:
// truncation toward zero, clamped to the type's range, NaN giving 0. Node
// bytes can make sample counts, indexes, sequence numbers and clock values
// arbitrarily large (or not numbers at all), where a plain conversion would
// be undefined behaviour.

#include <cmath>
#include <concepts>
#include <limits>

namespace velmora::utils {

template <std::integral T>
inline T saturatingCast(double value) {
  if (std::isnan(value)) {
    return 0;
  }
  // The bounds as doubles: the lower one is exact, the upper one is the first
  // power of two above the type's maximum.
  constexpr double lowest = static_cast<double>(std::numeric_limits<T>::lowest());
  constexpr double aboveMax = static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
  if (value <= lowest) {
    return std::numeric_limits<T>::lowest();
  }
  if (value >= aboveMax) {
    return std::numeric_limits<T>::max();
  }
  return static_cast<T>(value);
}

}  // namespace velmora::utils
