// The registry and its links under concurrent use: links streaming on their
// gateways' threads, listeners that use the registry from the Listen thread,
// callers that add and remove listeners, change logging and remove every
// link at once. Each test runs under a watchdog: a lock cycle shows as a
// hang, which the watchdog turns into a failure with a message.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/QDPConnection.h"
#include "support/ConnectionKit.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"
#include "support/TempDir.h"

namespace velmora {
namespace connection_registry_concurrent_test {

using namespace std::chrono_literals;
using test::RecordingListener;
using test::SimulatedGateway;
using Kind = RecordingListener::Kind;

// Runs `body` on its own thread; when it has not finished in time the
// process stops with a message (a deadlocked thread cannot be recovered).
// The limit only has to tell a lock cycle from slow progress: under the
// sanitizers on a busy two-core machine a run took over a minute.
void WithWatchdog(const char* what, const std::function<void()>& body,
                  std::chrono::seconds limit = 300s) {
  std::packaged_task<void()> task(body);
  auto done = task.get_future();
  std::thread runner(std::move(task));
  if (done.wait_for(limit) != std::future_status::ready) {
    std::fprintf(stderr, "watchdog: '%s' did not finish: a lock cycle\n", what);
    std::fflush(stderr);
    std::abort();
  }
  runner.join();
  done.get();  // rethrows a failure of the body
}

constexpr int kLinks = 3;

// RemoveAll, its wait in real time but with a budget twenty times as long:
// what this suite checks is that every closing link is destroyed, and under
// the sanitizers on a busy two-core machine the streaming links can take
// longer than the 2.501 s a user waits. A link that is never destroyed still
// fails the wait (or trips the watchdog). The wait runs on the test's manual
// clock, started where the steady clock was: each of its 100 ms steps lasts
// up to twenty real ones, ending early once no link is closing.
bool RemoveAllUnhurried(test::ManualClock& clock) {
  clock.OnSleep([&](Clock::Duration left) {
    for (int i = 0; i < 20 && !ConnectionHandler::ClosingPorts().empty(); ++i) {
      std::this_thread::sleep_for(left);
    }
    clock.Shift(std::chrono::ceil<std::chrono::milliseconds>(left));
  });
  const bool closed = ConnectionHandler::RemoveAll();
  clock.OnSleep({});
  return closed;
}

class ConnectionRegistryConcurrent : public ::testing::Test {
protected:
  std::wstring Port(int i) const { return L"pipe" + std::to_wstring(i); }

  // Opens kLinks pipes, each with one node streaming 1,000 messages a
  // second until its gateway stops.
  void OpenStreamingLinks() {
    for (int i = 0; i < kLinks; ++i) {
      auto gateway = std::make_shared<SimulatedGateway>();
      gateway->AddNode(test::SimulatedNodeSpec(5));
      ASSERT_TRUE(ConnectionHandler::AddConnection(test::PipeSettings(Port(i), gateway)));
      gateway->Attach(ConnectionHandler::GetSettings(Port(i)).Link<ExternalConnSettings>().reader);
      gateway->StreamSamples(5, 4000, 4, 1'000'000);
      gateways.push_back(gateway);
    }
  }
  // Every link has handed some records to the listeners.
  void AwaitTraffic(const RecordingListener& seen) {
    ASSERT_TRUE(seen.WaitFor([&](const RecordingListener::Events& events) {
      for (int i = 0; i < kLinks; ++i) {
        size_t records = 0;
        for (const auto& e : events) records += e.kind == Kind::Bytes && e.port == Port(i);
        if (records < 20) return false;
      }
      return true;
    }));
  }

