/*
 * Checks the 17-byte capability record of an I/O port in its three forms: fields, wire bytes and
 * text. Byte 0 carries the port ID and the flags follow from byte 1, lowest bit first, in the
 * order of the Flags() table, which the tests also use to build their expectations. Bytes that are
 * too short are logged and leave the defaults, while a malformed flag value in text throws.
 */
#include "data/config/IOCapabilityDescriptor.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/Utils.h"
#include "support/Bytes.h"
#include "support/LogCapture.h"
#include "support/Mutation.h"

namespace velmora {
namespace io_capability_descriptor_test {

using test::BytesOf;

using Bytes = std::vector<uint8_t>;

Bytes With17(std::initializer_list<uint8_t> head) {
  Bytes b(head);
  b.resize(17, 0);
  return b;
}

TEST(IOCapabilityDescriptor, GoldenBytes) {
  IOCapabilityDescriptor some;
  some.ioID = 2;
  some.capADC = some.capSyncOutput = some.capTriggerOutputResetFrameCounter = true;
  IOCapabilityDescriptor all;
  all.ioID = 200;  // all 8 bits reach the wire
  for (const auto& flag : IOCapabilityDescriptor::Flags()) all.*flag.member = true;

  EXPECT_EQ(BytesOf(IOCapabilityDescriptor()), Bytes(17, 0));
  // The three flags sit at table indexes 0, 16 and 29, hence 0x01 in byte 1, 0x01 in byte 3 and
  // 0x20 (bit 5) in byte 4.
  EXPECT_EQ(BytesOf(some), With17({0x02, 0x01, 0x00, 0x01, 0x20}));
  EXPECT_EQ(BytesOf(all), With17({200, 0xFF, 0xFF, 0xFF, 0x3F}));
}

TEST(IOCapabilityDescriptor, EachFlagHasItsOwnBit) {
  const auto& flags = IOCapabilityDescriptor::Flags();
  for (size_t k = 0; k < flags.size(); ++k) {
    IOCapabilityDescriptor d;
    d.*flags[k].member = true;
    Bytes expected(17, 0);
    // Flag 10, for example, belongs in byte 1 + 10 / 8 = 2 with mask 1 << 2 = 0x04, so the table
    // order must match the wire order.
    expected[1 + k / 8] = static_cast<uint8_t>(1u << (k % 8));
    const Bytes bytes = BytesOf(d);
    EXPECT_EQ(bytes, expected) << flags[k].key;
    const IOCapabilityDescriptor back(bytes.data(), 17);
    EXPECT_EQ(back.ToString(), d.ToString()) << flags[k].key;
  }
}

TEST(IOCapabilityDescriptor, ReservedBitsAreIgnored) {
  Bytes noisy(17, 0xFF);
  noisy[0] = 7;
  noisy[4] = 0xC1;  // bits 7-6 reserved
  const IOCapabilityDescriptor d(noisy.data(), 17);
  EXPECT_EQ(d.ioID, 7);
  EXPECT_EQ(d.ioLength, 17);
  EXPECT_TRUE(d.capTriggerOutputPulse);
  EXPECT_FALSE(d.capTriggerOutputLevel);
  // 0xC1 loses its top two bits and comes back as 0x01; the 0xFF in bytes 5 to 16 is written back
  // as 0.
  EXPECT_EQ(BytesOf(d), With17({7, 0xFF, 0xFF, 0xFF, 0x01}));
}

TEST(IOCapabilityDescriptor, ShortBytes) {
  const Bytes bytes(16, 0xFF);
  test::LogCapture log;
  const IOCapabilityDescriptor d(bytes.data(), 16);
  // Even the ID stays 0 although byte 0 holds 0xFF: a record one byte short is not decoded in
  // part.
  EXPECT_EQ(d.ioLength, 0);
  EXPECT_EQ(d.ioID, 0);
  EXPECT_FALSE(d.capADC);
  EXPECT_EQ(log.Messages(), std::vector<std::string>{"_ioLength < ioLength: 16 < 17"});
  EXPECT_NE(log.Lines()[0].text.find("velmora::IOCapabilityDescriptor::IOCapabilityDescriptor"),
            std::string::npos);
}

TEST(IOCapabilityDescriptor, Text) {
  const IOCapabilityDescriptor d(L"IOCapabilityDescriptor --ioID=1 --capDAC=true");
  EXPECT_EQ(d.ioLength, 17);
  EXPECT_EQ(d.ioID, 1);
  EXPECT_TRUE(d.capDAC);
  EXPECT_EQ(BytesOf(d), With17({1, 0x02}));
  std::string expected = "IOCapabilityDescriptor --ioID=1";
  for (const auto& flag : IOCapabilityDescriptor::Flags()) {
    expected += std::string(" --") + flag.key +
                (flag.member == &IOCapabilityDescriptor::capDAC ? "=true" : "=false");
  }
  EXPECT_EQ(utils::wstr2str(d.ToString()), expected);
  EXPECT_NE(expected.find(" --capADC=false --capDAC=true --capOutput10v=false"), std::string::npos);
  EXPECT_EQ(IOCapabilityDescriptor(d.ToString()).ToString(), d.ToString());
  // 258 is 0x102, and only its low 8 bits are kept.
  EXPECT_EQ(IOCapabilityDescriptor(L"--ioID=258").ioID, 2);

  test::LogCapture log(-1);
  EXPECT_THROW(IOCapabilityDescriptor(L"--capADC=sometimes"), std::runtime_error);
  ASSERT_EQ(log.Messages().size(), 1u);
  // rfind with position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(log.Messages()[0].rfind("IOCapabilityDescriptor exception: ", 0), 0u);
}

TEST(IOCapabilityDescriptor, MutatedBytesNeverReadOutside) {
  IOCapabilityDescriptor d;
  d.capInput50imp = true;
  test::LogCapture quiet(-3);
  const auto stats = test::MutateAndParse(BytesOf(d), [](const uint8_t* p, size_t n) {
    IOCapabilityDescriptor r(p, static_cast<unsigned>(n));
  });
  EXPECT_EQ(stats.rejected, 0u);
}

}  // namespace io_capability_descriptor_test
}  // namespace velmora
