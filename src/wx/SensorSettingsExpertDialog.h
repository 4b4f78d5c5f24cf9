// The expert-mode sensor configuration dialog: a sensor tree beside a book of
// twenty configuration pages, the node list with its popup menu and the
// broadcast box. The main window makes it on first use in expert mode and
// keeps it; closing only hides it. For the node selected in the list it
// builds the tree from the node's current configuration set (ExpertTreeRules),
// shows the page of the selected tree item (ExpertPageRules) and fills it
// with the page's Use operation; received configurations and version replies
// refresh what is shown.
//
// Handlers pair up: OnTreeSelect chooses the page and posts OnNodeListClicked,
// which fills it (and rebuilds the tree when the node changed). Synthetic
// runs carry a code in the event's integer: 997 fill again, 998 the tree was
// rebuilt (choose only), 999 rebuild and fill.
//
// A layout that lacks the book, a page panel, the node-list panel or its
// placeholder, the analog image or the chosen info-bar placeholder ends the
// construction with one status line; the dialog then stays inert.
//
// GUI thread only; the main window must outlive the dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "wx/SensorSettingsBase.h"
#include "wx/expert/ExpertPageRules.h"
#include "wx/expert/ExpertSendRules.h"
#include "wx/sensor/ScaleOffsetRules.h"

namespace velmora {
class AccelConfig;
class CompassConfig;
class GyroConfig;
class RizozezuConfig;
class SamplerConfig;
class SamplingConfig;
class TripleAxisConfig;
struct ADCGroupDescriptor;
struct SingleAxisConfig;
struct ZuvoDAQSettings;
}  // namespace velmora

struct ExpertSamplingBlock;
struct SamplingRateInput;
class wxMenu;
class wxComboBox;
class wxShowEvent;
class wxWindow;

class SensorConfigExpertDialog : public SensorConfigDialog {
public:
  // Shows a popup menu over the dialog and returns when it closed; a chosen
  // item's handler has run by then. Tests pick items without a screen menu.
  using PopupRunner = std::function<void(wxWindow& owner, wxMenu& menu)>;

  explicit SensorConfigExpertDialog(VelmoraStudio* mainWindow);
  ~SensorConfigExpertDialog() override;

  // --- Virtual slots of the base.
  bool SelectInTree(const wxString& label) override;
  void OnTreeSelect(wxTreeEvent& event) override;
  void OnNodeListClicked(wxListEvent& event) override;
  // Every configuration type from the node of the event's integer (when
  // positive), else from every node for the broadcast popup, the Request-all
  // button or the checked broadcast box, else from the selected node. Only
  // for a selected port that is started.
  void OnButtonGetAll(wxCommandEvent& event) override;
  void AddSensorsToTree(const velmora::VelmoraConfig& config, uint32_t node) override;
  bool IsConfigSelected(velmora::ConfigType type) override;
  // Puts calibration results into the scale and offset block of the page of
  // the record (type, sensor), when the node on the port still holds a record
  // of the type; the node's configuration is not changed.
  void ApplyCalibration(velmora::ConfigType type, uint32_t sensorID, const wxString& port,
                        uint32_t node, const velmora::CalibrationResults& results) override;
  void SetStoreConfigMessage(const wxString& text) override;
  // The base's part, then the title (the selected port, a replay's without
  // its "log:" prefix) and the Request-all button (on for an opened live port).
  void SerialUpdate(const wxString& port, bool open, bool refresh, bool statusChange) override;
  void ConfigUpdate(const wxString& port, uint32_t node,
                    std::shared_ptr<velmora::VelmoraConfig> config) override;
  // A version reply of the node shown on the selected port refills "Global"
  // when that is the selected item.
  void OnCommandUpdate(const wxString& port, uint32_t node,
                       std::shared_ptr<velmora::ServiceResponse> response) override;
  // Expert mode keeps no store results.
  void StoreConfigUpdate(const wxString& port, uint32_t node, bool stored) override;

