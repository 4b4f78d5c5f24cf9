#include "wx/OrientationScene.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "ModelMeshes.h"
#include "RecordingCanvas.h"
#include "SceneFixture.h"
#include "support/LogCapture.h"
#include "wx/Model_OBJ.h"

namespace velmora::orientation_scene_test {

using test::Apply4;
using test::Point3;
using test::RecordingCanvas;
using Hw = ServiceHardwareTypeID;

void ExpectNear(const Point3& actual, const Point3& expected, const std::string& what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-9) << what << " axis " << i;
}

void ExpectSameMatrix(const test::Matrix4& actual, const test::Matrix4& expected,
                      const std::string& what) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-9) << what << " at " << i;
}

// Where each drawn block's origin ends up.
std::vector<Point3> BlockPlaces(OrientationScene& scene) {
  RecordingCanvas canvas;
  scene.DrawScene(canvas);
  EXPECT_EQ(canvas.Depth(), 1u) << "pushes and pops balance";
  std::vector<Point3> places;
  for (const auto& d : canvas.Items("block")) places.push_back(Apply4(d.matrix, {0, 0, 0}));
  return places;
}

OrientationScene SceneOf(int view, int nodes, int withoutQuaternion = -1) {
  OrientationScene scene;
  scene.SetViewType(view);
  for (int key = 1; key <= nodes; ++key) {
    scene.SetNodeInfo(key, test::NodeInfo(Hw::TarsynMini, 100 + key), {10, 20, 30, 255});
    scene.UpdateOrientation(key,
                            key == withoutQuaternion ? Sample() : test::SampleWith(1, 0, 0, 0));
  }
  return scene;
}

