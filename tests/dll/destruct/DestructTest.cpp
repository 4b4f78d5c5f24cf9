// The library's shutdown on its real threads. Destruct empties process-wide
// registries and stops the I/O threads, so these tests have a program of
// their own; each test leaves the library usable again (registries and I/O
// threads come back on first use).

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "calc/Calibrate.h"
#include "data/BinaryConverter.h"
#include "data/DataBuffer.h"
#include "dll/Velmora.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/FlashAPI.h"
#include "io/logger/VmlogWriter.h"
#include "io/network/SocketConnection.h"
#include "support/ConnectionKit.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/ProcessThreads.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"
#include "support/TempDir.h"

namespace velmora {
namespace destruct_test {

constexpr uint32_t kNode = 5;

// Guarded steps, in the order they run, by the text their failure is logged
// with.
const std::vector<std::string> kGuardedOrder = {
    "exception terminating FFTHandler: ",
    "exception terminating BinaryFiller: ",
    "exception terminating BinaryConverter: ",
    "exception terminating BinaryMerge: ",
    "exception terminating DownloadAPI: ",
    "exception terminating LogReader: ",
    "exception terminating SocketHandler: ",
    "exception terminating Calibrate: ",
    "exception terminating RRPHandler: ",
    "exception terminating PDR: ",
    "exception terminating ConnectionHandler listeners: ",
    "exception terminating ConnectionHandler: ",
    "exception cleaning DataBuffer: "};

bool ThreadsReleased(const test::LogCapture& log) { return log.Contains("destruction type="); }

class Destruct : public ::testing::Test {
protected:
  void TearDown() override {
    internal::SetDestructStepsEdit(nullptr);
    FlashAPI::ResetShutdown();  // a shutdown closes flash transfers for good
  }

  void Open(const std::wstring& name, const std::shared_ptr<test::SimulatedGateway>& gw) {
    ASSERT_TRUE(ConnectionUpdate(test::PipeSettings(name, gw)));
    gw->Attach(ConnectionHandler::GetSettings(name).Link<ExternalConnSettings>().reader);
  }

  std::wstring EmptyLog(const std::string& name) {
    const std::wstring path = dir.File(name);
    test::WriteFileBytes(path, {'V', 'M', 'L', 'O', 'G'});
    return path;
  }

