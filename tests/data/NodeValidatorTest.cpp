#include "data/NodeValidator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <latch>
#include <thread>

#include "data/command/FlashCommands.h"
#include "data/command/LoggingCommands.h"
#include "data/command/ServiceCommands.h"
#include "data/config/GPSConfigSettings.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/RadioConfig.h"
#include "support/FakeNodeConnection.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"

namespace velmora {
namespace node_validator_test {

using namespace std::chrono_literals;
using test::RecordedWrite;
using Group = VelmoraCommandGroups;
using Writes = std::vector<RecordedWrite>;

constexpr uint32_t kNode = 5;
constexpr uint32_t kAll = 0xFFFF;

template <class Pred>
Writes select(const Writes& writes, Pred pred) {
  Writes out;
  std::copy_if(writes.begin(), writes.end(), std::back_inserter(out), pred);
  return out;
}

std::vector<int64_t> times(const Writes& writes) {
  std::vector<int64_t> out;
  for (const auto& w : writes) out.push_back(w.at.count());
  return out;
}

bool isVersion(const RecordedWrite& w, ServiceVersion v) { return w.IsServiceRequest(3, v); }
bool isSerial(const RecordedWrite& w) { return w.IsServiceRequest(2, ServiceVersion::V1); }
bool isSetRTC(const RecordedWrite& w) { return w.IsCommand(Group::Service, ServiceSetRTC); }
bool isGetRTC(const RecordedWrite& w) { return w.IsCommand(Group::Service, ServiceGetRTC); }
bool isStatus(const RecordedWrite& w) { return w.IsCommand(Group::Service, ServiceStatus); }
bool isLoggingState(const RecordedWrite& w) { return w.IsCommand(Group::Logging, LoggingState); }
bool isFlashStatus(const RecordedWrite& w) { return w.IsCommand(Group::Flash, FlashStatus); }
bool isConfigRequest(const RecordedWrite& w) {
  return w.kind == RecordedWrite::Kind::Config && w.config->GetIsRequest();
}

// A request set asking for the capability descriptor of (type, sensor): its
// request area holds the entry 0x40, 4, sensor, 1.
bool asksCapability(const RecordedWrite& w, ConfigType type, uint8_t sensor) {
  if (!w.RequestsType(type)) return false;
  const std::vector<uint8_t>& area = w.config->GetRequestData();
  const std::vector<uint8_t> entry{0x40, 4, sensor, 1};
  return std::search(area.begin(), area.end(), entry.begin(), entry.end()) != area.end();
}

VelmoraCommands wrap(std::shared_ptr<VelmoraCommand> command) { return VelmoraCommands(command); }

template <class R>
VelmoraCommands resultResponse(bool result) {
  const uint8_t byte = result ? 1 : 0;
  return wrap(std::make_shared<R>(&byte, 1));
}

VelmoraCommands clockResponse(int64_t unixTime) {
  const auto t = static_cast<uint32_t>(unixTime);
  const uint8_t bytes[4] = {uint8_t(t >> 24), uint8_t(t >> 16), uint8_t(t >> 8), uint8_t(t)};
  return wrap(std::make_shared<ServiceGetRTCResponse>(bytes, 4));
}

int64_t unixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

VelmoraConfig radioSet() {
  VelmoraConfig set;
  set.AddConfig(std::make_shared<RadioConfig>());
  return set;
}

// A set with a RadioConfig and the GPS receiver (sensor 2) of `gpsType`.
VelmoraConfig gpsSet(uint32_t gpsType) {
  VelmoraConfig set = radioSet();
  auto block = std::make_shared<GenericSensorConfig>(ConfigType::OtherAxisConfig);
  auto gps = std::make_shared<OtherAxisConfig>(2, 1, 0);
  auto settings = std::make_shared<GPSConfiguration>();
  settings->gpsType = gpsType;
  gps->specificSensorSettings = settings;
  block->axisConfigs.push_back(gps);
  set.AddConfig(block);
  return set;
}

class NodeValidatorTest : public ::testing::Test {
protected:
  NodeValidatorTest() { FixRandom(0.0); }

