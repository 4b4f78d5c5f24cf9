/*
 * Passes the firmware dialog's calls on to the main window, so the dialog knows only the frame
 * interface. No answer is kept here: each call asks the window again.
 */
#include "wx/FirmwareMainFrame.h"

#include "wx/VelmoraStudio.h"

void FirmwareMainFrame::AddStatusMessage(int level, const wxString& text) {
  window_->AddStatusMessage(level, text);
}

// Searches without inserting, so asking about an unknown port leaves the settings as they were.
// Nullopt means no entry, which differs from a stored state of 0.
std::optional<int> FirmwareMainFrame::GetPortState(const wxString& port) const {
  const auto& states = window_->GetSettings().portStates;
  const auto it = states.find(port);
  if (it == states.end()) return std::nullopt;
  return it->second;
}

velmora::DeviceInfo FirmwareMainFrame::GetDeviceInfo(const wxString& port, uint32_t node) {
  return window_->GetDeviceInfo(port, node);
}

wxString FirmwareMainFrame::GetNodeName(uint32_t node, const wxString& port, bool shortForm) {
  return window_->GetNodeName(node, port, shortForm);
}

std::vector<uint32_t> FirmwareMainFrame::GetNodeIDs(const wxString& port) {
  return window_->GetNodeIDs(port);
}

std::map<wxString, std::set<uint32_t>> FirmwareMainFrame::GetPortNodes() const {
  return window_->GetPortNodes();
}

int FirmwareMainFrame::GetUserMode() const { return window_->GetUserMode(); }

// The window takes this port as a wide standard string, hence the conversion.
void FirmwareMainFrame::UpdateNodeList(const wxString& port, uint32_t node, bool removed,
                                       bool force) {
  window_->UpdateNodeList(port.ToStdWstring(), node, removed, force);
}
