/*
 * Turns a node's reply into a ReplyRoute: a line to show with its level, a line for the log, and
 * the delivery the reply is meant for. RouteReply chooses by command group, and the service and
 * I/O groups are then split further by type. Nothing is shown or delivered here; the caller acts
 * on the route. A reply's own fields are read only after a dynamic cast has confirmed its class,
 * and a mismatch gives an empty route. The one object that can change during routing is the
 * throttle, which the caller passes in with the context.
 */
#include "wx/ReplyRouting.h"

#include <wx/arrstr.h>

#include <optional>

#include "data/SensorInfo.h"
#include "data/Utils.h"
#include "data/VelmoraCommands.h"
#include "data/command/IOConfigCommands.h"
#include "data/command/LoggingCommands.h"
#include "data/command/ServiceCommands.h"
#include "wx/NodeClockRule.h"
#include "wx/TriggerInputThrottle.h"

namespace {

using velmora::VelmoraCommandGroups;
using Delivery = ReplyRoute::Delivery;

// Counts only for types without a case of their own in RouteServiceReply: 10 and above go to the
// scheduler, lower ones only to the log.
constexpr uint32_t kFirstSchedulerServiceType = 10;
// These two are the I/O reply types that are routed; another type gives an empty route.
constexpr uint32_t kIOSpecific = 0;
constexpr uint32_t kIOUnsupported = 255;
constexpr int kLevelError = 0;
constexpr int kLevelSuccess = 2;
constexpr int kLevelInformation = 3;

// Null when the command is of another class or there is none. The pointer belongs to the reply's
// command and must not be kept beyond it.
template <class Reply>
const Reply* ReplyAs(const velmora::VelmoraCommands& reply) {
  return dynamic_cast<const Reply*>(reply.GetCommand().get());
}

// This and the two builders below set only their own fields; the others keep the defaults of
// ReplyRoute. An empty route, {}, is returned where a reply calls for no action.
ReplyRoute Line(int level, const wxString& line, Delivery delivery = Delivery::None) {
  ReplyRoute route;
  route.level = level;
  route.line = line;
  route.delivery = delivery;
  return route;
}

ReplyRoute Deliver(Delivery delivery) {
  ReplyRoute route;
  route.delivery = delivery;
  return route;
}

ReplyRoute LogOnly(const wxString& text) {
  ReplyRoute route;
  route.logLine = text;
  return route;
}

ReplyRoute RouteServiceReply(const velmora::VelmoraCommands& reply, const ReplyContext& context) {
  const wxString& name = context.nodeName;
  const uint32_t type = reply.GetType();
  switch (type) {
    case velmora::ServiceGetRTC:
      if (const auto* clock = ReplyAs<velmora::ServiceGetRTCResponse>(reply)) {
        ReplyRoute route = Deliver(Delivery::SyncClock);
        // The clock value goes out with each such reply; only the visible line depends on the time
        // of the last request.
        route.clockValue = clock->timestamp;
        if (ShowsClockReply(context.now, context.lastClockRequest)) {
          const wxString local = velmora::utils::timeToString(clock->timestamp, L"%F %T", true);
          route.level = kLevelInformation;
          route.line = wxString::Format("%s, received RTC timestamp: %lld (%s)", name,
                                        static_cast<long long>(clock->timestamp), local);
        }
        return route;
      }
      return {};
    case velmora::ServiceStatus:
    case velmora::ServiceStatusMeasurementID:
      if (const auto* status = ReplyAs<velmora::ServiceStatusResponse>(reply)) {
        // An invalid status is dropped whole: no line and no sample.
        if (!status->IsValid()) return {};
        ReplyRoute route = Deliver(Delivery::StatusSample);
        // The answer to the user's Request Status is shown; the library's
        // own status checks of new nodes are not.
        if (ShowsClockReply(context.now, context.lastStatusRequest)) {
          route.level = kLevelInformation;
          route.line = wxString::Format("%s, status: %s", name, StatusReadingsText(reply));
        }
        return route;
      }
      return {};
    case velmora::ServiceStoreConfig:
      if (const auto* store = ReplyAs<velmora::ServiceStoreConfigResponse>(reply)) {
        // Success and failure carry the same delivery, so its receiver learns of both; only the
        // level and the text differ.
        return store->result
                   ? Line(kLevelSuccess, name + ": Sensor configuration stored permanently.",
                          Delivery::StoreConfig)
                   : Line(kLevelError, name + ": Unable to store sensor configuration permanently.",
                          Delivery::StoreConfig);
      }
      return {};
    case velmora::ServiceRestoreConfig:
      if (const auto* restore = ReplyAs<velmora::ServiceRestoreConfigResponse>(reply)) {
        return restore->result
                   ? Line(kLevelSuccess, name + ": Sensor configuration restored.",
                          Delivery::RestoreConfig)
                   : Line(kLevelError, name + ": Unable to restore sensor configuration.",
                          Delivery::RestoreConfig);
      }
      return {};
    case velmora::ServicePowerDown:
      if (const auto* power = ReplyAs<velmora::ServicePowerDownResponse>(reply)) {
        return Line(kLevelInformation, wxString::Format("%s powering down%s", name,
                                                        power->result ? "..." : " failed."));
      }
      return {};
    default:
      if (type >= kFirstSchedulerServiceType) return Deliver(Delivery::Scheduler);
      return LogOnly("Unhandled CommandService=" + wxString(reply.ToString()));
  }
}

// Narrows down in steps: the type, then the pair of mode and message, then the class of the reply.
// A pair without a branch, or a class that does not fit its pair, ends at the empty route at the
// bottom.
ReplyRoute RouteIOReply(const velmora::VelmoraCommands& reply, const ReplyContext& context) {
  const wxString& name = context.nodeName;
  if (reply.GetType() == kIOUnsupported) {
    if (ReplyAs<velmora::IOCommandUnsupportedResponse>(reply))
      return Line(kLevelError, wxString::Format("Command not supported by %s.", name));
    return {};
  }
  if (reply.GetType() != kIOSpecific) return {};
  const auto* specific = ReplyAs<velmora::IOConfigSpecificCommand>(reply);
  if (!specific) return {};
  // I/O ports are shown counting from 1.
  const unsigned port = specific->ioID + 1u;
  const auto mode = specific->modeID;
  const auto message = specific->messageID;
  using velmora::IOMessageID;
  using velmora::IOModeID;
  if (mode == IOModeID::TriggerOutput && message == IOMessageID::Command) {
    if (ReplyAs<velmora::IOConfigTriggerOutputForceResponse>(reply))
      return Line(kLevelInformation,
                  wxString::Format("Setting Output of %s Port %u successful.", name, port));
  } else if (mode == IOModeID::TriggerOutput && message == IOMessageID::Event) {
    if (ReplyAs<velmora::IOConfigTriggerOutputEvent>(reply))
      return Line(kLevelInformation,
                  wxString::Format("Output Trigger Event of %s Port %u.", name, port));
  } else if (mode == IOModeID::Input && message == IOMessageID::Command) {
    if (const auto* input = ReplyAs<velmora::IOConfigInputReadResponse>(reply)) {
      // The error flag is tested first, because with an error the state says nothing about the
      // input.
      const char* state = input->error ? "Error" : input->state ? "High" : "Low";
      return Line(kLevelInformation,
                  wxString::Format("Input of %s Port %u is %s.", name, port, state));
    }
  } else if (mode == IOModeID::Output && message == IOMessageID::Command) {
    if (const auto* output = ReplyAs<velmora::IOConfigOutputWriteResponse>(reply)) {
      return Line(kLevelInformation,
                  wxString::Format("Setting Output of %s Port %u %s.", name, port,
                                   output->success ? "successful" : "failed"));
    }
  } else if (mode == IOModeID::TriggerInput && message == IOMessageID::Event) {
    // Without a throttle in the context these events are not shown.
    if (ReplyAs<velmora::IOConfigTriggerInputEvent>(reply) && context.throttle) {
      // Pass gives no value when the event is to be held back, otherwise the number held back
      // before it. After 3 such events the next line ends with "(Skipped 3 Input Trigger
      // Events.)". The key is the ioID counted from 0, not the port number shown.
      const auto skipped = context.throttle->Pass(specific->ioID, context.nowTicks);
      if (!skipped) return {};
      wxString line = wxString::Format("Input Trigger Event of %s Port %u.", name, port);
      if (*skipped > 0) line += wxString::Format(" (Skipped %u Input Trigger Events.)", *skipped);
      return Line(kLevelInformation, line);
    }
  }
  return {};
}

}  // namespace

