// Scheduler settings: four bytes at the record's offset, short records logged.

#include <gtest/gtest.h>

#include "data/config/SchedulerSettings.h"
#include "support/Bytes.h"
#include "support/ErrorOf.h"
#include "support/LogCapture.h"

namespace velmora::test {
namespace scheduler_settings_test {

// Checks a four-byte payload that sits behind a header inside a larger record. Payload writes the
// settings and returns their bytes, and Read puts such bytes behind a blank header and parses
// them, so WireRows can compare both directions. Offsets and lengths count from the start of the
// record, not of the payload. A payload that does not fit leaves the defaults and one log entry,
// whereas a bad text value throws.
constexpr uint32_t kOffset = 3;

// Encodes through ByteWriter and through GetBytes and expects identical payloads. Both report the
// end position, offset plus 4, rather than the number of bytes written.
std::vector<uint8_t> Payload(const SchedulerSettings& s) {
  std::vector<uint8_t> all;
  ByteWriter w(all, "test");
  w.Zeros(kOffset);
  s.EncodeInRecord(w, 0);
  EXPECT_EQ(w.Position(), kOffset + 4);
  // With the 0xEE fill, a byte that GetBytes left out would show up in the comparison below.
  std::vector<uint8_t> room(2048, 0xEE);
  EXPECT_EQ(s.GetBytes(room.data(), kOffset), kOffset + 4);
  EXPECT_TRUE(std::equal(all.begin() + kOffset, all.end(), room.begin() + kOffset));
  return {all.begin() + kOffset, all.end()};
}

SchedulerSettings Read(const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> record(kOffset, 0);
  record.insert(record.end(), payload.begin(), payload.end());
  return SchedulerSettings(record.data(), kOffset, static_cast<uint32_t>(record.size()));
}

TEST(SchedulerSettings, WireRows) {
  struct Row {
    bool enable;
    // Held as unsigned so that failure messages print numbers; uint8_t would be streamed as a
    // character.
    unsigned recurrence, interval, duration, channel;
    std::vector<uint8_t> bytes;
    // The values that come back after the bit fields have cut them.
    unsigned readRecurrence, readInterval;
  };
  // Byte 1 packs recurrence into bits 7-6 and interval into bits 5-0: 2 and 30 give 0x80 + 0x1E =
  // 0x9E. A recurrence of 5 keeps its low two bits, 1, so with interval 1 the byte is 0x41.
  const Row rows[] = {
      {false, 0, 0, 0, 255, {0x00, 0x00, 0x00, 0xFF}, 0, 0},
      {true, 2, 30, 10, 4, {0x01, 0x9E, 0x0A, 0x04}, 2, 30},
      {false, 0, 64, 0, 255, {0x00, 0x00, 0x00, 0xFF}, 0, 0},  // 6 bits of interval
      {false, 5, 1, 0, 255, {0x00, 0x41, 0x00, 0xFF}, 1, 1},   // 2 bits of recurrence
      {true, 3, 63, 255, 0, {0x01, 0xFF, 0xFF, 0x00}, 3, 63},
  };
  for (const Row& r : rows) {
    SchedulerSettings s;
    s.enableScheduler = r.enable;
    s.wakeupIntervalRecurrence = static_cast<uint8_t>(r.recurrence);
    s.statusWakeupInterval = static_cast<uint8_t>(r.interval);
    s.statusWakeupDuration = static_cast<uint8_t>(r.duration);
    s.rebootEventChannel = static_cast<uint8_t>(r.channel);
    const auto bytes = Payload(s);
    EXPECT_EQ(bytes, r.bytes) << r.recurrence << "/" << r.interval;
    const SchedulerSettings back = Read(bytes);
    EXPECT_EQ(back.enableScheduler, r.enable);
    EXPECT_EQ(back.wakeupIntervalRecurrence, r.readRecurrence);
    EXPECT_EQ(back.statusWakeupInterval, r.readInterval);
    EXPECT_EQ(back.statusWakeupDuration, r.duration);
    EXPECT_EQ(back.rebootEventChannel, r.channel);
  }
  // Only bit 0 of the first byte is the enable; the rest is dropped on writing.
  const SchedulerSettings allOnes = Read(ByteList({0xFF, 0x00, 0x00, 0xFF}));
  EXPECT_TRUE(allOnes.enableScheduler);
  EXPECT_EQ(Payload(allOnes)[0], 0x01);
}

TEST(SchedulerSettings, PayloadLengthDecidesWhetherItIsRead) {
  // A 3-byte header followed by the payload: length 7 holds it, 6 does not.
  const auto record = ByteList({0x40, 0x07, 0x03, 0x01, 0x9E, 0x05, 0x02});
  {
    LogCapture log(-1);
    const SchedulerSettings s(record.data(), kOffset, 7);
    EXPECT_TRUE(s.enableScheduler);
    EXPECT_EQ(s.statusWakeupInterval, 30);
    EXPECT_EQ(s.rebootEventChannel, 2);
    EXPECT_TRUE(log.Messages().empty());
  }
  // The buffer still holds all seven bytes; only the stated length shrinks. Length 0 is even
  // smaller than the offset, so an unsigned length - offset would wrap.
  for (uint32_t length : {6u, 3u, 0u}) {
    LogCapture log(-1);
    const SchedulerSettings s(record.data(), kOffset, length);
    EXPECT_FALSE(s.enableScheduler);
    EXPECT_EQ(s.wakeupIntervalRecurrence, 0);
    EXPECT_EQ(s.statusWakeupInterval, 0);
    EXPECT_EQ(s.statusWakeupDuration, 0);
    EXPECT_EQ(s.rebootEventChannel, 255);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0],
              "Payload too small: required=4, offset=3, length=" + std::to_string(length));
  }
  // An offset near the top of the range does not wrap into a read.
  LogCapture log(-1);
  // 0xFFFFFFFE + 4 wraps to 2 in 32 bits, which would pass a plain comparison with length 7.
  const SchedulerSettings far(record.data(), 0xFFFFFFFEu, 7);
  EXPECT_EQ(far.rebootEventChannel, 255);
  EXPECT_EQ(log.Messages().size(), 1u);
}

