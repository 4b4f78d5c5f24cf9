// The digital I/O dialog: one node of the selected port at a time, a tool per
// I/O port of its configuration (and the common settings in expert mode),
// the mode page of the chosen port (disabled, analog, trigger, sync, and the
// port's capabilities in expert mode), the node's request, store, restore and
// apply, and the output and input commands.
//
// The layout object "IOConfig" (io_config_layout) gives the window. The
// dialog keeps the last I/O configuration and capability each node reported
// (the descriptor lists, shared with the received records); configurations
// leave through the sensor configuration dialog, commands through the
// library. The main window makes the dialog on first use, owns it and drives
// it through IOConfigDialog; closing only hides it. GUI thread only: the main
// window and the sensor dialog post what they hand over.
#pragma once

#include <wx/dialog.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "wx/IOConfigDialog.h"
#include "wx/VelmoraStudioFrames.h"
#include "wx/ioconfig/IOConfigFrame.h"
#include "wx/ioconfig/IOConfigRules.h"
#include "wx/ioconfig/IOModePageRules.h"

class ControlLookup;
class VelmoraStudio;
struct XrcControl;
class wxAuiToolBar;
class wxChoice;
class wxInfoBarGeneric;
namespace io_config_layout {
struct OutputPartRows;
}
namespace velmora {
struct IOConfiguration;
}

class IOConfigWindow : public wxDialog, public IOConfigDialog {
public:
  // Per port name, per node: what the node last reported.
  template <class List>
  using PerNode = std::map<wxString, std::map<uint32_t, List>>;

  explicit IOConfigWindow(std::unique_ptr<IOConfigFrame> frame);
  explicit IOConfigWindow(VelmoraStudio* window)
      : IOConfigWindow(MainWindowIOConfigFrame(window)) {}
  ~IOConfigWindow() override;

  // IOConfigDialog.
  void SerialUpdate(const wxString& port, bool open) override;
  void NodeUpdate(const wxString& port, int node, bool removed) override;
  void StoreConfigUpdate(const wxString& port, uint32_t node,
                         const velmora::ServiceStoreConfigResponse& reply) override;
  void SetOutput(const wxString& port, uint32_t node, uint32_t ioPort, bool high) override;
  void UpdateIOToggleButton(bool enabled, bool high) override;
  void ConfigUpdate(const wxString& port, uint32_t node,
                    std::shared_ptr<velmora::VelmoraConfig> config) override;
  void UpdateIOToolbar() override;
  void InitToolbar() override;

  // The node of the node choice's selection; 0xffff without one.
  uint32_t GetSelectedNodeID();
  // The label of the first checked port tool; empty when none is.
  wxString GetSelectedPortLabel() const;
  // The info bar: a message without one trailing line break (an empty one
  // shows nothing); hidden again by an event of "Hide" (wxID_CLOSE) or, while
  // no store results are showing, of anything else.
  void ShowInfoMessage(const wxString& text, int iconFlags);
  void OnInfoBarHide(wxCommandEvent& event);

  wxAuiToolBar* GetPortToolbar() const { return portToolbar_; }
  wxInfoBarGeneric* GetInfoBar() const { return infoBar_; }
  // The icon flags of the message the bar last showed.
  int GetInfoIconFlags() const { return infoIconFlags_; }
  const PerNode<IOConfigDescriptors>& GetIOConfigurations() const { return ioConfigurations_; }
  const PerNode<IOCapabilityDescriptors>& GetIOCapabilities() const { return ioCapabilities_; }

private:
  // The controls of the mode pages, each found in one place for every
  // handler of its page (IOConfigWindow.cpp).
  struct InputPart;
  struct OutputPart;
  struct TriggerInputPage;
  struct TriggerOutputPage;
  struct CommandButtons;
  struct SyncPage;
  // The selected port tool's port and what its node reported of it.
  struct ShownPort;

  void Post(int level, const wxString& text);
  // Reports a missing control as the dialog's.
  ControlLookup Lookup();
  bool IsExpert() const;
  // The selected node's lists on the selected port; empty without them.
  const IOConfigDescriptors& SelectedConfiguration();
  const IOCapabilityDescriptors& SelectedCapabilities();
  // The selected tool's port (ioID) when it is one a command can address
  // and a node is selected; otherwise reports it and gives none.
  std::optional<uint8_t> CommandTarget(uint32_t node);

