// Each frame interface served by the main window. The bases' services are
// written once, in the templates below; a frame's section adds only what that
// frame names beyond its base.
#include "wx/VelmoraStudioFrames.h"

#include "wx/ConnectionDialog.h"
#include "wx/DialogFrame.h"
#include "wx/FillLossDialog.h"
#include "wx/GuiListener.h"
#include "wx/MATSettings.h"
#include "wx/MapDialog.h"
#include "wx/RaiseWindow.h"
#include "wx/TrackerDialog.h"
#include "wx/V3DSettings.h"
#include "wx/VelmoraStudio.h"
#include "wx/VmlogSettings.h"
#include "wx/about/AboutFrame.h"
#include "wx/convert/ConvertFrame.h"
#include "wx/download/DownloadFrame.h"
#include "wx/exportsettings/ExportSettingsFrame.h"
#include "wx/fillloss/FillLossFrame.h"
#include "wx/preferences/PreferencesFrame.h"
#include "wx/replay/ReplayFrame.h"

namespace {

// DialogFrame's services for a frame interface `Frame` deriving from it.
template <class Frame>
class MainDialogFrame : public Frame {
public:
  explicit MainDialogFrame(VelmoraStudio* window) : window_(window) {}

  wxWindow* Window() override { return window_; }
  void AddStatusMessage(int level, const wxString& text) override {
    window_->AddStatusMessage(level, text);
  }
  VelmoraStudioConfig& GetSettings() override { return window_->GetSettings(); }
  int GetUserMode() const override { return window_->GetUserMode(); }

protected:
  VelmoraStudio* window_;
};

// NodeDialogFrame's services on top.
template <class Frame>
class MainNodeDialogFrame : public MainDialogFrame<Frame> {
public:
  using MainDialogFrame<Frame>::MainDialogFrame;

  wxString GetSelectedPort() const override { return this->window_->GetSelectedPort(); }
  wxString GetNodeName(uint32_t node, const wxString& port, bool shortForm) override {
    return this->window_->GetNodeName(node, port, shortForm);
  }
  velmora::DeviceInfo GetDeviceInfo(const wxString& port, uint32_t node) override {
    return this->window_->GetDeviceInfo(port, node);
  }
  std::vector<uint32_t> GetNodeIDs(const wxString& port) override {
    return this->window_->GetNodeIDs(port);
  }
  bool UpdateNodeChoice(wxItemContainer* choice, std::vector<uint32_t>& nodes, int node,
                        const wxString& port) override {
    return this->window_->UpdateNodeChoice(choice, nodes, node, port);
  }
};

// PlotWindowFrame's services on top.
template <class Frame>
class MainPlotWindowFrame : public MainDialogFrame<Frame> {
public:
  using MainDialogFrame<Frame>::MainDialogFrame;

  wxString GetSelectedPort() const override { return this->window_->GetSelectedPort(); }
  wxColour GetNodeColour(uint32_t node) override { return this->window_->GetNodeColour(node); }
  int GetNodeSeriesIndex(uint32_t node) override { return this->window_->GetNodeSeriesIndex(node); }
  bool IsNodeShown(uint32_t node) const override { return this->window_->IsNodeShown(node); }
};

}  // namespace

wxWindow* AsParent(VelmoraStudio* window) { return window; }

// Conversion and its settings dialogs.

namespace {

class MainExportSettingsFrame : public MainDialogFrame<ExportSettingsFrame> {
public:
  using MainDialogFrame::MainDialogFrame;
  ConvertDialog* Convert() override { return window_->GetConvertDialog().get(); }
};

}  // namespace

std::unique_ptr<ExportSettingsFrame> MainWindowExportSettingsFrame(VelmoraStudio* window) {
  return std::make_unique<MainExportSettingsFrame>(window);
}

namespace {

// Raises a settings dialog the getter yields, as the top-level window it is.
template <class Dialog>
void RaiseSettings(std::shared_ptr<Dialog>& dialog) {
  if (dialog) RaiseWindow(dynamic_cast<wxTopLevelWindow*>(dialog.get()));
}

class MainConvertFrame : public MainDialogFrame<ConvertFrame> {
public:
  using MainDialogFrame::MainDialogFrame;
  VmlogSettings* Vmlog() override { return window_->GetVmlogSettings().get(); }
  FillLossDialog* FillLoss() override { return window_->GetFillLossDialog().get(); }
  void ShowExportSettings(velmora::LogFileType type) override {
    switch (type) {
      case velmora::LogFileType::VMLog: RaiseSettings(window_->GetVmlogSettings()); break;
      case velmora::LogFileType::CSV: RaiseSettings(window_->GetCSVSettings()); break;
      case velmora::LogFileType::BVH: RaiseSettings(window_->GetBVHSettings()); break;
      case velmora::LogFileType::MAT: RaiseSettings(window_->GetMATSettings()); break;
      case velmora::LogFileType::V3D: RaiseSettings(window_->GetV3DSettings()); break;
      default: break;
    }
  }
};

}  // namespace

std::unique_ptr<ConvertFrame> MainWindowConvertFrame(VelmoraStudio* window) {
  return std::make_unique<MainConvertFrame>(window);
}

