/*
 * Converts the four-byte scheduler payload to and from members and text. The byte constructors
 * start from the member defaults and replace them once the record proves long enough. Interval and
 * unit share one byte, which Encode packs and the reader splits. Text uses an option table built
 * on first use.
 */
#include "data/config/SchedulerSettings.h"

#include "data/RecordText.h"

#include "dll/DebugLog.h"

namespace velmora {

const text::RecordText<SchedulerSettings>& SchedulerSettings::Options() {
  using S = SchedulerSettings;
  static const text::RecordText<S> f = [] {
    text::RecordText<S> f("Scheduler Settings");
    f.Named(L"SchedulerSettings", "SchedulerSettings exception: ", -1);
    f.Add<bool>("enableScheduler", &S::enableScheduler, false, "enable the scheduler");
    f.Add<uint32_t>(
        "wakeupIntervalRecurrence", &S::wakeupIntervalRecurrence, 0u,
        "wakeup status-report interval recurrence (0=seconds, 1=minutes, 2=hours, 3=days)");
    f.Add<uint32_t>("statusWakeupInterval", &S::statusWakeupInterval, 0u,
                    "wakeup for status-report interval");
    f.Add<uint32_t>("statusWakeupDuration", &S::statusWakeupDuration, 0u,
                    "wakeup for status-report duration (seconds)");
    f.Add<uint32_t>("rebootEventChannel", &S::rebootEventChannel, 255u,
                    "system (re)boot event channel, 0xFF to disable");
    return f;
  }();
  return f;
}

const boost::program_options::options_description& SchedulerSettings::GetOptionDescription() {
  return Options().Description();
}

SchedulerSettings::SchedulerSettings(const std::wstring& text) { Options().Parse(text, *this); }

SchedulerSettings::SchedulerSettings(const uint8_t* record, uint32_t offset, uint32_t length)
    : SchedulerSettings(ByteReader(record, length, "SchedulerSettings"), offset) {}

SchedulerSettings::SchedulerSettings(const ByteReader& record, uint32_t offset) {
  // The sum is taken in 64 bits: in 32 bits an offset of 0xFFFFFFFE plus 4 would wrap to 2 and
  // pass. A 7-byte record with offset 4 needs 8 bytes, so it keeps the defaults.
  if (static_cast<uint64_t>(offset) + 4 > record.Size()) {
    VM_LOG(-1, "Payload too small: required=" << 4 << ", offset=" << offset
                                              << ", length=" << record.Size());
    return;
  }
  ByteReader r = At(record, offset);
  enableScheduler = (r.U8() & 0x01) != 0;
  // The low six bits are the count, the top two its unit: 0x45 is 5 with unit 1, so every 5
  // minutes.
  const uint8_t interval = r.U8();
  statusWakeupInterval = interval & 0x3F;
  wakeupIntervalRecurrence = static_cast<uint8_t>(interval >> 6);
  statusWakeupDuration = r.U8();
  rebootEventChannel = r.U8();
}

void SchedulerSettings::Encode(ByteWriter& out) const {
  out.U8(enableScheduler ? 0x01 : 0x00);
  // The inverse of the split above. The masks keep a count over 63 from spilling into the unit
  // bits.
  out.U8(
      static_cast<uint8_t>((statusWakeupInterval & 0x3F) | (wakeupIntervalRecurrence & 0x03) << 6));
  out.U8(statusWakeupDuration);
  out.U8(rebootEventChannel);
}

std::wstring SchedulerSettings::ToString() const { return Options().Text(*this); }

}  // namespace velmora
