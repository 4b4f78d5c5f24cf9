// The drawing seam of the orientation view: the matrix and draw calls the
// scene makes, in the fixed-function model of a matrix stack. The window's
// implementation turns them into OpenGL calls (GlSceneCanvas); tests record
// them with the matrix they were made under.
#pragma once

#include <array>
#include <string>

class Model_OBJ;

class SceneCanvas {
public:
  using Corners = std::array<std::array<float, 3>, 8>;
  using Rgb = std::array<float, 3>;

  virtual ~SceneCanvas() = default;
  virtual void PushMatrix() = 0;
  virtual void PopMatrix() = 0;
  virtual void Translate(double x, double y, double z) = 0;
  // Multiplies the current matrix by a turn of `degrees` about (x, y, z).
  virtual void Rotate(double degrees, double x, double y, double z) = 0;
  virtual void Colour(const Rgb& colour) = 0;
  // A block by its corners c0..c7 (see OrientationScene), six flat faces:
  // x0 side blue, top red, x1 side green, bottom yellow, the two z sides in
  // `sides`.
  virtual void Block(const Corners& corners, const Rgb& sides) = 0;
  // The model's triangles as vertex arrays, in the current colour.
  virtual void Model(const Model_OBJ& model) = 0;
  // Stroke text at a uniform scale (not undone: callers push and pop), in the
  // current colour, without lighting.
  virtual void Text(const std::string& text, double scale) = 0;
};
