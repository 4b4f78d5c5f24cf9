/*
 * Checks the per-node stores of a TransformSample and what it derives from them, such as node ids,
 * device kind, battery history and channel maps. A configuration with a new global rate also makes
 * it compute sensor dividers and send a set through the validator to the fake link, where the
 * tests inspect it. The stored configuration keeps its old values until the node answers. Sending
 * needs the validator bound to a link first. Port list and rate update switch are process-wide and
 * are restored after a test. Some tests guard the locking between stores, validator and link.
 */
#include "data/TransformSample.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <latch>
#include <thread>

#include "data/NodeDecodingState.h"
#include "data/NodeValidator.h"
#include "data/PortList.h"
#include "data/VelmoraCommands.h"
#include "data/command/LoggingCommands.h"
#include "data/config/AccelConfig.h"
#include "data/config/AccelExtConfig.h"
#include "data/config/GPSConfigSettings.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/LoggingConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/RTCConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/StatusConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "dll/ConnectionSettings.h"
#include "support/FakeNodeConnection.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/SampleMessages.h"

namespace velmora {
namespace transform_sample_test {

using namespace std::chrono_literals;
using H = ServiceHardwareTypeID;

constexpr uint32_t kNode = 5;

using test::versionReply;

ServiceResponseGetSerialNr serialReply(uint64_t serial) {
  ServiceResponseGetSerialNr s;
  s.serialNr = serial;
  return s;
}

std::shared_ptr<VelmoraConfig> setOf(std::vector<std::shared_ptr<AbstractConfig>> records) {
  auto set = std::make_shared<VelmoraConfig>();
  for (auto& r : records) set->AddConfig(r);
  return set;
}

std::shared_ptr<GlobalSamplingConfig> global(uint16_t freq) {
  auto g = std::make_shared<GlobalSamplingConfig>();
  g->freq = freq;
  return g;
}

template <class Axis>
std::shared_ptr<GenericSensorConfig> block(ConfigType type, std::shared_ptr<Axis> axis) {
  auto b = std::make_shared<GenericSensorConfig>(type);
  b->axisConfigs.push_back(axis);
  return b;
}

// Tests keep the pointer and edit the two maps while the list is installed, so a port can appear
// or vanish between two calls.
class FakePorts : public PortList {
public:
  PortMap usb;
  PortMap bluetooth;
  PortMap ListComPorts(bool usbAndSerial) const override { return usbAndSerial ? usb : bluetooth; }
};

// Process-wide switches restored after a test.
struct GlobalsGuard {
  // Runs also when a failed ASSERT leaves the test early, so later tests in the process do not
  // inherit the fake ports or a switched-off rate update.
  ~GlobalsGuard() {
    TransformSample::setPortList(nullptr);
    TransformSample::setAutoUpdateSensorSamplingRate(true);
  }
};

class TransformSampleTest : public ::testing::Test {
protected:
  // Binds the transformer's validator to the fake link and lets the
  // start-up broadcast run out, so sends are written at once.
  void Bind(TransformSample& t) {
    // With the random factor at 0 the schedule is the same in each run. It is set first because
    // binding already makes the validator write.
    t.getNodeValidator()->setRandomFactor([] { return 0.0; });
    t.initNodeValidator(link);
    clock.Advance(2500ms, 500ms);
    link->Clear();
  }
  std::vector<test::RecordedWrite> SetsWritten() const {
    std::vector<test::RecordedWrite> out;
    for (auto& w : link->WritesTo(kNode)) {
      // The validator's own requests are config writes too, so they are filtered out to leave the
      // sets that carry records for the node.
      if (w.kind == test::RecordedWrite::Kind::Config && !w.config->GetIsRequest()) {
        out.push_back(w);
      }
    }
    return out;
  }

