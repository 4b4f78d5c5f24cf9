// Sensor calibration from synthetic logs: a fake log source stands in for
// the replay (its samples come in bursts and its nodes' configurations
// become known part way through), and the fit is checked on data with a
// known bias and scale. The replay of real files is tested with the log
// readers (tests/io/logger).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "calc/Calibrate.h"
#include "calc/CalibrationLogSource.h"
#include "data/DeviceInfo.h"
#include "data/SensorInfo.h"
#include "data/VelmoraConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "support/LogCapture.h"
#include "support/SampleMessages.h"

namespace velmora {
namespace calibrate_test {

constexpr double kPi = 3.141592653589793;
constexpr double kGravity = 9.80665;

struct Vec {
  double x, y, z;
};

// Points of the axis-aligned ellipsoid with semi-axes `axes` about `centre`:
// 7 polar by 12 azimuthal angles, the six extremes among them.
std::vector<Vec> Ellipsoid(Vec centre, Vec axes) {
  std::vector<Vec> points;
  for (int i = 0; i <= 6; ++i) {
    const double theta = kPi * i / 6;
    for (int j = 0; j < 12; ++j) {
      const double phi = 2 * kPi * j / 12;
      points.push_back({centre.x + axes.x * std::sin(theta) * std::cos(phi),
                        centre.y + axes.y * std::sin(theta) * std::sin(phi),
                        centre.z + axes.z * std::cos(theta)});
    }
  }
  return points;
}

Sample SampleOf(double time, int sensor, Vec v) {
  Sample s;
  s.timeValid = true;
  s.timestamp = time;
  const Vector3 value{v.x, v.y, v.z};
  if (sensor == 0) {
    s.hasAccelerometer = true;
    s.accelerometer = value;
  } else if (sensor == 1) {
    s.hasCompass = true;
    s.compass = value;
  } else {
    s.hasGyroscope = true;
    s.gyroscope = value;
  }
  return s;
}

// A log read in bursts: rows in log order; a node's configuration becomes
// known once `afterRow` rows have been read, as a replay learns it.
class FakeLog : public CalibrationLogSource {
public:
  struct Known {
    size_t afterRow;
    VelmoraConfig config;
  };

  void Add(uint32_t node, const Sample& s) { rows.push_back({node, s}); }
  void AddPoints(uint32_t node, int sensor, const std::vector<Vec>& points) {
    for (const Vec& p : points)
      Add(node, SampleOf(0.01 * static_cast<double>(rows.size()), sensor, p));
  }

  bool IsReplayed(const std::wstring&) const override { return replayed; }
  bool Open(const std::wstring&) override {
    ++opens;
    position = 0;
    return openResult;
  }
  std::map<uint32_t, std::vector<Sample>> GetSamples(const std::wstring&, uint32_t count) override {
    if (static_cast<int>(answers.size()) == throwAtCall) {
      answers.push_back(0);
      throw std::runtime_error("read failed");
    }
    std::map<uint32_t, std::vector<Sample>> out;
    uint32_t taken = 0;
    while (taken < count && position < rows.size()) {
      out[rows[position].node].push_back(rows[position].sample);
      ++position;
      ++taken;
    }
    for (const auto& [node, known] : configs) out[node];  // known nodes are named
    answers.push_back(taken);
    return out;
  }
  void Close(const std::wstring&) override { ++closes; }
  VelmoraConfig GetConfiguration(const std::wstring&, uint32_t node) const override {
    VelmoraConfig latest;
    const auto it = configs.find(node);
    if (it == configs.end()) return latest;
    for (const Known& k : it->second) {
      if (k.afterRow <= position) latest = k.config;
    }
    return latest;
  }
  DeviceInfo GetDeviceInfo(const std::wstring&, uint32_t node) const override {
    return DeviceInfo(node, DeviceConnection::Serial,
                      test::versionReply(ServiceHardwareTypeID::Tarsyn3D),
                      test::serialReply(1000 + node));
  }

