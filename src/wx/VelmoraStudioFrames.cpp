// Each frame interface served by the main window. The bases' services are
// written once, in the templates below; a frame's section adds only what that
// frame names beyond its base.
#include "wx/VelmoraStudioFrames.h"

#include <wx/panel.h>

#include <algorithm>

#include "data/VelmoraConfig.h"
#include "wx/ConnectionDialog.h"
#include "wx/ConvertDialog.h"
#include "wx/DialogFrame.h"
#include "wx/FillLossDialog.h"
#include "wx/GuiListener.h"
#include "wx/IOConfigDialog.h"
#include "wx/LayoutLookup.h"
#include "wx/LoggingDialog.h"
#include "wx/MATSettings.h"
#include "wx/MapDialog.h"
#include "wx/PreferencesDialog.h"
#include "wx/RaiseWindow.h"
#include "wx/SensorSettingsBase.h"
#include "wx/TrackerDialog.h"
#include "wx/V3DSettings.h"
#include "wx/VelmoraStudio.h"
#include "wx/VmlogSettings.h"
#include "wx/about/AboutFrame.h"
#include "wx/calibration/CalibrationFrame.h"
#include "wx/connection/ConnectionFrame.h"
#include "wx/connection/WatcherFrame.h"
#include "wx/convert/ConvertFrame.h"
#include "wx/download/DownloadFrame.h"
#include "wx/exportsettings/ExportSettingsFrame.h"
#include "wx/fillloss/FillLossFrame.h"
#include "wx/firmware/FirmwareFrame.h"
#include "wx/ioconfig/IOConfigFrame.h"
#include "wx/logging/LoggingFrame.h"
#include "wx/map/MapFrame.h"
#include "wx/nodeconfirm/NodeConfirmFrame.h"
#include "wx/plotlayout/LayoutWizardFrame.h"
#include "wx/preferences/PreferencesFrame.h"
#include "wx/project/ProjectFrame.h"
#include "wx/replay/ReplayFrame.h"
#include "wx/scheduler/SchedulerFrame.h"
#include "wx/shell/MainFrameLayout.h"
#include "wx/status/StatusFrame.h"
#include "wx/tracker/TrackerFrame.h"

namespace {

// DialogFrame's services for a frame interface `Frame` deriving from it.
template <class Frame>
class MainDialogFrame : public Frame {
public:
  // The window is borrowed: the frame keeps the raw pointer without checking or owning it, so the
  // window must be non-null and must outlive the frame. The classes below take this constructor
  // over with using-declarations, which is why none of them built on this template writes its own.
  explicit MainDialogFrame(VelmoraStudio* window) : window_(window) {}

  wxWindow* Window() override { return window_; }
  void AddStatusMessage(int level, const wxString& text) override {
    window_->AddStatusMessage(level, text);
  }
  // The settings come back by reference, so whatever a dialog writes through it changes the
  // window's own settings at once, with no separate step to hand them back.
  VelmoraStudioConfig& GetSettings() override { return window_->GetSettings(); }
  int GetUserMode() const override { return window_->GetUserMode(); }

protected:
  // Protected so that a frame's section can add forwards of its own. A template derived from this
  // one must write this->window_, because its base depends on Frame and a bare name is not looked
  // up there. The ordinary classes further down have a fixed base and use window_ directly.
  VelmoraStudio* window_;
};

// NodeDialogFrame's services on top.
template <class Frame>
class MainNodeDialogFrame : public MainDialogFrame<Frame> {
public:
  using MainDialogFrame<Frame>::MainDialogFrame;

  wxString GetSelectedPort() const override { return this->window_->GetSelectedPort(); }
  // Argument order differs between neighbours: names are asked for by node and then port, device
  // information by port and then node. Each forward keeps the order of the window method it calls,
  // so check both signatures when adding one.
  wxString GetNodeName(uint32_t node, const wxString& port, bool shortForm) override {
    return this->window_->GetNodeName(node, port, shortForm);
  }
  velmora::DeviceInfo GetDeviceInfo(const wxString& port, uint32_t node) override {
    return this->window_->GetDeviceInfo(port, node);
  }
  std::vector<uint32_t> GetNodeIDs(const wxString& port) override {
    return this->window_->GetNodeIDs(port);
  }
  // Both choice and nodes are passed on for the window to work on directly: nodes is a non-const
  // reference, so changes the window makes to the vector are seen by the dialog that called.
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

