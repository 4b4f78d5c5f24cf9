// The second-generation analogue block: group and input descriptors, the
// channel map, bounded reading.

#include <gtest/gtest.h>

#include "data/config/ADC2Config.h"
#include "support/Bytes.h"
#include "support/ErrorOf.h"
#include "support/LogCapture.h"
#include "support/Mutation.h"

namespace velmora::test {
namespace adc2_config_test {

// Pins down the ADC2 block from single descriptors up to the whole record. Descriptors are checked
// byte by byte, then packed behind a two-byte block header, and the block is read back. Later
// tests derive sampling channels from groups and inputs, gather errors from nested text and feed
// altered blocks to the bounded reader. Whole records are compared through ToString, so a field
// absent from the text would go unnoticed there.
TEST(ADC2Config, DescriptorBytes) {
  ADCGroupDescriptor g;
  g.samplingChannel = 3;
  g.mod = 0x0102;
  g.adoptMod = true;
  g.reserved = 0xBEEF;
  uint8_t gb[8];
  EXPECT_EQ(g.GetBytes(gb), 8u);
  EXPECT_EQ(std::vector<uint8_t>(gb, gb + 8),
            ByteList({0x00, 0x0B, 0x03, 0x01, 0x02, 0x10, 0xBE, 0xEF}));
  EXPECT_EQ(ADCGroupDescriptor(gb).ToString(), g.ToString());

  ADCInputDescriptor in;
  in.scale = 1.5f;
  in.offset = -1;
  in.adoptOffset = true;
  in.mode = 7;
  in.reserved = 0x123456;
  uint8_t ib[16];
  // Offset -1 fills three bytes with 0xFF. Scale 1.5 becomes the big-endian number 0x000C0000,
  // which is 1.5 times 2^19.
  EXPECT_EQ(in.GetBytes(ib), 16u);
  EXPECT_EQ(std::vector<uint8_t>(ib, ib + 16),
            ByteList({0x01, 0x10, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x0C, 0x00, 0x00, 0x07,
                      0x12, 0x34, 0x56}));
  const ADCInputDescriptor back(ib);
  EXPECT_EQ(back.scale, 1.5f);
  EXPECT_EQ(back.offset, -1);
  EXPECT_FALSE(back.adoptOffset);  // a command to the node, never read back
  EXPECT_EQ(back.ToSimpleString(), L", Input Mode: Digital");
  // Infinity has no fixed-point value, so the writer throws instead of storing some other number.
  in.scale = std::numeric_limits<float>::infinity();
  EXPECT_THROW(in.GetBytes(ib), std::runtime_error);
}

TEST(ADC2Config, BlockBytes) {
  ADC2Config c;
  c.groups.emplace_back();
  c.inputs.emplace_back();
  const auto bytes = BytesOf(c);
  // Two header bytes, one 8-byte group and one 16-byte input make 26, which is the 0x1A stated in
  // byte 1.
  ASSERT_EQ(bytes.size(), 26u);
  EXPECT_EQ(bytes[0], 0x00);
  EXPECT_EQ(bytes[1], 0x1A);
  const ADC2Config back(bytes.data());
  EXPECT_EQ(back.groups.size(), 1u);
  EXPECT_EQ(back.inputs.size(), 1u);
  EXPECT_EQ(back.ToString(), c.ToString());

  const auto empty = ByteList({0x00, 0x02});
  EXPECT_TRUE(ADC2Config(empty.data()).groups.empty());

  LogCapture log(0);
  auto unknown = bytes;
  unknown[2] = 2;
  EXPECT_EQ(ErrorOf([&] { ADC2Config{unknown.data()}; }), "Unknown descriptor type for ADC2");
  EXPECT_EQ(log.Messages().back(), "Unknown ADC2 descriptor type=2");
  auto revised = bytes;
  // The high nibble of byte 0 carries the revision, so 0x10 states revision 1 and leaves the
  // length at 26.
  revised[0] = 0x10;
  EXPECT_EQ(ErrorOf([&] { ADC2Config{revised.data()}; }), "Unsupported adc2 configuration version");

  // A last descriptor cut by the stated length is not read past the block.
  log.Clear();
  auto cut = bytes;
  // The group takes bytes 2 to 9 and the input would need 10 to 25, past the stated 20. The buffer
  // still holds all 26 bytes, so only the stated length can stop the read. Unlike an unknown type,
  // this is logged and the descriptor dropped, without an exception.
  cut[1] = 20;
  const ADC2Config partial(ByteReader(cut, "test"));
  EXPECT_EQ(partial.groups.size(), 1u);
  EXPECT_TRUE(partial.inputs.empty());
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0], "ADC2 descriptor does not fit: type=1, offset=10, totalLength=20");

