// The configuration set on the wire: golden messages, the request and default
// flags, request entries and their read-back, tolerant parsing of damaged
// messages, the size limits of the writer and the deep copy.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "data/VelmoraConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/AccelExtConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/RTCConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/StatusConfig.h"
#include "data/config/TemperatureConfig.h"
#include "support/Bytes.h"
#include "support/LogCapture.h"
#include "support/Mutation.h"

namespace velmora::test {
namespace velmora_config_wire_test {

using Bytes = std::vector<uint8_t>;

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Parses `bytes` from a heap block of exactly their size, so a read past the
// end shows under the sanitizers.
VelmoraConfig Parse(const Bytes& bytes, uint32_t firstLen = 5) {
  auto block = std::make_unique<uint8_t[]>(bytes.size());
  std::memcpy(block.get(), bytes.data(), bytes.size());
  return VelmoraConfig(block.get(), static_cast<uint32_t>(bytes.size()), firstLen);
}

Bytes Written(const VelmoraConfig& set) {
  uint8_t buffer[VelmoraConfig::kMessageRoom];
  const uint32_t n = set.GetBytes(buffer);
  EXPECT_EQ(set.GetBytes(), Bytes(buffer, buffer + n));
  return Bytes(buffer, buffer + n);
}

TEST(VelmoraConfigWire, GoldenMessagesOfSetsWithRecords) {
  EXPECT_EQ(Written(VelmoraConfig()), (Bytes{0x02, 0x80}));

  VelmoraConfig global;
  auto g = std::make_shared<GlobalSamplingConfig>();
  global.AddConfig(g);
  EXPECT_EQ(Written(global), Concat({{0x0C, 0x90}, BytesOf(*g)}));

  VelmoraConfig ext;
  auto a = std::make_shared<AccelConfigExt>();
  ext.AddConfig(a);
  EXPECT_EQ(Written(ext), Concat({{0x1B, 0x81, 0x01, 0x01, 0x04}, BytesOf(*a)}));

  // A wider first byte (native log records) carries type bits and no marker.
  VelmoraConfig fromLog = Parse(Concat({{0x0C, 0x10}, BytesOf(*g)}), 7);
  ASSERT_TRUE(fromLog.HasConfig(ConfigType::GlobalSamplingConfig));
  EXPECT_EQ(fromLog.GetBytes(), Concat({{0x0C, 0x10}, BytesOf(*g)}));
}

TEST(VelmoraConfigWire, RequestEntriesAndTheirRoundTrip) {
  VelmoraConfig request;
  request.SetIsRequest(true);
  request.AddConfig(ConfigType::SingleAxisConfig, 2, AxisConfigDescriptorType::Capability);
  const Bytes golden{0x0A, 0x83, 0x01, 0x08, 0x00, 0x06, 0x40, 0x04, 0x02, 0x01};
  EXPECT_EQ(Written(request), golden);

  const VelmoraConfig back = Parse(golden);
  EXPECT_TRUE(back.GetIsRequest());
  EXPECT_FALSE(back.GetIsDefault());
  EXPECT_FALSE(back.HasConfigs());
  EXPECT_EQ(back.GetRequestData(), (Bytes{0x40, 0x04, 0x02, 0x01}));
  EXPECT_EQ(Written(back), golden);

  VelmoraConfig entries;
  entries.AddConfig(ConfigType::TripleAxisConfig, 3, AxisConfigDescriptorType::Configuration);
  EXPECT_EQ(entries.GetRequestData(), (Bytes{0x40, 0x03, 0x03}));
  entries.AddConfig(ConfigType::GlobalSamplingConfig, -1, AxisConfigDescriptorType::Configuration);
  EXPECT_EQ(entries.GetRequestData().size(), 3u);
  EXPECT_TRUE(entries.GetDBF().Get(3));
  entries.AddConfig(ConfigType::OtherAxisConfig, 1, AxisConfigDescriptorType::Capability);
  EXPECT_EQ(entries.GetRequestData(), (Bytes{0x40, 0x03, 0x03, 0x40, 0x04, 0x01, 0x01}));

  // A type outside the table would set a bit beyond the table or wrap onto the flags.
  LogCapture log(0);
  const DBF before = entries.GetDBF();
  entries.AddConfig(ConfigType::None, 0, AxisConfigDescriptorType::Configuration);
  entries.AddConfig(static_cast<ConfigType>(0xFFFFFFFFu), 0,
                    AxisConfigDescriptorType::Configuration);
  EXPECT_EQ(entries.GetDBF(), before);
  EXPECT_EQ(entries.GetRequestData().size(), 7u);
}

TEST(VelmoraConfigWire, FlagsFollowTheirDbfBits) {
  VelmoraConfig a;
  a.SetIsRequest(true);
  a.SetIsDefault(false);
  EXPECT_TRUE(a.GetDBF().Get(0));
  EXPECT_FALSE(a.GetDBF().Get(1));

  VelmoraConfig b;
  b.SetIsRequest(false);
  b.SetIsDefault(true);
  EXPECT_FALSE(b.GetDBF().Get(0));
  EXPECT_TRUE(b.GetDBF().Get(1));
  EXPECT_TRUE(b.GetIsDefault());
  EXPECT_FALSE(b.GetIsRequest());
}

TEST(VelmoraConfigWire, DefaultMessageReadsItsRequestAreaBack) {
  VelmoraConfig reset;
  reset.SetIsDefault(true);
  reset.AddConfig(ConfigType::SingleAxisConfig, 2, AxisConfigDescriptorType::Configuration);
  reset.AddConfig(ConfigType::SingleAxisConfig, 7, AxisConfigDescriptorType::Configuration);
  const Bytes sent = Written(reset);
  // What goes to the node: flag bit 1, the type-12 bit, the area of two entries.
  EXPECT_EQ(sent,
            (Bytes{0x0D, 0x85, 0x01, 0x08, 0x00, 0x09, 0x40, 0x04, 0x02, 0x00, 0x40, 0x03, 0x07}));

  const VelmoraConfig back = Parse(sent);
  EXPECT_TRUE(back.GetIsDefault());
  EXPECT_FALSE(back.GetIsRequest());
  EXPECT_FALSE(back.HasConfigs());
  EXPECT_EQ(back.GetRequestData(), reset.GetRequestData());
  EXPECT_EQ(Written(back), sent);
  EXPECT_EQ(reset.GetDeepCopy().GetRequestData(), reset.GetRequestData());
}

// Request areas the reader must not take: the bytes are then read as records.
TEST(VelmoraConfigWire, RequestAreaGuards) {
  struct Case {
    const char* what;
    Bytes message;
  };
  const Case cases[] = {
      {"one byte after the type field", {0x05, 0x83, 0x01, 0x08, 0x00}},
      {"area length beyond the message", {0x08, 0x83, 0x01, 0x08, 0x00, 0x09, 0x40, 0x04}},
      {"area shorter than its own length field", {0x06, 0x83, 0x01, 0x08, 0x00, 0x01}},
      {"area too short for an entry header", {0x08, 0x83, 0x01, 0x08, 0x00, 0x04, 0x40, 0x04}},
      {"entry header states a body", {0x0A, 0x83, 0x01, 0x08, 0x00, 0x06, 0x40, 0x05, 0x02, 0x01}},
      {"unsupported header revision", {0x0A, 0x83, 0x01, 0x08, 0x00, 0x06, 0x80, 0x04, 0x02, 0x01}},
      {"two axis types marked", {0x0A, 0x83, 0x05, 0x08, 0x00, 0x06, 0x40, 0x04, 0x02, 0x01}},
      {"no axis type marked", {0x0A, 0x83, 0x01, 0x02, 0x00, 0x06, 0x40, 0x04, 0x02, 0x01}},
  };
  LogCapture log(3);
  for (const Case& c : cases) {
    const VelmoraConfig set = Parse(c.message);
    EXPECT_TRUE(set.GetIsRequest()) << c.what;
    EXPECT_TRUE(set.GetRequestData().empty()) << c.what;
  }
}

TEST(VelmoraConfigWire, LengthByteAndPacketSize) {
  auto g = std::make_shared<GlobalSamplingConfig>();
  g->freq = 500;
  Bytes message = Concat({{0x0C, 0x90}, BytesOf(*g)});

  {
    LogCapture log(3);
    Bytes longForm = message;
    longForm[0] = 0;  // a long message: never reported
    EXPECT_EQ(Parse(longForm).GetGlobalSamplingConfig().freq, 500);
    EXPECT_FALSE(log.Contains("size mismatch"));
  }
  {
    LogCapture log(-1);
    Bytes padded = message;
    padded.insert(padded.end(), {0x00, 0x00});  // 14 bytes, byte 0 still says 12
    const VelmoraConfig set = Parse(padded);
    EXPECT_EQ(set.GetGlobalSamplingConfig().freq, 500);
    EXPECT_TRUE(log.Contains("size mismatch: qdpLength=12, packetSize=14"));
  }
  const VelmoraConfig none(nullptr, 0, 5);  // nothing is read
  EXPECT_FALSE(none.HasConfigs());
  EXPECT_EQ(none.GetDBF().Size(), 0u);
}

TEST(VelmoraConfigWire, DamagedMessagesKeepWhatCanBeRead) {
  auto g = std::make_shared<GlobalSamplingConfig>();
  auto a = std::make_shared<AccelConfig>();
  const Bytes accel = BytesOf(*a);

  {  // the last record cut short
    LogCapture log(1);
    Bytes msg = Concat({{0x00, 0xB0}, BytesOf(*g), Bytes(accel.begin(), accel.begin() + 9)});
    const VelmoraConfig set = Parse(msg);
    EXPECT_TRUE(set.HasConfig(ConfigType::GlobalSamplingConfig));
    EXPECT_FALSE(set.HasConfig(ConfigType::AccelConfig));
    EXPECT_TRUE(set.GetDBF().Get(4));
    EXPECT_TRUE(log.Contains("packet length exceeded, bit=4 configLen=16"));
  }
  {  // a record its class refuses is stepped over by its length
    LogCapture log(1);
    Bytes radio(12, 0);
    radio[0] = 0x80;  // version 2
    const VelmoraConfig set = Parse(Concat({{0x00, 0x98}, radio, BytesOf(*g)}));
    EXPECT_FALSE(set.HasConfig(ConfigType::RadioConfig));
    EXPECT_TRUE(set.GetDBF().Get(2));
    EXPECT_EQ(BytesOf(set.GetGlobalSamplingConfig()), BytesOf(*g));
    // Reported with its reason, not as a length problem.
    EXPECT_TRUE(log.Contains("RadioConfig left out, bit=2 configLen=12: "));
    EXPECT_FALSE(log.Contains("packet length exceeded"));
  }
  {  // a type without a record class consumes nothing
    LogCapture log(1);
    DBF field(5);
    field.Set(21, true);  // type 19
    Bytes typeField(8);
    typeField.resize(field.GetBytes(typeField.data()));
    typeField[0] |= 0x80;
    const VelmoraConfig set = Parse(Concat({{0x00}, typeField, {0x00, 0x00}}));
    EXPECT_FALSE(set.HasConfigs());
    EXPECT_TRUE(log.Contains("configType=19 (bit=21) is set"));
    EXPECT_TRUE(log.Contains("Unsupported config type, bit=21"));
  }
  {  // a type field that never ends
    LogCapture log(0);
    const VelmoraConfig set = Parse(Bytes{0x03, 0x81, 0x81});
    EXPECT_FALSE(set.HasConfigs());
    EXPECT_FALSE(set.GetIsRequest());
    EXPECT_TRUE(log.Contains("type field runs past the message end"));
  }
}

// A realistic message of every fixed record, for the hostile-input run.
Bytes FullMessage() {
  VelmoraConfig set;
  set.AddConfig(std::make_shared<RadioConfig>());
  set.AddConfig(std::make_shared<GlobalSamplingConfig>());
  set.AddConfig(std::make_shared<AccelConfig>());
  set.AddConfig(std::make_shared<StatusConfig>());
  set.AddConfig(std::make_shared<TemperatureConfig>());
  auto ima = std::make_shared<IMAConfig>();
  ima->imaVersion = 1;
  set.AddConfig(ima);
  set.AddConfig(std::make_shared<RTCConfig>());
  set.AddConfig(std::make_shared<GyroConfig>());
  set.AddConfig(std::make_shared<AccelConfigExt>());
  return set.GetBytes();
}

TEST(VelmoraConfigWire, HostileMessagesNeverReadOutsideTheBuffer) {
  LogCapture quiet(-5);
  const Bytes valid = FullMessage();
  const auto stats = MutateAndParse(valid, [](const uint8_t* data, size_t size) {
    VelmoraConfig set(data, static_cast<uint32_t>(size), 5);
    // Whatever was read writes and reads back.
    const VelmoraConfig copy = set.GetDeepCopy();
    (void)copy.GetChannelMap();
    (void)set.ToReadableString(false);
  });
  // The set never refuses a message: damage is logged and left out.
  EXPECT_EQ(stats.rejected, 0u);
  EXPECT_GT(stats.runs, 100u);
}

TEST(VelmoraConfigWire, WriterRefusesOnlyWhatTheMessageBufferCannotHold) {
  // Request entries from text are unbounded: 750 entries give a 3006-byte message.
  std::wstring hex;
  for (int i = 0; i < 750; ++i) hex += L"40040201";
  const VelmoraConfig big(L"VelmoraConfig --isRequest=true --dbf=\"DBF --firstLen=5 --dbf=1" +
                          std::wstring(13, L'0') + L"1\" --requestData=" + hex);
  ASSERT_EQ(big.GetRequestData().size(), 3000u);

  const Bytes grown = big.GetBytes();
  EXPECT_EQ(grown.size(), 3006u);
  EXPECT_EQ(grown[0], 0);  // long message

  std::vector<uint8_t> buffer(VelmoraConfig::kMessageRoom, 0xEE);
  try {
    big.GetBytes(buffer.data());
    FAIL() << "a 3006-byte set fits no 2048-byte buffer";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("3006 bytes, more than the 2048-byte message buffer"),
              std::string::npos);
  }
  EXPECT_EQ(buffer[0], 0xEE);  // nothing written

