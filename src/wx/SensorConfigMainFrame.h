// The main window as the sensor configuration dialog's frame: every service
// of SensorConfigFrame from VelmoraStudio, follow-up calls posted on the
// dialog (so they are dropped with it).
#pragma once

#include "wx/sensor/SensorConfigFrame.h"

class VelmoraStudio;
class wxEvtHandler;

class SensorConfigMainFrame : public SensorConfigFrame {
public:
  // Both must outlive this object.
  SensorConfigMainFrame(VelmoraStudio* window, wxEvtHandler* poster);

  void AddStatusMessage(int level, const wxString& text) override;
  wxString GetSelectedPort() const override;
  int GetPortState(const wxString& port) const override;
  velmora::DeviceInfo GetDeviceInfo(const wxString& port, uint32_t node) override;
  wxString GetNodeName(uint32_t node, const wxString& port, bool shortForm) override;
  std::vector<uint32_t> GetNodeIDs(const wxString& port) override;
  VelmoraStudioConfig& GetSettings() override;
  // The window's store countdowns, spectrum rate table and plot buffer sizes
  // are not part of it yet: these three do nothing until they are.
  void StartStoreConfigTimer(const wxString& port, uint32_t node, int seconds,
                             bool announce) override;
  void SendConfigStore(uint32_t node, const wxString& port) override;
  void CancelStoreConfigTimer(const wxString& port, uint32_t node) override;
  bool IsFlashLogging(const wxString& port, uint32_t node) override;
  size_t RemoveFFTNode(uint32_t node) override;
  void UpdatePlotBufferSize() override;
  void IOConfigUpdate(const wxString& port, uint32_t node,
                      std::shared_ptr<velmora::VelmoraConfig> config) override;
  void Post(std::function<void()> call) override;

private:
  VelmoraStudio* window_;
  wxEvtHandler* poster_;
};