  // Destruction runs in reverse order: transformer, link, log, clock and threads go first, and the
  // process-wide switches are reset last.
  GlobalsGuard globals;
  test::IoThreadsGuard threads;
  test::ManualClock clock;
  test::LogCapture log{3};
  std::shared_ptr<test::FakeNodeConnection> link = std::make_shared<test::FakeNodeConnection>();
  std::shared_ptr<TransformSample> transformer =
      std::make_shared<TransformSample>(L"COM7", SourceKind::Serial);
};

// A serial number alone or a version without payload does not put a node in the list, while a null
// configuration does. Node 9 has both a version and a configuration and is listed once, and the
// ids come in ascending order.
TEST_F(TransformSampleTest, NodeIDsAreNodesWithAConfigurationOrAVersionPayload) {
  transformer->setSerialNr(1, serialReply(77));             // serial number only
  transformer->setVersion(2, ServiceResponseGetVersion());  // version without payload
  transformer->setVersion(9, versionReply(H::TarsynMini));
  transformer->addConfig(4, nullptr);
  transformer->addConfig(9, setOf({global(100)}));
  EXPECT_EQ(transformer->getNodeIDs(), (std::vector<uint32_t>{4, 9}));
  EXPECT_EQ(transformer->getVersion(9).hardwareID, H::TarsynMini);
  EXPECT_EQ(transformer->getSerialNr(1).serialNr, 77u);
  EXPECT_EQ(transformer->getSerialNr(3).serialNr, 0u);  // unknown: a default
}

// A null set still creates the node's entry together with a battery state, whose history has room
// for one value as long as no status record is known. Node 6 was never added and has no battery
// state.
TEST_F(TransformSampleTest, AddingNothingToAnUnknownNodeStoresAnEmptySet) {
  transformer->addConfig(kNode, nullptr);
  EXPECT_FALSE(transformer->getConfiguration(kNode).HasConfigs());
  ASSERT_TRUE(transformer->getBatteryState(kNode));
  EXPECT_EQ(transformer->getBatteryState(kNode)->history.capacity(), 1u);
  EXPECT_FALSE(transformer->getBatteryState(6));

  // Sets merge; the stored copy handed out is independent.
  transformer->addConfig(kNode, setOf({global(100)}));
  transformer->addConfig(kNode, setOf({std::make_shared<RadioConfig>()}));
  VelmoraConfig copy = transformer->getConfiguration(kNode);
  EXPECT_TRUE(copy.HasConfig(ConfigType::GlobalSamplingConfig));
  EXPECT_TRUE(copy.HasConfig(ConfigType::RadioConfig));
  copy.AddConfig(std::make_shared<StatusConfig>());
  EXPECT_FALSE(transformer->getConfiguration(kNode).HasConfig(ConfigType::StatusConfig));
}

// Capacity is 90 s divided by the time between two reports of a value, rounded down and at least
// 1. Version 0 uses the interval alone, so 45 gives 2. Version 1 multiplies it by a count that
// grows with the enabled measurements: 10 x 5 is 50 s and gives 1. A period of 0 is taken as 1 s,
// hence 90.
TEST_F(TransformSampleTest, BatteryHistoryHoldsAboutNinetySecondsOfReports) {
  struct Row {
    uint8_t version;
    uint16_t interval;
    bool battery, consumption, input, temperature;
    size_t capacity;
  };
  const Row rows[] = {
      {0, 10, true, true, true, true, 9},       // version 0: the interval alone
      {0, 45, false, false, false, false, 2},   //
      {1, 10, true, false, false, true, 3},     // 10 x (2 + 1) = 30 s
      {1, 10, true, true, true, true, 1},       // 10 x 5 = 50 s
      {1, 10, false, false, false, false, 90},  // period 0 counts as 1 s
      {0, 0, true, true, true, true, 90},
      {0, 200, true, true, true, true, 1},  // longer than 90 s: one entry
  };
  for (const Row& r : rows) {
    StatusConfig status;
    status.statusVersion = r.version;
    status.interval = r.interval;
    status.enableBattery = r.battery;
    status.enablePowerConsumption = r.consumption;
    status.enablePowerInput = r.input;
    status.enableTemperature = r.temperature;
    EXPECT_EQ(BatteryState::HistoryCapacity(&status), r.capacity)
        << int(r.version) << "/" << r.interval;
  }
  EXPECT_EQ(BatteryState::HistoryCapacity(nullptr), 1u);

  auto status = std::make_shared<StatusConfig>();
  status->statusVersion = 1;
  status->interval = 10;
  status->enablePowerConsumption = false;
  status->enablePowerInput = false;
  transformer->addConfig(kNode, setOf({status}));
  EXPECT_EQ(transformer->getBatteryState(kNode)->history.capacity(), 3u);
}

// Setting the same capacity changes nothing. Going from 3 to 2 drops the newest value, 3.0, and
// not the oldest. Growing to 4 adds room but no values, so the size stays 2.
TEST_F(TransformSampleTest, AShrinkingHistoryKeepsItsOldestEntries) {
  BatteryState state;
  state.SetHistoryCapacity(3);
  for (double v : {1.0, 2.0, 3.0}) state.history.push_back(v);
  state.SetHistoryCapacity(3);
  EXPECT_EQ(std::vector<double>(state.history.begin(), state.history.end()),
            (std::vector<double>{1.0, 2.0, 3.0}));
  state.SetHistoryCapacity(2);
  EXPECT_EQ(std::vector<double>(state.history.begin(), state.history.end()),
            (std::vector<double>{1.0, 2.0}));
  state.SetHistoryCapacity(4);
  EXPECT_EQ(state.history.size(), 2u);
  EXPECT_EQ(state.history.capacity(), 4u);
}

// The rows show which fact decides first. Routed wins over the Ethernet kind, and a log: name wins
// over the serial kind. File or Console with a port name stays Unknown even when the port is
// listed, and a port in both lists counts as Bluetooth. COM7 finds the key com7, so case does not
// matter.
TEST_F(TransformSampleTest, DeviceKindByHowTheSourceReachesTheNode) {
  struct Row {
    const char* what;
    SourceKind type;
    std::wstring name;
    bool routed;
    bool inBluetooth, inUsb;
    DeviceConnection kind;
  };
  const Row rows[] = {
      {"routed", SourceKind::Ethernet, L"eth", true, false, false, DeviceConnection::Routed},
      {"ethernet", SourceKind::Ethernet, L"eth", false, false, false, DeviceConnection::Ethernet},
      {"ble", SourceKind::BluetoothLE, L"ble", false, false, false, DeviceConnection::BluetoothLE},
      {"external", SourceKind::External, L"pipe", false, false, false, DeviceConnection::External},
      {"log file", SourceKind::File, L"log:a.vmlog", false, false, false,
       DeviceConnection::LogFile},
      {"log, serial", SourceKind::Serial, L"log:a.vmlog", false, true, true,
       DeviceConnection::LogFile},
      {"file, not a log name", SourceKind::File, L"com7", false, true, true,
       DeviceConnection::Unknown},
      {"console", SourceKind::Console, L"com7", false, true, true, DeviceConnection::Unknown},
      {"both lists", SourceKind::Serial, L"COM7", false, true, true,
       DeviceConnection::BluetoothSerial},
      {"usb", SourceKind::Serial, L"COM7", false, false, true, DeviceConnection::Serial},
      {"bluetooth", SourceKind::Serial, L"com7", false, true, false,
       DeviceConnection::BluetoothSerial},
      {"neither", SourceKind::Serial, L"COM7", false, false, false, DeviceConnection::Unknown},
  };
  auto ports = std::make_shared<FakePorts>();
  TransformSample::setPortList(ports);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ports->usb.clear();
    ports->bluetooth.clear();
    if (r.inUsb) ports->usb[L"com7"] = L"USB Serial Port";
    if (r.inBluetooth) ports->bluetooth[L"com7"] = L"Standard Serial over Bluetooth link";
    TransformSample source(r.name, r.type);
    source.setRouted(kNode, r.routed);
    EXPECT_EQ(source.getDeviceInfo(kNode).GetConnectionType(), r.kind);
    EXPECT_EQ(source.getDeviceInfo(kNode).GetAddressingID(), kNode);
  }
}

TEST_F(TransformSampleTest, AnUnknownKindIsDerivedAgainAndAKnownOneIsKept) {
  auto ports = std::make_shared<FakePorts>();
  TransformSample::setPortList(ports);
  // Neither routed nor versioned: unknown, and nothing is cached.
  EXPECT_EQ(transformer->getDeviceInfo(kNode).GetConnectionType(), DeviceConnection::Unknown);

  // Having a version does not make Unknown final: the kind is derived again until it is known, and
  // from then on the stored one is returned even with the port gone.
  transformer->setVersion(kNode, versionReply(H::TarsynMini));
  EXPECT_EQ(transformer->getDeviceInfo(kNode).GetConnectionType(), DeviceConnection::Unknown);
  ports->usb[L"com7"] = L"USB Serial Port";  // the port shows up
  EXPECT_EQ(transformer->getDeviceInfo(kNode).GetConnectionType(), DeviceConnection::Serial);
  ports->usb.clear();  // cached now
  EXPECT_EQ(transformer->getDeviceInfo(kNode).GetConnectionType(), DeviceConnection::Serial);

  // Without a hardware type in the version, the serial number tells it.
  transformer->setSerialNr(6, serialReply(DeviceInfo::ToSerialNr(H::TarsynV, 3)));
  EXPECT_EQ(transformer->getDeviceInfo(6).hardwareID, H::TarsynV);
  EXPECT_EQ(transformer->getDeviceInfo(kNode).hardwareID, H::TarsynMini);
}

TEST_F(TransformSampleTest, FlashListingsAndTheNearestLogFile) {
  // The temporary vector lives to the end of this statement, so its byte can be read while the
  // response is constructed. The entries are set by hand afterwards.
  FlashListExResponse first(std::vector<uint8_t>{0}.data(), 1);
  first.flashFile = {FlashFileItem(L"B.LOG", 10, 1010, 0, 0),
                     FlashFileItem(L"C.TXT", 11, 1003, 0, 0)};
  FlashListExResponse second(std::vector<uint8_t>{1}.data(), 1);
  second.flashFile = {FlashFileItem(L"A.LOG", 12, 1000, 0, 0),
                      FlashFileItem(L"B.LOG", 13, 1010, 0, 0)};

  bool fresh = true;
  EXPECT_EQ(transformer->findFlashLogFile(kNode, 1004, 10, fresh), FlashFileItem());
  EXPECT_FALSE(fresh);  // no listing arrived

  transformer->addFlashFiles(kNode, first);
  transformer->addFlashFiles(kNode, second);
  EXPECT_EQ(transformer->getFlashFileItem(kNode, L"B.LOG").filesize, 13u);  // overwritten
  EXPECT_EQ(transformer->getFlashFileItem(kNode, L"C.TXT").filesize, 11u);  // kept
  const FlashFileItem missing = transformer->getFlashFileItem(kNode, L"D.LOG");
  EXPECT_EQ(missing.filename, L"D.LOG");
  EXPECT_EQ(missing.filesize, 0xFFFFFFFFu);

  struct Row {
    int64_t time;
    uint32_t tolerance;
    std::wstring found;
  };
  // A.LOG lies at 1000 and B.LOG at 1010. The nearest .LOG file is taken if its distance is below
  // the tolerance: from 1006, B is 4 away and A is 6; from 1005 with tolerance 5, both are exactly
  // 5 away and neither is taken.
  const Row rows[] = {
      {1004, 10, L"A.LOG"},                  // 4 from A, 6 from B
      {1005, 10, L"A.LOG"},                  // a tie keeps the earlier name
      {1006, 10, L"B.LOG"}, {1003, 1, L""},  // only the text file is that near
      {1005, 5, L""},                        // exactly at the tolerance: not taken
      {0, 2000, L"A.LOG"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(transformer->findFlashLogFile(kNode, r.time, r.tolerance, fresh).filename, r.found)
        << r.time << "/" << r.tolerance;
    // True even when no file matched: it tells whether a listing arrived, not whether the search
    // succeeded.
    EXPECT_TRUE(fresh);
  }

  transformer->clearFlashFiles(kNode);
  EXPECT_EQ(transformer->findFlashLogFile(kNode, 1004, 10, fresh), FlashFileItem());
  EXPECT_FALSE(fresh);
}

// Values gather per key until they are taken: the second store replaces raw 37 by 38 for key 0 and
// adds key 2. Taking hands over the map and empties the store, so a second take finds nothing.
TEST_F(TransformSampleTest, StatusValuesWaitForTheNextSample) {
  transformer->storeStatusValues(kNode, {{0, StatusValue{0, 3.7, 37}}});
  transformer->storeStatusValues(kNode,
                                 {{0, StatusValue{0, 3.8, 38}}, {2, StatusValue{0, 21, 210}}});
  const StatusMap taken = transformer->takeStatusValues(kNode);
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken.at(0).raw, 38u);
  EXPECT_EQ(taken.at(2).raw, 210u);
  EXPECT_TRUE(transformer->takeStatusValues(kNode).empty());
}

// A new version or a changed frame counter discards the cached timing, and for that node alone:
// node 6 keeps its entry when node 5 gets a version. Setting the frame counter to the value it
// already has is no change.
TEST_F(TransformSampleTest, ANewVersionOrFrameCounterDropsTheNodesCachedTiming) {
  TimingInfo info;
  info.valid = true;
  transformer->storeTimingInfo(kNode, info);
  transformer->storeTimingInfo(6, info);

  transformer->setVersion(kNode, versionReply(H::TarsynMini));
  EXPECT_FALSE(transformer->getCachedTimingInfo(kNode));
  EXPECT_EQ(transformer->getCachedTimingInfo(6), info);
  EXPECT_TRUE(log.Contains("Clearing timingInfo, nodeID=5"));

  EXPECT_FALSE(transformer->hasFrameCounter(6));
  transformer->setFrameCounter(6, false);  // unchanged: kept
  EXPECT_EQ(transformer->getCachedTimingInfo(6), info);
  transformer->setFrameCounter(6, true);
  EXPECT_FALSE(transformer->getCachedTimingInfo(6));
  EXPECT_TRUE(transformer->hasFrameCounter(6));

  transformer->storeTimingInfo(1, info);
  transformer->storeTimingInfo(2, info);
  transformer->clearCachedInfo(TransformSample::kAllNodes);
  EXPECT_FALSE(transformer->getCachedTimingInfo(1));
  EXPECT_FALSE(transformer->getCachedTimingInfo(2));
}

// The count of changes moves with what a writer would learn anew, not
// with each message's unchanged route.
TEST_F(TransformSampleTest, TheChangeCountMovesOnlyWithANewRoute) {
  const struct {
    uint32_t node;
    bool routed;
    bool moves;
  } steps[] = {
      {kNode, false, true},  // a node first heard of
      {kNode, false, false}, {kNode, false, false}, {kNode, true, true},  {kNode, true, false},
      {6, true, true},       {kNode, true, false},  {kNode, false, true},
  };
  // The route is remembered per node: after node 6 was set to routed, setting node 5 to routed
  // again is no change. The first step counts although it passes false, because the node itself is
  // new.
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << "node " << step.node << ", routed " << step.routed);
    const uint64_t before = transformer->getChangeCount();
    transformer->setRouted(step.node, step.routed);
    EXPECT_EQ(transformer->getChangeCount() != before, step.moves);
    EXPECT_EQ(transformer->isRouted(step.node), step.routed);
  }
}

