/*
 * Reads the scheduler page's three texts through one helper that checks the range, sets the
 * field's mark and adds a line for a refusal. All three are read before validity is decided, so
 * one pass reports each bad field. The numbers in the result stay 0 unless all three are accepted.
 */
#include "wx/expert/ExpertSchedulerRules.h"

#include <optional>

#include "wx/sensor/SensorRateRules.h"

namespace {

constexpr int64_t kLargestSchedulerInterval = 63;
constexpr int64_t kLargestSchedulerByte = 255;

// The field's value, or none after marking it refused.
std::optional<uint8_t> SchedulerNumber(const wxString& text, int64_t largest, FieldMark& mark,
                                       wxString& lines) {
  const auto value = ParseInt(text);
  if (!value || *value < 0 || *value > largest) {
    mark = FieldMark::Rejected;
    lines += "Invalid Scheduler value!\n";
    return std::nullopt;
  }
  mark = FieldMark::Default;
  return static_cast<uint8_t>(*value);
}

}  // namespace

SchedulerPageRead ReadSchedulerPage(const SchedulerTexts& texts) {
  SchedulerPageRead read;
  const auto interval =
      SchedulerNumber(texts.interval, kLargestSchedulerInterval, read.intervalMark, read.lines);
  const auto duration =
      SchedulerNumber(texts.duration, kLargestSchedulerByte, read.durationMark, read.lines);
  const auto reboot = SchedulerNumber(texts.rebootChannel, kLargestSchedulerByte,
                                      read.rebootChannelMark, read.lines);
  // Tests whether the values are present, not what they are, so an accepted 0 counts as valid.
  read.valid = interval && duration && reboot;
  if (!read.valid) return read;
  read.interval = *interval;
  read.duration = *duration;
  read.rebootChannel = *reboot;
  return read;
}