  // Deletes every item below the root (not while a deletion runs).
  void ClearSensorTree();
  // The book page of a tree item; 0 while no node is selected.
  unsigned GetPageIndex(const wxString& label, const wxString& group) const;
  // Greys the node list's check boxes out while broadcasting; the box takes
  // the event's state, so a synthetic event moves it too.
  void OnCheckBroadcast(wxCommandEvent& event);
  // The node menu as "Selected Node Options" or, with every node addressed
  // while it is open, as "Broadcast options".
  void OnNodeMenu(wxListEvent& event);
  void OnBroadcastMenu(wxListEvent& event);

  // --- Requests and sends (SensorConfigExpertSends.cpp). The request and
  // the two default handlers carry the selected item's request entries; the
  // set handlers send the record the item's page Get builds. Every send asks
  // "Confirm" first; nothing leaves without a Yes.
  // Asks the selected node, or every node for the broadcast popup, the
  // Request button or the checked broadcast box.
  void OnButtonGet(wxCommandEvent& event);
  // Asks for defaults: every node only for the broadcast popup or box.
  void OnButtonGetDefault(wxCommandEvent& event);
  // The page of the selected node to it, or broadcast from it.
  void OnButtonSet(wxCommandEvent& event);
  // The page, read for each checked node (the selected node's for the
  // broadcast box), to each node that holds the configuration.
  void OnButtonSetAll(wxCommandEvent& event);
  // Resets the item's configuration of the selected node (or every node);
  // an item without request entries resets nothing.
  void OnButtonSetDefault(wxCommandEvent& event);

  // --- The sampling block of the sensor pages (SensorConfigExpertSampling.cpp),
  // controls by prefix (ExpertLayout.h, kSamplingBlocks). The Gets
  // append their lines to `errors` (refusals make them false; corrections
  // only warn) and colour the rate box; the Uses fill the boxes, propose
  // rates and show the record's rate. A missing control: a level-4 line and
  // false. `maximumRate`: the record's GetMaxRate(), 0 for none.
  // `extended`: the record is the accelerometer part of an AccelConfigExt;
  // `force`: the divider is adopted even when unchanged.
  bool GetSamplingConfig(velmora::SamplingConfig& record, uint32_t node, const wxString& prefix,
                         wxString& errors, int maximumRate, bool extended, bool force);
  // Also the extension fields; type, sensor and instance (-1 any) name the
  // page's record, whose stored divider is compared and whose channels are
  // its own in the node's channel map.
  bool GetSamplerConfig(velmora::SamplerConfig& record, uint32_t node, const wxString& prefix,
                        wxString& errors, int maximumRate, velmora::ConfigType type,
                        uint32_t sensorID, int instance);
  bool UseSamplingConfig(const velmora::SamplingConfig& record, const wxString& prefix,
                         unsigned maximumRate);
  bool UseSamplerConfig(const velmora::SamplerConfig& record, const wxString& prefix,
                        unsigned maximumRate);
  // The analog inputs' group through the block "sensor_settings_analog_adc_".
  bool GetADC2SamplingConfig(velmora::ADCGroupDescriptor& group, uint32_t node, wxString& errors);
  bool UseADC2SamplingConfig(const velmora::ADCGroupDescriptor& group, const wxString& prefix);

