#include "io/AsyncThread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <future>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/ProcessThreads.h"
#include "support/Watchdog.h"

namespace velmora {
namespace async_thread_test {

// The thread that runs the loop of `type`, seen from a handler posted to it.
std::thread::id loopThread(boost::asio::io_context& io) {
  std::promise<std::thread::id> id;
  boost::asio::post(io, [&id] { id.set_value(std::this_thread::get_id()); });
  return id.get_future().get();
}

size_t count(const test::LogCapture& log, const std::string& text) {
  size_t n = 0;
  for (const auto& m : log.Messages()) {
    if (m.find(text) != std::string::npos) ++n;
  }
  return n;
}

class AsyncThreadTest : public ::testing::Test {
protected:
  // Each case counts the loops it creates: loops another suite of this
  // program left running (repeated runs in one process) go first.
  void SetUp() override {
    AsyncThread::StopAllIOContexts();
    AsyncThread::DestroyAll();
    log.Clear();
  }
  test::IoThreadsGuard threads;  // goes last
  test::LogCapture log{3};
};

TEST_F(AsyncThreadTest, FirstUseCreatesTheNamedThreadOnce) {
  boost::asio::io_context& first = AsyncThread::GetIOContext(AsyncThread::Serial);
  boost::asio::io_context& again = AsyncThread::GetIOContext(AsyncThread::Serial);
  EXPECT_EQ(&first, &again);
  EXPECT_EQ(count(log, "type=Serial creation"), 1u);
  EXPECT_NE(loopThread(first), std::this_thread::get_id());
  // The system shows the loop's thread under its type's name.
  EXPECT_TRUE(test::ThreadRuns("Serial"));

  AsyncThread::GetIOContext(9);
  EXPECT_EQ(count(log, "type=Unknown creation"), 1u);
}

TEST_F(AsyncThreadTest, TypeNames) {
  const std::pair<int32_t, std::wstring> names[] = {
      {0, L"Listen"}, {1, L"Logging"}, {2, L"Serial"},  {3, L"Network"},
      {4, L"Replay"}, {5, L"FFT"},     {6, L"Unknown"}, {-1, L"Unknown"}};
  for (const auto& [type, name] : names) {
    EXPECT_EQ(AsyncThread::GetTypeName(type), name) << type;
  }
}

TEST_F(AsyncThreadTest, AStoppedLoopIsReplacedByANewOneOnANewThread) {
  boost::asio::io_context& old = AsyncThread::GetIOContext(AsyncThread::Serial);
  const std::thread::id oldThread = loopThread(old);
  AsyncThread::StopIOContext(AsyncThread::Serial);
  EXPECT_TRUE(log.Contains("type=Serial stopping IO on user request"));
  EXPECT_TRUE(log.Contains("type=Serial stop issued"));

  boost::asio::io_context& fresh = AsyncThread::GetIOContext(AsyncThread::Serial);
  EXPECT_NE(&fresh, &old);
  EXPECT_NE(loopThread(fresh), oldThread);
  EXPECT_EQ(count(log, "type=Serial creation"), 2u);

  // The replaced object goes once its thread has been joined.
  AsyncThread::StopAllIOContexts();
  AsyncThread::DestroyAll();
  EXPECT_EQ(count(log, "destruction type=Serial"), 2u);
}

TEST_F(AsyncThreadTest, StoppingATypeNeverCreatedOrAlreadyStopped) {
  AsyncThread::StopIOContext(7);
  EXPECT_EQ(count(log, "type=Unknown already stopped"), 1u);
  EXPECT_EQ(count(log, "creation"), 0u);

  AsyncThread::GetIOContext(AsyncThread::FFT);
  AsyncThread::StopIOContext(AsyncThread::FFT);
  AsyncThread::StopIOContext(AsyncThread::FFT);
  EXPECT_EQ(count(log, "type=FFT stop issued"), 1u);
  EXPECT_EQ(count(log, "type=FFT already stopped"), 1u);
}

TEST_F(AsyncThreadTest, AThrowingHandlerIsLoggedAndTheLoopGoesOn) {
  boost::asio::io_context& io = AsyncThread::GetIOContext(AsyncThread::Listen);
  const std::thread::id thread = loopThread(io);
  std::promise<std::thread::id> after;
  boost::asio::post(io, [] { throw std::runtime_error("handler failed"); });
  boost::asio::post(io, [] { throw 42; });
  boost::asio::post(io, [] {});
  boost::asio::post(io, [&after] { after.set_value(std::this_thread::get_id()); });
  EXPECT_EQ(after.get_future().get(), thread);
  EXPECT_TRUE(log.Contains("type=Listen exception handler failed"));
  EXPECT_TRUE(log.Contains("type=Listen unknown exception "));

  // Only the handlers of the last run count: the two after the exceptions.
  AsyncThread::StopIOContext(AsyncThread::Listen);
  AsyncThread::DestroyAll();
  EXPECT_TRUE(log.Contains("type=Listen stopped with 2 handlers"));
}

TEST_F(AsyncThreadTest, DestroyAllTwiceFindsOnlyEmptyEntries) {
  AsyncThread::GetIOContext(AsyncThread::Logging);
  AsyncThread::GetIOContext(AsyncThread::Replay);
  AsyncThread::StopAllIOContexts();
  AsyncThread::DestroyAll();
  EXPECT_EQ(count(log, "Resetting thread type="), 2u);
  EXPECT_EQ(count(log, "destruction type="), 2u);
  log.Clear();
  AsyncThread::DestroyAll();
  EXPECT_TRUE(log.Messages().empty());

  // An emptied entry gets a fresh thread on its next use.
  AsyncThread::GetIOContext(AsyncThread::Logging);
  EXPECT_EQ(count(log, "type=Logging creation"), 1u);
}

// A handler left queued on one loop holds the last reference to an object
// with a timer on another loop (a TCP read holding a console whose timers run
// on "Serial"). The handler is dropped, and the object with its timer
// destroyed, while every loop still exists; destroying the loops one by one
// in type order destroyed the timer after "Serial" was gone.
TEST_F(AsyncThreadTest, QueuedHandlersGoBeforeAnyLoopIsDestroyed) {
  struct WithSerialTimer {
    WithSerialTimer(boost::asio::io_context& serial, const test::LogCapture& log,
                    std::promise<bool>& loopGone)
        : timer(serial), log(log), loopGone(loopGone) {}
    ~WithSerialTimer() { loopGone.set_value(count(log, "destruction type=") != 0); }
    boost::asio::steady_timer timer;
    const test::LogCapture& log;
    std::promise<bool>& loopGone;
  };
  std::promise<bool> loopGone;
  auto holder = std::make_shared<WithSerialTimer>(AsyncThread::GetIOContext(AsyncThread::Serial),
                                                  log, loopGone);
  holder->timer.expires_after(std::chrono::hours(1));
  holder->timer.async_wait([](const boost::system::error_code&) {});
  boost::asio::io_context& network = AsyncThread::GetIOContext(AsyncThread::Network);
  AsyncThread::StopIOContext(AsyncThread::Network);
  boost::asio::post(network, [holder] {});  // stays queued on the stopped loop
  holder.reset();

  AsyncThread::StopAllIOContexts();
  AsyncThread::DestroyAll();
  EXPECT_EQ(count(log, "destruction type=Serial"), 1u);
  auto destroyed = loopGone.get_future();
  ASSERT_EQ(destroyed.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_FALSE(destroyed.get()) << "the object outlived a loop";
}

// A dropped handler's destructor that hands its last work to another loop
// (an object whose end is posted to "Serial") asks the registry for that
// loop while DestroyAll drops it. Dropping under the registry lock made
// that call wait for itself; now it gets a new loop, as on first use, and
// the work runs there.
TEST_F(AsyncThreadTest, ADroppedHandlerMayAskForALoop) {
  struct PostsOnSerialWhenGone {
    explicit PostsOnSerialWhenGone(std::promise<void>& r) : ran(r) {}
    ~PostsOnSerialWhenGone() {
      boost::asio::post(AsyncThread::GetIOContext(AsyncThread::Serial),
                        [&ran = ran] { ran.set_value(); });
    }
    std::promise<void>& ran;
  };
  std::promise<void> ran;
  auto holder = std::make_shared<PostsOnSerialWhenGone>(ran);
  boost::asio::io_context& network = AsyncThread::GetIOContext(AsyncThread::Network);
  AsyncThread::GetIOContext(AsyncThread::Serial);
  AsyncThread::StopIOContext(AsyncThread::Network);
  boost::asio::post(network, [holder] {});  // stays queued on the stopped loop
  holder.reset();

  {
    const test::Watchdog watchdog("DestroyAll dropping a handler that asks for a loop");
    AsyncThread::StopAllIOContexts();
    AsyncThread::DestroyAll();
  }
  EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(count(log, "type=Serial creation"), 2u);
}

// A handler still running on a loop that DestroyAll joins may ask for a
// loop to post its next step. The joins once held the registry lock, so
// that call waited out the 5 s join limit, the handler's thread was left
// running past the shutdown and it got a new "Serial" loop afterwards. Now
// it gets the stopped loop, its work goes with it, and every thread is
// joined.
TEST_F(AsyncThreadTest, AHandlerAskingForALoopWhileDestroyAllJoinsLeavesNoThread) {
  boost::asio::io_context& listen = AsyncThread::GetIOContext(AsyncThread::Listen);
  AsyncThread::GetIOContext(AsyncThread::Serial);
  std::latch entered(1);
  std::atomic<bool> postedWorkRan{false};
  std::atomic<bool> handlerEnded{false};
  boost::asio::post(listen, [&] {
    entered.count_down();
    // DestroyAll has begun joining this loop.
    EXPECT_TRUE(log.WaitFor("Resetting thread type=Listen"));
    boost::asio::post(AsyncThread::GetIOContext(AsyncThread::Serial),
                      [&postedWorkRan] { postedWorkRan = true; });
    handlerEnded = true;
  });
  entered.wait();
  {
    const test::Watchdog watchdog("DestroyAll joining a handler that asks for a loop");
    AsyncThread::StopAllIOContexts();
    AsyncThread::DestroyAll();
  }
  EXPECT_TRUE(handlerEnded);
  EXPECT_EQ(count(log, "destruction type=Listen"), 1u);
  EXPECT_EQ(count(log, "type=Serial creation"), 1u);
  EXPECT_FALSE(postedWorkRan);
  EXPECT_TRUE(test::ThreadGone("Listen"));
  EXPECT_TRUE(test::ThreadGone("Serial"));
}

// DestroyAll runs on the thread that ends the context. A second call while
// the first joins is refused and changes nothing: the first still joins
// every loop, once.
TEST_F(AsyncThreadTest, ADestroyAllWhileAnotherJoinsIsRefused) {
  boost::asio::io_context& listen = AsyncThread::GetIOContext(AsyncThread::Listen);
  AsyncThread::GetIOContext(AsyncThread::Serial);
  std::latch entered(1);
  std::latch secondDone(1);
  boost::asio::post(listen, [&] {
    entered.count_down();
    secondDone.wait();
  });
  entered.wait();
  std::string refusal;
  std::thread second([&] {
    // The first call has begun joining the busy loop.
    EXPECT_TRUE(log.WaitFor("Resetting thread type=Listen"));
    try {
      AsyncThread::DestroyAll();
    } catch (const std::logic_error& e) {
      refusal = e.what();
    }
    secondDone.count_down();
  });
  {
    const test::Watchdog watchdog("DestroyAll while a second call comes");
    AsyncThread::StopAllIOContexts();
    AsyncThread::DestroyAll();
  }
  second.join();
  EXPECT_EQ(refusal, "AsyncThread::DestroyAll: another call is joining the threads");
  EXPECT_EQ(count(log, "destruction type=Listen"), 1u);
  EXPECT_EQ(count(log, "destruction type=Serial"), 1u);
  EXPECT_TRUE(test::ThreadGone("Listen"));
  EXPECT_TRUE(test::ThreadGone("Serial"));
}

TEST_F(AsyncThreadTest, AReplacedObjectOutlivesAHandlerStillRunningOnItsThread) {
  boost::asio::io_context& old = AsyncThread::GetIOContext(AsyncThread::Network);
  std::latch entered(1);
  std::promise<void> release;
  std::promise<void> done;
  boost::asio::post(old, [&] {
    entered.count_down();
    release.get_future().wait();
    // The loop and its object are still there after the replacement.
    boost::asio::post(old, [] {});
    done.set_value();
  });
  entered.wait();
  AsyncThread::StopIOContext(AsyncThread::Network);
  boost::asio::io_context& fresh = AsyncThread::GetIOContext(AsyncThread::Network);
  EXPECT_NE(&fresh, &old);
  EXPECT_EQ(count(log, "destruction type=Network"), 0u);

  release.set_value();
  done.get_future().wait();
  AsyncThread::StopAllIOContexts();
  AsyncThread::DestroyAll();
  EXPECT_EQ(count(log, "destruction type=Network"), 2u);
}

TEST_F(AsyncThreadTest, AJoinThatTimesOutLeavesTheObjectToItsThread) {
  boost::asio::io_context& io = AsyncThread::GetIOContext(AsyncThread::Replay);
  std::latch entered(1);
  std::promise<void> release;
  std::promise<void> done;
  boost::asio::post(io, [&] {
    entered.count_down();
    release.get_future().wait();
    boost::asio::post(io, [] {});  // its loop is still alive
    done.set_value();
  });
  entered.wait();
  // Nothing stopped the loop: the join runs into its 5 s limit.
  AsyncThread::DestroyAll();
  EXPECT_EQ(count(log, "Resetting thread type=Replay"), 1u);
  EXPECT_EQ(count(log, "destruction type=Replay"), 0u);

  release.set_value();
  done.get_future().wait();
  AsyncThread::DestroyAll();  // joins it now
  EXPECT_EQ(count(log, "destruction type=Replay"), 1u);
  EXPECT_TRUE(log.Contains("type=Replay stopped with"));
}

// A thread handed its own handle (its owner went on it) is joined for it:
// by the "Serial" thread once it has returned, or, when that loop was
// stopped before the join could run, by DestroyAll dropping the join. Either
// way the join waits for the thread's return; another thread's handle is
// joined at once.
template <class Thread>
void joinsAThreadThatLetGoOfItself(bool loopStopped) {
  boost::asio::io_context& serial = AsyncThread::GetIOContext(AsyncThread::Serial);
  // Holds "Serial" until the join is queued behind it, so a stop issued
  // meanwhile leaves the join unrun.
  std::promise<void> release;
  std::latch holding(1);
  boost::asio::post(serial, [&] {
    holding.count_down();
    release.get_future().wait();
  });
  holding.wait();
  std::atomic<bool> returned{false};
  std::promise<void> handleSet;
  std::promise<void> handedOver;
  std::promise<void> finish;
  Thread thread;
  thread = Thread([&] {
    handleSet.get_future().wait();
    AsyncThread::JoinOnSerial(std::move(thread));
    handedOver.set_value();
    // Returns only once the test has reached the point where the join must
    // have waited for it.
    finish.get_future().wait();
    returned = true;
  });
  handleSet.set_value();
  handedOver.get_future().wait();
  if (loopStopped) {
    AsyncThread::StopIOContext(AsyncThread::Serial);
    release.set_value();
    finish.set_value();
    AsyncThread::DestroyAll();
  } else {
    release.set_value();
    finish.set_value();
    // The join was queued before this marker, so it has run when the marker has.
    std::promise<void> marker;
    boost::asio::post(serial, [&marker] { marker.set_value(); });
    marker.get_future().wait();
  }
  EXPECT_TRUE(returned);

  Thread other([] {});
  AsyncThread::JoinOnSerial(std::move(other));
  EXPECT_FALSE(other.joinable());
}

TEST_F(AsyncThreadTest, AThreadThatLetGoOfItselfIsJoinedOnSerialOrByDestroyAll) {
  for (const bool stopped : {false, true}) {
    SCOPED_TRACE(stopped);
    joinsAThreadThatLetGoOfItself<std::thread>(stopped);
    joinsAThreadThatLetGoOfItself<std::jthread>(stopped);
  }
}

TEST_F(AsyncThreadTest, ThreadIds) {
  EXPECT_EQ(utils::getThreadId(std::thread::id()), 0u);
  const std::thread::id here = std::this_thread::get_id();
  EXPECT_NE(utils::getThreadId(here), 0u);
  EXPECT_EQ(utils::getThreadId(here), utils::getThreadId(std::this_thread::get_id()));
  // The system's own number for the thread.
  EXPECT_EQ(utils::getThreadId(here), static_cast<uint32_t>(pthread_self()));
}

TEST(AsyncThreadConcurrent, GetAndStopFromManyThreadsLosesNoObject) {
  test::IoThreadsGuard threads;
  test::LogCapture log{3};
  constexpr int kThreads = 6;
  constexpr int kRounds = 40;
  std::latch start(kThreads);
  std::atomic<int> ran{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < kThreads; ++t) {
    callers.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int i = 0; i < kRounds; ++i) {
        const int32_t type = (t + i) % 3;
        if (i % 7 == t) {
          AsyncThread::StopIOContext(type);
        } else {
          // A concurrent stop may leave this queued on a loop that no longer
          // runs; it is then destroyed with its loop, never run late.
          boost::asio::post(AsyncThread::GetIOContext(type), [&ran] { ++ran; });
        }
      }
    });
  }
  for (auto& c : callers) c.join();
  for (int32_t type = 0; type < 3; ++type) {
    EXPECT_NE(loopThread(AsyncThread::GetIOContext(type)), std::this_thread::get_id());
  }
  AsyncThread::StopAllIOContexts();
  AsyncThread::DestroyAll();
  // Every object made, replaced ones included, was joined and destroyed.
  const size_t created = count(log, " creation");
  EXPECT_GE(created, 3u);
  EXPECT_EQ(count(log, "destruction type="), created);
}

}  // namespace async_thread_test
}  // namespace velmora