  struct Row {
    uint32_t node;
    Sample sample;
  };
  std::vector<Row> rows;
  std::map<uint32_t, std::vector<Known>> configs;
  bool replayed = false;
  bool openResult = true;
  int throwAtCall = -1;
  int opens = 0;
  int closes = 0;
  std::vector<uint32_t> answers;  // samples per burst
  size_t position = 0;
};

CalibrationSettings Settings(const std::wstring& file, uint32_t burst = 100) {
  // Filters off, target 1 for every sensor unless a test says otherwise.
  return CalibrationSettings(file, burst, false, false, false, 2, 0.1, 50, 1, 1, 1);
}

VelmoraConfig ConfigOf(std::vector<std::shared_ptr<AbstractConfig>> records) {
  VelmoraConfig set;
  for (auto& r : records) set.AddConfig(r);
  return set;
}

class CalibrateTest : public ::testing::Test {
protected:
  CalibrateTest() {
    log_ = std::make_shared<FakeLog>();
    old_ = Calibrate::SetLogSource(log_);
  }
  ~CalibrateTest() override {
    Calibrate::RemoveAll();
    Calibrate::SetLogSource(old_);
  }

  std::shared_ptr<Calibrate> Read(const CalibrationSettings& settings) {
    auto c = Calibrate::Update(settings);
    c->ReadLogfile();
    return c;
  }

