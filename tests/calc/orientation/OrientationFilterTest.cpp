// The registry: entries per port and node, initialisation, reset, expiry and
// settings changes.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "MotionSim.h"
#include "calc/orientation/OrientationFilter.h"
#include "calc/pdr/PDR_API.h"
#include "data/QuaternionMath.h"
#include "dll/OrientationSettings.h"
#include "support/LogCapture.h"

namespace velmora {
namespace orientation_filter_test {

using test::kDeg;

constexpr double g = kStandardGravity;

Sample sampleAt(double t, const Vec3& acc, const Vec3* gyroDeg = nullptr,
                const Vec3* compass = nullptr) {
  Sample s;
  s.SetTimestamp(t, true);
  s.SetAccelerometer(acc[0], acc[1], acc[2]);
  if (gyroDeg) s.SetGyroscope((*gyroDeg)[0], (*gyroDeg)[1], (*gyroDeg)[2]);
  if (compass) s.SetCompass((*compass)[0], (*compass)[1], (*compass)[2]);
  return s;
}

const Vec3 kNoRate{0, 0, 0};

Sample still(double t, const Vec3& acc = {0, 0, g}) { return sampleAt(t, acc, &kNoRate); }

std::vector<double> euler(const Quaternion& q) { return utils::quat2euler(utils::iqtobq(q)); }

bool same(const Quaternion& a, const Quaternion& b) {
  return a.w == b.w && a.x == b.x && a.y == b.y && a.z == b.z;
}

// Stepped samples against the expected ones, sample by sample: the
// quaternion bit for bit, and the Euler angles where asked for.
void expectSameSteps(const std::vector<Sample>& stepped, const std::vector<Sample>& expected) {
  ASSERT_EQ(stepped.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(stepped[i].hasQuaternion, expected[i].hasQuaternion);
    EXPECT_TRUE(same(stepped[i].quaternion, expected[i].quaternion));
    EXPECT_EQ(stepped[i].hasEuler, expected[i].hasEuler);
    EXPECT_EQ(stepped[i].euler.roll, expected[i].euler.roll);
    EXPECT_EQ(stepped[i].euler.pitch, expected[i].euler.pitch);
    EXPECT_EQ(stepped[i].euler.yaw, expected[i].euler.yaw);
  }
}

class Registry : public ::testing::Test {
protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  void reset() {
    enableOrientation(true);
    updateOrientationSettings(OrientationSettings());
    removeOrientationAlgorithms(L"");
    setOrientationClock([this] { return clock; });
    pdr::Enable(false);
    pdr::SetSettings(pdr::PDRSettings(), L"", 0);
  }
  void use(const OrientationSettings& s) {
    updateOrientationSettings(s);
    removeOrientationAlgorithms(L"");
  }
  int64_t clock = 1'700'000'000;
};

TEST_F(Registry, DisabledOrEmptyPortGivesNoEntryAndReenablingStartsAfresh) {
  EXPECT_EQ(getOrientationAlgorithm(L"", 1, false), nullptr);
  auto before = getOrientationAlgorithm(L"COM1", 1, false);
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(getOrientationAlgorithm(L"COM1", 1, false), before);

  OrientationEnable(false);
  EXPECT_FALSE(OrientationIsEnabled());
  EXPECT_EQ(getOrientationAlgorithm(L"COM1", 1, false), nullptr);
  OrientationEnable(true);
  auto after = getOrientationAlgorithm(L"COM1", 1, false);
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after, before);
  // The dropped entry still works for a caller that holds it.
  EXPECT_NEAR(euler(before->update(still(0.005, {0, g, 0})))[0], 90, 1e-6);
}

TEST_F(Registry, FirstSampleLevelsAndSecondIsTheFirstStep) {
  OrientationSettings s;
  s.initialYaw = 20;
  use(s);
  auto e = getOrientationAlgorithm(L"COM1", 3, false);
  // First sample at its own time (dt = its time since lastTime starts at 0).
  const Quaternion first = e->update(still(100.0, {0, g, 0}));
  EXPECT_TRUE(e->isInitialised());
  auto a = euler(first);
  EXPECT_NEAR(a[0], 90, 1e-6);
  EXPECT_NEAR(a[1], 0, 1e-6);
  EXPECT_NEAR(a[2], 20, 1e-6);

  // The second sample steps the filter: the gyroscope turns it about x.
  const Vec3 rate{90, 0, 0};
  const Quaternion second = e->update(sampleAt(100.01, {0, g, 0}, &rate));
  EXPECT_NEAR(test::angleBetween(utils::iqtobq(first), utils::iqtobq(second)), 0.9, 0.05);
}

TEST_F(Registry, CompassWantedButMissingDelaysInitialisationBy26Samples) {
  OrientationSettings s;
  s.useCompass = true;
  use(s);
  auto e = getOrientationAlgorithm(L"COM1", 3, false);
  const Quaternion start(1, 0, 0, 0);
  for (int i = 1; i <= 26; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(same(e->update(still(0.005 * i, {0, g, 0})), start));
    EXPECT_EQ(e->isInitialised(), i == 26);
  }
  EXPECT_FALSE(same(e->update(still(0.005 * 27, {0, g, 0})), start));
}

TEST_F(Registry, SwitchedOffGyroscopeLevelsEverySampleWithoutOne) {
  auto e = getOrientationAlgorithm(L"COM1", 3, false);
  e->setSensorStates(255, 255, 10);
  e->setSensorStates(255, 255, 255);  // unknown leaves the state
  EXPECT_NEAR(euler(e->update(sampleAt(0.01, {0, g, 0})))[0], 90, 1e-6);
  EXPECT_NEAR(euler(e->update(sampleAt(0.02, {0, 0, g})))[0], 0, 1e-6);
  EXPECT_NEAR(euler(e->update(sampleAt(0.03, {0, -g, 0})))[0], -90, 1e-6);

  // Gyroscope on but missing from a sample: the previous orientation.
  auto f = getOrientationAlgorithm(L"COM1", 4, false);
  const Quaternion levelled = f->update(still(0.01, {0, g, 0}));
  EXPECT_TRUE(same(f->update(sampleAt(0.02, {0, 0, g})), levelled));
}

TEST_F(Registry, SamplesThatCannotStepReturnTheCurrentOrientation) {
  auto e = getOrientationAlgorithm(L"COM1", 3, false);
  const Vec3 rate{50, 0, 0};
  const Quaternion q = e->update(sampleAt(1.0, {0, 0, g}, &rate));
  e->update(sampleAt(1.005, {0, 0, g}, &rate));
  const Quaternion current = e->update(sampleAt(1.01, {0, 0, g}, &rate));
  EXPECT_FALSE(same(q, current));

  Sample sameTime = sampleAt(1.01, {0, 0, g}, &rate);
  Sample earlier = sampleAt(0.5, {0, 0, g}, &rate);
  Sample invalid = sampleAt(2.0, {0, 0, g}, &rate);
  invalid.timeValid = false;
  Sample noAcc;
  noAcc.SetTimestamp(3.0, true);
  noAcc.SetGyroscope(50, 0, 0);
  Sample nanTime = sampleAt(std::nan(""), {0, 0, g}, &rate);
  for (const Sample* s : {&sameTime, &invalid, &noAcc, &nanTime}) {
    EXPECT_TRUE(same(e->update(*s), current));
  }
  // A non-increasing time still moves lastTime: the next step is measured from it.
  EXPECT_TRUE(same(e->update(earlier), current));
  EXPECT_FALSE(same(e->update(sampleAt(0.505, {0, 0, g}, &rate)), current));
}

TEST_F(Registry, ResetOfOneNodeLeavesTheOthers) {
  auto a = getOrientationAlgorithm(L"COM1", 1, false);
  auto b = getOrientationAlgorithm(L"COM1", 2, false);
  auto c = getOrientationAlgorithm(L"COM2", 1, false);
  OrientationUpdate(L"COM1", 1);
  EXPECT_NE(getOrientationAlgorithm(L"COM1", 1, false), a);
  EXPECT_EQ(getOrientationAlgorithm(L"COM1", 2, false), b);
  EXPECT_EQ(getOrientationAlgorithm(L"COM2", 1, false), c);
}

TEST_F(Registry, HeldPortFindsAndMakesNoEntryAndKeepsItsOwnUntilTheLastHoldEnds) {
  auto before = getOrientationAlgorithm(L"COM1", 1, false);
  const Quaternion levelled = before->update(still(0.01, {0, g, 0}));
  auto other = getOrientationAlgorithm(L"COM2", 1, false);
  {
    OrientationHold outer(L"COM1");
    {
      OrientationHold inner(L"COM1");
      EXPECT_EQ(getOrientationAlgorithm(L"COM1", 1, false), nullptr);
      EXPECT_EQ(getOrientationAlgorithm(L"COM1", 2, false), nullptr);  // none made
      EXPECT_EQ(getOrientationAlgorithm(L"COM1", 1, true), nullptr);   // nor reset
      EXPECT_EQ(getOrientationAlgorithm(L"COM2", 1, false), other);
      EXPECT_NE(getOrientationAlgorithm(L"COM3", 1, false), nullptr);
    }
    EXPECT_EQ(getOrientationAlgorithm(L"COM1", 1, false), nullptr);  // one hold left
  }
  // The entry made before the holds comes back as it was: same time, no step.
  auto after = getOrientationAlgorithm(L"COM1", 1, false);
  EXPECT_EQ(after, before);
  EXPECT_TRUE(same(after->update(still(0.01, {0, g, 0})), levelled));
  // Node 2 got none while held: it starts now.
  EXPECT_FALSE(getOrientationAlgorithm(L"COM1", 2, false)->isInitialised());
}

TEST_F(Registry, RemovalKeepsEntriesForThePreserveIntervalWhileDeadReckoningRuns) {
  pdr::PDRSettings p;
  p.preserveInterval = 10;
  pdr::SetSettings(p, L"COM1", 0);
  pdr::Enable(true);

  auto e = getOrientationAlgorithm(L"COM1", 1, false);
  const Quaternion q = e->update(still(0.01, {0, g, 0}));
  OrientationRemove(L"COM1");  // expires at clock + 10
  clock += 10;
  auto revived = getOrientationAlgorithm(L"COM1", 1, false);
  EXPECT_EQ(revived, e);
  EXPECT_TRUE(same(revived->update(still(0.01, {0, g, 0})), q));  // same time: no step

  OrientationRemove(L"COM1");
  clock += 11;
  EXPECT_NE(getOrientationAlgorithm(L"COM1", 1, false), e);
}

TEST_F(Registry, RemovalDropsAtOnceWithoutDeadReckoningOrInterval) {
  struct Row {
    const char* name;
    bool pdrOn;
    uint32_t interval;
  };
  const Row rows[] = {{"dead reckoning off", false, 10}, {"no interval", true, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    pdr::PDRSettings p;
    p.preserveInterval = r.interval;
    pdr::SetSettings(p, L"COM1", 0);
    pdr::Enable(r.pdrOn);
    auto e = getOrientationAlgorithm(L"COM1", 1, false);
    auto other = getOrientationAlgorithm(L"COM2", 1, false);
    OrientationRemove(L"COM1");
    EXPECT_NE(getOrientationAlgorithm(L"COM1", 1, false), e);
    EXPECT_EQ(getOrientationAlgorithm(L"COM2", 1, false), other);
  }
}

TEST_F(Registry, RemovalOfTheEmptyPortDropsEverything) {
  pdr::PDRSettings p;
  p.preserveInterval = 10;
  pdr::SetSettings(p, L"", 0);
  pdr::Enable(true);
  auto a = getOrientationAlgorithm(L"COM1", 1, false);
  auto b = getOrientationAlgorithm(L"log:x.vmlog", 7, false);
  OrientationRemove(L"");
  EXPECT_NE(getOrientationAlgorithm(L"COM1", 1, false), a);
  EXPECT_NE(getOrientationAlgorithm(L"log:x.vmlog", 7, false), b);
}

TEST_F(Registry, SameAlgorithmSettingsRelevelExistingEntriesAndKeepTheirHeading) {
  auto e = getOrientationAlgorithm(L"COM1", 1, false);
  const Vec3 turn{0, 0, 90};
  double t = 0.005;
  e->update(still(t));
  for (int i = 0; i < 100; ++i) e->update(sampleAt(t += 0.005, {0, 0, g}, &turn));
  // The estimate has turned 45 degrees; now tilt the estimate away from the
  // readings without letting the accelerometer catch up.
  const Vec3 roll{200, 0, 0};
  for (int i = 0; i < 20; ++i) e->update(sampleAt(t += 0.005, {0, 0, g}, &roll));
  auto before = euler(e->update(still(t += 0.005)));
  EXPECT_GT(before[0], 15);

  OrientationSettings s;
  s.initialYaw = -60;
  OrientationUpdateSettings(s);
  EXPECT_EQ(getOrientationAlgorithm(L"COM1", 1, false), e);
  EXPECT_EQ(e->getSettings().initialYaw, -60);
  auto after = euler(e->update(still(t += 0.005)));
  EXPECT_NEAR(after[0], 0, 0.1);
  EXPECT_NEAR(after[2], before[2], 1.0);
  EXPECT_GT(std::fabs(after[2]), 30);  // still the old heading, not -60

  auto fresh = getOrientationAlgorithm(L"COM1", 2, false);
  EXPECT_NEAR(euler(fresh->update(still(0.005)))[2], -60, 1e-6);
}

TEST_F(Registry, OtherAlgorithmStartsEveryNodeAfresh) {
  auto e = getOrientationAlgorithm(L"COM1", 1, false);
  OrientationSettings s;
  s.algorithm = 0;
  OrientationUpdateSettings(s);
  auto m = getOrientationAlgorithm(L"COM1", 1, false);
  EXPECT_NE(m, e);
  EXPECT_EQ(m->getSettings().algorithm, 0u);
  EXPECT_TRUE(m->hasFilter());
}

TEST_F(Registry, UnsupportedAlgorithmIsLoggedPerEntryAndGivesTheDefaultQuaternion) {
  for (uint32_t algorithm : {4u, 7u}) {
    SCOPED_TRACE(algorithm);
    OrientationSettings s;
    s.algorithm = algorithm;
    use(s);
    test::LogCapture log(-1);
    auto a = getOrientationAlgorithm(L"COM1", 1, false);
    auto b = getOrientationAlgorithm(L"COM1", 2, false);
    getOrientationAlgorithm(L"COM1", 1, false);
    ASSERT_EQ(log.Messages().size(), 2u);
    EXPECT_EQ(log.Messages()[0], "unsupported orientation algorithm");
    EXPECT_FALSE(a->hasFilter());
    for (int i = 1; i <= 3; ++i) {
      EXPECT_TRUE(same(a->update(still(0.005 * i)), Quaternion()));
    }
    a->updateSettings(s);  // only the copy and the estimator
    EXPECT_TRUE(same(b->update(still(0.005)), Quaternion()));
  }
}

// The two ways a thread keeps an entry: by port and node, and under a key of
// its own that stands for them (a key per port and node, as a decoding
// state's serial is).
struct CachedForm {
  const char* name;
  OrientationAlgorithmImpl* (*kept)(const std::wstring& port, uint32_t node);
};
uint64_t keyOf(const std::wstring& port, uint32_t node) {
  return (port == L"COM1" ? 1000 : 2000) + node;
}
const CachedForm kCachedForms[] = {
    {"by port and node", [](const std::wstring& port,
                            uint32_t node) { return cachedOrientationAlgorithm(port, node); }},
    {"by key",
     [](const std::wstring& port, uint32_t node) {
       return cachedOrientationAlgorithm(keyOf(port, node), port, node);
     }},
};

// A thread keeps the entries it was given; every change of the registry that
// gives another answer (or none) must reach it, or a decoder would go on
// stepping a dropped engine, or one of a source held off, or none at all.
TEST_F(Registry, CachedEntryIsTheLookupsAnswerAfterEveryKindOfChange) {
  struct Row {
    const char* name;
    std::function<void(Registry&)> change;
    bool same;  // the entry kept before is still the answer
    bool none;  // no entry is the answer
  };
  const auto otherAlgorithm = [](Registry&) {
    OrientationSettings s;
    s.algorithm = 0;
    OrientationUpdateSettings(s);
  };
  const auto keptByDeadReckoning = [](Registry&) {
    pdr::PDRSettings p;
    p.preserveInterval = 10;
    pdr::SetSettings(p, L"COM1", 0);
    pdr::Enable(true);
    OrientationRemove(L"COM1");
  };
  const Row rows[] = {
      {"nothing", [](Registry&) {}, true, false},
      {"another node reset", [](Registry&) { OrientationUpdate(L"COM1", 2); }, true, false},
      {"the node reset", [](Registry&) { OrientationUpdate(L"COM1", 1); }, false, false},
      {"switched off", [](Registry&) { OrientationEnable(false); }, false, true},
      {"switched off and on",
       [](Registry&) {
         OrientationEnable(false);
         OrientationEnable(true);
       },
       false, false},
      {"settings of the same algorithm",
       [](Registry&) { OrientationUpdateSettings(OrientationSettings()); }, true, false},
      {"another algorithm", otherAlgorithm, false, false},
      {"the source removed", [](Registry&) { OrientationRemove(L"COM1"); }, false, false},
      {"another source removed", [](Registry&) { OrientationRemove(L"COM2"); }, true, false},
      {"removed, revived within the interval", keptByDeadReckoning, true, false},
      {"removed, expired",
       [&, this](Registry& r) {
         keptByDeadReckoning(r);
         clock += 11;
       },
       false, false},
  };
  for (const CachedForm& form : kCachedForms) {
    SCOPED_TRACE(form.name);
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      reset();
      OrientationAlgorithmImpl* const before = form.kept(L"COM1", 1);
      ASSERT_NE(before, nullptr);
      // Held here, so that a new entry cannot take its address.
      const auto held = getOrientationAlgorithm(L"COM1", 1, false);
      ASSERT_EQ(before, held.get());
      row.change(*this);
      OrientationAlgorithmImpl* const kept = form.kept(L"COM1", 1);
      EXPECT_EQ(kept, getOrientationAlgorithm(L"COM1", 1, false).get());
      EXPECT_EQ(kept == before, row.same);
      EXPECT_EQ(kept == nullptr, row.none);
    }
  }
}

TEST_F(Registry, CachedEntryOfAHeldSourceIsNoneUntilTheHoldEndsThenTheSameAgain) {
  for (const CachedForm& form : kCachedForms) {
    SCOPED_TRACE(form.name);
    OrientationAlgorithmImpl* const before = form.kept(L"COM1", 1);
    ASSERT_NE(before, nullptr);
    OrientationAlgorithmImpl* const other = form.kept(L"COM2", 1);
    {
      OrientationHold hold(L"COM1");
      EXPECT_EQ(form.kept(L"COM1", 1), nullptr);
      EXPECT_EQ(form.kept(L"COM1", 1), nullptr);
      EXPECT_EQ(form.kept(L"COM2", 1), other);
    }
    EXPECT_EQ(form.kept(L"COM1", 1), before);
  }
}

// A key stands for its port and node only: other keys of the same pair find
// the same entry, keys of other pairs their own, key 0 compares the port,
// and more keys than the thread's table holds (the stale keys of decoding
// states taken again) start it afresh without losing an answer.
TEST_F(Registry, KeyedEntriesAreTheLookupsAnswerForEveryKeyAndPastTheTablesRestart) {
  const auto e1 = getOrientationAlgorithm(L"COM1", 1, false);
  const auto e2 = getOrientationAlgorithm(L"COM1", 2, false);
  const auto other = getOrientationAlgorithm(L"COM2", 1, false);
  EXPECT_EQ(cachedOrientationAlgorithm(7, L"COM1", 1), e1.get());
  EXPECT_EQ(cachedOrientationAlgorithm(8, L"COM1", 1), e1.get());
  EXPECT_EQ(cachedOrientationAlgorithm(7 + 256, L"COM1", 2), e2.get());  // same low bits as 7
  EXPECT_EQ(cachedOrientationAlgorithm(9, L"COM2", 1), other.get());
  EXPECT_EQ(cachedOrientationAlgorithm(0, L"COM2", 1), other.get());
  EXPECT_EQ(cachedOrientationAlgorithm(7, L"COM1", 1), e1.get());
  EXPECT_EQ(cachedOrientationAlgorithm(7 + 256, L"COM1", 2), e2.get());

  // Keys as a decoder draws them: a new key for every node's state taken
  // again, far more of them than the table holds.
  std::vector<std::shared_ptr<OrientationAlgorithmImpl>> nodes;
  for (uint32_t node = 0; node < 40; ++node) {
    nodes.push_back(getOrientationAlgorithm(L"COM3", node, false));
  }
  uint64_t key = 100;
  for (int taken = 0; taken < 10; ++taken) {
    for (uint32_t node = 0; node < 40; ++node, ++key) {
      SCOPED_TRACE(key);
      ASSERT_EQ(cachedOrientationAlgorithm(key, L"COM3", node), nodes[node].get());
      ASSERT_EQ(cachedOrientationAlgorithm(key, L"COM3", node), nodes[node].get());
    }
  }
  // Switched off, no key finds an entry; switched on, the nodes start over.
  OrientationEnable(false);
  EXPECT_EQ(cachedOrientationAlgorithm(key - 1, L"COM3", 39), nullptr);
  OrientationEnable(true);
  OrientationAlgorithmImpl* const fresh = cachedOrientationAlgorithm(key - 1, L"COM3", 39);
  EXPECT_NE(fresh, nullptr);
  EXPECT_EQ(fresh, getOrientationAlgorithm(L"COM3", 39, false).get());
  EXPECT_NE(fresh, nodes[39].get());
}

// The steps of one message in one hold of the lock give what one update per
// sample gives; samples the node oriented itself, or without motion values,
// are left as they are.
TEST_F(Registry, StepsOfAMessageAtOnceEqualOneUpdatePerSample) {
  const Vec3 roll{90, 0, 0};
  std::vector<Sample> message;
  for (int i = 1; i <= 40; ++i) message.push_back(sampleAt(0.005 * i, {0, 0, g}, &roll));
  message[5] = Sample{};  // no motion values
  message[5].SetTimestamp(0.03, true);
  message[9].SetQuaternionOnly(Quaternion(0, 1, 0, 0));  // oriented by the node
  message[12].timeValid = false;
  for (const bool withEuler : {false, true}) {
    SCOPED_TRACE(withEuler);
    const auto one = getOrientationAlgorithm(L"COM1", 1, true);
    const auto batch = getOrientationAlgorithm(L"COM1", 2, true);
    std::vector<Sample> expected = message;
    for (Sample& s : expected) {
      if (s.hasQuaternion || !s.hasAccelerometer) continue;
      s.SetQuaternionOnly(one->update(s));
      if (withEuler) s.UpdateEuler();
    }
    std::vector<Sample> stepped = message;
    batch->updateSamples(stepped, withEuler);
    expectSameSteps(stepped, expected);
    EXPECT_FALSE(stepped[5].hasQuaternion);
    EXPECT_TRUE(same(stepped[9].quaternion, Quaternion(0, 1, 0, 0)));
    EXPECT_FALSE(same(stepped.back().quaternion, stepped.front().quaternion));  // it turned
  }
}

// A message's samples stepped at once take what one update per sample gives
// also where they do not step: the filter's orientation is asked once
// between two steps, so a sample that does not step after one that did, in
// the same message or the next, must see the step's result. Rows cover the
// samples that do not step (no gyroscope, no usable time, a time that does
// not advance), the levelling of a node whose gyroscope is switched off, the
// compass on and off, every algorithm, and an entry without a filter.
TEST_F(Registry, SamplesThatDoNotStepTakeWhatOneUpdatePerSampleGives) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Vec3 roll{90, 0, 0};
  const Vec3 north{0.3, 0, -0.5};
  // Gyroscope samples 5 ms apart with a few of another kind among them.
  const auto turning = [&](const std::function<void(std::vector<Sample>&)>& edit) {
    std::vector<Sample> m;
    for (int i = 1; i <= 24; ++i) m.push_back(sampleAt(0.005 * i, {0, 0, g}, &roll, &north));
    edit(m);
    return m;
  };
  const auto accelerometerOnly = [&](std::vector<Sample>& m, size_t i) {
    m[i] = sampleAt(m[i].timestamp, {0, g * std::sin(0.1 * i), g * std::cos(0.1 * i)});
  };
  struct Row {
    const char* name;
    uint32_t algorithm;
    bool useCompass;
    uint8_t compassState;
    uint8_t gyroState;
    std::vector<Sample> message;
    bool turns;  // the last sample's orientation is not the second's
  };
  const Row rows[] = {
      {"accelerometer-only samples between steps", 1, false, 255, 255,
       turning([&](std::vector<Sample>& m) {
         for (const size_t i : {0, 1, 5, 6, 7, 12, 22, 23}) accelerometerOnly(m, i);
       }),
       true},
      {"a node without gyroscope values", 1, false, 255, 255, turning([&](std::vector<Sample>& m) {
         for (size_t i = 0; i < m.size(); ++i) accelerometerOnly(m, i);
       }),
       false},
      // The second message (from sample 7) no step reaches until its last
      // sample, with the samples such a run passes over or orients without
      // taking their time; the step after it, of a filter levelled by the
      // first message, goes from the last usable time.
      {"a run without gyroscope values and samples it passes over", 1, false, 255, 255,
       turning([&](std::vector<Sample>& m) {
         for (size_t i = 7; i <= 14; ++i) accelerometerOnly(m, i);
         m[8].timestamp = inf;
         m[9].timeValid = false;
         m[10].hasAccelerometer = false;  // compass only: oriented, its time not taken
         m[10].SetCompass(north[0], north[1], north[2]);
         m[11] = Sample{};  // no motion values: no orientation
         m[11].SetTimestamp(0.06, true);
         m[12].SetQuaternionOnly(Quaternion(0, 1, 0, 0));  // oriented by the node
         m[13].timestamp = nan;
         m[14].timeValid = false;
       }),
       true},
      {"the gyroscope switched off: every sample levels", 1, false, 255, 10,
       turning([&](std::vector<Sample>& m) {
         for (size_t i = 0; i < m.size(); i += 2) accelerometerOnly(m, i);
       }),
       true},
      {"times that do not advance or cannot be used", 1, false, 255, 255,
       turning([&](std::vector<Sample>& m) {
         m[3].timestamp = m[2].timestamp;  // dt 0
         m[8].timestamp = m[1].timestamp;  // backwards
         m[10].timestamp = nan;            // left out, lastTime stays
         m[11].timestamp = inf;            // likewise
         m[12].timeValid = false;          // likewise
         m[13].timestamp = -0.0;           // backwards to zero
         m[14].hasAccelerometer = false;   // gyroscope and compass only
         m[15] = Sample{};                 // no motion values: no orientation
         m[15].SetTimestamp(0.08, true);
         m[16].SetQuaternionOnly(Quaternion(0, 1, 0, 0));  // oriented by the node
         m[20].timestamp = m[19].timestamp;
         m[21].timestamp = m[19].timestamp;
       }),
       true},
      {"the compass used", 1, true, 255, 255, turning([&](std::vector<Sample>& m) {
         for (const size_t i : {4, 9}) accelerometerOnly(m, i);
       }),
       true},
      {"the compass used but switched off", 1, true, 10, 255,
       turning([&](std::vector<Sample>& m) { accelerometerOnly(m, 9); }), true},
      {"Madgwick", 0, false, 255, 255, turning([&](std::vector<Sample>& m) {
         for (const size_t i : {3, 4, 10, 23}) accelerometerOnly(m, i);
       }),
       true},
      {"Kalman", 2, true, 255, 255, turning([&](std::vector<Sample>& m) {
         for (const size_t i : {3, 4, 10, 23}) accelerometerOnly(m, i);
       }),
       true},
      {"Versatile", 3, true, 255, 255, turning([&](std::vector<Sample>& m) {
         for (const size_t i : {3, 4, 10, 23}) accelerometerOnly(m, i);
       }),
       true},
      {"no filter: the default orientation", 9, false, 255, 255,
       turning([&](std::vector<Sample>& m) { accelerometerOnly(m, 2); }), false},
  };
  const test::LogCapture log(-1);  // the unsupported algorithm's message stays quiet
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (const bool withEuler : {false, true}) {
      SCOPED_TRACE(withEuler);
      OrientationSettings s;
      s.algorithm = row.algorithm;
      s.useCompass = row.useCompass;
      use(s);
      const auto one = getOrientationAlgorithm(L"COM1", 1, true);
      const auto batch = getOrientationAlgorithm(L"COM1", 2, true);
      for (const auto& e : {one, batch}) e->setSensorStates(255, row.compassState, row.gyroState);
      std::vector<Sample> expected = row.message;
      for (Sample& sample : expected) {
        if (sample.hasQuaternion ||
            !(sample.hasAccelerometer || sample.hasCompass || sample.hasGyroscope)) {
          continue;
        }
        sample.SetQuaternionOnly(one->update(sample));
        if (withEuler) sample.UpdateEuler();
      }
      // In three messages: a sample that does not step at the start of the
      // next one follows the last step of the one before.
      std::vector<Sample> stepped = row.message;
      const std::span<Sample> all(stepped);
      batch->updateSamples(all.subspan(0, 7), withEuler);
      batch->updateSamples(all.subspan(7, 9), withEuler);
      batch->updateSamples(all.subspan(16), withEuler);
      expectSameSteps(stepped, expected);
      // The message turned the node, or it did not, as the row says.
      EXPECT_EQ(!same(expected.back().quaternion, expected[1].quaternion), row.turns);
    }
  }
}

