// The transport's records and clock: the text of a fragment record (local
// wall-clock time of a steady time point), window arithmetic, and duration
// truncation.

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>

#include "io/TransportClock.h"
#include "io/TransportMessage.h"
#include "support/ManualTransportClock.h"

namespace velmora {
namespace transport_records_test {

using std::chrono::milliseconds;

TEST(TransportRecords, FrameInfoTextShowsLocalWallTimeInWholeSeconds) {
  test::ManualTransportClock clock;  // time 0 is 2024-01-01 00:00:00 (tests run in UTC)
  const FrameInfo fresh(clock.Now());
  EXPECT_EQ(fresh.ToString(clock),
            L"FrameInfo state=0, timestamp=2024-01-01 00:00:00, retries=0, maxRetries=5");

  FrameInfo sent(clock.Now() + milliseconds(3999));
  sent.state = 1;
  sent.retries = 6;
  EXPECT_EQ(sent.ToString(clock),
            L"FrameInfo state=1, timestamp=2024-01-01 00:00:03, retries=6, maxRetries=5");
  // The records inside a message start all zero.
  EXPECT_EQ(MessageInfo(nullptr, {}).windows[3].frames[2].maxRetries, 0u);
}

TEST(TransportRecords, WindowsOfAMessage) {
  struct Row {
    uint32_t fCount;
    uint32_t windows;
    uint32_t lastWindowFrames;
  };
  const Row rows[] = {{1, 1, 1}, {4, 1, 4}, {5, 2, 1}, {8, 2, 4}, {18, 5, 2}, {32, 8, 4}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fCount);
    EXPECT_EQ(MessageInfo::WindowsNeeded(row.fCount), row.windows);
    EXPECT_EQ(MessageInfo::FramesInWindow(row.windows - 1, row.fCount), row.lastWindowFrames);
    for (uint32_t w = 0; w + 1 < row.windows; ++w) {
      EXPECT_EQ(MessageInfo::FramesInWindow(w, row.fCount), 4u);
    }
  }
}

TEST(TransportClockSeam, DurationsAreWholeMillisecondsTruncated) {
  const TransportClock::TimePoint t0{};
  struct Row {
    std::chrono::nanoseconds after;
    int64_t millis;
  };
  const Row rows[] = {{std::chrono::nanoseconds(999999), 0},
                      {milliseconds(1), 1},
                      {std::chrono::microseconds(350999), 350},
                      {std::chrono::seconds(10) + std::chrono::nanoseconds(1), 10000},
                      {-milliseconds(5), -5}};
  for (const Row& row : rows) {
    EXPECT_EQ(ElapsedMillis(t0, t0 + row.after), row.millis) << row.after.count();
  }
}

TEST(TransportClockSeam, TheSteadyClockShowsItsTimePointsAsWallClockTime) {
  const auto clock = TransportClock::Steady();
  EXPECT_EQ(clock, TransportClock::Steady());
  const auto now = clock->Now();
  EXPECT_GE(clock->Now(), now);
  const int64_t wallNow = static_cast<int64_t>(std::time(nullptr));
  EXPECT_NEAR(static_cast<double>(clock->WallSeconds(now)), static_cast<double>(wallNow), 2.0);
  EXPECT_NEAR(static_cast<double>(clock->WallSeconds(now - std::chrono::hours(1))),
              static_cast<double>(wallNow - 3600), 2.0);

  // A woken sleeper does not sleep again.
  auto sleeper = clock->MakeSleeper();
  sleeper->Wake();
  const auto before = std::chrono::steady_clock::now();
  sleeper->Sleep(std::chrono::milliseconds(60000));
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(30));
}

}  // namespace transport_records_test
}  // namespace velmora
