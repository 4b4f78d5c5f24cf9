#include "wx/OrientationScene.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "data/DeviceInfo.h"
#include "data/QuaternionMath.h"
#include "data/SensorInfo.h"
#include "data/TextEscape.h"
#include "dll/DebugLog.h"
#include "dll/VelmoraLongOps.h"
#include "wx/BodySegment.h"
#include "wx/Model_OBJ.h"
#include "wx/tracker/TrackerViewNames.h"

namespace {

using velmora::utils::MathQuaternion;

// A node block is 1 x 2 x 0.4; a stick 0.1 x 1 x 0.1 standing on its base.
SceneCanvas::Corners SceneBoxCorners(float x0, float x1, float y0, float y1, float z0, float z1) {
  return {{{x0, y0, z0},
           {x0, y0, z1},
           {x0, y1, z1},
           {x0, y1, z0},
           {x1, y0, z0},
           {x1, y0, z1},
           {x1, y1, z1},
           {x1, y1, z0}}};
}

void SceneBlockCorners(int viewType, SceneCanvas::Corners& corners) {
  switch (viewType) {
    case 0:
    case 1:
    case 5: corners = SceneBoxCorners(-0.5f, 0.5f, -1, 1, -0.2f, 0.2f); break;
    case 2:
    case 3:
    case 4: corners = SceneBoxCorners(-0.05f, 0.05f, 0, 1, -0.05f, 0.05f); break;
    default: break;
  }
}

// Turns the current matrix by an orientation: the sensor frame's (x, y, z)
// is the scene's (-x, z, y).
void SceneRotate(SceneCanvas& canvas, const MathQuaternion& q) {
  const std::vector<double> axisAngle = velmora::utils::vrrotquat2vec(q);
  canvas.Rotate(axisAngle[3] * 180 / std::numbers::pi, -axisAngle[0], axisAngle[2], axisAngle[1]);
}

MathQuaternion SceneQuaternion(const velmora::Quaternion& q) { return velmora::utils::iqtobq(q); }

}  // namespace

// Where an item hangs: turns each followed by a move along the local x axis
// (a chain's joints), then the item's own turn.
struct OrientationScene::Placement {
  std::vector<std::pair<MathQuaternion, double>> steps;
  std::optional<MathQuaternion> last;
};

OrientationScene::OrientationScene() {
  for (auto& slot : models_) slot = std::make_shared<Model_OBJ>();
  SetViewType(ModelView);
}

OrientationScene::~OrientationScene() = default;

std::string OrientationScene::GetViewName(int viewType) {
  const wchar_t* name = TrackerViewName(viewType);
  return std::string(name, name + std::wcslen(name));
}

void OrientationScene::SetViewType(int viewType) {
  viewType_ = viewType;
  glInitialised_ = false;
}

void OrientationScene::UpdateOrientation(int key, const velmora::Sample& sample) {
  const unsigned k = static_cast<unsigned>(key);
  if ((selectedNode_ == 0 || selectedNode_ == key) &&
      std::find(nodeOrder_.begin(), nodeOrder_.end(), k) == nodeOrder_.end())
    nodeOrder_.push_back(k);
  if (sample.hasQuaternion) {
    NodeDrawInfo& node = nodes_[key];
    node.orientation = sample.quaternion;
    node.hasOrientation = true;
  }
}

void OrientationScene::SetNodeInfo(int key, const velmora::DeviceInfo& info, const Rgba& colour) {
  NodeDrawInfo& node = nodes_[key];
  if (info.IsTarsynMini())
    node.hardwareKind = 1;
  else if (info.IsTarsynV())
    node.hardwareKind = 2;
  else if (static_cast<int>(info.hardwareID) == 6)
    node.hardwareKind = 0;
  else
    node.hardwareKind = -1;
  node.nodeID = info.GetNodeID();
  node.label = std::to_string(node.nodeID);
  node.colour = colour;
}

void OrientationScene::ClearNodes() {
  nodeOrder_.clear();
  nodes_.clear();
  hiddenNodes_.clear();
  selectedNode_ = 0;
}

