// What the tracker's 3D view shows, apart from the window and OpenGL: the
// nodes of the tracker's port with their latest orientation, colour, model
// family and label; the view type (0 Normal: blocks on a circle, 1 Model:
// each node's 3D model on a circle, 2 AlongSide: sticks in a row, 3 Arm:
// sticks chained end to end, 4 Body: the fifteen body segments as a
// skeleton); the display settings; the three model slots (0 the mini
// family's "TarsynMini.obj", 1 the V family's "Tarsyn-V.obj", 2 a custom
// file). DrawScene places every item through the drawing seam.
//
// Scene axes: a sensor-frame vector (x, y, z) is drawn at (-x, z, y), so the
// sensor z axis points up the screen and y towards the viewer. A block's
// corners are c0 (x0, y0, z0), c1 (x0, y0, z1), c2 (x0, y1, z1), c3 (x0, y1,
// z0), c4 (x1, y0, z0), c5 (x1, y0, z1), c6 (x1, y1, z1), c7 (x1, y1, z0).
//
// Window-free; GUI thread only (the window's paint and the tracker's calls).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/Quaternion.h"
#include "wx/tracker/SceneCanvas.h"

class Model_OBJ;
namespace velmora {
struct Sample;
struct DeviceInfo;
}  // namespace velmora

class OrientationScene {
public:
  enum ViewType { Normal = 0, ModelView = 1, AlongSide = 2, Arm = 3, Body = 4 };
  using Rgba = std::array<uint8_t, 4>;

  struct NodeDrawInfo {
    Rgba colour{128, 128, 128, 255};
    // 1 mini family, 2 V family, 0 hardware type 6, -1 other.
    int hardwareKind = -1;
    int modelSlot = -1;
    bool hasOrientation = false;
    velmora::Quaternion orientation{0, 0, 0, 0};
    uint32_t nodeID = 0;
    std::string label;
  };

  static constexpr const char* kModelFiles[2] = {"TarsynMini.obj", "Tarsyn-V.obj"};

  OrientationScene();
  ~OrientationScene();

  // "Normal", "Model", "AlongSide", "Arm", "Body"; "Unknown" otherwise.
  static std::string GetViewName(int viewType);

  void SetViewType(int viewType);
  int GetViewType() const { return viewType_; }
  // 0: all nodes.
  void SetSelectedNode(int key) { selectedNode_ = key; }
  // Adds the key to the drawing order when it is shown and new; keeps the
  // sample's quaternion as the node's orientation, whatever the selection.
  void UpdateOrientation(int key, const velmora::Sample& sample);
  void SetNodeInfo(int key, const velmora::DeviceInfo& info, const Rgba& colour);
  void ClearNodes();
  // The drawing order and, flag for flag, the hidden nodes.
  void SetNodeOrder(const std::vector<unsigned>& keys, const std::vector<bool>& hidden);
  void GetNodeOrder(std::vector<unsigned>& keys, std::vector<bool>& hidden,
                    std::vector<std::string>& labels);
  // Restarts the library's orientation filter of each shown node of `port`.
  void ResetOrientation(const std::wstring& port) const;

  // A negative scale factor counts as 0. A new custom path empties slot 2; a
  // new scale factor empties all three (they load again at the next draw of
  // the Model view). Asks for the GL state to be set again.
  void ApplySettings(bool showNodeNumbers, bool wireframe, bool showAxes,
                     const std::wstring& customModelPath, const Rgba& background, int scaleFactor);

  // In the Model view: whether a slot is neither loaded nor failed.
  bool NeedsModels() const;
  // Loads those slots from `resourceDirectory` (custom slot: its own path)
  // at size scaleFactor / 50 + 1, logging "Model resource: <path> loaded" or
  // " loading failed".
  void LoadModels(const std::wstring& resourceDirectory);
  // Only in the Model view: the slot (3: any slot) is loaded, not failed.
  bool IsModelLoaded(int slot) const;
  std::shared_ptr<const Model_OBJ> ModelSlot(int slot) const { return models_.at(slot); }

  // Places and draws every item. A node takes a place (on the circle, in the
  // row or the chain) only while it is shown and has an orientation; one
  // item alone stands at the origin.
  void DrawScene(SceneCanvas& canvas);
  // How far from the origin what DrawScene places reaches, in node sizes (a
  // node alone: 1). The view shrinks the scene by it, so that a circle, row
  // or chain of nodes fits where a single node does.
  double Extent() const;

  // The GL state (viewport, projection, colours, lighting) is set again at
  // the next paint after a view change, new settings or a resize.
  bool NeedsGlInit() const { return !glInitialised_; }
  void SetGlInitialised(bool done) { glInitialised_ = done; }

  void SetZoom(double distance) { cameraDistance_ = distance; }
  // The user's turn of the whole view (a drag): degrees about the vertical
  // axis (yaw, from a horizontal drag) and the horizontal one (pitch, from a
  // vertical drag), applied before every item; pitch stays within +-90.
  void TurnView(double yawDegrees, double pitchDegrees);
  void ResetView() { viewYaw_ = viewPitch_ = 0; }
  double ViewYaw() const { return viewYaw_; }
  double ViewPitch() const { return viewPitch_; }
  double CameraDistance() const { return cameraDistance_; }
  bool ShowAxes() const { return showAxes_; }
  bool Wireframe() const { return wireframe_; }
  const Rgba& Background() const { return background_; }
  int ScaleFactor() const { return scaleFactor_; }
  const std::vector<unsigned>& NodeOrder() const { return nodeOrder_; }
  const NodeDrawInfo& Node(int key) { return nodes_[key]; }

private:
  struct Placement;
  bool IsPlaced(unsigned key) const;
  int PlacedCount() const;
  void DrawItem(SceneCanvas& canvas, NodeDrawInfo& node, const SceneCanvas::Corners& corners,
                const Placement& place);
  void RotateModel(SceneCanvas& canvas, const NodeDrawInfo& node) const;
  void PlaceLabel(SceneCanvas& canvas, const NodeDrawInfo& node) const;
  NodeDrawInfo& BodySegmentNode(int32_t nodeID);

  std::array<std::shared_ptr<Model_OBJ>, 3> models_;
  bool glInitialised_ = false;
  int selectedNode_ = 0;
  int viewType_ = ModelView;
  std::vector<unsigned> nodeOrder_;
  std::vector<unsigned> hiddenNodes_;
  std::map<int, NodeDrawInfo> nodes_;
  bool showNodeNumbers_ = true;
  bool wireframe_ = false;
  bool showAxes_ = false;
  std::wstring customModelPath_;
  Rgba background_{240, 240, 240, 255};
  int scaleFactor_ = 1;
  double cameraDistance_ = 2.5;
  double viewYaw_ = 0;
  double viewPitch_ = 0;
};
