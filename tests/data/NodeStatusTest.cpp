#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "data/SensorInfo.h"
#include "data/TransformSample.h"
#include "data/config/StatusConfig.h"
#include "dll/ConnectionSettings.h"
#include "support/SampleMessages.h"

namespace velmora {
namespace node_status_test {

using H = ServiceHardwareTypeID;
constexpr uint32_t kNode = 5;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

StatusMap voltage(double volts) { return {{0, StatusValue{1, volts, 0}}}; }

// Power input entry of the measurement-id layout with its raw flags.
StatusValue powerInput(uint32_t flags) { return StatusValue{1, 0.0, flags}; }

class NodeStatusTest : public ::testing::Test {
protected:
  // The percentage the map carries after the update; NaN when none.
  double Update(StatusMap status, uint32_t node = kNode) {
    transformer->updateNodeStatus(node, status);
    const auto it = status.find(9);
    if (it == status.end()) return kNaN;
    EXPECT_EQ(it->second.statusVersion, 1);
    lastRaw = it->second.raw;
    return it->second.value;
  }

  uint32_t lastRaw = 0;
  std::shared_ptr<TransformSample> transformer =
      std::make_shared<TransformSample>(L"COM7", SourceKind::Serial);
};

TEST_F(NodeStatusTest, OtherFamiliesFollowTheVoltageCurve) {
  EXPECT_EQ(Update(voltage(3.85)), 55.00000000000004);
  EXPECT_EQ(lastRaw, 55u);

  // The next estimate is 100, but moves at most 5 from the newest entry;
  // the history holds one entry, so the value is that entry.
  EXPECT_NEAR(Update(voltage(4.1)), 60.0, 1e-9);
  EXPECT_EQ(lastRaw, 100u);  // the estimate itself

  EXPECT_EQ(Update(voltage(3.4), 6), 0.0);  // clamped to 3.45
  EXPECT_NEAR(Update(voltage(3.525), 7), 5.0, 1e-9);
}

TEST_F(NodeStatusTest, TheHistorySmoothsOverItsCapacity) {
  // Status every 45 s: two reports in about 90 s.
  auto status = std::make_shared<StatusConfig>();
  status->interval = 45;
  transformer->addConfig(kNode, test::setOf({status}));
  ASSERT_EQ(transformer->getBatteryState(kNode)->history.capacity(), 2u);

  Update(voltage(3.85));
  // One entry: the new one moves at most 5; the value is the mean of both.
  EXPECT_NEAR(Update(voltage(4.1)), (55.0 + 60.0) / 2, 1e-9);
  // Two entries: at most 2.5; the oldest entry makes room.
  EXPECT_NEAR(Update(voltage(4.1)), (60.0 + 62.5) / 2, 1e-9);
  EXPECT_NEAR(transformer->getBatteryState(kNode)->history.back(), 62.5, 1e-9);
}

// A node repeats its battery readings while the battery is steady: each
// repetition still moves the estimate toward its target until the history
// settles, and a reading that changes (voltage, power input, capacity) is
// estimated afresh.
TEST(NodeStatus, RepeatedReadingsSettleOnTheirEstimate) {
  struct Step {
    StatusMap status;
    double percent;
    uint32_t raw;
  };
  struct Row {
    const char* what;
    uint32_t statusInterval;  // 0: no status record, a history of one
    bool vFamily;
    std::vector<Step> steps;
  };
  const double offPower416 = (4.16 - 3.98) / (4.17 - 3.98) * (100.0 - 80.0) + 80.0;
  const Row rows[] = {
      {"one entry: every repetition moves 5 more",
       0,
       false,
       {{voltage(3.85), 55.0, 55},
        {voltage(4.1), 60.0, 100},
        {voltage(4.1), 65.0, 100},
        {voltage(4.1), 70.0, 100},
        {voltage(4.1), 75.0, 100}}},
      {"two entries: steady, then up, then back",
       45,
       false,
       {{voltage(3.85), 55.0, 55},
        {voltage(3.85), 55.0, 55},
        {voltage(3.85), 55.0, 55},
        {voltage(3.85), 55.0, 55},
        {voltage(4.1), (55.0 + 57.5) / 2, 100},
        {voltage(4.1), (57.5 + 60.0) / 2, 100},
        {voltage(3.85), (60.0 + 57.5) / 2, 55}}},
      {"the charger's state changes under a steady voltage",
       0,
       true,
       {{{{0, StatusValue{1, 4.16, 0}}, {4, powerInput(0x01)}}, 100.0, 100},
        {{{0, StatusValue{1, 4.16, 0}}, {4, powerInput(0x01)}}, 100.0, 100},
        {{{0, StatusValue{1, 4.16, 0}}, {4, powerInput(0x01)}}, 100.0, 100},
        {{{0, StatusValue{1, 4.16, 0}}, {4, powerInput(0x00)}}, offPower416, 98},
        {{{0, StatusValue{1, 4.16, 0}}, {4, powerInput(0x00)}}, offPower416, 98}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TransformSample t(L"COM7", SourceKind::Serial);
    if (row.vFamily) t.setVersion(kNode, test::versionReply(H::TarsynV));
    if (row.statusInterval != 0) {
      auto status = std::make_shared<StatusConfig>();
      status->interval = row.statusInterval;
      t.addConfig(kNode, test::setOf({status}));
    }
    for (size_t i = 0; i < row.steps.size(); ++i) {
      SCOPED_TRACE(i);
      StatusMap status = row.steps[i].status;
      t.updateNodeStatus(kNode, status);
      ASSERT_TRUE(status.contains(9));
      EXPECT_NEAR(status.at(9).value, row.steps[i].percent, 1e-9);
      EXPECT_EQ(status.at(9).raw, row.steps[i].raw);
    }
  }
}

TEST_F(NodeStatusTest, MapsWithoutAVoltageUpdateTheStateOnly) {
  StatusMap empty;
  transformer->updateNodeStatus(kNode, empty);
  EXPECT_FALSE(transformer->getBatteryState(kNode));  // nothing to take

  EXPECT_TRUE(std::isnan(Update({{7, StatusValue{1, 0.25, 50}}, {4, powerInput(0x100)}})));
  const BatteryState state = *transformer->getBatteryState(kNode);
  EXPECT_EQ(state.chargeCurrent, 0.25);
  EXPECT_EQ(state.statusVersion, 1);
  EXPECT_TRUE(state.powerInputPresent);
  EXPECT_EQ(state.powerInputFlags, 0x100);
  EXPECT_TRUE(state.history.empty());

  // The legacy layout says only whether power is present.
  Update({{4, StatusValue{0, 1.0, 7}}});
  EXPECT_TRUE(transformer->getBatteryState(kNode)->powerInputPresent);
  EXPECT_EQ(transformer->getBatteryState(kNode)->powerInputFlags, 0x100);
}

TEST_F(NodeStatusTest, VFamilyUsesItsChargerState) {
  transformer->setVersion(kNode, test::versionReply(H::TarsynV));
  // Off power, charger state bits set, nearly full.
  EXPECT_EQ(Update({{0, StatusValue{1, 4.16, 0}}, {4, powerInput(0x01)}}), 100.0);

  // On power (bit 8), not charging (bit 9 clear), no current: the charge has
  // not changed, so the newest entry repeats.
  TransformSample other(L"COM8", SourceKind::Serial);
  other.setVersion(kNode, test::versionReply(H::TarsynV));
  StatusMap first = {{0, StatusValue{1, 3.85, 0}}, {4, powerInput(0)}};
  other.updateNodeStatus(kNode, first);
  const double before = first.at(9).value;
  EXPECT_EQ(before, 58.0);
  StatusMap onPower = {
      {0, StatusValue{1, 4.1, 0}}, {4, powerInput(0x100)}, {7, StatusValue{1, 0.0, 0}}};
  other.updateNodeStatus(kNode, onPower);
  EXPECT_EQ(onPower.at(9).value, before);

  // Without a power-input reading yet, the V family uses the general curve.
  TransformSample fresh(L"COM9", SourceKind::Serial);
  fresh.setVersion(kNode, test::versionReply(H::TarsynV));
  StatusMap plain = voltage(3.85);
  fresh.updateNodeStatus(kNode, plain);
  EXPECT_EQ(plain.at(9).value, 55.00000000000004);
}

TEST(NodeStatus, VFamilyCurve) {
  struct Row {
    const char* what;
    bool present;
    int32_t flags;
    double volts;
    double current;
    double percent;
  };
  const Row rows[] = {
      {"off power: top of the 80-100 segment", false, 0, 4.17, kNaN, 100},
      {"off power, charger state: full", false, 0x04, 4.15, kNaN, 100},
      {"off power, 3.98 V", false, 0, 3.98, kNaN, 80},
      {"off power, 3.85 V", false, 0, 3.85, kNaN, 58},
      {"off power, 3.67 V", false, 0, 3.67, kNaN, 6},
      {"off power, 3.5 V", false, 0, 3.5, kNaN, 3},
      {"off power, empty", false, 0, 3.2, kNaN, 0},
      {"on power, no current reading", true, 0x100, 4.18, kNaN, 99},
      {"charging, curve bit, 3.73 V", true, 0x304, 3.73, 0.5, 4},
      {"charging, curve bit, 3.84 V", true, 0x304, 3.84, 0.5, 10},
      {"charging, curve bit, 3.89 V", true, 0x304, 3.89, 0.5, 20},
      {"charging, curve bit, 4.04 V", true, 0x304, 4.04, 0.5, 65},
      {"charging, curve bit, 4.18 V", true, 0x304, 4.18, 0.5, 80},
      {"topping up, curve bit, low current", true, 0x104, 4.1, 0.12, 99},
      {"topping up, curve bit, high current", true, 0x104, 4.1, 0.475, 81},
      {"charging, 4.0 V", true, 0x300, 4.0, 0.5, 6},
      {"charging, 4.07 V", true, 0x300, 4.07, 0.5, 25},
      {"charging, 4.18 V", true, 0x300, 4.18, 0.5, 68},
      {"topping up, 0.36 A", true, 0x100, 4.1, 0.36, 90},
      {"topping up, 1.015 A", true, 0x100, 4.1, 1.015, 69},
      {"topping up, 0.24 A", true, 0x100, 4.1, 0.24, 94.5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    BatteryState state;
    state.powerInputPresent = row.present;
    state.powerInputFlags = row.flags;
    state.batteryVoltage = row.volts;
    state.chargeCurrent = row.current;
    EXPECT_NEAR(TransformSample::batteryPercentageV(state), row.percent, 1e-9);
  }
  BatteryState idle;
  idle.powerInputPresent = true;
  idle.chargeCurrent = 0.0;
  EXPECT_TRUE(std::isnan(TransformSample::batteryPercentageV(idle)));  // nothing to repeat
}

TEST_F(NodeStatusTest, SignalStrengthByRadioVersion) {
  struct Row {
    uint32_t version;
    int16_t raw;
    double dbm;
  };
  const Row rows[] = {{1, -6000, -60.0}, {0, -20, -60.0}, {1, 150, 1.5}, {0, 150, 110.0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.version);
    TransformSample t(L"COM7", SourceKind::Serial);
    t.addConfig(kNode, test::setOf({test::radio(2000, 40, row.version)}));
    Sample s;
    t.setRssi(kNode, row.raw, s);
    EXPECT_TRUE(s.hasRssi);
    EXPECT_EQ(s.rssi, row.dbm);
  }

  Sample none;
  transformer->setRssi(kNode, -6000, none);
  EXPECT_FALSE(none.hasRssi);

  // The version is read once, and again after the cached information is dropped.
  transformer->addConfig(kNode, test::setOf({test::radio(2000, 40, 1)}));
  transformer->setRssi(kNode, -6000, none);
  transformer->addConfig(kNode, test::setOf({test::radio(2000, 40, 0)}));
  Sample cached;
  transformer->setRssi(kNode, -6000, cached);
  EXPECT_EQ(cached.rssi, -60.0);
  transformer->clearCachedInfo(kNode);
  Sample reread;
  transformer->setRssi(kNode, -20, reread);
  EXPECT_EQ(reread.rssi, -60.0);
}

}  // namespace node_status_test
}  // namespace velmora