ReplyRoute RouteReply(const velmora::VelmoraCommands& reply, const ReplyContext& context) {
  // Checked before the group, so a reply without a command is not passed on to a delivery either.
  if (!reply.GetCommand()) return {};
  switch (reply.GetGroup()) {
    case VelmoraCommandGroups::Service: return RouteServiceReply(reply, context);
    // Flash, logging and scheduler replies are passed on whole, without a look at their type or
    // result.
    case VelmoraCommandGroups::Flash: return Deliver(Delivery::Download);
    case VelmoraCommandGroups::Logging: return Deliver(Delivery::Logging);
    case VelmoraCommandGroups::IOConfig: return RouteIOReply(reply, context);
    case VelmoraCommandGroups::Scheduler: return Deliver(Delivery::Scheduler);
    default: return LogOnly("Unhandled Command=" + wxString(reply.ToString()));
  }
}

// Builds the text from the readings present, in a fixed order. Key 0 at 3.92, key 9 at 81 and key
// 2 at 25.34 give "battery 3.92 V (81%), temperature 25.3 °C". Another kind of reply gives an
// empty text.
wxString StatusReadingsText(const velmora::VelmoraCommands& reply) {
  const auto* response = ReplyAs<velmora::ServiceStatusResponse>(reply);
  if (!response) return {};
  const velmora::StatusMap& status = response->status;
  // An absent key differs from a reading of 0: with key 0 at 0 the text still says "battery 0.00
  // V".
  const auto value = [&](int32_t key) -> std::optional<double> {
    const auto it = status.find(key);
    if (it == status.end()) return std::nullopt;
    return it->second.value;
  };
  // The two status types use the same keys differently, so this flag decides which keys are read
  // and what key 4 means.
  const bool legacy = response->type == velmora::ServiceStatus;
  wxArrayString parts;
  if (const auto volts = value(0)) {
    wxString battery = wxString::Format("battery %.2f V", *volts);
    if (const auto percent = value(9)) battery += wxString::Format(" (%.0f%%)", *percent);
    // Reached only without a voltage; the percentage then stands alone, as in "battery 81%".
    parts.Add(battery);
  } else if (const auto percent = value(9)) {
    parts.Add(wxString::Format("battery %.0f%%", *percent));
  }
  if (!legacy) {
    if (const auto soc = value(1)) parts.Add(wxString::Format("charge %.0f%%", *soc));
  }
  // The wide format string keeps the degree sign independent of the current narrow encoding.
  if (const auto inside = value(2))
    parts.Add(wxString::Format(L"temperature %.1f \u00B0C", *inside));
  if (!legacy) {
    if (const auto ambient = value(3))
      parts.Add(wxString::Format(L"ambient temperature %.1f \u00B0C", *ambient));
  }
  // Key 4 is a voltage in the older form but a yes-or-no value in the other, where the voltage has
  // key 5. A 1 there reads "power input present", not "1.0 V".
  if (legacy) {
    if (const auto input = value(4)) parts.Add(wxString::Format("external input %.1f V", *input));
  } else {
    if (const auto present = value(4))
      parts.Add(*present != 0 ? "power input present" : "no power input");
    if (const auto input = value(5)) parts.Add(wxString::Format("power input %.1f V", *input));
    if (const auto power = value(6)) parts.Add(wxString::Format("consumption %.3f W", *power));
    if (const auto current = value(7))
      parts.Add(wxString::Format("charge current %.3f A", *current));
  }
  wxString text;
  // The separator goes before each part but the first, so one part stands without a comma and no
  // parts give an empty text.
  for (size_t i = 0; i < parts.size(); ++i) text += (i ? ", " : "") + parts[i];
  return text;
}

// Only the status readings are filled in; for another kind of reply the sample stays as
// constructed.
velmora::Sample StatusSampleOf(const velmora::VelmoraCommands& reply) {
  velmora::Sample sample;
  if (const auto* status = ReplyAs<velmora::ServiceStatusResponse>(reply))
    sample.status = status->status;
  return sample;
}

// The three values are whether the command succeeded, whether logging is on, and whether this
// answers a state query. For start and stop the second is what was asked for: a failed start gives
// false, true, false, so the first must be looked at before it. Other commands give no value.
std::optional<FlashLoggingReply> ReadFlashLoggingReply(const velmora::VelmoraCommand& command) {
  if (const auto* start = dynamic_cast<const velmora::LoggingStartResponse*>(&command))
    return FlashLoggingReply{start->result, true, false};
  if (const auto* stop = dynamic_cast<const velmora::LoggingStopResponse*>(&command))
    return FlashLoggingReply{stop->result, false, false};
  if (const auto* state = dynamic_cast<const velmora::LoggingStateResponse*>(&command))
    return FlashLoggingReply{true, state->loggingActive, true};
  return std::nullopt;
}
