// One 3D model of the orientation view: a flat list of triangles, each with
// its unit normal repeated for its three corners, centred on the origin and
// scaled so that its largest extent is the size asked for.
//
// It reads a small subset of the Wavefront OBJ text format: "v x y z" vertex
// lines and "f a b c" triangle lines without slash references; every other
// line is ignored. The file is read twice: the first pass counts vertices and
// faces and measures the extent, so the arrays are sized once; the second
// fills them. Numbers follow the C scanf rules ("%f"; "%i" takes octal and
// hexadecimal too); a coordinate that cannot be read keeps the previous
// vertex line's value.
//
// Hostile files: a face whose three indices cannot all be read, or with an
// index outside 1 to the first pass's vertex count (relative, negative ones
// too), is skipped; the second pass writes at most the vertices and triangles
// the first counted (the file may change in between) and the arrays are cut
// to what it wrote. A file without vertices, or whose extent is 0 or not a
// finite number, is refused like an oversized one.
//
// Window-free and GL-free: the view draws Vertices() and Normals() as vertex
// arrays through its drawing seam. Not thread-safe; one thread at a time.
#pragma once

#include <array>
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <vector>

class Model_OBJ {
public:
  // Opens the file for one pass; null when it cannot be opened.
  using Opener = std::function<std::unique_ptr<std::istream>(const std::wstring& path)>;

  // Files larger than this are refused.
  static constexpr long long kMaxFileBytes = 10485760;

  Model_OBJ();
  // Reads through `opener` instead of the file system.
  explicit Model_OBJ(Opener opener);

  // Reads the model. Returns true when it was read. Logs (level 0)
  // "Model resource: <path> unable to open" and fails when the file cannot be
  // opened; fails silently when it is larger than kMaxFileBytes; logs
  // "Model resource: <path> has no extent" and fails for a file without
  // vertices or extent; logs "Unable to load obj file" and stays neither
  // loaded nor failed when the second opening fails (a later Load may try
  // again). A loaded model is emptied first.
  bool Load(const std::wstring& path, float size);

  bool IsLoaded() const { return loaded_; }
  // Opening failed, the file was too large or had no extent: do not try again.
  bool HasFailed() const { return failed_; }

  // 9 floats per triangle: x, y, z of its three corners.
  const std::vector<float>& Vertices() const { return vertices_; }
  // 9 floats per triangle: its unit normal (or zero) three times.
  const std::vector<float>& Normals() const { return normals_; }
  std::array<float, 3> Centre() const { return {centreX_, centreY_, centreZ_}; }
  float Scale() const { return scale_; }
  float Size() const { return size_; }

  // (p1 - p2) x (p1 - p3), made unit length unless it is zero.
  static std::array<float, 3> CalculateNormal(const float* p1, const float* p2, const float* p3);

private:
  struct Counts {
    size_t vertices = 0;
    size_t faces = 0;
  };
  Counts Measure(std::istream& in);
  void Fill(std::istream& in, const Counts& counts);

  Opener opener_;
  float centreX_ = 0;
  float centreY_ = 0;
  float centreZ_ = 0;
  float scale_ = 1;
  float size_ = 1;
  std::vector<float> normals_;
  std::vector<float> vertices_;
  bool loaded_ = false;
  bool failed_ = false;
};
