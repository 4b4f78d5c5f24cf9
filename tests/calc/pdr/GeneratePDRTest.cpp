// Track generation: the start record, unusable samples, barometric height,
// and synthetic walks with a known number of steps and a known path.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <ostream>

#include "WalkSim.h"
#include "calc/orientation/OrientationFilter.h"
#include "calc/pdr/GeneratePDR.h"
#include "data/DeviceInfo.h"
#include "data/QuaternionMath.h"
#include "data/VelmoraConfig.h"
#include "data/config/ConfigChannel.h"
#include "dll/LogColumnsSource.h"
#include "support/ContextScope.h"
#include "support/FacadeSeams.h"

namespace velmora::pdr {
namespace generate_pdr_test {

using test::Stride;
using test::WalkSim;

// Knows one node of one port, by its serial number.
class OneNode : public LogColumnsSource {
public:
  std::vector<uint32_t> GetNodeIDs(const std::wstring&) const override { return {5}; }
  VelmoraConfig GetConfiguration(const std::wstring&, uint32_t) const override {
    return VelmoraConfig();
  }
  DeviceInfo GetDeviceInfo(const std::wstring& port, uint32_t node) const override {
    DeviceInfo info;
    if (port == L"COM4" && node == 5) info.serialNr = (uint64_t{7} << 19) | 4321;
    return info;
  }
  std::map<uint32_t, Channel> GetCustomChannels(uint64_t) const override { return {}; }
};

class Generate : public ::testing::Test {
protected:
  void SetUp() override {
    enableOrientation(true);
    removeOrientationAlgorithms(L"");
  }
  void TearDown() override { removeOrientationAlgorithms(L""); }

  // The generator names its node as the process-wide lookup knows it.
  test::ContextScope context{test::ColumnsSeam(std::make_shared<OneNode>())};
};

Sample usable(double t) {
  Sample s;
  s.SetTimestamp(t, true);
  s.SetAccelerometer(0, 0, test::kGravity);
  s.SetGyroscope(0, 0, 0);
  s.SetQuaternion(test::yawQuaternion(30));
  s.SetPressure(1000);
  return s;
}

TEST_F(Generate, FirstUsableSampleMakesTheStartRecord) {
  PDRSettings s;
  s.posX = 1.5;
  s.posY = -2;
  s.posZ = 3;
  s.heading = 90;
  GeneratePDR generator(L"COM4", 5, s, 200);
  EXPECT_EQ(generator.GetRate(), 200u);
  EXPECT_EQ(generator.GetStep(), nullptr);

  // Unusable samples are ignored and make no record.
  Sample notValid = usable(0.5);
  notValid.timeValid = false;
  Sample noAccel = usable(0.5);
  noAccel.hasAccelerometer = false;
  Sample noGyro = usable(0.5);
  noGyro.hasGyroscope = false;
  Sample noOrientation = usable(0.5);
  noOrientation.hasQuaternion = false;
  for (const Sample& bad : {notValid, noAccel, noGyro, noOrientation}) {
    EXPECT_FALSE(generator.AddSample(bad));
    EXPECT_EQ(generator.GetStep(), nullptr);
  }

  ASSERT_TRUE(generator.AddSample(usable(0.75)));
  const auto start = generator.GetStep();
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->timestamp, 0.75);
  EXPECT_EQ(start->nodeId, L"4321");
  EXPECT_EQ(start->location.x, 1.5);
  EXPECT_EQ(start->location.y, -2);
  EXPECT_EQ(start->location.z, 3);
  EXPECT_EQ(start->displacement.x, 0);
  EXPECT_EQ(start->displacement.z, 0);
  EXPECT_EQ(start->error.y, 0);
  EXPECT_EQ(start->duration, 0);
  // Taken before the sample reached the integrator: no pressure yet.
  EXPECT_EQ(start->avgPressure, 0);
  // The heading (90°) turns the node's own yaw (30°).
  EXPECT_NEAR(utils::quat2euler(utils::iqtobq(start->quaternion))[2], 120, 1e-9);

