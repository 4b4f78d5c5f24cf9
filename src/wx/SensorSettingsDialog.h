// The sensor configuration dialog of default user mode: the checkable node
// list of the selected port, the sensor tree of the selected node, a title,
// a book with one page per configuration kind (NoviceTreeRules.h gives the
// page of each tree item) and the buttons that request, apply, restore and
// store configurations. Its layout is "SensorSettingsNovice" of
// "ConfigNovice.xrc" (NoviceLayout.h).
//
// The main window makes it on first use in default mode and keeps it for the
// program's life; closing only hides it and discards unsent edits. A layout
// without the book or the node list's or info bar's places leaves the dialog
// inert (one missing-control row in the status list). GUI thread only; the
// follow-ups it posts run after the current event.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "wx/SensorSettingsBase.h"
#include "wx/novice/NoviceSendRules.h"

class wxCollapsiblePaneEvent;
class wxComboBox;
class wxHyperlinkEvent;
class wxShowEvent;
namespace velmora {
class AbstractConfig;
class GlobalSamplingConfig;
class RadioConfig;
class RizozezuConfig;
struct SingleAxisConfig;
}  // namespace velmora

// The text buffers of the analog dispatch row: the ADC and the board page
// append their errors and notices, the dialog shows them together.
struct NoviceApplyTexts {
  wxString adcErrors;
  wxString adcNotices;
  wxString boardErrors;
  wxString boardNotices;
};

class SensorConfigNoviceDialog : public SensorConfigDialog {
public:
  // Per port, per node: the tree labels (shown bold) and the record types
  // that hold unsent edits.
  using ModifiedLabels = std::map<wxString, std::map<uint32_t, std::set<wxString>>>;
  using ModifiedTypes = std::map<wxString, std::map<uint32_t, std::set<velmora::ConfigType>>>;

  explicit SensorConfigNoviceDialog(VelmoraStudio* mainWindow);
  // Without a main window (benchmarks): the frame services come from
  // `frame`, the layout must be loaded already.
  explicit SensorConfigNoviceDialog(std::unique_ptr<SensorConfigFrame> frame);
  ~SensorConfigNoviceDialog() override;

  // --- Slots.
  bool SelectInTree(const wxString& label) override;
  // 998 switches page and buttons only; 999 passes a rebuild on to the node
  // list; any other code (a user's choice) has the page filled next.
  void OnTreeSelect(wxTreeEvent& event) override;
  // Rebuilds the tree for another node (or with 999; never with 997) and
  // fills the selected item's page; a second click on the shown node does
  // nothing.
  void OnNodeListClicked(wxListEvent& event) override;
  // Asks the node of the event's integer (every node when not positive) for
  // every configuration type, when the selected port is started.
  void OnButtonGetAll(wxCommandEvent& event) override;
  // Rebuilds the tree, keeping the selected item (by label) and the
  // collapsed groups; a changed selection is followed by a tree refresh.
  void AddSensorsToTree(const velmora::VelmoraConfig& config, uint32_t node) override;
  bool IsConfigSelected(velmora::ConfigType type) override;
  // Puts the results into the scale and offset block of the sensor's page
  // (SensorConfigNoviceScaleOffset.cpp) and rebuilds the checked nodes'
  // records from the shown page.
  void ApplyCalibration(velmora::ConfigType type, uint32_t sensorID, const wxString& port,
                        uint32_t node, const velmora::CalibrationResults& results) override;
  void SetStoreConfigMessage(const wxString& text) override;
  // The base's part, then the title with the selected port and the
  // request-all, restore-all and store-all buttons: on for an open live port.
  void SerialUpdate(const wxString& port, bool open, bool refresh, bool statusChange) override;
  // The base's merge, then the marks the set settles and the node's
  // conversion channels.
  void ConfigUpdate(const wxString& port, uint32_t node,
                    std::shared_ptr<velmora::VelmoraConfig> config) override;
  // A version reply of the shown node refreshes the "Global" page; a
  // serial-number reply updates the node's conversion channels.
  void OnCommandUpdate(const wxString& port, uint32_t node,
                       std::shared_ptr<velmora::ServiceResponse> response) override;
  // Collects the store results of the selected port while a store-all
  // asked for them, and shows them in the info bar.
  void StoreConfigUpdate(const wxString& port, uint32_t node, bool stored) override;