TEST_F(TransformSampleTest, ForgettingANodeKeepsWhatTheLogReaderSet) {
  Bind(*transformer);
  // Fills the stores that are checked below and makes the validator track the node, so that an
  // empty answer later can only come from the clearing.
  auto fill = [&] {
    transformer->addConfig(kNode, setOf({global(100)}));
    transformer->setVersion(kNode, versionReply(H::TarsynMini));
    transformer->setSerialNr(kNode, serialReply(9));
    transformer->setRouted(kNode, true);
    transformer->setLogging(kNode, true);
    FlashListExResponse listing(std::vector<uint8_t>{0}.data(), 1);
    listing.flashFile = {FlashFileItem(L"A.LOG", 1, 1000, 0, 0)};
    transformer->addFlashFiles(kNode, listing);
    transformer->storeStatusValues(kNode, {{0, StatusValue{}}});
    transformer->storeTimingInfo(kNode, TimingInfo());
    transformer->setFrameCounter(kNode, true);
    transformer->setGyroBiasTable(kNode, L"bias");
    transformer->getNodeValidator()->checkValidity(kNode);
  };
  fill();
  transformer->clearNodeIDs(kNode, true);  // the validator only
  EXPECT_EQ(transformer->getNodeIDs(), (std::vector<uint32_t>{kNode}));
  EXPECT_TRUE(transformer->isLogging(kNode));
  link->Clear();
  // A node the validator does not know is first asked for the full list of types, so this request
  // shows that it was forgotten although the stores were kept.
  transformer->getNodeValidator()->checkValidity(kNode);  // asked for afresh
  ASSERT_FALSE(link->WritesTo(kNode).empty());
  EXPECT_TRUE(link->WritesTo(kNode)[0].IsAllTypesRequest());

  // With false the stores are emptied as well: node id, serial number, route, logging state,
  // files, status values, timing and battery state are gone. The frame counter and the gyro bias
  // table stay.
  transformer->clearNodeIDs(kNode, false);
  EXPECT_TRUE(transformer->getNodeIDs().empty());
  EXPECT_FALSE(transformer->isLogging(kNode));
  EXPECT_FALSE(transformer->isRouted(kNode));
  EXPECT_EQ(transformer->getSerialNr(kNode).serialNr, 0u);
  EXPECT_EQ(transformer->getFlashFileItem(kNode, L"A.LOG").filesize, 0xFFFFFFFFu);
  EXPECT_TRUE(transformer->takeStatusValues(kNode).empty());
  EXPECT_FALSE(transformer->getCachedTimingInfo(kNode));
  EXPECT_FALSE(transformer->getBatteryState(kNode));
  EXPECT_TRUE(transformer->hasFrameCounter(kNode));
  EXPECT_EQ(transformer->getGyroBiasTable(kNode), L"bias");
}

