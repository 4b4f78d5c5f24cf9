// Node control of a fill job against a simulated node over the external
// byte pipe: the job (never launched; its members are called here) reaches
// the node through the connection's transformer and a recording access that
// passes its commands on to the connection. The job's waits and the
// library's timers (among them node validation's re-read of a setting
// written to the node, by which the transformer learns the node took it)
// run on manual clocks that the test moves together, while the node answers
// in real time.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "data/BinaryFiller.h"
#include "data/TransformSample.h"
#include "data/command/FlashCommands.h"
#include "data/command/LoggingCommands.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/QDPConnection.h"
#include "support/ConnectionKit.h"
#include "support/FillTestAccess.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/PipeNodeKit.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

namespace velmora {
namespace binary_filler_node_control_test {

using test::FillTestAccess;
using test::RecordingListener;
using test::SimulatedGateway;
using namespace std::chrono_literals;

constexpr uint32_t kNode = 5;

class BinaryFillerNodeControl : public ::testing::Test {
protected:
  void SetUp() override {
    ConnectionHandler::AddListener(L"", listener);
    test::SimulatedNodeSpec spec(kNode);
    spec.config = SimulatedGateway::DefaultConfig();  // transmitting
    gateway->AddNode(spec);
    ASSERT_TRUE(ConnectionHandler::AddConnection(test::PipeSettings(port, gateway)));
    clock.Advance(QDPConnection::kOpenDelay);
    ASSERT_TRUE(test::AttachGateway(port, *gateway, *listener, {kNode}));
    // The node's logging state, which its identification asks for, is in.
    ASSERT_TRUE(listener->WaitFor([&](const RecordingListener::Events& events) {
      return std::any_of(events.begin(), events.end(), [&](const auto& e) {
        return e.kind == RecordingListener::Kind::Decoded && e.port == port && e.node == kNode &&
               e.commands && std::any_of(e.commands->begin(), e.commands->end(), [](const auto& c) {
                 return c.GetGroup() == VelmoraCommandGroups::Logging &&
                        c.GetType() == LoggingState;
               });
      });
    }));
    test::DrainIoThread(AsyncThread::Listen);
    transformer = ConnectionHandler::getTransformer(port);
    ASSERT_TRUE(transformer);
    access->SetTransformer(port, transformer);
    // Commands reach the node unless the test loses them.
    access->OnSend([this](const FillTestAccess::Sent& sent) {
      if (lose.load() > 0) {
        --lose;
        return;
      }
      ConnectionHandler::WriteCommand(sent.port, sent.commands, sent.node);
    });
    job = std::make_shared<BinaryFiller>(dir.File("trial.vmlog"), port);
    job->nodeStates[kNode].target.port = port;
    job->nodeStates[kNode].name = L"5";
  }
  void TearDown() override {
    // The connection's transformer goes with the connection: nothing of the
    // test may hold it when the registry closes the link.
    job.reset();
    access->SetTransformer(port, nullptr);
    access->SetTransformer(L"radio", nullptr);
    transformer.reset();
    ConnectionHandler::RemoveListener(L"", listener);
    BinaryFiller::SetMaxFlashDiff(60);
  }

  // Runs `step` on a thread of its own and moves the manual clock on in
  // 100 ms steps until it returns, each step only while the step's thread
  // sleeps on the clock: moved while that thread works (a slow machine, a
  // sanitizer), the time would run past a whole wait of the step's before
  // it looked once, and the step would try again where the node had
  // answered. The 5 ms of real time between steps let the node answer.
  void Drive(const std::function<void()>& step) {
    test::Watchdog watchdog("a node-control step");
    auto done = std::async(std::launch::async, step);
    while (done.wait_for(5ms) != std::future_status::ready) {
      if (!clock.Asleep().empty()) clock.Advance(100ms, 100ms);
    }
    done.get();
  }
  std::vector<VelmoraConfig> TransmitWrites() const {
    std::vector<VelmoraConfig> out;
    const auto s = gateway->Snapshot();
    const auto it = s.configsWritten.find(kNode);
    if (it == s.configsWritten.end()) return out;
    for (const auto& set : it->second) {
      if (set.HasConfig(ConfigType::GlobalSamplingConfig)) out.push_back(set);
    }
    return out;
  }
  size_t NodeCommands(VelmoraCommandGroups group, uint32_t type) const {
    const auto s = gateway->Snapshot();
    const auto it = s.commands.find(kNode);
    if (it == s.commands.end()) return 0;
    return static_cast<size_t>(std::count_if(it->second.begin(), it->second.end(), [&](auto& c) {
      return c.GetGroup() == group && c.GetType() == type && !c.GetIsResponse();
    }));
  }
  size_t Sent(VelmoraCommandGroups group, uint32_t type) const {
    size_t n = 0;
    for (const auto& s : access->SentCommands()) {
      n += s.commands.GetGroup() == group && s.commands.GetType() == type;
    }
    return n;
  }
  // The node's listing as its FlashListEx response gives it.
  void List(const std::vector<std::pair<std::wstring, uint32_t>>& files) {
    std::vector<uint8_t> payload{0};
    for (const auto& [name, created] : files) {
      for (uint32_t v : {created, created + 1, created + 2, 100u}) {
        for (int shift = 24; shift >= 0; shift -= 8) payload.push_back(uint8_t(v >> shift));
      }
      for (wchar_t c : name) payload.push_back(static_cast<uint8_t>(c));
      payload.push_back(0);
    }
    payload.push_back(0);
    transformer->addFlashFiles(
        kNode, FlashListExResponse(payload.data(), static_cast<uint32_t>(payload.size())));
  }