  // --- Tree and pages.
  // Removes every item below the root.
  void ClearSensorTree();
  // The page of the label; 0 while no node is selected.
  int PageIndexForLabel(const wxString& label) const;
  // Fills the channel page from the set and the selected node's custom
  // channels; false when a column is missing.
  bool UseChannels(const velmora::VelmoraConfig& config);
  // The number form of the channel page (SensorChannelRules.h).
  static std::string NumberToText(double value);
  // Fills a sensor page's rate box with the rates the sensor can take at the
  // global rate (SensorRateRules.h `OfferSensorRates`) and selects the
  // current one, without change events; the box's colour is reset.
  static void FillSensorRateBox(wxComboBox* box, unsigned maximum, unsigned globalRate,
                                double current);

  // --- Handlers.
  void OnButtonGet(wxCommandEvent& event);
  // Discards unsent edits (the current sets of edited nodes become
  // independent copies of the received ones) and hides the dialog.
  void OnButtonClose(wxCommandEvent& event);
  void OnSettingChanged(wxCommandEvent& event);
  void OnInfoBarDontShowAgain(wxCommandEvent& event);

  // --- Applying, restoring and storing (NoviceSendRules.h).
  // Turns the shown page into records for every checked node (the label's
  // dispatch rows), stores them in the nodes' current sets and marks the
  // types and labels whose text differs from the received record (all of
  // them with force); the selected item is bold while any node of the port
  // has its label marked.
  void UpdateModifiedConfig(bool force);
  // Sends the checked nodes their marked types (the shown page's when none
  // has marks) after one confirmation; flash logging asks first.
  void OnButtonApply(wxCommandEvent& event);
  // Asks the selected node to restore the defaults of the shown page.
  void OnButtonRestore(wxCommandEvent& event);
  // Asks every checked node to restore the defaults of every type.
  void OnButtonRestoreAll(wxCommandEvent& event);
  // Asks every checked node to store its configuration; the results come
  // through StoreConfigUpdate.
  void OnButtonStoreAll(wxCommandEvent& event);
  void ClearModifiedMarks(const velmora::VelmoraConfig& received, const wxString& port,
                          uint32_t node);
  // Makes the node's custom channels carry its saved conversion factors.
  void UpdateConversionChannels(const wxString& port, uint32_t node);
  // The page Get call of a dispatch row for one node; empty while the page
  // has none (the row then yields nothing).
  using PageGetter = std::function<std::shared_ptr<velmora::AbstractConfig>(
      SensorConfigNoviceDialog& dialog, uint32_t node, const NoviceSendCall& call,
      NoviceApplyTexts& texts)>;
  static const PageGetter& GetterFor(NoviceGet get);

  // --- "Global" page (GlobalSamplingRules.h).
  bool UseGlobalConfig(const velmora::VelmoraConfig& config);
  void FillSamplingRateBox(const velmora::VelmoraConfig& config, const wxString& port,
                           uint32_t node);
  // The node's global sampling record with the page's values; empty on
  // invalid input (told in the info bar) or without the record. frameSize
  // is set by UpdateModifiedConfig.
  std::shared_ptr<velmora::GlobalSamplingConfig> GetGlobalConfig(uint32_t node);
  std::shared_ptr<velmora::RadioConfig> GetRadioConfig(uint32_t node);
  void OnSelectTriggerSource(wxCommandEvent& event);
  // A rate or node-count edit (identifier 0: only the hints).
  void OnChangeSamplingRate(wxCommandEvent& event);
  void CheckChangedSamplingRate();
  static double GetSamplesPerPacket(const velmora::RadioConfig* radio,
                                    velmora::GlobalSamplingConfig& global, uint32_t lowestModulo);

