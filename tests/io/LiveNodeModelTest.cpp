// The live node model (the demo's nodes): its motion on its own, then its
// streams end to end, through a simulated gateway on the external byte pipe
// into the library's real threads: sample times one period apart at every
// rate, frame size and transport, values that are the motion's, and a
// configuration set the library finds nothing to change in.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/TransformSample.h"
#include "data/command/ServiceCommands.h"
#include "dll/VelmoraLongOps.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "support/ConnectionKit.h"
#include "support/LiveNodeModel.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"
#include "support/SimulatedMotion.h"

namespace velmora {
namespace live_node_model_test {

using test::LiveNodeModel;
using test::RecordingListener;
using test::SimulatedMotion;
using Kind = RecordingListener::Kind;
using Vec3 = SimulatedMotion::Vec3;

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180.0;

double Norm(const Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// ---- the motion on its own ----

// Body to world of the motion's angles (roll about x, pitch about y, yaw
// about z), as a quaternion (w, x, y, z).
std::array<double, 4> Orientation(const SimulatedMotion::State& s) {
  const double r = s.roll * kDeg / 2, p = s.pitch * kDeg / 2, y = s.yaw * kDeg / 2;
  return {std::cos(r) * std::cos(p) * std::cos(y) + std::sin(r) * std::sin(p) * std::sin(y),
          std::sin(r) * std::cos(p) * std::cos(y) - std::cos(r) * std::sin(p) * std::sin(y),
          std::cos(r) * std::sin(p) * std::cos(y) + std::sin(r) * std::cos(p) * std::sin(y),
          std::cos(r) * std::cos(p) * std::sin(y) - std::sin(r) * std::sin(p) * std::cos(y)};
}

std::array<double, 4> Multiply(const std::array<double, 4>& a, const std::array<double, 4>& b) {
  return {a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3],
          a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2],
          a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1],
          a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0]};
}

// The angle between two orientations, degrees.
double AngleBetween(const std::array<double, 4>& a, const std::array<double, 4>& b) {
  const double dot = std::fabs(a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]);
  return 2 * std::acos(std::min(1.0, dot)) / kDeg;
}

TEST(SimulatedMotion, TheGyroscopeTurnsTheNodeAsItsAnglesDo) {
  // Integrated on its own (the body rates, step by step), the gyroscope
  // carries the start orientation to the one the angles give 20 s later,
  // through several swings and half a turn.
  for (double phase : {0.0, 7.3}) {
    SCOPED_TRACE(phase);
    const SimulatedMotion motion(phase);
    std::array<double, 4> q = Orientation(motion.At(0));
    constexpr double kStep = 1e-4;
    for (double t = 0; t < 20.0 - kStep / 2; t += kStep) {
      // The rate at the step's middle, as a rotation of the body.
      const Vec3 w = motion.At(t + kStep / 2).gyroscope;
      const double angle = Norm(w) * kDeg * kStep;
      if (angle == 0) continue;
      const double s = std::sin(angle / 2) / (Norm(w));
      q = Multiply(q, {std::cos(angle / 2), w[0] * s, w[1] * s, w[2] * s});
    }
    EXPECT_LT(AngleBetween(q, Orientation(motion.At(20.0))), 0.01);
  }
}

