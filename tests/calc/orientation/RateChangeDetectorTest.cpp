/*
 * Feeds sequences of sample intervals in seconds to a detector and checks which input reports a
 * change and which rate in Hz is active afterwards. The first usable interval is adopted at once,
 * but a later rate must be confirmed by ten inputs in a row. The detector carries its run from
 * call to call, so input order matters and each scenario starts with a fresh instance.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/orientation/RateChangeDetector.h"

namespace velmora {
namespace rate_change_detector_test {

struct Steps {
  double dt;
  int count;
};

struct Case {
  std::string name;
  std::vector<Steps> runs;
  std::vector<int> changesAt;  // input indices (0-based) that report a change
  uint32_t finalRate;
};

TEST(RateChangeDetector, ChangesOnlyOnASettledNewRate) {
  // In "rate lowered", inputs 0 to 19 run at 200 Hz and 20 to 29 at 100 Hz, so the tenth agreeing
  // input, index 29, reports the change.
  const Case cases[] = {
      {"first input sets the rate", {{0.01, 5}}, {0}, 100},
      {"single early sample is no change", {{0.01, 20}, {0.005, 1}, {0.01, 20}}, {0}, 100},
      {"rate lowered", {{0.005, 20}, {0.01, 10}}, {0, 29}, 100},
      {"rate raised", {{0.01, 20}, {0.005, 10}}, {0, 29}, 200},
      {"nine inputs are not enough", {{0.01, 20}, {0.02, 9}, {0.01, 5}, {0.02, 9}}, {0}, 100},
      {"gap of 50 ms", {{0.01, 20}, {0.05, 1}, {0.01, 20}}, {0}, 100},
      {"dt above 2 s or zero never counts", {{3.0, 12}, {0.0, 12}, {0.01, 1}}, {24}, 100},
      {"zero dt breaks a run", {{0.01, 5}, {0.02, 5}, {0.0, 1}, {0.02, 5}}, {0}, 100},
  };
  for (const Case& c : cases) {
    RateChangeDetector d;
    std::vector<int> changes;
    int index = 0;
    for (const Steps& run : c.runs)
      for (int i = 0; i < run.count; ++i, ++index)
        if (d.Changed(run.dt)) changes.push_back(index);
    EXPECT_EQ(changes, c.changesAt) << c.name;
    EXPECT_EQ(d.ActiveRate(), c.finalRate) << c.name;
  }
}

TEST(RateChangeDetector, JitterAroundTheRateIsNoChange) {
  RateChangeDetector d;
  EXPECT_TRUE(d.Changed(0.005));
  // 199, 200 and 201 Hz in long runs of the same value: all agree with 200.
  const double steps[] = {1.0 / 199, 1.0 / 201};
  for (int block = 0; block < 10; ++block)
    for (int i = 0; i < 30; ++i) ASSERT_FALSE(d.Changed(steps[block % 2]));
  EXPECT_EQ(d.ActiveRate(), 200u);

  // At a new rate, jitter within the run still counts as one rate.
  int changedAt = -1;
  // Changed() stands first in the condition so that it runs for every input. Input 9 has the 1/99
  // s step, which matches the final rate of 99.
  for (int i = 0; i < 12; ++i)
    if (d.Changed(i % 2 ? 1.0 / 99 : 1.0 / 101) && changedAt < 0) changedAt = i;
  EXPECT_EQ(changedAt, 9);
  EXPECT_EQ(d.ActiveRate(), 99u);
}

TEST(RateChangeDetector, RestartMakesTheNextRateAChange) {
  RateChangeDetector d;
  EXPECT_TRUE(d.Changed(0.01));
  d.Restart();
  EXPECT_EQ(d.ActiveRate(), 0u);
  EXPECT_TRUE(d.Changed(0.01));
  // 1e12 Hz does not fit in 32 bits and is capped at the largest uint32_t.
  EXPECT_EQ(RateChangeDetector::RoundedRate(1e-12), 4294967295u);
  EXPECT_EQ(RateChangeDetector::RoundedRate(0.0101), 99u);
  EXPECT_EQ(RateChangeDetector::RoundedRate(-1), 0u);
}

}  // namespace rate_change_detector_test
}  // namespace velmora