  // These forwards sit beside MainNodeDialogFrame's rather than on top of them. A plot window that
  // also needs device information or another node service has to add it in its own class, as
  // MainMapFrame does.
  wxString GetSelectedPort() const override { return this->window_->GetSelectedPort(); }
  wxColour GetNodeColour(uint32_t node) override { return this->window_->GetNodeColour(node); }
  int GetNodeSeriesIndex(uint32_t node) override { return this->window_->GetNodeSeriesIndex(node); }
  bool IsNodeShown(uint32_t node) const override { return this->window_->IsNodeShown(node); }
};

}  // namespace

// The implicit conversion to the base needs the complete VelmoraStudio class, which is included
// here. Code that has only a forward declaration of it can call this function to get a parent
// window. A null pointer stays null.
wxWindow* AsParent(VelmoraStudio* window) { return window; }

// Dialogs that use no more of the window than a base.

std::unique_ptr<DialogFrame> MainWindowDialogFrame(VelmoraStudio* window) {
  // The interface itself serves as the template argument, so the object offers the base services
  // and no more. The caller owns the returned frame but not the window behind it. Since the frame
  // is destroyed through a pointer to its interface, that interface needs a virtual destructor;
  // the same holds for the other factories below.
  return std::make_unique<MainDialogFrame<DialogFrame>>(window);
}

// This compiles only while MainNodeDialogFrame and its base override every pure virtual function
// of NodeDialogFrame. A new pure virtual in that interface therefore has to be forwarded in the
// template, which then serves all node dialogs.
std::unique_ptr<NodeDialogFrame> MainWindowNodeDialogFrame(VelmoraStudio* window) {
  return std::make_unique<MainNodeDialogFrame<NodeDialogFrame>>(window);
}

// Connections.