TEST_F(TransformSampleTest, StopForgetsTheValidatorsNodesAndUnbindsIt) {
  Bind(*transformer);
  EXPECT_EQ(transformer->getName(), L"com7");  // the link's port name
  transformer->getNodeValidator()->checkValidity(kNode);
  // stop unbinds the link, so a later send answers false. Binding a second time works, and the
  // validator asks for the node anew because its list was dropped too.
  transformer->stop();
  EXPECT_TRUE(log.Contains("Stopping transformer"));
  EXPECT_FALSE(transformer->sendConfiguration(kNode, *setOf({global(100)})));
  // The link opens again.
  Bind(*transformer);
  transformer->getNodeValidator()->checkValidity(kNode);
  ASSERT_FALSE(link->WritesTo(kNode).empty());
  EXPECT_TRUE(link->WritesTo(kNode)[0].IsAllTypesRequest());
}

TEST(TransformSampleRates, NewSensorModulo) {
  struct Row {
    uint16_t a, b;
    uint32_t c, d;
    bool keep;
    uint32_t result;
  };
  // The columns are the new global rate, the old one, the sensor's maximum and its divider. Row
  // two: 1000 Hz with a maximum of 400 needs ceil(1000 / 400) = 3. Row three: 1000 / 3 is 333 Hz,
  // and divider 2 would have passed 400, so the sensor ran at its maximum and gets 1 at 100 Hz.
  // Row four keeps its 100 / 2 = 50 Hz, which at 50 Hz is divider 1.
  const Row rows[] = {
      {200, 100, 1000, 1, false, 1},  // follows the global rate
      {1000, 100, 400, 1, false, 3},  // bounded by the maximum: ceil(2.5)
      {100, 1000, 400, 3, false, 1},  // it ran at its maximum: follows down
      {50, 100, 100, 2, true, 1},     // kept at its old rate
      {200, 200, 100, 2, false, 2},   // unchanged rate, unchanged divider
      {200, 100, 25, 4, false, 8},    // at its maximum of 25 Hz: stays there
      {100, 100, 400, 0, false, 1},   // divider 0: up to the maximum
      {0, 100, 400, 3, false, 3},     // any zero keeps the divider
      {100, 0, 400, 3, false, 3},    {100, 100, 0, 3, false, 3},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(TransformSample::newSensorModulo(r.a, r.b, r.c, r.d, r.keep), r.result)
        << r.a << " " << r.b << " " << r.c << " " << r.d;
  }
}