// Flash downloads.

namespace {

class MainDownloadFrame : public MainNodeDialogFrame<DownloadFrame> {
public:
  using MainNodeDialogFrame::MainNodeDialogFrame;
  wxString SendCommand(const velmora::VelmoraCommands& commands, uint32_t node,
                       const wxString& port) override {
    return window_->SendCommand(commands, node, port);
  }
  void SendFlashFormat(uint32_t node, const wxString& port, uint32_t fileSystem) override {
    window_->SendFlashFormat(node, port, fileSystem);
  }
  wxBitmapBundle GetBitmapBundle(const wxString& name, wxSize size, bool disabled) override {
    return VelmoraStudio::GetBitmapBundle(name, size, disabled);
  }
  void ShowConvertDialog() override {
    wxCommandEvent event;
    window_->OnLoggingConvert(event);
  }
  ConvertDialog* Convert() override { return window_->GetConvertDialog().get(); }
  SensorConfigDialog* SensorDialog() override { return window_->GetSensorConfigDialog().get(); }
};

}  // namespace

std::unique_ptr<DownloadFrame> MainWindowDownloadFrame(VelmoraStudio* window) {
  return std::make_unique<MainDownloadFrame>(window);
}

// Lost-sample filling.

namespace {

class MainFillLossFrame : public MainNodeDialogFrame<FillLossFrame> {
public:
  using MainNodeDialogFrame::MainNodeDialogFrame;
  void RemovePortDeviceInfo(const wxString& port) override { window_->RemovePortDeviceInfo(port); }
  wxString PortDescription(const wxString& port) override {
    auto& connections = window_->GetConnectionDialog();
    return connections ? connections->GetPortDescription(port) : wxString();
  }
  ConvertDialog* Convert() override { return window_->GetConvertDialog().get(); }
};

}  // namespace

std::unique_ptr<FillLossFrame> MainWindowFillLossFrame(VelmoraStudio* window) {
  return std::make_unique<MainFillLossFrame>(window);
}

// Replay.

namespace {

class MainReplayFrame : public MainDialogFrame<ReplayFrame> {
public:
  using MainDialogFrame::MainDialogFrame;
  std::shared_ptr<velmora::StreamListener> GetGuiListener() override {
    return window_->GetGuiListener();
  }
  std::shared_ptr<velmora::StreamListener> GetSocketListener() override {
    return window_->GetSocketListener();
  }
  bool SelectPort(const PortInfo& port, bool runHandler) override {
    return window_->SelectPort(port, runHandler);
  }
  void PlotReplaySamples(const wxString& port,
                         const std::map<uint32_t, std::vector<velmora::Sample>>& samples) override {
    window_->PlotReplaySamples(port, samples);
  }
  void RemovePortDeviceInfo(const wxString& port) override { window_->RemovePortDeviceInfo(port); }
  void UpdateToolbar() override { window_->UpdateToolbar(); }
};

}  // namespace

std::unique_ptr<ReplayFrame> MainWindowReplayFrame(VelmoraStudio* window) {
  return std::make_unique<MainReplayFrame>(window);
}

// About.

namespace {

class MainAboutFrame : public MainNodeDialogFrame<AboutFrame> {
public:
  using MainNodeDialogFrame::MainNodeDialogFrame;
  std::map<wxString, std::set<uint32_t>> GetPortNodes() const override {
    return window_->GetPortNodes();
  }
};

}  // namespace

std::unique_ptr<AboutFrame> MainWindowAboutFrame(VelmoraStudio* window) {
  return std::make_unique<MainAboutFrame>(window);
}

// Preferences.

namespace {

class MainPreferencesFrame : public MainDialogFrame<PreferencesFrame> {
public:
  using MainDialogFrame::MainDialogFrame;
  void SetAutoScaleY(bool on) override { window_->SetAutoScaleY(on); }
  void SetPlotAxisModes(bool logFrequency, bool logMagnitude, bool seconds) override {
    window_->SetPlotAxisModes(logFrequency, logMagnitude, seconds);
  }
  void SetPlotBackgroundWhite(bool white) override { window_->SetPlotBackgroundWhite(white); }
  void SetPlotGrid(bool xGrid, bool yGrid) override { window_->SetPlotGrid(xGrid, yGrid); }
  void SetPlotUpdateInterval(int intervalMs, bool threaded) override {
    window_->SetPlotUpdateInterval(intervalMs, threaded);
  }
  void SetGraphicsRenderer(int type, bool antiAliasing) override {
    window_->SetGraphicsRenderer(type, antiAliasing);
  }
  void UpdatePlotBufferSize() override { window_->UpdatePlotBufferSize(); }
  void RefreshNodeColours() override { window_->RefreshNodeColours(); }
  void RegisterFileTypes() override { window_->RegisterFileTypes(); }
  MapDialog* Map() override { return window_->GetMapDialog().get(); }
  TrackerDialog* Tracker() override { return window_->GetTrackerDialog().get(); }
};

}  // namespace

std::unique_ptr<PreferencesFrame> MainWindowPreferencesFrame(VelmoraStudio* window) {
  return std::make_unique<MainPreferencesFrame>(window);
}

// Projects.
