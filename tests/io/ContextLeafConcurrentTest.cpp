// The context's leaf tables under load from many threads at once: the I/O
// threads' registry, the source table, the writer table, the connection
// registry's waiting listeners and closing list, the calibrations and the
// forwarding links share one lock. A table that called out, or took another
// of them, under that lock would deadlock here at once (the watchdog ends the
// run); a source asked for its transformer and a handler on a loop reach the
// other tables themselves to show the lock is free by then. Each thread finds
// what it entered and nothing of it once removed.

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/post.hpp>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "calc/Calibrate.h"
#include "data/SourceKind.h"
#include "data/TransformSample.h"
#include "dll/CalibrationSettings.h"
#include "dll/StreamListener.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/SourceRegistry.h"
#include "io/logger/LogWriterTable.h"
#include "io/network/SocketConnection.h"
#include "support/ConnectionKit.h"
#include "support/ManualClock.h"
#include "support/Watchdog.h"

namespace velmora {
namespace context_leaf_concurrent_test {

constexpr int kRounds = 300;

std::wstring Name(const wchar_t* what, int thread) {
  return std::wstring(L"/leaf/") + what + std::to_wstring(thread);
}

// A source whose transformer lookup reaches the other leaf tables, as a
// replay's copy writer reaches the registries from inside a lookup.
struct ReachingSource {
  std::shared_ptr<TransformSample> transformer;
  std::wstring calibrated;
};

std::shared_ptr<TransformSample> ReachOut(const ReachingSource& source) {
  EXPECT_FALSE(LogWriterTable::Types().empty());
  Calibrate::Find(source.calibrated);
  SocketConnection::FindConnection(L"leaf.invalid", 1);
  return source.transformer;
}

struct Quiet : StreamListener {};

TEST(ContextLeafConcurrent, TablesSharingTheLeafLockServeEveryThreadAtOnce) {
  test::IoThreadsGuard threads;
  const test::Watchdog watchdog("the context's leaf tables from many threads");
  constexpr int kThreads = 4;
  std::atomic<int> wrong{0};
  std::atomic<int> handled{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      const std::wstring source = Name(L"source", t);
      const std::wstring calibrated = Name(L"calibrated", t);
      const std::wstring waitedFor = Name(L"port", t);
      auto listener = std::make_shared<Quiet>();
      for (int i = 0; i < kRounds; ++i) {
        auto held = std::make_shared<ReachingSource>();
        held->transformer = std::make_shared<TransformSample>(source, SourceKind::File);
        held->calibrated = Name(L"calibrated", (t + 1) % kThreads);
        SourceRegistry::Register(SourceRegistry::Kind::Conversion, source, held, &ReachOut,
                                 [](const ReachingSource&) { return true; });
        if (SourceRegistry::First(source) != held->transformer) ++wrong;

        const auto calibration = Calibrate::Update(
            CalibrationSettings(calibrated, 100, false, false, false, 2, 0.1, 50, 1, 1, 1));
        if (Calibrate::Find(calibrated) != calibration) ++wrong;

        ConnectionHandler::AddListener(waitedFor, listener);
        if (!ConnectionHandler::ClosingPorts().empty()) ++wrong;

        // A handler on a loop takes the table lock itself while callers
        // keep asking for loops.
        boost::asio::post(
            AsyncThread::GetIOContext(t % 2 ? AsyncThread::Listen : AsyncThread::Logging),
            [&handled, source] {
              SourceRegistry::Has(SourceRegistry::Kind::Conversion, source);
              ++handled;
            });

        ConnectionHandler::RemoveListener(waitedFor, listener);
        if (!Calibrate::Remove(calibrated)) ++wrong;
        SourceRegistry::Unregister(SourceRegistry::Kind::Conversion, source, held.get());
        if (SourceRegistry::Has(SourceRegistry::Kind::Conversion, source)) ++wrong;
      }
    });
  }
  for (auto& worker : workers) worker.join();
  test::DrainIoThread(AsyncThread::Listen);
  test::DrainIoThread(AsyncThread::Logging);

  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(handled.load(), kThreads * kRounds);
  // Removed, and the waiting lists let the listeners go.
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_FALSE(Calibrate::Find(Name(L"calibrated", t)));
    EXPECT_FALSE(SourceRegistry::First(Name(L"source", t)));
  }
}

}  // namespace context_leaf_concurrent_test
}  // namespace velmora
