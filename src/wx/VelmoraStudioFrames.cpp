// Each frame interface served by the main window. The bases' services are
// written once, in the templates below; a frame's section adds only what that
// frame names beyond its base.
#include "wx/VelmoraStudioFrames.h"

#include "wx/DialogFrame.h"
#include "wx/GuiListener.h"
#include "wx/VelmoraStudio.h"
#include "wx/exportsettings/ExportSettingsFrame.h"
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

// Flash downloads.

// Lost-sample filling.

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

// Preferences.

// Projects.
