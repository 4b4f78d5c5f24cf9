// The main window's handling of what nodes send back: command replies,
// configurations and service responses reported in the status list, routed
// to the dialogs that wait for them, and the nodes' clocks kept in step.
// Deliveries are posted and look their dialog up when they run.
#include "data/SensorInfo.h"
#include "data/ServiceMessage.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "data/command/ServiceCommands.h"
#include "dll/DebugLog.h"
#include "wx/DownloadDialog.h"
#include "wx/FirmwareDialog.h"
#include "wx/IOConfigDialog.h"
#include "wx/LoggingDialog.h"
#include "wx/NodeClockRule.h"
#include "wx/ReplyRouting.h"
#include "wx/SchedulerDialog.h"
#include "wx/SensorConfigDialog.h"
#include "wx/ServiceDialog.h"
#include "wx/VelmoraStudio.h"
#include "wx/controls/LegendListCtrl.h"

namespace {

// Turns what nodes send back into status lines, log lines and posted calls to the dialogs. A
// command reply is judged by RouteReply, which names a single delivery, while configurations and
// service responses go to a fixed set of dialogs. Posted calls hold copies or shared pointers, so
// the data outlives the handler that received it. Two replies can lead to a new request: a clock
// reply through SyncRTC and a failed logging reply through OnLoggingCommand. Ticks here are units
// of 100 nanoseconds since the clock's epoch, so one second is 10,000,000.
int64_t TrafficTicks(std::chrono::system_clock::time_point at) {
  using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;
  return std::chrono::duration_cast<Ticks>(at.time_since_epoch()).count();
}

}  // namespace

// Gathers the window's state into a context, lets RouteReply judge the reply, writes the status
// and log lines at once and posts the rest.
void VelmoraStudio::ReceivedCommand(const std::wstring& port, uint32_t node,
                                    std::shared_ptr<velmora::VelmoraCommands> commands) {
  const wxString name = port;
  // A replayed log answers no command of this session.
  if (name.StartsWith("log:")) return;
  // The cases below use GetCommand() without testing it again.
  if (!commands || !commands->GetCommand()) return;
  // One clock reading feeds both time fields, so they agree: 1.5 seconds after the epoch gives now
  // = 1 and nowTicks = 15,000,000.
  const auto at = TrafficNow();
  ReplyContext context;
  context.nodeName = GetNodeName(node, name, false);
  context.now = std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count();
  context.lastClockRequest = lastRtcRequest_;
  context.lastStatusRequest = lastStatusRequest_;
  context.nowTicks = TrafficTicks(at);
  context.throttle = &triggerThrottle_;
  const ReplyRoute route = RouteReply(*commands, context);
  // A negative level means no status line; level 0 is still shown.
  if (route.level >= 0) AddStatusMessage(route.level, route.line);
  if (!route.logLine.empty()) VM_LOG(1, route.logLine.ToStdWstring());

  using Delivery = ReplyRoute::Delivery;
  switch (route.delivery) {
    case Delivery::None: break;
    case Delivery::SyncClock:
      CallAfter([this, port, node, clock = route.clockValue] { SyncRTC(port, node, clock); });
      break;
    case Delivery::StatusSample:
      // The sample is extracted here, while the lambda is built, not when the posted call runs.
      CallAfter([this, name, node, sample = StatusSampleOf(*commands)] {
        HandleStatusSample(name.ToStdWstring(), node, sample);
      });
      break;
    case Delivery::StoreConfig: {
      // The cast is unchecked: it relies on RouteReply naming StoreConfig only for a reply of this
      // type.
      const auto& reply =
          static_cast<const velmora::ServiceStoreConfigResponse&>(*commands->GetCommand());
      // Capturing the reference by value copies the response itself, so each of the two posted
      // calls owns its data.
      CallAfter([this, name, node, reply] {
        if (auto& d = GetSensorConfigDialog()) d->StoreConfigUpdate(name, node, reply.result);
      });
      CallAfter([this, name, node, reply] {
        if (auto& d = GetIOConfigDialog()) d->StoreConfigUpdate(name, node, reply);
      });
      break;
    }
    // The sensor dialog is driven through its button handler, with a made-up event that carries
    // the node number in its int.
    case Delivery::RestoreConfig:
      CallAfter([this, node] {
        if (auto& d = GetSensorConfigDialog()) {
          wxCommandEvent event(wxEVT_BUTTON, 0);
          event.SetInt(static_cast<int>(node));
          d->OnButtonGetAll(event);
        }
      });
      break;
    case Delivery::Scheduler:
      CallAfter([this, commands] {
        if (auto& d = GetSchedulerDialog()) d->OnCommandUpdate(commands);
      });
      break;
    case Delivery::Download:
      CallAfter([this, name, node, commands] {
        if (auto& d = GetDownloadDialog()) d->OnCommandUpdate(name, node, commands);
      });
      break;
    case Delivery::Logging:
      CallAfter([this, name, node, command = commands->GetCommand()] {
        OnLoggingCommand(name, node, command);
      });
      break;
  }
}