  test::LogCapture quiet_{-3};
  std::shared_ptr<FakeLog> log_;
  std::shared_ptr<CalibrationLogSource> old_;
};

void ExpectResults(const CalibrationResults& r, std::vector<double> want, double tolerance = 1e-6) {
  const std::vector<double> got = {r.scaleX, r.scaleY, r.scaleZ, r.offsetX, r.offsetY, r.offsetZ};
  for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "value " << i;
}

// ---------------------------------------------------------------- the fit

TEST_F(CalibrateTest, SphereAtTheTargetGivesTheIdentity) {
  log_->AddPoints(1, 0, Ellipsoid({0, 0, 0}, {kGravity, kGravity, kGravity}));
  CalibrationSettings s = Settings(L"sphere.vmlog");
  s.accelTarget = kGravity;
  const auto c = Read(s);
  const CalibrationResults r = c->GetResults(1, 0);
  ExpectResults(r, {1, 1, 1, 0, 0, 0});
  EXPECT_EQ(r.target, kGravity);
  EXPECT_LE(r.squaredStep, 1e-12);
}

// Semi-axes 2, 4 and 5 about (1, -2, 3), target 1, for every sensor; also
// with a negative target, whose fit ends with negative scales that are
// reported positive (with their offsets negated).
TEST_F(CalibrateTest, EllipsoidGivesItsScalesAndOffsetsForEverySensor) {
  const std::vector<Vec> points = Ellipsoid({1, -2, 3}, {2, 4, 5});
  for (int sensor = 0; sensor < 3; ++sensor) log_->AddPoints(2, sensor, points);
  for (double target : {1.0, -1.0}) {
    CalibrationSettings s = Settings(L"ellipsoid.vmlog");
    s.accelTarget = s.compassTarget = s.gyroTarget = target;
    const auto c = Read(s);
    for (int sensor = 0; sensor < 3; ++sensor) {
      SCOPED_TRACE(testing::Message() << "sensor " << sensor << ", target " << target);
      const CalibrationResults r = c->GetResults(2, sensor);
      ExpectResults(r, {0.5, 0.25, 0.2, -0.5, 0.5, -0.6});
      EXPECT_EQ(r.target, target);
      EXPECT_LE(r.squaredStep, 1e-12);
      std::vector<double> times, norms, corrected;
      c->GetData(2, sensor, r, times, norms, corrected);
      ASSERT_EQ(corrected.size(), points.size());
      ASSERT_EQ(times.size(), points.size());
      for (double n : corrected) EXPECT_NEAR(n, 1.0, 1e-6);
      EXPECT_NEAR(norms[0], std::sqrt(1 + 4 + 64), 1e-9);  // (1, -2, 8)
    }
  }
}

TEST(CalibrateFilter, WindowOfTenRowsPassesOnlyStillStretches) {
  test::LogCapture log(1);
  CalibrationMatrix rows(30, 3);
  for (size_t r = 0; r < 30; ++r) {
    const bool jump = r >= 10 && r < 15;
    rows(r, 0) = jump ? 101.0 : 1.0;
    rows(r, 1) = 1.0;
    rows(r, 2) = 1.0;
  }
  // The rows after the jumps pass once their window of ten is free of them.
  const CalibrationMatrix kept = Calibrate::filter(rows, 1.0);
  EXPECT_EQ(kept.size1(), 16u);  // rows 0..9 and 24..29
  EXPECT_TRUE(log.Contains("orig rows=30, new rows=16"));
  EXPECT_EQ(Calibrate::filter(rows, 0.0).size1(), 0u);
  // The threshold bounds the mean absolute deviation: the windows of rows 10
  // and 23 (one row 100 off) deviate by 180 in all.
  EXPECT_EQ(Calibrate::filter(rows, 180.0 / 30 + 1e-9).size1(), 18u);
  EXPECT_EQ(Calibrate::filter(rows, 180.0 / 30).size1(), 16u);
}

// Still poses on the sphere with a shaken stretch in between: with the
// filter on the stretch is left out of the fit, but the data series still
// hold every row.
TEST_F(CalibrateTest, FilterKeepsShakenRowsOutOfTheFitButNotOutOfTheData) {
  const std::vector<Vec> poses = Ellipsoid({0, 0, 0}, {kGravity, kGravity, kGravity});
  std::vector<Vec> rows;
  for (size_t p = 0; p < poses.size(); ++p) {
    for (int k = 0; k < 12; ++k) rows.push_back(poses[p]);
    if (p == 40) {
      for (int k = 0; k < 6; ++k)
        rows.push_back({k % 2 ? 40.0 : -30.0, 25.0, k % 2 ? -20.0 : 35.0});
    }
  }
  log_->AddPoints(1, 0, rows);
  CalibrationSettings s = Settings(L"still.vmlog");
  s.accelTarget = kGravity;
  s.accelFilter = true;
  s.accelThresh = 2;
  const auto c = Read(s);
  ExpectResults(c->GetResults(1, 0), {1, 1, 1, 0, 0, 0}, 1e-6);

  std::vector<double> times, norms, corrected;
  c->GetData(1, 0, c->GetResults(1, 0), times, norms, corrected);
  EXPECT_EQ(norms.size(), rows.size());
  EXPECT_EQ(corrected.size(), rows.size());

  // Without the filter the shaken rows pull the fit away.
  s.accelFilter = false;
  Calibrate::Update(s);
  const CalibrationResults unfiltered = c->GetResults(1, 0);
  EXPECT_GT(std::abs(unfiltered.scaleX - 1) + std::abs(unfiltered.offsetX), 1e-3);
}

// A present calibration of scale 2 and offset p on x combines with a fit of
// 0.9 and 0.1 into 1.8 and 0.9 p + 0.1; GetData takes it off again, so the
// recorded values are corrected by 0.9 and 0.1.
TEST_F(CalibrateTest, PresentCalibrationCombinesWithTheFitAndComesOffInTheData) {
  auto accel = std::make_shared<AccelConfig>();
  accel->scaleX = 2.0f;
  accel->offsetX = 52;
  const double presentOffset = 52 * accel->GetRangeFactor();
  log_->configs[3] = {{0, ConfigOf({accel})}};
  std::vector<Vec> recorded;
  for (const Vec& p : Ellipsoid({0, 0, 0}, {1, 1, 1}))
    recorded.push_back({(p.x - 0.1) / 0.9, p.y, p.z});
  log_->AddPoints(3, 0, recorded);
  const auto c = Read(Settings(L"present.vmlog"));
  EXPECT_EQ(c->PresentCalibration(3, 0), (std::vector<double>{2, 1, 1, presentOffset, 0, 0}));
  const CalibrationResults r = c->GetResults(3, 0);
  ExpectResults(r, {1.8, 1, 1, 0.9 * presentOffset + 0.1, 0, 0});

  std::vector<double> times, norms, corrected;
  c->GetData(3, 0, r, times, norms, corrected);
  ASSERT_EQ(corrected.size(), recorded.size());
  for (double n : corrected) EXPECT_NEAR(n, 1.0, 1e-6);
  EXPECT_EQ(c->GetDeviceInfo(3).serialNr, 1003u);
}

TEST_F(CalibrateTest, SensorOutsideTheThreeGetsTheIdentityAndNoData) {
  log_->AddPoints(1, 0, Ellipsoid({1, 2, 3}, {2, 2, 2}));
  const auto c = Read(Settings(L"three.vmlog"));
  const CalibrationResults r = c->GetResults(1, 3);
  EXPECT_EQ(r.target, 1.0);
  EXPECT_EQ(r.squaredStep, 1.0);
  ExpectResults(r, {1, 1, 1, 0, 0, 0}, 0);
  std::vector<double> times{1}, norms{1}, corrected{1};
  c->GetData(1, 3, r, times, norms, corrected);
  EXPECT_TRUE(times.empty() && norms.empty() && corrected.empty());
}

// Data a fit cannot use: the results of a node without data (the present
// calibration, or the identity) with squaredStep 1.0, and a log line.
TEST_F(CalibrateTest, DegenerateDataGetsNoFit) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    std::vector<Vec> rows;
    bool present;
    const char* line;
  } cases[] = {
      {"five rows", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}}, false, "no fit"},
      {"all rows equal", std::vector<Vec>(20, Vec{0.3, 0.4, 0.5}), false, "no fit"},
      {"all rows equal, present", std::vector<Vec>(20, Vec{0.3, 0.4, 0.5}), true, "no fit"},
      {"no rows", {}, true, "no fit"},
      {"infinite value",
       {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {inf, 0, -1}},
       false,
       "fit discarded"},
  };
  uint32_t node = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::LogCapture log(0);
    Calibrate::RemoveAll();
    log_ = std::make_shared<FakeLog>();
    Calibrate::SetLogSource(log_);
    auto gyro = std::make_shared<GyroConfig>();
    gyro->scaleX = 1.5f;
    if (c.present) log_->configs[node] = {{0, ConfigOf({gyro})}};
    log_->AddPoints(node, 2, c.rows);
    log_->AddPoints(node, 0, {{1, 1, 1}});  // the node has samples in any case
    const auto cal = Read(Settings(L"degenerate.vmlog"));
    const CalibrationResults r = cal->GetResults(node, 2);
    EXPECT_EQ(r.squaredStep, 1.0);
    if (c.present) {
      ExpectResults(r, {1.5, 1, 1, 0, 0, 0}, 0);
    } else {
      ExpectResults(r, {1, 1, 1, 0, 0, 0}, 0);
    }
    EXPECT_TRUE(log.Contains(c.line));
    ++node;
  }
}

