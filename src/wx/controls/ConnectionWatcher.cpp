/*
 * Carries a device announcement from the monitor thread to the GUI thread. OnDeviceEvent filters
 * it and posts a call, and OnDeviceChange then does the rescan, the log line and the status
 * message. deviceChanged_ needs no lock, since it is touched on the GUI thread alone.
 */
#include "wx/controls/ConnectionWatcher.h"

#include <utility>

#include "data/TextEscape.h"
#include "dll/DebugLog.h"
#include "wx/ConnectionDialog.h"
#include "wx/connection/DeviceChangeRule.h"
#include "wx/connection/DeviceMonitor.h"
#include "wx/shell/PortLabels.h"

ConnectionWatcher::ConnectionWatcher(std::unique_ptr<WatcherFrame> frame)
    : frame_(std::move(frame)) {
  // Started in the body, when frame_ is already set, because the handler can run before this
  // constructor returns.
  monitor_ =
      std::make_unique<DeviceMonitor>([this](const DeviceEvent& event) { OnDeviceEvent(event); });
}

void ConnectionWatcher::OnDeviceEvent(const DeviceEvent& event) {
  const auto change = ClassifyDeviceEvent(event);
  if (!change) return;
  // The rescan takes time and belongs to the GUI thread: posted, with a
  // copy of the name that no other thread shares.
  frame_->Post([this, port = wxString(change->port.wc_str()), arrived = change->arrived] {
    OnDeviceChange(port, arrived);
  });
}

ConnectionWatcher::~ConnectionWatcher() { Stop(); }

void ConnectionWatcher::Stop() {
  if (monitor_) monitor_->Stop();
}

bool ConnectionWatcher::IsListening() const { return monitor_ && monitor_->IsListening(); }

void ConnectionWatcher::OnDeviceChange(const wxString& port, bool arrived) {
  deviceChanged_ = true;
  wxString description;
  // Without a connection dialog there is no rescan, and the message goes out with an empty
  // description.
  if (ConnectionDialog* dialog = frame_->Connections()) {
    dialog->RefreshAvailablePorts(false);
    description = dialog->GetPortInfo(port).description;
  }
  VM_LOG(2, L"Device " << (arrived ? L"arrived: " : L"removed: ")
                       << velmora::utils::textForLog(port.ToStdWstring()));
  frame_->AddStatusMessage(3,
                           DeviceChangeMessage(arrived, GetPortDisplayName("", port, description)));
}