  ADC2Config huge;
  huge.inputs.resize(256);  // 2 + 4096 bytes
  // The buffer is larger than the 4098 bytes needed, so the refusal comes from the length, which
  // does not fit beside the revision nibble (at most 4095).
  std::vector<uint8_t> room(8192);
  ByteWriter w(room.data(), room.size(), "test");
  EXPECT_THROW(huge.Encode(w), std::runtime_error);
}

TEST(ADC2Config, ChannelMap) {
  ADC2Config c;
  ADCGroupDescriptor g;
  g.samplingChannel = 3;
  g.wordSize = 24;
  c.groups = {g};
  ADCInputDescriptor in;
  in.samplingChannel = 3;
  c.inputs = {in, in, in};
  in.samplingChannel = 4;
  c.inputs.push_back(in);
  auto map = c.GetChannelMap();
  ASSERT_EQ(map.size(), 1u);
  // The value count is the number of inputs on the group's channel. The input on channel 4 has no
  // group here and so yields no entry.
  EXPECT_EQ(map.at(3).nValues, 3);
  EXPECT_EQ(map.at(3).wordSize, 24);
  EXPECT_EQ(map.at(3).sensorID, 0);
  EXPECT_EQ(map.at(3).configType, ConfigType::ADC2Config);
  EXPECT_EQ(map.at(3).conversionFactors, std::vector<double>(3, 1.0));

  g.wordSize = 8;
  c.groups.push_back(g);  // the same channel: replaces the first
  ADCGroupDescriptor off;
  off.samplingChannel = 4;
  off.enableSampling = false;
  c.groups.push_back(off);
  // The sensor ID is the index of the group that won, hence 1 after the second group replaces the
  // first. Channel 4 now has both a group and an input, but its sampling is off, so it stays out
  // of the map.
  map = c.GetChannelMap();
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map.at(3).wordSize, 8);
  EXPECT_EQ(map.at(3).sensorID, 1);
}

TEST(ADC2Config, TextForm) {
  const ADC2Config c(
      L"ADC2Config --group=\"ADCGroup --mod=4\" --input=\"ADCInput --scale=0.5 --mode=1\"");
  ASSERT_EQ(c.groups.size(), 1u);
  EXPECT_EQ(c.groups[0].samplingChannel, 0);
  EXPECT_EQ(c.groups[0].wordSize, 0);
  EXPECT_EQ(c.inputs[0].ToSimpleString(), L", Input Mode: Differential");
  EXPECT_EQ(c.ToString(),
            L"ADC2Config --configRevision=0 --group=\"ADCGroup --enableSampling=true "
            L"--enableTransmit=true"
            L" --enableLogging=false --adoptMod=false --mod=4 --samplingChannel=0 --wordSize=0 "
            L"--reserved=0\""
            L" --input=\"ADCInput --samplingChannel=0 --channelPosition=0 --inputADCIndex=0 "
            L"--adoptScale=false"
            L" --scale=0.5 --adoptOffset=false --offset=0 --mode=1 --reserved=0\"");
  EXPECT_EQ(ADC2Config(c.ToString()).ToString(), c.ToString());
  // The shown rate is the given rate divided by mod: 100 / 4 = 25 Hz.
  EXPECT_EQ(c.groups[0].ToSimpleString(100),
            L"Enabled: yes, Transmit Data: yes, Log to Flash: no, Sampling Rate: 25 Hz");

  LogCapture log(0);
  // A bad group does not end the parsing: the messages of both are joined in the order of the
  // text.
  const std::string error =
      ErrorOf([] { ADC2Config(L"x --group=\"--mod=a\" --group=\"--mod=b\""); });
  const std::string one = ErrorOf([] { ADCGroupDescriptor(L"--mod=a"); });
  const std::string two = ErrorOf([] { ADCGroupDescriptor(L"--mod=b"); });
  EXPECT_EQ(one.rfind("ADCGroupDescriptor exception: ", 0), 0u);
  EXPECT_EQ(error, one + two);
}

TEST(ADC2Config, MutatedBlocksStayInBounds) {
  ADC2Config c;
  c.groups.resize(2);
  c.inputs.resize(2);
  const auto valid = BytesOf(c);
  LogCapture quiet(-3);
  const auto stats = MutateAndParse(valid, [](const uint8_t* p, size_t n) {
    ADC2Config r{ByteReader(p, n, "test")};
    (void)r;
  });
  // Both outcomes must occur, or the altered blocks would exercise only one side of the reader.
  EXPECT_GT(stats.rejected, 0u);
  EXPECT_GT(stats.accepted, 0u);
}

}  // namespace adc2_config_test
}  // namespace velmora::test