  test::IoThreadsGuard threads;
  test::LogCapture log{2};
  test::TempDir dir;
  test::RegistryGuard registry;
};

TEST_F(Destruct, EmptiesEveryRegistryAndJoinsTheThreads) {
  auto gateway = std::make_shared<test::SimulatedGateway>();
  gateway->AddNode(test::SimulatedNodeSpec(kNode));
  Open(L"pipe", gateway);
  DataBuffer::Receive(L"pipe", kNode, Sample{});
  ASSERT_TRUE(DownloadFlashStart(L"pipe", kNode, L"LOG1.BIN", LogWriterSettings{}));
  const std::wstring replayed = EmptyLog("replayed.vmlog");
  ASSERT_TRUE(ReplayUpdate(LogReaderSettings(replayed, 1000000, true, LogFileType::ByName)));
  ASSERT_TRUE(NetworkUpdateConnection(SocketSettings(L"", 0, MessageType::Text, 0), {}));
  ConvertFileSettings convert;
  convert.logWriterSettings.fileSettings.logfile = dir.File("converted.csv");
  std::wstring converted;
  ASSERT_TRUE(ConvertFileStart(replayed, convert, converted));
  const std::wstring filled = EmptyLog("filled.vmlog");
  ASSERT_TRUE(FillLossStart(filled, L"pipe"));

  velmora::Destruct();

  EXPECT_FALSE(ConnectionFind(L"pipe"));
  EXPECT_FALSE(BinaryConverter::Find(replayed));
  EXPECT_FALSE(FillLossIsActive(filled));
  EXPECT_TRUE(DownloadFlashGetActive(L"", 0).empty());
  EXPECT_FALSE(ReplayIsActive(replayed));
  EXPECT_EQ(ReplayGetProgress(replayed), 0u);
  EXPECT_FALSE(NetworkFindConnection(L"", 0));
  EXPECT_TRUE(DataGetSamples(L"pipe", kNode, 10, false).empty());
  EXPECT_TRUE(ThreadsReleased(log)) << "every connection closed in time: threads joined";
  for (const auto& message : kGuardedOrder) EXPECT_FALSE(log.Contains(message)) << message;

  // The library comes back on first use.
  auto again = std::make_shared<test::SimulatedGateway>();
  again->AddNode(test::SimulatedNodeSpec(kNode));
  Open(L"pipe", again);
  EXPECT_TRUE(ConnectionFind(L"pipe"));
  EXPECT_TRUE(ConnectionRemove(L"pipe"));
}

// Listeners registered before the shutdown and never removed, for all ports
// and waiting for a name, are forgotten by it: the next connection of that
// name calls only the listener registered afterwards.
TEST_F(Destruct, ListenersRegisteredBeforeGetNoCallsAfterwards) {
  auto allPorts = std::make_shared<test::RecordingListener>();
  auto waiting = std::make_shared<test::RecordingListener>();
  ConnectionAddListener(allPorts, L"");
  ConnectionAddListener(waiting, L"pipe");

  velmora::Destruct();

  auto after = std::make_shared<test::RecordingListener>();
  ConnectionAddListener(after, L"");
  auto gateway = std::make_shared<test::SimulatedGateway>();
  gateway->AddNode(test::SimulatedNodeSpec(kNode));
  Open(L"pipe", gateway);
  // The node answers its validation: status and decoded traffic reach the
  // listener registered now, and would have reached the earlier ones in
  // the same calls.
  ASSERT_TRUE(after->WaitForCount(test::RecordingListener::Kind::Status, 1));
  ASSERT_TRUE(after->WaitFor(
      [](const test::RecordingListener::Events& events) { return events.size() >= 3; }));
  test::DrainIoThread(AsyncThread::Listen);
  EXPECT_TRUE(allPorts->All().empty()) << allPorts->All().size() << " calls";
  EXPECT_TRUE(waiting->All().empty()) << waiting->All().size() << " calls";
  ConnectionRemoveListener(after, L"");
  EXPECT_TRUE(ConnectionRemove(L"pipe"));
}

// Every guarded step fails: each failure is logged with its own text, in
// order, under the shutdown's name, and the teardown still reaches the end
// (the I/O threads are joined: a failing connection step keeps the join).
// (No connection is open: one whose closing failed would outlive the I/O
// threads it runs on.)
TEST_F(Destruct, AFailingStepIsLoggedAndTheNextStepsStillRun) {
  AsyncThread::GetIOContext(AsyncThread::Listen);
  size_t guarded = 0;
  internal::SetDestructStepsEdit([&](std::vector<internal::DestructStep>& steps) {
    for (auto& step : steps) {
      if (step.failureMessage.empty()) continue;
      ++guarded;
      step.action = [n = guarded](bool&) {
        throw std::runtime_error("broken " + std::to_string(n));
      };
    }
  });

  velmora::Destruct();
  ASSERT_EQ(guarded, kGuardedOrder.size());

  std::vector<std::string> failures;
  for (const auto& site : log.Sites()) {
    if (site.message.rfind("exception ", 0) == 0) {
      EXPECT_EQ(site.function, "velmora::Destruct") << site.message;
      failures.push_back(site.message);
    }
  }
  ASSERT_EQ(failures.size(), kGuardedOrder.size());
  for (size_t i = 0; i < failures.size(); ++i) {
    EXPECT_EQ(failures[i], kGuardedOrder[i] + "broken " + std::to_string(i + 1));
  }
  EXPECT_TRUE(ThreadsReleased(log));
}

// One real step failing among real ones: the steps after it do their work.
TEST_F(Destruct, StepsAfterAFailingOneDoTheirWork) {
  auto gateway = std::make_shared<test::SimulatedGateway>();
  Open(L"pipe", gateway);
  const std::wstring replayed = EmptyLog("replayed.vmlog");
  ASSERT_TRUE(ReplayUpdate(LogReaderSettings(replayed, 1000000, true, LogFileType::ByName)));
  internal::SetDestructStepsEdit([](std::vector<internal::DestructStep>& steps) {
    for (auto& step : steps) {
      if (step.failureMessage == "exception terminating BinaryMerge: ") {
        step.action = [](bool&) { throw std::runtime_error("merge registry broken"); };
      }
    }
  });

  velmora::Destruct();

  EXPECT_TRUE(log.Contains("exception terminating BinaryMerge: merge registry broken"));
  EXPECT_FALSE(ReplayIsActive(replayed));
  EXPECT_FALSE(ConnectionFind(L"pipe"));
  EXPECT_TRUE(ThreadsReleased(log));
}

// Every step of a long job's or a registry's table fails while each holds
// work: a conversion and a flash download running, a forwarding server
// listening, a calibration entered. The context's end does what the failed
// steps left: the jobs stop and their threads are joined, the server stops,
// and the next context finds none of them.
TEST_F(Destruct, WhatTheFailedJobStepsLeftEndsWithTheContext) {
  const std::vector<std::string> broken = {
      "exception terminating FFTHandler: ",    "exception terminating BinaryConverter: ",
      "exception terminating BinaryMerge: ",   "exception terminating DownloadAPI: ",
      "exception terminating SocketHandler: ", "exception terminating Calibrate: ",
      "exception terminating RRPHandler: "};
  internal::SetDestructStepsEdit([&broken](std::vector<internal::DestructStep>& steps) {
    for (auto& step : steps) {
      if (std::find(broken.begin(), broken.end(), step.failureMessage) != broken.end()) {
        step.action = [](bool&) { throw std::runtime_error("registry broken"); };
      }
    }
  });
  auto gateway = std::make_shared<test::SimulatedGateway>();
  gateway->AddNode(test::SimulatedNodeSpec(kNode));
  Open(L"pipe", gateway);
  ASSERT_TRUE(DownloadFlashStart(L"pipe", kNode, L"LOG1.BIN", LogWriterSettings{}));
  const auto server = std::dynamic_pointer_cast<SocketConnection>(
      NetworkUpdateConnection(SocketSettings(L"", 0, MessageType::Text, 0), {}));
  ASSERT_TRUE(server);
  const std::wstring replayed = EmptyLog("converted.vmlog");
  ConvertFileSettings convert;
  convert.logWriterSettings.fileSettings.logfile = dir.File("converted.csv");
  std::wstring converted;
  ASSERT_TRUE(ConvertFileStart(replayed, convert, converted));
  const std::wstring calibrated = dir.File("calibrated.vmlog");
  const auto calibration = Calibrate::Update(
      CalibrationSettings(calibrated, 100, false, false, false, 2, 0.1, 50, 1, 1, 1));
  ASSERT_EQ(Calibrate::Find(calibrated), calibration);

  velmora::Destruct();

  for (const auto& message : broken) {
    EXPECT_TRUE(log.Contains(message + "registry broken")) << message;
  }
  EXPECT_TRUE(ThreadsReleased(log)) << "every connection closed in time: threads joined";
  EXPECT_TRUE(server->IsStopped()) << "stopped by the context's end, not only dropped";
  for (const char* job : {"Convert", "FlashWorker", "FlashDownload"}) {
    EXPECT_TRUE(test::ThreadGone(job)) << job;
  }
  EXPECT_TRUE(DownloadFlashGetActive(L"", 0).empty());
  EXPECT_FALSE(BinaryConverter::Find(replayed));
  EXPECT_FALSE(NetworkFindConnection(L"", 0));
  EXPECT_FALSE(Calibrate::Find(calibrated));
  EXPECT_FALSE(ConnectionFind(L"pipe"));
}

// A link that is still held when the connections close: the wait gives up
// after 2.5 s of the wait clock, the I/O loops are stopped, and the threads
// are not joined.
TEST_F(Destruct, ALinkThatDoesNotCloseInTimeLeavesTheThreadsUnjoined) {
  // RemoveAll's wait on the manual clock: each of its sleeps moves the time
  // to the sleep's end (100 ms per step, no wall time).
  test::ManualClock clock(test::ManualClock::FromSteadyNow{});
  clock.PassEachSleep();
  ASSERT_TRUE(
      ConnectionUpdate(test::PipeSettings(L"held", std::make_shared<test::SimulatedGateway>())));
  auto held = ConnectionHandler::GetConnection(L"held");
  ASSERT_TRUE(held);

  velmora::Destruct();

  EXPECT_TRUE(log.Contains("Disconnect destruct wait timeout"));
  EXPECT_TRUE(log.Contains("stopping IO on user request"));
  EXPECT_FALSE(ThreadsReleased(log));
  EXPECT_FALSE(ConnectionFind(L"held"));

  held.reset();
  log.Clear();
  AsyncThread::DestroyAll();  // what the process exit would have left
  EXPECT_TRUE(ThreadsReleased(log));
}

}  // namespace destruct_test
}  // namespace velmora