  void FixRandom(double r) {
    validator->setRandomFactor([r] { return r; });
  }
  // Binds the validator and lets the start-up broadcast run out.
  void BindPastBroadcast() {
    validator->Init(link);
    clock.Advance(2500ms, 500ms);
    link->Clear();
  }
  Writes WritesTo(uint32_t node) const { return link->WritesTo(node); }

  test::IoThreadsGuard threads;  // destroyed last, after the validator's timers
  test::ManualClock clock;
  test::LogCapture log{3};
  std::shared_ptr<test::FakeNodeConnection> link = std::make_shared<test::FakeNodeConnection>();
  std::shared_ptr<NodeValidator> validator = std::make_shared<NodeValidator>(L"source");
};

TEST_F(NodeValidatorTest, UnboundOrBoundToNothingItWritesNothing) {
  EXPECT_EQ(validator->getName(), L"source");
  EXPECT_FALSE(validator->shouldValidate(kNode));
  EXPECT_FALSE(validator->sendConfiguration(kNode, radioSet()));
  EXPECT_FALSE(validator->sendCommand(kNode, wrap(std::make_shared<LoggingStartRequest>())));

  validator->Init(nullptr);
  EXPECT_TRUE(log.Contains("NodeValidator initialized with invalid connection port=\"source\""));
  EXPECT_FALSE(validator->shouldValidate(kNode));
  EXPECT_FALSE(validator->sendConfiguration(kNode, radioSet()));
  validator->checkValidity(kNode);
  validator->ReceivedConfig(kNode, radioSet());
  clock.Advance(3000ms, 100ms);
  EXPECT_FALSE(log.Contains("start BroadcastTimer"));
  EXPECT_FALSE(log.Contains("Config request sent"));
}

TEST_F(NodeValidatorTest, BroadcastsFiveTimesAndWritesHeldBackSetsWhenItEnds) {
  validator->Init(link);
  EXPECT_EQ(validator->getName(), L"com7");
  clock.Advance(700ms, 10ms);
  VelmoraConfig first = radioSet();
  VelmoraConfig second;
  second.AddConfig(std::make_shared<RadioConfig>());
  second.SetIsDefault(true);
  EXPECT_TRUE(validator->sendConfiguration(kNode, first));
  clock.Advance(500ms, 10ms);
  EXPECT_TRUE(validator->sendConfiguration(7, second));
  EXPECT_TRUE(WritesTo(kNode).empty());
  clock.Advance(1800ms, 10ms);  // to 3000 ms

  const Writes broadcasts = WritesTo(kAll);
  ASSERT_EQ(broadcasts.size(), 5u);
  EXPECT_EQ(times(broadcasts), (std::vector<int64_t>{0, 500, 1000, 1500, 2000}));
  for (const auto& w : broadcasts) EXPECT_TRUE(w.IsAllTypesRequest());
  size_t starts = 0;
  for (const auto& m : log.Messages()) {
    starts += m == "start BroadcastTimer=500 on \"com7\"";
  }
  EXPECT_EQ(starts, 5u);

  // Held back in order, written when the phase ended at 2500 ms.
  const Writes all = link->Writes();
  ASSERT_EQ(all.size(), 7u);
  EXPECT_EQ(all[5].node, kNode);
  EXPECT_EQ(all[5].at, 2500ms);
  EXPECT_FALSE(all[5].config->GetIsDefault());
  EXPECT_EQ(all[6].node, 7u);
  EXPECT_TRUE(all[6].config->GetIsDefault());

  // After the phase a set is written at once.
  EXPECT_TRUE(validator->sendConfiguration(kNode, first));
  EXPECT_EQ(link->Writes().size(), 8u);
  EXPECT_EQ(link->Writes().back().at, 3000ms);
}

TEST_F(NodeValidatorTest, TheFirstConfigurationSetEndsTheBroadcast) {
  validator->Init(link);
  clock.Advance(600ms, 10ms);
  EXPECT_TRUE(validator->sendConfiguration(9, radioSet()));
  clock.Advance(100ms, 10ms);
  validator->ReceivedConfig(kNode, radioSet());
  EXPECT_EQ(WritesTo(9).size(), 1u);  // the held-back set, at 700 ms
  EXPECT_EQ(WritesTo(9)[0].at, 700ms);
  clock.Advance(3000ms, 10ms);
  EXPECT_EQ(WritesTo(kAll).size(), 2u);  // 0 and 500 ms only

  // The node's own request for what it did not send goes out at once.
  const Writes requests = select(WritesTo(kNode), isConfigRequest);
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].at, 700ms);
  EXPECT_FALSE(requests[0].RequestsType(ConfigType::RadioConfig));
  EXPECT_TRUE(requests[0].RequestsType(ConfigType::GlobalSamplingConfig));
}

