// The base of the two sensor configuration dialogs (default mode and expert
// mode). The main window makes the dialog of its user mode on first use and
// keeps it for the program's life; closing only hides it. The base keeps,
// per port and node, the configuration each node reported and the edited one
// (SensorConfigStore), owns the checkable node list and the info bar that the
// derived dialog places into its layout, keeps the list in step with the
// nodes of the selected port, takes in every configuration that arrives,
// sends configurations and requests (SendConfig is the one exit) and answers
// the questions of other windows.
//
// The constructor creates no window: the derived dialog loads its layout into
// the object, then calls CreateInfoBar and CreateNodeList once. The main
// window drives the dialog through the virtual slots below; every call and
// every follow-up the dialog posts runs on the GUI thread. The main window
// must outlive the dialog.
#pragma once

#include <wx/dialog.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "data/ConfigType.h"
#include "wx/DialogEvents.h"
#include "wx/sensor/SensorConfigStore.h"
#include "wx/sensor/SensorLabels.h"

class ControlLookup;
class SensorConfigFrame;
class VelmoraStudio;
struct XrcControl;
class wxCheckedListCtrl;
class wxInfoBarGeneric;
class wxListEvent;
class wxTreeCtrl;
class wxTreeEvent;
struct ADC2InputEdit;
namespace velmora {
class ADC2Config;
struct ADCGroupDescriptor;
struct CalibrationResults;
struct Channel;
struct IOConfiguration;
struct ServiceResponse;
struct ZuvoDAQChannelConfig;
}  // namespace velmora

class SensorConfigDialog : public wxDialog, public DialogEvents, public SensorConfigQueries {
public:
  // Refresh codes of the synthetic node-list and tree events: 0 a user's
  // action, 999 rebuild from the stored configurations now; 997 and 998 are
  // lighter refreshes the derived dialogs interpret.
  static constexpr int kRefreshRebuild = 999;
  // The info bar's "Hide" button (the standard close command) and the extra
  // "Don't show again." button.
  static constexpr int kHideButtonId = wxID_CLOSE;
  static constexpr int kDontShowAgainId = 5150;

  explicit SensorConfigDialog(VelmoraStudio* mainWindow);
  ~SensorConfigDialog() override;

  // --- Virtual slots, in slot order; both derived dialogs implement all.
  // Selects the sensor-tree item with this text (SelectInTree below).
  virtual bool SelectInTree(const wxString& label) = 0;
  // Shows the page of the selected tree item; the event's integer is 0 or a
  // refresh code.
  virtual void OnTreeSelect(wxTreeEvent& event) = 0;
  // Shows the selected node; 999 rebuilds the tree even for the shown node,
  // 997 only records the shown node. Afterwards the port's shown node is the
  // selected one.
  virtual void OnNodeListClicked(wxListEvent& event) = 0;
  // Requests every configuration type from the node of the event's integer,
  // every node (0xffff) when that is not positive.
  virtual void OnButtonGetAll(wxCommandEvent& event) = 0;
  virtual void AddSensorsToTree(const velmora::VelmoraConfig& config, uint32_t node) = 0;
  // Whether the selected tree item shows a record of the type.
  virtual bool IsConfigSelected(velmora::ConfigType type) = 0;
  virtual void ApplyCalibration(velmora::ConfigType type, uint32_t sensorID, const wxString& port,
                                uint32_t node, const velmora::CalibrationResults& results) = 0;
  // "Storing settings permanently in %us..." from the main window's store
  // countdown; empty when none is pending.
  virtual void SetStoreConfigMessage(const wxString& text) = 0;
  // A port was selected (status change false) or opened or closed (true);
  // refresh relists the nodes. Implementations run this base part first.
  virtual void SerialUpdate(const wxString& port, bool open, bool refresh, bool statusChange) = 0;
  // A configuration arrived from a node; nothing for an empty set.
  // Implementations run this base part first.
  virtual void ConfigUpdate(const wxString& port, uint32_t node,
                            std::shared_ptr<velmora::VelmoraConfig> config) = 0;
  // A node's version (service group 1, type 3) or serial-number (type 2) reply.
  virtual void OnCommandUpdate(const wxString& port, uint32_t node,
                               std::shared_ptr<velmora::ServiceResponse> response) = 0;
  // A node's answer to a store request.
  virtual void StoreConfigUpdate(const wxString& port, uint32_t node, bool stored) = 0;

