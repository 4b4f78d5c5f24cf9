#include "wx/Model_OBJ.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "data/TextEscape.h"
#include "dll/DebugLog.h"

namespace {

std::unique_ptr<std::istream> OpenModelFile(const std::wstring& path) {
  try {
    auto in = std::make_unique<std::ifstream>(std::filesystem::path(path), std::ios::binary);
    if (!in->is_open()) return nullptr;
    return in;
  } catch (const std::exception&) {
    // A path the file system cannot name is a file that cannot be opened.
    return nullptr;
  }
}

bool IsVertexLine(const std::string& line) {
  return line.size() >= 2 && line[0] == 'v' && line[1] == ' ';
}

bool IsFaceLine(const std::string& line) {
  return line.size() >= 2 && line[0] == 'f' && line[1] == ' ' &&
         line.find('/') == std::string::npos;
}

}  // namespace

Model_OBJ::Model_OBJ() : Model_OBJ(OpenModelFile) {}

Model_OBJ::Model_OBJ(Opener opener) : opener_(std::move(opener)) {}

bool Model_OBJ::Load(const std::wstring& path, float size) {
  if (loaded_) {
    centreX_ = centreY_ = centreZ_ = 0;
    scale_ = 1;
    size_ = 1;
    loaded_ = false;
    vertices_.clear();
    normals_.clear();
  }
  size_ = size;
  const std::wstring shown = velmora::utils::textForLog(path);
  std::unique_ptr<std::istream> in = opener_(path);
  if (!in) {
    VM_LOG(0, "Model resource: " << shown << " unable to open");
    failed_ = true;
    return false;
  }
  VM_LOG(0, "Model resource: " << shown << " loading...");
  in->seekg(0, std::ios::end);
  const std::streamoff length = in->tellg();
  if (length < 0 || length > kMaxFileBytes) {
    failed_ = true;
    return false;
  }
  in->seekg(0, std::ios::beg);
  const Counts counts = Measure(*in);
  in.reset();
  if (counts.vertices == 0) {
    VM_LOG(0, "Model resource: " << shown << " has no extent");
    failed_ = true;
    return false;
  }

  in = opener_(path);
  if (!in) {
    VM_LOG(0, "Unable to load obj file");
    return false;
  }
  Fill(*in, counts);
  loaded_ = true;
  return true;
}

// First pass: counts, centre and scale. A file without a usable extent
// reports no vertices.
Model_OBJ::Counts Model_OBJ::Measure(std::istream& in) {
  Counts counts;
  double sums[3] = {0, 0, 0};
  float minimum[3] = {0, 0, 0};
  float maximum[3] = {0, 0, 0};
  float v[3] = {0, 0, 0};  // unread coordinates keep the previous line's
  std::string line;
  while (std::getline(in, line)) {
    if (IsVertexLine(line)) {
      std::sscanf(line.c_str() + 1, "%f %f %f ", &v[0], &v[1], &v[2]);
      for (int axis = 0; axis < 3; ++axis) {
        if (counts.vertices == 0 || v[axis] < minimum[axis]) minimum[axis] = v[axis];
        if (counts.vertices == 0 || v[axis] > maximum[axis]) maximum[axis] = v[axis];
        sums[axis] += v[axis];
      }
      ++counts.vertices;
    } else if (IsFaceLine(line)) {
      ++counts.faces;
    }
  }
  if (counts.vertices == 0) return counts;
  // Float arithmetic throughout: an extent beyond the float range becomes
  // infinite instead of an out-of-range conversion.
  float extent[3];
  for (int axis = 0; axis < 3; ++axis) extent[axis] = maximum[axis] - minimum[axis];
  float largest = extent[2];
  if (extent[0] >= extent[1] && extent[0] >= extent[2])
    largest = extent[0];
  else if (extent[1] >= extent[0] && extent[1] >= extent[2])
    largest = extent[1];
  const float scale = size_ / largest;
  // Zero, infinite or not-a-number extents (coincident vertices, "inf" or
  // "nan" coordinates) give no scale: the file is refused.
  const double n = static_cast<double>(counts.vertices);
  const double centre[3] = {sums[0] / n, sums[1] / n, sums[2] / n};
  if (!(largest > 0) || !std::isfinite(largest) || !std::isfinite(scale) ||
      !std::isfinite(centre[0]) || !std::isfinite(centre[1]) || !std::isfinite(centre[2])) {
    counts.vertices = 0;
    return counts;
  }
  // The mean lies between the float minimum and maximum of each axis.
  centreX_ = static_cast<float>(centre[0]);
  centreY_ = static_cast<float>(centre[1]);
  centreZ_ = static_cast<float>(centre[2]);
  scale_ = scale;
  return counts;
}

// Second pass: at most the vertices and triangles the first pass counted.
void Model_OBJ::Fill(std::istream& in, const Counts& counts) {
  std::vector<float> table(3 * counts.vertices, 0.0f);
  vertices_.assign(9 * counts.faces, 0.0f);
  normals_.assign(9 * counts.faces, 0.0f);
  size_t verticesRead = 0;
  size_t triangles = 0;
  float v[3] = {0, 0, 0};
  const float centre[3] = {centreX_, centreY_, centreZ_};
  std::string line;
  while (std::getline(in, line)) {
    if (IsVertexLine(line)) {
      std::sscanf(line.c_str(), "v %f %f %f ", &v[0], &v[1], &v[2]);
      if (verticesRead == counts.vertices) continue;
      for (int axis = 0; axis < 3; ++axis)
        table[3 * verticesRead + axis] = (v[axis] - centre[axis]) * scale_;
      ++verticesRead;
    } else if (IsFaceLine(line)) {
      int index[3] = {0, 0, 0};
      if (triangles == counts.faces) continue;
      if (std::sscanf(line.c_str(), "f %i %i %i", &index[0], &index[1], &index[2]) != 3) continue;
      const auto inRange = [&](int i) {
        return i >= 1 && static_cast<size_t>(i) <= counts.vertices;
      };
      if (!inRange(index[0]) || !inRange(index[1]) || !inRange(index[2])) continue;
      float* corners = &vertices_[9 * triangles];
      for (int corner = 0; corner < 3; ++corner)
        std::copy_n(&table[3 * static_cast<size_t>(index[corner] - 1)], 3, corners + 3 * corner);
      const std::array<float, 3> normal = CalculateNormal(corners, corners + 3, corners + 6);
      for (int corner = 0; corner < 3; ++corner)
        std::copy(normal.begin(), normal.end(), &normals_[9 * triangles + 3 * corner]);
      ++triangles;
    }
  }
  vertices_.resize(9 * triangles);
  normals_.resize(9 * triangles);
}

// In double precision: the cross product of small corners would underflow in
// float, leaving a normal neither unit nor zero.
std::array<float, 3> Model_OBJ::CalculateNormal(const float* p1, const float* p2, const float* p3) {
  double u[3], w[3];
  for (int axis = 0; axis < 3; ++axis) {
    u[axis] = static_cast<double>(p1[axis]) - p2[axis];
    w[axis] = static_cast<double>(p1[axis]) - p3[axis];
  }
  double n[3] = {u[1] * w[2] - w[1] * u[2], w[0] * u[2] - u[0] * w[2], u[0] * w[1] - w[0] * u[1]};
  const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (length != 0)
    for (double& c : n) c /= length;
  // Each component is now at most 1 (or not a number): within float range.
  return {static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2])};
}
