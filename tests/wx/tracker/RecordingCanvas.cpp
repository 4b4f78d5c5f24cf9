/*
 * Does the matrix arithmetic and recording for the canvas that stands in for the 3D view in tests.
 * Translate and Rotate replace only the top of the stack, and a draw call copies that top into its
 * record, so later moves leave earlier records unchanged. Passing a recorded matrix and corner to
 * Apply4 gives the corner's place in the scene.
 */
#include "RecordingCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace velmora::test {

Matrix4 Identity4() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// The sum builds up in a fresh zeroed array, so a caller may assign the result over an operand, as
// Translate does. Applied to a point, the product performs b first, then a.
Matrix4 Multiply4(const Matrix4& a, const Matrix4& b) {
  Matrix4 m{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 4; ++k) m[r * 4 + c] += a[r * 4 + k] * b[k * 4 + c];
  return m;
}

// As glRotate: the axis is normalised; a zero axis leaves the matrix alone.
Matrix4 Rotation4(double degrees, double x, double y, double z) {
  const double length = std::sqrt(x * x + y * y + z * z);
  if (length == 0) return Identity4();
  x /= length, y /= length, z /= length;
  // For 90 degrees about z, c is about 0 and s is 1, so (1, 0, 0) turns to (0, 1, 0).
  const double a = degrees * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a), t = 1 - c;
  return {t * x * x + c,
          t * x * y - s * z,
          t * x * z + s * y,
          0,
          t * x * y + s * z,
          t * y * y + c,
          t * y * z - s * x,
          0,
          t * x * z - s * y,
          t * y * z + s * x,
          t * z * z + c,
          0,
          0,
          0,
          0,
          1};
}

// Takes p with a fourth coordinate of 1, so elements 3, 7 and 11 add the translation.
Point3 Apply4(const Matrix4& m, const Point3& p) {
  Point3 out{};
  for (int r = 0; r < 3; ++r)
    out[r] = m[r * 4] * p[0] + m[r * 4 + 1] * p[1] + m[r * 4 + 2] * p[2] + m[r * 4 + 3];
  return out;
}

void RecordingCanvas::PopMatrix() {
  // A failed ASSERT returns from this method only, which keeps the bottom matrix that the other
  // calls read through back().
  ASSERT_GT(stack_.size(), 1u) << "matrix stack underflow";
  stack_.pop_back();
}

void RecordingCanvas::Translate(double x, double y, double z) {
  Matrix4 t = Identity4();
  t[3] = x, t[7] = y, t[11] = z;
  stack_.back() = Multiply4(stack_.back(), t);
}

void RecordingCanvas::Rotate(double degrees, double x, double y, double z) {
  EXPECT_TRUE(std::isfinite(degrees)) << "rotation angle";
  stack_.back() = Multiply4(stack_.back(), Rotation4(degrees, x, y, z));
}

// Records the colour passed in, not colour_, and leaves the corners untransformed beside their
// matrix.
void RecordingCanvas::Block(const Corners& corners, const Rgb& sides) {
  drawn_.push_back({"block", stack_.back(), sides, "", 1, corners});
}

void RecordingCanvas::Model(const Model_OBJ&) {
  drawn_.push_back({"model", stack_.back(), colour_, "", 1, {}});
}

void RecordingCanvas::Text(const std::string& text, double scale) {
  drawn_.push_back({"text", stack_.back(), colour_, text, scale, {}});
}

std::vector<RecordingCanvas::Drawn> RecordingCanvas::Items(const std::string& kind) const {
  std::vector<Drawn> out;
  for (const Drawn& d : drawn_)
    if (d.kind == kind) out.push_back(d);
  return out;
}

}  // namespace velmora::test