  // A node appeared (removed false) or vanished on a port; node -1 with
  // removed set: the port's node set was rebuilt.
  virtual void NodeUpdate(const wxString& port, int node, bool removed);

  // --- The events of the main window it follows (the slots above).
  void PortUpdated(const wxString& port, bool open, bool statusChange) override {
    SerialUpdate(port, open, true, statusChange);
  }
  void NodeListUpdated(const wxString& port, int node, bool removed) override {
    NodeUpdate(port, node, removed);
  }
  void ConfigurationArrived(const wxString& port, uint32_t node,
                            const std::shared_ptr<velmora::VelmoraConfig>& config) override {
    ConfigUpdate(port, node, config);
  }
  void ServiceResponseArrived(const wxString& port, uint32_t node,
                              const std::shared_ptr<velmora::ServiceResponse>& response) override {
    OnCommandUpdate(port, node, response);
  }
  void ConfigurationStored(const wxString& port, uint32_t node,
                           const velmora::ServiceStoreConfigResponse& reply) override;
  // A restored node's configuration is fetched afresh, as Get All does.
  void ConfigurationRestored(const wxString&, uint32_t node) override {
    wxCommandEvent event(wxEVT_BUTTON, 0);
    event.SetInt(static_cast<int>(node));
    OnButtonGetAll(event);
  }

  // --- Node list.
  // The node of the first selected row; false with 0xffff when none.
  bool GetSelectedNode(uint32_t& node) const;
  // Checked rows in list order, gateways behind the other nodes.
  std::vector<uint32_t> GetCheckedNodes();
  // Selects, focuses and alone checks the node's row, then refreshes (999);
  // false when the node is not listed.
  bool SelectNode(uint32_t node);
  // Node -1: relists the selected port's nodes (and, with requestAll, asks
  // every node for all its configurations); 0xffff: keeps the check marks
  // only; another node: adds or refreshes its row.
  void UpdateNodeID(int32_t node, bool requestAll);
  void RemoveNodeID(uint32_t node);
  // Remembers the check marks, hides the info bar as "Hide" does, hides the
  // dialog.
  void CloseDialog();
  void SimulateNodeListClick(int code);
  void SimulateTreeSelect(int code);

  // --- Info bar. The text shows without one trailing line break; an empty
  // one shows nothing. Flags: wxICON_INFORMATION, wxICON_WARNING, wxICON_ERROR.
  void ShowInfoMessage(const wxString& text, int flags);
  // Hides the bar; an event other than "Hide" leaves a kept store or apply
  // message up.
  void OnInfoBarHide(wxCommandEvent& event);

  // --- Controls by layout name.
  void HideControl(const wxString& name, bool hide);
  void SetTooltip(const wxString& name, const wxString& text);
  // Selects the first item below the root, depth first, whose text is the
  // label; a missing tree is reported at level 4.
  bool SelectInTree(wxTreeCtrl* tree, const wxString& label);
  // Deletes every item below the root of the dialog's tree (its layout row),
  // but not while a deletion runs; a missing tree is reported at level 4.
  void ClearSensorTree(const XrcControl& tree);

  // --- Sending (the store's, see SensorConfigStore).
  bool SendConfig(const wxString& port, const velmora::VelmoraConfig& config, uint32_t node);
  bool SendIOConfiguration(const wxString& port, uint32_t node,
                           std::shared_ptr<velmora::IOConfiguration> settings);
  void RequestIOCapability(const wxString& port, uint32_t node);
  void MarkIOCapabilityPending(uint32_t node);

  // Raise the dialog, select the node and its sensor's tree item, and post
  // the results to ApplyCalibration; false when the node has no record that
  // takes them or the tree item was not found.
  bool ApplyAccelCalibration(const wxString& port, uint32_t node,
                             const velmora::CalibrationResults& results);
  bool ApplyCompassCalibration(const wxString& port, uint32_t node,
                               const velmora::CalibrationResults& results);
  bool ApplyGyroCalibration(const wxString& port, uint32_t node,
                            const velmora::CalibrationResults& results);