namespace {

class MainConnectionFrame : public MainDialogFrame<ConnectionFrame> {
public:
  using MainDialogFrame::MainDialogFrame;
  // The port getter is repeated here because this class builds on the plain dialog template, which
  // has none; only the node and plot templates supply it.
  wxString GetSelectedPort() const override { return window_->GetSelectedPort(); }
  void AddPortMenuItem(const PortInfo& info, bool select) override {
    window_->AddPortMenuItem(info, select);
  }
  // Returns nothing, although the window's SelectPort yields a result that MainReplayFrame passes
  // on to its caller. The flag called force here is the same second argument that the replay frame
  // calls runHandler.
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
  // CallAfter queues the call on the window and returns at once; it runs later from the event
  // loop, in the main thread. Whatever the call captures must therefore still be valid by then,
  // not just while Post runs.
  void Post(std::function<void()> call) override { window_->CallAfter(std::move(call)); }
  // Hands out a borrowed pointer, null while the window holds no such dialog. The window's shared
  // pointer remains the owner, so callers should test the result and ask again rather than store
  // it. The other dialog getters in these frames work the same way.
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
  // The window's reply text is returned unchanged, so any reading of it as success or failure is
  // left to the scheduler.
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
  // None of the sends in this class returns a value, so the confirmation dialog cannot tell from
  // the call itself how the request went.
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

// The sensor configuration dialogs.

SensorConfigMainFrame::SensorConfigMainFrame(VelmoraStudio* window, wxEvtHandler* poster)
    : window_(window), poster_(poster) {}

void SensorConfigMainFrame::AddStatusMessage(int level, const wxString& text) {
  window_->AddStatusMessage(level, text);
}

wxString SensorConfigMainFrame::GetSelectedPort() const { return window_->GetSelectedPort(); }

// A port with no entry reads as 0, so the caller cannot tell it from a port stored with state 0.
// If portStates holds only COM3 with 2, asking for COM3 gives 2 and asking for COM4 gives 0.
// MainFirmwareFrame keeps the two cases apart by returning an empty optional.
int SensorConfigMainFrame::GetPortState(const wxString& port) const {
  // Bound as a const reference and searched with find, so asking about an unknown port never adds
  // an entry to the settings, as operator[] on a map would.
  const auto& states = window_->GetSettings().portStates;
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
                                                  bool announce) {
  // The clamp has to come before the cast: -5 becomes 0, whereas casting it straight to an
  // unsigned 32-bit value would give 4294967295 - 4, a delay of more than a century. The window
  // takes the announce flag as a number, so true is sent as 1 and false as 0.
  window_->StartStoreConfigTimer(port, node, static_cast<uint32_t>(std::max(seconds, 0)),
                                 announce ? 1 : 0);
}

void SensorConfigMainFrame::SendConfigStore(uint32_t node, const wxString& port) {
  window_->SendConfigStore(node, port);
}

void SensorConfigMainFrame::CancelStoreConfigTimer(const wxString& port, uint32_t node) {
  window_->CancelStoreConfigTimer(port, node);
}

bool SensorConfigMainFrame::IsFlashLogging(const wxString& port, uint32_t node) {
  auto& logging = window_->GetLoggingDialog();
  // Without a logging dialog the answer is false: the test on the left stops the evaluation before
  // the null pointer is used.
  return logging && logging->IsFlashLogging(port, node);
}

size_t SensorConfigMainFrame::RemoveFFTNode(uint32_t node) { return window_->RemoveFFTNode(node); }

void SensorConfigMainFrame::UpdatePlotBufferSize() { window_->UpdatePlotBufferSize(); }

void SensorConfigMainFrame::IOConfigUpdate(const wxString& port, uint32_t node,
                                           std::shared_ptr<velmora::VelmoraConfig> config) {
  // With no I/O dialog the update is dropped, not kept for later, so a dialog created afterwards
  // has to get the configuration by another way. The configuration is shared rather than copied,
  // so the dialog sees the same object as the caller.
  if (auto& dialog = window_->GetIOConfigDialog()) dialog->ConfigUpdate(port, node, config);
}

void SensorConfigMainFrame::Post(std::function<void()> call) {
  // Queued on the poster given to the constructor, not on the window. The call is therefore tied
  // to the poster's lifetime: events still pending when a wxEvtHandler is destroyed are discarded
  // with it and never run. The poster is borrowed and must be alive whenever Post is called.
  poster_->CallAfter(std::move(call));
}

// The firmware dialog and its device rules.

namespace {

// Implements its interface directly instead of through MainDialogFrame, so it holds its own window
// pointer and repeats the common forwards. A change to those in the templates does not reach this
// class and has to be made here too.
class MainFirmwareFrame : public FirmwareWindowFrame {
public:
  explicit MainFirmwareFrame(VelmoraStudio* window) : window_(window) {}

  wxWindow* Window() override { return window_; }
  VelmoraStudioConfig& GetSettings() override { return window_->GetSettings(); }