void OrientationScene::SetNodeOrder(const std::vector<unsigned>& keys,
                                    const std::vector<bool>& hidden) {
  nodeOrder_ = keys;
  hiddenNodes_.clear();
  for (size_t i = 0; i < keys.size() && i < hidden.size(); ++i)
    if (hidden[i]) hiddenNodes_.push_back(keys[i]);
}

void OrientationScene::GetNodeOrder(std::vector<unsigned>& keys, std::vector<bool>& hidden,
                                    std::vector<std::string>& labels) {
  keys.clear();
  hidden.clear();
  labels.clear();
  for (unsigned key : nodeOrder_) {
    keys.push_back(key);
    hidden.push_back(std::find(hiddenNodes_.begin(), hiddenNodes_.end(), key) !=
                     hiddenNodes_.end());
    labels.push_back(nodes_[static_cast<int>(key)].label);
  }
}

void OrientationScene::ResetOrientation(const std::wstring& port) const {
  for (unsigned key : nodeOrder_)
    if (selectedNode_ == 0 || static_cast<unsigned>(selectedNode_) == key)
      velmora::OrientationUpdate(port, key);
}

void OrientationScene::ApplySettings(bool showNodeNumbers, bool wireframe, bool showAxes,
                                     const std::wstring& customModelPath, const Rgba& background,
                                     int scaleFactor) {
  showNodeNumbers_ = showNodeNumbers;
  wireframe_ = wireframe;
  showAxes_ = showAxes;
  background_ = background;
  if (customModelPath != customModelPath_) {
    customModelPath_ = customModelPath;
    models_[2] = std::make_shared<Model_OBJ>();
  }
  // A negative size would turn the models inside out.
  scaleFactor = std::max(scaleFactor, 0);
  if (scaleFactor != scaleFactor_) {
    scaleFactor_ = scaleFactor;
    for (auto& slot : models_) slot = std::make_shared<Model_OBJ>();
  }
  glInitialised_ = false;
}

bool OrientationScene::NeedsModels() const {
  if (viewType_ != ModelView) return false;
  return std::any_of(models_.begin(), models_.end(),
                     [](const auto& m) { return !m->IsLoaded() && !m->HasFailed(); });
}

void OrientationScene::LoadModels(const std::wstring& resourceDirectory) {
  if (viewType_ != ModelView) return;
  for (size_t slot = 0; slot < models_.size(); ++slot) {
    Model_OBJ& model = *models_[slot];
    if (model.IsLoaded() || model.HasFailed()) continue;
    std::wstring path = customModelPath_;
    if (slot < 2) {
      const char* file = kModelFiles[slot];
      path = resourceDirectory + std::wstring(file, file + std::char_traits<char>::length(file));
    }
    const bool loaded = model.Load(path, static_cast<float>(scaleFactor_) / 50 + 1);
    VM_LOG(0, "Model resource: " << velmora::utils::textForLog(path)
                                 << (loaded ? " loaded" : " loading failed"));
  }
}

bool OrientationScene::IsModelLoaded(int slot) const {
  if (viewType_ != ModelView) return false;
  for (size_t i = 0; i < models_.size(); ++i)
    if ((slot == 3 || static_cast<size_t>(slot) == i) && models_[i]->IsLoaded() &&
        !models_[i]->HasFailed())
      return true;
  return false;
}

OrientationScene::NodeDrawInfo& OrientationScene::BodySegmentNode(int32_t nodeID) {
  for (auto& [key, node] : nodes_)
    if (static_cast<int64_t>(node.nodeID) == nodeID) return node;
  return nodes_[nodeID];
}

void OrientationScene::TurnView(double yawDegrees, double pitchDegrees) {
  viewYaw_ = std::remainder(viewYaw_ + yawDegrees, 360.0);
  viewPitch_ = std::clamp(viewPitch_ + pitchDegrees, -90.0, 90.0);
}

// Places go to the shown nodes that have an orientation: a node that sends
// none (a data-acquisition node beside a motion node) is not drawn, and an
// empty place would push the drawn nodes off the centre of the view.
bool OrientationScene::IsPlaced(unsigned key) const {
  if (std::find(hiddenNodes_.begin(), hiddenNodes_.end(), key) != hiddenNodes_.end()) return false;
  const auto node = nodes_.find(static_cast<int>(key));
  return node != nodes_.end() && node->second.hasOrientation;
}