TEST_F(TransformSampleTest, AGlobalRateChangeSendsTheChangedDividers) {
  Bind(*transformer);
  auto gyro = std::make_shared<GyroConfig>();  // maximum 400 Hz
  // At 1000 Hz divider 3 gives 333 Hz, and divider 2 would pass the maximum, so this counts as
  // running at the maximum.
  gyro->mod = 3;
  auto rtc = std::make_shared<RTCConfig>();
  // Descriptors carry their divider on the wire only with the adopt flag.
  auto barometer = std::make_shared<SingleAxisConfig>(0, 1, 0);  // maximum 25 Hz
  barometer->mod = 40;
  barometer->adoptMod = true;
  auto temperature = std::make_shared<SingleAxisConfig>(1, 1, 0);  // maximum 2000 Hz
  // 1000 / 10 is 100 Hz, far below the maximum, so the sensor follows the global rate and its
  // divider stays 10. Unchanged dividers are left out of the sent set.
  temperature->mod = 10;
  temperature->adoptMod = true;
  auto single = std::make_shared<GenericSensorConfig>(ConfigType::SingleAxisConfig);
  single->axisConfigs = {barometer, temperature};
  transformer->addConfig(kNode, setOf({global(1000), gyro, rtc, single}));
  EXPECT_TRUE(SetsWritten().empty());  // a first rate counts as unchanged

  // This set holds nothing but the new rate; the dividers are worked out from the records stored
  // before.
  transformer->addConfig(kNode, setOf({global(100)}));
  const auto sets = SetsWritten();
  ASSERT_EQ(sets.size(), 1u);
  const VelmoraConfig& update = *sets[0].config;
  ASSERT_TRUE(update.HasConfig(ConfigType::GyroConfig));
  EXPECT_EQ(update.GetGyroConfig().mod, 1u);  // 333 Hz at its maximum: follows down
  EXPECT_TRUE(update.GetGyroConfig().adoptMod);
  EXPECT_FALSE(update.HasConfig(ConfigType::RTCConfig));  // 1000 -> 100 with divider 1: kept
  // Barometer 25 Hz (at its maximum): 100 / 25 = 4. Temperature 100 Hz: 100 / 10.
  const auto& axes = update.GetGenericSensorConfig(ConfigType::SingleAxisConfig).axisConfigs;
  ASSERT_EQ(axes.size(), 1u);
  const auto* changed = dynamic_cast<const SingleAxisConfig*>(axes[0].get());
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(changed->GetSensorID(), 0);
  EXPECT_EQ(changed->mod, 4u);
  EXPECT_TRUE(changed->adoptMod);
  EXPECT_FALSE(update.HasConfig(ConfigType::GlobalSamplingConfig));
  // The stored configuration waits for the node's answer.
  EXPECT_EQ(transformer->getConfiguration(kNode).GetGyroConfig().mod, 3u);

  // The real-time clock keeps its rate: 100 -> 200 doubles its divider.
  link->Clear();
  transformer->addConfig(kNode, setOf({global(200)}));
  ASSERT_EQ(SetsWritten().size(), 1u);
  EXPECT_EQ(SetsWritten()[0].config->GetRTCConfig().mod, 2u);
}