// Decoding threads step the engines they keep while another thread resets,
// removes and holds their sources: once the changes stop, every thread's
// cached entry is the lookup's answer again.
class RegistryConcurrent : public Registry {};

TEST_F(RegistryConcurrent, CachedEntriesFollowChangesMadeOnAnotherThread) {
  constexpr int kDecoders = 4;
  std::atomic<bool> changing{true};
  std::atomic<int> answered{0};
  std::vector<std::thread> decoders;
  for (int d = 0; d < kDecoders; ++d) {
    decoders.emplace_back([&, d] {
      const std::wstring port = L"COM" + std::to_wstring(d % 2 + 1);
      const auto node = static_cast<uint32_t>(d);
      double t = 0;
      for (size_t round = 0; changing.load(); ++round) {
        std::vector<Sample> message{still(t += 0.005), still(t += 0.005)};
        if (OrientationAlgorithmImpl* e = kCachedForms[round % 2].kept(port, node)) {
          e->updateSamples(message, true);
        }
      }
      OrientationAlgorithmImpl* const answer = getOrientationAlgorithm(port, node, false).get();
      if (kCachedForms[0].kept(port, node) == answer &&
          kCachedForms[1].kept(port, node) == answer) {
        ++answered;
      }
    });
  }
  for (int i = 0; i < 300; ++i) {
    OrientationUpdate(L"COM1", static_cast<uint32_t>(i % kDecoders));
    if (i % 3 == 0) OrientationRemove(L"COM2");
    if (i % 5 == 0) {
      const OrientationHold hold(L"COM1");
    }
  }
  changing.store(false);
  for (std::thread& t : decoders) t.join();
  EXPECT_EQ(answered.load(), kDecoders);
}