int OrientationScene::PlacedCount() const {
  return static_cast<int>(std::count_if(nodeOrder_.begin(), nodeOrder_.end(),
                                        [this](unsigned key) { return IsPlaced(key); }));
}

double OrientationScene::Extent() const {
  // A node (block, or model at the default size) reaches 1 from its centre.
  // A body keeps its own size: it stands within about 1.4 of the middle of
  // its lower spine, which the view of a single node holds too.
  const int v = PlacedCount();
  if (viewType_ == Body || selectedNode_ != 0 || v <= 1) return 1;
  switch (viewType_) {
    case AlongSide: return v / 2.0 + 0.5;  // a row of sticks 1 apart, each 1 tall
    case Arm: return v;                    // a chain of sticks of 1, any way from the origin
    default: return 3;                     // a circle of radius 2
  }
}

void OrientationScene::DrawScene(SceneCanvas& canvas) {
  canvas.PushMatrix();
  if (viewPitch_ != 0) canvas.Rotate(viewPitch_, 1, 0, 0);
  if (viewYaw_ != 0) canvas.Rotate(viewYaw_, 0, 1, 0);
  const int v = PlacedCount();
  const int items = viewType_ == Body ? BodySegment::kCount : selectedNode_ != 0 ? 1 : v;
  const bool single = selectedNode_ != 0 || items == 1;
  SceneCanvas::Corners corners{};
  SceneBlockCorners(viewType_, corners);

  if (viewType_ == Body) {
    // Absolute and relative orientation and joint length per segment.
    std::vector<MathQuaternion> absolute(BodySegment::kCount), relative(BodySegment::kCount);
    std::array<double, BodySegment::kCount> joint{};
    for (int s = 0; s < items; ++s) {
      const BodySegment segment = BodySegment::Get(s);
      NodeDrawInfo& node = BodySegmentNode(segment.nodeID);
      corners = SceneBoxCorners(-segment.width, segment.width, 0, segment.length, -segment.depth,
                                segment.depth);
      MathQuaternion a;
      if (node.hasOrientation) {
        a = SceneQuaternion(node.orientation) * SceneQuaternion(segment.offset);
      } else {
        // A segment without its node follows its parent; upper legs hang
        // from the lower spine by a half turn.
        static constexpr int kFollow[BodySegment::kCount] = {-1, 0, 1, 1, 1, 0, 0, 3,
                                                             4,  5, 6, 3, 4, 5, 6};
        a = s == 0 ? SceneQuaternion(segment.offset) : absolute[static_cast<size_t>(kFollow[s])];
        if (s == 5 || s == 6) a = absolute[0] * MathQuaternion(0, 1, 1, 0);
      }
      const size_t i = static_cast<size_t>(s);
      absolute[i] = a;
      const int parent = BodySegment::Parent(s);
      relative[i] = s == 0 ? a : velmora::utils::quatDiff(absolute[static_cast<size_t>(parent)], a);
      joint[i] = s == 0 ? segment.length / 2.0 : segment.length;

      Placement place;
      if (s == 0) {
        place.steps.push_back({a, joint[0]});  // centred on the origin
      } else {
        std::vector<int> chain;  // ancestors below the root, nearest last
        for (int p = parent; p > 0; p = BodySegment::Parent(p)) chain.insert(chain.begin(), p);
        const bool leg =
            (chain.empty() ? s : chain.front()) == 5 || (chain.empty() ? s : chain.front()) == 6;
        place.steps.push_back({relative[0], leg ? joint[0] : -joint[0]});
        for (int p : chain)
          place.steps.push_back({relative[static_cast<size_t>(p)], -joint[static_cast<size_t>(p)]});
        place.last = relative[i];
      }
      canvas.PushMatrix();
      DrawItem(canvas, node, corners, place);
      canvas.PopMatrix();
    }
    canvas.PopMatrix();
    return;
  }

  auto it = nodeOrder_.begin();
  if (selectedNode_ != 0)
    it = std::find(nodeOrder_.begin(), nodeOrder_.end(), static_cast<unsigned>(selectedNode_));
  std::vector<MathQuaternion> absolute, relative;  // Arm view, by drawn index
  int s = 0;
  int i = 0;
  for (; s < items && it != nodeOrder_.end(); ++it) {
    const unsigned key = *it;
    // A selected node is shown alone, or nothing when it cannot be.
    if (selectedNode_ != 0 && key != static_cast<unsigned>(selectedNode_)) break;
    SceneBlockCorners(viewType_, corners);
    if (!IsPlaced(key)) continue;
    NodeDrawInfo& node = nodes_[static_cast<int>(key)];
    const MathQuaternion r = SceneQuaternion(node.orientation);
    Placement place;
    place.last = r;
    if (viewType_ == Arm) {
      // Each stick (length 1) starts at the free end of the one before.
      absolute.push_back(r);
      relative.push_back(i == 0 ? r : velmora::utils::quatDiff(absolute[absolute.size() - 2], r));
      for (int j = 0; j < i; ++j) place.steps.push_back({relative[static_cast<size_t>(j)], -1.0});
      place.last = relative.back();
    }
    canvas.PushMatrix();
    if (single) {
      // One item stands at the centre of the view, in a row as on a circle.
    } else if (viewType_ == AlongSide) {
      canvas.Translate(i - v * 0.5 + 0.5, 0, 0);
    } else if (viewType_ != Arm) {
      const double phi = std::numbers::pi / 2 - 2 * std::numbers::pi * s / v;
      canvas.Translate(2 * std::cos(phi), 2 * std::sin(phi), 0);
    }
    if (viewType_ == AlongSide || viewType_ == Arm) ++i;
    DrawItem(canvas, node, corners, place);
    canvas.PopMatrix();
    ++s;
  }
  canvas.PopMatrix();
}

