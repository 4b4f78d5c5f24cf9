/*
 * Drives a TransformListener as a link would and checks what reaches the TransformSample and its
 * node validator. Received batches, service responses and outgoing sets go in through the
 * listener; stored configurations, node state, log lines and the writes recorded by the fake link
 * are then inspected. The fixture binds the validator to that link and runs a manual clock, so its
 * requests can be counted and timed exactly. The validator tracks a node once something was
 * received from it, so several tests begin with that step.
 */
#include "data/TransformListener.h"

#include <gtest/gtest.h>

#include <chrono>

#include "data/NodeValidator.h"
#include "data/TransformSample.h"
#include "data/VelmoraCommands.h"
#include "data/command/FlashCommands.h"
#include "data/command/LoggingCommands.h"
#include "data/command/ServiceCommands.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "dll/ConnectionSettings.h"
#include "support/FakeNodeConnection.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"

namespace velmora {
namespace transform_listener_test {

using namespace std::chrono_literals;
using test::RecordedWrite;
using Group = VelmoraCommandGroups;
using H = ServiceHardwareTypeID;

constexpr uint32_t kNode = 5;
const std::wstring kPort = L"com7";

// Builds a version answer in which only the hardware type varies. It goes into bytes 4 to 7,
// highest byte first, so 0x01020304 would be stored as 1, 2, 3, 4.
ServiceResponseGetVersion versionReply(H hardware) {
  const auto hw = static_cast<uint32_t>(hardware);
  const std::vector<uint8_t> m{0,
                               0,
                               0,
                               0x41,
                               uint8_t(hw >> 24),
                               uint8_t(hw >> 16),
                               uint8_t(hw >> 8),
                               uint8_t(hw),
                               0,
                               0,
                               0,
                               0,
                               0,
                               1,
                               0,
                               0};
  return ServiceResponseGetVersion(m, 3, static_cast<uint32_t>(m.size()));
}

// The slot count is a parameter because a gateway's change of it is what makes the nodes' radio
// records be read again.
VelmoraConfig radioSet(uint8_t slots = 40) {
  VelmoraConfig set;
  auto radio = std::make_shared<RadioConfig>();
  radio->nSlots = slots;
  set.AddConfig(radio);
  return set;
}

VelmoraConfig globalSet() {
  VelmoraConfig set;
  set.AddConfig(std::make_shared<GlobalSamplingConfig>());
  return set;
}

template <class R>
VelmoraCommands response(std::vector<uint8_t> payload) {
  return VelmoraCommands(
      std::make_shared<R>(payload.data(), static_cast<uint32_t>(payload.size())));
}

// The response is made from a one-byte header and its entry is then set directly; 100 is the file
// size the tests look for.
FlashListExResponse listing(const std::wstring& name) {
  const uint8_t header = 0;
  FlashListExResponse r(&header, 1);
  r.flashFile = {FlashFileItem(name, 100, 1000, 0, 0)};
  return r;
}

size_t countMessages(const test::LogCapture& log, const std::string& text) {
  size_t n = 0;
  for (const auto& m : log.Messages()) n += m == text;
  return n;
}

class TransformListenerTest : public ::testing::Test {
protected:
  TransformListenerTest() {
    // With the random factor at 0 the validator's schedule is fixed, which lets a test name the
    // exact millisecond of a request.
    transformer->getNodeValidator()->setRandomFactor([] { return 0.0; });
    transformer->initNodeValidator(link);
    clock.Advance(2500ms, 500ms);  // past the start-up broadcast
    link->Clear();
  }
  void Receive(uint32_t node, std::vector<VelmoraConfig> configs,
               std::vector<VelmoraCommands> commands = {}) {
    listener->Received(
        kPort, node, std::make_shared<std::vector<VelmoraConfig>>(std::move(configs)),
        std::make_shared<std::vector<VelmoraCommands>>(std::move(commands)), nullptr);
  }