  // --- The scale and offset block (SensorConfigExpertScaleOffset.cpp),
  // controls by prefix (kScaleOffsetBlocks). A box enables its fields.
  void OnCheckScale(wxCommandEvent& event);
  void OnCheckOffset(wxCommandEvent& event);
  // Reads the block into the record: the adopt flags, and the values of a
  // checked half once all its fields are accepted (offsets into counts of
  // the record's range factor). Refused fields turn red and add their line
  // to `errors`; an unchecked half is neither read nor coloured. False when
  // a field was refused or a control is missing.
  bool GetScaleOffset(velmora::RizozezuConfig& record, const wxString& prefix, wxString& errors);
  bool GetScaleOffset(velmora::TripleAxisConfig& record, const wxString& prefix, wxString& errors);
  bool GetScaleOffset(velmora::SingleAxisConfig& record, const wxString& prefix, wxString& errors);
  // Shows the record in the block; the fields are enabled as its flags say.
  bool UseScaleOffset(const velmora::RizozezuConfig& record, const wxString& prefix);
  bool UseScaleOffset(const velmora::TripleAxisConfig& record, const wxString& prefix);
  bool UseScaleOffset(const velmora::SingleAxisConfig& record, const wxString& prefix);
  // Calibration results into the three-axis block of the prefix: both boxes
  // checked, every field enabled.
  void SetScaleOffset(const wxString& prefix, const velmora::CalibrationResults& results);

  // --- The node-wide pages: global sampling, radio, IMA, correlation and
  // status (SensorConfigExpert{Global,Radio,Status}Page.cpp and
  // SensorConfigExpertImaPages.cpp; controls in
  // ExpertNodePagesLayout.h). A Use shows the record of the
  // node's set (false without one, or with a control missing); a Get reads
  // the page for the node into a new record, turns refused fields red and
  // corrected ones orange, and shows its lines in the info bar: refusals as
  // an error, with no record; corrections as a warning that stays up.
  bool UseGlobalConfig(const velmora::VelmoraConfig& config);
  ExpertRecord GetGlobalConfig(uint32_t node);
  // A rate typed into the global page proposes samples per message (and,
  // for the first radio generation, a timer source).
  void OnChangeSamplingRate(wxCommandEvent& event);
  bool UseRadioConfig(const velmora::VelmoraConfig& config);
  ExpertRecord GetRadioConfig(uint32_t node);
  bool UseIMAConfig(const velmora::VelmoraConfig& config);
  ExpertRecord GetIMAConfig(uint32_t node);
  bool UseCorrelationConfig(const velmora::VelmoraConfig& config);
  ExpertRecord GetCorrelationConfig();
  bool UseStatusConfig(const velmora::VelmoraConfig& config);
  ExpertRecord GetStatusConfig(uint32_t node);
  // --- The accelerometer, compass and gyroscope pages: their legacy records
  // and the accelerometer's extension (SensorConfigExpertMotionPages.cpp),
  // the triple-axis entries of sensors 0 to 9 on the same panels
  // (SensorConfigExpertTripleAxis.cpp); controls in
  // ExpertMotionLayout.h. The Uses show a node's record (false
  // without one or with a control missing); the fill forms read the page into
  // a record, appending their lines to `errors`; the page forms report to the
  // info bar and return the record, empty when a value was refused. A node's
  // hardware type comes from its current set; without one nothing is built.
  bool UseRizozezuConfig(const velmora::RizozezuConfig& record, const wxString& prefix);
  bool GetRizozezuConfig(velmora::RizozezuConfig& record, uint32_t node, const wxString& prefix,
                         wxString& errors, bool extended);
  bool UseAccelConfig(const velmora::VelmoraConfig& set);
  bool UseCompassConfig(const velmora::VelmoraConfig& set);
  bool UseGyroConfig(const velmora::VelmoraConfig& set);
  // `extended`: the record is an AccelConfigExt, whose type the node's
  // extended record gives.
  bool GetAccelConfig(velmora::AccelConfig& record, uint32_t node, wxString& errors, bool extended);
  bool GetCompassConfig(velmora::CompassConfig& record, uint32_t node, wxString& errors);
  bool GetGyroConfig(velmora::GyroConfig& record, uint32_t node, wxString& errors);
  ExpertRecord GetAccelConfig(uint32_t node);
  ExpertRecord GetCompassConfig(uint32_t node);
  ExpertRecord GetGyroConfig(uint32_t node);
  ExpertRecord GetAccelConfigExt(uint32_t node);
  // Refill the range and rate choices for a hardware type, keeping each
  // selected index where the new list has it.
  void LoadAccelType(int32_t hardwareType);
  void LoadCompassType(int32_t hardwareType);
  void LoadGyroType();
  // The legacy records' controls shown and the triple-axis ones hidden, or
  // the reverse.
  void ShowLegacyControls(bool legacy);
  // A mode choice: "Wake-On-Motion" is not picked by hand.
  void OnSensorMode(wxCommandEvent& event);
  void LoadTripleAxisType(uint32_t sensorID, const wxString& prefix);
  // An entry whose specific settings are not of its sensor's kind (or are
  // missing) throws.
  bool UseTripleAxisConfig(const velmora::VelmoraConfig& set, uint32_t sensorID);
  ExpertRecord GetTripleAxisConfig(uint32_t node, uint32_t sensorID);
  // --- The single-axis pages: barometers, temperature sensors and the
  // data-acquisition channels (SensorConfigExpertSingleAxis.cpp), the
  // channels' items (SensorConfigExpertZuvoItems.cpp); the GNSS page
  // (SensorConfigExpertGnssPage.cpp); controls in
  // ExpertAxisLayout.h. Sensor IDs above 5 have no page.
  // Instance -1 is the sensor's first entry, n the channel of instance n,
  // which the node must report (else a level-1 warning and nothing shown or
  // built). The Gets read into a copy of the node's entry and report to the
  // info bar (ReportPageRead); a refused value builds nothing. An entry whose specific
  // settings are missing or of another kind throws.
  void LoadSingleAxisType(uint32_t sensorID, const wxString& prefix);
  bool UseSingleAxisConfig(const velmora::VelmoraConfig& set, uint32_t sensorID, int32_t instance);
  ExpertRecord GetSingleAxisConfig(uint32_t node, uint32_t sensorID, int32_t instance);
  bool UseSingeAxisCapability(const velmora::VelmoraConfig& set, int32_t instance);
  // The items into the list, the item book and the text; false with a
  // control missing.
  bool UseZuvoDAQSettings(const velmora::ZuvoDAQSettings& settings);
  // The item controls into the items, which the node's current entry
  // shares; refused fields turn red and add their line to `errors`, and
  // then no item is written. False then or with a control missing.
  bool GetZuvoDAQSettings(velmora::ZuvoDAQSettings& settings, wxString& errors);
  // The item list's focused row shows its kind's page.
  void OnZuvoListClicked(wxListEvent& event);
  bool UseGPSConfig(const velmora::VelmoraConfig& set);
  ExpertRecord GetGPSConfig(uint32_t node);