  test::IoThreadsGuard threads;
  test::LogCapture quiet{-3};
  test::TempDir dir;
  const std::wstring port = L"fill-node-control";
  std::shared_ptr<FillTestAccess> access = std::make_shared<FillTestAccess>();
  test::FillAccessScope accessScope{access};
  std::atomic<int> lose{0};  // commands of the access still to be lost
  std::shared_ptr<SimulatedGateway> gateway = std::make_shared<SimulatedGateway>();
  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
  test::RegistryGuard registry;
  // Declared after the registry guard, so the links close on the steady
  // clock again.
  test::ManualClock clock;
  std::shared_ptr<TransformSample> transformer;
  std::shared_ptr<BinaryFiller> job;
};

TEST_F(BinaryFillerNodeControl, TransmissionIsSwitchedOffOnceAndBackOnAtTheEnd) {
  ASSERT_TRUE(transformer->isTransmitEnabled(kNode));
  Drive([&] { job->DisableTransmit(kNode); });
  EXPECT_FALSE(transformer->isTransmitEnabled(kNode));
  EXPECT_TRUE(job->nodeStates[kNode].transmitWasOn);
  EXPECT_TRUE(job->nodeStates[kNode].transmitHandled);
  const size_t offWrites = TransmitWrites().size();
  EXPECT_GE(offWrites, 1u);
  for (const auto& set : TransmitWrites()) {
    EXPECT_FALSE(set.GetGlobalSamplingConfig().transmitEnable);
  }
  // Once per job: a second call sends nothing.
  Drive([&] { job->DisableTransmit(kNode); });
  EXPECT_EQ(TransmitWrites().size(), offWrites);

  Drive([&] { job->ReEnableTransmit(); });
  EXPECT_TRUE(transformer->isTransmitEnabled(kNode));
  ASSERT_GT(TransmitWrites().size(), offWrites);
  EXPECT_TRUE(TransmitWrites().back().GetGlobalSamplingConfig().transmitEnable);
  EXPECT_TRUE(job->fillThreads.empty());
}

TEST_F(BinaryFillerNodeControl, ANodeThatWasNotTransmittingIsNotSwitchedOn) {
  Drive([&] { job->DisableTransmit(kNode); });
  ASSERT_FALSE(transformer->isTransmitEnabled(kNode));
  job->nodeStates[kNode].transmitWasOn = false;
  const size_t writes = TransmitWrites().size();
  Drive([&] { job->ReEnableTransmit(); });
  EXPECT_EQ(TransmitWrites().size(), writes);
  EXPECT_FALSE(transformer->isTransmitEnabled(kNode));
}

TEST_F(BinaryFillerNodeControl, LoggingIsStoppedWithRetriesAndReported) {
  struct Row {
    const char* what;
    int lost;
    size_t sent;
    std::wstring end;
  } rows[] = {
      {"the first stop is lost", 1, 2, L"Logging stopped on Node 5."},
      {"every stop is lost", 5, 5, L"Unable to stop logging on Node 5."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    transformer->setLogging(kNode, true);  // as the node's state reply said
    const size_t sentBefore = Sent(VelmoraCommandGroups::Logging, LoggingStop);
    const size_t reportsBefore = access->Reports().size();
    lose.store(row.lost);
    Drive([&] { job->StopLogging(kNode); });
    // A slow reply may cost a further attempt; a lost one always does.
    const size_t sent = Sent(VelmoraCommandGroups::Logging, LoggingStop) - sentBefore;
    EXPECT_GE(sent, row.sent);
    EXPECT_LE(sent, 5u);
    const auto reports = access->Reports();
    ASSERT_EQ(reports.size() - reportsBefore, 2u);
    EXPECT_EQ(reports[reportsBefore].text, L"Stopping logging on Node 5...");
    EXPECT_EQ(reports[reportsBefore].node, kNode);
    EXPECT_EQ(reports.back().text, row.end);
  }
  EXPECT_GE(NodeCommands(VelmoraCommandGroups::Logging, LoggingStop), 1u);
  // A node that does not log gets nothing and no report.
  transformer->setLogging(kNode, false);
  const size_t sent = access->SentCommands().size();
  const size_t reports = access->Reports().size();
  Drive([&] { job->StopLogging(kNode); });
  EXPECT_EQ(access->SentCommands().size(), sent);
  EXPECT_EQ(access->Reports().size(), reports);
}

TEST_F(BinaryFillerNodeControl, TheListingIsAskedFromTwiceTheAllowedDifferenceBeforeTheLog) {
  struct Row {
    int64_t startTime;
    uint32_t fromTime;
  } rows[] = {
      {1'700'000'000, 1'700'000'000 - 120},
      {120, 0},  // not greater than twice the difference: the whole listing
      {0, 0},
  };
  // The node answers the listing with one file 10 s after the log began.
  access->OnSend([&](const FillTestAccess::Sent& sent) {
    ConnectionHandler::WriteCommand(sent.port, sent.commands, sent.node);
    const auto listing = std::dynamic_pointer_cast<FlashListExRequest>(sent.commands.GetCommand());
    if (listing) {
      List({{L"REC.LOG", static_cast<uint32_t>(job->startTime + 10)}});
    }
  });
  for (const auto& row : rows) {
    SCOPED_TRACE(row.startTime);
    job->startTime = row.startTime;
    transformer->clearFlashFiles(kNode);
    const size_t before = access->SentCommands().size();
    Drive([&] { job->DetermineRemoteFile(kNode); });
    const auto sent = access->SentCommands();
    ASSERT_EQ(sent.size() - before, 3u);
    EXPECT_EQ(sent[before].commands.GetGroup(), VelmoraCommandGroups::Logging);
    EXPECT_EQ(sent[before].commands.GetType(), uint32_t{LoggingClose});
    EXPECT_EQ(sent[before + 1].commands.GetGroup(), VelmoraCommandGroups::Flash);
    EXPECT_EQ(sent[before + 1].commands.GetType(), uint32_t{FlashClose});
    const auto listing =
        std::dynamic_pointer_cast<FlashListExRequest>(sent[before + 2].commands.GetCommand());
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->fromTime, row.fromTime);
    EXPECT_EQ(job->nodeStates[kNode].target.remoteFile, L"REC.LOG");
    EXPECT_EQ(access->Reports().back().text, L"Remote file for Node 5: REC.LOG");
  }
  EXPECT_GE(NodeCommands(VelmoraCommandGroups::Flash, FlashListEx), 3u);
}

TEST_F(BinaryFillerNodeControl, TheFlashLogNearestTheLogWithinTheAllowedDifferenceIsTaken) {
  job->startTime = 1'700'000'000;
  List({{L"NEAR.LOG", 1'700'000'020}, {L"FAR.LOG", 1'699'999'950}, {L"DATA.BIN", 1'700'000'001}});
  struct Row {
    uint32_t maxFlashDiff;
    std::wstring found;
  } rows[] = {{60, L"NEAR.LOG"}, {15, L""}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.maxFlashDiff);
    BinaryFiller::SetMaxFlashDiff(row.maxFlashDiff);
    bool pending = false;
    EXPECT_EQ(job->CheckRemoteFile(kNode, pending), !row.found.empty());
    EXPECT_TRUE(pending);  // listed within the last second
    EXPECT_EQ(job->nodeStates[kNode].target.remoteFile, row.found);
  }
}

TEST_F(BinaryFillerNodeControl, WithoutAConnectionNothingIsTouched) {
  job->nodeStates[kNode].target.port = L"no such port";
  transformer->setLogging(kNode, true);
  Drive([&] {
    job->DisableTransmit(kNode);
    job->StopLogging(kNode);
    job->DetermineRemoteFile(kNode);
    job->EnableTransmit(kNode);
  });
  bool pending = true;
  EXPECT_FALSE(job->CheckRemoteFile(kNode, pending));
  EXPECT_TRUE(access->SentCommands().empty());
  EXPECT_TRUE(access->Reports().empty());
  EXPECT_FALSE(job->nodeStates[kNode].transmitHandled);
  EXPECT_TRUE(transformer->isTransmitEnabled(kNode));
}

// The slots of the gateway: the last gateway among the port's nodes, else
// node 0xFFFF; without a radio record there nothing is sent.
TEST_F(BinaryFillerNodeControl, SlotsChangeOnlyWhereARadioRecordIsStored) {
  auto other = std::make_shared<TransformSample>(L"radio", SourceKind::File);
  access->SetTransformer(L"radio", other);
  auto radioJob = std::make_shared<BinaryFiller>(dir.File("radio.vmlog"), L"radio");
  uint8_t previous = 0;
  radioJob->ChangeSlots(5, previous, false);
  EXPECT_EQ(previous, 0);
  EXPECT_TRUE(access->Reports().empty());

  auto radio = std::make_shared<RadioConfig>();
  radio->nSlots = 12;
  auto set = std::make_shared<VelmoraConfig>();
  set->AddConfig(radio);
  other->addConfig(0xFFFF, set);
  Drive([&] { radioJob->ChangeSlots(5, previous, true); });
  EXPECT_EQ(previous, 12);
  EXPECT_EQ(access->Texts(1), std::vector<std::wstring>{L"Changing slots to 5."});
}

}  // namespace binary_filler_node_control_test
}  // namespace velmora
