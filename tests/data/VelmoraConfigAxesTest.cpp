// The configuration set with its generic blocks: chains of axis descriptors,
// the descriptor merge rule, axis lookups, axis and data-acquisition channels,
// long messages, and the readable listings built from the blocks.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "data/RecordText.h"
#include "data/VelmoraConfig.h"
#include "data/config/ADC2Config.h"
#include "data/config/AccelConfig.h"
#include "data/config/GPSConfigSettings.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/KRynBoardConfig.h"
#include "data/config/LoggingConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/SingleAxisCapability.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/StatusConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "support/Bytes.h"
#include "support/LogCapture.h"
#include "support/Mutation.h"

namespace velmora::test {
namespace velmora_config_axes_test {

using Bytes = std::vector<uint8_t>;

// Parses from a heap block of exactly bytes.size() bytes, so a read past the message leaves the
// allocation, where a memory checker can see it. The block is freed on return, so the set must not
// keep pointers into it.
VelmoraConfig Parse(const Bytes& bytes) {
  auto block = std::make_unique<uint8_t[]>(bytes.size());
  std::memcpy(block.get(), bytes.data(), bytes.size());
  return VelmoraConfig(block.get(), static_cast<uint32_t>(bytes.size()), 5);
}

// A complete descriptor (with its sensor's settings), as the text form builds it.
std::shared_ptr<TripleAxisConfig> Triple(uint8_t sensorID, uint8_t mask, uint8_t channel = 255) {
  // The sensor goes in as decimal text: to_wstring takes the uint8_t as an integer, so 5 becomes
  // "5" and not a control character.
  auto d = std::make_shared<TripleAxisConfig>(
      L"TripleAxisConfig --headerRevision=1 --descriptorType=0 --sensorID=" +
      std::to_wstring(sensorID));
  // The text names neither mask nor channel, so both are set on the finished object. Tests that
  // don't care about channels leave 255 here.
  d->instanceMask = mask;
  d->samplingChannel = channel;
  return d;
}

// The block shares the descriptors it is given rather than cloning them, which lets tests keep a
// pointer and later check by address which descriptor survived. An empty list gives a block with
// no descriptors.
std::shared_ptr<GenericSensorConfig> Block(ConfigType type,
                                           std::vector<std::shared_ptr<AxisConfig>> entries) {
  auto b = std::make_shared<GenericSensorConfig>(type);
  b->axisConfigs = std::move(entries);
  return b;
}

// IDs come back in chain order, so comparing them with a vector checks the order as well as the
// content.
std::vector<uint32_t> SensorsOf(const GenericSensorConfig& block) {
  std::vector<uint32_t> ids;
  for (const auto& d : block.axisConfigs) ids.push_back(d->GetSensorID());
  return ids;
}

TEST(VelmoraConfigAxes, ChainOfDescriptorsFromAMessage) {
  VelmoraConfig sent;
  sent.AddConfig(Block(ConfigType::TripleAxisConfig, {Triple(0, 1), Triple(5, 1)}));
  const VelmoraConfig received = Parse(sent.GetBytes());

  EXPECT_EQ(SensorsOf(received.GetGenericSensorConfig(ConfigType::TripleAxisConfig)),
            (std::vector<uint32_t>{0, 5}));
  // For a type that arrived, the answer follows the sensors in its chain: 0 and 5 yes, 2 no.
  // SingleAxisConfig was not in the message at all, and there the answer is true for sensor 2.
  EXPECT_TRUE(received.IsLastReceived(ConfigType::TripleAxisConfig, 0));
  EXPECT_TRUE(received.IsLastReceived(ConfigType::TripleAxisConfig, 5));
  EXPECT_FALSE(received.IsLastReceived(ConfigType::TripleAxisConfig, 2));
  EXPECT_TRUE(received.IsLastReceived(ConfigType::SingleAxisConfig, 2));
  EXPECT_EQ(received.GetTripleAxisConfig(5).GetSensorID(), 5);
  EXPECT_EQ(received.GetBytes(), sent.GetBytes());

  struct Case {
    std::function<void()> get;
    const char* message;
  };
  // Sensor 256 would become 0 if it were cut to a byte, and sensor 0 is present, so this row fails
  // if the lookup narrows its argument. The two GenericSensorConfig rows differ on purpose:
  // StatusConfig is not a block type, while QuadAxisConfig is one that is merely absent.
  const Case cases[] = {
      {[&] { received.GetTripleAxisConfig(2); }, "TripleAxisConfig for sensorID not found"},
      {[&] { received.GetTripleAxisConfig(256); }, "TripleAxisConfig for sensorID not found"},
      {[&] { received.GetQuadAxisConfig(0); }, "QuadAxisConfig not found"},
      {[&] { received.GetDualAxisConfig(0); }, "DualAxisConfig not found"},
      {[&] { received.GetOtherAxisConfig(2); }, "OtherAxisConfig not found"},
      {[&] { received.GetOtherAxisCapability(1); }, "OtherAxisCapability not found"},
      {[&] { received.GetSingleAxisConfig(0, -1); }, "SingleAxisConfig not found"},
      {[&] { received.GetGenericSensorConfig(ConfigType::StatusConfig); },
       "Unknown GenericSensorConfig type"},
      {[&] { received.GetGenericSensorConfig(ConfigType::QuadAxisConfig); },
       "GenericSensorConfig not found"},
      {[&] { received.GetADC2Config(); }, "ADC2Config not found"},
      {[&] { received.GetKrynBoardConfig(); }, "KrynBoardConfig not found"},
  };
  for (const Case& c : cases) {
    try {
      c.get();
      // Reached when the getter returns normally. An exception not derived from std::runtime_error
      // passes the handler and fails the test by itself.
      ADD_FAILURE() << c.message << " was not reported";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// The merge starts from the incoming chain and appends the stored descriptors that it has no match
// for. Stored {0, 5} plus incoming {5} gives {new 5, old 0}: the new one leads and the old 5 is
// gone.
TEST(VelmoraConfigAxes, AddConfigKeepsOldDescriptorsTheNewBlockDoesNotReplace) {
  VelmoraConfig set;
  auto old0 = Triple(0, 1);
  set.AddConfig(Block(ConfigType::TripleAxisConfig, {old0, Triple(5, 1)}));
  auto new5 = Triple(5, 1);
  auto incoming = Block(ConfigType::TripleAxisConfig, {new5});
  set.AddConfig(incoming);
  const auto& stored = set.GetGenericSensorConfig(ConfigType::TripleAxisConfig);
  ASSERT_EQ(stored.axisConfigs.size(), 2u);
  EXPECT_EQ(stored.axisConfigs[0], new5);
  EXPECT_EQ(stored.axisConfigs[1], old0);
  // The incoming block itself becomes the stored one and is extended in place, so a caller that
  // still holds it sees the appended descriptors too.
  EXPECT_EQ(&stored, incoming.get());

  // Another instance mask is another descriptor.
  set.AddConfig(Block(ConfigType::TripleAxisConfig, {Triple(5, 2)}));
  // The chain is now mask 2, mask 1 for sensor 5, then sensor 0. Instances are listed in chain
  // order, newest block first, hence {2, 1} and not a sorted list.
  EXPECT_EQ(
      set.GetInstances(ConfigType::TripleAxisConfig, 5, AxisConfigDescriptorType::Configuration),
      (std::vector<uint32_t>{2, 1}));

  // A stored block of capabilities only is replaced as it is.
  auto capability = std::make_shared<SingleAxisCapability>(2, 1, 0);
  capability->descriptorType = AxisConfigDescriptorType::Capability;
  set.AddConfig(Block(ConfigType::SingleAxisConfig, {capability}));
  auto single = std::make_shared<SingleAxisConfig>(0, 1, 0);
  set.AddConfig(Block(ConfigType::SingleAxisConfig, {single}));
  // The capability is for sensor 2 and the new configuration for sensor 0, so the ordinary merge
  // would have kept both and given a size of 2.
  EXPECT_EQ(set.GetGenericSensorConfig(ConfigType::SingleAxisConfig).axisConfigs.size(), 1u);
}

// Covers the wildcard and range rules of the lookups: -1 stands for any sensor or any instance,
// other negative numbers match nothing, and IDs above 255 must not wrap round. Sensor 258 would
// become 2 in a byte, which is present.
TEST(VelmoraConfigAxes, HasConfigInstancesAndSingleAxisLookups) {
  VelmoraConfig set;
  auto capability = std::make_shared<SingleAxisCapability>(2, 1, 0);
  capability->descriptorType = AxisConfigDescriptorType::Capability;
  set.AddConfig(Block(ConfigType::SingleAxisConfig, {capability}));
  EXPECT_FALSE(
      set.HasConfig(ConfigType::SingleAxisConfig, -1, AxisConfigDescriptorType::Configuration));
  EXPECT_TRUE(
      set.HasConfig(ConfigType::SingleAxisConfig, -1, AxisConfigDescriptorType::Capability));
  EXPECT_TRUE(set.HasConfig(ConfigType::SingleAxisConfig, 2, AxisConfigDescriptorType::Capability));
  EXPECT_FALSE(
      set.HasConfig(ConfigType::SingleAxisConfig, 258, AxisConfigDescriptorType::Capability));
  EXPECT_FALSE(
      set.HasConfig(ConfigType::SingleAxisConfig, -2, AxisConfigDescriptorType::Capability));
  EXPECT_FALSE(set.HasConfig(ConfigType::TripleAxisConfig));
  EXPECT_EQ(&set.GetSingleAxisCapability(2, -1), capability.get());

  VelmoraConfig masks;
  auto a = std::make_shared<SingleAxisConfig>(3, 1, 0);
  // Instances count from 1 and instance n is bit n-1. Mask 0x04 is therefore instance 3, and 0x05
  // covers instances 1 and 3, so the two descriptors overlap on 3.
  a->instanceMask = 0x04;
  auto b = std::make_shared<SingleAxisConfig>(3, 1, 0);
  b->instanceMask = 0x05;
  masks.AddConfig(Block(ConfigType::SingleAxisConfig, {a, b}));
  // Descriptor a gives 3 and b adds 1. Instance 3 is also in b's mask but is not listed twice.
  EXPECT_EQ(
      masks.GetInstances(ConfigType::SingleAxisConfig, 3, AxisConfigDescriptorType::Configuration),
      (std::vector<uint32_t>{3, 1}));
  // 259 would be 3 in a byte, so an empty result shows that the full number is compared.
  EXPECT_TRUE(
      masks.GetInstances(ConfigType::SingleAxisConfig, 259, AxisConfigDescriptorType::Configuration)
          .empty());
  // A type that has no generic block gives an empty list here, whereas GetGenericSensorConfig
  // throws for it.
  EXPECT_TRUE(
      masks.GetInstances(ConfigType::StatusConfig, 3, AxisConfigDescriptorType::Configuration)
          .empty());

  // Instance 1 skips a, whose mask lacks bit 0, and finds b. Instance 3 is in both masks, and the
  // earlier descriptor in the chain wins; -1 takes the first one for the sensor.
  EXPECT_EQ(&masks.GetSingleAxisConfig(3, 1), b.get());
  EXPECT_EQ(&masks.GetSingleAxisConfig(3, 3), a.get());
  EXPECT_EQ(&masks.GetSingleAxisConfig(3, -1), a.get());
  struct Case {
    uint32_t sensor;
    int32_t instance;
    const char* message;
  };
  // Instance 0 has no bit, instance 2 (bit 1) is in neither mask, and -2 is no wildcard. Sensor 4
  // has no descriptor, which is reported with a message of its own, so callers can tell a missing
  // sensor from a missing instance.
  for (const Case& c : {Case{3, 0, "SingleAxisConfig instancetype not found"},
                        Case{3, 2, "SingleAxisConfig instancetype not found"},
                        Case{3, -2, "SingleAxisConfig instancetype not found"},
                        Case{4, -1, "SingleAxisConfig sensorIDtype not found"}}) {
    try {
      masks.GetSingleAxisConfig(c.sensor, c.instance);
      ADD_FAILURE() << c.message;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(VelmoraConfigAxes, AxisAndGpsChannelsAndTheirModulo) {
  VelmoraConfig set;
  auto g = std::make_shared<GlobalSamplingConfig>();
  g->freq = 100;
  set.AddConfig(g);
  auto first = Triple(0, 0x01, 5);
  first->mod = 8;
  auto second = Triple(0, 0x02, 5);
  second->mod = 4;
  auto off = Triple(1, 0x01, 6);
  // A descriptor with sampling off must add no channel and no modulo. Its modulo of 1 is lower
  // than the others, so it would show up in the result if it were counted.
  off->enableSampling = false;
  off->mod = 1;
  set.AddConfig(Block(ConfigType::TripleAxisConfig, {first, second, off}));

  auto other = std::make_shared<OtherAxisConfig>(2, 1, 0);
  auto gps = std::make_shared<GPSConfiguration>();
  gps->samplingChannel = 9;
  gps->instanceMask = 1;
  gps->mod = 3;
  // The GPS channel hangs below the axis descriptor in its sensor settings, so the set has to look
  // there as well to find channel 9 and its modulo.
  other->specificSensorSettings = gps;
  set.AddConfig(Block(ConfigType::OtherAxisConfig, {other}));

  const ChannelMap map = set.GetChannelMap();
  // Channel 5, shared by two descriptors, and channel 9 remain; channel 6 is off.
  ASSERT_EQ(map.size(), 2u);
  const Channel& shared = map.at(5);
  const Channel one = first->GetChannel().second;
  // Descriptors on one channel are joined into one entry: value counts add up, masks are combined
  // (0x01 | 0x02 = 0x03) and the conversion factors follow each other, one for each value.
  EXPECT_EQ(shared.nValues, 2 * one.nValues);
  EXPECT_EQ(shared.instanceMask, 0x03);
  EXPECT_EQ(shared.conversionFactors.size(), 2u * one.nValues);
  EXPECT_EQ(map.at(9), gps->GetChannel().second);
  // The candidates are 8, 4 and the GPS modulo 3; the disabled descriptor's 1 does not count.
  EXPECT_EQ(set.GetLowestModulo(), 3u);
}

TEST(VelmoraConfigAxes, DataAcquisitionChannelsAndModulo) {
  VelmoraConfig set;
  auto g = std::make_shared<GlobalSamplingConfig>();
  set.AddConfig(g);
  auto adc2 = std::make_shared<ADC2Config>();
  ADCGroupDescriptor group;
  group.samplingChannel = 11;
  group.mod = 5;
  adc2->groups.push_back(group);
  ADCInputDescriptor input;
  input.samplingChannel = 11;
  adc2->inputs.push_back(input);
  set.AddConfig(adc2);
  // The group and its input share channel 11. With no other sensor record in the set, its map must
  // equal the record's own, and the modulo is the group's 5.
  EXPECT_EQ(set.GetChannelMap(), adc2->GetChannelMap());
  EXPECT_EQ(set.GetLowestModulo(), 5u);
}

// Boards on the stack and the data-acquisition inputs behind them.
std::shared_ptr<KrynBoardConfig> Boards(std::initializer_list<uint8_t> positions) {
  auto boards = std::make_shared<KrynBoardConfig>();
  // The cutoff keeps rising across boards, so no two channels have the same value and a listing
  // line reveals which board record it came from.
  uint16_t cutoff = 100;
  for (uint8_t p : positions) {
    IndustrialBoardNonDiff b;
    b.stackPosition = p;
    for (ChannelConfig& c : b.channelConfig) c.lowPassCutoffFrequency = cutoff++;
    boards->nonDiffBoard.push_back(b);
  }
  return boards;
}

TEST(VelmoraConfigAxes, AnalogInputListingConsidersEachBoardOnce) {
  auto adc2 = std::make_shared<ADC2Config>();
  ADCGroupDescriptor group;
  group.samplingChannel = 1;
  adc2->groups.push_back(group);
  for (uint8_t i = 0; i < 16; ++i) {
    ADCInputDescriptor input;
    input.samplingChannel = 1;
    input.inputADCIndex = i;
    input.mode = i % 2;
    adc2->inputs.push_back(input);
  }

  struct Case {
    const char* what;
    std::initializer_list<uint8_t> positions;
    std::vector<size_t> order;  // record indices in listing order
  };
  // In the second row, record 1 (position 1) comes first, then records 0 and 2, which share
  // position 2. Neither of them may be dropped or shown twice.
  const Case cases[] = {
      {"ascending with gaps", {3, 1}, {1, 0}},
      {"repeated positions keep record order", {2, 1, 2}, {1, 0, 2}},
      {"position 0 after the stacked boards", {0, 2, 1}, {2, 1, 0}},
  };
  for (const Case& c : cases) {
    VelmoraConfig set;
    auto boards = Boards(c.positions);
    set.AddConfig(adc2);
    set.AddConfig(boards);
    std::wstring expected;
    uint32_t index = 0;
    // The index runs on from board to board in listing order and picks the input, so inputs belong
    // to places in the listing, not to board records. The 16 inputs must cover the channels of the
    // longest case.
    for (size_t b : c.order) {
      for (const ChannelConfig& channel : boards->nonDiffBoard[b].channelConfig) {
        expected += L"  Analog Input " + std::to_wstring(index + 1) + L": " +
                    group.ToSimpleString(0) + adc2->inputs[index].ToSimpleString() +
                    channel.ToSimpleString() + L"\n";
        ++index;
      }
    }
    expected += boards->voltageIEPE.ToSimpleString() + L"\n";
    EXPECT_EQ(set.ToReadableString(false), expected) << c.what;
  }

  // An input without a group of its channel shows no line, yet takes its index.
  VelmoraConfig sparse;
  auto lone = std::make_shared<ADC2Config>();
  ADCInputDescriptor orphan;
  orphan.samplingChannel = 7;
  lone->inputs.push_back(orphan);
  sparse.AddConfig(lone);
  auto board = Boards({1});
  sparse.AddConfig(board);
  // None of the board's channels gets a line, yet the closing IEPE line is still written.
  EXPECT_EQ(sparse.ToReadableString(false), board->voltageIEPE.ToSimpleString() + L"\n");
}

TEST(VelmoraConfigAxes, SummaryListsAxisBlocksBeforeLegacySensors) {
  VelmoraConfig set;
  auto g = std::make_shared<GlobalSamplingConfig>();
  set.AddConfig(g);
  auto triple = Block(ConfigType::TripleAxisConfig, {Triple(0, 1)});
  set.AddConfig(triple);
  auto single = Block(ConfigType::SingleAxisConfig, {std::make_shared<SingleAxisConfig>(0, 1, 0)});
  set.AddConfig(single);
  auto gyro = std::make_shared<GyroConfig>();
  set.AddConfig(gyro);
  // The axis blocks' texts are used as they are, while the global and gyro records need a line end
  // added.
  EXPECT_EQ(set.ToReadableString(false), g->ToSimpleString() + L"\n" + triple->ToSimpleString(200) +
                                             single->ToSimpleString(200) +
                                             gyro->ToSimpleString(200) + L"\n");
}

TEST(VelmoraConfigAxes, UnsupportedTypeThenBoardRecord) {
  LogCapture log(1);
  auto boards = Boards({1});
  DBF field(5);
  // A type's bit lies two places above its number, so 19 is bit 21. The log message checked below
  // names the bit, not the type.
  field.Set(21, true);  // type 19, no record class
  field.Set(23, true);  // type 21
  Bytes msg(1);
  Bytes typeField(8);
  // GetBytes reports how many bytes it wrote, and the buffer is cut to that, so the board record
  // follows the type field without a gap.
  typeField.resize(field.GetBytes(typeField.data()));
  typeField[0] |= 0x80;
  msg.insert(msg.end(), typeField.begin(), typeField.end());
  const Bytes block = BytesOf(*boards);
  msg.insert(msg.end(), block.begin(), block.end());
  // Set last because the length counts the whole message, this byte included.
  msg[0] = static_cast<uint8_t>(msg.size());

  const VelmoraConfig set = Parse(msg);
  EXPECT_TRUE(log.Contains("Unsupported config type, bit=21"));
  // The unsupported type has no bytes in this message, so the parser must pass over it without
  // moving on; otherwise the board record would be read from the wrong place.
  ASSERT_TRUE(set.HasConfig(ConfigType::KrynBoardConfig));
  EXPECT_EQ(BytesOf(set.GetKrynBoardConfig()), block);
}

TEST(VelmoraConfigAxes, RecordsAreNeverTakenForARequestArea) {
  LogCapture quiet(-5);
  // A request flag with two axis types: both blocks are read as records.
  VelmoraConfig two;
  two.SetIsRequest(true);
  two.AddConfig(Block(ConfigType::TripleAxisConfig, {}));
  two.AddConfig(Block(ConfigType::SingleAxisConfig, {}));
  const VelmoraConfig readTwo = Parse(two.GetBytes());
  EXPECT_TRUE(readTwo.GetIsRequest());
  EXPECT_TRUE(readTwo.GetRequestData().empty());
  EXPECT_EQ(readTwo.GetConfigs().size(), 2u);

  // A default flag with one axis block holding a descriptor: a record, not entries.
  for (bool request : {false, true}) {
    VelmoraConfig one;
    // Each pass sets exactly one of the two flags.
    one.SetIsDefault(!request);
    one.SetIsRequest(request);
    one.AddConfig(Block(ConfigType::TripleAxisConfig, {Triple(4, 1)}));
    const VelmoraConfig readOne = Parse(one.GetBytes());
    EXPECT_TRUE(readOne.GetRequestData().empty());
    EXPECT_EQ(readOne.GetTripleAxisConfig(4).GetSensorID(), 4);
  }
}

// Close to a node with motion sensors, GPS, data acquisition and power reporting.
VelmoraConfig LongSet(size_t boards) {
  VelmoraConfig set;
  set.AddConfig(std::make_shared<RadioConfig>());
  set.AddConfig(std::make_shared<GlobalSamplingConfig>());
  set.AddConfig(std::make_shared<StatusConfig>());
  set.AddConfig(std::make_shared<LoggingConfig>());
  // Three sensors share channel 1, so sets built here also go through the joining of channels.
  set.AddConfig(
      Block(ConfigType::TripleAxisConfig, {Triple(1, 1, 1), Triple(2, 1, 1), Triple(4, 1, 1)}));
  auto other = std::make_shared<OtherAxisConfig>(2, 1, 0);
  other->specificSensorSettings = std::make_shared<GPSConfiguration>();
  set.AddConfig(Block(ConfigType::OtherAxisConfig, {other}));
  auto adc2 = std::make_shared<ADC2Config>();
  adc2->groups.emplace_back();
  adc2->inputs.emplace_back();
  set.AddConfig(adc2);
  auto kryn = std::make_shared<KrynBoardConfig>();
  // Each added board makes the message longer by the same number of bytes, which the exact-length
  // test relies on.
  kryn->nonDiffBoard.resize(boards);
  set.AddConfig(kryn);
  return set;
}

TEST(VelmoraConfigAxes, LongMessagesWriteLengthByteZero) {
  // Grow the board block until the set is exactly 300 bytes.
  VelmoraConfig set = LongSet(0);
  const size_t base = set.GetBytes().size();
  // Checked before the subtraction below, which is unsigned and would wrap round to a huge number
  // if base were above 300.
  ASSERT_LT(base, 300u);
  // A remainder would mean that no number of boards gives exactly 300 bytes. If a record in
  // LongSet changes its size, this stops the test and prints the new base.
  ASSERT_EQ((300 - base) % IndustrialBoardNonDiff::kSize, 0u) << "base " << base;
  set = LongSet((300 - base) / IndustrialBoardNonDiff::kSize);

  uint8_t buffer[VelmoraConfig::kMessageRoom];
  EXPECT_EQ(set.GetBytes(buffer), 300u);
  // 300 does not fit in one byte, so the length byte is 0 and the reader has to rely on the size
  // passed to the constructor.
  EXPECT_EQ(buffer[0], 0);
  const VelmoraConfig back = Parse(Bytes(buffer, buffer + 300));
  EXPECT_EQ(back.GetBytes(), Bytes(buffer, buffer + 300));
  EXPECT_EQ(back.GetConfigs().size(), set.GetConfigs().size());

  // Merge and deep copy keep every block bit-exact.
  VelmoraConfig merged;
  merged.Merge(back);
  const VelmoraConfig copy = back.GetDeepCopy();
  for (const auto& [type, record] : back.GetConfigs()) {
    // Records are compared by their bytes, since the merged and copied sets may hold other objects
    // than the source.
    EXPECT_EQ(BytesOf(*merged.GetConfig(type)), BytesOf(*record)) << VelmoraConfig::GetName(type);
    EXPECT_EQ(BytesOf(*copy.GetConfig(type)), BytesOf(*record)) << VelmoraConfig::GetName(type);
  }
  EXPECT_EQ(copy.GetChannelMap(), back.GetChannelMap());
}

TEST(VelmoraConfigAxes, TextFormCarriesBlocksAndLastReceivedLists) {
  LogCapture quiet(-5);
  const VelmoraConfig set = LongSet(2);
  const VelmoraConfig back(set.ToString());
  EXPECT_EQ(back.ToString(), set.ToString());
  EXPECT_EQ(back.GetBytes(), set.GetBytes());
  // A type without a list answers true for a sensor, as the first test shows, so a false for 7
  // proves that the list itself came through the text. Sensor 2 is in the chain of 1, 2 and 4.
  EXPECT_FALSE(back.IsLastReceived(ConfigType::TripleAxisConfig, 7));
  EXPECT_TRUE(back.IsLastReceived(ConfigType::TripleAxisConfig, 2));
  // Compares addresses: the set must hand out the record class's own description object, not an
  // equal copy.
  EXPECT_EQ(&VelmoraConfig::GetOptionDescription(ConfigType::TripleAxisConfig),
            &GenericSensorConfig::GetOptionDescription(ConfigType::TripleAxisConfig));
  EXPECT_EQ(&VelmoraConfig::GetOptionDescription(ConfigType::KrynBoardConfig),
            &KrynBoardConfig::GetOptionDescription());
}

TEST(VelmoraConfigAxes, HostileLongMessagesNeverReadOutsideTheBuffer) {
  LogCapture quiet(-5);
  const Bytes valid = LongSet(3).GetBytes();
  // Each altered message is parsed and then taken through merge, deep copy, channel map and
  // listing, because a bad length may do harm only when the records are used again. The results
  // are dropped; what matters is that no step reads out of bounds.
  const auto stats = MutateAndParse(valid, [](const uint8_t* data, size_t size) {
    VelmoraConfig set(data, static_cast<uint32_t>(size), 5);
    VelmoraConfig merged;
    merged.Merge(set);
    (void)set.GetDeepCopy().GetChannelMap();
    (void)set.ToReadableString(false);
  });
  // Guards against a mutation helper that runs few or no cases, which would let the test pass
  // without trying anything.
  EXPECT_GT(stats.runs, 100u);
}

}  // namespace velmora_config_axes_test
}  // namespace velmora::test