TEST(SimulatedMotion, GravityAndTheFieldReadAsTheAnglesSay) {
  const SimulatedMotion motion(3.1);
  double largestRoll = 0, largestPitch = 0, lowest = 1e9, highest = 0;
  for (double t = 0; t < 60; t += 0.037) {
    SCOPED_TRACE(t);
    const SimulatedMotion::State s = motion.At(t);
    // The steps lift the node: its specific force stays vertical, within the
    // walk's pull towards the centre (0.05 m/s²).
    const Vec3& a = s.accelerometer;
    EXPECT_NEAR(std::atan2(a[1], a[2]) / kDeg, s.roll, 0.4);
    EXPECT_NEAR(std::atan2(-a[0], std::hypot(a[1], a[2])) / kDeg, s.pitch, 0.4);
    lowest = std::min(lowest, Norm(a));
    highest = std::max(highest, Norm(a));
    EXPECT_NEAR(Norm(s.compass), Norm(SimulatedMotion::kField), 1e-12);
    // The field turned back by roll and pitch points along the heading.
    const Vec3& m = s.compass;
    const double sr = std::sin(s.roll * kDeg), cr = std::cos(s.roll * kDeg);
    const double sp = std::sin(s.pitch * kDeg), cp = std::cos(s.pitch * kDeg);
    const double north = cp * m[0] + sp * sr * m[1] + sp * cr * m[2];
    const double west = cr * m[1] - sr * m[2];
    EXPECT_NEAR(std::remainder(std::atan2(-west, north) / kDeg - s.yaw, 360.0), 0, 1e-9);
    largestRoll = std::max(largestRoll, std::fabs(s.roll));
    largestPitch = std::max(largestPitch, std::fabs(s.pitch));
  }
  // Gravity, give or take the steps; swings of tens of degrees.
  EXPECT_NEAR(lowest, SimulatedMotion::kGravity - SimulatedMotion::kStepLift, 0.1);
  EXPECT_NEAR(highest, SimulatedMotion::kGravity + SimulatedMotion::kStepLift, 0.1);
  EXPECT_GT(largestRoll, 25);
  EXPECT_GT(largestPitch, 15);
}

TEST(SimulatedMotion, TheWalkCirclesTheCentreAtWalkingSpeedAlongItsCourse) {
  const SimulatedMotion motion;
  constexpr double kEarthRadius = 6371000.0;
  const auto metres = [&](const SimulatedMotion::State& s) {
    const double north = (s.latitude - SimulatedMotion::kLatitude) * kDeg * kEarthRadius;
    const double east = (s.longitude - SimulatedMotion::kLongitude) * kDeg * kEarthRadius *
                        std::cos(SimulatedMotion::kLatitude * kDeg);
    return std::array<double, 2>{north, east};
  };
  for (double t = 0; t < 200; t += 3.7) {
    SCOPED_TRACE(t);
    const auto here = metres(motion.At(t));
    EXPECT_NEAR(std::hypot(here[0], here[1]), SimulatedMotion::kWalkRadius, 1e-6);
    // A fifth of a second on, the course and speed predict the next fix.
    const SimulatedMotion::State s = motion.At(t);
    const auto next = metres(motion.At(t + 0.2));
    const double d = s.speed * 0.2;
    EXPECT_NEAR(next[0], here[0] + d * std::cos(s.course * kDeg), 1e-3);
    EXPECT_NEAR(next[1], here[1] + d * std::sin(s.course * kDeg), 1e-3);
  }
}

// ---- the model's streams through the library ----

class LiveNodeStream : public ::testing::Test {
protected:
  void TearDown() override { EXPECT_TRUE(ConnectionHandler::RemoveAll()); }

  // Adds the nodes, opens the pipe and returns once the library knows every
  // node's configuration set and identity (its samples are then timed and
  // scaled from their first message on).
  void Open(const std::vector<LiveNodeModel>& nodes) {
    for (const LiveNodeModel& node : nodes) gateway->AddNode(node.Spec());
    ConnectionHandler::AddListener(port, listener);
    ASSERT_TRUE(ConnectionHandler::AddConnection(test::PipeSettings(port, gateway)));
    const auto reader = ConnectionHandler::GetSettings(port).Link<ExternalConnSettings>().reader;
    ASSERT_TRUE(reader);
    gateway->Attach(reader);
    const auto transformer = ConnectionHandler::getTransformer(port);
    ASSERT_TRUE(transformer);
    ASSERT_TRUE(listener->WaitFor(
        [&](const RecordingListener::Events&) {
          return std::all_of(nodes.begin(), nodes.end(), [&](const LiveNodeModel& node) {
            const uint32_t id = node.GetOptions().id;
            return transformer->getDeviceInfo(id).hardwareID != ServiceHardwareTypeID::Unknown &&
                   transformer->getConfiguration(id).HasConfig(ConfigType::GlobalSamplingConfig);
          });
        },
        std::chrono::seconds(60)));
    test::DrainIoThread(AsyncThread::Listen);
  }