// A node heard while the start-up broadcast runs is not asked for its set
// (the broadcast asks every node); the first check after the broadcast ended,
// by its last wait or by a set that came, asks at once.
TEST_F(NodeValidatorTest, ANodeHeardDuringTheBroadcastIsAskedForItsSetWhenItEnds) {
  struct Row {
    const char* how;
    std::function<void()> end;
    std::chrono::milliseconds endedAt;
  };
  const Row rows[] = {
      {"its last wait", [&] { clock.Advance(2400ms, 10ms); }, 2500ms},
      {"a set from another node", [&] { validator->ReceivedConfig(7, radioSet()); }, 100ms},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.how);
    link = std::make_shared<test::FakeNodeConnection>();
    validator = std::make_shared<NodeValidator>(L"com7");
    FixRandom(0.0);
    validator->Init(link);
    const std::chrono::milliseconds start = WritesTo(kAll).at(0).at;  // the first broadcast
    clock.Advance(100ms, 10ms);
    validator->checkValidity(kNode);
    validator->checkValidity(kNode);
    EXPECT_TRUE(select(WritesTo(kNode), isConfigRequest).empty());
    EXPECT_FALSE(WritesTo(kNode).empty());  // its items are asked for meanwhile

    row.end();
    validator->checkValidity(kNode);
    const Writes requests = select(WritesTo(kNode), isConfigRequest);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].at - start, row.endedAt);
    validator->stop();
  }
}

TEST_F(NodeValidatorTest, ANodeFirstHeardLaterIsAskedInOrder) {
  BindPastBroadcast();
  // std::time reads the kernel's coarse clock, up to a tick behind the fine
  // one the validator compares with: just past a second's turn the two name
  // different seconds. The earlier bound is the coarse clock's, the later
  // the fine one's, so the set time lies between them whichever it reads.
  const int64_t before = static_cast<int64_t>(std::time(nullptr));
  validator->checkValidity(kNode);
  const int64_t after = unixNow();

  const Writes first = WritesTo(kNode);
  ASSERT_EQ(first.size(), 6u);
  EXPECT_TRUE(first[0].IsAllTypesRequest());
  EXPECT_TRUE(isVersion(first[1], ServiceVersion::V1));
  EXPECT_TRUE(isSerial(first[2]));
  ASSERT_TRUE(isSetRTC(first[3]));
  const auto rtc = std::dynamic_pointer_cast<ServiceSetRTCRequest>(first[3].commands->GetCommand());
  ASSERT_TRUE(rtc);
  EXPECT_GE(int64_t{rtc->timestamp}, before);
  EXPECT_LE(int64_t{rtc->timestamp}, after);
  EXPECT_TRUE(isLoggingState(first[4]));
  EXPECT_TRUE(isFlashStatus(first[5]));

  // The clock is set, not read; the status is asked for one wait later.
  clock.Advance(499ms);
  EXPECT_TRUE(select(WritesTo(kNode), isStatus).empty());
  clock.Advance(1ms);
  EXPECT_EQ(times(select(WritesTo(kNode), isStatus)), (std::vector<int64_t>{3000}));
  EXPECT_TRUE(select(WritesTo(kNode), isGetRTC).empty());

  // A second batch asks for nothing that is already requested.
  const size_t count = WritesTo(kNode).size();
  validator->checkValidity(kNode);
  EXPECT_EQ(WritesTo(kNode).size(), count);
}

