// Other-axis configurations and capabilities: the settings kind by sensor ID,
// header-only records, GPS and scheduler payloads.

#include <gtest/gtest.h>

#include <typeinfo>

#include "data/config/GPSConfigSettings.h"
#include "data/config/IOConfigSettings.h"
#include "data/config/OtherAxisCapability.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/PowerManagementSettings.h"
#include "data/config/SchedulerSettings.h"
#include "support/Bytes.h"
#include "support/ErrorOf.h"
#include "support/LogCapture.h"
#include "support/Mutation.h"

namespace velmora::test {
namespace other_axis_config_test {

TEST(OtherAxis, HeaderOnlyRecords) {
  // With header revision 0, byte 0 counts 4-byte words, byte 1 is the sensor ID and byte 2 the
  // kind, so one word means 4 bytes with one of padding. Revision 1 sets 0x40 in byte 0, puts the
  // length in bytes into byte 1 and the ID into byte 2. ID 7 has no kind byte there, which leaves
  // 3 bytes.
  EXPECT_EQ(BytesOf(OtherAxisConfig(1, 0, 0)), ByteList({0x01, 0x01, 0x00, 0x00}));
  EXPECT_EQ(BytesOf(OtherAxisCapability(1, 0, 0)), ByteList({0x01, 0x01, 0x01, 0x00}));
  EXPECT_EQ(BytesOf(OtherAxisConfig(7, 1, 0)), ByteList({0x40, 0x03, 0x07}));

  // The sensor ID and the kind byte together choose the settings class: ID 0 with kind 0 gives
  // PowerManagementSettings, and ID 1 with kind 1 below gives IOCapability.
  const auto bytes = ByteList({0x01, 0x00, 0x00, 0x00});
  const OtherAxisConfig power(bytes.data(), 4);
  EXPECT_EQ(power.GetDescriptorType(), AxisConfigDescriptorType::Configuration);
  ASSERT_NE(dynamic_cast<PowerManagementSettings*>(power.specificSensorSettings.get()), nullptr);
  const auto capBytes = ByteList({0x01, 0x01, 0x01, 0x00});
  const OtherAxisCapability io(capBytes.data(), 4);
  EXPECT_NE(dynamic_cast<IOCapability*>(io.specificSensorSettings.get()), nullptr);
  EXPECT_EQ(io.ToString(),
            L"IOCapability --headerRevision=0 --sensorRevision=0 --sensorID=1 --descriptorType=1"
            L" --specificSensorSettings=\"IOCapability\"");
}

TEST(OtherAxis, GpsPayloadFollowsTheHeader) {
  OtherAxisConfig gps(2, 0, 0);
  auto settings = std::make_shared<GPSConfiguration>();
  settings->instanceMask = 1;
  gps.specificSensorSettings = settings;
  const auto bytes = BytesOf(gps);
  ASSERT_EQ(bytes.size(), 36u);  // 2 + 32 + 2 bytes of padding
  // The length is counted in words: 9 * 4 = 36 bytes, which is why 34 bytes of content need the
  // padding.
  EXPECT_EQ(bytes[0], 0x09);
  EXPECT_EQ(bytes[1], 0x02);
  EXPECT_EQ(bytes[2], 0x01);  // the sampler part right after the 2-byte header
  // The record has no mask of its own; it passes the question on to the settings object.
  EXPECT_EQ(gps.GetInstanceMask(), 1u);

  const OtherAxisConfig back(bytes.data(), 36);
  const auto* read = dynamic_cast<GPSConfiguration*>(back.specificSensorSettings.get());
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->enableHDOP);
  EXPECT_EQ(back.GetInstanceMask(), 1u);
  EXPECT_EQ(back.ToString().rfind(L"GPSConfig --headerRevision=0", 0), 0u);
  EXPECT_EQ(back.ToSimpleString(50), read->ToSimpleString(50));
  // The settings text is nested in quotes inside the record text, so this round trip also covers
  // the quoting.
  EXPECT_EQ(OtherAxisConfig(back.ToString()).ToString(), back.ToString());

  // A GPS payload that states a version the reader does not know stops the record.
  auto v2 = bytes;
  // The 2 skips the header; byte 5 of the GPS payload holds the version.
  v2[2 + 5] = 2;
  LogCapture log(0);
  EXPECT_THROW(OtherAxisConfig(v2.data(), 36), std::runtime_error);
}

TEST(OtherAxis, SchedulerPayloadNeedsItsFourBytes) {
  OtherAxisConfig s(3, 1, 0);
  auto settings = std::make_shared<SchedulerSettings>();
  settings->enableScheduler = true;
  s.specificSensorSettings = settings;
  const auto bytes = BytesOf(s);
  // The length byte is 7, three header bytes plus a four-byte payload. The payload starts with the
  // enable flag and ends with the default reboot channel, 255.
  EXPECT_EQ(bytes, ByteList({0x40, 0x07, 0x03, 0x01, 0x00, 0x00, 0xFF}));
  {
    LogCapture log(-1);
    const OtherAxisConfig read(bytes.data(), 7);
    EXPECT_TRUE(dynamic_cast<SchedulerSettings&>(*read.specificSensorSettings).enableScheduler);
    EXPECT_TRUE(log.Messages().empty());
  }
  auto shorter = bytes;
  // The stated length limits the payload, not the buffer: 6 - 3 leaves 3 bytes where 4 are
  // required, although the seventh byte is there. The settings object is still created but keeps
  // its defaults, so the enable flag reads false.
  shorter[1] = 6;  // the header states 6 bytes
  LogCapture log(-1);
  const OtherAxisConfig read(shorter.data(), 7);
  EXPECT_FALSE(dynamic_cast<SchedulerSettings&>(*read.specificSensorSettings).enableScheduler);
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0], "Payload too small: required=4, offset=3, length=6");
  EXPECT_EQ(read.ToSimpleString(100), L"");
}

