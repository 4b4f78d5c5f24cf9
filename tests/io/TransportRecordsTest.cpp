// The transport's records and clock: the text of a fragment record (local
// wall-clock time of a steady time point), window arithmetic, duration
// truncation, the steady clock, and the periodic ticks on an I/O strand.

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "data/Clock.h"
#include "io/AsyncThread.h"
#include "io/StrandTicks.h"
#include "io/TransportMessage.h"
#include "support/ManualClock.h"

namespace velmora {
namespace transport_records_test {

using std::chrono::milliseconds;

TEST(TransportRecords, FrameInfoTextShowsLocalWallTimeInWholeSeconds) {
  test::ManualClock manual;  // its start is 2024-01-01 00:00:00 (tests run in UTC)
  const auto clock = Clock::Get();
  const FrameInfo fresh(manual.At());
  EXPECT_EQ(fresh.ToString(*clock),
            L"FrameInfo state=0, timestamp=2024-01-01 00:00:00, retries=0, maxRetries=5");

  FrameInfo sent(manual.At() + milliseconds(3999));
  sent.state = 1;
  sent.retries = 6;
  EXPECT_EQ(sent.ToString(*clock),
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

TEST(ClockSeam, DurationsAreWholeMillisecondsTruncated) {
  const Clock::TimePoint t0{};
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

TEST(ClockSeam, TheSteadyClockShowsItsTimePointsAsWallClockTime) {
  const auto clock = Clock::Steady();
  EXPECT_EQ(clock, Clock::Get());
  const auto now = clock->Now();
  EXPECT_GE(clock->Now(), now);
  const int64_t wallNow = static_cast<int64_t>(std::time(nullptr));
  EXPECT_NEAR(static_cast<double>(clock->WallSeconds(now)), static_cast<double>(wallNow), 2.0);
  EXPECT_NEAR(static_cast<double>(clock->WallSeconds(now - std::chrono::hours(1))),
              static_cast<double>(wallNow - 3600), 2.0);
}

// The steady clock's ticks: the first at once, each later one no sooner than
// a period after the one before, all on the strand they were given; once the
// ticks are destroyed their function is released (so no tick can come) as
// soon as the strand has finished what it was running.
TEST(ClockSeam, SteadyTicksRunOnTheirStrandAtTheirPeriodUntilDestroyed) {
  constexpr milliseconds kPeriod{15};
  const auto strand = boost::asio::make_strand(AsyncThread::GetIOContext(AsyncThread::Serial));
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::chrono::steady_clock::time_point> at;  // guarded by mutex
  bool offStrand = false;                                 // guarded by mutex
  const auto held = std::make_shared<int>(0);
  const auto started = std::chrono::steady_clock::now();
  auto ticks = std::make_unique<StrandTicks>(strand, kPeriod, [&, held] {
    std::lock_guard<std::mutex> lock(mutex);
    at.push_back(std::chrono::steady_clock::now());
    if (!strand.running_in_this_thread()) offStrand = true;
    changed.notify_all();
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return at.size() >= 3; }));
    EXPECT_FALSE(offStrand);
    EXPECT_GE(at[1] - at[0], kPeriod);
    EXPECT_GE(at[2] - at[1], kPeriod);
    EXPECT_GE(at[2] - started, 2 * kPeriod);
  }
  ticks.reset();
  std::promise<void> drained;
  boost::asio::post(strand, [&] { drained.set_value(); });
  ASSERT_EQ(drained.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(held.use_count(), 1);
}

// Ticks destroyed before their first one ran, and a clock whose owner let go
// of the ticks inside a tick, leave nothing behind to run.
TEST(ClockSeam, TicksDestroyedEarlyOrFromInsideATickRunNoMore) {
  const auto strand = boost::asio::make_strand(AsyncThread::GetIOContext(AsyncThread::Serial));
  // Blocks the strand until both ticks are made and the first destroyed, so
  // the first post of `early` is still queued then.
  std::promise<void> release;
  auto released = release.get_future().share();
  boost::asio::post(strand, [released] { released.wait(); });
  const auto heldEarly = std::make_shared<int>(0);
  std::atomic<int> earlyTicks{0};
  auto early =
      std::make_unique<StrandTicks>(strand, milliseconds(10), [&, heldEarly] { ++earlyTicks; });
  early.reset();

  std::unique_ptr<StrandTicks> self;
  std::atomic<int> selfTicks{0};
  std::promise<void> selfGone;
  const auto heldSelf = std::make_shared<int>(0);
  self = std::make_unique<StrandTicks>(strand, milliseconds(10), [&, heldSelf] {
    if (++selfTicks == 2) {
      self.reset();
      selfGone.set_value();
    }
  });
  release.set_value();
  ASSERT_EQ(selfGone.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  std::promise<void> drained;
  boost::asio::post(strand, [&] { drained.set_value(); });
  ASSERT_EQ(drained.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(earlyTicks.load(), 0);
  EXPECT_EQ(heldEarly.use_count(), 1);
  EXPECT_EQ(selfTicks.load(), 2);
  EXPECT_EQ(heldSelf.use_count(), 1);
}

}  // namespace transport_records_test
}  // namespace velmora
