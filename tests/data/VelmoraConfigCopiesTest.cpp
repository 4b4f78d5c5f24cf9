// Copies of a configuration set go through its wire form (deep copy, merge)
// or keep the stored descriptors (adding a block). A descriptor of a kind no
// class models must survive all of them with its bytes, and so must every
// descriptor after it in the chain: a lost length would end the chain there.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "data/VelmoraConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/SingleAxisCapability.h"
#include "data/config/SingleAxisConfig.h"
#include "support/Bytes.h"
#include "support/LogCapture.h"

namespace velmora::test {
namespace velmora_config_copies_test {

using Bytes = std::vector<uint8_t>;

VelmoraConfig Parse(const Bytes& bytes) {
  auto block = std::make_unique<uint8_t[]>(bytes.size());
  std::memcpy(block.get(), bytes.data(), bytes.size());
  return VelmoraConfig(block.get(), static_cast<uint32_t>(bytes.size()), 5);
}

// Length byte, type field marking ConfigType 12 only, a type-12 block of
// the given descriptors.
Bytes SingleAxisMessage(std::initializer_list<Bytes> descriptors) {
  Bytes block = {0x00, 0x00};
  for (const Bytes& d : descriptors) block.insert(block.end(), d.begin(), d.end());
  block[1] = static_cast<uint8_t>(block.size());
  Bytes message(4 + block.size());
  message[0] = static_cast<uint8_t>(message.size());
  message[1] = 0x81;
  message[2] = 0x01;
  message[3] = 0x08;
  std::copy(block.begin(), block.end(), message.begin() + 4);
  return message;
}

// A temperature-sensor configuration (sensor 1) as a node sends it.
const Bytes kTemperature = {0x40, 0x0e, 0x01, 0x01, 0xff, 0x33, 0x00,
                            0x78, 0x00, 0x00, 0x10, 0x00, 0x00, 0x01};

const GenericSensorConfig& SingleAxisBlock(const VelmoraConfig& set) {
  return set.GetGenericSensorConfig(ConfigType::SingleAxisConfig);
}

size_t HeadersIn(const VelmoraConfig& set) {
  size_t n = 0;
  for (const auto& d : SingleAxisBlock(set).axisConfigs) {
    if (dynamic_cast<const AxisConfigHeader*>(d.get()) != nullptr) ++n;
  }
  return n;
}

TEST(VelmoraConfigCopies, UnmodelledDescriptorKindsSurviveEveryCopy) {
  struct Row {
    const char* name;
    Bytes message;
    size_t headers;  // unmodelled descriptors in the chain
  };
  const Row rows[] = {
      {"header of kind 5 before a temperature configuration",
       {0x18, 0x81, 0x01, 0x08, 0x00, 0x14, 0x40, 0x04, 0x02, 0x05, 0x40, 0x0e,
        0x01, 0x01, 0xff, 0x33, 0x00, 0x78, 0x00, 0x00, 0x10, 0x00, 0x00, 0x01},
       1},
      {"kind 2", SingleAxisMessage({{0x40, 0x04, 0x02, 0x02}, kTemperature}), 1},
      {"kind 3", SingleAxisMessage({{0x40, 0x04, 0x02, 0x03}, kTemperature}), 1},
      {"kind 5 with bytes behind its header",
       SingleAxisMessage({{0x40, 0x07, 0x02, 0x05, 0xde, 0xad, 0xbe}, kTemperature}), 1},
      {"header revision 0, one word", SingleAxisMessage({{0x01, 0x02, 0x05, 0xaa}, kTemperature}),
       1},
      {"header revision 0, three words",
       SingleAxisMessage({{0x03, 0x02, 0x03, 1, 2, 3, 4, 5, 6, 7, 8, 9}, kTemperature}), 1},
      {"kinds 2, 3 and 5 in one chain",
       SingleAxisMessage({{0x40, 0x04, 0x02, 0x02},
                          {0x40, 0x04, 0x02, 0x03},
                          {0x40, 0x05, 0x02, 0x05, 0x77},
                          kTemperature}),
       3},
      {"known descriptors on both sides",
       SingleAxisMessage({kTemperature, {0x40, 0x06, 0x02, 0xfe, 0x00, 0x01}, kTemperature}), 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    LogCapture log(0);
    const VelmoraConfig received = Parse(r.message);
    EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();
    ASSERT_TRUE(received.HasConfig(ConfigType::SingleAxisConfig, 1));
    EXPECT_EQ(HeadersIn(received), r.headers);
    EXPECT_EQ(received.GetBytes(), r.message);

    const VelmoraConfig copy = received.GetDeepCopy();
    EXPECT_EQ(copy.GetBytes(), r.message);
    EXPECT_TRUE(copy.HasConfig(ConfigType::SingleAxisConfig, 1));
    EXPECT_EQ(HeadersIn(copy), r.headers);
    EXPECT_EQ(copy.GetDeepCopy().GetBytes(), r.message);

    VelmoraConfig merged;
    merged.Merge(received);
    EXPECT_EQ(merged.GetBytes(), r.message);
    EXPECT_TRUE(merged.HasConfig(ConfigType::SingleAxisConfig, 1));

    VelmoraConfig added;
    added.AddConfig(received.GetConfig(ConfigType::SingleAxisConfig));
    EXPECT_EQ(added.GetBytes(), r.message);

    // A new temperature block added over the received one keeps the
    // unmodelled descriptors, and a copy of the result keeps them too.
    const Bytes fresh = SingleAxisMessage({kTemperature});
    added.AddConfig(Parse(fresh).GetConfig(ConfigType::SingleAxisConfig));
    EXPECT_EQ(HeadersIn(added), r.headers);
    const VelmoraConfig addedCopy = added.GetDeepCopy();
    EXPECT_EQ(addedCopy.GetBytes(), added.GetBytes());
    EXPECT_EQ(HeadersIn(addedCopy), r.headers);
    EXPECT_TRUE(addedCopy.HasConfig(ConfigType::SingleAxisConfig, 1));
  }
}

// Descriptors built from text without a kind take kind 2; for the
// data-acquisition sensor (2) that kind is written, and read back it is a
// kind no class models. The chain after it must still survive the copies.
TEST(VelmoraConfigCopies, TextDescriptorsOfDefaultKindKeepTheChain) {
  const Bytes temperatureBlock = SingleAxisMessage({kTemperature});
  const auto temperature = std::dynamic_pointer_cast<GenericSensorConfig>(
      Parse(temperatureBlock).GetConfig(ConfigType::SingleAxisConfig));
  ASSERT_TRUE(temperature);

  const struct {
    const char* name;
    std::function<std::shared_ptr<AxisConfig>()> make;
  } rows[] = {
      {"capability",
       [] { return std::make_shared<SingleAxisCapability>(L"SingleAxisCapability --sensorID=2"); }},
      {"capability, header revision 1",
       [] {
         return std::make_shared<SingleAxisCapability>(
             L"x --sensorID=2 --headerRevision=1 --instanceMask=3");
       }},
      {"data-acquisition configuration",
       [] { return std::make_shared<SingleAxisConfig>(L"SingleAxisConfig --sensorID=2"); }},
      {"bare header",
       [] {
         return std::make_shared<AxisConfigHeader>(ConfigType::SingleAxisConfig, L"x --sensorID=2");
       }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto descriptor = r.make();
    ASSERT_EQ(descriptor->GetDescriptorType(), AxisConfigDescriptorType::Unknown);
    auto block = std::make_shared<GenericSensorConfig>(ConfigType::SingleAxisConfig);
    block->axisConfigs = {descriptor, temperature->axisConfigs[0]};
    VelmoraConfig set;
    set.AddConfig(block);
    const Bytes message = set.GetBytes();
    EXPECT_EQ(message, SingleAxisMessage({BytesOf(*descriptor), kTemperature}));

    LogCapture log(0);
    const VelmoraConfig copy = set.GetDeepCopy();
    EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();
    EXPECT_EQ(copy.GetBytes(), message);
    EXPECT_TRUE(copy.HasConfig(ConfigType::SingleAxisConfig, 1));
    // Read back, kind 2 is a header that holds the descriptor's bytes.
    EXPECT_EQ(HeadersIn(copy), 1u);
    EXPECT_EQ(copy.GetDeepCopy().GetBytes(), message);
    VelmoraConfig merged;
    merged.Merge(set);
    EXPECT_EQ(merged.GetBytes(), message);
    EXPECT_TRUE(merged.HasConfig(ConfigType::SingleAxisConfig, 1));
  }
}

// A header that holds no bytes states the length of what it holds: its own
// header, padded to whole words in header revision 0.
TEST(VelmoraConfigCopies, BareHeadersStateTheirOwnLength) {
  const struct {
    std::wstring text;
    ConfigType type;
    Bytes bytes;
  } rows[] = {
      {L"x --sensorID=2 --descriptorType=5",
       ConfigType::SingleAxisConfig,
       {0x01, 0x02, 0x05, 0x00}},
      {L"x --sensorID=2 --descriptorType=5 --headerRevision=1",
       ConfigType::SingleAxisConfig,
       {0x40, 0x04, 0x02, 0x05}},
      {L"x --sensorID=9 --headerRevision=1", ConfigType::SingleAxisConfig, {0x40, 0x03, 0x09}},
      {L"x --sensorID=0 --descriptorType=7", ConfigType::OtherAxisConfig, {0x01, 0x00, 0x07, 0x00}},
      {L"x --sensorID=4", ConfigType::TripleAxisConfig, {0x01, 0x04, 0x00, 0x00}},
  };
  for (const auto& r : rows) {
    const AxisConfigHeader header(r.type, r.text);
    EXPECT_EQ(BytesOf(header), r.bytes);
    std::vector<uint8_t> room(AxisConfig::kOutputRoom);
    EXPECT_EQ(header.GetBytes(room.data()), r.bytes.size());
    // Read back from exactly those bytes it writes them again.
    const AxisConfigHeader back(r.type, ByteReader(r.bytes, "test"));
    EXPECT_EQ(back.GetLength(), r.bytes.size());
    EXPECT_EQ(BytesOf(back), r.bytes);
  }
  const AxisConfigHeader values(ConfigType::SingleAxisConfig, AxisConfigDescriptorType::Capability,
                                2, 1, 0);
  EXPECT_EQ(BytesOf(values), (Bytes{0x40, 0x04, 0x02, 0x01}));
}

// A header whose stated length is shorter than the header itself cannot be
// written back as read: it is dropped and the chain goes on by that length.
TEST(VelmoraConfigCopies, HeaderLongerThanItsStatedLengthIsDropped) {
  LogCapture quiet(-5);
  // A revision-1 header of four bytes (sensor 2, kind 2) that states two;
  // the next header starts at its third byte: revision 0, two words,
  // sensor 2, kind 3.
  const Bytes kept = {0x02, 0x02, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00};
  const Bytes message = SingleAxisMessage({{0x40, 0x02}, kept, kTemperature});
  const VelmoraConfig set = Parse(message);
  ASSERT_TRUE(set.HasConfig(ConfigType::SingleAxisConfig, 1));
  EXPECT_EQ(HeadersIn(set), 1u);
  const Bytes again = set.GetBytes();
  EXPECT_EQ(again, SingleAxisMessage({kept, kTemperature}));
  EXPECT_EQ(Parse(again).GetBytes(), again);
}

}  // namespace velmora_config_copies_test
}  // namespace velmora::test
