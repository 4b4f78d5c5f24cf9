// The sensor configuration dialogs' store without a window: merging received
// sets and what the merge tells, forgetting ports and nodes, the one exit for
// sending (over the real library to a simulated gateway on the external
// pipe), the queries of other windows and the small rules of the dialog.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/config/ADC2Config.h"
#include "data/config/ADCConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/IOConfigSettings.h"
#include "data/config/IOConfigurationDescriptor.h"
#include "data/config/KRynBoardConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/StatusConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "data/config/ZuvoDAQChannelConfig.h"
#include "dll/Velmora.h"
#include "io/AsyncThread.h"
#include "support/ConnectionKit.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/PipeNodeKit.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/sensor/SensorConfigFrame.h"
#include "wx/sensor/SensorConfigRules.h"
#include "wx/sensor/SensorConfigStore.h"

namespace velmora::sensor_config_store_test {

// All queries here that name a sensor ID use this descriptor type, as does the request built in
// RequestAll.
constexpr auto kConfiguration = AxisConfigDescriptorType::Configuration;

// The main window as the store sees it: what it was told, and device records
// and port states the test sets.
struct TestFrame : SensorConfigFrame {
  // The arguments of one StartStoreConfigTimer call. No timer runs in these tests: a countdown is
  // proven by its record, and a missing one by an empty or shorter list.
  struct Countdown {
    wxString port;
    uint32_t node;
    int seconds;
    bool announce;
    // Needed by the sending tests, which compare the whole countdown list in one EXPECT_EQ.
    bool operator==(const Countdown&) const = default;
  };
  // HasConfig takes no port argument, so a test has to set this before asking it.
  wxString selectedPort;
  std::map<wxString, int> portStates;
  std::map<std::pair<wxString, uint32_t>, DeviceInfo> devices;
  VelmoraStudioConfig settings;
  // Kept in the order of the calls. Tests compare the complete list, so an extra, missing or
  // reordered message fails just as a wrong text does.
  std::vector<std::pair<int, wxString>> statuses;
  std::vector<Countdown> countdowns;