void OrientationScene::DrawItem(SceneCanvas& canvas, NodeDrawInfo& node,
                                const SceneCanvas::Corners& corners, const Placement& place) {
  if (!customModelPath_.empty())
    node.modelSlot = 2;
  else
    node.modelSlot = node.hardwareKind == 2 ? 1 : node.hardwareKind == 1 ? 0 : -1;
  for (const auto& [rotation, along] : place.steps) {
    SceneRotate(canvas, rotation);
    canvas.Translate(along, 0, 0);
  }
  if (place.last) SceneRotate(canvas, *place.last);
  RotateModel(canvas, node);
  const SceneCanvas::Rgb c{node.colour[0] / 255.0f, node.colour[1] / 255.0f,
                           node.colour[2] / 255.0f};
  if (IsModelLoaded(node.modelSlot)) {
    canvas.Colour(c);
    canvas.Model(*models_[static_cast<size_t>(node.modelSlot)]);
  } else {
    canvas.Block(corners, c);
  }
  if (showNodeNumbers_) {
    PlaceLabel(canvas, node);
    canvas.Colour(c);
    canvas.Text(node.label, 0.002);
  }
}

void OrientationScene::RotateModel(SceneCanvas& canvas, const NodeDrawInfo& node) const {
  const bool loaded = IsModelLoaded(node.modelSlot);
  if (node.hardwareKind == 0) {
    if (!loaded) canvas.Rotate(-90, 1, 0, 0);
  } else if (loaded) {
    if (node.modelSlot == 1) canvas.Rotate(-90, 1, 0, 0);
  } else {
    // The block's long y axis along the sensor's x axis.
    canvas.Rotate(-90, 0, 1, 0);
    canvas.Rotate(90, 1, 0, 0);
  }
}

void OrientationScene::PlaceLabel(SceneCanvas& canvas, const NodeDrawInfo& node) const {
  const bool loaded = IsModelLoaded(node.modelSlot);
  if (node.hardwareKind == 0 && !loaded) {
    canvas.Rotate(90, 1, 0, 0);
  } else if (node.hardwareKind != 0 && loaded && node.modelSlot == 1) {
    canvas.Rotate(90, 1, 0, 0);
  } else if (node.hardwareKind != 0 && !loaded) {
    canvas.Rotate(-90, 1, 0, 0);
    canvas.Rotate(90, 0, 1, 0);
  }
  if (viewType_ >= AlongSide)
    canvas.Translate(-0.5, 0.5, 0);
  else if (viewType_ == Normal)
    canvas.Translate(-1.6, -0.1, 0);
  else
    canvas.Translate(-(scaleFactor_ / 75.0) - 1, -0.1, 0);
}