TEST_F(TransformSampleTest, NothingIsSentWithTheUpdateSwitchedOff) {
  Bind(*transformer);
  auto gyro = std::make_shared<GyroConfig>();
  gyro->mod = 3;
  // Added with the switch still on: a first rate sends nothing anyway, so the change to 100 below
  // is the one the switch has to hold back.
  transformer->addConfig(kNode, setOf({global(1000), gyro}));
  TransformSample::setAutoUpdateSensorSamplingRate(false);
  EXPECT_FALSE(TransformSample::getAutoUpdateSensorSamplingRate());
  transformer->addConfig(kNode, setOf({global(100)}));
  EXPECT_TRUE(SetsWritten().empty());
}

// An elevation mask of 50 is cut to 10 for the three receiver types that are sent, and a power
// mask of 30 to 20, 9 or 0 depending on the type. Type 255 gives no set at all.
TEST_F(TransformSampleTest, GpsMasksAreBoundedAndAnUnknownReceiverIsNeverSent) {
  struct Row {
    uint32_t gpsType;
    bool sent;
    uint8_t powerMask;
  };
  for (const Row r : {Row{0, true, 20}, Row{1, true, 9}, Row{3, true, 0}, Row{255, false, 0}}) {
    SCOPED_TRACE(r.gpsType);
    TransformSample source(L"com7", SourceKind::Serial);
    Bind(source);
    auto settings = std::make_shared<GPSConfiguration>();
    settings->gpsType = r.gpsType;
    settings->elevationMask = 50;
    settings->powerMask = 30;
    auto gps = std::make_shared<OtherAxisConfig>(2, 1, 0);
    gps->specificSensorSettings = settings;
    source.addConfig(kNode, setOf({global(100), block(ConfigType::OtherAxisConfig, gps)}));
    const auto sets = SetsWritten();
    ASSERT_EQ(sets.size(), r.sent ? 1u : 0u);
    if (r.sent) {
      const auto& axes =
          sets[0].config->GetGenericSensorConfig(ConfigType::OtherAxisConfig).axisConfigs;
      ASSERT_EQ(axes.size(), 1u);
      const auto& other = dynamic_cast<const OtherAxisConfig&>(*axes[0]);
      const auto& sent = dynamic_cast<const GPSConfiguration&>(*other.specificSensorSettings);
      EXPECT_EQ(sent.elevationMask, 10);
      EXPECT_EQ(sent.powerMask, r.powerMask);
      EXPECT_EQ(settings->powerMask, 30);  // the stored settings are not touched
    }
    // The rows share one link, so the source is unbound and the recorded writes are dropped, and
    // the next row counts only its own sets.
    source.stop();
    link->Clear();
  }
}

TEST_F(TransformSampleTest, LoggingType5ForNodesThatSupportIt) {
  struct Row {
    H hardware;
    uint8_t major, minor;
    bool sent;
  };
  // TarsynV gets type 5 even at version 0.0, TarsynMini at 0.11 but not at 0.10, and Kavel not
  // even at 9.0.
  for (const Row r : {Row{H::TarsynV, 0, 0, true}, Row{H::TarsynMini, 0, 11, true},
                      Row{H::TarsynMini, 0, 10, false}, Row{H::Kavel, 9, 0, false}}) {
    SCOPED_TRACE(static_cast<int>(r.hardware));
    TransformSample source(L"com7", SourceKind::Serial);
    Bind(source);
    source.setVersion(kNode, versionReply(r.hardware, r.major, r.minor));
    source.addConfig(kNode, setOf({global(100), std::make_shared<LoggingConfig>()}));
    const auto sets = SetsWritten();
    ASSERT_EQ(sets.size(), r.sent ? 1u : 0u);
    if (r.sent) {
      EXPECT_EQ(sets[0].config->GetLoggingConfig().type, 5u);
    }
    source.stop();
    link->Clear();
  }
}