// Spin about one axis with readings that stay level, so the estimate ends up
// tilted; then lie still for 2 s. Reports the tilt when the spin ends, the
// largest change of tilt in one sample, and the tilt at the end.
struct RestOutcome {
  double tiltStart;
  double largestJump;
  double tiltEnd;
};
RestOutcome spinThenRest(const std::shared_ptr<OrientationAlgorithmImpl>& e, int axis) {
  double t = 0.005;
  for (int i = 0; i < 40; ++i) e->update(still(t += 0.005));
  Vec3 rate{0, 0, 0};
  rate[axis] = 60;  // deg/s, well above ten times the bias threshold about x
  for (int i = 0; i < 100; ++i) e->update(sampleAt(t += 0.005, {0, 0, g}, &rate));
  auto tilt = [](const Quaternion& q) {
    return test::tiltError(utils::MathQuaternion(1, 0, 0, 0), utils::iqtobq(q));
  };
  RestOutcome o{tilt(e->update(still(t += 0.005))), 0, 0};
  double previous = o.tiltStart;
  for (int i = 0; i < 400; ++i) {
    const double now = tilt(e->update(still(t += 0.005)));
    o.largestJump = std::max(o.largestJump, std::fabs(now - previous));
    previous = now;
  }
  o.tiltEnd = previous;
  return o;
}

