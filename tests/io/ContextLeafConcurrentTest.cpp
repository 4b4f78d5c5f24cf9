// The context's leaf tables under load from many threads at once: the I/O
// threads' registry, the source table, the writer table, the connection
// registry's waiting listeners and closing list, the calibrations, the
// forwarding links, the replays and their listener lists, the transformers'
// custom channels and port lists and dead reckoning's settings share one
// lock. A table that called out, or took another
// of them, under that lock would deadlock here at once (the watchdog ends the
// run); a source asked for its transformer and a handler on a loop reach the
// other tables themselves to show the lock is free by then. Each thread finds
// what it entered and nothing of it once removed.

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/post.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "calc/Calibrate.h"
#include "calc/pdr/PDR_API.h"
#include "data/PortList.h"
#include "data/SourceKind.h"
#include "data/TransformSample.h"
#include "data/config/ConfigChannel.h"
#include "dll/CalibrationSettings.h"
#include "dll/ConnectionSettings.h"
#include "dll/StreamListener.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/SourceRegistry.h"
#include "io/logger/LogReader.h"
#include "io/logger/LogWriterTable.h"
#include "io/logger/ReplayTestSupport.h"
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

constexpr uint32_t kNode = 3;
uint64_t SerialOf(int thread) { return (uint64_t{7} << 19) | (200 + thread); }

// What a call made outside the leaf lock does: it takes the lock itself
// through the transformers' tables, dead reckoning's settings and the
// source table, so a caller still holding the lock deadlocks.
void ReachTheLeafTables(int thread) {
  TransformSample::getCustomChannels(SerialOf(thread));
  pdr::GetSettings(Name(L"pdr", thread), 0);
  SourceRegistry::Has(SourceRegistry::Kind::Conversion, Name(L"source", thread));
}

// The transformers' port list: every thread's port is a USB one, and asking
// reaches the leaf tables.
class ReachingPorts : public PortList {
public:
  explicit ReachingPorts(int threads) {
    for (int t = 0; t < threads; ++t) usb[Name(L"tty", t)] = L"USB Serial Port";
  }
  PortMap ListComPorts(bool usbAndSerial) const override {
    ReachTheLeafTables(0);
    return usbAndSerial ? usb : PortMap();
  }

private:
  PortMap usb;
};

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

// The tables that joined the leaf lock: a port list is asked, and a link
// row called, with the leaf lock released (each reaches the tables itself);
// custom channels, a channel map built from them and dead reckoning's
// settings hold what each thread entered.
TEST(ContextLeafConcurrent, CustomChannelsPortListsLinkRowsAndStepSettingsAtOnce) {
  test::IoThreadsGuard threads;
  const test::Watchdog watchdog("the transformers' tables and the link rows from many threads");
  constexpr int kThreads = 4;
  std::atomic<int> wrong{0};
  std::atomic<int> rowsCalled{0};
  // The context's own row: called under the connection lock, never the
  // leaf lock.
  ConnectionHandler::LinkFactory tableRow = ConnectionHandler::SetLink(
      ConnectionType::External, [&rowsCalled](const ConnectionSettings& settings) {
        ReachTheLeafTables(static_cast<int>(settings.GetName().size() % kThreads));
        ++rowsCalled;
        return std::shared_ptr<QDPConnection>();
      });
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      const uint64_t serialNr = SerialOf(t);
      TransformSample transformer(Name(L"tty", t), SourceKind::Serial);
      transformer.setSerialNr(kNode, [serialNr] {
        ServiceResponseGetSerialNr reply;
        reply.serialNr = serialNr;
        return reply;
      }());
      for (int i = 0; i < kRounds; ++i) {
        const auto channel = static_cast<int32_t>(i % 200);
        Channel layout(16, 1);
        layout.modulo = static_cast<uint32_t>(i + 1);
        TransformSample::addCustomChannel(serialNr, channel, layout);
        const ChannelMap custom = TransformSample::getCustomChannels(serialNr);
        const auto entered = custom.find(static_cast<uint32_t>(channel));
        if (entered == custom.end() || entered->second.modulo != layout.modulo) ++wrong;
        const auto map = transformer.getChannelMap(kNode);
        if (map->count(static_cast<uint32_t>(channel)) == 0) ++wrong;

        // A node's kind is kept once known: a new source asks the list.
        TransformSample::setPortList(std::make_shared<ReachingPorts>(kThreads));
        TransformSample asking(Name(L"tty", t), SourceKind::Serial);
        asking.setRouted(kNode, false);
        if (asking.getDeviceInfo(kNode).GetConnectionType() != DeviceConnection::Serial) ++wrong;

        pdr::PDRSettings settings;
        settings.threshLow = t * 1000 + i;
        pdr::SetSettings(settings, Name(L"pdr", t), 0);
        if (pdr::GetSettings(Name(L"pdr", t), 0).threshLow != settings.threshLow) ++wrong;

        if (ConnectionHandler::AddConnection(
                ConnectionSettings(Name(L"row", t), ConnectionType::External))) {
          ++wrong;
        }
        TransformSample::removeCustomChannel(serialNr, channel);
      }
      TransformSample::removeCustomChannel(serialNr, -1);
      if (!TransformSample::getCustomChannels(serialNr).empty()) ++wrong;
    });
  }
  for (auto& worker : workers) worker.join();
  ConnectionHandler::SetLink(ConnectionType::External, std::move(tableRow));
  TransformSample::setPortList(nullptr);
  for (int t = 0; t < kThreads; ++t) pdr::SetSettings(pdr::PDRSettings(), Name(L"pdr", t), 0);

  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(rowsCalled.load(), kThreads * kRounds);
}