TEST(OtherAxis, TextPicksTheKindBySensorID) {
  // No settings text is given, yet the record gets a default SchedulerSettings object, chosen by
  // the ID.
  const OtherAxisConfig scheduler(L"SchedulerConfig --sensorID=3");
  const auto& defaults = dynamic_cast<SchedulerSettings&>(*scheduler.specificSensorSettings);
  EXPECT_EQ(defaults.rebootEventChannel, 255);
  EXPECT_EQ(scheduler.ToString(),
            L"SchedulerConfig --headerRevision=0 --sensorRevision=0 --sensorID=3 --descriptorType=2"
            L" --specificSensorSettings=\"SchedulerSettings --enableScheduler=false"
            L" --wakeupIntervalRecurrence=0 --statusWakeupInterval=0 --statusWakeupDuration=0"
            L" --rebootEventChannel=255\"");

  // ID 7 has no settings class, so the pointer stays null. Callers must expect that; the record
  // still encodes as a bare header and its summary is empty.
  const OtherAxisConfig undefined(L"OtherAxisConfig --sensorID=7");
  EXPECT_EQ(undefined.specificSensorSettings, nullptr);
  EXPECT_EQ(BytesOf(undefined), ByteList({0x01, 0x07, 0x00, 0x00}));
  EXPECT_EQ(undefined.ToSimpleString(10), L"");

  // Without descriptorType the kind is 2, and that is what the kind byte says.
  const OtherAxisConfig io(L"IOConfig --sensorID=1");
  EXPECT_EQ(BytesOf(io)[2], 2);
  EXPECT_EQ(io.GetInstanceMask(), 0u);

  // IDs 2 and 3 have settings for configurations but none for capabilities. The quoted settings
  // text is ignored and the generic record name is printed.
  for (uint8_t id : {2, 3}) {
    const OtherAxisCapability cap(L"x --sensorID=" + std::to_wstring(id) +
                                  L" --specificSensorSettings=\"GPSConfiguration\"");
    EXPECT_EQ(cap.specificSensorSettings, nullptr);
    EXPECT_EQ(cap.ToString().rfind(L"OtherAxisCapability --", 0), 0u);
    EXPECT_EQ(cap.ToSimpleString(1), L"");
  }
  // The leading word "x" plays no part in the choice; the sensor ID and descriptorType settle it.
  const OtherAxisCapability power(L"x --sensorID=0 --descriptorType=1");
  EXPECT_NE(dynamic_cast<PowerManagementCapabilities*>(power.specificSensorSettings.get()),
            nullptr);
}

TEST(OtherAxis, RefusedSettingsTextLeavesARecord) {
  LogCapture log(0);
  // A settings text that fails to parse costs the record its settings, not its existence. A bad
  // header value, such as the sensor ID further down, is thrown to the caller instead.
  const OtherAxisConfig s(
      L"x --sensorID=3 --specificSensorSettings=\"SchedulerSettings --statusWakeupDuration=soon\"");
  EXPECT_EQ(s.specificSensorSettings, nullptr);
  // The kind's own parse line, then the record's.
  ASSERT_EQ(log.Messages().size(), 2u);
  EXPECT_EQ(log.Messages()[1].rfind("OtherAxisConfig SchedulerSettings exception: ", 0), 0u);
  EXPECT_EQ(ErrorOf([] { OtherAxisConfig(L"--sensorID=x"); }).rfind("AxisConfig exception: ", 0),
            0u);
}

// The ID decides which class the record expects, not the object that was attached. A reference
// dynamic_cast throws on a mismatch, so an ID 2 record holding scheduler settings fails here
// rather than returning a mask or a summary.
TEST(OtherAxis, MismatchedSettingsAreABadCast) {
  OtherAxisConfig gps(2, 0, 0);
  gps.specificSensorSettings = std::make_shared<SchedulerSettings>();
  EXPECT_THROW(gps.GetInstanceMask(), std::bad_cast);
  EXPECT_THROW(gps.ToSimpleString(1), std::bad_cast);
}

TEST(OtherAxis, MutatedBytesStayWithinStatedLengthAndBuffer) {
  LogCapture quiet(-3);
  for (uint8_t id : {0, 1, 2, 3}) {
    // id % 2 gives even IDs header revision 0 and odd IDs revision 1, so both header layouts are
    // mutated.
    OtherAxisConfig c(id, id % 2, 0);
    // The branches hold unrelated shared_ptr types, so they are converted to the base pointer
    // explicitly; otherwise the conditional would have no common type.
    c.specificSensorSettings =
        id == 2   ? std::shared_ptr<SpecificSensorSettings>(std::make_shared<GPSConfiguration>())
        : id == 3 ? std::shared_ptr<SpecificSensorSettings>(std::make_shared<SchedulerSettings>())
                  : nullptr;
    const auto valid = BytesOf(c);
    const auto stats = MutateAndParse(valid, [](const uint8_t* p, size_t n) {
      OtherAxisConfig r(p, static_cast<uint32_t>(n));
      OtherAxisCapability k(p, static_cast<uint32_t>(n));
      (void)r;
      (void)k;
    });
    EXPECT_GT(stats.rejected, 0u) << int(id);  // truncated headers
    // Requiring accepted inputs too keeps the test from passing merely because the parsers refuse
    // everything.
    EXPECT_GT(stats.accepted, 0u) << int(id);
  }
}

}  // namespace other_axis_config_test
}  // namespace velmora::test