TEST(SchedulerSettings, TextForm) {
  EXPECT_EQ(SchedulerSettings().ToString(),
            L"SchedulerSettings --enableScheduler=false --wakeupIntervalRecurrence=0 "
            L"--statusWakeupInterval=0 --statusWakeupDuration=0 --rebootEventChannel=255");
  // The unknown key --other raises no error, and a key may be left out, as statusWakeupDuration is
  // here.
  const SchedulerSettings s(
      L"SchedulerSettings --enableScheduler=true --wakeupIntervalRecurrence=2 "
      L"--statusWakeupInterval=300 --rebootEventChannel=7 --other=1");
  EXPECT_TRUE(s.enableScheduler);
  EXPECT_EQ(s.wakeupIntervalRecurrence, 2);
  EXPECT_EQ(s.statusWakeupInterval, 44);  // low 8 bits
  EXPECT_EQ(s.rebootEventChannel, 7);
  EXPECT_EQ(SchedulerSettings(s.ToString()).ToString(), s.ToString());
  EXPECT_EQ(s.ToSimpleString(), L"");

  LogCapture log(-1);
  const std::string error = ErrorOf([] { SchedulerSettings(L"--statusWakeupDuration=soon"); });
  EXPECT_EQ(error.rfind("SchedulerSettings exception: ", 0), 0u);
  ASSERT_EQ(log.Messages().size(), 1u);
  // The logged line and the thrown text are the same, prefix included.
  EXPECT_EQ(log.Messages()[0], error);
}

}  // namespace scheduler_settings_test
}  // namespace velmora::test
