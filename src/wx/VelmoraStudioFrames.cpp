// Each frame interface served by the main window. The bases' services are
// written once, in the templates below; a frame's section adds only what that
// frame names beyond its base.
#include "wx/VelmoraStudioFrames.h"

#include "wx/ConnectionDialog.h"
#include "wx/DialogFrame.h"
#include "wx/VelmoraStudio.h"
#include "wx/connection/ConnectionFrame.h"
#include "wx/connection/WatcherFrame.h"
#include "wx/exportsettings/ExportSettingsFrame.h"
#include "wx/nodeconfirm/NodeConfirmFrame.h"
#include "wx/scheduler/SchedulerFrame.h"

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

// Dialogs that use no more of the window than a base.

std::unique_ptr<DialogFrame> MainWindowDialogFrame(VelmoraStudio* window) {
  return std::make_unique<MainDialogFrame<DialogFrame>>(window);
}

std::unique_ptr<NodeDialogFrame> MainWindowNodeDialogFrame(VelmoraStudio* window) {
  return std::make_unique<MainNodeDialogFrame<NodeDialogFrame>>(window);
}

// Connections.

namespace {

class MainConnectionFrame : public MainDialogFrame<ConnectionFrame> {
public:
  using MainDialogFrame::MainDialogFrame;
  wxString GetSelectedPort() const override { return window_->GetSelectedPort(); }
  void AddPortMenuItem(const PortInfo& info, bool select) override {
    window_->AddPortMenuItem(info, select);
  }
  void SelectPort(const PortInfo& info, bool force) override { window_->SelectPort(info, force); }
  void UpdateConnectMenu(const std::vector<PortInfo>& ports) override {
    window_->UpdateConnectMenu(ports);
  }
  void UpdateToolbar() override { window_->UpdateToolbar(); }
  void ResetNodeData(bool clearAll) override { window_->ResetNodeData(clearAll); }
};

class MainWatcherFrame : public MainDialogFrame<WatcherFrame> {
public:
  using MainDialogFrame::MainDialogFrame;
  void Post(std::function<void()> call) override { window_->CallAfter(std::move(call)); }
  ConnectionDialog* Connections() override { return window_->GetConnectionDialog().get(); }
};

}  // namespace

std::unique_ptr<ConnectionFrame> MainWindowConnectionFrame(VelmoraStudio* window) {
  return std::make_unique<MainConnectionFrame>(window);
}

std::unique_ptr<WatcherFrame> MainWindowWatcherFrame(VelmoraStudio* window) {
  return std::make_unique<MainWatcherFrame>(window);
}

// The scheduler.

namespace {

class MainSchedulerFrame : public MainNodeDialogFrame<SchedulerFrame> {
public:
  using MainNodeDialogFrame::MainNodeDialogFrame;
  wxString SendCommand(const velmora::VelmoraCommands& commands, uint32_t node,
                       const wxString& port) override {
    return window_->SendCommand(commands, node, port);
  }
};

}  // namespace

std::unique_ptr<SchedulerFrame> MainWindowSchedulerFrame(VelmoraStudio* window) {
  return std::make_unique<MainSchedulerFrame>(window);
}

// The node confirmation.

namespace {

class MainNodeConfirmFrame : public MainNodeDialogFrame<NodeConfirmFrame> {
public:
  using MainNodeDialogFrame::MainNodeDialogFrame;
  void SendConfigFormat(uint32_t node, const wxString& port) override {
    window_->SendConfigFormat(node, port);
  }
  void SendConfigStore(uint32_t node, const wxString& port) override {
    window_->SendConfigStore(node, port);
  }
  void SendConfigRestore(uint32_t node, const wxString& port) override {
    window_->SendConfigRestore(node, port);
  }
  void SendStatusRequest(uint32_t node, const wxString& port) override {
    window_->SendStatusRequest(node, port);
  }
  void SendPowerDown(uint32_t node, const wxString& port) override {
    window_->SendPowerDown(node, port);
  }
};

}  // namespace

std::unique_ptr<NodeConfirmFrame> MainWindowNodeConfirmFrame(VelmoraStudio* window) {
  return std::make_unique<MainNodeConfirmFrame>(window);
}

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

// Flash downloads.

// Lost-sample filling.

// Replay.

// About.

// Preferences.

// Projects.
