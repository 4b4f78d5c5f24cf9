// The one clock seam and the tests' manual clock: what is installed is what
// every user reads (the Asio timers, the strand ticks, the sleeping threads),
// a step of the manual time reaches each of them, and the clock of the
// context before comes back when the clock's context ends.

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/strand.hpp>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "data/Clock.h"
#include "data/DeadlineTimer.h"
#include "data/Utils.h"
#include "io/AsyncThread.h"
#include "io/StrandTicks.h"
#include "support/ConnectionKit.h"
#include "support/ContextScope.h"
#include "support/ManualClock.h"

namespace velmora {
namespace manual_clock_test {

using namespace std::chrono_literals;
using test::ManualClock;

// A context's clock is what every user reads while the context is current;
// ending it gives back the clock of the context before.
TEST(ClockSeam, AContextsClockIsTheClockEveryUserReadsUntilItEnds) {
  ASSERT_EQ(Clock::Get(), Clock::Steady());
  EXPECT_TRUE(Clock::InstalledPasses());
  {
    ManualClock outer;
    const auto manual = Clock::Get();
    EXPECT_NE(manual, Clock::Steady());
    EXPECT_FALSE(Clock::InstalledPasses());
    outer.Shift(250ms);
    EXPECT_EQ(Clock::Current(), outer.At());
    EXPECT_EQ(TimerClock::now().time_since_epoch(), outer.At().time_since_epoch());
    EXPECT_EQ(outer.At() - Clock::TimePoint(ManualClock::kStart), 250ms);
    EXPECT_EQ(manual->WallSeconds(outer.At()), ManualClock::kWallBase);
    {
      ManualClock inner(ManualClock::FromSteadyNow{});
      EXPECT_NE(Clock::Get(), manual);
      EXPECT_EQ(inner.Now(), 0ms);
    }
    EXPECT_EQ(Clock::Get(), manual);
    EXPECT_EQ(Clock::Current(), outer.At());
  }
  EXPECT_EQ(Clock::Get(), Clock::Steady());
  EXPECT_TRUE(Clock::InstalledPasses());
  // An empty clock stands for the steady one.
  std::shared_ptr<Clock> replaced;
  {
    test::ContextScope steady{{[&replaced] { replaced = Clock::Install(nullptr); }, [] {}}};
    EXPECT_EQ(replaced, Clock::Steady());
    EXPECT_EQ(Clock::Get(), Clock::Steady());
    EXPECT_TRUE(Clock::InstalledPasses());
  }
}

// One step of the manual time reaches a request timer, a strand's periodic
// ticks and a sleeping thread alike, each when its own time has come.
TEST(ClockSeam, OneManualTimeDrivesTimersTicksAndSleepers) {
  test::IoThreadsGuard threads;
  ManualClock clock;
  auto& serial = AsyncThread::GetIOContext(AsyncThread::Serial);

  std::atomic<int> expired{0};
  DeadlineTimer timer(serial);
  timer.expires_after(30ms);
  timer.async_wait([&](const boost::system::error_code& error) {
    if (!error) ++expired;
  });

  std::mutex mutex;
  std::vector<std::chrono::milliseconds> tickedAt;  // guarded by mutex
  auto ticks = std::make_unique<StrandTicks>(boost::asio::make_strand(serial), 10ms, [&] {
    std::lock_guard<std::mutex> lock(mutex);
    tickedAt.push_back(clock.Now());
  });

  ManualClock::Settle();  // the first tick has run, at 0

  std::atomic<bool> woke{false};
  std::promise<void> asleep;
  clock.OnSleep([&](Clock::Duration) { asleep.set_value(); });
  std::thread sleeper([&] {
    ClockWakeup wake;
    const auto clockNow = Clock::Get();
    clockNow->SleepUntil(clockNow->Now() + 25ms, wake);
    woke = true;
  });

  asleep.get_future().wait();
  clock.Advance(20ms, 10ms);
  EXPECT_EQ(expired.load(), 0);
  EXPECT_FALSE(woke.load());
  clock.Advance(10ms, 10ms);
  EXPECT_EQ(expired.load(), 1);
  sleeper.join();  // its deadline has passed: it returns by itself
  EXPECT_TRUE(woke.load());
  ticks.reset();
  ManualClock::Settle();
  std::lock_guard<std::mutex> lock(mutex);
  // The first at once, then one a period after the one before.
  EXPECT_EQ(tickedAt, (std::vector<std::chrono::milliseconds>{0ms, 10ms, 20ms, 30ms}));
}

// A sleep on manual time ends early when its wakeup is interrupted, only while
// interruptions are on; the time has not moved.
TEST(ClockSeam, AnInterruptedSleepEndsBeforeItsDeadline) {
  const bool before = utils::useInterrupts();
  utils::setUseInterrupts(true);
  ManualClock clock;
  ClockWakeup wake;
  std::atomic<bool> started{false};
  clock.OnSleep([&](Clock::Duration left) {
    EXPECT_EQ(left, 1h);
    started = true;
    wake.Interrupt();  // before the sleeper waits: kept for it
  });
  const auto manual = Clock::Get();
  manual->SleepUntil(manual->Now() + 1h, wake);
  EXPECT_TRUE(started.load());
  EXPECT_EQ(clock.Now(), 0ms);

  utils::setUseInterrupts(false);
  clock.OnSleep([&](Clock::Duration) {
    wake.Interrupt();  // ignored: the sleep lasts until the time has come
    clock.Shift(30ms);
  });
  manual->SleepUntil(manual->Now() + 30ms, wake);
  EXPECT_EQ(clock.Now(), 30ms);
  utils::setUseInterrupts(before);
}

// The manual clock times strand ticks itself: each runs on its own strand, in
// order, a period after the end of the one before, with no Asio timer for the
// loop to wake on; none runs once its owner is gone, whether the owner goes
// from the test or inside its own tick. A timer armed on the loop meanwhile
// still expires on the step that reaches it.
TEST(ClockSeam, ManualTicksRunOnTheirStrandsInOrderUntilTheirOwnersGo) {
  test::IoThreadsGuard threads;
  ManualClock clock;
  auto& serial = AsyncThread::GetIOContext(AsyncThread::Serial);
  TimerWaitTraits::ForgetNoted();

  struct Owner {
    std::chrono::milliseconds period;
    int lastTick;  // the owner goes inside this tick (counted from 1); 0: never
    StrandTicks::Strand strand;
    std::vector<std::chrono::milliseconds> tickedAt;  // on the strand only
    bool offStrand = false;
    std::unique_ptr<StrandTicks> ticks;
  };
  std::vector<Owner> owners;
  owners.push_back({10ms, 0, boost::asio::make_strand(serial), {}, false, nullptr});
  owners.push_back({25ms, 0, boost::asio::make_strand(serial), {}, false, nullptr});
  owners.push_back({10ms, 3, boost::asio::make_strand(serial), {}, false, nullptr});
  for (Owner& o : owners) {
    o.ticks = std::make_unique<StrandTicks>(o.strand, o.period, [&o, &clock] {
      if (!o.strand.running_in_this_thread()) o.offStrand = true;
      o.tickedAt.push_back(clock.Now());
      if (static_cast<int>(o.tickedAt.size()) == o.lastTick) o.ticks.reset();
    });
  }
  std::atomic<int> expired{0};
  DeadlineTimer timer(serial);
  // Armed on the loop itself, after the ticks began: no step may miss it.
  boost::asio::post(owners[0].strand, [&] {
    timer.expires_after(33ms);
    timer.async_wait([&](const boost::system::error_code& error) {
      if (!error) ++expired;
    });
  });

  ManualClock::Settle();  // the first ticks have run, at 0

  clock.Advance(30ms, 5ms);
  EXPECT_EQ(expired.load(), 0);
  clock.Advance(5ms, 5ms);
  EXPECT_EQ(expired.load(), 1);
  // The ticks themselves armed no timer: nothing is left for a loop to wake on.
  EXPECT_EQ(TimerWaitTraits::EarliestNoted(), TimerClock::time_point::max());
  clock.Advance(25ms, 5ms);
  owners[1].ticks.reset();
  clock.Advance(40ms, 5ms);

  using V = std::vector<std::chrono::milliseconds>;
  EXPECT_EQ(owners[0].tickedAt,
            (V{0ms, 10ms, 20ms, 30ms, 40ms, 50ms, 60ms, 70ms, 80ms, 90ms, 100ms}));
  EXPECT_EQ(owners[1].tickedAt, (V{0ms, 25ms, 50ms}));
  EXPECT_EQ(owners[2].tickedAt, (V{0ms, 10ms, 20ms}));
  for (const Owner& o : owners) EXPECT_FALSE(o.offStrand);
  owners[0].ticks.reset();
}

// A step hands a loop its due ticks together, so a tick may end the ticks of
// an owner whose tick of the same step is already on its way: that one must
// not run, and the step must still count it as done instead of waiting for
// it. Either owner may tick first; exactly one ticks at 20 ms, and the
// other never again.
TEST(ClockSeam, ATickThatEndsAnotherOwnersTicksLeavesItsStepNothingToWaitFor) {
  test::IoThreadsGuard threads;
  ManualClock clock;
  auto& serial = AsyncThread::GetIOContext(AsyncThread::Serial);

  struct Owner {
    StrandTicks::Strand strand;
    std::vector<std::chrono::milliseconds> tickedAt;  // on the loop only
    std::unique_ptr<StrandTicks> ticks;
  };
  std::vector<Owner> owners;
  owners.push_back({boost::asio::make_strand(serial), {}, nullptr});
  owners.push_back({boost::asio::make_strand(serial), {}, nullptr});
  for (size_t i = 0; i < owners.size(); ++i) {
    owners[i].ticks = std::make_unique<StrandTicks>(owners[i].strand, 10ms, [&owners, &clock, i] {
      owners[i].tickedAt.push_back(clock.Now());
      if (clock.Now() == 20ms) owners[1 - i].ticks.reset();
    });
  }
  ManualClock::Settle();
  clock.Advance(40ms, 10ms);

  using V = std::vector<std::chrono::milliseconds>;
  const bool firstKept = owners[0].ticks != nullptr;
  const Owner& kept = owners[firstKept ? 0 : 1];
  const Owner& ended = owners[firstKept ? 1 : 0];
  EXPECT_EQ(kept.tickedAt, (V{0ms, 10ms, 20ms, 30ms, 40ms}));
  EXPECT_EQ(ended.tickedAt, (V{0ms, 10ms}));
  EXPECT_EQ(ended.ticks, nullptr);
  owners[0].ticks.reset();
  owners[1].ticks.reset();
}

// Paced ticks: the first comes `first` after the start, each later one when
// the tick before said, and a tick that gives 0 was the last, on the manual
// clock and on the steady one alike (where a timer never ends early).
TEST(ClockSeam, PacedTicksFollowThePaceEachTickGivesUntilOneGivesNone) {
  test::IoThreadsGuard threads;
  using V = std::vector<std::chrono::milliseconds>;
  struct Case {
    bool manual;
    std::chrono::milliseconds first;
    V paces;     // what the ticks give, in order; the last gives 0
    V expected;  // manual time of each tick
  } cases[] = {
      {true, 100ms, {200ms, 1000ms, 300ms, 0ms}, {100ms, 300ms, 1300ms, 1600ms}},
      {true, 0ms, {20ms, 0ms}, {0ms, 20ms}},
      {false, 5ms, {2ms, 10ms, 3ms, 0ms}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.manual ? "manual" : "steady");
    std::optional<ManualClock> clock;
    if (c.manual) clock.emplace();
    // The loop of the clock's context.
    auto& serial = AsyncThread::GetIOContext(AsyncThread::Serial);
    const StrandTicks::Strand strand = boost::asio::make_strand(serial);
    std::mutex mutex;
    std::condition_variable ticked;
    V at;                                                       // mutex
    std::vector<std::chrono::steady_clock::time_point> steady;  // mutex
    bool offStrand = false;                                     // mutex
    const auto start = std::chrono::steady_clock::now();
    auto ticks = StrandTicks::Paced(strand, c.first, [&] {
      std::lock_guard<std::mutex> lock(mutex);
      offStrand = offStrand || !strand.running_in_this_thread();
      at.push_back(clock ? clock->Now() : 0ms);
      steady.push_back(std::chrono::steady_clock::now());
      ticked.notify_all();
      return at.size() <= c.paces.size() ? c.paces[at.size() - 1] : 1ms;
    });
    if (clock) {
      ManualClock::Settle();
      clock->Advance(3000ms, 10ms);
    } else {
      std::unique_lock<std::mutex> lock(mutex);
      ASSERT_TRUE(ticked.wait_for(lock, 20s, [&] { return at.size() >= c.paces.size(); }));
    }
    test::DrainIoThread(AsyncThread::Serial);
    ticks.reset();
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_FALSE(offStrand);
    ASSERT_EQ(at.size(), c.paces.size());
    if (clock) {
      EXPECT_EQ(at, c.expected);
    } else {
      EXPECT_GE(steady[0] - start, c.first);
      for (size_t i = 1; i < steady.size(); ++i)
        EXPECT_GE(steady[i] - steady[i - 1], c.paces[i - 1]);
    }
  }
}

}  // namespace manual_clock_test
}  // namespace velmora