  test::IoThreadsGuard threads;
  test::LogCapture log{-2};
  test::TempDir dir;
  std::vector<std::shared_ptr<SimulatedGateway>> gateways;
  test::RegistryGuard registry;
};

// Links stream while listeners ask the registry about their port from the
// Listen thread, another caller keeps adding and removing listeners and
// turning logging on and off, and then every link is removed at once.
TEST_F(ConnectionRegistryConcurrent, RemoveAllWhileListenersLoggingAndRegistrationsUseTheRegistry) {
  // The clock of the test's context, for RemoveAll's wait.
  test::ManualClock clock(test::ManualClock::FromSteadyNow{});
  WithWatchdog("RemoveAll under load", [&] {
    auto seen = std::make_shared<RecordingListener>();
    std::atomic<int> lookups{0};
    seen->OnEvent([&](const RecordingListener::Event& e) {
      // A listener that looks its link up, as the GUI and the firmware
      // update do.
      if (ConnectionHandler::HasConnection(e.port)) {
        (void)ConnectionHandler::GetSettings(e.port);
        ++lookups;
      }
    });
    ConnectionHandler::AddListener(L"", seen);
    OpenStreamingLinks();
    AwaitTraffic(*seen);

    std::atomic<bool> stop{false};
    std::thread registrations([&] {
      auto passing = std::make_shared<RecordingListener>();
      while (!stop) {
        for (int i = 0; i < kLinks; ++i) ConnectionHandler::AddListener(Port(i), passing);
        for (int i = 0; i < kLinks; ++i) ConnectionHandler::RemoveListener(Port(i), passing);
      }
    });
    std::thread logging([&] {
      for (int round = 0; !stop; ++round) {
        for (int i = 0; i < kLinks; ++i) {
          LogWriterSettings settings;
          settings.fileSettings =
              LogWriterFileSettings(round % 2 == 0, dir.File("run" + std::to_string(i) + ".vmlog"),
                                    ExistBehaviour::Overwrite, L"", LogFileType::VMLog);
          ConnectionHandler::SetLoggingSettings(Port(i), settings);
        }
      }
    });
    // Let the three callers meet the traffic for a while.
    const int before = lookups.load();
    ASSERT_TRUE(seen->WaitFor([&](const auto&) { return lookups.load() > before + 200; }));

    EXPECT_TRUE(RemoveAllUnhurried(clock));
    stop = true;
    registrations.join();
    logging.join();
    for (int i = 0; i < kLinks; ++i) EXPECT_FALSE(ConnectionHandler::HasConnection(Port(i)));
    EXPECT_TRUE(ConnectionHandler::ClosingPorts().empty());
    for (const auto& gateway : gateways) gateway->Stop();
    ConnectionHandler::RemoveListener(L"", seen);
  });
}

// Once RemoveListener returns, the link never calls the listener again,
// while the traffic it was hearing goes on.
TEST_F(ConnectionRegistryConcurrent, ARemovedListenerIsNeverCalledAgain) {
  WithWatchdog("listener removal under traffic", [&] {
    auto keeps = std::make_shared<RecordingListener>();
    ConnectionHandler::AddListener(L"", keeps);
    OpenStreamingLinks();
    AwaitTraffic(*keeps);

    for (int round = 0; round < 20; ++round) {
      auto leaving = std::make_shared<RecordingListener>();
      std::atomic<bool> removed{false};
      std::atomic<int> lateCalls{0};
      leaving->OnEvent([&](const RecordingListener::Event&) {
        if (removed) ++lateCalls;
      });
      const std::wstring port = Port(round % kLinks);
      ConnectionHandler::AddListener(port, leaving);
      ASSERT_TRUE(leaving->WaitForCount(Kind::Bytes, 3));
      ConnectionHandler::RemoveListener(port, leaving);
      removed = true;
      // What the Listen thread had queued at the removal runs out.
      test::DrainIoThread(AsyncThread::Listen);
      test::DrainIoThread(AsyncThread::Listen);
      EXPECT_EQ(lateCalls.load(), 0) << "round " << round;
    }
    // The other listener kept hearing every link.
    const size_t heard = keeps->Count(Kind::Bytes);
    ASSERT_TRUE(keeps->WaitForCount(Kind::Bytes, heard + 10));
    for (const auto& gateway : gateways) gateway->Stop();
    ConnectionHandler::RemoveListener(L"", keeps);
  });
}

}  // namespace connection_registry_concurrent_test
}  // namespace velmora