TEST_F(NodeValidatorTest, VersionRequestsSixTimesWithWaitsOfAtMostFiveSeconds) {
  FixRandom(1.0);  // every wait doubles: the limit is reached
  BindPastBroadcast();
  validator->checkValidity(kNode);
  clock.Advance(30s, 10ms);

  const Writes writes = WritesTo(kNode);
  const auto v1 = times(select(writes, [](auto& w) { return isVersion(w, ServiceVersion::V1); }));
  const auto v0 = times(select(writes, [](auto& w) { return isVersion(w, ServiceVersion::V0); }));
  EXPECT_EQ(v1, (std::vector<int64_t>{2500, 3500, 5500, 9500, 14500, 19500}));
  EXPECT_EQ(v0, (std::vector<int64_t>{9500, 14500, 19500}));  // from the fourth on
  for (size_t i = 1; i < v1.size(); ++i) EXPECT_LE(v1[i] - v1[i - 1], 5000);
  EXPECT_EQ(select(writes, isSerial).size(), 6u);
  EXPECT_TRUE(log.Contains("nodeID=5 retries exceeded"));

  // An answered version is not asked for again.
  validator->clearNodeInfo(kNode);
  link->Clear();
  validator->checkValidity(kNode);
  validator->ReceivedServiceResponse(kNode, ServiceResponseGetVersion());
  clock.Advance(10s, 10ms);
  EXPECT_EQ(
      select(WritesTo(kNode), [](auto& w) { return isVersion(w, ServiceVersion::V1); }).size(), 1u);
}

TEST_F(NodeValidatorTest, ConfigurationRequestsThreeTimesThenGivesTheTypesUp) {
  BindPastBroadcast();
  validator->checkValidity(kNode);
  clock.Advance(5s, 10ms);
  const Writes requests = select(WritesTo(kNode), isConfigRequest);
  EXPECT_EQ(times(requests), (std::vector<int64_t>{2500, 3000, 3500}));
  for (const auto& r : requests) EXPECT_TRUE(r.IsAllTypesRequest());
  EXPECT_TRUE(log.Contains("nodeID=5 retries exceeded"));

  // Given up: a later set brings nothing new, and nothing is missing.
  link->Clear();
  validator->ReceivedConfig(kNode, radioSet());
  clock.Advance(3s, 10ms);
  EXPECT_TRUE(select(WritesTo(kNode), isConfigRequest).empty());
}

// A node answers every request with its whole set. Only a set that brings a
// type not known before is followed by a request at once (with a whole
// budget); a set that brings nothing new leaves the request out to its
// timer, so a node that lacks some types is asked at the timer's pace until
// they are given up.
TEST_F(NodeValidatorTest, OnlyASetWithANewTypeIsFollowedByARequestAtOnce) {
  VelmoraConfig radioAndSampling = radioSet();
  radioAndSampling.AddConfig(std::make_shared<GlobalSamplingConfig>());
  struct Row {
    const char* name;
    VelmoraConfig answer;           // five times, 200 ms after the first request
    std::vector<int64_t> requests;  // ms after the first request
    bool samplingAskedLast;
  };
  const Row rows[] = {
      {"nothing new", radioSet(), {0, 500, 1000}, true},
      {"a new type", radioAndSampling, {0, 200, 700, 1200}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    validator->clearNodeInfo(kNode);
    BindPastBroadcast();
    const int64_t start = clock.Now().count();
    validator->ReceivedConfig(kNode, radioSet());  // first heard: asked for the rest at once
    clock.Advance(200ms, 10ms);
    for (int i = 0; i < 5; ++i) validator->ReceivedConfig(kNode, row.answer);
    clock.Advance(3s, 10ms);

    const Writes requests = select(WritesTo(kNode), isConfigRequest);
    std::vector<int64_t> after;
    for (const int64_t t : times(requests)) after.push_back(t - start);
    EXPECT_EQ(after, row.requests);
    ASSERT_FALSE(requests.empty());
    for (const auto& r : requests) EXPECT_FALSE(r.RequestsType(ConfigType::RadioConfig));
    EXPECT_EQ(requests.back().RequestsType(ConfigType::GlobalSamplingConfig),
              row.samplingAskedLast);
    EXPECT_TRUE(log.Contains("nodeID=5 retries exceeded"));
    validator->stop();
    log.Clear();
  }
}

TEST_F(NodeValidatorTest, AGpsReceiverOfUnknownTypeMarksNothingKnownAndWaitsLonger) {
  struct Row {
    uint32_t gpsType;
    bool radioAskedAgain;
    int64_t nextWait;  // between the second and the third request
  };
  for (const Row row : {Row{255, true, 4000}, Row{0, false, 500}}) {
    SCOPED_TRACE(row.gpsType);
    validator->clearNodeInfo(kNode);
    BindPastBroadcast();
    validator->checkValidity(kNode);  // first request, retries 1
    validator->ReceivedConfig(kNode, gpsSet(row.gpsType));
    const int64_t start = clock.Now().count();
    clock.Advance(10s, 10ms);
    const Writes requests = select(WritesTo(kNode), isConfigRequest);
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests[1].RequestsType(ConfigType::RadioConfig), row.radioAskedAgain);
    EXPECT_EQ(requests[1].RequestsType(ConfigType::OtherAxisConfig), row.radioAskedAgain);
    EXPECT_EQ(requests[2].at.count() - requests[1].at.count(), row.nextWait);
    EXPECT_GE(requests[1].at.count(), start);
    validator->stop();
  }
}

