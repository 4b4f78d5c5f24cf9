// The shutdown with a node streaming over the external pipe when one of its
// steps fails: whatever fails, no connection stays registered, the failure
// is logged with its message, and the process is left with the threads it
// had before the library started its own (every I/O thread joined).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "dll/Velmora.h"
#include "dll/VelmoraReplay.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/ExternalConnHandler.h"
#include "io/FlashAPI.h"
#include "io/logger/ReplayTestSupport.h"
#include "support/ConnectionKit.h"
#include "support/LogCapture.h"
#include "support/ProcessThreads.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

namespace velmora {
namespace destruct_concurrent_test {

constexpr uint32_t kNode = 5;
const std::wstring kPort = L"pipe";

// What an interrupted wait throws: no std::exception, and no message.
struct Interrupted {};

enum class Fault {
  CloseFails,           // every close for good fails once the link is closed
  CloseInterrupted,     // the first close for good is interrupted once it closed
  ConnectionStepsFail,  // both connection steps fail before doing anything
};

// The external pipe link, whose close for good fails as `fault` says after
// it has done its work (as a channel whose close reports an error after
// releasing it does).
class FailingCloseLink : public ExternalConnHandler {
public:
  FailingCloseLink(const ConnectionSettings& settings, Fault f)
      : ExternalConnHandler(settings), fault(f) {}
  void Disconnect(bool notify) override {
    ExternalConnHandler::Disconnect(notify);
    if (!owner().IsClosing()) return;
    if (fault == Fault::CloseFails) throw std::runtime_error("close failed: input/output error");
    if (fault == Fault::CloseInterrupted && !interrupted.exchange(true)) throw Interrupted{};
  }

private:
  const Fault fault;
  std::atomic<bool> interrupted{false};
};

// The threads of the process before the library starts any (earlier tests'
// I/O threads end here). ThreadSanitizer's runtime starts a thread of its own
// with the first thread of the process and keeps it: one thread started and
// joined here puts it among the threads counted before.
size_t ThreadsBeforeTheLibrary() {
  AsyncThread::StopAllIOContexts();
  AsyncThread::DestroyAll();
  std::thread([] {}).join();
  return test::ThreadNames().size();
}

// A node of the simulated gateway streaming over the external pipe link,
// heard by a listener of its port.
struct StreamingNode {
  std::shared_ptr<test::SimulatedGateway> gateway = std::make_shared<test::SimulatedGateway>();
  std::shared_ptr<test::RecordingListener> listener = std::make_shared<test::RecordingListener>();
};

void StartStreaming(StreamingNode& node) {
  node.gateway->AddNode(test::SimulatedNodeSpec(kNode));
  ConnectionAddListener(node.listener, kPort);
  ASSERT_TRUE(ConnectionUpdate(test::PipeSettings(kPort, node.gateway)));
  node.gateway->Attach(ConnectionHandler::GetSettings(kPort).Link<ExternalConnSettings>().reader);
  node.gateway->StreamSamples(kNode, 0, 4, 1000);
}

struct Case {
  const char* name;
  Fault fault;
  std::vector<std::string> logged;  // lines the log holds afterwards
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const std::vector<Case> kCases = {
    {"a link whose close fails",
     Fault::CloseFails,
     {"RemoveAll: closing pipe error=close failed: input/output error",
      "closing pipe error=close failed: input/output error"}},
    {"a link whose close is interrupted",
     Fault::CloseInterrupted,
     {"RemoveAll: closing pipe error=unknown exception"}},
    {"connection steps that fail",
     Fault::ConnectionStepsFail,
     {"exception terminating ConnectionHandler listeners: listener lists broken",
      "exception terminating ConnectionHandler: registry broken"}},
};

class DestructConcurrent : public ::testing::TestWithParam<Case> {
protected:
  void TearDown() override {
    internal::SetDestructStepsEdit(nullptr);
    FlashAPI::ResetShutdown();  // a shutdown closes flash transfers for good
    ConnectionHandler::SetLink(ConnectionType::External, std::move(externalRow));
    AsyncThread::StopAllIOContexts();
    AsyncThread::DestroyAll();
  }