TEST_F(Registry, RestResetFollowsARotationAboutXOnly) {
  struct Row {
    const char* name;
    int axis;
    bool resetInRest;
    bool estimate;
    bool relevels;
  };
  const Row rows[] = {
      {"about x", 0, true, true, true},     {"about y", 1, true, true, false},
      {"about z", 2, true, true, false},  // no tilt to undo either
      {"reset off", 0, false, true, false}, {"estimation off", 0, true, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    OrientationSettings s;
    s.resetInRest = r.resetInRest;
    s.biasSettings.enableBiasEstimation = r.estimate;
    use(s);
    auto e = getOrientationAlgorithm(L"COM1", 1, false);
    const RestOutcome o = spinThenRest(e, r.axis);
    if (r.axis != 2) {
      EXPECT_GT(o.tiltStart, 25.0);
    }
    if (r.relevels) {
      EXPECT_GT(o.largestJump, 25.0);
      EXPECT_LT(o.tiltEnd, 0.01);
    } else {
      EXPECT_LT(o.largestJump, 0.1);
    }
  }
}

TEST_F(Registry, RestResetDisarmsUntilTheNextRotationAboutX) {
  OrientationSettings s;
  s.resetInRest = true;
  use(s);
  auto e = getOrientationAlgorithm(L"COM1", 1, false);
  ASSERT_GT(spinThenRest(e, 0).largestJump, 25.0);
  EXPECT_LT(spinThenRest(e, 1).largestJump, 0.1);  // y alone does not re-arm
  EXPECT_GT(spinThenRest(e, 0).largestJump, 25.0);
}

TEST_F(Registry, GainsOnlyUpdateNeitherRelevelsNorTouchesOtherSettings) {
  auto e = getOrientationAlgorithm(L"COM1", 1, false);
  double t = 0.005;
  e->update(still(t));
  const Vec3 roll{200, 0, 0};
  for (int i = 0; i < 20; ++i) e->update(sampleAt(t += 0.005, {0, 0, g}, &roll));
  const double tilted = euler(e->update(still(t += 0.005)))[0];
  ASSERT_GT(tilted, 15);

  ValentiAlgorithmSettings gains;
  gains.accelGain = 0.002;
  gains.enableAdaptiveGain = false;
  e->updateValentiGains(gains);
  EXPECT_EQ(e->getSettings().valentiSettings.accelGain, 0.002);
  EXPECT_FALSE(e->getSettings().valentiSettings.enableAdaptiveGain);
  const double next = euler(e->update(still(t += 0.005)))[0];
  EXPECT_LT(next, tilted);
  EXPECT_GT(next, tilted - 1);  // blended a little, not re-levelled

  // The general update re-levels.
  e->updateSettings(e->getSettings());
  EXPECT_NEAR(euler(e->update(still(t += 0.005)))[0], 0, 0.1);
}

TEST_F(Registry, GainsOnlyUpdateOfAMadgwickEntryKeepsItsFilterAsItIs) {
  OrientationSettings s;
  s.algorithm = 0;
  use(s);
  auto e = getOrientationAlgorithm(L"COM1", 1, false);
  double t = 0.005;
  e->update(still(t));
  const Vec3 roll{200, 0, 0};
  for (int i = 0; i < 20; ++i) e->update(sampleAt(t += 0.005, {0, 0, g}, &roll));
  const double tilted = euler(e->update(still(t += 0.005)))[0];
  ValentiAlgorithmSettings gains;
  gains.accelGain = 0.3;
  e->updateValentiGains(gains);
  EXPECT_EQ(e->getSettings().valentiSettings.accelGain, 0.3);
  EXPECT_GT(euler(e->update(still(t += 0.005)))[0], tilted - 1);
}

}  // namespace orientation_filter_test
}  // namespace velmora