  // Streams `messages` messages of each node as fast as the gateway goes
  // (their times come from their sequence numbers, not their pace) and
  // returns each node's samples once all have arrived.
  std::map<uint32_t, std::vector<Sample>> Stream(const std::vector<LiveNodeModel>& nodes,
                                                 const std::vector<uint64_t>& messages) {
    std::map<uint32_t, size_t> expected;
    for (size_t i = 0; i < nodes.size(); ++i) {
      const uint32_t id = nodes[i].GetOptions().id;
      expected[id] = messages[i] * nodes[i].GetOptions().samplesPerMessage;
      gateway->StreamMessages(id, std::chrono::duration<double>(0), nodes[i].Source(), messages[i]);
    }
    std::map<uint32_t, std::vector<Sample>> samples;
    const bool arrived = listener->WaitFor(
        [&](const RecordingListener::Events& events) {
          std::map<uint32_t, size_t> counts;
          for (const auto& e : events) {
            if (e.kind == Kind::Decoded && e.samples) counts[e.node] += e.samples->size();
          }
          return counts == expected;
        },
        // A watchdog only: some eight thousand messages as fast as they go
        // take over two minutes under the x86 build's emulator.
        std::chrono::seconds(600));
    EXPECT_TRUE(arrived);
    for (const auto& e : listener->Of(Kind::Decoded)) {
      if (!e.samples) continue;
      auto& list = samples[e.node];
      list.insert(list.end(), e.samples->begin(), e.samples->end());
    }
    return samples;
  }

  test::IoThreadsGuard threads;
  test::LogCapture log{1};
  const std::wstring port = L"pipe";
  std::shared_ptr<test::SimulatedGateway> gateway = std::make_shared<test::SimulatedGateway>();
  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
};

