// The data payload's sub-messages: their lengths (long sample messages
// included), where a walk stops, configuration and command containers,
// sample messages handed to the sample decoder, node 0, damaged
// sub-messages.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "io/headers/DataPayload.h"
#include "support/CommandTables.h"
#include "support/LogCapture.h"
#include "support/Mutation.h"

namespace velmora {
namespace data_payload_test {

using Bytes = std::vector<uint8_t>;
using test::Hex;
using test::LogCapture;

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A configuration message holding one global sampling record.
Bytes configMessage() {
  VelmoraConfig set;
  set.AddConfig(std::make_shared<GlobalSamplingConfig>());
  return set.GetBytes();
}

// The first byte is the length and counts itself, the second tells the kind of sub-message, and
// the content follows.
const Bytes kRtcRequest = Hex("03 C1 02");    // a service command
const Bytes kUnknownGroup = Hex("03 C0 01");  // a container without a command
// Two bytes, length and kind, with no content after them.
const Bytes kEmptyConfig = Hex("02 80");      // a set without configurations

// What one walk produced. Sample messages are kept as positions in the payload, not as bytes, so a
// test can check exactly which range was handed out.
struct Walked {
  size_t end = 0;
  std::vector<std::pair<size_t, size_t>> samples;  // (pos, len)
  std::vector<VelmoraConfig> configs;
  std::vector<VelmoraCommands> commands;
};

// The default node is not 0 because the sample callback is not called for node 0.
Walked walk(const Bytes& payload, size_t start, size_t end, uint32_t node = 5) {
  Walked w;
  w.end = DataPayload::Walk(
      payload, start, end, node, [&](size_t pos, size_t len) { w.samples.emplace_back(pos, len); },
      w.configs, w.commands);
  return w;
}

// Only sample messages have a long form: with more than 255 bytes left, the length grows by 256 as
// often as it still fits. 0x2C is 44, and 44 + 256 = 300 fits into 300; 0x40 is 64, and 320 does
// not, so it stays 64. With 600 left, 0x10 gives 16 + 2 * 256 = 528, as a third block would make
// 784.
TEST(DataPayload, SubMessageLengthsWithLongSampleMessages) {
  struct Row {
    const char* what;
    uint8_t lengthByte;
    uint8_t kindByte;
    size_t left;
    size_t length;
  };
  const Row rows[] = {
      {"long sample message", 0x2C, 0x01, 300, 300},
      {"long form would not fit", 0x40, 0x01, 300, 64},
      {"command messages use the byte", 0x2C, 0xC1, 300, 44},
      {"configuration messages use the byte", 0x2C, 0x81, 300, 44},
      {"at most 255 left", 0x2C, 0x01, 255, 44},
      {"length byte 0 takes the rest", 0x00, 0xC1, 300, 300},
      {"length byte 0, sample", 0x00, 0x01, 17, 17},
      {"two long blocks", 0x10, 0x01, 600, 528},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The sub-message starts at 3, so a length worked out from the whole payload instead of from
    // the bytes left would show up.
    Bytes payload(row.left + 3, 0x55);
    payload[3] = row.lengthByte;
    payload[4] = row.kindByte;
    EXPECT_EQ(DataPayload::SubMessageLength(payload, 3, payload.size()), row.length);
  }
}

// The returned position counts from the start of the payload, not of the range: a 3-byte command
// read from 2 ends at 5. A single byte left over cannot hold both length and kind, so the walk
// stops before it. For an empty, reversed or too long range nothing is read and the given end
// comes back.
TEST(DataPayload, WhereAWalkStops) {
  const Bytes both = concat({kRtcRequest, configMessage()});
  struct Row {
    const char* what;
    Bytes payload;
    size_t start;
    size_t end;
    size_t returned;
    size_t commands;
  };
  const Row rows[] = {
      {"one command message", kRtcRequest, 0, 3, 3, 1},
      {"lengths add up", both, 0, both.size(), both.size(), 1},
      {"one byte left over", concat({kRtcRequest, {0x07}}), 0, 4, 3, 1},
      {"empty range", kRtcRequest, 2, 2, 2, 0},
      {"range reversed", kRtcRequest, 3, 1, 1, 0},
      {"range past the payload", kRtcRequest, 0, 9, 9, 0},
      {"starting inside a buffer", concat({{0xEE, 0xEE}, kRtcRequest}), 2, 5, 5, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Walked w = walk(row.payload, row.start, row.end);
    EXPECT_EQ(w.end, row.returned);
    EXPECT_EQ(w.commands.size(), row.commands);
  }
  // The rows only count commands, so the same payload is walked again to look at what was decoded.
  const Walked w = walk(both, 0, both.size());
  ASSERT_EQ(w.configs.size(), 1u);
  EXPECT_TRUE(w.configs[0].HasConfig(ConfigType::GlobalSamplingConfig));
  EXPECT_EQ(w.commands[0].GetGroup(), VelmoraCommandGroups::Service);
}

TEST(DataPayload, ContainersAndSampleMessagesOfOneMessage) {
  // sample (6 bytes), empty configuration set, configuration, unknown
  // command group, sample running to the end (length byte 0)
  const Bytes sample = Hex("06 03 11 22 33 44");
  const Bytes payload =
      concat({sample, kEmptyConfig, configMessage(), kUnknownGroup, Hex("00 05 01 02 03")});
  const Walked w = walk(payload, 0, payload.size());
  EXPECT_EQ(w.end, payload.size());
  // The last sample message has length byte 0 and takes the 5 bytes up to the end, so it starts 5
  // before the end whatever size the configuration message has.
  const size_t last = payload.size() - 5;
  EXPECT_EQ(w.samples, (std::vector<std::pair<size_t, size_t>>{{0, 6}, {last, 5}}));
  EXPECT_EQ(w.configs.size(), 1u);   // the empty set is dropped
  ASSERT_EQ(w.commands.size(), 1u);  // kept without a command
  EXPECT_EQ(w.commands[0].GetCommand(), nullptr);

  // From node 0 the sample messages are skipped, the rest is read.
  const Walked fromZero = walk(payload, 0, payload.size(), 0);
  EXPECT_TRUE(fromZero.samples.empty());
  EXPECT_EQ(fromZero.configs.size(), 1u);
  EXPECT_EQ(fromZero.commands.size(), 1u);
  // Skipped sample messages are still stepped over by their length, so the end is the same as for
  // node 5.
  EXPECT_EQ(fromZero.end, payload.size());
}

TEST(DataPayload, ASubMessageLongerThanWhatIsLeftStopsTheWalk) {
  LogCapture log(0);
  // The second sub-message claims 9 bytes at position 3, but only 4 of the 7 are left. The walk
  // returns 3, the start of the part it could not read.
  const Bytes payload = concat({kRtcRequest, Hex("09 C1 02 00")});
  const Walked w = walk(payload, 0, payload.size());
  EXPECT_EQ(w.end, 3u);
  EXPECT_EQ(w.commands.size(), 1u);  // decoded before it, kept
  // Comparing the whole list also shows that nothing else was logged at this level.
  EXPECT_EQ(log.Messages(),
            std::vector<std::string>{"Received protocol packet too short, pos=3, size=9, "
                                     "remaining=4, buffer=[0,7) 03C10209 C10200"});
}

TEST(DataPayload, ADamagedSubMessageIsSkippedAndTheNextOneRead) {
  LogCapture log(0);
  // A command message too short to hold a command, a sample message whose
  // decoder throws, then a good command message.
  const Bytes payload = concat({Hex("02 C1"), Hex("04 01 AA BB"), kRtcRequest});
  Walked w;
  // Calls Walk directly because the helper's callback only records and cannot throw the error
  // needed here.
  w.end = DataPayload::Walk(
      payload, 0, payload.size(), 5,
      [](size_t, size_t) { throw std::runtime_error("VelmoraSamples: cut short"); }, w.configs,
      w.commands);
  // Both damaged parts have usable lengths, so the walk goes from 0 to 2 to 6 and ends at 9, past
  // the good command.
  EXPECT_EQ(w.end, payload.size());
  ASSERT_EQ(w.commands.size(), 1u);
  EXPECT_EQ(w.commands[0].GetType(), 2u);
  EXPECT_TRUE(
      log.Contains("Exception parsing data (pos=0,qdpLen=2): VelmoraCommands: packet too short"));
  EXPECT_TRUE(log.Contains("Exception parsing data (pos=2,qdpLen=4): VelmoraSamples: cut short"));
}

TEST(DataPayload, MutatedPayloadsAreWalkedWithinTheirBytes) {
  const Bytes valid =
      concat({Hex("06 03 11 22 33 44"), configMessage(), kRtcRequest, Hex("05 E5 81 00 00")});
  LogCapture quiet(-5);
  const auto stats = test::MutateAndParse(valid, [](const uint8_t* data, size_t size) {
    const Bytes payload(data, data + size);
    std::vector<VelmoraConfig> configs;
    std::vector<VelmoraCommands> commands;
    // The node is not 0, so sample messages reach the callback, where each range is checked
    // against the payload's size.
    const size_t end = DataPayload::Walk(
        payload, 0, payload.size(), 5,
        [&](size_t pos, size_t len) { EXPECT_LE(pos + len, payload.size()); }, configs, commands);
    EXPECT_LE(end, payload.size());
  });
  // A minimum count, so the test cannot pass with hardly any payload walked.
  EXPECT_GT(stats.accepted, 1000u);
}

}  // namespace data_payload_test
}  // namespace velmora