TEST_F(NodeValidatorTest, TheClockIsSetAgainUntilItIsWithinThirtySeconds) {
  struct Row {
    int64_t offset;
    bool setAgain;
  };
  // Offsets chosen so that a second turning between building the answer and
  // checking it cannot cross the 30 s line: -31 and +32 stay beyond it, +30
  // stays within.
  for (const Row row : {Row{-31, true}, Row{32, true}, Row{30, false}}) {
    SCOPED_TRACE(row.offset);
    validator->clearNodeInfo(kNode);
    BindPastBroadcast();
    validator->checkValidity(kNode);
    validator->ReceivedCommand(kNode, resultResponse<ServiceSetRTCResponse>(true));
    clock.Advance(1ms);  // a clock never read waits its initial 1 ms
    EXPECT_EQ(select(WritesTo(kNode), isGetRTC).size(), 1u);

    validator->ReceivedCommand(kNode, clockResponse(unixNow() + row.offset));
    clock.Advance(600ms, 10ms);  // one wait of the clock setting (500 ms)
    EXPECT_EQ(select(WritesTo(kNode), isSetRTC).size(), row.setAgain ? 2u : 1u);
    validator->stop();
  }
}

TEST_F(NodeValidatorTest, AFailedClockSettingIsReadBackAndRetried) {
  BindPastBroadcast();
  validator->checkValidity(kNode);
  validator->ReceivedCommand(kNode, resultResponse<ServiceSetRTCResponse>(false));
  clock.Advance(1ms);
  EXPECT_EQ(select(WritesTo(kNode), isGetRTC).size(), 1u);
  // Item SetRTC stays requested: it is written again after its wait.
  clock.Advance(600ms, 10ms);
  EXPECT_EQ(select(WritesTo(kNode), isSetRTC).size(), 2u);
}