// A node's sequence numbers count radio slots, a frame of them per message:
// the library times every sample one period after the one before, whatever
// the node, the rate, the samples a message carries, or whether the
// messages come through the reliable transport (a node behind the gateway)
// or directly.
TEST_F(LiveNodeStream, SamplesAreOnePeriodApartAtEveryRateFrameAndTransport) {
  using NodeKind = LiveNodeModel::Kind;
  struct Row {
    NodeKind kind;
    uint32_t rate;
    uint32_t samplesPerMessage;
    bool routed;
  };
  std::vector<Row> rows;
  std::vector<std::string> refused;
  std::vector<LiveNodeModel> nodes;
  std::vector<uint64_t> messages;
  for (NodeKind kind : {NodeKind::Motion, NodeKind::DataAcquisition}) {
    for (uint32_t rate : {100u, 200u, 1000u}) {
      for (uint32_t spm : {1u, 4u, 16u}) {
        for (bool routed : {false, true}) {
          LiveNodeModel::Options o;
          o.kind = kind;
          o.id = 5 + static_cast<uint32_t>(nodes.size());
          o.number = 101 + static_cast<uint32_t>(nodes.size());
          o.rate = rate;
          o.samplesPerMessage = spm;
          o.routed = routed;
          o.phase = static_cast<double>(nodes.size());
          try {
            nodes.emplace_back(o);
          } catch (const std::invalid_argument&) {
            refused.push_back(std::to_string(static_cast<int>(kind)) + " " + std::to_string(rate) +
                              "/" + std::to_string(spm) + (routed ? " routed" : ""));
            continue;
          }
          rows.push_back({kind, rate, spm, routed});
          // A little over a second: the status and the slower channels take
          // turns in it.
          messages.push_back((rate * 6 / 5 + spm - 1) / spm);
        }
      }
    }
  }
  // A motion node's frame of 16 samples at 100 or 200 Hz holds more than 255
  // bytes of sample messages of several channel sets, which no payload can.
  EXPECT_EQ(refused, (std::vector<std::string>{"0 100/16", "0 100/16 routed", "0 200/16",
                                               "0 200/16 routed"}));
  Open(nodes);
  log.Clear();
  const auto samples = Stream(nodes, messages);

  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(std::string(row.kind == NodeKind::Motion ? "motion, " : "inputs, ") +
                 std::to_string(row.rate) + " Hz, " + std::to_string(row.samplesPerMessage) +
                 " a message" + (row.routed ? ", through the transport" : ", directly"));
    const auto it = samples.find(nodes[i].GetOptions().id);
    ASSERT_NE(it, samples.end());
    const std::vector<Sample>& list = it->second;
    EXPECT_EQ(list.size(), messages[i] * row.samplesPerMessage);
    const double period = 1.0 / row.rate;
    size_t off = 0;  // samples out of step; the first one is shown
    for (size_t k = 0; k < list.size(); ++k) {
      const double step = k > 0 ? list[k].timestamp - list[k - 1].timestamp : period;
      if (list[k].timeValid && list[k].lostSamples == 0 && std::fabs(step - period) < 1e-9) {
        continue;
      }
      if (off++ == 0) {
        ADD_FAILURE() << "sample " << k << ": valid " << list[k].timeValid << ", lost "
                      << list[k].lostSamples << ", step " << step;
      }
    }
    EXPECT_EQ(off, 0u);
  }
  // Nothing was lost, repeated, stepped back or counted short.
  for (const std::string& line : log.Messages()) {
    for (const char* fault :
         {"lost samples", "duplicate", "rollback", "sampleCount mismatch", "nodeSPM"}) {
      EXPECT_EQ(line.find(fault), std::string::npos) << line;
    }
  }
  // The rate update found every sensor's divider right for its rate.
  EXPECT_TRUE(gateway->Snapshot().configsWritten.empty());
}

