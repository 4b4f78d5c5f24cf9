#pragma once
// The scheduler settings of a node: the payload of the other-axis record with
// sensor ID 3, four bytes right after the record's header.
//
//   offset+0: bit 0 enableScheduler (bits 1-7 zero)
//   offset+1: bits 0-5 statusWakeupInterval, bits 6-7 wakeupIntervalRecurrence
//   offset+2: statusWakeupDuration (seconds)
//   offset+3: rebootEventChannel (0xFF: none)

#include <cstdint>
#include <string>
#include "data/TextFwd.h"

#include "data/ByteCodec.h"
#include "data/config/SensorSpecificSettings.h"

namespace velmora {

struct SchedulerSettings : SpecificSensorSettings {
  bool enableScheduler = false;
  uint8_t wakeupIntervalRecurrence = 0;  // 0 seconds, 1 minutes, 2 hours, 3 days
  uint8_t statusWakeupInterval = 0;
  uint8_t statusWakeupDuration = 0;
  uint8_t rebootEventChannel = 255;

  SchedulerSettings() = default;
  explicit SchedulerSettings(const std::wstring& text);
  // A record too short for the four bytes at `offset` is logged ("Payload too
  // small") and leaves the defaults; nothing is thrown.
  SchedulerSettings(const uint8_t* record, uint32_t offset, uint32_t length);
  SchedulerSettings(const ByteReader& record, uint32_t offset);

  static const boost::program_options::options_description& GetOptionDescription();
  void Encode(ByteWriter& out) const override;
  std::wstring ToString() const override;
  std::wstring ToSimpleString() const { return L""; }

private:
  static const text::RecordText<SchedulerSettings>& Options();
};

}  // namespace velmora