TEST_F(NodeValidatorTest, AnswersEndTheRequestsOfTheirItem) {
  struct Row {
    const char* name;
    std::function<VelmoraCommands()> answer;
    bool (*request)(const RecordedWrite&);
    bool known;
  };
  const uint8_t flashStatus[16] = {0x00, 2};
  const uint8_t goodStatus[3] = {10, 20, 30};
  const uint8_t emptyBattery[3] = {0, 20, 30};
  const Row rows[] = {
      {"logging state",
       [] {
         const uint8_t on = 1;
         return wrap(std::make_shared<LoggingStateResponse>(&on, 1));
       },
       isLoggingState, true},
      {"flash status", [&] { return wrap(std::make_shared<FlashStatusResponse>(flashStatus, 16)); },
       isFlashStatus, true},
      {"valid status",
       [&] { return wrap(std::make_shared<ServiceStatusResponse>(goodStatus, 3, ServiceStatus)); },
       isStatus, true},
      {"invalid status",
       [&] {
         return wrap(std::make_shared<ServiceStatusResponse>(emptyBattery, 3, ServiceStatus));
       },
       isStatus, false},
      {"a request is no answer", [] { return wrap(std::make_shared<LoggingStateRequest>()); },
       isLoggingState, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    validator->clearNodeInfo(kNode);
    BindPastBroadcast();
    validator->checkValidity(kNode);
    validator->ReceivedCommand(kNode, row.answer());
    clock.Advance(3000ms, 10ms);
    const size_t asked = select(WritesTo(kNode), row.request).size();
    if (row.known) {
      EXPECT_LE(asked, 1u);  // the status is not even asked once when answered first
    } else {
      EXPECT_GE(asked, 2u);
    }
    validator->stop();
  }
  EXPECT_TRUE(log.Contains("invalid ServiceStatusResponse nodeID=5, resp="));
}

TEST_F(NodeValidatorTest, LoggingCommandsAreWrittenFourTimesUntilAnswered) {
  FixRandom(0.0);  // 1500 ms between writes
  BindPastBroadcast();
  auto starts = [&] {
    return select(WritesTo(kNode),
                  [](auto& w) { return w.IsCommand(Group::Logging, LoggingStart); });
  };
  auto stops = [&] {
    return select(WritesTo(kNode),
                  [](auto& w) { return w.IsCommand(Group::Logging, LoggingStop); });
  };
  EXPECT_TRUE(validator->sendCommand(kNode, wrap(std::make_shared<LoggingStartRequest>())));
  clock.Advance(10s, 10ms);
  EXPECT_EQ(times(starts()), (std::vector<int64_t>{2500, 4000, 5500, 7000}));

  // An answer ends the watch.
  link->Clear();
  validator->sendCommand(kNode, wrap(std::make_shared<LoggingStartRequest>()));
  clock.Advance(1000ms, 10ms);
  validator->ReceivedCommand(kNode, resultResponse<LoggingStartResponse>(false));
  clock.Advance(5s, 10ms);
  EXPECT_EQ(starts().size(), 1u);

  // Stop and Start are counted apart, but when one has used its repeats up
  // the watches of both end.
  link->Clear();
  validator->sendCommand(kNode, wrap(std::make_shared<LoggingStopRequest>()));
  clock.Advance(3100ms, 10ms);
  validator->sendCommand(kNode, wrap(std::make_shared<LoggingStartRequest>()));
  clock.Advance(10s, 10ms);
  EXPECT_EQ(stops().size(), 4u);
  EXPECT_EQ(starts().size(), 1u);

  // Other commands are written once and not watched.
  link->Clear();
  EXPECT_TRUE(validator->sendCommand(kNode, wrap(std::make_shared<LoggingStateRequest>())));
  clock.Advance(5s, 10ms);
  EXPECT_EQ(select(WritesTo(kNode), isLoggingState).size(), 1u);
}

TEST_F(NodeValidatorTest, AnIgnoredNodeGetsNoRequestsUntilItIsForgotten) {
  BindPastBroadcast();
  validator->checkValidity(kNode);
  validator->ignoreNode(kNode);
  EXPECT_FALSE(validator->shouldValidate(kNode));
  link->Clear();
  clock.Advance(5s, 10ms);  // armed timers fire without effect
  validator->checkValidity(kNode);
  validator->ReceivedConfig(kNode, radioSet());
  EXPECT_TRUE(WritesTo(kNode).empty());

  validator->clearNodeInfo(kNode);
  validator->checkValidity(kNode);
  EXPECT_TRUE(WritesTo(kNode)[0].IsAllTypesRequest());
}

// A node tracked with every item is recognised without the lock; forgetting
// one node (or all) must make exactly those nodes ask afresh. The numbers sit
// at the edges of the per-node table and beyond it.
TEST_F(NodeValidatorTest, ATrackedNodeAsksNothingUntilItIsForgotten) {
  const std::vector<uint32_t> nodes{0, 63, 64, 0xFFFE, 0x10000};
  BindPastBroadcast();
  for (uint32_t node : nodes) validator->checkValidity(node);
  link->Clear();
  for (uint32_t node : nodes) validator->checkValidity(node);
  EXPECT_TRUE(link->Writes().empty());

  for (uint32_t forgotten : nodes) {
    SCOPED_TRACE(forgotten);
    validator->clearNodeInfo(forgotten);
    link->Clear();
    for (uint32_t node : nodes) validator->checkValidity(node);
    for (uint32_t node : nodes) {
      const Writes writes = WritesTo(node);
      if (node == forgotten) {
        ASSERT_FALSE(writes.empty());
        EXPECT_TRUE(writes[0].IsAllTypesRequest());
      } else {
        EXPECT_TRUE(writes.empty()) << node;
      }
    }
  }

  validator->clearNodeInfo(kAll);
  link->Clear();
  for (uint32_t node : nodes) validator->checkValidity(node);
  for (uint32_t node : nodes) {
    const Writes writes = WritesTo(node);
    ASSERT_FALSE(writes.empty()) << node;
    EXPECT_TRUE(writes[0].IsAllTypesRequest()) << node;
  }
}

TEST_F(NodeValidatorTest, AfterStopNothingIsWrittenAndInitResumesValidation) {
  BindPastBroadcast();
  validator->checkValidity(kNode);
  validator->stop();
  link->Clear();
  clock.Advance(5s, 10ms);
  validator->checkValidity(kNode);
  EXPECT_TRUE(link->Writes().empty());
  EXPECT_FALSE(validator->sendConfiguration(kNode, radioSet()));
  EXPECT_FALSE(validator->sendCommand(kNode, wrap(std::make_shared<LoggingStartRequest>())));

  // The link opens again: a new broadcast, then validation as before.
  validator->clearNodeInfo(kAll);
  validator->Init(link);
  EXPECT_TRUE(validator->sendConfiguration(kNode, radioSet()));
  EXPECT_EQ(WritesTo(kAll).size(), 1u);
  EXPECT_TRUE(WritesTo(kNode).empty());
  clock.Advance(2500ms, 10ms);
  EXPECT_EQ(WritesTo(kAll).size(), 5u);
  ASSERT_EQ(WritesTo(kNode).size(), 1u);  // the held-back set
  validator->checkValidity(kNode);
  EXPECT_TRUE(WritesTo(kNode)[1].IsAllTypesRequest());
}

TEST_F(NodeValidatorTest, StopDropsTheSetsHeldBackDuringTheBroadcast) {
  validator->Init(link);
  EXPECT_TRUE(validator->sendConfiguration(kNode, radioSet()));
  validator->stop();
  EXPECT_TRUE(log.Contains("dropping 1 configuration sets held back during the broadcast"));
  validator->Init(link);
  clock.Advance(3s, 10ms);
  EXPECT_TRUE(WritesTo(kNode).empty());
}

TEST_F(NodeValidatorTest, ClearingAWrittenTypeAsksForItAgain) {
  struct Row {
    double r;
    uint32_t extra;
    int64_t after;  // ms after the clearing
  };
  for (const Row row : {Row{0.0, 0, 166}, Row{1.0, 0, 332}, Row{0.0, 3000, 3166}}) {
    SCOPED_TRACE(row.after);
    validator->clearNodeInfo(kNode);
    FixRandom(0.0);
    BindPastBroadcast();
    // Untracked: nothing to clear.
    validator->clearSensorConfig(kNode, ConfigType::RadioConfig, row.extra);
    EXPECT_FALSE(log.Contains("Clearing RadioConfig, nodeID=5"));
    // Three unanswered requests give every type up; then only the cleared
    // type is missing.
    validator->checkValidity(kNode);
    clock.Advance(1500ms, 10ms);
    link->Clear();
    FixRandom(row.r);
    const int64_t cleared = clock.Now().count();
    validator->clearSensorConfig(kNode, ConfigType::RadioConfig, row.extra);
    EXPECT_TRUE(log.Contains("Clearing RadioConfig, nodeID=5"));
    clock.Advance(std::chrono::milliseconds(row.extra + 500), 1ms);
    const Writes requests = select(WritesTo(kNode), isConfigRequest);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].at.count() - cleared, row.after);
    EXPECT_TRUE(requests[0].RequestsType(ConfigType::RadioConfig));
    EXPECT_FALSE(requests[0].RequestsType(ConfigType::GlobalSamplingConfig));
    validator->stop();
    log.Clear();
  }
}

