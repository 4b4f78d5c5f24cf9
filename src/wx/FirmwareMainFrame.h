// The main window as the firmware dialog's frame: every service of
// FirmwareFrame from VelmoraStudio.
#pragma once

#include "wx/firmware/FirmwareFrame.h"

class VelmoraStudio;

class FirmwareMainFrame : public FirmwareFrame {
public:
  // The window must outlive this object.
  explicit FirmwareMainFrame(VelmoraStudio* window) : window_(window) {}

  void AddStatusMessage(int level, const wxString& text) override;
  std::optional<int> GetPortState(const wxString& port) const override;
  velmora::DeviceInfo GetDeviceInfo(const wxString& port, uint32_t node) override;
  wxString GetNodeName(uint32_t node, const wxString& port, bool shortForm) override;
  std::vector<uint32_t> GetNodeIDs(const wxString& port) override;
  std::map<wxString, std::set<uint32_t>> GetPortNodes() const override;
  int GetUserMode() const override;
  void UpdateNodeList(const wxString& port, uint32_t node, bool removed, bool force) override;

private:
  VelmoraStudio* window_;
};