// The demo's pair: the motion node's sensors read its motion, its compass
// every other sample at 200 Hz, its GNSS fixes at 5 Hz and one status entry
// a second; the data-acquisition node's inputs read its sine waves.
TEST_F(LiveNodeStream, TheDemoNodesValuesAreTheirMotionAndWaves) {
  constexpr int64_t kUtc = 1700000000;  // 2023-11-14 22:13:20 UTC
  const std::vector<LiveNodeModel> nodes = LiveNodeModel::DemoSet(2, 200, 4, kUtc);
  ASSERT_EQ(nodes[0].GetOptions().kind, LiveNodeModel::Kind::Motion);
  ASSERT_EQ(nodes[1].GetOptions().kind, LiveNodeModel::Kind::DataAcquisition);
  EXPECT_EQ(nodes[0].SlotsPerFrame(), 40u);  // 20 ms frames of 2000 Hz slots
  Open(nodes);
  const uint64_t kMessages = 150;  // 3 s
  const auto samples = Stream(nodes, {kMessages, kMessages});

  const LiveNodeModel& motionNode = nodes[0];
  const std::vector<Sample>& motion = samples.at(motionNode.GetOptions().id);
  ASSERT_EQ(motion.size(), kMessages * 4);
  size_t fixes = 0, compasses = 0;
  std::vector<std::pair<double, int32_t>> statuses;  // time, id
  for (size_t j = 0; j < motion.size(); ++j) {
    SCOPED_TRACE(j);
    const Sample& s = motion[j];
    const double t = static_cast<double>(j) / 200;
    const SimulatedMotion::State truth = motionNode.Motion().At(t);
    ASSERT_TRUE(s.hasAccelerometer && s.hasGyroscope);
    // Within a count of the sensors' steps (4 g and 2000 °/s over 16 bits).
    EXPECT_NEAR(s.accelerometer.x, truth.accelerometer[0], 1.2e-3);
    EXPECT_NEAR(s.accelerometer.y, truth.accelerometer[1], 1.2e-3);
    EXPECT_NEAR(s.accelerometer.z, truth.accelerometer[2], 1.2e-3);
    EXPECT_NEAR(s.gyroscope.x, truth.gyroscope[0], 0.061);
    EXPECT_NEAR(s.gyroscope.y, truth.gyroscope[1], 0.061);
    EXPECT_NEAR(s.gyroscope.z, truth.gyroscope[2], 0.061);
    ASSERT_EQ(s.hasCompass, j % 2 == 0);
    if (s.hasCompass) {
      ++compasses;
      EXPECT_NEAR(s.compass.x, truth.compass[0], 1.5e-3);
      EXPECT_NEAR(s.compass.y, truth.compass[1], 1.5e-3);
      EXPECT_NEAR(s.compass.z, truth.compass[2], 1.5e-3);
    }
    ASSERT_EQ(s.gps != nullptr, j % 40 == 0);
    if (s.gps) {
      ++fixes;
      const GPSsample& g = *s.gps;
      EXPECT_TRUE(g.navValid && g.hasLatLon && g.hasUtc && g.hasSpeedOverGround);
      EXPECT_NEAR(g.latitude, truth.latitude, 1e-7);
      EXPECT_NEAR(g.longitude, truth.longitude, 1e-7);
      EXPECT_NEAR(g.speedOverGround, SimulatedMotion::kWalkSpeed, 0.01);
      EXPECT_NEAR(g.courseOverGround, truth.course, 0.01);
      EXPECT_NEAR(g.altitudeMSL, SimulatedMotion::kAltitude, 0.01);
      const double minuteSeconds = 13 * 60 + 20 + t;  // from 22:00:00
      EXPECT_EQ(g.year, 2023);
      EXPECT_EQ(g.month, 11);
      EXPECT_EQ(g.day, 14);
      EXPECT_EQ(g.hour, 22);
      EXPECT_EQ(g.minute, static_cast<int32_t>(minuteSeconds / 60));
      EXPECT_NEAR(g.second, std::fmod(minuteSeconds, 60), 1e-3);
    }
    // Battery in volts, state of charge in %, inside temperature in °C.
    const std::map<int32_t, std::pair<double, double>> expected{
        {0, {4.02, 0.005}}, {1, {87.0, 0.025}}, {2, {24.5, 0.6}}};
    for (const auto& [id, value] : s.status) {
      const auto it = expected.find(id);
      if (it == expected.end()) continue;  // what the library derives (the battery's percentage)
      statuses.emplace_back(t, id);
      EXPECT_NEAR(value.value, it->second.first, it->second.second) << id;
    }
  }
  EXPECT_EQ(compasses, motion.size() / 2);
  EXPECT_EQ(fixes, motion.size() / 40);
  // Once a second, each measurement in turn, on the last sample of the
  // frame that holds the second's first sample.
  ASSERT_EQ(statuses.size(), 3u);
  for (size_t i = 0; i < statuses.size(); ++i) {
    EXPECT_NEAR(statuses[i].first, static_cast<double>(i) + 3.0 / 200, 1e-9);
    EXPECT_EQ(statuses[i].second, static_cast<int32_t>(i));
  }

  const LiveNodeModel& daqNode = nodes[1];
  const std::vector<Sample>& inputs = samples.at(daqNode.GetOptions().id);
  ASSERT_EQ(inputs.size(), kMessages * 4);
  for (size_t j = 0; j < inputs.size(); ++j) {
    SCOPED_TRACE(j);
    const auto volts = daqNode.Inputs(static_cast<double>(j) / 200);
    ASSERT_EQ(inputs[j].adc.size(), 2u);
    EXPECT_NEAR(inputs[j].adc.at(1), volts[0], 2e-6);
    EXPECT_NEAR(inputs[j].adc.at(2), volts[1], 2e-6);
  }
  EXPECT_TRUE(gateway->Snapshot().configsWritten.empty());
}