TEST_F(NodeValidatorTest, CapabilitiesOfConfiguredSensorsAreAskedForThreeTimes) {
  BindPastBroadcast();
  VelmoraConfig set = radioSet();
  auto block = std::make_shared<GenericSensorConfig>(ConfigType::OtherAxisConfig);
  block->axisConfigs.push_back(std::make_shared<OtherAxisConfig>(1, 1, 0));  // digital I/O
  set.AddConfig(block);
  validator->ReceivedConfig(kNode, set);
  EXPECT_TRUE(log.Contains("enabling capability OtherAxisConfig, nodeID=5"));
  clock.Advance(5s, 10ms);
  const Writes asked = select(
      WritesTo(kNode), [](auto& w) { return asksCapability(w, ConfigType::OtherAxisConfig, 1); });
  EXPECT_EQ(times(asked), (std::vector<int64_t>{2500, 3000, 3500}));
  EXPECT_TRUE(log.Contains("Config request sent for config=OtherAxisConfig nodeID=5"));
  EXPECT_TRUE(log.Contains("nodeID=5 OtherAxisConfig retries exceeded"));
}

TEST_F(NodeValidatorTest, FailedWritesAreLoggedAndLeaveTheItemUnrequested) {
  link->SetFailing(true);
  validator->Init(link);
  EXPECT_TRUE(log.Contains("Failed writing configuration to connection=\"com7\""));
  clock.Advance(600ms, 100ms);
  EXPECT_TRUE(log.Contains("Failed writing configuration to serial port=\"com7\""));
  clock.Advance(2000ms, 100ms);
  validator->checkValidity(kNode);
  EXPECT_TRUE(log.Contains("Failed writing ServiceRequest to serial port=\"com7\""));
  EXPECT_TRUE(log.Contains("Failed writing command to serial port=\"com7\""));
  EXPECT_FALSE(validator->sendCommand(kNode, wrap(std::make_shared<LoggingStartRequest>())));

  // The configuration request was not marked: the next received set asks
  // for the missing types at once.
  link->SetFailing(false);
  validator->ReceivedConfig(kNode, radioSet());
  const Writes writes = select(WritesTo(kNode), isConfigRequest);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].at, clock.Now());
  EXPECT_TRUE(writes[0].RequestsType(ConfigType::GlobalSamplingConfig));
}

