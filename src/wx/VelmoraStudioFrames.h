// The main window as each dialog's frame. A dialog keeps a constructor that
// takes the main window (the dialog registry and the tests make it so) and
// only turns it into the dialog's frame here: this header names the window by
// a forward declaration, so including it pulls in neither the window nor any
// other dialog.
//
// One section per frame, in the order of VelmoraStudioFrames.cpp.
#pragma once

#include <memory>

#include "wx/sensor/SensorConfigFrame.h"

class AboutFrame;
class CalibrationFrame;
class ConnectionFrame;
class ConvertFrame;
class DialogFrame;
class DownloadFrame;
class ExportSettingsFrame;
class FillLossFrame;
class FirmwareWindowFrame;
class IOConfigFrame;
class LayoutWizardFrame;
class LoggingFrame;
class MapFrame;
class NodeConfirmFrame;
class NodeDialogFrame;
class PreferencesFrame;
class ProjectFrame;
class ReplayFrame;
class SchedulerFrame;
class StatusFrame;
class TrackerFrame;
class VelmoraStudio;
class WatcherFrame;
class wxEvtHandler;
class wxWindow;

// The window as a parent, for dialogs that need no more of it.
wxWindow* AsParent(VelmoraStudio* window);

// Dialogs that use no more of the window than a base: the TCP forwarding
// (DialogFrame), the service and upload dialogs (NodeDialogFrame).
std::unique_ptr<DialogFrame> MainWindowDialogFrame(VelmoraStudio* window);
std::unique_ptr<NodeDialogFrame> MainWindowNodeDialogFrame(VelmoraStudio* window);

// Connections: the connection manager and the watcher of serial ports.
std::unique_ptr<ConnectionFrame> MainWindowConnectionFrame(VelmoraStudio* window);
std::unique_ptr<WatcherFrame> MainWindowWatcherFrame(VelmoraStudio* window);

// The scheduler.
std::unique_ptr<SchedulerFrame> MainWindowSchedulerFrame(VelmoraStudio* window);

// The node confirmation.
std::unique_ptr<NodeConfirmFrame> MainWindowNodeConfirmFrame(VelmoraStudio* window);

// The sensor configuration dialogs: every service of SensorConfigFrame from
// the window, follow-up calls posted on the dialog (so they are dropped with
// it). A class, so that tests may note some of its calls.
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

// The firmware dialog and its device rules.
std::unique_ptr<FirmwareWindowFrame> MainWindowFirmwareFrame(VelmoraStudio* window);

// The logging dialog.
std::unique_ptr<LoggingFrame> MainWindowLoggingFrame(VelmoraStudio* window);

// The I/O configuration dialog.
std::unique_ptr<IOConfigFrame> MainWindowIOConfigFrame(VelmoraStudio* window);

// The calibration dialog.
std::unique_ptr<CalibrationFrame> MainWindowCalibrationFrame(VelmoraStudio* window);

// The 3D orientation view.
std::unique_ptr<TrackerFrame> MainWindowTrackerFrame(VelmoraStudio* window);

// The detailed status window.
std::unique_ptr<StatusFrame> MainWindowStatusFrame(VelmoraStudio* window);

// The map window.
std::unique_ptr<MapFrame> MainWindowMapFrame(VelmoraStudio* window);

// The plot layout dialog and its graph chooser.
std::unique_ptr<LayoutWizardFrame> MainWindowLayoutWizardFrame(VelmoraStudio* window);

// Conversion and its settings dialogs.
std::unique_ptr<ExportSettingsFrame> MainWindowExportSettingsFrame(VelmoraStudio* window);
std::unique_ptr<ConvertFrame> MainWindowConvertFrame(VelmoraStudio* window);

// Flash downloads.
std::unique_ptr<DownloadFrame> MainWindowDownloadFrame(VelmoraStudio* window);

// Lost-sample filling.
std::unique_ptr<FillLossFrame> MainWindowFillLossFrame(VelmoraStudio* window);

// Replay.
std::unique_ptr<ReplayFrame> MainWindowReplayFrame(VelmoraStudio* window);

// About.
std::unique_ptr<AboutFrame> MainWindowAboutFrame(VelmoraStudio* window);

// Preferences.
std::unique_ptr<PreferencesFrame> MainWindowPreferencesFrame(VelmoraStudio* window);

// Projects.
std::unique_ptr<ProjectFrame> MainWindowProjectFrame(VelmoraStudio* window);
