// The nodes' flash and logging answers on their way to those who asked:
// received by a node connection's link, decoded, and handed by the
// connection's listener pass (on the "Listen" thread) to the subscribers of
// their group, in the order the node sent them; a subscriber that throws,
// one that leaves from its own call, and subscribers that come and go while
// messages arrive.

#include <gtest/gtest.h>

#include <boost/asio/post.hpp>

#include <atomic>
#include <future>
#include <latch>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "data/TransformSample.h"
#include "data/VelmoraCommands.h"
#include "io/AsyncThread.h"
#include "io/CommandAnswerListener.h"
#include "io/ExternalConnHandler.h"
#include "io/QDPConnection.h"
#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/SerialHeader.h"
#include "support/Bytes.h"
#include "support/ConnectionInput.h"
#include "support/ConnectionKit.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/RecordingListener.h"
#include "support/SampleMessages.h"

namespace velmora {
namespace command_answer_listener_test {

using Bytes = std::vector<uint8_t>;
using test::concat;
using test::Hex;
using test::RecordingListener;
using Kind = RecordingListener::Kind;

constexpr uint32_t kNode = 5;
const std::wstring kPort = L"COM-answers";

// Answers and requests as the node's messages carry them: (length, group
// byte with the response flag, type, result).
const Bytes kFlashCheckResponse = Hex("04 E2 02 01");
const Bytes kFlashCheckRequest = Hex("03 C2 02");
const Bytes kFlashCloseResponse = Hex("04 E2 08 01");
const Bytes kLoggingStartResponse = Hex("04 E3 01 01");
const Bytes kLoggingStartRequest = Hex("03 C3 01");
const Bytes kLoggingStopResponse = Hex("04 E3 02 01");

struct Recorded {
  std::wstring source;
  uint32_t node = 0;
  VelmoraCommandGroups group = VelmoraCommandGroups::None;
  uint32_t type = 0;
  std::thread::id thread;
};

// What one subscriber's route was handed, kept for the test's thread.
class Routed {
public:
  CommandAnswerListener::Route Route() {
    return [this](const std::wstring& source, uint32_t node, const VelmoraCommands& answer) {
      if (throwing.load()) throw std::runtime_error("flash handler failed");
      std::lock_guard<std::mutex> lock(mutex);
      seen.push_back(
          {source, node, answer.GetGroup(), answer.GetType(), std::this_thread::get_id()});
    };
  }
  std::vector<Recorded> Seen() const {
    std::lock_guard<std::mutex> lock(mutex);
    return seen;
  }
  std::atomic<bool> throwing{false};

private:
  mutable std::mutex mutex;
  std::vector<Recorded> seen;
};

// A connection of an external pipe whose first connect never comes (the
// timer clock stands still): only the frames a test reads reach it.
class CommandAnswers : public ::testing::Test {
protected:
  CommandAnswers() {
    link = test::MakeInputLink(kPort, std::make_shared<test::DroppingWriter>());
    reader = link->LinkAs<ExternalConnHandler>()->GetReader();
    // The node's samples decode: its identity and configuration are known.
    link->getTransformer()->setVersion(kNode,
                                       test::versionReply(ServiceHardwareTypeID::TarsynMini));
    link->getTransformer()->addConfig(kNode, test::motionNodeConfig(200));
    link->AddListener(others);
  }
  ~CommandAnswers() override { link->Close(false, false); }