// Where each node is drawn, and how far the scene says it reaches: the view
// shrinks the scene by that extent, so every item (reaching 1 from its
// place) lies within it, and one item alone keeps its full size.
TEST(OrientationScene, PlacementAndExtent) {
  const double r3 = std::sqrt(3.0);
  using Places = std::vector<Point3>;
  const struct {
    const char* name;
    int view;
    int nodes;
    int selected;
    int withoutQuaternion;
    Places expected;
    double extent;
  } cases[] = {
      {"no nodes: background only", OrientationScene::Normal, 0, 0, -1, {}, 1},
      {"one node at the origin", OrientationScene::Normal, 1, 0, -1, {{0, 0, 0}}, 1},
      {"two on the circle", OrientationScene::ModelView, 2, 0, -1, {{0, 2, 0}, {0, -2, 0}}, 3},
      {"a selected node alone at the origin", OrientationScene::Normal, 3, 2, -1, {{0, 0, 0}}, 1},
      {"three on the circle",
       OrientationScene::Normal,
       3,
       0,
       -1,
       {{0, 2, 0}, {r3, -1, 0}, {-r3, -1, 0}},
       3},
      // A node that sends no quaternion (a data-acquisition node) leaves no
      // gap: the node beside it stands at the centre, not at the top of a
      // circle of two, half out of the view.
      {"beside a node without quaternion, alone at the origin",
       OrientationScene::ModelView,
       2,
       0,
       2,
       {{0, 0, 0}},
       1},
      {"a node without quaternion takes no place",
       OrientationScene::Normal,
       3,
       0,
       2,
       {{0, 2, 0}, {0, -2, 0}},
       3},
      {"a row centred",
       OrientationScene::AlongSide,
       4,
       0,
       -1,
       {{-1.5, 0, 0}, {-0.5, 0, 0}, {0.5, 0, 0}, {1.5, 0, 0}},
       2.5},
      {"a row centred without the node that has no quaternion",
       OrientationScene::AlongSide,
       3,
       0,
       1,
       {{-0.5, 0, 0}, {0.5, 0, 0}},
       1.5},
      {"a selected node stands alone at the centre of the row",
       OrientationScene::AlongSide,
       3,
       3,
       -1,
       {{0, 0, 0}},
       1},
      {"a chain, each stick from the end of the one before",
       OrientationScene::Arm,
       3,
       0,
       -1,
       {{0, 0, 0}, {-1, 0, 0}, {-2, 0, 0}},
       3},
      {"a selected node without quaternion: nothing, not the node after it",
       OrientationScene::Normal,
       3,
       2,
       2,
       {},
       1},
      {"a selected node that is not listed", OrientationScene::Normal, 2, 7, -1, {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OrientationScene scene = SceneOf(c.view, c.nodes, c.withoutQuaternion);
    scene.SetSelectedNode(c.selected);
    const Places places = BlockPlaces(scene);
    ASSERT_EQ(places.size(), c.expected.size());
    for (size_t i = 0; i < places.size(); ++i) ExpectNear(places[i], c.expected[i], c.name);
    EXPECT_DOUBLE_EQ(scene.Extent(), c.extent);
    for (const Point3& place : places)
      EXPECT_LE(std::hypot(place[0], place[1], place[2]) + 1, scene.Extent() + 1e-9);
  }
}

TEST(OrientationScene, NodeOrderFollowsSelectionAndHiding) {
  OrientationScene scene = SceneOf(OrientationScene::AlongSide, 3);
  scene.SetSelectedNode(2);
  scene.UpdateOrientation(9, test::SampleWith(1, 0, 0, 0));  // not shown: not listed
  EXPECT_EQ(scene.NodeOrder(), (std::vector<unsigned>{1, 2, 3}));
  EXPECT_TRUE(scene.Node(9).hasOrientation);  // still kept
  scene.SetSelectedNode(0);
  scene.SetNodeOrder({3, 1, 2}, {false, true, false});
  std::vector<unsigned> keys;
  std::vector<bool> hidden;
  std::vector<std::string> labels;
  scene.GetNodeOrder(keys, hidden, labels);
  EXPECT_EQ(keys, (std::vector<unsigned>{3, 1, 2}));
  EXPECT_EQ(hidden, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(labels, (std::vector<std::string>{"103", "101", "102"}));
  // Two visible: a row of two, in the new order.
  const std::vector<Point3> places = BlockPlaces(scene);
  ASSERT_EQ(places.size(), 2u);
  ExpectNear(places[0], {-0.5, 0, 0}, "node 3");
  ExpectNear(places[1], {0.5, 0, 0}, "node 2");
  scene.ClearNodes();
  EXPECT_TRUE(BlockPlaces(scene).empty());
}

TEST(OrientationScene, ModelTurnsByHardware) {
  // Identity orientation, one node: the block's matrix is the model turn.
  const auto minusXThenY =
      test::Multiply4(test::Rotation4(-90, 0, 1, 0), test::Rotation4(90, 1, 0, 0));
  const struct {
    Hw hardware;
    int kind;
    test::Matrix4 expected;
  } cases[] = {
      {Hw::Tarsyn3D, 0, test::Rotation4(-90, 1, 0, 0)},
      {Hw::TarsynMini, 1, minusXThenY},
      {static_cast<Hw>(64), 2, minusXThenY},
      {Hw::ZuvoDAQ, -1, minusXThenY},
  };
  for (const auto& c : cases) {
    OrientationScene scene;
    scene.SetViewType(OrientationScene::Normal);
    scene.SetNodeInfo(5, test::NodeInfo(c.hardware, 42), {0, 0, 0, 255});
    scene.UpdateOrientation(5, test::SampleWith(1, 0, 0, 0));
    EXPECT_EQ(scene.Node(5).hardwareKind, c.kind);
    RecordingCanvas canvas;
    scene.DrawScene(canvas);
    ASSERT_EQ(canvas.Items("block").size(), 1u);
    ExpectSameMatrix(canvas.Items("block")[0].matrix, c.expected, std::to_string(c.kind));
  }
}

TEST(OrientationScene, OrientationTurnsSensorAxesOntoTheScene) {
  // A quarter turn about the sensor z axis (scene y): the block's long axis
  // (sensor x, scene -x) turns to sensor y (scene +z).
  OrientationScene scene;
  scene.SetViewType(OrientationScene::Normal);
  scene.UpdateOrientation(1, test::TurnSample(90, 2));
  RecordingCanvas canvas;
  scene.DrawScene(canvas);
  ASSERT_EQ(canvas.Items("block").size(), 1u);
  ExpectNear(Apply4(canvas.Items("block")[0].matrix, {0, 1, 0}), {0, 0, 1}, "long axis");
}

// A drag turns the whole view on top of each node's own orientation: a
// horizontal drag about the vertical axis, a vertical one about the
// horizontal axis (pitch held within a quarter turn), a reset undoes both.
TEST(OrientationScene, DraggingTurnsTheViewOverTheNodesOrientation) {
  OrientationScene scene;
  scene.SetViewType(OrientationScene::Normal);
  scene.UpdateOrientation(1, test::TurnSample(90, 2));
  const struct {
    const char* what;
    double yaw, pitch;  // the drags
    Point3 longAxis;    // where the block's long axis then points
    double viewYaw, viewPitch;
  } cases[] = {
      {"no drag", 0, 0, {0, 0, 1}, 0, 0},
      {"a quarter turn right", 90, 0, {1, 0, 0}, 90, 0},
      {"then a quarter turn down", 0, 90, {1, 0, 0}, 90, 90},
      {"pitch stops at a quarter turn", 0, 45, {1, 0, 0}, 90, 90},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    scene.TurnView(c.yaw, c.pitch);
    EXPECT_DOUBLE_EQ(scene.ViewYaw(), c.viewYaw);
    EXPECT_DOUBLE_EQ(scene.ViewPitch(), c.viewPitch);
    RecordingCanvas canvas;
    scene.DrawScene(canvas);
    ASSERT_EQ(canvas.Items("block").size(), 1u);
    ExpectNear(Apply4(canvas.Items("block")[0].matrix, {0, 1, 0}), c.longAxis, c.what);
  }
  // Whole turns wrap; a reset brings the node back as it was.
  scene.TurnView(360, 0);
  EXPECT_DOUBLE_EQ(scene.ViewYaw(), 90);
  scene.ResetView();
  RecordingCanvas canvas;
  scene.DrawScene(canvas);
  ExpectNear(Apply4(canvas.Items("block")[0].matrix, {0, 1, 0}), {0, 0, 1}, "reset");
}

TEST(OrientationScene, LabelsAndColours) {
  OrientationScene scene;
  scene.SetViewType(OrientationScene::Normal);
  scene.SetNodeInfo(1, test::NodeInfo(Hw::TarsynMini, 7), {255, 0, 51, 255});
  scene.UpdateOrientation(1, test::SampleWith(1, 0, 0, 0));
  RecordingCanvas canvas;
  scene.DrawScene(canvas);
  ASSERT_EQ(canvas.Items("text").size(), 1u);
  const auto text = canvas.Items("text")[0];
  EXPECT_EQ(text.text, "7");
  EXPECT_EQ(text.scale, 0.002);
  EXPECT_EQ(text.colour, (SceneCanvas::Rgb{1, 0, 0.2f}));
  EXPECT_EQ(canvas.Items("block")[0].colour, text.colour);
  // The label undoes the model turn and moves to the block's side: upright
  // and unturned, at (-1.6, -0.1, 0).
  ExpectSameMatrix(
      text.matrix,
      [] {
        test::Matrix4 m = test::Identity4();
        m[3] = -1.6, m[7] = -0.1;
        return m;
      }(),
      "label");

  scene.ApplySettings(false, false, false, L"", {0, 0, 0, 255}, 50);
  RecordingCanvas without;
  scene.DrawScene(without);
  EXPECT_TRUE(without.Items("text").empty());
}

class OrientationSceneModels : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("scene-models-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    for (const auto& [name, text] : model_meshes::BuiltInModels())
      std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::wstring Dir() const { return (dir_ / "").wstring(); }
  std::filesystem::path dir_;
};

TEST_F(OrientationSceneModels, ModelViewWithoutModelsDrawsBlocksUnlit) {
  test::LogCapture log(0);
  OrientationScene scene = SceneOf(OrientationScene::ModelView, 1);
  scene.ApplySettings(true, false, false, L"", {0, 0, 0, 255}, 50);
  EXPECT_TRUE(scene.NeedsModels());
  scene.LoadModels(L"/nonexistent/");
  EXPECT_FALSE(scene.NeedsModels());     // failed slots are not tried again
  EXPECT_FALSE(scene.IsModelLoaded(3));  // so the view stays unlit
  RecordingCanvas canvas;
  scene.DrawScene(canvas);
  EXPECT_EQ(canvas.Items("block").size(), 1u);
  EXPECT_TRUE(canvas.Items("model").empty());
  const auto messages = log.Messages();
  EXPECT_NE(std::find(messages.begin(), messages.end(),
                      "Model resource: /nonexistent/TarsynMini.obj loading failed"),
            messages.end());
  EXPECT_NE(std::find(messages.begin(), messages.end(), "Model resource:  loading failed"),
            messages.end());  // slot 2 with no custom path
}

TEST_F(OrientationSceneModels, ModelsLoadOnceAndReloadOnNewSettings) {
  OrientationScene scene;
  scene.SetNodeInfo(1, test::NodeInfo(Hw::TarsynMini, 1), {0, 0, 0, 255});
  scene.SetNodeInfo(2, test::NodeInfo(static_cast<Hw>(65), 2), {0, 0, 0, 255});
  scene.SetNodeInfo(3, test::NodeInfo(Hw::Tarsyn3D, 3), {0, 0, 0, 255});
  for (int key = 1; key <= 3; ++key) scene.UpdateOrientation(key, test::SampleWith(1, 0, 0, 0));
  scene.ApplySettings(true, false, false, L"", {0, 0, 0, 255}, 25);
  scene.LoadModels(Dir());
  EXPECT_TRUE(scene.IsModelLoaded(0));
  EXPECT_TRUE(scene.IsModelLoaded(1));
  EXPECT_FALSE(scene.IsModelLoaded(2));
  EXPECT_TRUE(scene.IsModelLoaded(3));
  EXPECT_FLOAT_EQ(scene.ModelSlot(0)->Size(), 1.5f);  // 25 / 50 + 1
  RecordingCanvas canvas;
  scene.DrawScene(canvas);
  EXPECT_EQ(canvas.Items("model").size(), 2u);  // mini and V; type 6 has no model
  EXPECT_EQ(canvas.Items("block").size(), 1u);
  // The V model is turned -90 degrees about x; the mini model not at all.
  test::Matrix4 first = test::Identity4(), second = test::Identity4();
  first[7] = 2;
  second[3] = std::sqrt(3.0), second[7] = -1;
  ExpectSameMatrix(canvas.Items("model")[0].matrix, first, "mini model");
  ExpectSameMatrix(canvas.Items("model")[1].matrix,
                   test::Multiply4(second, test::Rotation4(-90, 1, 0, 0)), "V model");
  scene.SetViewType(OrientationScene::Normal);
  EXPECT_FALSE(scene.IsModelLoaded(3));  // models only in the Model view
  scene.SetViewType(OrientationScene::ModelView);

  const auto before = std::array{scene.ModelSlot(0), scene.ModelSlot(1), scene.ModelSlot(2)};
  // Flags and background: nothing reloads.
  scene.ApplySettings(false, true, true, L"", {1, 2, 3, 255}, 25);
  for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(scene.ModelSlot(slot), before[slot]) << slot;
  // A new custom path: slot 2 only.
  const std::wstring custom = Dir() + L"Tarsyn-V.obj";
  scene.ApplySettings(false, true, true, custom, {1, 2, 3, 255}, 25);
  EXPECT_EQ(scene.ModelSlot(0), before[0]);
  EXPECT_EQ(scene.ModelSlot(1), before[1]);
  EXPECT_NE(scene.ModelSlot(2), before[2]);
  EXPECT_TRUE(scene.NeedsModels());
  scene.LoadModels(Dir());
  EXPECT_TRUE(scene.IsModelLoaded(2));
  // A new scale factor: all three; a negative one counts as 0.
  const auto loaded = std::array{scene.ModelSlot(0), scene.ModelSlot(1), scene.ModelSlot(2)};
  scene.ApplySettings(false, true, true, custom, {1, 2, 3, 255}, -10);
  EXPECT_EQ(scene.ScaleFactor(), 0);
  for (int slot = 0; slot < 3; ++slot) EXPECT_NE(scene.ModelSlot(slot), loaded[slot]) << slot;
  scene.LoadModels(Dir());
  EXPECT_FLOAT_EQ(scene.ModelSlot(0)->Size(), 1.0f);
  // With a custom model every node draws it, unturned.
  RecordingCanvas custom3;
  scene.DrawScene(custom3);
  EXPECT_EQ(custom3.Items("model").size(), 3u);
}

TEST(OrientationScene, ViewNames) {
  const char* names[] = {"Normal", "Model", "AlongSide", "Arm", "Body"};
  for (int v = 0; v < 5; ++v) EXPECT_EQ(OrientationScene::GetViewName(v), names[v]);
  EXPECT_EQ(OrientationScene::GetViewName(5), "Unknown");
  EXPECT_EQ(OrientationScene::GetViewName(-1), "Unknown");
}

}  // namespace velmora::orientation_scene_test