  void AddStatusMessage(int level, const wxString& text) override {
    statuses.emplace_back(level, text);
  }
  wxString GetSelectedPort() const override { return selectedPort; }
  // A port the test never listed reads as state 0, which the store treats as not started. The
  // refusal test makes use of this by erasing the entry of a started port.
  int GetPortState(const wxString& port) const override {
    const auto it = portStates.find(port);
    return it == portStates.end() ? 0 : it->second;
  }
  // An unlisted node gets a default record, so a test needs device records only where gateway,
  // link kind or firmware decide the result.
  DeviceInfo GetDeviceInfo(const wxString& port, uint32_t node) override {
    const auto it = devices.find({port, node});
    return it == devices.end() ? DeviceInfo() : it->second;
  }
  // The long form is the one that ends up in the status texts, such as "Sending configuration to
  // Node 5."
  wxString GetNodeName(uint32_t node, const wxString&, bool shortForm) override {
    return shortForm ? wxString::Format("%u", node) : wxString::Format("Node %u", node);
  }
  // Reports no nodes, so what a test expects of a node has to come from a merged set, from the
  // device records above or from the simulated gateway.
  std::vector<uint32_t> GetNodeIDs(const wxString&) override { return {}; }
  VelmoraStudioConfig& GetSettings() override { return settings; }
  void StartStoreConfigTimer(const wxString& port, uint32_t node, int seconds,
                             bool announce) override {
    countdowns.push_back({port, node, seconds, announce});
  }
  // The store never asks for these.
  void SendConfigStore(uint32_t, const wxString&) override {}
  void CancelStoreConfigTimer(const wxString&, uint32_t) override {}
  bool IsFlashLogging(const wxString&, uint32_t) override { return false; }
  size_t RemoveFFTNode(uint32_t) override { return 0; }
  void UpdatePlotBufferSize() override {}
  void IOConfigUpdate(const wxString&, uint32_t, std::shared_ptr<VelmoraConfig>) override {}
  // Runs the call at once on the caller's thread, as there is no event loop to hand it to.
  void Post(std::function<void()> call) override { call(); }
};

// A node's device record: hardware 12 is a gateway, 11 a node; the firmware
// version and the link kind as given.
DeviceInfo Device(bool gateway, ServiceVersionNumbers firmware = {0, 16, 0},
                  DeviceConnection connection = DeviceConnection::Serial) {
  const auto hardware = static_cast<ServiceHardwareTypeID>(gateway ? 12 : 11);
  // The version response is built from hardware and revision alone, which is why the firmware
  // numbers are put on the record afterwards.
  DeviceInfo info(0, connection, ServiceResponseGetVersion(hardware, ServiceRevisionTypeID::Rev0),
                  ServiceResponseGetSerialNr());
  info.version = firmware;
  return info;
}

// The defaults describe a node that samples and transmits, so a case names just what it switches
// off. Transmission counts as off in two ways: by the transmit flag, or with the flag set and
// types 0.
std::shared_ptr<GlobalSamplingConfig> Sampling(uint16_t freq, bool global = true,
                                               bool transmit = true, uint8_t types = 1) {
  auto record = std::make_shared<GlobalSamplingConfig>();
  record->freq = freq;
  record->globalEnable = global;
  record->transmitEnable = transmit;
  record->transmitTypes = types;
  return record;
}

std::shared_ptr<RadioConfig> Radio(uint8_t slots) {
  auto record = std::make_shared<RadioConfig>();
  record->nSlots = slots;
  return record;
}

// The sensor ID gets in through the text form, while scale and logging are set on the finished
// entry. Two entries with the same ID and different scales make up the rescaled cases of the merge
// table.
std::shared_ptr<TripleAxisConfig> Triple(uint8_t sensor, float scale = 1.0f, bool logging = false) {
  auto entry = std::make_shared<TripleAxisConfig>(
      L"TripleAxisConfig --headerRevision=1 --descriptorType=0 --sensorID=" +
      std::to_wstring(sensor));
  entry->scale1 = scale;
  entry->enableLogging = logging;
  return entry;
}

// Entries stay in the order given and are shared with the caller, not copied. Some tests pass them
// out of ID order on purpose, to show that the result does not depend on their position.
std::shared_ptr<GenericSensorConfig> Block(ConfigType type,
                                           std::vector<std::shared_ptr<AxisConfig>> entries) {
  auto block = std::make_shared<GenericSensorConfig>(type);
  block->axisConfigs = std::move(entries);
  return block;
}

VelmoraConfig Set(std::vector<std::shared_ptr<AbstractConfig>> records) {
  VelmoraConfig set;
  for (auto& record : records) set.AddConfig(std::move(record));
  return set;
}

class SensorConfigStoreTest : public ::testing::Test {
protected:
  TestFrame frame;
  // Declared after the frame because it is constructed from it: members are built in this order
  // and destroyed in reverse, so the frame outlives the store. Changes a test makes to the frame
  // later are seen by the store.
  SensorConfigStore store{frame};
  const wxString port = "/dev/ttyUSB0";
};

// ---- Merging a received set

struct MergeCase {
  const char* name;
  std::function<VelmoraConfig()> stored;  // empty: the node is new
  // A builder like the one above, so each case makes new records when it runs and shares none with
  // another case.
  std::function<VelmoraConfig()> received;
  // A flag that a case does not name keeps the default of ConfigChange. The expectation {} is
  // therefore the result of a merge that raised nothing.
  ConfigChange expected;
};

// The table changes one circumstance from case to case, so neighbouring rows are best read in
// pairs: the difference in their expected flags belongs to the one difference in their sets.
TEST_F(SensorConfigStoreTest, MergeFlagsPerCase) {
  // An empty function tests false in the loop below, which then skips the first merge and leaves
  // the node unknown to the store.
  const auto none = std::function<VelmoraConfig()>();
  const std::vector<MergeCase> cases = {
      {"a first set",
       none,
       [] {
         // With nothing stored there is nothing to compare, so two new records raise neither the
         // changed nor the overlap flag.
         return Set({Sampling(200), Radio(40)});
       },
       {}},
      {"a first set with transmission off",
       none,
       [] { return Set({Sampling(200, true, false)}); },
       {.transmitOff = true}},
      {"a first set transmitting nowhere",
       none,
       [] { return Set({Sampling(200, true, true, 0)}); },
       {.transmitOff = true}},
      {"the same set twice",
       [] {
         // Overlap tells that a received type was stored before, not that it differs: equal values
         // raise it and leave the unchanged flag alone.
         return Set({Sampling(200), Radio(40)});
       },
       [] {
         return Set({Sampling(200), Radio(40)});
       },
       {.overlap = true}},
      {"only the rate changed, with an accelerometer",
       [] {
         // The rate goes from 200 to 100 and the received set holds no motion sensor. Orientation
         // is affected because of the stored accelerometer; the next case leaves that out and
         // loses the flag.
         return Set({Sampling(200), std::make_shared<AccelConfig>()});
       },
       [] { return Set({Sampling(100)}); },
       {.unchanged = false, .changed = true, .overlap = true, .orientationRelevant = true}},
      {"only the rate changed, no orientation sensor",
       [] { return Set({Sampling(200)}); },
       [] { return Set({Sampling(100)}); },
       {.unchanged = false, .changed = true, .overlap = true}},
      {"sampling switched on at the same rate",
       [] { return Set({Sampling(200, false)}); },
       [] { return Set({Sampling(200)}); },
       {.unchanged = false, .changed = true, .overlap = true}},
      {"sampling switched off",
       [] { return Set({Sampling(200)}); },
       [] { return Set({Sampling(100, false)}); },
       {.unchanged = false, .overlap = true}},
      {"radio slots changed while sampling",
       [] {
         // The received set has the radio alone, so whether the node samples has to be taken from
         // what is stored. Slots going from 40 to 20 count as changed because global sampling is
         // on.
         return Set({Sampling(200), Radio(40)});
       },
       [] { return Set({Radio(20)}); },
       {.unchanged = false, .changed = true, .overlap = true}},
      {"radio slots changed while not sampling",
       [] {
         // The same step from 40 to 20 slots with global sampling off: the sets differ, so
         // unchanged falls, but changed stays down. The two flags are not opposites, and a caller
         // must not derive one from the other.
         return Set({Sampling(200, false), Radio(40)});
       },
       [] { return Set({Radio(20)}); },
       {.unchanged = false, .overlap = true}},
      {"a legacy motion record again",
       [] {
         // The gyroscope record is equal on both sides, yet orientation is reported as affected. A
         // legacy motion record raises that flag by arriving; the unchanged block entry two cases
         // further down does not.
         return Set({Sampling(200), std::make_shared<GyroConfig>()});
       },
       [] { return Set({std::make_shared<GyroConfig>()}); },
       {.overlap = true, .orientationRelevant = true}},
      {"global sampling newly reported, transmission off",
       [] { return Set({Radio(40)}); },
       [] { return Set({Sampling(200, false)}); },
       {.transmitOff = true}},
      // One sensor of the node's block is compared with that sensor alone.
      {"one unchanged gyroscope of two sensors",
       [] {
         // Sensors 0 and 1 are stored and sensor 1 alone comes back. Comparing whole blocks would
         // find two entries against one and report a change that did not happen.
         return Set({Sampling(200), Block(ConfigType::TripleAxisConfig, {Triple(0), Triple(1)})});
       },
       [] { return Set({Block(ConfigType::TripleAxisConfig, {Triple(1)})}); },
       {.overlap = true}},
      {"one rescaled gyroscope of two sensors",
       [] {
         // Sensor 1 goes from scale 1.0 to 2.0 while the node samples, which raises both the
         // changed and the orientation flag.
         return Set({Sampling(200), Block(ConfigType::TripleAxisConfig, {Triple(0), Triple(1)})});
       },
       [] { return Set({Block(ConfigType::TripleAxisConfig, {Triple(1, 2.0f)})}); },
       {.unchanged = false, .changed = true, .overlap = true, .orientationRelevant = true}},
      {"a rescaled gyroscope while not sampling",
       [] {
         // The same rescaling without global sampling is still a difference, but neither changed
         // nor orientation follows from it.
         return Set({Sampling(200, false), Block(ConfigType::TripleAxisConfig, {Triple(1)})});
       },
       [] { return Set({Block(ConfigType::TripleAxisConfig, {Triple(1, 2.0f)})}); },
       {.unchanged = false, .overlap = true}},
      {"a sensor the node did not have",
       [] { return Set({Block(ConfigType::TripleAxisConfig, {Triple(0)})}); },
       [] { return Set({Block(ConfigType::TripleAxisConfig, {Triple(3)})}); },
       {.unchanged = false, .overlap = true}},
  };
  for (const MergeCase& c : cases) {
    // Puts the name of the case into the message of any failure below, which otherwise would show
    // just the flag.
    SCOPED_TRACE(c.name);
    // A new frame and store for each case: they all use node 5 on the same port, so sets left by
    // an earlier case would count as stored ones.
    TestFrame caseFrame;
    SensorConfigStore caseStore(caseFrame);
    // As a node reports them: read back from their wire form.
    if (c.stored) caseStore.Merge(port, 5, c.stored().GetDeepCopy());
    const ConfigChange got = caseStore.Merge(port, 5, c.received().GetDeepCopy());
    EXPECT_EQ(got.unchanged, c.expected.unchanged);
    EXPECT_EQ(got.changed, c.expected.changed);
    EXPECT_EQ(got.overlap, c.expected.overlap);
    EXPECT_EQ(got.transmitOff, c.expected.transmitOff);
    EXPECT_EQ(got.orientationRelevant, c.expected.orientationRelevant);
  }
}

TEST_F(SensorConfigStoreTest, AMissingSensorInTheOneSensorComparisonIsLoggedAndCountsAsChanged) {
  // Has to exist before the merge whose message it is to catch.
  test::LogCapture log(0);
  store.Merge(port, 5, Set({Block(ConfigType::TripleAxisConfig, {Triple(0)})}));
  // Sensor 3 has no counterpart in the stored block, which holds sensor 0. The failed lookup
  // counts as a difference and does not end the merge, unlike the record that cannot be copied in
  // a later test.
  const ConfigChange got =
      store.Merge(port, 5, Set({Block(ConfigType::TripleAxisConfig, {Triple(3)})}));
  EXPECT_FALSE(got.unchanged);
  EXPECT_TRUE(log.Contains("TripleAxisConfig sensorID not available, error="));
  // The merge went on: the node now has both sensors.
  EXPECT_TRUE(store.Received(port)[5].HasConfig(ConfigType::TripleAxisConfig, 3, kConfiguration));
  EXPECT_TRUE(store.Received(port)[5].HasConfig(ConfigType::TripleAxisConfig, 0, kConfiguration));
}

TEST_F(SensorConfigStoreTest, BothSetsStartFromTheFirstAndEditsOfOtherTypesSurvive) {
  store.Merge(port, 5, Set({Sampling(200), Radio(40)}));
  ASSERT_EQ(store.Received(port).count(5), 1u);
  ASSERT_EQ(store.Current(port).count(5), 1u);
  // The first set fills the current configuration as well as the received one, so the dialog has
  // values to edit from the start.
  EXPECT_EQ(store.Current(port)[5].GetGlobalSamplingConfig().freq, 200);

  // An unsent edit of the radio, then the node reports a new rate only.
  auto edited = Radio(12);
  // Goes into the current set alone. From here on the two sets disagree about the radio: 12 slots
  // edited, 40 received.
  store.Current(port)[5].AddConfig(edited);
  // Merging replaces the types that the report contains. This one brings sampling, so the rate
  // moves to 500 in the current set while the edited 12 slots stay.
  store.Merge(port, 5, Set({Sampling(500)}));
  EXPECT_EQ(store.Current(port)[5].GetGlobalSamplingConfig().freq, 500);
  EXPECT_EQ(store.Current(port)[5].GetRadioConfig().nSlots, 12);
  EXPECT_EQ(store.Received(port)[5].GetRadioConfig().nSlots, 40);
  // The node reports its radio: the edit goes.
  store.Merge(port, 5, Set({Radio(40)}));
  // The reported 40 equals what had been received before, and still it overwrites the edited 12. A
  // report of a type discards the edit of that type even if the node has nothing new to tell.
  EXPECT_EQ(store.Current(port)[5].GetRadioConfig().nSlots, 40);
}

TEST_F(SensorConfigStoreTest, TheSetHandedInStaysAsItWasWhenLaterSetsMergeIntoTheReceivedOne) {
  // Const, so the store can alter it just through records it shares with it. That is what the
  // checks below would reveal.
  const VelmoraConfig handed = Set({Sampling(200)});
  // The text form covers the whole set, including fields that the checks by name do not look at.
  const std::wstring before = handed.ToString();
  store.Merge(port, 5, handed);
  // Changes a record that is already stored, from 200 to 100, and adds a type that was not there.
  // If the first merge had kept the caller's own records, the rate in the handed set would now
  // read 100.
  store.Merge(port, 5, Set({Sampling(100), Radio(7)}));
  EXPECT_EQ(handed.ToString(), before);
  EXPECT_FALSE(handed.HasConfig(ConfigType::RadioConfig));
  EXPECT_EQ(handed.GetGlobalSamplingConfig().freq, 200);
  EXPECT_EQ(store.Received(port)[5].GetGlobalSamplingConfig().freq, 100);
}

TEST_F(SensorConfigStoreTest, NodeZeroIsNotMerged) {
  // Global sampling is off in this set, which in the merge table raises the transmission flag for
  // a node that had a radio record alone. For node 0 no flag is raised and no entry is made in
  // either set.
  const ConfigChange got = store.Merge(port, 0, Set({Sampling(200, false)}));
  EXPECT_TRUE(got.unchanged);
  EXPECT_FALSE(got.transmitOff);
  EXPECT_TRUE(store.Received(port).empty());
  EXPECT_TRUE(store.Current(port).empty());
}

TEST_F(SensorConfigStoreTest, AnUnreadableRecordEndsTheMergeWithTheFlagsReachedSoFar) {
  test::LogCapture log(0);
  store.Merge(port, 5, Set({Sampling(200), std::make_shared<AccelConfig>()}));
  // A radio record of a version no node writes cannot be copied into the set.
  auto unreadable = Radio(40);
  unreadable->radioConfigVersion = 2;
  // The new rate is compared before the radio record fails, so the flags already tell of a change
  // from 200 to 100 when the merge ends.
  const ConfigChange got = store.Merge(port, 5, Set({Sampling(100), unreadable}));
  EXPECT_TRUE(log.Contains("Invalid configuration received, error="));
  EXPECT_FALSE(got.unchanged);
  EXPECT_TRUE(got.changed);
  // Orientation relevance takes the change reached: the motion check never ran.
  EXPECT_TRUE(got.orientationRelevant);
  // Flags and sets part ways here: the change was reported, but both sets still hold 200. After a
  // failed merge the flags must not be read as proof that the new values were stored.
  EXPECT_EQ(store.Received(port)[5].GetGlobalSamplingConfig().freq, 200);
  EXPECT_EQ(store.Current(port)[5].GetGlobalSamplingConfig().freq, 200);
}

TEST_F(SensorConfigStoreTest, AClosedPortForgetsItsNodesAndReopensEmpty) {
  test::LogCapture log(1);
  // Opening a port gives it its 14 graph flags, all false.
  store.PortUpdate(port, true);
  EXPECT_EQ(store.GetAvailableGraphTypes(port), std::vector<bool>(14, false));
  store.Merge(port, 5, Set({Sampling(200), std::make_shared<AccelConfig>()}));
  // This map and the shown node below are handed out by reference, so a test can put state in as a
  // dialog would. Both belong to the port and have to go with it.
  store.CheckStates(port)[5] = false;
  store.ShownNode(port) = 5;
  store.UpdateAvailableGraphTypes(port);
  ASSERT_TRUE(store.GetAvailableGraphTypes(port)[0]);
  // The same node number on a second port. It must survive the closing of the first, which shows
  // that sets are kept by port and node, not by node alone.
  store.Merge("/dev/ttyUSB1", 5, Set({Sampling(100)}));

  store.PortUpdate(port, false);
  EXPECT_TRUE(log.Contains("removing configs for closed port=\"/dev/ttyUSB0\""));
  EXPECT_TRUE(store.Received(port).empty());
  EXPECT_TRUE(store.Current(port).empty());
  EXPECT_TRUE(store.CheckStates(port).empty());
  // Zero stands for no node being shown.
  EXPECT_EQ(store.ShownNode(port), 0u);
  // Closing is what resets the flags. Updating them never does, as the test of the graph types
  // shows.
  EXPECT_EQ(store.GetAvailableGraphTypes(port), std::vector<bool>(14, false));
  // Another port keeps its own.
  EXPECT_EQ(store.Received("/dev/ttyUSB1").count(5), 1u);
}

TEST_F(SensorConfigStoreTest, ARemovedNodeLosesItsSetsItsShowingAndItsPendingRequest) {
  store.Merge(port, 5, Set({Sampling(200)}));
  store.Merge(port, 7, Set({Sampling(200)}));
  store.ShownNode(port) = 5;
  store.MarkIOCapabilityPending(5);
  // Marked a second time on purpose: the list below holds node 5 once, so one take or one removal
  // is enough to clear it.
  store.MarkIOCapabilityPending(5);
  store.MarkIOCapabilityPending(7);
  EXPECT_EQ(store.PendingIOCapability(), (std::vector<uint32_t>{5, 7}));
  // Node 5 is the shown one, so its removal also resets the showing to 0. Node 7 on the same port
  // keeps its set and its pending request.
  store.RemoveNode(port, 5);
  EXPECT_EQ(store.ShownNode(port), 0u);
  EXPECT_EQ(store.Received(port).count(5), 0u);
  EXPECT_EQ(store.Current(port).count(5), 0u);
  EXPECT_EQ(store.Received(port).count(7), 1u);
  EXPECT_EQ(store.PendingIOCapability(), (std::vector<uint32_t>{7}));
  // Taking a pending mark removes it, so the answer is true once and false after that.
  EXPECT_TRUE(store.TakeIOCapabilityPending(7));
  EXPECT_FALSE(store.TakeIOCapabilityPending(7));
}

// ---- Queries

TEST_F(SensorConfigStoreTest, GraphTypesComeFromNodesOnlyAndAreNeverCleared) {
  const wxString gatewayOnly = "/dev/ttyUSB9";
  // As a gateway this node contributes nothing to the flags, although the set merged next contains
  // an accelerometer.
  frame.devices[{gatewayOnly, 14}] = Device(true);
  store.Merge(gatewayOnly, 14, Set({Sampling(200), Radio(40), std::make_shared<AccelConfig>()}));
  store.UpdateAvailableGraphTypes(gatewayOnly);
  EXPECT_EQ(store.GetAvailableGraphTypes(gatewayOnly), std::vector<bool>(14, false));
  // An empty or unknown port gives 14 false flags, not an empty vector, so a caller may index the
  // result without checking its size.
  EXPECT_EQ(store.GetAvailableGraphTypes(""), std::vector<bool>(14, false));
  EXPECT_EQ(store.GetAvailableGraphTypes("/dev/unknown"), std::vector<bool>(14, false));

  frame.devices[{port, 5}] = Device(false);
  frame.devices[{port, 6}] = Device(false);
  // Sensor 1 is the gyroscope and sensor 3 the high-g accelerometer. The status record that raises
  // the status flag is on node 6, so the flags of a port are gathered over its nodes.
  store.Merge(port, 5, Set({Block(ConfigType::TripleAxisConfig, {Triple(1), Triple(3)})}));
  store.Merge(port, 6, Set({std::make_shared<StatusConfig>()}));
  store.UpdateAvailableGraphTypes(port);
  //                           acc    highG compas gyro   press  temp   ADC    IMA    orient status
  //                           GNSS   FFT   norm custom
  const std::vector<bool> expected{false, true, false, true,  false, false, false,
                                   false, true, true,  false, true,  true,  true};
  // Counted from 0, sensor 3 raises index 1, sensor 1 index 3 and the status record index 9.
  // Indexes 8, 11, 12 and 13 (orientation, FFT, norm and custom) are raised too, without a record
  // of their own in these sets.
  EXPECT_EQ(store.GetAvailableGraphTypes(port), expected);
  // Node 5 loses its sensors in a later report: the flags stay.
  store.Received(port)[5] = Set({Sampling(200)});
  // An update can only add flags. Node 5 now has no sensor left, but graphs already offered for
  // the port stay available until it is closed.
  store.UpdateAvailableGraphTypes(port);
  EXPECT_EQ(store.GetAvailableGraphTypes(port), expected);
}

TEST_F(SensorConfigStoreTest, MaxInputCountTakesTheLargestSourceOfAnyNode) {
  // A port without nodes has no inputs, and asking for it is allowed.
  EXPECT_EQ(store.GetMaxInputCount(port), 0u);
  store.Merge(port, 5, Set({std::make_shared<ADCConfig>()}));
  // One default ADC record already counts for two inputs.
  EXPECT_EQ(store.GetMaxInputCount(port), 2u);
  auto boards = std::make_shared<KrynBoardConfig>();
  boards->nonDiffBoard.resize(2);
  auto adc2 = std::make_shared<ADC2Config>();
  adc2->inputs.resize(5);
  store.Merge(port, 7, Set({boards, adc2}));
  // The answer rises from node 5's 2 to 8. That is more than the five ADC2 inputs alone, so the
  // two boards must count for more than one input each.
  EXPECT_EQ(store.GetMaxInputCount(port), 8u);
}

TEST_F(SensorConfigStoreTest, SamplingRatesFromTheCurrentSets) {
  // With no rate known the maximum is 10240, so a caller does not have to handle an empty port.
  EXPECT_EQ(store.GetMaxSamplingRate(port), 10240u);
  store.Merge(port, 5, Set({Sampling(0)}));
  store.Merge(port, 6, Set({Radio(40)}));
  // A rate of 0 and a node without a sampling record both count as no rate, so the fallback still
  // holds. Taking the 0 as a real maximum would break this.
  EXPECT_EQ(store.GetMaxSamplingRate(port), 10240u);
  store.Merge(port, 7, Set({Sampling(500)}));
  // An edit in the current set which the received set does not have. It decides the maximum below,
  // 1000 over the 500 reported by node 7, so the query reads the current sets.
  store.Current(port)[6].AddConfig(Sampling(1000));
  EXPECT_EQ(store.GetMaxSamplingRate(port), 1000u);
  EXPECT_EQ(store.GetSamplingRate(port, 7), 500u);
  // An unknown node gives a rate of 1, not 0, and so does an unknown port on the next line.
  EXPECT_EQ(store.GetSamplingRate(port, 99), 1u);
  EXPECT_EQ(store.GetSamplingRate("/dev/unknown", 7), 1u);
}

TEST_F(SensorConfigStoreTest, TransmittingAndSynchronousNodes) {
  // Node 1 is the gateway. It is left out of the map of transmitting nodes but appears among the
  // synchronous ones as true.
  frame.devices[{port, 1}] = Device(true);
  frame.devices[{port, 5}] = Device(false, {0, 16, 0}, DeviceConnection::Routed);
  frame.devices[{port, 6}] = Device(false, {0, 16, 0}, DeviceConnection::Routed);
  frame.devices[{port, 7}] = Device(false, {0, 16, 0}, DeviceConnection::Serial);
  // Nodes 5, 6 and 7 all take this record, so they differ in one thing at a time: node 6 from node
  // 5 in the transmit types, node 7 from node 5 in the link kind.
  auto standAlone = [](uint8_t types) {
    auto record = Sampling(200, true, true, types);
    record->triggerSource = 1;
    return record;
  };
  store.Merge(port, 1, Set({Sampling(200)}));
  store.Merge(port, 5, Set({standAlone(1)}));
  store.Merge(port, 6, Set({standAlone(2)}));
  store.Merge(port, 7, Set({standAlone(1)}));
  // Nodes 8 and 9 have no device record and are still listed, so a missing record does not make a
  // node a gateway. Node 8 lacks a sampling record and node 9 has transmission off; both therefore
  // read false as transmitting, yet true as synchronous.
  store.Merge(port, 8, Set({Radio(40)}));
  store.Merge(port, 9, Set({Sampling(200, true, false)}));
  EXPECT_EQ(store.GetTransmittingNodes(port),
            (std::map<uint32_t, bool>{{5, true}, {6, true}, {7, true}, {8, false}, {9, false}}));
  // Only the routed node that samples on its own and sends by radio is out of step.
  EXPECT_EQ(store.GetSynchronousNodes(port),
            (std::map<uint32_t, bool>{
                {1, true}, {5, false}, {6, true}, {7, true}, {8, true}, {9, true}}));
}

TEST_F(SensorConfigStoreTest, ActiveSensorsText) {
  struct Case {
    const char* name;
    std::function<VelmoraConfig()> config;
    ServiceVersionNumbers firmware;
    const char* expected;
  };
  // Generic, since the legacy records are separate types that share just the flag. It hands back
  // the same record so that it can be used inside a set's list.
  auto logging = [](auto record) {
    record->enableLogging = true;
    return record;
  };
  auto statusOnly = [] {
    auto status = std::make_shared<StatusConfig>();
    // This one set is used with three firmware versions. It gives no text on 0.15 and "Status." on
    // 0.16 and 1.0. The 1.0 case guards the order of comparison: looking at the minor number
    // alone, 0 would be below 16.
    status->enableBattery = true;
    return Set({status});
  };
  const std::vector<Case> cases = {
      {"accelerometer and gyroscope",
       [&] {
         // One legacy record and one block entry, both logging, make one list: names joined by
         // commas and closed by a full stop. The next case has the accelerometer without logging
         // and gives an empty text.
         return Set({logging(std::make_shared<AccelConfig>()),
                     Block(ConfigType::TripleAxisConfig, {Triple(1, 1.0f, true)})});
       },
       {0, 16, 0},
       "Accelerometer, Gyroscope."},
      {"sampling without logging",
       [] { return Set({std::make_shared<AccelConfig>()}); },
       {0, 16, 0},
       ""},
      {"high-g and compass of a block",
       [] {
         // The block lists sensor 3 before 7, but the text names the compass first. The order of
         // the names is the store's own, not that of the block.
         return Set(
             {Block(ConfigType::TripleAxisConfig, {Triple(3, 1.0f, true), Triple(7, 1.0f, true)})});
       },
       {0, 16, 0},
       "Compass, Accelerometer (High G)."},
      {"status on 0.15", statusOnly, {0, 15, 0}, ""},
      {"status on 0.16", statusOnly, {0, 16, 0}, "Status."},
      {"status on 1.0", statusOnly, {1, 0, 0}, "Status."},
      {"the I/O entry",
       [] {
         return Set(
             {Block(ConfigType::OtherAxisConfig, {std::make_shared<OtherAxisConfig>(1, 1, 0)})});
       },
       {0, 16, 0},
       "I/O Events."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestFrame caseFrame;
    // The firmware reaches the store through the device record, not through the merged set.
    caseFrame.devices[{port, 5}] = Device(false, c.firmware);
    SensorConfigStore caseStore(caseFrame);
    caseStore.Merge(port, 5, c.config());
    EXPECT_EQ(caseStore.GetActiveSensorsText(port, 5), wxString(c.expected));
  }
  // The fixture's own store has merged nothing, so an unknown node gives an empty text.
  EXPECT_EQ(store.GetActiveSensorsText(port, 5), wxString());
}

TEST_F(SensorConfigStoreTest, HasConfigAsksTheSelectedPortsReceivedSet) {
  // Stands in for the port argument that HasConfig does not have.
  frame.selectedPort = port;
  store.Merge(port, 5, Set({Block(ConfigType::TripleAxisConfig, {Triple(2)})}));
  store.Merge("/dev/ttyUSB1", 6, Set({std::make_shared<ADCConfig>()}));
  EXPECT_TRUE(store.HasConfig(5, ConfigType::TripleAxisConfig, 2));
  // Sensor ID -1 accepts an entry of any sensor, here the one with ID 2.
  EXPECT_TRUE(store.HasConfig(5, ConfigType::TripleAxisConfig, -1));
  EXPECT_FALSE(store.HasConfig(5, ConfigType::TripleAxisConfig, 1));
  // Node 6 does have this record, but on a port that is not selected.
  EXPECT_FALSE(store.HasConfig(6, ConfigType::ADCConfig, -1));
  // Asking for a node that was never merged is allowed and gives false.
  EXPECT_FALSE(store.HasConfig(9, ConfigType::TripleAxisConfig, -1));
}

TEST_F(SensorConfigStoreTest, TheRecordThatTakesACalibration) {
  struct Case {
    // The function under test is static and works on the set it is given, so these cases need
    // neither a store nor a port.
    CalibrationSensor sensor;
    VelmoraConfig config;
    // Legacy records are expected with sensor ID 0 and block entries with their own ID. Where a
    // set has both, the block entry wins: a compass record next to sensor 7 gives 7.
    std::optional<std::pair<ConfigType, uint32_t>> expected;
    // Null where no record is expected; the loop moves on before reading it.
    const wchar_t* label;
  };
  // In the accelerometer case the block holds 8 and then 5, and 5 is the answer, so the choice
  // does not simply fall on the first entry of the block. An accelerometer record alone offers
  // nothing for a gyroscope calibration.
  const std::vector<Case> cases = {
      {CalibrationSensor::Compass, Set({std::make_shared<CompassConfig>()}),
       std::pair{ConfigType::CompassConfig, 0u}, L"Compass"},
      {CalibrationSensor::Compass,
       Set({std::make_shared<CompassConfig>(), Block(ConfigType::TripleAxisConfig, {Triple(7)})}),
       std::pair{ConfigType::TripleAxisConfig, 7u}, L"Compass"},
      {CalibrationSensor::Accelerometer,
       Set({std::make_shared<AccelConfig>(),
            Block(ConfigType::TripleAxisConfig, {Triple(8), Triple(5)})}),
       std::pair{ConfigType::TripleAxisConfig, 5u}, L"Accelerometer"},
      {CalibrationSensor::Gyroscope, Set({std::make_shared<AccelConfig>()}), std::nullopt, nullptr},
      {CalibrationSensor::Gyroscope, Set({std::make_shared<GyroConfig>()}),
       std::pair{ConfigType::GyroConfig, 0u}, L"Gyroscope"},
  };
  for (const Case& c : cases) {
    const auto got = SensorConfigStore::FindCalibrationRecord(c.sensor, c.config);
    // Fatal on purpose: the lines below read the expected pair, which is valid only if both sides
    // agree on having a record.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (!got) continue;
    EXPECT_EQ(got->type, c.expected->first);
    EXPECT_EQ(got->sensorID, c.expected->second);
    EXPECT_EQ(std::wstring(got->treeLabel), c.label);
  }
}

// ---- Sending through the real library to a simulated gateway

class SensorConfigSending : public SensorConfigStoreTest {
protected:
  // The order matters: the listener is added before the connection exists so that it misses none
  // of its events, and the nodes are known to the gateway before the library attaches. A failed
  // ASSERT here keeps the test body from running.
  void SetUp() override {
    ConnectionAddListener(listener, L"");
    gateway->AddNode(test::SimulatedNodeSpec(5));
    gateway->AddNode(test::SimulatedNodeSpec(7));
    ASSERT_TRUE(ConnectionUpdate(test::PipeSettings(live, gateway)));
    ASSERT_TRUE(test::AttachGateway(live, *gateway, *listener, {5, 7}));
    // Lets the traffic of attaching settle, so that the counts a test takes first are not still
    // moving because of it.
    ASSERT_TRUE(gateway->WaitIdle());
    // The frame does not follow the library, so the port has to be declared started by hand.
    // Without this the store would refuse every send on it.
    frame.portStates[wxString(live)] = SensorConfigFrame::kPortStarted;
    frame.settings.autoStoreSettings = true;
    // Comes back as the seconds of the countdowns that the tests expect.
    frame.settings.timeoutStoreConfig = 15;
  }
  // Runs before the fixture's members are destroyed, so the listener is removed while all of them
  // still exist.
  void TearDown() override { ConnectionRemoveListener(listener, L""); }

  // What the gateway has seen once it has handled everything the library
  // wrote so far (the library writes on the caller's thread).
  test::SimulatedGateway::State Seen() {
    // EXPECT, not ASSERT, because the function returns a value and a fatal assertion needs a void
    // one. On a timeout the test fails but still gets a snapshot.
    EXPECT_TRUE(gateway->WaitIdle());
    return gateway->Snapshot();
  }

  const std::wstring live = L"/dev/sensor-pipe";
  // Members are destroyed in reverse order: the registry guard at the end goes first, and this
  // thread guard outlives the listener and the gateway.
  test::IoThreadsGuard threads;
  std::shared_ptr<test::SimulatedGateway> gateway = std::make_shared<test::SimulatedGateway>();
  std::shared_ptr<test::RecordingListener> listener = std::make_shared<test::RecordingListener>();
  test::RegistryGuard registry;
};

// A node that was never asked has no entry and counts as 0. Lookup by find is needed because the
// map is const.
uint32_t Count(const std::map<uint32_t, uint32_t>& counts, uint32_t node) {
  const auto it = counts.find(node);
  return it == counts.end() ? 0 : it->second;
}

VelmoraConfig RequestAll() {
  VelmoraConfig request;
  // This flag is what makes the set a question instead of a configuration to write. The store
  // treats the two differently when announcing, counting down and reporting failures.
  request.SetIsRequest(true);
  for (uint32_t t = 0; t < kConfigTypeCount; ++t) {
    // One entry for each type number from 0 up to the count, with sensor ID -1 so that no single
    // sensor is picked out.
    request.AddConfig(static_cast<ConfigType>(t), -1, kConfiguration);
  }
  return request;
}

TEST_F(SensorConfigSending, RefusalsOfReplayEmptyAndUnstartedPorts) {
  // The library's own requests go on meanwhile: what the refusals would have
  // sent are configurations, or anything on another port.
  const auto sentConfigurations = [this] {
    // The listener is told on a library thread. Draining it first makes sure that events already
    // queued are in the count.
    test::DrainIoThread(AsyncThread::Listen);
    const auto sent = listener->Of(test::RecordingListener::Kind::SendConfig);
    return std::count_if(sent.begin(), sent.end(), [this](const auto& e) {
      // Leaves out requests on the live port, which the library may send by itself at any time.
      // What remains is a send to another port, one without a set, or a real configuration.
      return e.port != live || !e.config || !e.config->GetIsRequest();
    });
  };
  const auto sentBefore = sentConfigurations();
  const auto before = Seen();
  // A replayed log refuses a request as well as a configuration, and does so without a status
  // message.
  EXPECT_FALSE(store.SendConfig("log:trial.vmlog", RequestAll(), 0xffff));
  EXPECT_FALSE(store.SendConfig("log:trial.vmlog", Set({Sampling(100)}), 5));
  EXPECT_TRUE(frame.statuses.empty());
  EXPECT_FALSE(store.SendConfig("", Set({Sampling(100)}), 5));
  // Any state other than started refuses, not just an unknown port.
  frame.portStates[wxString(live)] = 3;
  EXPECT_FALSE(store.SendConfig(live, Set({Sampling(100)}), 5));
  // Without an entry the frame reports state 0. The send that follows is a request, and it is
  // reported too, whereas a request that the library itself refuses stays silent.
  frame.portStates.erase(wxString(live));
  EXPECT_FALSE(store.SendConfig(live, RequestAll(), 5));
  const std::vector<std::pair<int, wxString>> expected = {
      {0, "Port is empty."},
      {0, "Port /dev/sensor-pipe is not started."},
      {0, "Port /dev/sensor-pipe is not started."}};
  EXPECT_EQ(frame.statuses, expected);
  EXPECT_TRUE(frame.countdowns.empty());
  EXPECT_EQ(sentConfigurations(), sentBefore);
  // Reduces the snapshot to the number of sets per node, which can be compared directly.
  const auto written = [](const test::SimulatedGateway::State& state) {
    std::map<uint32_t, size_t> counts;
    for (const auto& [node, sets] : state.configsWritten) counts[node] = sets.size();
    return counts;
  };
  EXPECT_EQ(written(Seen()), written(before));
}

TEST_F(SensorConfigSending, WhatIsAnnouncedSentAndCountedDown) {
  // Looks at the library's side, where a request to all nodes is one event for 0xffff, however
  // many nodes then answer it.
  const auto broadcasts = [this] {
    auto sent = listener->Of(test::RecordingListener::Kind::SendConfig);
    return std::count_if(sent.begin(), sent.end(), [](const auto& e) {
      return e.node == 0xffff && e.config && e.config->GetIsRequest();
    });
  };
  test::DrainIoThread(AsyncThread::Listen);
  const auto broadcastsBefore = broadcasts();
  const auto before = Seen();
  // A plain request to every node: one set to 0xffff, both nodes asked,
  // nothing announced, no countdown.
  EXPECT_TRUE(store.SendConfig(live, RequestAll(), 0xffff));
  // Waits for more than before and not for exactly one more, since the library's own requests may
  // raise these counts as well.
  ASSERT_TRUE(gateway->WaitFor([&](const test::SimulatedGateway::State& state) {
    return Count(state.configRequests, 5) > Count(before.configRequests, 5) &&
           Count(state.configRequests, 7) > Count(before.configRequests, 7);
  }));
  test::DrainIoThread(AsyncThread::Listen);
  // Here the exact number can be asked: the store must send one set to 0xffff, not one to each
  // node.
  EXPECT_EQ(broadcasts(), broadcastsBefore + 1);
  auto seen = Seen();
  EXPECT_TRUE(frame.statuses.empty());
  EXPECT_TRUE(frame.countdowns.empty());

  // A configuration for node 5.
  EXPECT_TRUE(store.SendConfig(live, Set({Sampling(100)}), 5));
  seen = Seen();
  // The request before this wrote nothing, so the configuration is the first set at node 5. Node 7
  // got none, as the next checks show.
  ASSERT_EQ(seen.configsWritten[5].size(), 1u);
  EXPECT_EQ(seen.configsWritten[5][0].GetGlobalSamplingConfig().freq, 100);
  EXPECT_TRUE(seen.configsWritten[7].empty());

  // A reset of every node.
  VelmoraConfig reset = RequestAll();
  // The default flag turns the request into a reset. It is then announced and counted down, which
  // a plain request is not.
  reset.SetIsDefault(true);
  EXPECT_TRUE(store.SendConfig(live, reset, 0xffff));
  // A broadcast configuration with automatic storing off.
  frame.settings.autoStoreSettings = false;
  // Still announced, but with automatic storing off it starts no countdown.
  EXPECT_TRUE(store.SendConfig(live, Set({Sampling(50)}), 0xffff));

  const std::vector<std::pair<int, wxString>> statuses = {
      {3, "Sending configuration to Node 5."},
      {3, "Resetting the configuration of all nodes."},
      {3, "Broadcasting the configuration to all nodes."}};
  EXPECT_EQ(frame.statuses, statuses);
  // Two countdowns for three announced sends: the configuration for node 5 and the reset of all
  // nodes. The third went out with automatic storing off.
  const std::vector<TestFrame::Countdown> countdowns = {{live, 5, 15, true},
                                                        {live, 0xffff, 15, true}};
  EXPECT_EQ(frame.countdowns, countdowns);
  seen = Seen();
  // The one set at node 7 is the broadcast with rate 50, so the gateway does not record the reset
  // as a written configuration.
  EXPECT_EQ(seen.configsWritten[7].size(), 1u);
  EXPECT_EQ(seen.configsWritten[7][0].GetGlobalSamplingConfig().freq, 50);

  // A reset of one node names it.
  frame.statuses.clear();
  VelmoraConfig resetOne = RequestAll();
  resetOne.SetIsDefault(true);
  EXPECT_TRUE(store.SendConfig(live, resetOne, 7));
  EXPECT_EQ(frame.statuses,
            (std::vector<std::pair<int, wxString>>{{3, "Resetting the configuration of Node 7."}}));
}

TEST_F(SensorConfigSending, ARefusedRequestIsSilentARefusedConfigurationIsReported) {
  // Started as far as the window knows, but the library has no such connection.
  const wxString gone = "/dev/gone";
  // Gets past the store's own check of the port state, so that the refusal comes from the library.
  frame.portStates[gone] = SensorConfigFrame::kPortStarted;
  EXPECT_FALSE(store.SendConfig(gone, RequestAll(), 5));
  EXPECT_TRUE(frame.statuses.empty());
  EXPECT_FALSE(store.SendConfig(gone, Set({Sampling(100)}), 5));
  // The announcement precedes the attempt, so a failed send leaves two messages: first the
  // announcement, then the error. No countdown follows, since nothing was sent that could be
  // stored.
  const std::vector<std::pair<int, wxString>> expected = {
      {3, "Sending configuration to Node 5."}, {0, "Not able to write config to port /dev/gone"}};
  EXPECT_EQ(frame.statuses, expected);
  EXPECT_TRUE(frame.countdowns.empty());
}

TEST_F(SensorConfigSending, IOConfigurationAndCapability) {
  const auto before = Seen();
  // Without the node's I/O record nothing is sent.
  store.Merge(live, 5, Set({Sampling(200)}));
  auto settings = std::make_shared<IOConfiguration>();
  settings->ioConfigs.push_back(std::make_shared<IOConfigurationDescriptorSpecific>(3));
  // Node 5 is known but has no I/O entry, and node 9 on the next line is not known at all. Both
  // are refused, because the store sends the node's own record with new settings and has none to
  // start from.
  EXPECT_FALSE(store.SendIOConfiguration(live, 5, settings));
  EXPECT_FALSE(store.SendIOConfiguration(live, 9, settings));
  EXPECT_TRUE(Seen().configsWritten[5].empty());

  // With it, the record goes back with the new settings, alone in its block.
  auto io = std::make_shared<OtherAxisConfig>(1, 1, 0);
  // Starts out empty, so the descriptor found at the gateway later can only come from the settings
  // passed to the send.
  io->specificSensorSettings = std::make_shared<IOConfiguration>();
  store.Merge(live, 5, Set({Block(ConfigType::OtherAxisConfig, {io})}));
  EXPECT_TRUE(store.SendIOConfiguration(live, 5, settings));
  auto seen = Seen();
  ASSERT_EQ(seen.configsWritten[5].size(), 1u);
  const VelmoraConfig& written = seen.configsWritten[5][0];
  // The one entry shows that the set was built for this record and does not drag other sensors of
  // the node along.
  ASSERT_EQ(written.GetGenericSensorConfig(ConfigType::OtherAxisConfig).axisConfigs.size(), 1u);
  // Compared as text because the gateway holds its own object, read from what was sent.
  EXPECT_EQ(written.GetOtherAxisConfig(1).specificSensorSettings->ToString(), settings->ToString());

  // Node 0 asks every node for its capability.
  store.RequestIOCapability(live, 0);
  // Exactly one more for each node, so neither is skipped or asked twice. Node 0 means all nodes
  // here, while SendConfig uses 0xffff for that.
  EXPECT_TRUE(gateway->WaitFor([&](const test::SimulatedGateway::State& state) {
    return Count(state.capabilityRequests, 5) == Count(before.capabilityRequests, 5) + 1 &&
           Count(state.capabilityRequests, 7) == Count(before.capabilityRequests, 7) + 1;
  }));
}

// ---- Rules

TEST(SensorConfigRules, InfoMessageTextDropsOneLineBreak) {
  // At most one line break goes, and only from the end: two leave one. If nothing remains there is
  // no message to show, which is told apart from a message consisting of a line break.
  const std::vector<std::pair<wxString, std::optional<wxString>>> cases = {
      {"a\n\n", wxString("a\n")}, {"a\n", wxString("a")}, {"a", wxString("a")},
      {"\n", std::nullopt},       {"", std::nullopt},     {"\n\n", wxString("\n")}};
  for (const auto& [message, shown] : cases) {
    SCOPED_TRACE(message.utf8_string());
    EXPECT_EQ(InfoMessageText(message), shown);
  }
}

TEST(SensorConfigRules, GatewaysAreServedLast) {
  const auto isGateway = [](uint32_t node) { return node == 1 || node == 2; };
  EXPECT_EQ(OrderCheckedNodes({1, 5, 7}, isGateway), (std::vector<uint32_t>{5, 7, 1}));
  // Both groups keep the order in which they came: 5 before 7, and gateway 2 before gateway 1.
  // Sorting by number would give 1 before 2.
  EXPECT_EQ(OrderCheckedNodes({2, 5, 1, 7}, isGateway), (std::vector<uint32_t>{5, 7, 2, 1}));
  EXPECT_EQ(OrderCheckedNodes({}, isGateway), std::vector<uint32_t>{});
}

TEST(SensorConfigRules, ZuvoChannelItemsAreFoundOrAddedInKindOrder) {
  using Items = std::vector<std::shared_ptr<ZuvoDAQChannelConfig>>;
  const auto kinds = [](const Items& items) {
    std::vector<int> out;
    for (const auto& item : items) out.push_back(static_cast<int>(item->GetDescrID()));
    return out;
  };
  // These three have the kinds 0, 4 and 7, which leaves a gap where kind 6 belongs.
  Items items = {std::make_shared<ZuvoDAQChannelConfigInputStage>(),
                 std::make_shared<ZuvoDAQChannelConfigHardwareGain>(),
                 std::make_shared<ZuvoDAQChannelConfigUserPower>()};
  // Kept to compare pointers: an item that exists is returned itself, not a copy, so a change to
  // it reaches the list.
  const auto gain = items[1];
  EXPECT_EQ(GetZuvoChannelConfig(items, 4), gain);
  // Kind 6 is missing, so an item is created and put into the list between 4 and 7. The lookup
  // therefore changes the list it is given.
  const auto current = GetZuvoChannelConfig(items, 6);
  ASSERT_TRUE(std::dynamic_pointer_cast<ZuvoDAQChannelConfigCurrentSource>(current));
  EXPECT_EQ(kinds(items), (std::vector<int>{0, 4, 6, 7}));
  // Kind 13 is above all present ones and goes to the end.
  ASSERT_TRUE(std::dynamic_pointer_cast<ZuvoDAQChannelConfigADC>(GetZuvoChannelConfig(items, 13)));
  EXPECT_EQ(kinds(items), (std::vector<int>{0, 4, 6, 7, 13}));
  // Kinds outside the known range, on either side, give null and leave the list as it was. A
  // caller has to check for null.
  EXPECT_EQ(GetZuvoChannelConfig(items, 14), nullptr);
  EXPECT_EQ(GetZuvoChannelConfig(items, -1), nullptr);
  EXPECT_EQ(kinds(items), (std::vector<int>{0, 4, 6, 7, 13}));
  Items empty;
  // Nothing is added to an empty list, not even for the valid kind 0.
  EXPECT_EQ(GetZuvoChannelConfig(empty, 0), nullptr);
  EXPECT_TRUE(empty.empty());
}

}  // namespace velmora::sensor_config_store_test