  // The selection chain: node, port tool, mode.
  void OnNodeSelect(wxCommandEvent& event);
  void OnIOPortSelect(wxCommandEvent& event);
  void SelectActiveIOModePage();
  void OnIOModeSelect(wxCommandEvent& event);
  void OnTriggerInputOutput(wxCommandEvent& event);
  void OnSyncInputOutput(wxCommandEvent& event);
  // Loads the page for the direction its box shows, keeping the box's
  // choice, and shows that direction's side.
  void ShowDirection(const XrcControl& direction, const XrcControl& book, IOModePage page,
                     const char* operation);
  // Enables Apply by a loader's result when the page is the shown mode.
  void ApplyForShownMode(IOModePage page, bool usable);
  // True when the node choice's selection changed (the chain has run).
  bool UpdateNodeID(int node);
  void RemoveNodeID(uint32_t node);
  void UpdateOutputPorts(const wxString& port, uint32_t node);

  // Buttons.
  void OnButtonApply(wxCommandEvent& event);
  void OnButtonRequest(wxCommandEvent& event);
  void OnButtonRestore(wxCommandEvent& event);
  void OnButtonStore(wxCommandEvent& event);
  void OnButtonClose(wxCommandEvent& event);
  void OnCommandSet(wxCommandEvent& event);
  void OnInputRead(wxCommandEvent& event);
  void OnInputToolbar(wxCommandEvent& event);
  void OnOutputToolbar(wxCommandEvent& event);
  void WriteOutput(const wxString& port, uint32_t node, uint32_t ioPort, bool high);
  void ReadInput(const wxString& port, uint32_t node, uint32_t ioPort);

  // Pages: loaders fill a page and tell whether Apply may send it; readers
  // build the configuration Apply sends (none: nothing to send).
  bool LoadIOModeAnalog();
  bool LoadIOModeTrigger();
  bool LoadIOModeTriggerInput();
  bool LoadIOModeTriggerOutput();
  bool LoadIOModeSync();
  bool LoadIOCommon();
  bool LoadCapabilities();
  std::shared_ptr<velmora::IOConfiguration> GetIOModeDisabled();
  std::shared_ptr<velmora::IOConfiguration> GetIOModeAnalog();
  std::shared_ptr<velmora::IOConfiguration> GetIOModeTrigger();
  std::shared_ptr<velmora::IOConfiguration> GetIOModeTriggerInput();
  std::shared_ptr<velmora::IOConfiguration> GetIOModeTriggerOutput();
  std::shared_ptr<velmora::IOConfiguration> GetIOModeSync();
  ShownPort GetShownPort();
  velmora::IOCapabilityDescriptor ShownCapability();
  // True when supported; otherwise the bar says the mode is not.
  bool SupportedOrWarn(bool supported);
  void LoadOutputPart(const OutputPart& part, const ShownPort& shown);
  // A reader's outcome: its fields marked, its errors in the bar (and
  // nothing to send), or the bar hidden and its configuration.
  std::shared_ptr<velmora::IOConfiguration> TakeReading(
      const IOPageReading& reading, const std::map<IOPageField, wxWindow*>& fields);

  // The output voltage and trigger controls of the mode pages.
  void CheckVoltage(long ioID, const wxString& voltage, bool is50Ohm);
  void UpdateVoltageChoice(bool is50Ohm, wxChoice* choice);
  // An output part's termination or range changed.
  void OutputImpedanceChanged(const io_config_layout::OutputPartRows& rows, const char* operation);
  void OutputVoltageSelected(const io_config_layout::OutputPartRows& rows, const char* operation);
  void OnTriggerInput(wxCommandEvent& event);
  void OnTriggerOutput(wxCommandEvent& event);
  void OnTriggerImpedanceEnable(wxCommandEvent& event);
  void OnSyncImpedanceEnable(wxCommandEvent& event);
  void OnTriggerVoltageSelect(wxCommandEvent& event);
  void OnSyncVoltageSelect(wxCommandEvent& event);

  std::unique_ptr<IOConfigFrame> frame_;
  wxAuiToolBar* portToolbar_ = nullptr;  // owned by its panel
  wxInfoBarGeneric* infoBar_ = nullptr;  // a child window
  int infoIconFlags_ = 0;
  // The level last chosen with set high, set low or toggle.
  bool outputHigh_ = false;
  // The bar shows collected store results; a store's results are collected.
  bool storeMessageShown_ = false;
  bool storePending_ = false;
  IOStoreResults storeResults_;
  // Whether the selected port takes requests (open, not a replay).
  bool portTakesRequests_ = false;
  std::vector<uint32_t> nodeIDs_;
  PerNode<IOConfigDescriptors> ioConfigurations_;
  PerNode<IOCapabilityDescriptors> ioCapabilities_;
};