  test::LogCapture log{1};
  ConnectionHandler::LinkFactory externalRow;
};

TEST_P(DestructConcurrent, LeavesNoConnectionAndNoThreadOfTheLibrary) {
  const Case& c = GetParam();
  const size_t before = ThreadsBeforeTheLibrary();

  const Fault fault = c.fault;
  externalRow = ConnectionHandler::SetLink(
      ConnectionType::External, [fault](const ConnectionSettings& settings) {
        return ConnectionHandler::StartConnection(
            std::make_unique<FailingCloseLink>(settings, fault));
      });
  if (fault == Fault::ConnectionStepsFail) {
    internal::SetDestructStepsEdit([](std::vector<internal::DestructStep>& steps) {
      for (auto& step : steps) {
        if (step.failureMessage == "exception terminating ConnectionHandler listeners: ") {
          step.action = [](bool&) { throw std::runtime_error("listener lists broken"); };
        } else if (step.failureMessage == "exception terminating ConnectionHandler: ") {
          step.action = [](bool&) { throw std::runtime_error("registry broken"); };
        }
      }
    });
  }

  StreamingNode node;
  ASSERT_NO_FATAL_FAILURE(StartStreaming(node));
  // The link has opened (its node's validation runs) and the node's samples
  // reach the listener: the link and every I/O thread it uses are busy when
  // the shutdown comes.
  ASSERT_TRUE(node.listener->WaitForCount(test::RecordingListener::Kind::Status, 1));
  ASSERT_TRUE(node.listener->WaitForCount(test::RecordingListener::Kind::Decoded, 20));

  {
    const test::Watchdog watchdog(std::string("Destruct with ") + c.name);
    velmora::Destruct();
  }
  node.gateway->Stop();

  EXPECT_TRUE(test::ThreadsFallTo(before)) << testing::PrintToString(test::ThreadNames()) << ", "
                                           << before << " before the library started";
  EXPECT_TRUE(log.Contains("destruction type=Listen")) << "the I/O threads were not joined";
  EXPECT_FALSE(ConnectionHandler::HasConnection(kPort));
  EXPECT_TRUE(ConnectionHandler::ClosingPorts().empty());
  for (const auto& line : c.logged) EXPECT_TRUE(log.Contains(line)) << line;
  ConnectionRemoveListener(node.listener, kPort);
}

INSTANTIATE_TEST_SUITE_P(Faults, DestructConcurrent, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           bool upper = true;
                           for (const char ch : std::string(info.param.name)) {
                             if (ch == ' ') {
                               upper = true;
                             } else {
                               name += upper ? static_cast<char>(std::toupper(ch)) : ch;
                               upper = false;
                             }
                           }
                           return name;
                         });

// A replay running and a node streaming when every step that empties a
// registry of the library's context fails: ending the context stops and
// destroys the replay before the thread its timer runs on goes, closes the
// link, and joins every thread.
class DestructConcurrentSteps : public ::testing::Test {
protected:
  void TearDown() override {
    internal::SetDestructStepsEdit(nullptr);
    FlashAPI::ResetShutdown();
    AsyncThread::StopAllIOContexts();
    AsyncThread::DestroyAll();
  }

  test::LogCapture log{2};
  test::TempDir dir;
};

TEST_F(DestructConcurrentSteps, WhatTheFailedStepsLeftGoesBeforeTheThreads) {
  const size_t before = ThreadsBeforeTheLibrary();
  const std::vector<std::string> broken = {
      "exception terminating LogReader: ", "exception terminating ConnectionHandler listeners: ",
      "exception terminating ConnectionHandler: ", "exception cleaning DataBuffer: "};
  internal::SetDestructStepsEdit([&broken](std::vector<internal::DestructStep>& steps) {
    for (auto& step : steps) {
      if (std::find(broken.begin(), broken.end(), step.failureMessage) != broken.end()) {
        step.action = [](bool&) { throw std::runtime_error("registry broken"); };
      }
    }
  });

  StreamingNode node;
  ASSERT_NO_FATAL_FAILURE(StartStreaming(node));
  ASSERT_TRUE(node.listener->WaitForCount(test::RecordingListener::Kind::Decoded, 20));
  const std::wstring replayed = dir.File("paced.csv");
  test::WriteText(replayed, test::CsvRows(20000));
  auto replay = std::make_shared<test::ReplayListener>();
  ReplayAddListener(replay, L"");
  ASSERT_TRUE(ReplayUpdate(test::Paced(replayed, 1)));
  ASSERT_TRUE(ReplayIsActive(replayed));

  {
    const test::Watchdog watchdog("Destruct with the registries' steps failing");
    velmora::Destruct();
  }
  node.gateway->Stop();

  for (const auto& message : broken) {
    EXPECT_TRUE(log.Contains(message + "registry broken")) << message;
  }
  EXPECT_TRUE(test::ThreadsFallTo(before)) << testing::PrintToString(test::ThreadNames());
  // The reader's end, then the end of the thread its timer ran on.
  size_t readerGone = 0, replayThreadGone = 0, line = 0;
  for (const auto& site : log.Sites()) {
    ++line;
    if (site.message.rfind("Destructed with logfile=", 0) == 0) readerGone = line;
    if (site.message == "destruction type=Replay") replayThreadGone = line;
  }
  EXPECT_NE(readerGone, 0u) << "the replay was never destroyed";
  EXPECT_NE(replayThreadGone, 0u) << "the replay thread was not joined";
  EXPECT_LT(readerGone, replayThreadGone);
  EXPECT_FALSE(ConnectionHandler::HasConnection(kPort));
  EXPECT_TRUE(ConnectionHandler::ClosingPorts().empty());
  ConnectionRemoveListener(node.listener, kPort);
  ReplayRemoveListener(replay, L"");
}

}  // namespace destruct_concurrent_test
}  // namespace velmora