TEST(CalibrateInvert, GaussJordanInvertsAndReportsSingularMatrices) {
  test::LogCapture quiet(-3);
  auto matrix = [](size_t rows, size_t columns, std::vector<double> values) {
    CalibrationMatrix m(rows, columns);
    for (size_t i = 0; i < values.size(); ++i) m(i / columns, i % columns) = values[i];
    return m;
  };
  struct Case {
    const char* what;
    CalibrationMatrix a;
    bool singular;
    std::vector<double> inverse;  // row by row
  } cases[] = {
      {"2x2", matrix(2, 2, {4, 7, 2, 6}), false, {0.6, -0.7, -0.2, 0.4}},
      {"zero pivot, swapped", matrix(2, 2, {0, 1, 1, 0}), false, {0, 1, 1, 0}},
      {"zero column", matrix(2, 2, {0, 1, 0, 1}), true, {}},
      {"1x1", matrix(1, 1, {4}), false, {0.25}},
      {"1x1 zero", matrix(1, 1, {0}), true, {}},
      {"not square", matrix(2, 3, {1, 2, 3, 4, 5, 6}), true, {}},
      {"empty", CalibrationMatrix(0, 0), true, {}},
      {"3x3",
       matrix(3, 3, {2, 0, 0, 0, 0, 3, 0, 4, 0}),
       false,
       {0.5, 0, 0, 0, 0, 0.25, 0, 1.0 / 3, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool singular = !c.singular;
    const CalibrationMatrix inv = gjInvert(c.a, singular);
    EXPECT_EQ(singular, c.singular);
    if (c.singular) continue;
    ASSERT_EQ(inv.size1() * inv.size2(), c.inverse.size());
    for (size_t i = 0; i < c.inverse.size(); ++i) {
      EXPECT_NEAR(inv(i / inv.size2(), i % inv.size2()), c.inverse[i], 1e-12) << i;
    }
  }
}

// ---------------------------------------------------------------- reading

TEST_F(CalibrateTest, ReadsInBurstsUntilOneComesBackShortAndOnlyOnce) {
  for (int i = 0; i < 200; ++i) {
    log_->Add(i % 2 ? 4 : 3, SampleOf(0.01 * i, i % 3, {double(i), 1, 2}));
  }
  const auto c = Calibrate::Update(Settings(L"bursts.csv", 100));
  EXPECT_EQ(c->ReadLogfile(), (std::set<uint32_t>{3, 4}));
  EXPECT_EQ(log_->answers, (std::vector<uint32_t>{100, 100, 0}));
  EXPECT_EQ(log_->closes, 1);
  // Every sensor of both nodes: as many rows as times, in log order.
  size_t rows = 0;
  for (uint32_t node : {3u, 4u}) {
    for (int sensor = 0; sensor < 3; ++sensor) {
      ASSERT_NE(c->Data(node, sensor), nullptr);
      EXPECT_EQ(c->Data(node, sensor)->size1(), c->Times(node, sensor)->size());
      rows += c->Data(node, sensor)->size1();
    }
  }
  EXPECT_EQ(rows, 200u);
  EXPECT_EQ((*c->Data(3, 0))(1, 0), 6.0);  // the second accelerometer row of node 3 is sample 6

  // A second update with other settings reads nothing; the results use them.
  CalibrationSettings other = Settings(L"bursts.csv", 100);
  other.accelTarget = 5;
  EXPECT_EQ(Calibrate::Update(other), c);
  EXPECT_EQ(c->ReadLogfile(), (std::set<uint32_t>{3, 4}));
  EXPECT_EQ(log_->opens, 1);
  EXPECT_EQ(c->GetResults(3, 0).target, 5);
  EXPECT_EQ(c->logfile, L"bursts.csv");
}

TEST_F(CalibrateTest, NodeWithoutASensorGetsAnEmptyStoreForIt) {
  log_->AddPoints(5, 0, {{1, 2, 3}, {4, 5, 6}});
  const auto c = Read(Settings(L"nocompass.vmlog"));
  ASSERT_NE(c->Data(5, 1), nullptr);
  EXPECT_EQ(c->Data(5, 1)->size1(), 0u);
  EXPECT_TRUE(c->Times(5, 1)->empty());
  EXPECT_EQ(c->Data(5, 0)->size1(), 2u);
}

// The node's first burst comes before its configuration: the present
// calibration is the one of the first configuration known, later ones do
// not change it.
TEST_F(CalibrateTest, PresentCalibrationIsTheFirstConfigurationTheReplayKnows) {
  auto first = std::make_shared<TripleAxisConfig>(
      L"TripleAxisConfig --headerRevision=1 --descriptorType=0 --sensorID=0");
  first->scale1 = 1.25f;
  first->offset1 = 8;
  auto later = std::make_shared<TripleAxisConfig>(*first);
  later->scale1 = 3.0f;
  log_->configs[6] = {{100, ConfigOf({test::axisBlock(ConfigType::TripleAxisConfig, {first})})},
                      {200, ConfigOf({test::axisBlock(ConfigType::TripleAxisConfig, {later})})}};
  for (int i = 0; i < 250; ++i) log_->Add(6, SampleOf(0.01 * i, 0, {1, 1, 1}));
  const auto c = Read(Settings(L"late.vmlog", 100));
  const std::vector<double> present = c->PresentCalibration(6, 0);
  ASSERT_EQ(present.size(), 6u);
  EXPECT_EQ(present[0], 1.25);
  EXPECT_DOUBLE_EQ(present[3], 8 * first->GetRangeFactor());
  EXPECT_EQ(c->GetDeviceInfo(6).serialNr, 1006u);
}

// A compass record whose range factor is unknown gives that compass no
// present calibration; the node's other sensors keep theirs, and it is
// logged once, not per burst.
TEST_F(CalibrateTest, CompassOfUnknownHardwareTypeLosesOnlyItsOwnCalibration) {
  test::LogCapture log(0);
  auto compass = std::make_shared<CompassConfig>();
  compass->hardwareType = 2;
  auto accel = std::make_shared<AccelConfig>();
  accel->scaleY = 0.5f;
  auto onlyCompass = std::make_shared<CompassConfig>(*compass);
  log_->configs[7] = {{0, ConfigOf({compass, accel})}};
  log_->configs[8] = {{0, ConfigOf({onlyCompass})}};
  for (int i = 0; i < 300; ++i) log_->Add(7 + i % 2, SampleOf(0.01 * i, 1, {1, 1, 1}));
  const auto c = Read(Settings(L"compass.vmlog", 100));
  EXPECT_EQ(c->NodeIDs(), (std::set<uint32_t>{7, 8}));
  EXPECT_TRUE(c->PresentCalibration(7, 1).empty());
  EXPECT_EQ(c->PresentCalibration(7, 0)[1], 0.5);
  EXPECT_EQ(c->GetDeviceInfo(7).serialNr, 1007u);
  EXPECT_EQ(c->GetDeviceInfo(8).serialNr, 0u);  // nothing found: no identity kept
  size_t lines = 0;
  for (const std::string& m : log.Messages()) {
    if (m.find("node=8") != std::string::npos && m.find("compass") != std::string::npos) ++lines;
  }
  EXPECT_EQ(lines, 1u);
}

TEST_F(CalibrateTest, RefusedReadsLeaveTheCalibrationWithoutNodes) {
  log_->AddPoints(1, 0, {{1, 2, 3}});
  struct Case {
    const char* what;
    uint32_t burst;
    bool replayed;
    bool opens;
    int throwAt;
    const char* line;
  } cases[] = {
      {"burst 0", 0, false, true, -1, "maxBurst 0"},
      {"file being replayed", 100, true, true, -1, "being replayed"},
      {"file not readable", 100, false, false, -1, "Cannot read file, wrong file type?"},
      {"read fails", 100, false, true, 0, "read failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::LogCapture log(1);
    log_->replayed = c.replayed;
    log_->openResult = c.opens;
    log_->throwAtCall = c.throwAt;
    log_->answers.clear();
    const auto cal = Calibrate::Update(Settings(L"refused.vmlog", c.burst));
    EXPECT_TRUE(cal->ReadLogfile().empty());
    EXPECT_TRUE(cal->NodeIDs().empty());
    EXPECT_TRUE(log.Contains(c.line));
    EXPECT_EQ(Calibrate::Find(L"refused.vmlog"), cal);
  }
  // The failed read left no replay behind: the next read reads.
  EXPECT_EQ(log_->opens, log_->closes + 1);  // the unreadable file was never open
  log_->replayed = false;
  log_->openResult = true;
  log_->throwAtCall = -1;
  EXPECT_EQ(Calibrate::Find(L"refused.vmlog")->ReadLogfile(), (std::set<uint32_t>{1}));
}

TEST_F(CalibrateTest, RegistryFindsRemovesAndAnswersDefaults) {
  EXPECT_EQ(Calibrate::Find(L"a.vmlog"), nullptr);
  EXPECT_FALSE(Calibrate::Remove(L"a.vmlog"));
  const auto a = Calibrate::Update(Settings(L"a.vmlog"));
  const auto b = Calibrate::Update(Settings(L"A.vmlog"));  // names are case-sensitive
  EXPECT_NE(a, b);
  EXPECT_EQ(Calibrate::Find(L"a.vmlog"), a);
  EXPECT_TRUE(Calibrate::Remove(L"a.vmlog"));
  EXPECT_EQ(Calibrate::Find(L"a.vmlog"), nullptr);
  EXPECT_EQ(a->GetDeviceInfo(1).serialNr, 0u);  // a holder keeps it alive
  Calibrate::RemoveAll();
  EXPECT_EQ(Calibrate::Find(L"A.vmlog"), nullptr);
}

}  // namespace calibrate_test
}  // namespace velmora
