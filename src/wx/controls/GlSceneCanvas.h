// The 3D view's drawing seam over fixed-function OpenGL: matrix stack,
// immediate-mode quads, client vertex arrays and stroke text. Needs a
// current GL context (the view's paint).
#pragma once

#include "wx/tracker/SceneCanvas.h"

class GlSceneCanvas : public SceneCanvas {
public:
  void PushMatrix() override;
  void PopMatrix() override;
  void Translate(double x, double y, double z) override;
  void Rotate(double degrees, double x, double y, double z) override;
  void Colour(const Rgb& colour) override;
  void Block(const Corners& corners, const Rgb& sides) override;
  void Model(const Model_OBJ& model) override;
  void Text(const std::string& text, double scale) override;
};
