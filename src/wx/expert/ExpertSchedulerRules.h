// The expert sensor dialog's scheduler page without a window: the limits of
// its three numbers. The wake-up interval travels in six bits of the byte
// whose top two bits hold its unit (seconds, minutes, hours or days); the
// wake-up duration (seconds) and the reboot event channel (255: no event)
// take a byte each.
//
// Window-free (wxBase only); numbers use the C locale.
#pragma once

#include <wx/string.h>

#include <cstdint>

#include "wx/expert/ExpertSamplingRules.h"

struct SchedulerTexts {
  wxString interval;
  wxString duration;
  wxString rebootChannel;
};

struct SchedulerPageRead {
  bool valid = false;
  // "Invalid Scheduler value!\n" once per refused field, in field order.
  wxString lines;
  // Refused fields are red, accepted ones get the default background.
  FieldMark intervalMark = FieldMark::Default;
  FieldMark durationMark = FieldMark::Default;
  FieldMark rebootChannelMark = FieldMark::Default;
  uint8_t interval = 0;
  uint8_t duration = 0;
  uint8_t rebootChannel = 0;
};

// The interval takes 0 to 63, the duration and the reboot channel 0 to 255;
// a text that is no whole number, or a negative one, is refused.
SchedulerPageRead ReadSchedulerPage(const SchedulerTexts& texts);