  // --- The analog pages: the sensor boards' inputs and the IEPE supply
  // (SensorConfigExpertAnalogBoard.cpp), the second-generation inputs on
  // the same page (SensorConfigExpertAnalogInputs.cpp) and the ADC block
  // (SensorConfigExpertADCPage.cpp); controls in
  // ExpertAnalogLayout.h. Input 0 stands for all inputs, -1 for
  // the IEPE supply. A Use shows the node's record (false without one, or
  // with a control missing); a Get reads the page for the node into a new
  // record started from the node's, turns refused fields red and corrected
  // ones orange. The board's and the inputs' Gets append their lines to
  // `errors` (no record) and `warnings` for the dialog to show; the IEPE
  // supply's and the ADC block's show their own.
  bool UseKrynBoardConfig(const velmora::VelmoraConfig& config, int32_t input);
  ExpertRecord GetKrynBoardConfig(uint32_t node, int32_t input, wxString& errors,
                                  wxString& warnings);
  void OnChoiceAnalogMode(wxCommandEvent& event);
  void OnChangeSensorCapacity(wxCommandEvent& event);
  void OnChangeSensorChargegain(wxCommandEvent& event);
  void OnChangeSensorCoupling(wxCommandEvent& event);
  void OnCheckIEPEEnable(wxCommandEvent& event);
  bool UseADC2Config(const velmora::VelmoraConfig& config, int32_t input);
  ExpertRecord GetADC2Config(uint32_t node, int32_t input, wxString& errors, wxString& warnings);
  void OnCheckADC2Scale(wxCommandEvent& event);
  void OnCheckADC2Offset(wxCommandEvent& event);
  bool UseADCConfig(const velmora::VelmoraConfig& config);
  ExpertRecord GetADCConfig(uint32_t node);
  void OnCheckADCScale(wxCommandEvent& event);
  void OnCheckADCOffset(wxCommandEvent& event);
  // Keeps the second input above the first.
  void OnChoiceADCChannel(wxCommandEvent& event);
  // --- The pages of the node's own systems and of the custom channels:
  // flash logging and RTC (SensorConfigExpertLoggingPages.cpp), power
  // management, scheduler, custom channels (SensorConfigExpert{Power,
  // Scheduler,Custom}Page.cpp; controls in
  // ExpertSystemPagesLayout.h), and the tooltips
  // (SensorConfigExpertTooltips.cpp, texts in ExpertTooltips.h). A Use shows
  // the node's record (false without one, or with a control missing); a Get
  // reads the page for the node into a new record, turns refused fields red
  // and corrected ones orange, and shows its lines in the info bar: refusals
  // as an error, with no record; corrections as a warning that stays up.
  bool UseLoggingConfig(const velmora::VelmoraConfig& config);
  ExpertRecord GetLoggingConfig();
  // Also false without a node selected in the list or with a global rate of
  // 0; the rate shows in seconds from one global period on.
  bool UseRTCConfig(const velmora::VelmoraConfig& config);
  ExpertRecord GetRTCConfig(uint32_t node);
  // Kind (0 unipolar, 1 bipolar, 2 charger, 3 none) and instance (-1: a
  // kind with several) of the tree's selection. The settings' items are
  // shared with the node's current set: a read that accepts its fields
  // writes them there, sent or not.
  bool UsePowerManagementSettings(const velmora::VelmoraConfig& config, int kind, int32_t instance);
  bool UsePowerManagementCapabilities(const velmora::VelmoraConfig& config, int kind,
                                      int32_t instance);
  ExpertRecord GetPowerManagementSettings(uint32_t node, int kind, int32_t instance);
  bool UseSchedulerConfig(const velmora::VelmoraConfig& config);
  ExpertRecord GetSchedulerConfig(uint32_t node);
  // Channel -1: the group item, a new channel. Apply stores the page's
  // channel for the node (renumbered: the old number removed) and refreshes
  // the tree after the current event; false when a field was refused.
  bool UseCustomChannel(int32_t channel);
  bool ApplyCustomChannel(uint32_t node, int32_t channel);
  // The remove button: the selected channel, or every one with the group
  // item selected (without asking).
  void OnCustomChannelRemoveAll(wxCommandEvent& event);
  // The choices show the fields their selections use.
  void OnCustomChannelDataType(wxCommandEvent& event);
  // Once, at the end of the construction.
  void InitializeTooltips();