TEST_F(TransformSampleTest, TheUpdateIsSentWithTheStoresUnlocked) {
  Bind(*transformer);
  auto gyro = std::make_shared<GyroConfig>();
  gyro->mod = 3;
  transformer->addConfig(kNode, setOf({global(1000), gyro}));
  // A write path that reads the transformer from another thread, as a link's
  // listener may: it must not have to wait for addConfig to return.
  bool answered = false;
  link->SetOnWrite([&] {
    // The read has to run on another thread: on the writing thread a recursive lock would let it
    // through and hide the wait.
    auto read =
        std::async(std::launch::async, [&] { return transformer->isTransmitEnabled(kNode); });
    answered = read.wait_for(10s) == std::future_status::ready;
  });
  transformer->addConfig(kNode, setOf({global(100)}));
  link->SetOnWrite(nullptr);
  EXPECT_EQ(SetsWritten().size(), 1u);
  EXPECT_TRUE(answered);
}

TEST_F(TransformSampleTest, StoresAndSourceNameStayReadableWhileTheValidatorWrites) {
  // The validator holds its lock across a write, and a link's write path
  // reads the stores (the route). Another thread reading the stores then,
  // the source name with them (a message's decoding state, a node's link
  // kind), must not need the validator: each would wait for the other.
  auto ports = std::make_shared<FakePorts>();
  ports->usb[L"com7"] = L"USB";
  TransformSample::setPortList(ports);
  transformer->getNodeValidator()->setRandomFactor([] { return 0.0; });
  transformer->setVersion(kNode, versionReply(H::TarsynMini));
  struct Row {
    const char* name;
    std::function<void()> write;
  };
  // The order matters: the first row binds the link that the two others write to.
  const Row rows[] = {
      {"the broadcast of binding", [&] { transformer->initNodeValidator(link); }},
      {"a check's request", [&] { transformer->getNodeValidator()->checkValidity(kNode); }},
      {"a command sent",
       [&] {
         transformer->sendCommand(kNode, VelmoraCommands(std::make_shared<LoggingStartRequest>()));
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Declared outside the hook, because the destructor of a future from std::async waits for its
    // task: a local one would hold the write until a read that may itself be waiting for that
    // write.
    std::future<std::pair<std::wstring, DeviceConnection>> read;
    bool answered = false;
    link->SetOnWrite([&] {
      // The hook runs for each write, but one read per row is enough, and assigning a second
      // future could wait for the first task.
      if (read.valid()) return;      // the first write of the row
      transformer->isRouted(kNode);  // the link's own read, on the writing thread
      read = std::async(std::launch::async, [&] {
        transformer->clearCachedInfo(kNode);
        const std::wstring name = transformer->decodingState(kNode)->sourceName;
        return std::make_pair(name, transformer->getDeviceInfo(kNode).connection);
      });
      answered = read.wait_for(10s) == std::future_status::ready;
    });
    row.write();
    link->SetOnWrite(nullptr);
    ASSERT_TRUE(read.valid());  // the row wrote
    EXPECT_TRUE(answered);
    const auto [name, kind] = read.get();
    EXPECT_EQ(name, L"com7");  // the bound link's port name
    EXPECT_EQ(kind, DeviceConnection::Serial);
  }
}

TEST_F(TransformSampleTest, TheTransmitSwitchSendsTheGlobalSamplingRecord) {
  Bind(*transformer);
  // Without a stored record the switch reads as off, and there is nothing that could be changed
  // and sent.
  EXPECT_FALSE(transformer->isTransmitEnabled(kNode));
  transformer->setTransmitEnabled(kNode, false);  // no record: nothing sent
  EXPECT_TRUE(SetsWritten().empty());

  transformer->addConfig(kNode, setOf({global(100)}));
  EXPECT_TRUE(transformer->isTransmitEnabled(kNode));
  // The sent record is a changed version of the stored one: the flag is off and the rate is still
  // 100. The store keeps the old flag, so isTransmitEnabled stays true for now.
  transformer->setTransmitEnabled(kNode, false);
  const auto sets = SetsWritten();
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_FALSE(sets[0].config->GetGlobalSamplingConfig().transmitEnable);
  EXPECT_EQ(sets[0].config->GetGlobalSamplingConfig().freq, 100);
  EXPECT_TRUE(transformer->isTransmitEnabled(kNode));  // until the node answers
}

TEST_F(TransformSampleTest, ChannelMapsAreCachedUntilTheConfigurationChanges) {
  // Nothing to map: an empty map, built anew on every call.
  const auto empty = transformer->getChannelMap(kNode);
  EXPECT_TRUE(empty->empty());
  // This compares pointers, not contents. Holding the first pointer keeps its map alive, so a new
  // map cannot happen to get the same address.
  EXPECT_NE(transformer->getChannelMap(kNode), empty);

  transformer->addConfig(kNode, setOf({global(100), std::make_shared<AccelConfigExt>()}));
  const auto map = transformer->getChannelMap(kNode);
  ASSERT_FALSE(map->empty());
  EXPECT_EQ(*map, transformer->getConfiguration(kNode).GetChannelMap());
  EXPECT_EQ(transformer->getChannelMap(kNode), map);  // cached
  // Even a null set counts as a change of configuration: it brings no record, but the map is built
  // again.
  transformer->addConfig(kNode, nullptr);
  EXPECT_NE(transformer->getChannelMap(kNode), map);  // rebuilt
}

// Custom channels are kept per serial number for the whole process, not per transformer. Both
// sources report the same serial number for node 5, so one call must refresh the cached map in
// each, while node 6 with the next number stays without channel 200.
TEST_F(TransformSampleTest, ACustomChannelChangeReachesEveryCachedMap) {
  constexpr uint64_t kSerial = 0x5A5A01;
  TransformSample other(L"com8", SourceKind::Serial);
  for (TransformSample* source : {transformer.get(), &other}) {
    source->setSerialNr(kNode, serialReply(kSerial));
    source->setSerialNr(6, serialReply(kSerial + 1));
    source->addConfig(kNode, setOf({global(100), std::make_shared<AccelConfigExt>()}));
    source->addConfig(6, setOf({global(100), std::make_shared<AccelConfigExt>()}));
    source->getChannelMap(kNode);
    source->getChannelMap(6);
  }
  const Channel custom(8, 2, ConfigType::Custom);
  TransformSample::addCustomChannel(kSerial, 200, custom);
  for (TransformSample* source : {transformer.get(), &other}) {
    EXPECT_EQ(source->getChannelMap(kNode)->at(200), custom);
    EXPECT_EQ(source->getChannelMap(6)->count(200), 0u);  // another serial number
  }
  EXPECT_EQ(TransformSample::getCustomChannels(kSerial).at(200), custom);

  // Refused changes leave every cached map as it is.
  const auto cached = transformer->getChannelMap(kNode);
  // Channel 256 is outside 0 to 255 and serial number 0 is refused, so these calls change nothing
  // and the cached pointer stays the same.
  TransformSample::addCustomChannel(kSerial, 256, custom);
  TransformSample::addCustomChannel(0, 1, custom);
  TransformSample::removeCustomChannel(0, 200);
  EXPECT_EQ(transformer->getChannelMap(kNode), cached);
  EXPECT_TRUE(TransformSample::getCustomChannels(0).empty());

  // A removal outside 0 to 255 counts as a change but removes nothing.
  TransformSample::removeCustomChannel(kSerial, 300);
  const auto rebuilt = transformer->getChannelMap(kNode);
  EXPECT_NE(rebuilt, cached);
  EXPECT_EQ(rebuilt->count(200), 1u);

  // -1 removes the whole list of this serial number, so no custom channel of this test stays
  // behind in the process-wide store.
  TransformSample::removeCustomChannel(kSerial, -1);
  EXPECT_TRUE(TransformSample::getCustomChannels(kSerial).empty());
  for (TransformSample* source : {transformer.get(), &other}) {
    EXPECT_EQ(source->getChannelMap(kNode)->count(200), 0u);
  }
}

// The operations are mixed so that a missing lock or a wrong lock order can show as a crash, a
// hang or a report from a race detector. Results are checked only after the threads have ended.
TEST(TransformSampleConcurrent, StoresUsedFromManyThreadsAtOnce) {
  GlobalsGuard globals;
  test::IoThreadsGuard threads;
  test::ManualClock clock;
  auto link = std::make_shared<test::FakeNodeConnection>();
  auto transformer = std::make_shared<TransformSample>(L"com7", SourceKind::Serial);
  auto ports = std::make_shared<FakePorts>();
  ports->usb[L"com7"] = L"USB";
  TransformSample::setPortList(ports);
  transformer->initNodeValidator(link);

  constexpr int kWorkers = 6;
  constexpr int kRounds = 150;
  std::latch start(kWorkers);
  std::vector<std::thread> workers;
  for (int t = 0; t < kWorkers; ++t) {
    workers.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int i = 0; i < kRounds; ++i) {
        // Nodes 1 to 4 are few enough for the workers to meet on the same entries. The worker
        // number shifts both node and operation, and 150 rounds run each of the 13 cases at least
        // 11 times per worker.
        const uint32_t node = 1 + (i * 7 + t) % 4;
        switch ((i + t) % 13) {
          // The rate goes through 100, 200 and 300, so a call can find a changed rate and send a
          // set while other threads use the stores.
          case 0: transformer->addConfig(node, setOf({global(uint16_t(100 + i % 3 * 100))})); break;
          case 1: transformer->getChannelMap(node); break;
          case 2: transformer->setVersion(node, versionReply(H::TarsynMini)); break;
          case 3: transformer->getDeviceInfo(node); break;
          case 4: transformer->clearCachedInfo(i % 2 ? node : TransformSample::kAllNodes); break;
          case 5: transformer->storeTimingInfo(node, TimingInfo()); break;
          case 6: transformer->setFrameCounter(node, i % 2 == 0); break;
          case 7:
            transformer->storeStatusValues(node, {{0, StatusValue{}}});
            transformer->takeStatusValues(node);
            break;
          case 8:
            TransformSample::addCustomChannel(node, i % 4, Channel(16, 1, ConfigType::Custom));
            break;
          case 9: transformer->setTransmitEnabled(node, i % 2 == 0); break;
          case 10:
            transformer->getNodeIDs();
            transformer->getConfiguration(node);
            break;
          case 11:
            // The receive road's read of the stores beside the validator's
            // requests, whose writes read the stores under its lock.
            transformer->decodingState(node);
            transformer->getNodeValidator()->checkValidity(node);
            break;
          default: transformer->clearNodeIDs(node, i % 3 == 0); break;
        }
      }
    });
  }
  for (auto& w : workers) w.join();
  // The workers end in no fixed state, so the four nodes are removed once more before the stores
  // are expected to be empty.
  for (uint32_t node = 1; node <= 4; ++node) transformer->clearNodeIDs(node, false);
  EXPECT_TRUE(transformer->getNodeIDs().empty());
  transformer->stop();
  transformer.reset();
}

}  // namespace transform_sample_test
}  // namespace velmora