  // --- Analog board, ADC and IEPE pages (SensorConfigNoviceAnalogPages.cpp;
  // the rules in AnalogFrontEnd.h and ADC2Rebuild.h). `channel`: -1 the IEPE
  // voltage, 0 all analog inputs, n analog input n (ADC index n - 1).
  // The node's new board record from the page (errors and notices are
  // appended to); empty when the page gives none. A Charge input keeps its
  // sensor capacitance in the node's GUI settings.
  std::shared_ptr<velmora::AbstractConfig> GetKrynBoardConfig(uint32_t node, int channel,
                                                              wxString& errors, wxString& notices);
  // Fills the board page or the IEPE page; "<undefined>" where the shown
  // inputs differ. False without controls, record or selected node.
  bool UseKrynBoardConfig(const velmora::VelmoraConfig& config, int channel);
  // The node's new analog-input record from the ADC block (channel 0 or n).
  std::shared_ptr<velmora::AbstractConfig> GetADC2Config(uint32_t node, int channel,
                                                         wxString& errors, wxString& notices);
  // Fills the ADC block; false without controls, record, selected node or
  // global rate.
  bool UseADC2Config(const velmora::VelmoraConfig& config, int channel);
  // The page's handlers rebuild the modified records only for an event of
  // their own control, so the fills call them with a neutral event.
  void OnChoiceAnalogMode(wxCommandEvent& event);
  void OnChangeSensorCapacity(wxCommandEvent& event);
  void OnChangeSensorChargegain(wxCommandEvent& event);
  void OnChangeSensorCoupling(wxCommandEvent& event);
  void OnCheckIEPEEnable(wxCommandEvent& event);
  // --- Motion, triple-axis and single-axis sensor pages and their scale and
  // offset blocks (SensorConfigNoviceScaleOffset.cpp, ...MotionPages.cpp,
  // ...AxisPages.cpp). A Use fills its page from the set with the dialog's
  // events blocked, false when it cannot; a Get builds the page's record for
  // a node of the selected port from a copy of its current record, compared
  // with the received one, and shows its own messages; empty when a control,
  // the node or the record is missing or the input is refused.
  // Prefixes: "sensor_settings_novice_accel_", "..._compass_", "..._gyro_",
  // "..._pressure_", "..._temperature_".
  //
  // The block: reads the page's adjusted scales (strictly within 16) and
  // offsets (within -L <= v < L, L = 32768 x the record's range factor) into
  // `record`, whose range fields the page has set; the adopt flags tell
  // whether the values differ from `received`. False when a control is
  // missing or a field is refused (red, one message for all).
  bool GetRizozezuConfig(velmora::RizozezuConfig& record, const velmora::RizozezuConfig& received,
                         const wxString& prefix);
  void UseRizozezuConfig(const velmora::RizozezuConfig& record, const wxString& prefix);
  // The adjust boxes of every page: enable their fields while checked; a
  // user's click (event extra long 0, unlike a fill's 1) is a page change.
  void OnCheckAdjustScaling(wxCommandEvent& event);
  void OnCheckAdjustOffset(wxCommandEvent& event);
  // Checks both boxes, writes the results and opens the block's pane.
  void SetScaleOffset(const wxString& prefix, const velmora::CalibrationResults& results);
  // Binds the adjust boxes; once, at construction.
  void BindScaleOffsetBoxes();

  // Legacy motion records: the accelerometer page edits the AccelConfigExt
  // when the set holds one, else the AccelConfig.
  bool UseAccelConfig(const velmora::VelmoraConfig& config);
  bool UseCompassConfig(const velmora::VelmoraConfig& config);
  bool UseGyroConfig(const velmora::VelmoraConfig& config);
  std::shared_ptr<velmora::AbstractConfig> GetAccelConfig(uint32_t node);
  std::shared_ptr<velmora::AbstractConfig> GetAccelConfigExt(uint32_t node);
  std::shared_ptr<velmora::AbstractConfig> GetCompassConfig(uint32_t node);
  std::shared_ptr<velmora::AbstractConfig> GetGyroConfig(uint32_t node);
  // The range (and accelerometer rate) choices of a hardware type, keeping
  // the selected indexes.
  void LoadAccelType(int hardwareType);
  void LoadCompassType(int hardwareType);
  void LoadGyroType();

