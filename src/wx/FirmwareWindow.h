// The modeless firmware dialog: the user picks a package file, picks a device
// of any port in the device tree, compares the device's identity with the
// package's, chooses the components to send and the identity checks to
// enforce, and starts an update or a factory reset. The library does the
// work (validation, transfer, reprogramming); the dialog posts its calls
// after the handler that asked for them and follows the progress reports the
// main window forwards.
//
// The layout object "Firmware" (firmware_layout) gives the window; the device
// tree and the component list are made in code. The main window owns the
// dialog (made on first use, in both user modes); closing only hides it.
// GUI thread only.
#pragma once

#include <wx/dialog.h>
#include <wx/imaglist.h>
#include <wx/treebase.h>

#include <memory>
#include <utility>
#include <vector>

#include "wx/FirmwareDialog.h"
#include "wx/VelmoraStudioFrames.h"
#include "wx/firmware/FirmwareCalls.h"
#include "wx/firmware/FirmwareDeviceList.h"
#include "wx/firmware/FirmwareFrame.h"
#include "wx/firmware/FirmwareTreeModel.h"

class ControlLookup;
class MyTreeCtrl;
class VelmoraStudio;
class wxCheckedListCtrl;
class wxCollapsibleHeaderCtrl;
class wxFocusEvent;
class wxListEvent;
class wxTextCtrl;
class wxTreeEvent;

class FirmwareWindow : public wxDialog, public FirmwareDialog {
public:
  explicit FirmwareWindow(std::unique_ptr<FirmwareWindowFrame> frame,
                          FirmwareCalls calls = FirmwareCalls::Library());
  explicit FirmwareWindow(VelmoraStudio* window, FirmwareCalls calls = FirmwareCalls::Library())
      : FirmwareWindow(MainWindowFirmwareFrame(window), std::move(calls)) {}
  ~FirmwareWindow() override;

  // From the main window.
  void SerialUpdate(const wxString& port, bool open, bool statusChange) override;
  void NodeUpdate(const wxString& port, int node, bool removed) override;
  void ReceivedServiceResponse(const wxString& port, uint32_t node,
                               std::shared_ptr<velmora::ServiceResponse> response) override;
  void LoadFile(const wxString& path) override;

  // The device of a node ID; node 0: the selected device. The record that
  // stands for "no device" when there is none.
  FirmwareDevice& GetDevice(uint32_t node);
  // The selected item's node ID; -1 without a selection.
  int GetSelectedNodeID() const;
  const FirmwareDeviceList& GetDevices() const { return devices_; }
  const FirmwareTreeModel& GetTreeModel() const { return treeModel_; }
  MyTreeCtrl* GetTree() const { return deviceTree_; }
  wxCheckedListCtrl* GetComponentList() const { return componentList_; }
  wxCollapsibleHeaderCtrl* GetDetailsHeader() const { return detailsHeader_; }
  const wxImageList& GetImageList() const { return imageList_; }

  // Shows a device's texts (forced: the identity and the component list
  // too, whatever the last reports were).
  void ShowDeviceInfo(FirmwareDevice& device, bool force);
  // Rebuilds the tree from the devices, keeping the selection.
  void UpdateTree(bool force);
  // The component indexes to send for the device, in list order.
  std::vector<uint32_t> GetSelectedTargets(const FirmwareDevice& device) const;
  // The controls for the selected device's state.
  void UpdateControlsState();

private:
  void Report(const wxString& operation);
  // Lookups that report what they miss under this window's name.
  ControlLookup Lookup();
  void Post(std::function<void()> call);
  void ValidateFile(FirmwareDevice& device);
  void ScheduleValidate();
  void UpdatePageTitle(const FirmwareDevice& device);
  void UpdateImageList();
  void InitializeTooltips();
  void CreateList();
  void FillComponentList(FirmwareDevice& device);
  void AutoSizeColumns();
  void SelectTreeItem(const wxTreeItemId& item);

  void OnShow(wxShowEvent& event);
  void OnDPIChanged(wxDPIChangedEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnButtonSelectFile(wxCommandEvent& event);
  void OnButtonClearFile(wxCommandEvent& event);
  // The path typed into the file field, when it differs from the package's:
  // made absolute, it becomes the package and is validated. On Enter and
  // when the field loses the focus.
  void TakeTypedFile();
  void OnFileTextDone(wxCommandEvent& event);
  void OnFileTextLeft(wxFocusEvent& event);
  void OnButtonRefresh(wxCommandEvent& event);
  void OnButtonReprogram(wxCommandEvent& event);
  void OnButtonClose(wxCommandEvent& event);
  void OnResetFactoryDefaults(wxCommandEvent& event);
  void OnValidateEnable(wxCommandEvent& event);
  void OnValidateCheck(wxCommandEvent& event);
  void OnComponentDetails(wxCommandEvent& event);
  void VetoPortItem(wxTreeEvent& event);
  void OnTreeSelChanged(wxTreeEvent& event);
  void OnListColumnDrag(wxListEvent& event);
  void OnListItemChecked(wxListEvent& event);

  std::unique_ptr<FirmwareWindowFrame> frame_;
  FirmwareCalls calls_;
  wxCheckedListCtrl* componentList_ = nullptr;
  wxCollapsibleHeaderCtrl* detailsHeader_ = nullptr;
  MyTreeCtrl* deviceTree_ = nullptr;
  wxTextCtrl* fileText_ = nullptr;  // the file field, a child of the dialog
  wxImageList imageList_;
  bool firstShow_ = true;
  bool validateWarningPending_ = true;
  FirmwareDevice noDevice_;
  FirmwareDeviceList devices_;
  FirmwareTreeModel treeModel_;
};