  // Later quiet samples make no record and leave the start record as it is.
  EXPECT_FALSE(generator.AddSample(usable(0.755)));
  EXPECT_EQ(generator.GetStep(), start);
}

TEST_F(Generate, NodeIdIsZeroWhenNothingKnowsTheNode) {
  for (const bool lookup : {true, false}) {
    std::optional<test::ContextScope> none;
    if (!lookup) none.emplace(test::ColumnsSeam(nullptr));
    GeneratePDR generator(L"COM9", 5, PDRSettings(), 200);
    ASSERT_TRUE(generator.AddSample(usable(1.0)));
    EXPECT_EQ(generator.GetStep()->nodeId, L"0");
  }
}

// Feeds a walk; returns every record made.
std::vector<std::shared_ptr<PDRStep>> run(GeneratePDR& generator, const WalkSim& walk) {
  std::vector<std::shared_ptr<PDRStep>> records;
  for (const Sample& s : walk.Samples()) {
    if (generator.AddSample(s)) records.push_back(generator.GetStep());
  }
  return records;
}

TEST_F(Generate, BarometricHeightWithoutPressureIsZero) {
  PDRSettings s;
  s.posZ = 4;
  WalkSim walk(200);
  walk.Still(6.0);
  walk.Step({0, 0.7, 0.2});
  walk.Step({0, 0.7, 0.2});
  GeneratePDR generator(L"COM4", 5, s, 200);
  const auto records = run(generator, walk);
  ASSERT_EQ(records.size(), 3u);
  // The first step moves z from posZ to 0; the next stays there.
  EXPECT_EQ(records[1]->location.z, 0);
  EXPECT_EQ(records[1]->displacement.z, -4);
  EXPECT_EQ(records[2]->location.z, 0);
  EXPECT_EQ(records[2]->displacement.z, 0);
  EXPECT_NEAR(records[2]->location.x, 1.4, 0.01);
}

struct WalkCase {
  const char* name;
  double heading;            // setting, degrees
  bool usePressureAltitude;  // with pressure readings in the samples
  Quaternion mount;          // of the node on the foot
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

// Rolled 90° onto the side of the foot and pitched 20°.
Quaternion sideMount() {
  const double r = std::numbers::pi / 4;         // half of 90°
  const double p = 10 * std::numbers::pi / 180;  // half of 20°
  return utils::bqtoiq(utils::MathQuaternion(std::cos(p), 0, std::sin(p), 0) *
                       utils::MathQuaternion(std::cos(r), std::sin(r), 0, 0));
}

class SyntheticWalk : public Generate, public ::testing::WithParamInterface<WalkCase> {};

// Twelve strides: along x, a left turn up a flight of stairs, a right turn,
// back down, and level again at the end. The foot's true path is known; the
// track must give one record per stride and stay within 5 mm of the truth
// horizontally (the ideal readings leave only the integration's own error,
// about 1 mm). Integrated heights are looser, within 3 cm: the quiet-time
// gravity average takes in the first samples of each swing, before the
// motion shows, which costs about 1 cm on a 17 cm stair.
TEST_P(SyntheticWalk, GivesEveryStepAndThePath) {
  const WalkCase& c = GetParam();
  const std::vector<Stride> strides{{0, 0.7, 0},       {0, 0.75, 0},    {0, 0.7, 0},
                                    {90, 0.3, 0.17},   {90, 0.3, 0.17}, {90, 0.3, 0.17},
                                    {45, 0.6, 0},      {45, 0.6, 0},    {-90, 0.3, -0.17},
                                    {-90, 0.3, -0.17}, {0, 0.8, 0},     {0, 0.8, 0}};
  WalkSim walk(200);
  walk.withPressure = c.usePressureAltitude;
  walk.mount = c.mount;
  walk.Still(6.0);
  std::vector<Vector3> truth;
  for (const Stride& s : strides) {
    walk.Step(s);
    truth.push_back(walk.Foot());
  }

  PDRSettings s;
  s.heading = c.heading;
  s.usePressureAltitude = c.usePressureAltitude;
  s.posX = 10;
  s.posY = 20;
  GeneratePDR generator(L"COM4", 5, s, 200);
  const auto records = run(generator, walk);
  ASSERT_EQ(records.size(), strides.size() + 1) << "start record and one per stride";

  const double h = c.heading * std::numbers::pi / 180.0;
  double worst = 0;
  for (size_t k = 0; k < strides.size(); ++k) {
    const PDRStep& r = *records[k + 1];
    const Vector3& f = truth[k];
    const double x = 10 + std::cos(h) * f.x - std::sin(h) * f.y;
    const double y = 20 + std::sin(h) * f.x + std::cos(h) * f.y;
    worst = std::max(worst, std::hypot(r.location.x - x, r.location.y - y));
    // The step's orientation: the heading, then the node's own orientation.
    const utils::MathQuaternion expected = utils::iqtobq(test::yawQuaternion(c.heading)) *
                                           utils::iqtobq(test::yawQuaternion(strides[k].yawDeg)) *
                                           utils::iqtobq(c.mount);
    EXPECT_NEAR(
        std::fabs((utils::iqtobq(r.quaternion) * boost::math::conj(expected)).R_component_1()), 1.0,
        1e-9)
        << k;
    EXPECT_GT(r.duration, 0.6) << k;
    EXPECT_LT(r.duration, 1.2) << k;
    EXPECT_EQ(r.nodeId, L"4321");
    if (!c.usePressureAltitude) {
      EXPECT_NEAR(r.location.z, f.z, 0.03) << k;
    }
  }
  EXPECT_LT(worst, 0.005) << "largest horizontal error over the walk";
  const PDRStep& last = *records.back();
  if (c.usePressureAltitude) {
    // Height from the barometer, relative to where the walk began; the last
    // stride is level, so the pressure taken before it is the final height.
    EXPECT_NEAR(last.location.z, truth.back().z, 0.02);
    EXPECT_GT(last.avgPressure, 1000.0);
  } else {
    EXPECT_EQ(last.avgPressure, 0.0);
  }
  std::cout << "[          ] " << c.name << ": largest horizontal error " << worst * 1000
            << " mm, final error "
            << std::hypot(last.location.x - 10 -
                              (std::cos(h) * truth.back().x - std::sin(h) * truth.back().y),
                          last.location.y - 20 -
                              (std::sin(h) * truth.back().x + std::cos(h) * truth.back().y)) *
                   1000
            << " mm over " << strides.size() << " steps\n";
}

INSTANTIATE_TEST_SUITE_P(Walks, SyntheticWalk,
                         ::testing::Values(WalkCase{"Integrated", 0, false, {1, 0, 0, 0}},
                                           WalkCase{"Barometric", 0, true, {1, 0, 0, 0}},
                                           // Node on the side of the foot, tilted: the
                                           // heading turns the world, not the body.
                                           WalkCase{"TurnedHeadingSideMount", 35, true,
                                                    sideMount()}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace generate_pdr_test
}  // namespace velmora::pdr