TEST(NodeValidatorConcurrent, ChecksAnswersAndTimersOnSeveralThreads) {
  test::IoThreadsGuard threads;
  test::ManualClock clock;
  auto link = std::make_shared<test::FakeNodeConnection>();
  auto validator = std::make_shared<NodeValidator>(L"source");
  validator->Init(link);

  constexpr int kWorkers = 4;
  constexpr int kRounds = 60;
  std::latch start(kWorkers + 1);
  std::vector<std::thread> workers;
  for (int t = 0; t < kWorkers; ++t) {
    workers.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int i = 0; i < kRounds; ++i) {
        const uint32_t node = 1 + (i + t) % 3;
        switch ((i + t) % 6) {
          case 0: validator->checkValidity(node); break;
          case 1: validator->ReceivedConfig(node, radioSet()); break;
          case 2: validator->clearSensorConfig(node, ConfigType::RadioConfig, 0); break;
          case 3:
            validator->sendCommand(node, wrap(std::make_shared<LoggingStartRequest>()));
            break;
          case 4: validator->sendConfiguration(node, radioSet()); break;
          default:
            validator->ReceivedCommand(node, resultResponse<ServiceSetRTCResponse>(true));
            if (i % 12 == 5) validator->clearNodeInfo(node);
            break;
        }
      }
    });
  }
  start.arrive_and_wait();
  clock.Advance(4s, 20ms);  // timers fire on the "Serial" thread meanwhile
  for (auto& w : workers) w.join();
  clock.Advance(2s, 20ms);

  EXPECT_FALSE(link->Writes().empty());
  validator->stop();
  const size_t written = link->Writes().size();
  clock.Advance(10s, 50ms);
  EXPECT_EQ(link->Writes().size(), written);
  validator.reset();
}

}  // namespace node_validator_test
}  // namespace velmora