// The nodes answer the library's status requests: the battery near 4.02 V
// and the temperature, in both layouts.
TEST_F(LiveNodeStream, TheNodesAnswerStatusRequestsWithTheirBatteryAndTemperature) {
  const std::vector<LiveNodeModel> nodes = LiveNodeModel::DemoSet(2, 200, 4, 0);
  Open(nodes);
  for (const ServiceCommands type : {ServiceStatus, ServiceStatusMeasurementID}) {
    SCOPED_TRACE(static_cast<int>(type));
    listener->Clear();
    for (const LiveNodeModel& node : nodes) {
      ASSERT_TRUE(ConnectionHandler::WriteCommand(
          port, VelmoraCommands(std::make_shared<ServiceStatusRequest>(type)),
          node.GetOptions().id));
    }
    std::map<uint32_t, StatusMap> answers;
    ASSERT_TRUE(listener->WaitFor([&](const RecordingListener::Events& events) {
      for (const auto& e : events) {
        if (e.kind != Kind::Decoded || !e.commands) continue;
        for (const VelmoraCommands& c : *e.commands) {
          const auto status = std::dynamic_pointer_cast<ServiceStatusResponse>(c.GetCommand());
          if (status && status->GetType() == type) answers[e.node] = status->status;
        }
      }
      return answers.size() == nodes.size();
    }));
    for (const auto& [node, status] : answers) {
      SCOPED_TRACE(node);
      ASSERT_TRUE(status.count(0) && status.count(2));
      EXPECT_NEAR(status.at(0).value, 4.02, 0.02);  // volts
      EXPECT_NEAR(status.at(2).value, 24.5, 0.6);   // °C
    }
  }
}

// What the 3D view shows: the library's orientation of the motion node
// follows its motion, with the default filter (the gyroscope and gravity,
// its bias estimated meanwhile) and with the compass setting the heading.
TEST_F(LiveNodeStream, TheLibrarysOrientationFollowsTheMotionNode) {
  struct Row {
    const char* what;
    bool compass;
  };
  for (const Row& row : {Row{"gyroscope and gravity", false}, Row{"with the compass", true}}) {
    SCOPED_TRACE(row.what);
    OrientationSettings settings;
    settings.useCompass = row.compass;
    OrientationUpdateSettings(settings);
    OrientationEnable(true);
    const std::vector<LiveNodeModel> nodes = LiveNodeModel::DemoSet(1, 200, 4, 0);
    Open(nodes);
    const auto samples = Stream(nodes, {1500});  // 30 s
    OrientationEnable(false);
    OrientationUpdateSettings(OrientationSettings());
    const std::vector<Sample>& list = samples.at(nodes[0].GetOptions().id);
    ASSERT_EQ(list.size(), 6000u);
    double worst = 0;
    for (size_t j = 200; j < list.size(); j += 50) {
      ASSERT_TRUE(list[j].hasEuler) << j;
      const SimulatedMotion::State truth = nodes[0].Motion().At(static_cast<double>(j) / 200);
      for (const auto& [got, want] : {std::pair{list[j].euler.roll, truth.roll},
                                      {list[j].euler.pitch, truth.pitch},
                                      {list[j].euler.yaw, truth.yaw}}) {
        worst = std::max(worst, std::fabs(std::remainder(got - want, 360.0)));
      }
    }
    EXPECT_LT(worst, 1.5);  // degrees
    ASSERT_TRUE(ConnectionHandler::RemoveAll());
    gateway = std::make_shared<test::SimulatedGateway>();
    listener->Clear();
  }
}

}  // namespace live_node_model_test
}  // namespace velmora