  // One message of the node, as the link reads it.
  void Receive(const Bytes& payload) {
    auto headers = std::make_shared<HeaderMap>();
    (*headers)[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(kNode, 0, false);
    (*headers)[VelmoraProtocol::FEP] = std::make_shared<FrameEncapsulationHeader>(sn += 40);
    (*headers)[VelmoraProtocol::QDP] = std::make_shared<DataProtocolHeader>();
    reader->Read(SerialHeader::Create(headers, payload, 0, 4));
  }
  static Bytes Sample(int step) {
    return test::sampleMessage(test::motionChannels(), {test::motionSample(step, 3850)});
  }
  static std::thread::id ListenThread() {
    std::promise<std::thread::id> id;
    boost::asio::post(AsyncThread::GetIOContext(AsyncThread::Listen),
                      [&id] { id.set_value(std::this_thread::get_id()); });
    return id.get_future().get();
  }

  test::IoThreadsGuard threads;
  test::ManualClock clock;
  test::LogCapture log{0};
  std::shared_ptr<QDPConnection> link;
  std::shared_ptr<ExternalConnReader> reader;
  std::shared_ptr<RecordingListener> others = std::make_shared<RecordingListener>();
  uint32_t sn = 81;
};

TEST_F(CommandAnswers, FlashAndLoggingAnswersReachTheirSubscribersOnTheListenThread) {
  const Bytes payload = concat({kFlashCheckRequest, kLoggingStartResponse, kFlashCheckResponse,
                                kLoggingStartRequest, Sample(0)});
  // Without subscribers the answers are only kept in the message.
  Receive(payload);
  test::DrainIoThread(AsyncThread::Listen);
  ASSERT_EQ(others->Count(Kind::Decoded), 1u);
  EXPECT_EQ(others->Of(Kind::Decoded)[0].commands->size(), 4u);

  Routed flash;
  Routed logging;
  link->AddListener(
      std::make_shared<CommandAnswerListener>(VelmoraCommandGroups::Flash, flash.Route()));
  link->AddListener(
      std::make_shared<CommandAnswerListener>(VelmoraCommandGroups::Logging, logging.Route()));
  Receive(payload);
  test::DrainIoThread(AsyncThread::Listen);
  const std::thread::id listen = ListenThread();
  const auto flashSeen = flash.Seen();
  ASSERT_EQ(flashSeen.size(), 1u);  // the request is no answer
  EXPECT_EQ(flashSeen[0].source, kPort);
  EXPECT_EQ(flashSeen[0].node, kNode);
  EXPECT_EQ(flashSeen[0].group, VelmoraCommandGroups::Flash);
  EXPECT_EQ(flashSeen[0].type, 2u);
  EXPECT_EQ(flashSeen[0].thread, listen);
  const auto loggingSeen = logging.Seen();
  ASSERT_EQ(loggingSeen.size(), 1u);
  EXPECT_EQ(loggingSeen[0].group, VelmoraCommandGroups::Logging);
  EXPECT_EQ(loggingSeen[0].node, kNode);
  EXPECT_EQ(loggingSeen[0].thread, listen);
  // The other listeners get the whole message as before.
  ASSERT_EQ(others->Count(Kind::Decoded), 2u);
  EXPECT_EQ(others->Of(Kind::Decoded)[1].commands->size(), 4u);
  EXPECT_EQ(others->Of(Kind::Decoded)[1].samples->size(), 1u);

  // A subscriber that throws costs neither the other answer nor the samples.
  flash.throwing = true;
  Receive(payload);
  test::DrainIoThread(AsyncThread::Listen);
  EXPECT_EQ(logging.Seen().size(), 2u);
  ASSERT_EQ(others->Count(Kind::Decoded), 3u);
  EXPECT_EQ(others->Of(Kind::Decoded)[2].samples->size(), 1u);
  EXPECT_TRUE(log.Contains("command response not handled: flash handler failed"));
}

// The answers of a node reach a subscriber in the order the node sent them:
// within a message and from message to message, whatever else the messages
// carry.
TEST_F(CommandAnswers, AnswersArriveInTheOrderTheNodeSentThem) {
  Routed flash;
  link->AddListener(
      std::make_shared<CommandAnswerListener>(VelmoraCommandGroups::Flash, flash.Route()));
  const std::vector<Bytes> messages{
      concat({kFlashCheckResponse, kFlashCloseResponse, Sample(0)}),
      concat({kLoggingStopResponse, Sample(1)}),
      concat({Sample(2), kFlashCloseResponse}),
      concat({kFlashCheckResponse}),
  };
  for (int round = 0; round < 25; ++round) {
    for (const Bytes& m : messages) Receive(m);
  }
  test::DrainIoThread(AsyncThread::Listen);
  const auto seen = flash.Seen();
  ASSERT_EQ(seen.size(), 25u * 4);
  for (size_t i = 0; i < seen.size(); ++i) {
    const uint32_t expected = (i % 4 == 1 || i % 4 == 2) ? 8u : 2u;
    ASSERT_EQ(seen[i].type, expected) << "answer " << i;
  }
}

// A subscriber may leave its source from inside its own call: no lock of the
// listener pass is held while it runs, and it is not called again.
TEST_F(CommandAnswers, ASubscriberMayLeaveFromItsOwnCall) {
  int calls = 0;
  std::shared_ptr<CommandAnswerListener> self;
  self = std::make_shared<CommandAnswerListener>(
      VelmoraCommandGroups::Flash, [&](const std::wstring&, uint32_t, const VelmoraCommands&) {
        ++calls;
        link->RemoveListener(self);
      });
  link->AddListener(self);
  Receive(kFlashCheckResponse);
  Receive(kFlashCheckResponse);
  test::DrainIoThread(AsyncThread::Listen);
  EXPECT_EQ(calls, 1);  // the second answer found no subscriber
  EXPECT_EQ(others->Count(Kind::Decoded), 2u);
  self.reset();
}

// Subscribers added and removed on one thread while the link delivers
// answers on another: no subscriber is called once its removal has returned,
// and once the last one is in place the next answer reaches it.
TEST(CommandAnswersConcurrent, SubscribersComeAndGoWhileAnswersArrive) {
  test::IoThreadsGuard threads;
  test::ManualClock clock;
  auto link =
      test::MakeInputLink(L"COM-answers-concurrent", std::make_shared<test::DroppingWriter>());
  const auto reader = link->LinkAs<ExternalConnHandler>()->GetReader();
  const auto frame = [](uint32_t sn) {
    auto headers = std::make_shared<HeaderMap>();
    (*headers)[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(kNode, 0, false);
    (*headers)[VelmoraProtocol::FEP] = std::make_shared<FrameEncapsulationHeader>(sn);
    (*headers)[VelmoraProtocol::QDP] = std::make_shared<DataProtocolHeader>();
    return SerialHeader::Create(headers, kFlashCheckResponse, 0, 4);
  };
  struct Counting {
    std::atomic<int> calls{0};
    std::atomic<bool> removed{false};
    std::atomic<int> afterRemoval{0};
    std::shared_ptr<CommandAnswerListener> listener;
  };
  constexpr int kMessages = 400;
  constexpr int kSubscribers = 200;
  std::vector<std::unique_ptr<Counting>> subscribers;
  for (int i = 0; i <= kSubscribers; ++i) {
    auto c = std::make_unique<Counting>();
    Counting* raw = c.get();
    c->listener = std::make_shared<CommandAnswerListener>(
        VelmoraCommandGroups::Flash, [raw](const std::wstring&, uint32_t, const VelmoraCommands&) {
          raw->calls.fetch_add(1);
          if (raw->removed.load()) raw->afterRemoval.fetch_add(1);
        });
    subscribers.push_back(std::move(c));
  }
  std::latch start{1};
  std::thread node([&] {
    start.wait();
    for (uint32_t i = 0; i < kMessages; ++i) reader->Read(frame(81 + 40 * i));
  });
  start.count_down();
  for (int i = 0; i < kSubscribers; ++i) {
    Counting& c = *subscribers[i];
    link->AddListener(c.listener);
    link->RemoveListener(c.listener);
    c.removed = true;
  }
  node.join();
  test::DrainIoThread(AsyncThread::Listen);
  int total = 0;
  for (int i = 0; i < kSubscribers; ++i) {
    total += subscribers[i]->calls.load();
    EXPECT_EQ(subscribers[i]->afterRemoval.load(), 0) << i;
  }
  EXPECT_LE(total, kMessages);

  Counting& last = *subscribers.back();
  link->AddListener(last.listener);
  reader->Read(frame(81 + 40 * kMessages));
  test::DrainIoThread(AsyncThread::Listen);
  EXPECT_EQ(last.calls.load(), 1);
  link->Close(false, false);
}

}  // namespace command_answer_listener_test
}  // namespace velmora