// Counts the replays it hears open, per port; each status it hears (on
// "Listen") reaches the replay registry and the other leaf tables.
class OpeningCounter : public StreamListener {
public:
  void StatusUpdate(const std::wstring& port, bool open, const std::wstring&) const override {
    LogReader::GetProgress(port);
    LogReader::Find(port, true);
    ReachTheLeafTables(0);
    if (!open) return;
    std::lock_guard<std::mutex> lock(mutex_);
    ++opened_[port];
  }
  std::map<std::wstring, int> Opened() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return opened_;
  }

private:
  mutable std::mutex mutex_;
  mutable std::map<std::wstring, int> opened_;
};

// Replays made, updated, listened to and removed from many threads at once:
// a reader is made with the registry's lock released (its making asks for
// its loop and enters its buffers and its source), yet one name updated by
// every thread at once gets one reader, and each thread finds its own replay
// with the listener it added.
TEST(ContextLeafConcurrent, ReplaysMadeListenedToAndRemovedFromManyThreads) {
  test::IoThreadsGuard threads;
  const test::TempDir dir;
  const test::Watchdog watchdog("the replay registry from many threads");
  constexpr int kThreads = 4;
  constexpr int kReplayRounds = 40;
  const std::wstring shared = dir.File("shared.csv");
  test::WriteText(shared, test::CsvRows(2));
  auto counter = std::make_shared<OpeningCounter>();
  LogReader::AddListener(counter, L"");
  std::atomic<int> wrong{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      const std::wstring own = dir.File("own" + std::to_string(t) + ".csv");
      test::WriteText(own, test::CsvRows(2));
      auto listener = std::make_shared<Quiet>();
      for (int i = 0; i < kReplayRounds; ++i) {
        if (!LogReader::Update(test::Synchronous(shared))) ++wrong;
        // Waiting for the name: the replay made next takes it.
        LogReader::AddListener(listener, own);
        if (!LogReader::Update(test::Synchronous(own))) ++wrong;
        if (!LogReader::Find(own, false)) ++wrong;
        size_t samples = 0;
        for (const auto& [node, read] : LogReader::GetSamples(own, 10)) samples += read.size();
        if (samples != 2) ++wrong;
        LogReader::RemoveListener(listener, own);
        LogReader::Remove(own);
        if (LogReader::Find(own, false)) ++wrong;
      }
    });
  }
  for (auto& worker : workers) worker.join();
  test::DrainLoop(AsyncThread::Listen);
  const std::map<std::wstring, int> opened = counter->Opened();
  LogReader::RemoveListener(counter, L"");
  LogReader::RemoveAll();
  test::DrainLoop(AsyncThread::Listen);

  EXPECT_EQ(wrong.load(), 0);
  // Never removed, so made once.
  const auto sharedOpened = opened.find(LogReader::PortName(shared));
  ASSERT_NE(sharedOpened, opened.end());
  EXPECT_EQ(sharedOpened->second, 1);
  for (int t = 0; t < kThreads; ++t) {
    const auto own = opened.find(LogReader::PortName(dir.File("own" + std::to_string(t) + ".csv")));
    ASSERT_NE(own, opened.end());
    EXPECT_EQ(own->second, kReplayRounds);
  }
}

}  // namespace context_leaf_concurrent_test
}  // namespace velmora
