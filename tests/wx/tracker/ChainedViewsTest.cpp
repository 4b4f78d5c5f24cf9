// The Arm and Body views: objects hanging from each other.
#include <gtest/gtest.h>

#include "RecordingCanvas.h"
#include "SceneFixture.h"
#include "wx/BodySegment.h"
#include "wx/OrientationScene.h"

namespace velmora::chained_views_test {

using test::Apply4;
using test::Point3;
using test::RecordingCanvas;

void ExpectNear(const Point3& actual, const Point3& expected, const std::string& what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6) << what << " axis " << i;
}

// Base and far end (the block's y extent) of each drawn block.
struct Stick {
  Point3 base, end;
};
std::vector<Stick> Sticks(OrientationScene& scene,
                          std::vector<SceneCanvas::Rgb>* colours = nullptr) {
  RecordingCanvas canvas;
  scene.DrawScene(canvas);
  EXPECT_EQ(canvas.Depth(), 1u);
  std::vector<Stick> out;
  for (const auto& d : canvas.Items("block")) {
    const float length = d.corners[2][1];  // c2 is (x0, y1, z1)
    out.push_back({Apply4(d.matrix, {0, 0, 0}), Apply4(d.matrix, {0, length, 0})});
    if (colours) colours->push_back(d.colour);
  }
  return out;
}

TEST(ArmView, ChainsSticksEndToEnd) {
  OrientationScene scene;
  scene.SetViewType(OrientationScene::Arm);
  for (int key = 1; key <= 3; ++key) scene.UpdateOrientation(key, test::SampleWith(1, 0, 0, 0));
  const std::vector<Stick> sticks = Sticks(scene);
  ASSERT_EQ(sticks.size(), 3u);
  // Along sensor x (scene -x), each from the free end of the one before.
  for (int k = 0; k < 3; ++k) {
    ExpectNear(sticks[k].base, {-double(k), 0, 0}, "base " + std::to_string(k));
    ExpectNear(sticks[k].end, {-double(k) - 1, 0, 0}, "end " + std::to_string(k));
  }
}

TEST(ArmView, EachStickShowsItsOwnOrientation) {
  OrientationScene scene;
  scene.SetViewType(OrientationScene::Arm);
  scene.UpdateOrientation(1, Sample());  // no quaternion yet: no link
  scene.UpdateOrientation(2, test::SampleWith(1, 0, 0, 0));
  scene.UpdateOrientation(3, test::TurnSample(90, 2));  // quarter turn about sensor z
  const std::vector<Stick> sticks = Sticks(scene);
  ASSERT_EQ(sticks.size(), 2u);
  ExpectNear(sticks[0].base, {0, 0, 0}, "the chain starts with the second node");
  ExpectNear(sticks[0].end, {-1, 0, 0}, "second node's end");
  ExpectNear(sticks[1].base, {-1, 0, 0}, "third starts at the second's end");
  // Sensor x turned onto sensor y, which the scene shows towards the viewer.
  ExpectNear(sticks[1].end, {-1, 0, 1}, "third node's own orientation");
}

class BodyView : public ::testing::Test {
protected:
  void TearDown() override { BodySegment::ResetAll(); }
};

TEST_F(BodyView, WithoutNodesLegsPointTowardsTheViewer) {
  OrientationScene scene;
  scene.SetViewType(OrientationScene::Body);
  const std::vector<Stick> segments = Sticks(scene);
  ASSERT_EQ(segments.size(), 15u);
  // Spine, head, arms and hands on one line through the origin along x.
  ExpectNear(segments[0].base, {0.25, 0, 0}, "lower spine centred");
  ExpectNear(segments[0].end, {-0.25, 0, 0}, "lower spine centred");
  ExpectNear(segments[1].base, {-0.25, 0, 0}, "upper spine at the lower spine's +x end");
  ExpectNear(segments[1].end, {-0.65, 0, 0}, "upper spine");
  for (int s : {2, 3, 4}) ExpectNear(segments[s].base, {-0.65, 0, 0}, BodySegment::GetName(s));
  for (int s : {7, 8}) ExpectNear(segments[s].base, {-1.15, 0, 0}, BodySegment::GetName(s));
  for (int s : {11, 12}) ExpectNear(segments[s].end, {-1.75, 0, 0}, BodySegment::GetName(s));
  // Legs from the lower spine's other end, towards the viewer (+z).
  for (int s : {5, 6}) {
    ExpectNear(segments[s].base, {0.25, 0, 0}, BodySegment::GetName(s));
    ExpectNear(segments[s].end, {0.25, 0, 0.5}, BodySegment::GetName(s));
  }
  for (int s : {9, 10}) ExpectNear(segments[s].end, {0.25, 0, 0.9}, BodySegment::GetName(s));
  for (int s : {13, 14}) ExpectNear(segments[s].end, {0.25, 0, 1.1}, BodySegment::GetName(s));
}

TEST_F(BodyView, SegmentsTakeTheirNodesByNodeID) {
  OrientationScene scene;
  scene.SetViewType(OrientationScene::Body);
  // Keys 8 and 3 both report node ID 1 (the lower spine): key 3 wins.
  scene.SetNodeInfo(8, test::NodeInfo(ServiceHardwareTypeID::TarsynMini, 1), {0, 255, 0, 255});
  scene.SetNodeInfo(3, test::NodeInfo(ServiceHardwareTypeID::TarsynMini, 1), {255, 0, 0, 255});
  scene.UpdateOrientation(8, test::SampleWith(1, 0, 0, 0));
  scene.UpdateOrientation(3, test::TurnSample(90, 2));
  std::vector<SceneCanvas::Rgb> colours;
  const std::vector<Stick> segments = Sticks(scene, &colours);
  ASSERT_EQ(segments.size(), 15u);
  EXPECT_EQ(colours[0], (SceneCanvas::Rgb{1, 0, 0}));
  // Turned a quarter about sensor z: the spine runs along scene z.
  ExpectNear(segments[0].base, {0, 0, -0.25}, "lower spine turned");
  ExpectNear(segments[0].end, {0, 0, 0.25}, "lower spine turned");
  // Segments without a node follow their parent: the upper spine goes on.
  ExpectNear(segments[1].end, {0, 0, 0.65}, "upper spine follows");
  // A segment's offset turns its node's orientation (node x offset).
  BodySegment spine = BodySegment::Get(0);
  spine.offset = Quaternion(std::sqrt(0.5), 0, 0, -std::sqrt(0.5));
  BodySegment::Set(spine);
  const std::vector<Stick> offset = Sticks(scene);
  ExpectNear(offset[0].end, {-0.25, 0, 0}, "offset undoes the turn");
  // Segments without any record get a grey default one keyed by node ID.
  EXPECT_EQ(colours[1], (SceneCanvas::Rgb{128 / 255.0f, 128 / 255.0f, 128 / 255.0f}));
  EXPECT_FALSE(scene.Node(7).hasOrientation);
}

}  // namespace velmora::chained_views_test