  // Axis records by sensor ID: triple-axis 0, 3, 5, 8 accelerometer, 1, 6, 9
  // gyroscope, 2, 7 compass; single-axis 0, 3 pressure, 1, 4, 5 temperature.
  // Other IDs have no page (false or empty, no message). A Get returns a
  // block of the type holding the page's one entry.
  void LoadTripleAxisType(uint32_t sensorID, const wxString& prefix);
  void LoadSingleAxisType(uint32_t sensorID, const wxString& prefix);
  bool UseTripleAxisConfig(const velmora::VelmoraConfig& config, uint32_t sensorID);
  bool UseSingleAxisConfig(const velmora::VelmoraConfig& config, uint32_t sensorID);
  std::shared_ptr<velmora::AbstractConfig> GetTripleAxisConfig(uint32_t node, uint32_t sensorID);
  std::shared_ptr<velmora::AbstractConfig> GetSingleAxisConfig(uint32_t node, uint32_t sensorID);

  // --- Data-acquisition channel, power management, IMA, RTC, GNSS and status
  // pages (SensorConfigNoviceDaqPages.cpp, SensorConfigNoviceBlockPages.cpp).
  // Use fills the page from the set (false when it cannot); Get builds the
  // node's new record from the page, or nothing after showing what is wrong.
  bool UseZuvoDAQSettings(const velmora::VelmoraConfig& config, uint32_t instance);
  std::shared_ptr<velmora::AbstractConfig> GetZuvoDAQSettings(uint32_t node, uint32_t instance);
  // The front-end radio buttons: the event's ID picks the book page (no
  // radio button's ID: the empty page, none checked).
  void OnZuvoChannelType(wxCommandEvent& event);
  // Copies the sending gain box's text into the other four.
  void OnZuvoGainChanged(wxCommandEvent& event);
  // Opens the power page ("Sensor Excitation").
  void OnZuvoExcitationLink(wxHyperlinkEvent& event);
  // The sampling channel of the channel record for the node (ZuvoChannelRules.h).
  uint32_t AllocateZuvoDAQChannel(uint32_t node, const velmora::SingleAxisConfig& record,
                                  bool& failed);
  bool UsePowerManagementSettings(const velmora::VelmoraConfig& config);
  std::shared_ptr<velmora::AbstractConfig> GetPowerManagementSettings(uint32_t node);
  bool UseIMAConfig(const velmora::VelmoraConfig& config);
  bool UseRTCConfig(const velmora::VelmoraConfig& config);
  bool UseGPSConfig(const velmora::VelmoraConfig& config);
  bool UseStatusConfig(const velmora::VelmoraConfig& config);
  std::shared_ptr<velmora::AbstractConfig> GetIMAConfig(uint32_t node);
  std::shared_ptr<velmora::AbstractConfig> GetRTCConfig(uint32_t node);
  std::shared_ptr<velmora::AbstractConfig> GetGPSConfig(uint32_t node);
  std::shared_ptr<velmora::AbstractConfig> GetStatusConfig(uint32_t node);
  // Shows the RTC rate box in the unit the rate-type choice now names.
  void OnRTCType(wxCommandEvent& event);
  ModifiedLabels& GetModifiedLabels() { return modifiedLabels_; }
  ModifiedTypes& GetModifiedTypes() { return modifiedTypes_; }
  bool IsConstructing() const { return constructing_; }

private:
  // Loads the layout and makes the node list, info bar and bindings.
  void Build(wxWindow* parent);
  void CreateBitmapButtons();
  // The node list's and the controls' tooltips (NoviceTooltips.h).
  void SetTooltips();
  void BindDaqAndBlockPages();
  void OnShow(wxShowEvent& event);
  void OnCollapse(wxCollapsiblePaneEvent& event);
  void BindControls();
  // The Use call of the label's page; false when it fails or does not exist.
  bool FillPage(const wxString& label, const velmora::VelmoraConfig& config);
  // Page 0, Apply, Request and Restore off, the title hidden, no node shown.
  void ShowNoPage();
  void EnableNodeButtons(bool enable);
  // The store hint after an apply, with its "Don't show again." button.
  void ShowStoreHint();
  NoviceMarks TakeMarks(const wxString& port, uint32_t node);
  void PutMarks(const wxString& port, uint32_t node, NoviceMarks marks);
  // Analog pages: their handlers' bindings.
  void BindAnalogControls();

  bool constructing_ = true;
  // The coupling last chosen for the analog board's voltage mode is AC.
  bool voltageCouplingAC_ = false;
  ModifiedLabels modifiedLabels_;
  ModifiedTypes modifiedTypes_;
};