  // --- Custom channels of a node on a port (the selected one when none is
  // given), kept together in the library (by the node's serial number) and
  // in the node's GUI settings record (channels 0 to 255 only). Add replaces
  // a channel of the same number; Remove with -1 removes them all. Other
  // numbers outside 0 to 255 change neither.
  virtual void AddCustomChannel(uint32_t node, int32_t channel, const velmora::Channel& layout,
                                const wxString& port = wxString());
  virtual void RemoveCustomChannel(uint32_t node, int32_t channel,
                                   const wxString& port = wxString());
  // The library's custom channels of the node on the selected port.
  std::map<uint32_t, velmora::Channel> GetCustomChannels(uint32_t node);
  // The sampling channel of an analog-input group with these settings for
  // the node selected in the list (SensorChannelRules.h: a new group is
  // appended to `target`); -1 without a selected node or its analog records,
  // and, after telling the user, when no channel number is free.
  int32_t AllocateADC2Channel(velmora::ADC2Config& target, bool enableSampling, bool enableTransmit,
                              bool enableLogging, uint16_t mod, uint8_t wordSize);
  // The node's analog-input record in `set` rebuilt for `input` after the
  // page's edit (ADC2Rebuild.h), a new group taking `group`'s settings and
  // its channel from AllocateADC2Channel; none when the rebuild found none.
  std::shared_ptr<velmora::ADC2Config> RebuildADC2FromPage(const velmora::VelmoraConfig& set,
                                                           int input,
                                                           const velmora::ADCGroupDescriptor& group,
                                                           const ADC2InputEdit& edit);

  // --- Labels shared by the sensor dialogs (SensorLabels.h, SensorConfigRules.h).
  static wxString GetSensorLabel(const velmora::VelmoraConfig& config, uint32_t channelNumber,
                                 const velmora::Channel& channel);
  static wxString GetChipName(velmora::ConfigType type, int sensorID, int subtype);
  static PowerManagementLabels GetPowerManagementLabels(int kind,
                                                        const std::set<uint8_t>& instances);
  static PowerManagementSelection GetPowerManagementSelection(wxTreeCtrl* tree);
  static std::shared_ptr<velmora::ZuvoDAQChannelConfig> GetZuvoChannelConfig(
      std::vector<std::shared_ptr<velmora::ZuvoDAQChannelConfig>>& items, int kind);

  wxInfoBarGeneric* GetInfoBar() const { return infoBar_; }
  wxCheckedListCtrl* GetNodeList() const { return nodeList_; }
  SensorConfigStore& Store() { return store_; }

protected:
  // For tests: the frame services come from `frame` instead of the main window.
  SensorConfigDialog(VelmoraStudio* mainWindow, std::unique_ptr<SensorConfigFrame> frame);

  // Layout helpers, called once after the layout is loaded: the info bar in
  // place of the placeholder (a direct item of the top sizer), the node list
  // appended to the placeholder's sizer on the panel.
  void CreateInfoBar(wxWindow* placeholder);
  void CreateNodeList(wxWindow* panel, wxWindow* placeholder);

  SensorConfigFrame& Frame() { return *frame_; }
  // Looks the dialog's controls up; a missing one is reported under
  // "SensorConfig" through the frame.
  ControlLookup Lookup();

  VelmoraStudio* mainWindow_;
  // Cleared by the derived dialog at its first show, when it fits itself.
  bool firstShow_ = true;
  wxInfoBarGeneric* infoBar_ = nullptr;
  wxCheckedListCtrl* nodeList_ = nullptr;
  // The bar shows the store reminder or results (keep) or an apply's errors
  // (apply): an automatic hide leaves it up.
  bool keepMessage_ = false;
  bool applyMessage_ = false;
  // The bar carries "Don't show again." (kDontShowAgainId).
  bool extraButton_ = false;
  // Store results are being collected in the two texts.
  bool storeRequest_ = false;
  wxString storeSuccessText_;
  wxString storeFailureText_;

private:
  // The queries of other windows (SensorConfigQueries) are the store's.
  const SensorConfigStore& AnsweringStore() const override { return store_; }
  SensorConfigStore& AnsweringStore() override { return store_; }

  bool clearingTree_ = false;
  bool ApplyCalibrationTo(velmora::CalibrationSensor sensor, const wxString& port, uint32_t node,
                          const velmora::CalibrationResults& results);
  long FindNodeItem(uint32_t node) const;
  void FillNodeItem(long item, uint32_t node, const wxString& port);
  void FitToContent();

  std::unique_ptr<SensorConfigFrame> frame_;
  SensorConfigStore store_;
};
