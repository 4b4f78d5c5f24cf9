/*
 * Builds the OBJ text of two node models from rounded boxes. Each model function names a Mesh,
 * adds prisms to it and takes the finished text at the end. A prism appends its vertices first,
 * then triangles that refer to them by number, so the running vertex count is what lets several
 * prisms share one mesh.
 */
#include "ModelMeshes.h"

#include <cmath>
#include <cstdio>

namespace velmora::model_meshes {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Vertices and triangles under construction; indices count from 1.
class Mesh {
public:
  explicit Mesh(const std::string& name) {
    text_ = "# " + name + ", drawn by the build\no " + name + "\n";
  }
  int Vertex(double x, double y, double z) {
    char line[96];
    std::snprintf(line, sizeof line, "v %.4f %.4f %.4f\n", x, y, z);
    text_ += line;
    return ++count_;
  }
  void Triangle(int a, int b, int c) {
    faces_ += "f " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + "\n";
  }
  // A rounded rectangle (half sizes hx, hy, corner radius r) from z0 to z1,
  // capped at both ends, facing outwards.
  void RoundedPrism(double cx, double cy, double hx, double hy, double r, double z0, double z1) {
    constexpr int kPerCorner = 5;
    const double corners[4][2] = {
        {hx - r, hy - r}, {-(hx - r), hy - r}, {-(hx - r), -(hy - r)}, {hx - r, -(hy - r)}};
    // Four quarter arcs run counterclockwise with both ends included, giving 4 * 6 = 24 points;
    // the straight sides are the gaps between arcs. Keep r below hx and hy, or arc ends meet or
    // cross.
    std::vector<std::pair<double, double>> ring;
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k <= kPerCorner; ++k) {
        const double angle = (c + static_cast<double>(k) / kPerCorner) * kPi / 2;
        ring.emplace_back(cx + corners[c][0] + r * std::cos(angle),
                          cy + corners[c][1] + r * std::sin(angle));
      }
    const int n = static_cast<int>(ring.size());
    const int bottomCentre = Vertex(cx, cy, z0);
    const int topCentre = Vertex(cx, cy, z1);
    const int first = count_ + 1;
    for (const auto& [x, y] : ring) {
      Vertex(x, y, z0);
      Vertex(x, y, z1);
    }
    for (int i = 0; i < n; ++i) {
      const int j = (i + 1) % n;
      // Ring vertices alternate bottom and top. In a mesh's first prism the centres are 1 and 2
      // and the ring is 3 to 50, so point 0 has b0 = 3 and t0 = 4.
      const int b0 = first + 2 * i, t0 = b0 + 1, b1 = first + 2 * j, t1 = b1 + 1;
      Triangle(b0, b1, t1);
      Triangle(b0, t1, t0);
      Triangle(topCentre, t0, t1);
      Triangle(bottomCentre, b1, b0);
    }
  }
  std::string Text() const { return text_ + faces_; }

private:
  std::string text_;
  // Kept apart so that Text() puts every vertex line before the first face line.
  std::string faces_;
  int count_ = 0;
};

std::string MiniModel() {
  Mesh mesh("TarsynMini");
  mesh.RoundedPrism(0, 0, 17.5, 13.0, 4.0, -5.5, 5.5);
  mesh.RoundedPrism(0, 0, 12.0, 8.0, 3.0, 5.5, 6.5);    // the label plate
  mesh.RoundedPrism(-9.0, 0, 3.0, 3.0, 2.9, 6.5, 7.5);  // the button
  return mesh.Text();
}

std::string VModel() {
  Mesh mesh("Tarsyn-V");
  mesh.RoundedPrism(0, 0, 28.0, 19.0, 6.0, -7.0, 7.0);
  mesh.RoundedPrism(0, 21.5, 14.0, 2.5, 1.5, -7.0, 7.0);   // strap loop
  mesh.RoundedPrism(0, -21.5, 14.0, 2.5, 1.5, -7.0, 7.0);  // strap loop
  mesh.RoundedPrism(20.0, 0, 3.5, 6.0, 2.0, 7.0, 9.0);     // connector cover
  return mesh.Text();
}

}  // namespace

std::vector<std::pair<std::string, std::string>> BuiltInModels() {
  return {{"TarsynMini.obj", MiniModel()}, {"Tarsyn-V.obj", VModel()}};
}

}  // namespace velmora::model_meshes
