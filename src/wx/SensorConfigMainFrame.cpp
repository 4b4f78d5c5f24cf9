/*
 * Hands the sensor configuration dialog's requests to the main window and returns its answers. The
 * object keeps no data besides two pointers: port states, names and settings are asked of the
 * window at each call. Work for the logging and IO dialogs is passed on through the window if they
 * exist, and posted calls go to the poster's event queue. Neither pointer is tested, so both must
 * be valid from construction on.
 */
#include "wx/SensorConfigMainFrame.h"

#include "data/VelmoraConfig.h"
#include "dll/DebugLog.h"
#include "wx/IOConfigDialog.h"
#include "wx/LoggingDialog.h"
#include "wx/VelmoraStudio.h"

SensorConfigMainFrame::SensorConfigMainFrame(VelmoraStudio* window, wxEvtHandler* poster)
    : window_(window), poster_(poster) {}

void SensorConfigMainFrame::AddStatusMessage(int level, const wxString& text) {
  window_->AddStatusMessage(level, text);
}

wxString SensorConfigMainFrame::GetSelectedPort() const { return window_->GetSelectedPort(); }

int SensorConfigMainFrame::GetPortState(const wxString& port) const {
  const auto& states = window_->GetSettings().portStates;
  // Searching with find() keeps an unknown port from being added to the settings, as operator[]
  // would do; such a port reports state 0.
  const auto it = states.find(port);
  return it == states.end() ? 0 : it->second;
}

velmora::DeviceInfo SensorConfigMainFrame::GetDeviceInfo(const wxString& port, uint32_t node) {
  return window_->GetDeviceInfo(port, node);
}

wxString SensorConfigMainFrame::GetNodeName(uint32_t node, const wxString& port, bool shortForm) {
  return window_->GetNodeName(node, port, shortForm);
}

std::vector<uint32_t> SensorConfigMainFrame::GetNodeIDs(const wxString& port) {
  return window_->GetNodeIDs(port);
}

VelmoraStudioConfig& SensorConfigMainFrame::GetSettings() { return window_->GetSettings(); }

void SensorConfigMainFrame::StartStoreConfigTimer(const wxString& port, uint32_t node, int seconds,
                                                  bool) {
  VM_LOG(2, L"No store countdown yet for node " << node << L" of " << port.ToStdWstring() << L" ("
                                                << seconds << L" s)");
}

void SensorConfigMainFrame::SendConfigStore(uint32_t node, const wxString& port) {
  window_->SendConfigStore(node, port);
}

void SensorConfigMainFrame::CancelStoreConfigTimer(const wxString& port, uint32_t node) {
  window_->CancelStoreConfigTimer(port, node);
}

bool SensorConfigMainFrame::IsFlashLogging(const wxString& port, uint32_t node) {
  auto& logging = window_->GetLoggingDialog();
  // Without a logging dialog the answer is false.
  return logging && logging->IsFlashLogging(port, node);
}

size_t SensorConfigMainFrame::RemoveFFTNode(uint32_t) { return 0; }

void SensorConfigMainFrame::UpdatePlotBufferSize() {}

void SensorConfigMainFrame::IOConfigUpdate(const wxString& port, uint32_t node,
                                           std::shared_ptr<velmora::VelmoraConfig> config) {
  // The update is dropped when there is no IO dialog; nothing is kept for one opened later.
  if (auto& dialog = window_->GetIOConfigDialog()) dialog->ConfigUpdate(port, node, config);
}

void SensorConfigMainFrame::Post(std::function<void()> call) {
  // The call is queued and runs from the event loop later, so whatever it captures must still be
  // valid then.
  poster_->CallAfter(std::move(call));
}
