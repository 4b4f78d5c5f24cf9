// The main window's commands to nodes: the port checks before the library,
// the wrappers that report their refusals, the clock buttons, the Output
// tools, and the store-configuration countdowns that a flash format extends.
#include <wx/menu.h>

#include "data/VelmoraCommands.h"
#include "data/command/ServiceCommands.h"
#include "dll/DebugLog.h"
#include "dll/Velmora.h"
#include "wx/CommandRefusal.h"
#include "wx/CommandRequests.h"
#include "wx/IOConfigDialog.h"
#include "wx/VelmoraStudio.h"

namespace {

constexpr uint32_t kEveryNode = 0xffff;
// A node busy formatting its flash cannot store a configuration: a store
// countdown due sooner waits this long.
constexpr uint32_t kStoreDelayAfterFormat = 10;

}  // namespace

std::chrono::system_clock::time_point VelmoraStudio::TrafficNow() const {
  return trafficClock_ ? trafficClock_() : std::chrono::system_clock::now();
}

int64_t VelmoraStudio::TrafficNowSeconds() const {
  return std::chrono::duration_cast<std::chrono::seconds>(TrafficNow().time_since_epoch()).count();
}

wxString VelmoraStudio::SendCommand(const velmora::VelmoraCommands& commands, uint32_t node,
                                    const wxString& port) {
  const wxString refusal = CommandRefusal(port, PortConnectionState(port));
  if (!refusal.empty()) return refusal;
  // Before the library is asked: a refused format keeps them extended.
  if (IsFlashFormat(commands)) storeCountdowns_.RaiseTo(port, node, kStoreDelayAfterFormat);
  if (!velmora::SendCommand(port.ToStdWstring(), commands, node)) return LibraryRefusal(port);
  return {};
}

void VelmoraStudio::SendRequest(CommandRequest request, uint32_t node, const wxString& port,
                                uint32_t fileSystem) {
  const wxString result = SendCommand(MakeCommandRequest(request, fileSystem), node, port);
  if (!result.empty()) AddStatusMessage(0, CommandRequestPrefix(request) + result);
}

void VelmoraStudio::SendLoggingStart(uint32_t node, const wxString& port) {
  SendRequest(CommandRequest::LoggingStart, node, port);
}

void VelmoraStudio::SendLoggingStop(uint32_t node, const wxString& port) {
  SendRequest(CommandRequest::LoggingStop, node, port);
}

void VelmoraStudio::SendLoggingState(uint32_t node, const wxString& port) {
  SendRequest(CommandRequest::LoggingState, node, port);
}

void VelmoraStudio::SendFlashFormat(uint32_t node, const wxString& port, uint32_t fileSystem) {
  SendRequest(CommandRequest::FlashFormat, node, port, fileSystem);
}

void VelmoraStudio::SendConfigFormat(uint32_t node, const wxString& port) {
  SendRequest(CommandRequest::ConfigFormat, node, port);
}

void VelmoraStudio::SendConfigStore(uint32_t node, const wxString& port) {
  SendRequest(CommandRequest::ConfigStore, node, port);
}

void VelmoraStudio::SendConfigRestore(uint32_t node, const wxString& port) {
  SendRequest(CommandRequest::ConfigRestore, node, port);
}

void VelmoraStudio::SendStatusRequest(uint32_t node, const wxString& port) {
  // The answers in the next seconds are shown in the status list.
  lastStatusRequest_ = TrafficNowSeconds();
  SendRequest(CommandRequest::StatusRequest, node, port);
}

void VelmoraStudio::SendPowerDown(uint32_t node, const wxString& port) {
  SendRequest(CommandRequest::PowerDown, node, port);
}

void VelmoraStudio::OnRTCset() {
  auto request = std::make_shared<velmora::ServiceSetRTCRequest>();
  request->timestamp = static_cast<uint32_t>(TrafficNowSeconds());
  const wxString result = SendCommand(velmora::VelmoraCommands(request), kEveryNode, selectedPort_);
  if (!result.empty()) VM_LOG(0, L"OnRTCset: output=" << result.ToStdWstring());
}

void VelmoraStudio::OnRTCget() {
  const int64_t now = TrafficNowSeconds();
  const wxString result =
      SendCommand(velmora::VelmoraCommands(std::make_shared<velmora::ServiceGetRTCRequest>()),
                  kEveryNode, selectedPort_);
  if (!result.empty()) {
    VM_LOG(0, L"OnRTCget: output=" << result.ToStdWstring());
    return;
  }
  // The replies are shown only shortly after this request.
  lastRtcRequest_ = now;
}

void VelmoraStudio::ForceOutput(bool high, uint32_t node, uint32_t ioPort) {
  const wxString port = selectedPort_;
  const wxString refusal = CommandRefusal(port, PortConnectionState(port));
  if (!refusal.empty()) {
    AddStatusMessage(0, refusal);
    return;
  }
  // The dialog builds the force request, sends it and reports the outcome.
  if (auto& io = GetIOConfigDialog()) {
    io->SetOutput(port, node, ioPort, high);
    io->UpdateIOToggleButton(true, high);
  }
}

void VelmoraStudio::ForceTickedOutputs(bool high) {
  const wxMenu* menu = GetOutputMenu(high);
  if (!menu) return;
  // Forcing an output reaches the dialog, which may add outputs meanwhile.
  const auto outputs = outputs_;
  size_t position = 0;
  for (const wxMenuItem* item : menu->GetMenuItems()) {
    if (position < outputs.size() && item->IsCheckable() && item->IsChecked())
      ForceOutput(high, outputs[position].first, outputs[position].second);
    ++position;
  }
}

void VelmoraStudio::OnOutputHigh() { ForceTickedOutputs(true); }

void VelmoraStudio::OnOutputLow() { ForceTickedOutputs(false); }

void VelmoraStudio::StartStoreConfigTimer(const wxString& port, uint32_t node, uint32_t seconds,
                                          uint32_t flags) {
  storeCountdowns_.Start(port, node, seconds, flags);
}

void VelmoraStudio::CancelStoreConfigTimer(const wxString& port, int64_t node) {
  const bool changedDropped = storeCountdowns_.Cancel(port, node);
  if (node == -1 && changedDropped && settings_.autoStoreSettings)
    AddStatusMessage(1, "Not all configurations are permanently stored!");
}