  void SetPopupRunner(PopupRunner runner);
  bool IsConstructing() const { return constructing_; }
  bool IsBroadcastPopup() const { return broadcastPopup_; }
  wxMenu& NodeMenu() { return *nodeMenu_; }
  // Analog input number -> ADC index of the input its tree item shows.
  std::map<int, int> AnalogInputIndices(const wxString& port, uint32_t node) const;

protected:
  // The page-operation table (ExpertPageTable.h): each page fills its row
  // as the dialog is built.
  ExpertPageOperations& PageOperations() { return pages_; }

private:
  void Construct(VelmoraStudio* mainWindow);
  bool AddPages();
  void BindControls();
  void AddMenuItems();
  void OnShow(wxShowEvent& event);
  void OnRadioConfigCapab(wxCommandEvent& event);
  // The selected tree item's label and group label; none without a selection.
  std::optional<ExpertTreeLabels> SelectedLabels() const;
  std::vector<uint32_t> CustomChannelNumbers(const wxString& port, uint32_t node);
  // Page 0 of the book, Apply and Request off, no node shown on the port.
  void ShowNothing(const wxString& port);
  // The selected item's request entries in a new set with the flags.
  void SendRequest(wxCommandEvent& event, const char* handler, bool defaults);
  // The Get of the selected item's page for one node.
  ExpertGetOutcome RunPageGet(const ExpertTreeLabels& item, uint32_t node, bool applyAll);
  // The analog rows' texts in the info bar; true when one was shown.
  bool ShowAnalogTexts(const ExpertGetOutcome& outcome);
  bool Confirmed(const wxString& question);
  // The node's global rate as the dialog holds it; none without a record.
  std::optional<unsigned> GlobalRate(uint32_t node);
  // The sampling part of both forms of the block (SamplingConfig and
  // SamplerConfig records): the read takes the three boxes (3-state: only a
  // checked state counts) and checks the rate against the node's global rate
  // and the record's limit, colouring the rate box and appending its lines
  // to `errors`; the show fills the boxes and proposes and shows the rate,
  // false without a selected node or a global rate.
  template <class Record>
  bool ReadSamplingPart(const ExpertSamplingBlock& block, Record& record, uint32_t node,
                        SamplingRateInput input, int maximumRate, wxString& errors);
  template <class Record>
  bool ShowSamplingPart(const ExpertSamplingBlock& block, const Record& record,
                        unsigned maximumRate);
  bool ReadScaleOffset(const wxString& prefix, ScaleOffsetRecords records, double rangeFactor,
                       uint32_t resolution, ScaleOffsetValues& values, wxString& errors);
  bool ShowScaleOffset(const wxString& prefix, size_t axes, const ScaleOffsetValues& values,
                       double rangeFactor);
  // A record's block read (its values written back, as far as they were
  // accepted) or shown; false without the record's range factor.
  template <class Record>
  bool ReadScaleOffsetInto(Record& record, const wxString& prefix, wxString& errors);
  template <class Record>
  bool ShowScaleOffsetOf(const Record& record, const wxString& prefix);
  // The node-wide pages' rows of the page-operation table.
  void RegisterGlobalPage();
  void RegisterRadioPage();
  void RegisterImaPages();
  void RegisterStatusPage();
  // A page read's lines in the info bar: an error, a warning that stays up,
  // or none (the bar hidden unless a kept message shows).
  void ShowPageLines(const wxString& lines, bool refused);
  // The motion pages: their rows of the page table and their handlers; a
  // page form's report (the record, or none, with the lines read).
  void RegisterMotionPages();
  ExpertRecord ReportPageRead(ExpertRecord record, const wxString& lines);
  // The node's current set on the selected port; null without one.
  const velmora::VelmoraConfig* CurrentSet(uint32_t node);
  // The single-axis and GNSS pages: their rows of the page table and their
  // handlers.
  void RegisterAxisPages();

  // The analog pages' rows of the page-operation table and their handlers.
  void RegisterAnalogPages();
  // The node-system and custom-channel pages' rows of the page-operation
  // table, with their handlers.
  void RegisterLoggingPages();
  void RegisterPowerPage();
  void RegisterSchedulerPage();
  void RegisterCustomChannelPage();

  // Set for the whole construction: the tree and node-list handlers return
  // at once meanwhile (and for good when construction stopped early).
  bool constructing_ = true;
  // The custom channel that the next rebuild selects.
  wxString pendingTreeLabel_;
  std::map<wxString, std::map<uint32_t, std::map<int, int>>> analogInputIndices_;
  std::unique_ptr<wxMenu> nodeMenu_;
  // Only while the "Broadcast options" popup is open.
  bool broadcastPopup_ = false;
  PopupRunner popup_;
  ExpertPageOperations pages_;
  // The analog page's coupling was last chosen "AC": a return to Voltage
  // restores it.
  bool couplingAC_ = false;
};
