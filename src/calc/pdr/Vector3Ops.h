#pragma once
// Arithmetic on the three-component vector that step integration works in:
// component-wise sum and difference, scaling by a double and division by one.

#include "data/SensorInfo.h"

namespace velmora {

inline Vector3 operator+(const Vector3& a, const Vector3& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}

inline Vector3 operator-(const Vector3& a, const Vector3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline Vector3 operator*(double s, const Vector3& v) { return {s * v.x, s * v.y, s * v.z}; }

inline Vector3 operator/(const Vector3& v, double d) { return {v.x / d, v.y / d, v.z / d}; }

}  // namespace velmora