// Runs as a posted call. The logging dialog hears of replies from any port, while the legend is
// touched only for the selected one.
void VelmoraStudio::OnLoggingCommand(const wxString& port, uint32_t node,
                                     std::shared_ptr<velmora::VelmoraCommand> command) {
  if (!command) return;
  // An empty result means the command is not a flash logging reply; it is logged and goes no
  // further.
  const auto reply = ReadFlashLoggingReply(*command);
  if (!reply) {
    VM_LOG(1, L"Unhandled LoggingCommand=" << command->ToString());
    return;
  }
  if (auto& d = GetLoggingDialog())
    d->FlashLoggingUpdate(port, node, reply->success, reply->logging, reply->stateReply);
  // A state reply always succeeds, so this asks once and never loops.
  if (!reply->success) {
    // After a refusal the node is asked for its actual state, since the refused request does not
    // tell what it is.
    SendLoggingState(node, port);
  } else if (port == selectedPort_ && legend_) {
    legend_->SetFlash(node, reply->logging ? 1 : 0);
  }
}

// Sends the computer's time to the node when NeedsClockSet finds that the two clocks differ enough
// for the configured threshold.
void VelmoraStudio::SyncRTC(const std::wstring& port, uint32_t node, uint32_t secondsSince1970) {
  // Read when the posted call runs, so the request carries the current time and not the time the
  // reply came in.
  const int64_t now = TrafficNowSeconds();
  if (!NeedsClockSet(now, secondsSince1970, static_cast<uint32_t>(settings_.syncRTCthreshold)))
    return;
  auto request = std::make_shared<velmora::ServiceSetRTCRequest>();
  // Whole seconds in 32 unsigned bits, which reach into the year 2106.
  request->timestamp = static_cast<uint32_t>(now);
  // Setting the clock is best effort: a refusal is neither shown nor logged.
  SendCommand(velmora::VelmoraCommands(request), node, port);
}

// Posts three calls that run in this order: sensor dialog, logging dialog, sample interval. The
// last one reads the configuration from the library again and does not use the object received
// here.
void VelmoraStudio::ReceivedConfig(const std::wstring& port, uint32_t node,
                                   std::shared_ptr<velmora::VelmoraConfig> config) {
  if (!config) return;
  const wxString name = port;
  CallAfter([this, name, node, config] {
    if (auto& d = GetSensorConfigDialog()) d->ConfigUpdate(name, node, config);
  });
  CallAfter([this, name, node] {
    if (auto& d = GetLoggingDialog()) d->UpdateFlashNode(name, node);
  });
  CallAfter([this, name, node] { UpdateSampleInterval(name, node); });
}

void VelmoraStudio::ReceivedServiceResponse(const std::wstring& port, uint32_t node,
                                            std::shared_ptr<velmora::ServiceResponse> response) {
  const wxString name = port;
  // A node's version or serial number refreshes its device information
  // before anything else hears of it.
  if (std::dynamic_pointer_cast<velmora::ServiceResponseGetVersion>(response) ||
      std::dynamic_pointer_cast<velmora::ServiceResponseGetSerialNr>(response)) {
    CallAfter([this, name, node] { RefreshDeviceInfo(name, node); });
  }
  // The three dialogs share one response object, so a change made by one would be seen by the
  // next.
  CallAfter([this, name, node, response] {
    if (auto& d = GetServiceDialog()) d->ReceivedServiceResponse(name, node, response);
  });
  CallAfter([this, name, node, response] {
    if (auto& d = GetFirmwareDialog()) d->ReceivedServiceResponse(name, node, response);
  });
  CallAfter([this, name, node, response] {
    if (auto& d = GetSensorConfigDialog()) d->OnCommandUpdate(name, node, response);
  });
}