  void AddStatusMessage(int level, const wxString& text) override {
    window_->AddStatusMessage(level, text);
  }
  // An empty optional means that the settings have no entry for the port, while a stored 0 comes
  // back as a real 0. Code shared with SensorConfigMainFrame must allow for this, since that class
  // turns both cases into 0.
  std::optional<int> GetPortState(const wxString& port) const override {
    const auto& states = window_->GetSettings().portStates;
    const auto it = states.find(port);
    if (it == states.end()) return std::nullopt;
    return it->second;
  }
  velmora::DeviceInfo GetDeviceInfo(const wxString& port, uint32_t node) override {
    return window_->GetDeviceInfo(port, node);
  }
  wxString GetNodeName(uint32_t node, const wxString& port, bool shortForm) override {
    return window_->GetNodeName(node, port, shortForm);
  }
  std::vector<uint32_t> GetNodeIDs(const wxString& port) override {
    return window_->GetNodeIDs(port);
  }
  // The map is returned by value, so the caller gets a snapshot and can walk through it while the
  // window's own record of nodes changes.
  std::map<wxString, std::set<uint32_t>> GetPortNodes() const override {
    return window_->GetPortNodes();
  }
  int GetUserMode() const override { return window_->GetUserMode(); }
  void UpdateNodeList(const wxString& port, uint32_t node, bool removed, bool force) override {
    // The port is converted to a wide standard string for this call; the other window calls in
    // this class take the wxString as it is.
    window_->UpdateNodeList(port.ToStdWstring(), node, removed, force);
  }

private:
  VelmoraStudio* window_;
};

}  // namespace

std::unique_ptr<FirmwareWindowFrame> MainWindowFirmwareFrame(VelmoraStudio* window) {
  return std::make_unique<MainFirmwareFrame>(window);
}

// The logging dialog.

namespace {

class MainLoggingFrame : public MainNodeDialogFrame<LoggingFrame> {
public:
  using MainNodeDialogFrame::MainNodeDialogFrame;
  void SendLoggingStart(uint32_t node, const wxString& port) override {
    window_->SendLoggingStart(node, port);
  }
  void SendLoggingStop(uint32_t node, const wxString& port) override {
    window_->SendLoggingStop(node, port);
  }
  void SendLoggingState(uint32_t node, const wxString& port) override {
    window_->SendLoggingState(node, port);
  }
  void StartFileLogTimer(const wxString& port, int64_t seconds) override {
    window_->StartFileLogTimer(port, seconds);
  }
  // The window's result is passed back here, unlike the start call above, which reports nothing.
  bool StopFileLogTimer(const wxString& port, bool forget) override {
    return window_->StopFileLogTimer(port, forget);
  }
  void StartFlashLogTimer(const wxString& port, uint32_t node, int64_t seconds) override {
    window_->StartFlashLogTimer(port, node, seconds);
  }
  // The node is a signed 64-bit value here but an unsigned 32-bit one when the timer is started.
  // Every node number still fits, up to 4294967295, and negative values remain available as well,
  // so do not narrow the type on the way to the window.
  void CancelFlashLogTimer(const wxString& port, int64_t node) override {
    window_->CancelFlashLogTimer(port, node);
  }
  void RecordMenuChanged() override {
    // The handler is called directly with a made-up event, so it has finished by the time
    // RecordMenuChanged returns. The id wxID_NONE matches no real menu item, which lets the
    // handler run without any entry appearing to have been chosen.
    wxCommandEvent noItem(wxEVT_MENU, wxID_NONE);
    window_->OnRecordMenu(noItem);
  }
  void UpdateToolbar() override { window_->UpdateToolbar(); }
  void ShowConvertDialog() override {
    // Reuses the menu handler so that the dialog opens by the same path as from the menu.
    // MainDownloadFrame calls the same handler with a default event, so the handler has to cope
    // with both forms.
    wxCommandEvent event(wxEVT_MENU, wxID_NONE);
    window_->OnLoggingConvert(event);
  }
  SensorConfigDialog* SensorDialog() override { return window_->GetSensorConfigDialog().get(); }
  FillLossDialog* FillLoss() override { return window_->GetFillLossDialog().get(); }
  ConvertDialog* Convert() override { return window_->GetConvertDialog().get(); }
  wxString PortDescription(const wxString& port) override {
    auto& connections = window_->GetConnectionDialog();
    // An empty string stands for a missing connection dialog, so callers need no null check of
    // their own.
    return connections ? connections->GetPortDescription(port) : wxString();
  }
};

}  // namespace

std::unique_ptr<LoggingFrame> MainWindowLoggingFrame(VelmoraStudio* window) {
  return std::make_unique<MainLoggingFrame>(window);
}

// The I/O configuration dialog.

namespace {

class MainIOConfigFrame : public MainNodeDialogFrame<IOConfigFrame> {
public:
  using MainNodeDialogFrame::MainNodeDialogFrame;
  void AddOutputPorts(uint32_t node, const std::vector<uint32_t>& ioPorts) override {
    window_->AddOutputPorts(node, ioPorts);
  }
  void ToggleToolbarIOButtons() override {
    // The event is only there to satisfy the handler's signature. It has no source control and its
    // integer stays 0, so it says nothing about whether a box is ticked. MainProjectFrame calls
    // the same handler with an event that has no type either.
    wxCommandEvent event(wxEVT_CHECKBOX, wxID_NONE);
    window_->ToggleToolbarIOButtons(event);
  }
  void SendConfigStore(uint32_t node, const wxString& port) override {
    window_->SendConfigStore(node, port);
  }
  void CancelStoreConfigTimer(const wxString& port, uint32_t node) override {
    window_->CancelStoreConfigTimer(port, node);
  }
  SensorConfigDialog* SensorDialog() override { return window_->GetSensorConfigDialog().get(); }
};

}  // namespace

std::unique_ptr<IOConfigFrame> MainWindowIOConfigFrame(VelmoraStudio* window) {
  return std::make_unique<MainIOConfigFrame>(window);
}

// The calibration dialog.

namespace {

class MainCalibrationFrame : public MainNodeDialogFrame<CalibrationFrame> {
public:
  using MainNodeDialogFrame::MainNodeDialogFrame;
  // The only service calibration needs beyond the node dialogs' own; the result is null when the
  // window has no sensor dialog.
  SensorConfigDialog* SensorDialog() override { return window_->GetSensorConfigDialog().get(); }
};

}  // namespace

std::unique_ptr<CalibrationFrame> MainWindowCalibrationFrame(VelmoraStudio* window) {
  return std::make_unique<MainCalibrationFrame>(window);
}

// The 3D orientation view.

namespace {

class MainTrackerFrame : public MainNodeDialogFrame<TrackerFrame> {
public:
  using MainNodeDialogFrame::MainNodeDialogFrame;
  // Added by hand because the node template has no colours. The value comes from the same window
  // method that the plot windows use, so a node has one colour in all of these views.
  wxColour GetNodeColour(uint32_t node) override { return window_->GetNodeColour(node); }
};

}  // namespace

std::unique_ptr<TrackerFrame> MainWindowTrackerFrame(VelmoraStudio* window) {
  return std::make_unique<MainTrackerFrame>(window);
}

// The detailed status window.

namespace {

class MainStatusFrame : public MainPlotWindowFrame<StatusFrame> {
public:
  using MainPlotWindowFrame::MainPlotWindowFrame;
  void SendStatusRequest(uint32_t node, const wxString& port) override {
    window_->SendStatusRequest(node, port);
  }
  void ApplyPlotSettings() override { window_->ApplyPlotSettings(); }
};

}  // namespace

std::unique_ptr<StatusFrame> MainWindowStatusFrame(VelmoraStudio* window) {
  return std::make_unique<MainStatusFrame>(window);
}

// The map window.

namespace {

class MainMapFrame : public MainPlotWindowFrame<MapFrame> {
public:
  using MainPlotWindowFrame::MainPlotWindowFrame;
  // Completes the plot services with the one node service the map needs, again with the port
  // before the node.
  velmora::DeviceInfo GetDeviceInfo(const wxString& port, uint32_t node) override {
    return window_->GetDeviceInfo(port, node);
  }
  void ShowPreferences(const wxString& tab) override {
    wxCommandEvent open(wxEVT_MENU);
    // The tab travels as the event's string, the only thing that sets this event apart from a
    // plain menu event. OnPreferences is called directly, so it runs before ShowPreferences
    // returns.
    open.SetString(tab);
    window_->OnPreferences(open);
  }
};

}  // namespace

std::unique_ptr<MapFrame> MainWindowMapFrame(VelmoraStudio* window) {
  return std::make_unique<MainMapFrame>(window);
}

// The plot layout dialog and its graph chooser.

namespace {

class MainLayoutWizardFrame : public MainDialogFrame<LayoutWizardFrame> {
public:
  using MainDialogFrame::MainDialogFrame;
  wxString GetSelectedPort() const override { return window_->GetSelectedPort(); }
  SensorConfigDialog* SensorDialog() override { return window_->GetSensorConfigDialog().get(); }
  void StorePlotAxisLimits() override { window_->StorePlotAxisLimits(); }
  // The flag named clearData here reaches the same window argument that MainProjectFrame calls
  // reload, so a change to its meaning in the window affects both callers.
  void RestorePlotAxisLimits(unsigned plot, bool clearData) override {
    window_->RestorePlotAxisLimits(plot, clearData);
  }
  void ShowPlot(unsigned plot, bool show) override { window_->ShowPlot(plot, show); }
  void LayoutPlots() override {
    // Only the plot container is laid out again, not the whole window, so the toolbox and the
    // frame's other parts are left alone. If the panel cannot be found, nothing happens.
    // MainProjectFrame::LayoutMainPanels is the wider form.
    if (auto* container = FindLayoutControl<wxPanel>(window_, main_frame_layout::kPanelContainer))
      container->Layout();
  }
  void ClearPlots(bool clearData) override { window_->ClearPlots(clearData); }
  void UpdateLayoutMenu(const std::vector<wxString>& predefined, const std::vector<wxString>& saved,
                        const wxString& current) override {
    window_->UpdateLayoutMenu(predefined, saved, current);
  }
};

}  // namespace

std::unique_ptr<LayoutWizardFrame> MainWindowLayoutWizardFrame(VelmoraStudio* window) {
  return std::make_unique<MainLayoutWizardFrame>(window);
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

namespace {

// Raises a settings dialog the getter yields, as the top-level window it is.
template <class Dialog>
void RaiseSettings(std::shared_ptr<Dialog>& dialog) {
  // An empty pointer is skipped and no dialog is created here. The parameter is a non-const
  // reference, so the getters must return a reference to the window's own shared pointer; one that
  // returned a temporary would not compile. The cast is checked at run time and so does not need
  // the dialog's declared type to name wxTopLevelWindow as a base.
  if (dialog) RaiseWindow(dynamic_cast<wxTopLevelWindow*>(dialog.get()));
}

class MainConvertFrame : public MainDialogFrame<ConvertFrame> {
public:
  using MainDialogFrame::MainDialogFrame;
  VmlogSettings* Vmlog() override { return window_->GetVmlogSettings().get(); }
  FillLossDialog* FillLoss() override { return window_->GetFillLossDialog().get(); }
  void ShowExportSettings(velmora::LogFileType type) override {
    // Each getter yields a different dialog type, so the choice is made by a switch and the
    // template is instantiated once per case. A log file type without a case falls to the default
    // and does nothing, with no message; a new type that has settings needs its own line here.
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
    // Called on the class because the bitmap lookup is static; it does not depend on which window
    // this frame serves.
    return VelmoraStudio::GetBitmapBundle(name, size, disabled);
  }
  void ShowConvertDialog() override {
    // A default event carries neither the menu type nor an id, unlike the one MainLoggingFrame
    // sends to the same handler, so OnLoggingConvert must not rely on either.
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
    // As in the logging frame, an empty description covers the case where no connection dialog
    // exists.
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
  // Both listeners are returned as shared pointers, so replay code that holds one keeps it alive
  // even if the window lets go of its own. They are typed as StreamListener, which lets replay
  // treat the two alike.
  std::shared_ptr<velmora::StreamListener> GetGuiListener() override {
    return window_->GetGuiListener();
  }
  std::shared_ptr<velmora::StreamListener> GetSocketListener() override {
    return window_->GetSocketListener();
  }
  // Here the window's answer is returned, so replay can find out whether the port was selected
  // before it goes on.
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
  // Returned by value like the firmware frame's version, so the list in hand does not follow later
  // changes to the nodes.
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
  // Three booleans in a row convert silently if they are swapped, so keep the order of logarithmic
  // frequency, logarithmic magnitude and seconds at every call. MainProjectFrame forwards the same
  // three.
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
  // Null when the window has no map dialog, so a preference that affects the map must be tested
  // against that before it is applied; the tracker getter below follows the same rule.
  MapDialog* Map() override { return window_->GetMapDialog().get(); }
  TrackerDialog* Tracker() override { return window_->GetTrackerDialog().get(); }
};

}  // namespace

std::unique_ptr<PreferencesFrame> MainWindowPreferencesFrame(VelmoraStudio* window) {
  return std::make_unique<MainPreferencesFrame>(window);
}

// Projects.

namespace {

class MainProjectFrame : public MainDialogFrame<ProjectFrame> {
public:
  using MainDialogFrame::MainDialogFrame;
  // A reference cannot express a missing store, so the window's configuration object must already
  // exist when this is called. The frame does not own it.
  wxConfigBase& Store() override { return *window_->GetConfig(); }
  void StorePlotAxisLimits() override { window_->StorePlotAxisLimits(); }
  void UpdateTitle() override { window_->UpdateTitle(); }
  void PostLayoutWizard() override {
    // Copied to a local so that the lambda captures the window and not this frame. Using window_
    // inside the lambda would capture this, and the frame may be gone by the time the queued call
    // runs. The window pointer is still good then, because the call is queued on the window itself
    // and is discarded with it.
    VelmoraStudio* window = window_;
    window_->CallAfter([window] {
      // Created inside the lambda because the handler takes it by reference and runs only after
      // PostLayoutWizard has returned.
      wxCommandEvent event;
      window->OnLayoutWizard(event);
    });
  }
  bool HasMainPanels() override {
    // Both panels must be found for the answer to be true. The pointers are used only as a test
    // and are not handed out.
    return FindLayoutControl<wxWindow>(window_, main_frame_layout::kPanelContainer) &&
           FindLayoutControl<wxWindow>(window_, main_frame_layout::kPanelToolbox);
  }
  void RestorePlotAxisLimits(unsigned plot, bool reload) override {
    window_->RestorePlotAxisLimits(plot, reload);
  }
  void ShowPlot(unsigned plot, bool show) override { window_->ShowPlot(plot, show); }
  void RevertPreferences() override {
    // Does nothing when no preferences dialog exists; LoadConnections below treats a missing
    // connection dialog in the same way.
    if (auto& preferences = window_->GetPreferencesDialog()) preferences->RevertAll();
  }
  void LoadConnections() override {
    if (auto& connections = window_->GetConnectionDialog()) connections->LoadConnections();
  }
  void ToggleToolbarIOButtons() override {
    wxCommandEvent event;
    window_->ToggleToolbarIOButtons(event);
  }
  void InitToolbar() override { window_->InitToolbar(); }
  void RefreshNodeColours() override { window_->RefreshNodeColours(); }
  void ShowLegendAndLog(bool show) override {
    wxCommandEvent event;
    // Despite the handler's name, the integer it receives says whether to show: true is sent as 1
    // and false as 0. Inverting it here would flip the result. ShowRtc and ShowZoom follow the
    // same convention.
    event.SetInt(show);
    window_->OnToolboxHideLegendAndLog(event);
  }
  void ShowRtc(bool show) override {
    wxCommandEvent event;
    event.SetInt(show);
    window_->OnToolboxHideRtc(event);
  }
  void ShowZoom(bool show) override {
    wxCommandEvent event;
    event.SetInt(show);
    window_->OnToolboxHideZoom(event);
  }
  void SetPlotGrid(bool xGrid, bool yGrid) override { window_->SetPlotGrid(xGrid, yGrid); }
  void SetPlotAxisModes(bool logFrequency, bool logMagnitude, bool seconds) override {
    window_->SetPlotAxisModes(logFrequency, logMagnitude, seconds);
  }
  void SetGraphicsRenderer(int type, bool antiAliasing) override {
    window_->SetGraphicsRenderer(type, antiAliasing);
  }
  void SetPlotBackgroundWhite(bool white) override { window_->SetPlotBackgroundWhite(white); }
  void SetAutoScaleY(bool on) override { window_->SetAutoScaleY(on); }
  void ResetNodeData(bool clearAll) override { window_->ResetNodeData(clearAll); }
  void LayoutMainPanels() override {
    // The list holds its own copies of the two control descriptions, which last for the whole
    // loop, so binding each by reference is valid.
    for (const XrcControl& panel :
         {main_frame_layout::kPanelToolbox, main_frame_layout::kPanelContainer}) {
      // A panel that cannot be found is passed over, so the other one is still laid out.
      if (auto* found = FindLayoutControl<wxWindow>(window_, panel)) found->Layout();
    }
    // Runs last, after the inner panels, and also when neither of them was found.
    window_->Layout();
  }
};

}  // namespace

std::unique_ptr<ProjectFrame> MainWindowProjectFrame(VelmoraStudio* window) {
  return std::make_unique<MainProjectFrame>(window);
}