  // Internal copies grow instead.
  const VelmoraConfig copy = big.GetDeepCopy();
  EXPECT_EQ(copy.GetRequestData(), big.GetRequestData());
}

TEST(VelmoraConfigWire, DeepCopyIsIndependentAndEqual) {
  VelmoraConfig set;
  auto g = std::make_shared<GlobalSamplingConfig>();
  g->freq = 100;
  set.AddConfig(g);
  auto st = std::make_shared<StatusConfig>();
  set.AddConfig(st);
  set.AddConfig(std::make_shared<AccelConfigExt>());
  set.AddConfig(ConfigType::TripleAxisConfig, 1, AxisConfigDescriptorType::Configuration);

  const VelmoraConfig copy = set.GetDeepCopy();
  EXPECT_EQ(copy.GetBytes(), set.GetBytes());
  EXPECT_EQ(copy.GetChannelMap(), set.GetChannelMap());
  EXPECT_EQ(copy.GetLowestModulo(), set.GetLowestModulo());
  EXPECT_TRUE(copy.GetRequestData().empty());  // the wire form carries no area beside records
  EXPECT_EQ(copy.GetIsRequest(), set.GetIsRequest());
  for (const auto& [type, record] : set.GetConfigs()) {
    ASSERT_TRUE(copy.HasConfig(type));
    EXPECT_NE(copy.GetConfig(type), record);
    EXPECT_EQ(BytesOf(*copy.GetConfig(type)), BytesOf(*record));
  }

  // Handles share; the copy does not.
  VelmoraConfig alias = set;
  alias.AddConfig(std::make_shared<GyroConfig>());
  EXPECT_TRUE(set.HasConfig(ConfigType::GyroConfig));
  EXPECT_FALSE(copy.HasConfig(ConfigType::GyroConfig));
}

TEST(VelmoraConfigWire, DeepCopyOfAReceivedSetWithADroppedRecordKeepsTheOthers) {
  // The node's radio block is refused; its type bit stays in the received
  // set, yet the copy must not read the next record in its place.
  LogCapture quiet(-5);
  auto g = std::make_shared<GlobalSamplingConfig>();
  g->freq = 1000;
  StatusConfig status;
  status.interval = 30;
  Bytes radio(12, 0);
  radio[0] = 0xC0;
  const Bytes msg = Concat({{0x00, 0x99, 0x08}, radio, BytesOf(*g), BytesOf(status)});
  const VelmoraConfig received = Parse(msg);
  ASSERT_EQ(received.GetConfigs().size(), 2u);

  const VelmoraConfig copy = received.GetDeepCopy();
  EXPECT_FALSE(copy.HasConfig(ConfigType::RadioConfig));
  EXPECT_EQ(BytesOf(copy.GetGlobalSamplingConfig()), BytesOf(*g));
  EXPECT_EQ(copy.GetStatusConfig().interval, 30);
}

}  // namespace velmora_config_wire_test
}  // namespace velmora::test
