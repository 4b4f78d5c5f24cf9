// The expert-mode sensor configuration dialog: a sensor tree beside a book of
// twenty configuration pages, the node list with its popup menu and the
// broadcast box. The main window makes it on first use in expert mode and
// keeps it; closing only hides it. For the node selected in the list it
// builds the tree from the node's current configuration set (SensorTreeModel),
// shows the page of the selected tree item (SensorExpertPages) and fills it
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

#include "wx/SensorConfigDialog.h"
#include "wx/SensorExpertPages.h"

class wxMenu;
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
  // Calibration results reach the pages with the scale and offset work.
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

  void SetPopupRunner(PopupRunner runner);
  bool IsConstructing() const { return constructing_; }
  bool IsBroadcastPopup() const { return broadcastPopup_; }
  wxMenu& NodeMenu() { return *nodeMenu_; }
  // Analog input number -> ADC index of the input its tree item shows.
  std::map<int, int> AnalogInputIndices(const wxString& port, uint32_t node) const;

protected:
  // The pages fill these in as they are built; a missing one shows nothing.
  ExpertPageOperations& PageOperations() { return pages_; }

private:
  void Construct(VelmoraStudio* mainWindow);
  bool AddPages();
  void BindControls();
  void AddMenuItems();
  void OnShow(wxShowEvent& event);
  void OnRadioConfigCapab(wxCommandEvent& event);
  // The selected tree item's label and group label; none without a selection.
  std::optional<SensorTreeLabels> SelectedLabels() const;
  std::vector<uint32_t> CustomChannelNumbers(const wxString& port, uint32_t node);
  // Page 0 of the book, Apply and Request off, no node shown on the port.
  void ShowNothing(const wxString& port);

  // Set for the whole construction: the tree and node-list handlers return
  // at once meanwhile (and for good when construction stopped early).
  bool constructing_ = true;
  bool clearingTree_ = false;
  // The custom channel that the next rebuild selects.
  wxString pendingTreeLabel_;
  std::map<wxString, std::map<uint32_t, std::map<int, int>>> analogInputIndices_;
  std::unique_ptr<wxMenu> nodeMenu_;
  // Only while the "Broadcast options" popup is open.
  bool broadcastPopup_ = false;
  PopupRunner popup_;
  ExpertPageOperations pages_;
};
