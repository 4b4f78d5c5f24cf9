// The scheduler dialog's commands: its sixteen command buttons in order, the
// parameter page each shows, the request each one builds from the parameter
// fields, and the lines it writes for what it sent and what came back.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <array>
#include <cstddef>
#include <memory>

#include "data/VelmoraCommands.h"
#include "data/command/SchedulerCommands.h"

// The parameter controls as typed: texts, and the choices' selections
// (-1: none).
struct SchedulerFields {
  int recurrence = -1;
  wxString interval;
  wxString firstTimestamp;
  wxString lastTimestamp;
  wxString eventChannel;
  bool preserveAction = false;
  wxString actionChannel;
  wxString timeOffset;
  wxString address;
  wxString name;
  wxString action;   // hexadecimal
  wxString channel;  // to get or delete
  int operatingMode = -1;
  wxString timezone;
};

struct SchedulerCommandRow {
  const char* button;  // the command button's layout name
  int page;            // the parameter page it shows
  std::shared_ptr<velmora::VelmoraCommand> (*make)(const SchedulerFields& fields);
};

// In the order of the command buttons.
const std::array<SchedulerCommandRow, 16>& SchedulerCommandTable();
inline constexpr size_t kSchedulerPages = 6;

// The timed event and the channel action the two Add commands send. The
// 8- and 16-bit fields are read in the signed 32-bit range, the unsigned
// 32-bit ones (times) in their whole range, and each is cut to its width.
velmora::TimedEvent SchedulerTimedEvent(const SchedulerFields& fields);
velmora::ChannelAction SchedulerChannelAction(const SchedulerFields& fields);

// What the output shows of a sent container: "Sending: ", its text form,
// "\n    " and the dump of its wire bytes.
wxString SchedulerSentText(const velmora::VelmoraCommands& commands);
// What it shows of a received one: "Received: ", the command's own text form
// ("null" without one) and a blank line.
wxString SchedulerReceivedText(const std::shared_ptr<velmora::VelmoraCommands>& commands);
