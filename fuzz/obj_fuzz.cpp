// The OBJ model reader of the orientation view.
//
// Input: two bytes give where the file the second pass reads departs from
// the first (0xFFFF: the same file), then the file. From that offset on the
// second reading sees the rest of the input twice over: a file that grew,
// and changed, between the passes.
//
// Properties: a model either loads or is refused; a loaded model holds as
// many normals as vertex coordinates, nine floats per triangle, at most one
// triangle per face line the first pass counted; every normal is unit length
// or zero. When both passes read the same file, every corner lies within the
// requested size of the origin on each axis (the model is centred on its mean
// and scaled to its largest extent).
// Differences left out: none; the reader writes no file, so there is no round
// trip to compare.

#include <cmath>
#include <sstream>
#include <string>

#include "ModelMeshes.h"
#include "support/FuzzSupport.h"
#include "wx/Model_OBJ.h"

using namespace velmora;
using namespace velmora::fuzz;

namespace {

SeedList Seeds() {
  SeedList seeds;
  for (const auto& [name, text] : model_meshes::BuiltInModels()) {
    Bytes seed = {0xFF, 0xFF};
    seed.insert(seed.end(), text.begin(), text.end());
    seeds.push_back(seed);
  }
  return seeds;
}

size_t FaceLines(const std::string& text) {
  size_t faces = 0;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (line.size() >= 2 && line[0] == 'f' && line[1] == ' ' && line.find('/') == line.npos)
      ++faces;
  return faces;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return Setup(argc, argv, Seeds); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input input(data, size);
  const uint16_t departs = input.U16();
  const Bytes rest = input.Rest();
  const std::string first(rest.begin(), rest.end());
  const bool same = departs >= first.size();
  const std::string second = same ? first : first + first.substr(departs);
  int openings = 0;
  Model_OBJ model([&](const std::wstring&) {
    return std::make_unique<std::istringstream>(openings++ == 0 ? first : second);
  });
  const float modelSize = 1.5f;
  if (!model.Load(L"fuzz.obj", modelSize)) {
    Check(!model.IsLoaded() && model.HasFailed(), "a refused model is failed, not loaded");
    Check(model.Vertices().empty(), "a refused model holds no triangles");
    return 0;
  }
  Check(model.IsLoaded() && !model.HasFailed(), "a read model is loaded");
  const std::vector<float>& v = model.Vertices();
  const std::vector<float>& n = model.Normals();
  Check(v.size() == n.size(), "as many normals as vertex coordinates");
  Check(v.size() % 9 == 0, "nine floats per triangle");
  Check(v.size() / 9 <= FaceLines(first), "no more triangles than the first pass counted");
  for (size_t i = 0; i < n.size(); i += 3) {
    const double length =
        std::sqrt(double(n[i]) * n[i] + double(n[i + 1]) * n[i + 1] + double(n[i + 2]) * n[i + 2]);
    Check(length == 0 || std::isnan(length) || std::abs(length - 1) < 1e-3,
          "normals are unit length or zero", std::to_string(length));
    if (same) Check(!std::isnan(length), "normals of a measured file are numbers");
  }
  if (same)
    for (float c : v)
      Check(std::abs(c) <= modelSize * 1.001f, "corners within the size of the origin",
            std::to_string(c));
  return 0;
}