  // Members are destroyed in reverse order, so the transformer goes before the link, log and clock
  // declared above it.
  test::IoThreadsGuard threads;
  test::ManualClock clock;
  test::LogCapture log{3};
  std::shared_ptr<test::FakeNodeConnection> link = std::make_shared<test::FakeNodeConnection>();
  std::shared_ptr<TransformSample> transformer =
      std::make_shared<TransformSample>(kPort, SourceKind::Serial);
  std::shared_ptr<TransformListener> listener = transformer->getListener();
};

TEST_F(TransformListenerTest, ABatchIsMergedBeforeItsCommandsAndCheckedLast) {
  const uint8_t on = 1;
  Receive(kNode, {radioSet(), globalSet()},
          {VelmoraCommands(std::make_shared<LoggingStateResponse>(&on, 1))});
  const VelmoraConfig stored = transformer->getConfiguration(kNode);
  EXPECT_TRUE(stored.HasConfig(ConfigType::RadioConfig));
  EXPECT_TRUE(stored.HasConfig(ConfigType::GlobalSamplingConfig));
  EXPECT_TRUE(transformer->isLogging(kNode));
  EXPECT_EQ(countMessages(log, "Clearing timingInfo, nodeID=5"), 2u);

  // The validator looked last, when both sets and the logging state were
  // known to it. (Each received set restores the node's request budget, so
  // each is followed by a request for what is still missing.)
  std::vector<RecordedWrite> requests, others;
  for (const auto& w : link->WritesTo(kNode)) {
    (w.kind == RecordedWrite::Kind::Config ? requests : others).push_back(w);
  }
  // The second request comes after both sets were stored, so it no longer names them, yet it still
  // asks for the TripleAxisConfig that has not arrived.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[1].RequestsType(ConfigType::RadioConfig));
  EXPECT_FALSE(requests[1].RequestsType(ConfigType::GlobalSamplingConfig));
  EXPECT_TRUE(requests[1].RequestsType(ConfigType::TripleAxisConfig));
  // The other writes ask for version and serial number, set the clock and ask for the flash
  // status. The logging state is not requested because the response in the same batch already told
  // it.
  ASSERT_EQ(others.size(), 4u);
  EXPECT_TRUE(others[0].IsServiceRequest(3, ServiceVersion::V1));
  EXPECT_TRUE(others[1].IsServiceRequest(2, ServiceVersion::V1));
  EXPECT_TRUE(others[2].IsCommand(Group::Service, ServiceSetRTC));
  EXPECT_TRUE(others[3].IsCommand(Group::Flash, FlashStatus));  // no logging state request
}

// The check of the node runs even for a message without content and leads to six writes, but the
// node gets no entry in the stores.
TEST_F(TransformListenerTest, MissingVectorsCountAsEmpty) {
  listener->Received(kPort, kNode, nullptr, nullptr, nullptr);
  const auto writes = link->WritesTo(kNode);
  ASSERT_EQ(writes.size(), 6u);
  EXPECT_TRUE(writes[0].IsAllTypesRequest());
  EXPECT_TRUE(transformer->getNodeIDs().empty());
}

// Start and stop answers count by their type, not by their result byte. Formatting is different:
// result 0 keeps the known files and result 1 forgets them, after which a lookup gives the size
// 0xFFFFFFFF.
TEST_F(TransformListenerTest, LoggingAndFlashResponsesUpdateTheNodesState) {
  Receive(kNode, {}, {response<LoggingStartResponse>({0})});
  EXPECT_TRUE(transformer->isLogging(kNode));  // whatever the result says
  Receive(kNode, {}, {response<LoggingStopResponse>({1})});
  EXPECT_FALSE(transformer->isLogging(kNode));
  Receive(kNode, {}, {VelmoraCommands(std::make_shared<LoggingStartRequest>())});
  EXPECT_FALSE(transformer->isLogging(kNode));  // a request is not an answer

  Receive(kNode, {}, {VelmoraCommands(std::make_shared<FlashListExResponse>(listing(L"A.LOG")))});
  EXPECT_EQ(transformer->getFlashFileItem(kNode, L"A.LOG").filesize, 100u);
  Receive(kNode, {}, {response<FlashFormatResponse>({0})});
  EXPECT_EQ(transformer->getFlashFileItem(kNode, L"A.LOG").filesize, 100u);
  Receive(kNode, {}, {response<FlashFormatResponse>({1})});
  EXPECT_EQ(transformer->getFlashFileItem(kNode, L"A.LOG").filesize, 0xFFFFFFFFu);
}

// SendConfig sees sets on their way to a node. Null and requests have no effect; a set with
// records makes the validator forget the written types, so that they are read back. Writing the
// radio record to a node also forgets GlobalSamplingConfig, but writing it to a gateway does not.
TEST_F(TransformListenerTest, WrittenTypesAreAskedForAgain) {
  struct Row {
    const char* what;
    H hardware;
    bool globalToo;
  };
  for (const Row& r :
       {Row{"node", H::TarsynMini, true}, Row{"gateway", H::BasicVelmoraGateway, false}}) {
    SCOPED_TRACE(r.what);
    // Both rows use the same node number, so what the first row left is removed before the new
    // hardware type is set.
    transformer->clearNodeIDs(kNode, false);
    transformer->setVersion(kNode, versionReply(r.hardware));
    Receive(kNode, {globalSet()});  // the validator tracks the node
    log.Clear();
    listener->SendConfig(kPort, kNode, nullptr);
    VelmoraConfig request;
    request.SetIsRequest(true);
    request.AddConfig(ConfigType::RadioConfig, -1, AxisConfigDescriptorType::Configuration);
    listener->SendConfig(kPort, kNode, std::make_shared<VelmoraConfig>(request));
    EXPECT_FALSE(log.Contains("Clearing"));  // a request holds no records

    listener->SendConfig(kPort, kNode, std::make_shared<VelmoraConfig>(radioSet()));
    EXPECT_TRUE(log.Contains("Clearing RadioConfig, nodeID=5"));
    EXPECT_EQ(log.Contains("Clearing GlobalSamplingConfig, nodeID=5"), r.globalToo);
  }
}

TEST_F(TransformListenerTest, AGatewaysNewSlotCountMakesItsNodesRereadTheirRadio) {
  constexpr uint32_t kGateway = 1;
  transformer->setVersion(kGateway, versionReply(H::BasicVelmoraGateway));
  Receive(kNode, {globalSet()});
  Receive(6, {globalSet()});
  log.Clear();

  // A change needs an earlier record to compare with, so the first 40 and the repeated 40 do
  // nothing and only the step from 40 to 20 acts.
  Receive(kGateway, {radioSet(40)});  // no stored radio record yet: nothing
  EXPECT_FALSE(log.Contains("Clearing RadioConfig"));
  Receive(kGateway, {radioSet(40)});  // unchanged
  EXPECT_FALSE(log.Contains("Clearing RadioConfig"));

  link->Clear();
  const auto changed = clock.Now();
  Receive(kGateway, {radioSet(20)});
  EXPECT_TRUE(log.Contains("Clearing RadioConfig, nodeID=5"));
  EXPECT_TRUE(log.Contains("Clearing RadioConfig, nodeID=6"));
  EXPECT_FALSE(log.Contains("Clearing RadioConfig, nodeID=1"));

  auto configRequests = [&](uint32_t node) {
    std::vector<RecordedWrite> out;
    for (const auto& w : link->WritesTo(node)) {
      if (w.kind == RecordedWrite::Kind::Config) out.push_back(w);
    }
    return out;
  };
  // The request is due 3166 ms after the change: nothing may be written up to 3165, and both nodes
  // are asked one millisecond later.
  clock.Advance(3165ms, 5ms);
  EXPECT_TRUE(configRequests(kNode).empty());
  clock.Advance(1ms);
  for (uint32_t node : {kNode, 6u}) {
    const auto writes = configRequests(node);
    ASSERT_EQ(writes.size(), 1u) << node;
    EXPECT_EQ(writes[0].at - changed, 3166ms);
    EXPECT_TRUE(writes[0].RequestsType(ConfigType::RadioConfig));
  }
}

TEST_F(TransformListenerTest, ServiceResponsesUpdateTheIdentity) {
  listener->ReceivedServiceResponse(kPort, kNode, nullptr);
  EXPECT_TRUE(transformer->getNodeIDs().empty());

  // The empty message makes the validator ask for version and serial number once; the counts of 1
  // at the end then show that the answers stopped it from repeating them.
  listener->Received(kPort, kNode, nullptr, nullptr, nullptr);  // version asked for
  auto version = std::make_shared<ServiceResponseGetVersion>(versionReply(H::TarsynMini));
  listener->ReceivedServiceResponse(kPort, kNode, version);
  EXPECT_EQ(transformer->getVersion(kNode).hardwareID, H::TarsynMini);
  EXPECT_EQ(transformer->getNodeIDs(), (std::vector<uint32_t>{kNode}));
  ASSERT_TRUE(transformer->getBatteryState(kNode));  // derived state refreshed

  auto serial = std::make_shared<ServiceResponseGetSerialNr>();
  serial->serialNr = 1234;
  listener->ReceivedServiceResponse(kPort, kNode, serial);
  EXPECT_EQ(transformer->getSerialNr(kNode).serialNr, 1234u);

  // Both answered: neither is asked for again.
  clock.Advance(3s, 10ms);
  size_t versions = 0, serials = 0;
  for (const auto& w : link->WritesTo(kNode)) {
    versions += w.IsServiceRequest(3, ServiceVersion::V1);
    serials += w.IsServiceRequest(2, ServiceVersion::V1);
  }
  EXPECT_EQ(versions, 1u);
  EXPECT_EQ(serials, 1u);
}

}  // namespace transform_listener_test
}  // namespace velmora
