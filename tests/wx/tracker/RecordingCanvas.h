// The 3D view's drawing seam for tests: keeps the matrix stack as OpenGL
// would (each call multiplies the current matrix on the right) and records
// every drawn block, model and text with the matrix it was drawn under.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "wx/tracker/SceneCanvas.h"

namespace velmora::test {

using Matrix4 = std::array<double, 16>;  // row-major
using Point3 = std::array<double, 3>;

Matrix4 Identity4();
Matrix4 Multiply4(const Matrix4& a, const Matrix4& b);
Matrix4 Rotation4(double degrees, double x, double y, double z);
Point3 Apply4(const Matrix4& m, const Point3& p);

class RecordingCanvas : public SceneCanvas {
public:
  struct Drawn {
    std::string kind;  // "block", "model", "text"
    Matrix4 matrix;
    Rgb colour;
    std::string text;
    double scale = 1;
    Corners corners{};
  };

  void PushMatrix() override { stack_.push_back(stack_.back()); }
  void PopMatrix() override;
  void Translate(double x, double y, double z) override;
  void Rotate(double degrees, double x, double y, double z) override;
  void Colour(const Rgb& colour) override { colour_ = colour; }
  void Block(const Corners& corners, const Rgb& sides) override;
  void Model(const Model_OBJ& model) override;
  void Text(const std::string& text, double scale) override;

  const std::vector<Drawn>& Items() const { return drawn_; }
  std::vector<Drawn> Items(const std::string& kind) const;
  size_t Depth() const { return stack_.size(); }

private:
  std::vector<Matrix4> stack_{Identity4()};
  Rgb colour_{};
  std::vector<Drawn> drawn_;
};

}  // namespace velmora::test
