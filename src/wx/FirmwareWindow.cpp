/*
 * Lets the user pick a device from a tree, checks a firmware package against it and starts its
 * reprogramming. Node and port reports go into devices_, from which UpdateTree brings the tree up
 * to date; a new selection, file or check leads to ValidateFile, which posts the library call. The
 * answers arrive in ReceivedServiceResponse, are filed into the device's record and shown by
 * ShowDeviceInfo. The records hold the state, and the labels and list only show the selected one.
 * GetDevice(0) stands for the selected device and gives noDevice_ when there is none, so handlers
 * need no null check.
 */
#include "wx/FirmwareWindow.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/collheaderctrl.h>
#include <wx/event.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wupdlock.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <array>

#include "data/ServiceMessage.h"
#include "dll/DebugLog.h"
#include "wx/ControlLookup.h"
#include "wx/DipScaling.h"
#include "wx/MyTreeCtrl.h"
#include "wx/Prompter.h"
#include "wx/RaiseWindow.h"
#include "wx/ResourceImages.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/VelmoraStudioFrames.h"
#include "wx/controls/wxCheckedListCtrl.h"
#include "wx/firmware/FirmwareComponents.h"
#include "wx/firmware/FirmwareControlRules.h"
#include "wx/firmware/FirmwareFrame.h"
#include "wx/firmware/FirmwareLayout.h"
#include "wx/firmware/FirmwareProgress.h"

namespace fw_layout = firmware_layout;

namespace {

// Gives the number the resource loader assigned to a control's name, so that the dialog can bind
// events by ID. The name is passed with its length because a string view need not end in a zero.
int FirmwareControlId(const XrcControl& control) {
  return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
}

// The three identity checks, which validation and reprogramming both read.
struct FirmwareChecks {
  wxCheckBox* fwID;
  wxCheckBox* hwID;
  wxCheckBox* hwRev;
};

// The order here must match the fields of FirmwareChecks: the three pointers have the same type,
// so a swap would compile and exchange two checks unnoticed. Callers ask look.Complete before they
// touch the boxes.
FirmwareChecks FindFirmwareChecks(ControlLookup& look) {
  return {look.Find<wxCheckBox>(fw_layout::kValidateFwID),
          look.Find<wxCheckBox>(fw_layout::kValidateHwID),
          look.Find<wxCheckBox>(fw_layout::kValidateHwRev)};
}

// Takes a snapshot of the boxes at the time of the call. The library call runs later from a posted
// event, and a box changed in between does not alter it. Component checking is on for both
// validation and reprogramming; only the caller decides about the reset.
velmora::FirmwareSettings FirmwareSettingsFor(const FirmwareChecks& checks, bool reset,
                                              const wxString& file, std::vector<uint32_t> targets) {
  velmora::FirmwareSettings settings;
  settings.resetFactoryDefaults = reset;
  settings.file = file.ToStdWstring();
  settings.validateHwID = checks.hwID->IsChecked();
  settings.validateHwRev = checks.hwRev->IsChecked();
  settings.validateFwID = checks.fwID->IsChecked();
  settings.validateComponents = true;
  settings.components = std::move(targets);
  return settings;
}

}  // namespace

// When a needed control is missing, the constructor ends early: nothing is bound, and the tree and
// the component list are not made. That is why the other methods test deviceTree_ and
// componentList_ before use.
FirmwareWindow::FirmwareWindow(std::unique_ptr<FirmwareWindowFrame> frame, FirmwareCalls calls)
    : frame_(std::move(frame)), calls_(std::move(calls)) {
  // Read through frame_, since the parameter was already moved from in the initialiser list.
  wxWindow* parent = frame_->Window();
  // Without the layout an empty dialog is created, so that this object is still a real window; the
  // lookups below then decide whether construction goes on.
  if (!wxXmlResource::Get()->LoadDialog(this, parent, fw_layout::kObject))
    Create(parent, wxID_ANY, "Firmware Update");
  ControlLookup look = Lookup();
  auto* fileText = look.Find<wxTextCtrl>(fw_layout::kFileText);
  // The result is not needed; the lookup only makes a missing details label count in the Complete
  // test below.
  look.Find<wxStaticText>(fw_layout::kDetailsText);
  auto* validateAll = look.Find<wxCheckBox>(fw_layout::kValidateAll);
  auto* detailsPanel = look.Find<wxPanel>(fw_layout::kDetailsPanel);
  auto* clear = look.Find<wxBitmapButton>(fw_layout::kFileClear);
  auto* refresh = look.Find<wxBitmapButton>(fw_layout::kRefresh);
  if (!look.Complete("Constructor")) return;

  // Button and checkbox events travel up from the controls, so they are bound on the dialog by
  // control ID. The file field's events are bound on the field itself, because focus events do not
  // propagate to the parent window.
  Bind(wxEVT_SHOW, &FirmwareWindow::OnShow, this);
  Bind(wxEVT_DPI_CHANGED, &FirmwareWindow::OnDPIChanged, this);
  Bind(wxEVT_CLOSE_WINDOW, &FirmwareWindow::OnClose, this);
  Bind(wxEVT_SIZE, &FirmwareWindow::OnSize, this);
  Bind(wxEVT_BUTTON, &FirmwareWindow::OnButtonSelectFile, this,
       FirmwareControlId(fw_layout::kFileButton));
  Bind(wxEVT_BUTTON, &FirmwareWindow::OnButtonClearFile, this,
       FirmwareControlId(fw_layout::kFileClear));
  // A path typed into the file field counts once the user is done with it:
  // Enter, or the field losing the focus.
  fileText_ = fileText;
  fileText->Bind(wxEVT_TEXT_ENTER, &FirmwareWindow::OnFileTextDone, this);
  fileText->Bind(wxEVT_KILL_FOCUS, &FirmwareWindow::OnFileTextLeft, this);
  Bind(wxEVT_BUTTON, &FirmwareWindow::OnButtonRefresh, this,
       FirmwareControlId(fw_layout::kRefresh));
  Bind(wxEVT_BUTTON, &FirmwareWindow::OnButtonReprogram, this,
       FirmwareControlId(fw_layout::kReprogram));
  Bind(wxEVT_BUTTON, &FirmwareWindow::OnButtonClose, this, FirmwareControlId(fw_layout::kClose));
  Bind(wxEVT_CHECKBOX, &FirmwareWindow::OnResetFactoryDefaults, this,
       FirmwareControlId(fw_layout::kResetFactory));
  Bind(wxEVT_CHECKBOX, &FirmwareWindow::OnValidateEnable, this,
       FirmwareControlId(fw_layout::kValidateAll));
  for (const XrcControl* check :
       {&fw_layout::kValidateFwID, &fw_layout::kValidateHwID, &fw_layout::kValidateHwRev})
    Bind(wxEVT_CHECKBOX, &FirmwareWindow::OnValidateCheck, this, FirmwareControlId(*check));

  detailsHeader_ = new wxCollapsibleHeaderCtrl(detailsPanel, wxID_ANY, wxString(),
                                               wxDefaultPosition, wxDefaultSize, wxBORDER_NONE,
                                               wxDefaultValidator, "collapsibleHeader");
  detailsHeader_->Bind(wxEVT_COLLAPSIBLEHEADER_CHANGED, &FirmwareWindow::OnComponentDetails, this);
  // Setting the state from code raises no change event, so OnComponentDetails is called by hand
  // further down to show or hide the matching controls.
  detailsHeader_->SetCollapsed(!frame_->GetSettings().showFwDetails);
  if (wxSizer* sizer = detailsPanel->GetSizer()) sizer->Add(detailsHeader_, 1, wxEXPAND);

  const wxSize buttonImage(20, 20);
  clear->SetBitmap(ResourceImages::GetBitmapBundle(fw_layout::kClearImage, buttonImage, false),
                   wxLEFT);
  clear->SetBitmapDisabled(
      ResourceImages::GetBitmapBundle(fw_layout::kClearImage, buttonImage, true));
  refresh->SetBitmap(ResourceImages::GetBitmapBundle(fw_layout::kRefreshImage, buttonImage, false),
                     wxLEFT);
  refresh->SetBitmapDisabled(
      ResourceImages::GetBitmapBundle(fw_layout::kRefreshImage, buttonImage, true));

  // The layout has only a static text where the tree belongs. The tree is made in code and takes
  // over that text's place in its sizer.
  deviceTree_ = new MyTreeCtrl(this);
  if (auto* placeholder = FindLayoutControl<wxStaticText>(this, fw_layout::kTreePlaceholder)) {
    if (wxSizer* holder = placeholder->GetContainingSizer()) {
      // The tree asks no size of its own: the place keeps the layout's.
      const wxSize place = placeholder->GetMinSize().IsFullySpecified() ? placeholder->GetMinSize()
                                                                        : placeholder->GetSize();
      // The swap must come before the placeholder is destroyed: a window leaves its sizer when it
      // goes, and there would be no item left to replace.
      holder->Replace(placeholder, deviceTree_);
      deviceTree_->SetMinSize(place);
      placeholder->Destroy();
    }
  }
  // Port headings can be neither collapsed nor selected, so both events go to the same veto.
  deviceTree_->Bind(wxEVT_TREE_ITEM_COLLAPSING, &FirmwareWindow::VetoPortItem, this);
  deviceTree_->Bind(wxEVT_TREE_SEL_CHANGING, &FirmwareWindow::VetoPortItem, this);
  deviceTree_->Bind(wxEVT_TREE_SEL_CHANGED, &FirmwareWindow::OnTreeSelChanged, this);

  // The order matters from here: the tree must exist to be given the images, and the component
  // list must exist before OnComponentDetails shows or hides it.
  UpdateImageList();
  CreateList();
  // ID 0 marks this call as part of construction. OnComponentDetails then leaves out the
  // validation it schedules when the user clicks the header.
  wxCommandEvent construction(wxEVT_COLLAPSIBLEHEADER_CHANGED, 0);
  OnComponentDetails(construction);
  // SetValue leaves the field unmodified, so TakeTypedFile does not mistake the saved path for
  // something the user typed.
  fileText->SetValue(frame_->GetSettings().fwuFile);
  validateAll->SetValue(true);
  // SetValue on the box sends no event either. Calling the handler ticks the three single checks
  // and posts the first validation.
  wxCommandEvent checked(wxEVT_CHECKBOX, FirmwareControlId(fw_layout::kValidateAll));
  checked.SetInt(1);
  OnValidateEnable(checked);
  InitializeTooltips();
}

// The members are destroyed before the base class deletes the child windows, so the tree and the
// file field outlive imageList_ and the rest of the dialog's state for a moment. Both links are
// cut here for that reason.
FirmwareWindow::~FirmwareWindow() {
  // The tree must not draw with the image list once it is gone.
  if (deviceTree_) deviceTree_->SetImageList(nullptr);
  // The field loses the focus while the windows go: not to this dialog.
  if (fileText_) {
    fileText_->Unbind(wxEVT_TEXT_ENTER, &FirmwareWindow::OnFileTextDone, this);
    fileText_->Unbind(wxEVT_KILL_FOCUS, &FirmwareWindow::OnFileTextLeft, this);
  }
}

void FirmwareWindow::OnFileTextDone(wxCommandEvent&) { TakeTypedFile(); }

// Focus events must be skipped so that the native control finishes its own handling. After Enter
// the later loss of focus does nothing more, because TakeTypedFile has cleared the modified mark.
void FirmwareWindow::OnFileTextLeft(wxFocusEvent& event) {
  event.Skip();
  TakeTypedFile();
}

// For code that finds its controls without a ControlLookup, such as CreateList, and so has to
// report a missing one itself.
void FirmwareWindow::Report(const wxString& operation) {
  frame_->AddStatusMessage(4, MissingControlText("FirmwareDialog", operation));
}

// Each operation makes its own lookup. The callback holds this dialog's pointer, so a lookup must
// not outlive the dialog.
ControlLookup FirmwareWindow::Lookup() {
  return ControlLookup(this, "FirmwareDialog", [this](int level, const wxString& text) {
    frame_->AddStatusMessage(level, text);
  });
}

// Queues the call on this dialog, to run once the current handler has returned. Calls run in the
// order posted, and those still waiting when the dialog is destroyed are dropped, so they may
// capture this.
void FirmwareWindow::Post(std::function<void()> call) { CallAfter(std::move(call)); }

void FirmwareWindow::InitializeTooltips() {
  ControlLookup look = Lookup();
  const struct {
    const XrcControl* control;
    const char* tip;
  } tips[] = {
      {&fw_layout::kFileText, "The Firmware Update File."},
      {&fw_layout::kFileButton, "Select a Firmware Update File..."},
      {&fw_layout::kFileClear, "Clear the selected file."},
      {&fw_layout::kRefresh, "Refresh the devices list."},
      {&fw_layout::kResetFactory, "Reset the device to its default factory settings."},
      {&fw_layout::kReprogram, "Reprogram (and/or reset) the firmware of the device."},
      {&fw_layout::kClose, "Close this dialog."},
  };
  // The windows are collected first and the tips set only after Complete, so a missing control
  // leaves the dialog with none of the tips instead of some.
  std::vector<std::pair<wxWindow*, const char*>> found;
  for (const auto& row : tips) found.emplace_back(look.Find<wxWindow>(*row.control), row.tip);
  if (!look.Complete("InitializeTooltips") || !deviceTree_) return;
  deviceTree_->SetToolTip("Select the device to update its firmware.");
  for (const auto& [window, tip] : found) window->SetToolTip(tip);
}

// Builds the icons anew for the current display scale; 24 units become 36 pixels at 150 percent.
// It runs at construction and again on each DPI change, and hands the list to the tree at the end.
void FirmwareWindow::UpdateImageList() {
  const int side = ScaleFromDIP(this, 24);
  const wxSize size(side, side);
  imageList_.Create(side, side, true, kFirmwareIconCount);
  // Blank images fill the list first, so that each index exists before it is replaced. Index 0
  // stays blank, since the images below start at 1.
  for (int i = 0; i < kFirmwareIconCount; ++i)
    imageList_.Add(ResourceImages::CreateTransparentBitmap(size));
  for (size_t i = 0; i < fw_layout::kTreeImages.size(); ++i) {
    // With the USB icon at 3, index 3 is normal, index 4 is greyed because (4 - 3) % 2 is 1, and
    // index 5 is normal again.
    const int index = static_cast<int>(i) + 1;
    // From index 3 on each link's greyed image follows its normal one.
    const bool greyed = index >= kFirmwareIconUsb && (index - kFirmwareIconUsb) % 2 == 1;
    ResourceImages::ReplaceImageListBitmap(&imageList_, fw_layout::kTreeImages[i], size, index,
                                           greyed);
  }
  if (deviceTree_) deviceTree_->SetImageList(&imageList_);
}

void FirmwareWindow::OnDPIChanged(wxDPIChangedEvent& event) {
  UpdateImageList();
  event.Skip();
}

// UpdateTree does not validate while the dialog is hidden, so each showing forces a validation to
// catch up. Both calls are posted to run after the show event, the first fit ahead of the tree.
void FirmwareWindow::OnShow(wxShowEvent& event) {
  event.Skip();
  if (!event.IsShown()) return;
  if (firstShow_) {
    firstShow_ = false;
    Post([this] { Fit(); });
  }
  Post([this] { UpdateTree(true); });
}

// Posted so that the columns are measured after the skipped event has laid the dialog out at its
// new size.
void FirmwareWindow::OnSize(wxSizeEvent& event) {
  Post([this] { AutoSizeColumns(); });
  event.Skip();
}

// Closing only hides the dialog: the event is not passed on, so the window, its tree and its
// records stay for the next showing. Any answer but Yes leaves the dialog open and the update
// flags untouched.
void FirmwareWindow::OnClose(wxCloseEvent&) {
  if (devices_.AnyUpdating()) {
    if (Prompter::Ask("Firmware Update is in progress!\nContinue? ", "Confirm", wxYES_NO) != wxYES)
      return;
    // The library's update goes on; its later reports still fill the texts.
    devices_.StopUpdating();
  }
  Hide();
}

// Goes through OnClose, so the button asks the same question during an update as the window's own
// close box.
void FirmwareWindow::OnButtonClose(wxCommandEvent&) {
  wxCloseEvent close(wxEVT_CLOSE_WINDOW, GetId());
  close.SetEventObject(this);
  OnClose(close);
}

// Node 0 means the selected device. No selection and an unknown node both give the shared
// noDevice_ record, so what a caller writes there stays for the next caller without a device.
FirmwareDevice& FirmwareWindow::GetDevice(uint32_t node) {
  if (node == 0) {
    const int selected = GetSelectedNodeID();
    if (selected <= 0) return noDevice_;
    node = static_cast<uint32_t>(selected);
  }
  FirmwareDevice* device = devices_.Find(node);
  return device ? *device : noDevice_;
}

// Gives -1 when there is no tree or no selected item with data. Callers treat any value up to 0 as
// no device.
int FirmwareWindow::GetSelectedNodeID() const {
  if (!deviceTree_) return -1;
  const NodeTreeItem* item = deviceTree_->GetNodeItem(deviceTree_->GetSelection());
  return item ? item->key.nodeID : -1;
}

// The setting is written before ValidateFile, which takes the path from there and not from the
// text field. The component choices are dropped by hand because ValidateFile drops them only when
// the path differs, and loading the same package again should start from its defaults.
void FirmwareWindow::LoadFile(const wxString& path) {
  ControlLookup look = Lookup();
  auto* text = look.Find<wxTextCtrl>(fw_layout::kFileText);
  if (!look.Complete("LoadFile")) return;
  // The path is stored in absolute form, so that it keeps its meaning if the current directory
  // changes later.
  wxFileName file(path);
  file.MakeAbsolute();
  frame_->GetSettings().fwuFile = file.GetFullPath();
  text->SetValue(frame_->GetSettings().fwuFile);
  FirmwareDevice& device = GetDevice(0);
  device.components.clear();
  ValidateFile(device);
  RaiseWindow(this);
}

void FirmwareWindow::OnButtonSelectFile(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* text = look.Find<wxTextCtrl>(fw_layout::kFileText);
  if (!look.Complete("OnButtonSelectFile")) return;
  // The file dialog opens in the folder of the present package with its name filled in.
  const wxFileName current(text->GetValue());
  const wxString chosen =
      Prompter::AskOpenPath(this, "Open file...", current.GetPath(), current.GetFullName(),
                            "Firmware Update Files (*.fwu)|*.fwu;*.FWU|All Files (*.*)|*.*",
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (!chosen.empty()) {
    wxFileName file(chosen);
    file.MakeAbsolute();
    frame_->GetSettings().fwuFile = file.GetFullPath();
    text->SetValue(frame_->GetSettings().fwuFile);
    // A package chosen again starts from its default components.
    GetDevice(0).components.clear();
  }
  // Runs after a cancelled choice too, which checks the present package again.
  ValidateFile(GetDevice(0));
}

void FirmwareWindow::TakeTypedFile() {
  auto* text = FindLayoutControl<wxTextCtrl>(this, fw_layout::kFileText);
  // Only what the user typed: the focus also leaves the field while the
  // dialog is built or closed.
  if (!text || !text->IsModified() || IsBeingDeleted()) return;
  // Clears the modified mark at once, so that the loss of focus that follows Enter does not take
  // the same text twice.
  text->DiscardEdits();
  const wxString typed = wxString(text->GetValue()).Trim().Trim(false);
  wxString path;
  // An empty field stays an empty path; MakeAbsolute would turn it into the current directory.
  if (!typed.empty()) {
    wxFileName file(typed);
    file.MakeAbsolute();
    path = file.GetFullPath();
  }
  // Compared after trimming and completing, so a path that differs only by blanks around it starts
  // no new validation and keeps the component choices.
  if (path == frame_->GetSettings().fwuFile) return;
  frame_->GetSettings().fwuFile = path;
  text->ChangeValue(path);
  // Another package starts from its default components.
  GetDevice(0).components.clear();
  ValidateFile(GetDevice(0));
}

void FirmwareWindow::OnButtonClearFile(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* text = look.Find<wxTextCtrl>(fw_layout::kFileText);
  if (!look.Complete("OnButtonClearFile")) return;
  frame_->GetSettings().fwuFile.clear();
  text->SetValue(wxString());
  ValidateFile(GetDevice(0));
}

// The device is looked up when the posted call runs, so it is the one selected then, not the one
// selected now. Requests are not merged: two calls give two validations.
void FirmwareWindow::ScheduleValidate() {
  Post([this] { ValidateFile(GetDevice(0)); });
}

// Starts a check of the package in the settings against the device; the result comes later through
// ReceivedServiceResponse. A device that is not selected gets only as far as the page title, while
// the record of no device, node 0, passes the selection test, so a package can be checked alone.
void FirmwareWindow::ValidateFile(FirmwareDevice& device) {
  ControlLookup look = Lookup();
  const FirmwareChecks checks = FindFirmwareChecks(look);
  if (!look.Complete("ValidateFile")) return;
  UpdatePageTitle(device);
  if (device.nodeID != 0 && static_cast<int>(device.nodeID) != GetSelectedNodeID()) return;
  UpdateControlsState();
  if (device.updating) {
    // An update under way is never validated again, only shown.
    ShowDeviceInfo(device, true);
    return;
  }
  // Showing an empty record clears at least the validation, transfer and reprogramming lines, so
  // the last result does not stand there as if it belonged to the new check.
  FirmwareDevice cleared;
  ShowDeviceInfo(cleared, false);
  const wxString port = GetDevicePort(device);
  const wxString& file = frame_->GetSettings().fwuFile;
  // The comparison must come before the new name is stored. Component choices belong to one
  // package and mean nothing for another.
  if (file != device.fileName) device.components.clear();
  device.fileName = file;
  device.notValidated = true;
  const velmora::FirmwareSettings settings =
      FirmwareSettingsFor(checks, false, device.fileName, GetSelectedTargets(device));
  // Everything the call needs is captured by value. The device may be a local record, as in
  // OnButtonRefresh, and would be gone by the time this runs.
  Post([validate = calls_.validate, port = port.ToStdWstring(), node = device.nodeID, settings] {
    if (validate) validate(port, node, settings);
  });
}

// Port, file and validation state are weighed beforehand, as inputs UpdateControlsState gives to
// the rule that enables this button. Setting updating first makes ValidateFile only show the
// device from here on, so a click in the tree does not start a check in the middle of the update.
void FirmwareWindow::OnButtonReprogram(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* reset = look.Find<wxCheckBox>(fw_layout::kResetFactory);
  const FirmwareChecks checks = FindFirmwareChecks(look);
  if (!look.Complete("OnButtonReprogram")) return;
  FirmwareDevice& device = GetDevice(0);
  const wxString port = GetDevicePort(device);
  device.updating = true;
  device.notValidated = true;
  // The package last validated for the device, not what the text box shows.
  const velmora::FirmwareSettings settings =
      FirmwareSettingsFor(checks, reset->IsChecked(), device.fileName, GetSelectedTargets(device));
  Post([reprogram = calls_.reprogram, port = port.ToStdWstring(), node = device.nodeID, settings] {
    if (reprogram) reprogram(port, node, settings);
  });
  UpdateControlsState();
}

// The choice is kept in the device's record, from which ShowDeviceInfo restores the box. The
// controls are refreshed because the start button's label and state are worked out with the box as
// one input.
void FirmwareWindow::OnResetFactoryDefaults(wxCommandEvent& event) {
  GetDevice(0).factoryReset = event.IsChecked();
  UpdateControlsState();
}

void FirmwareWindow::OnValidateCheck(wxCommandEvent&) { ScheduleValidate(); }

// Ticking the main box ticks the three single checks again; unticking it leaves them as they are.
// Either way a validation is posted, which reads the boxes when it runs.
void FirmwareWindow::OnValidateEnable(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* all = look.Find<wxCheckBox>(fw_layout::kValidateAll);
  const FirmwareChecks checks = FindFirmwareChecks(look);
  if (!look.Complete("OnValidateEnable")) return;
  if (all->IsChecked()) {
    for (wxCheckBox* box : {checks.fwID, checks.hwID, checks.hwRev}) box->SetValue(true);
  } else if (validateWarningPending_) {
    // The warning comes at most once in the dialog's life. The first unticking uses it up even in
    // user mode 2 or higher, where it is not shown.
    if (frame_->GetUserMode() < 2) {
      Prompter::Ask("Only disable these checks if you are instructed to do so.", " Warning",
                    wxOK | wxICON_WARNING);
    }
    validateWarningPending_ = false;
  }
  ScheduleValidate();
}

// Collects the selected device's state and the boxes into one set of inputs and applies what
// FirmwareControls decides. A new condition for a button belongs in those inputs and that rule,
// not in the single handlers.
void FirmwareWindow::UpdateControlsState() {
  ControlLookup look = Lookup();
  auto* start = look.Find<wxButton>(fw_layout::kReprogram);
  auto* fileButton = look.Find<wxButton>(fw_layout::kFileButton);
  auto* clear = look.Find<wxBitmapButton>(fw_layout::kFileClear);
  auto* reset = look.Find<wxCheckBox>(fw_layout::kResetFactory);
  auto* all = look.Find<wxCheckBox>(fw_layout::kValidateAll);
  const FirmwareChecks checks = FindFirmwareChecks(look);
  if (!look.Complete("UpdateControlsState")) return;
  const FirmwareDevice& device = GetDevice(0);
  const wxString port = GetDevicePort(device);
  FirmwareControlInputs inputs;
  inputs.updating = device.updating;
  inputs.notValidated = device.notValidated;
  inputs.resetLocked = device.resetLocked;
  // Tests the package last validated for this device, the same one OnButtonReprogram sends, not
  // the path in the text field.
  inputs.fileExists = !device.fileName.empty() && wxFileName::FileExists(device.fileName);
  inputs.portOpen = FirmwarePortOpen(port, frame_->GetPortState(port));
  inputs.resetChecked = reset->IsChecked();
  inputs.allChecksChecked = all->IsChecked();
  const FirmwareControlStates states = FirmwareControls(inputs);
  start->SetLabel(states.startLabel);
  start->Enable(states.startEnabled);
  fileButton->Enable(states.fileEnabled);
  clear->Enable(states.fileEnabled);
  all->Enable(states.fileEnabled);
  reset->Enable(states.resetEnabled);
  for (wxCheckBox* box : {checks.fwID, checks.hwID, checks.hwRev})
    box->Enable(states.checksEnabled);
  if (!componentList_) return;
  for (long row = 0; row < componentList_->GetItemCount(); ++row) {
    // Rows move when the list is sorted, so the component index is read from the item data and not
    // taken from the row number.
    const auto index = static_cast<int>(static_cast<wxIntPtr>(componentList_->GetItemData(row)));
    componentList_->EnableItem(row, FirmwareComponentEnabled(device, index));
  }
}

void FirmwareWindow::UpdatePageTitle(const FirmwareDevice& device) {
  ControlLookup look = Lookup();
  auto* title = look.Find<wxStaticText>(fw_layout::kNodeID);
  if (!look.Complete("UpdatePageTitle")) return;
  title->SetLabel(device.title.empty() ? wxString("No device selected") : device.title);
}

// Shows or hides the component details to match the header and stores the state for the next
// start. The package format appears only when expanded and in user mode 2 or higher.
void FirmwareWindow::OnComponentDetails(wxCommandEvent& event) {
  ControlLookup look = Lookup();
  wxWindow* details[] = {look.Find<wxStaticText>(fw_layout::kDeviceRev),
                         look.Find<wxStaticText>(fw_layout::kDeviceFwID),
                         look.Find<wxStaticText>(fw_layout::kFileRev),
                         look.Find<wxStaticText>(fw_layout::kFileFwID)};
  auto* format = look.Find<wxStaticText>(fw_layout::kFwuVersion);
  if (!look.Complete("OnComponentDetails") || !detailsHeader_) return;
  const bool expanded = !detailsHeader_->IsCollapsed();
  for (wxWindow* label : details) label->Show(expanded);
  if (componentList_) componentList_->Show(expanded);
  format->Show(expanded && frame_->GetUserMode() >= 2);
  frame_->GetSettings().showFwDetails = expanded;
  // Refit to the new content, never narrower than the user made it.
  const int width = GetSize().x;
  // The old minimum must go first, or the dialog could not shrink after collapsing. Fit then finds
  // the needed size, which becomes the new minimum. If the user had made it 900 wide and the
  // content needs 700, the minimum width becomes 700 and the dialog stays at 900.
  SetMinSize(wxDefaultSize);
  Layout();
  Fit();
  SetMinSize(GetSize());
  SetSize(std::max(width, GetSize().x), GetSize().y);
  // Only a click on the header validates; the constructor's own call carries ID 0.
  if (event.GetId() != 0) ScheduleValidate();
}

// The firmware dialog's component list: the package's components beside the
// device's, with a box for each one the user may send.

namespace {

// The list's columns after the check column, in order, with the table field
// each shows.
struct FirmwareComponentColumn {
  const char* heading;
  FirmwareComponentRow::Field field;
};
// The order of the entries is the order of the columns. Column 0 holds the check boxes, so the
// first entry becomes column 1.
constexpr FirmwareComponentColumn kFirmwareComponentColumns[] = {
    {"Index", FirmwareComponentRow::kIndex},
    {"Device Name", FirmwareComponentRow::kDeviceName},
    {"File Name", FirmwareComponentRow::kFileName},
    {"Device Version", FirmwareComponentRow::kDeviceVersion},
    {"File Version", FirmwareComponentRow::kFileVersion},
    {"Device PCA", FirmwareComponentRow::kDevicePca},
    {"File PCA", FirmwareComponentRow::kFilePca},
    {"Data Name", FirmwareComponentRow::kDataName},
};
// The position of "Data Name": eighth entry, hence column 8 after the check column. It must change
// with the table when a column is added or moved before it.
constexpr int kFirmwareDataNameColumn = 8;

// Undoes the cast made in FillComponentList. Going through the signed type lets a negative index
// survive: -1 comes back as -1.
long FirmwareRowIndex(const wxCheckedListCtrl& list, long row) {
  return static_cast<long>(static_cast<wxIntPtr>(list.GetItemData(row)));
}

}  // namespace

// Without the panel or its sizer the fault is reported and componentList_ stays unset; the dialog
// then works without a list.
void FirmwareWindow::CreateList() {
  auto* panel = FindLayoutControl<wxPanel>(this, firmware_layout::kComponentsPanel);
  if (!panel || !panel->GetSizer()) {
    Report("CreateList");
    return;
  }
  componentList_ = new wxCheckedListCtrl(panel, wxID_ANY, wxDefaultPosition,
                                         ScaleSizeFromDIP(this, wxSize(-1, 100)), 0,
                                         wxDefaultValidator, "listCtrl");
  componentList_->DisableHeaderCheck();
  componentList_->Bind(wxEVT_LIST_COL_BEGIN_DRAG, &FirmwareWindow::OnListColumnDrag, this);
  // The list reports a box the user checked or unchecked as these two.
  componentList_->Bind(wxEVT_LIST_BEGIN_LABEL_EDIT, &FirmwareWindow::OnListItemChecked, this);
  componentList_->Bind(wxEVT_LIST_END_LABEL_EDIT, &FirmwareWindow::OnListItemChecked, this);
  panel->GetSizer()->Add(componentList_, 1, wxEXPAND);
  panel->Layout();
  componentList_->InsertCheckColumn(wxString(), -1);
  long column = 1;
  for (const FirmwareComponentColumn& c : kFirmwareComponentColumns)
    componentList_->InsertColumn(column++, c.heading, 1);
  AutoSizeColumns();
}

// Rebuilds the rows from the component table text in the device's record, with the device's stored
// choices applied before the rows go in. The old rows are deleted first, so an empty table leaves
// an empty list.
void FirmwareWindow::FillComponentList(FirmwareDevice& device) {
  if (!componentList_) return;
  wxCheckedListCtrl& list = *componentList_;
  list.DeleteAllItems();
  FirmwareComponentTable table =
      ParseFirmwareComponents(device.infoTexts[FirmwareDevice::kComponentTable]);
  ApplyFirmwareComponentChoices(table, device.components);
  for (const FirmwareComponentRow& row : table.rows) {
    const long at = list.InsertItem(list.GetItemCount(), wxString());
    if (at < 0) continue;
    // The component index travels with the row as its data, because the sort below separates row
    // numbers from indices.
    list.SetItemPtrData(at, static_cast<wxUIntPtr>(static_cast<wxIntPtr>(row.index)));
    long column = 1;
    for (const FirmwareComponentColumn& c : kFirmwareComponentColumns) {
      const wxString& field = row.fields[c.field];
      const bool pca =
          c.field == FirmwareComponentRow::kDevicePca || c.field == FirmwareComponentRow::kFilePca;
      list.SetItem(at, static_cast<int>(column++), pca ? FirmwarePcaText(field) : field);
    }
    list.EnableItem(at, row.hasIndex);
    list.Check(at, row.checked);
  }
  // A malformed line leaves what was filled as it is.
  if (!table.complete) return;
  // Width 0 hides the column and width 1 only marks it as visible. AutoSizeColumns skips columns
  // of width 0 and widens the others, so this must come before it.
  list.SetColumnWidth(kFirmwareDataNameColumn, table.anyDataName ? 1 : 0);
  // The compare function receives the item data, here the component indices, and not the texts of
  // the rows.
  list.SortItems(CompareItemData, 1);
  AutoSizeColumns();
}

// Joins the boxes as they stand in the list with the device's stored choices. With no list or an
// empty one, the stored choices are all the rule has to go by.
std::vector<uint32_t> FirmwareWindow::GetSelectedTargets(const FirmwareDevice& device) const {
  std::vector<FirmwareListedComponent> rows;
  if (componentList_) {
    for (long row = 0; row < componentList_->GetItemCount(); ++row)
      rows.push_back({FirmwareRowIndex(*componentList_, row), componentList_->IsChecked(row)});
  }
  return FirmwareSelectedTargets(rows, device.components);
}

// Does nothing while the dialog is hidden; the size event and the next filling of the list call it
// again.
void FirmwareWindow::AutoSizeColumns() {
  if (!componentList_ || !IsShown()) return;
  wxWindowUpdateLocker frozen(componentList_);
  for (int column = 0; column < componentList_->GetColumnCount(); ++column) {
    // A hidden column stays hidden.
    if (componentList_->GetColumnWidth(column) == 0) continue;
    // Neither automatic width covers both cases, so each is applied and read back, and the larger
    // is kept: content of 80 under a heading of 60 gives 80.
    componentList_->SetColumnWidth(column, wxLIST_AUTOSIZE);
    const int content = componentList_->GetColumnWidth(column);
    componentList_->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
    const int heading = componentList_->GetColumnWidth(column);
    componentList_->SetColumnWidth(column, std::max(content, heading));
  }
}

// The user cannot drag a column's edge, which would also let the hidden data name column be pulled
// open.
void FirmwareWindow::OnListColumnDrag(wxListEvent& event) { event.Veto(); }

void FirmwareWindow::OnListItemChecked(wxListEvent& event) {
  if (!componentList_) return;
  FirmwareDevice& device = GetDevice(0);
  const long index = FirmwareRowIndex(*componentList_, event.GetIndex());
  // The begin event means the box was checked, the end event that it was unchecked. A component
  // without a stored choice gets a new entry here, with enabled false. The validation that follows
  // sends the changed set of components.
  device.components[static_cast<int>(index)].checked =
      event.GetEventType() == wxEVT_LIST_BEGIN_LABEL_EDIT;
  ValidateFile(GetDevice(0));
}

// The firmware dialog's devices and their tree: the main window's node and
// port reports, the refresh, and the tree kept in line with the devices.

namespace {

// Looks only at the direct children, in order, and returns an invalid item when none matches,
// which callers test with IsOk.
wxTreeItemId FirmwareTreeChild(const MyTreeCtrl& tree, const wxTreeItemId& parent,
                               const std::function<bool(const wxTreeItemId&)>& match) {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = tree.GetFirstChild(parent, cookie); child.IsOk();
       child = tree.GetNextChild(parent, cookie)) {
    if (match(child)) return child;
  }
  return {};
}

}  // namespace

// A false result means the tree need not change. The update is not forced, so a report validates
// again only when another node becomes the chosen one.
void FirmwareWindow::NodeUpdate(const wxString& port, int node, bool removed) {
  if (!devices_.NodeUpdate(*frame_, port, node, removed)) return;
  UpdateTree(false);
}

void FirmwareWindow::SerialUpdate(const wxString& port, bool open, bool statusChange) {
  // A port merely selected in the main window changes nothing here.
  if (!statusChange) return;
  devices_.SerialUpdate(port, open);
  bool selectedOnPort = false;
  // Must be read before UpdateTree, while the tree still shows the old selection. If the selected
  // device hangs under this port, validation is forced, because its link changed although its node
  // did not.
  if (deviceTree_) {
    const wxTreeItemId selected = deviceTree_->GetSelection();
    const wxTreeItemId parent =
        selected.IsOk() ? deviceTree_->GetItemParent(selected) : wxTreeItemId();
    selectedOnPort = parent.IsOk() && deviceTree_->GetItemText(parent) == port;
  }
  UpdateTree(selectedOnPort);
}

// Empties the tree and its model together, since UpdateTree matches one against the other.
// Validating an empty record clears the display, then the nodes the main window knows are reported
// again as if they had just appeared.
void FirmwareWindow::OnButtonRefresh(wxCommandEvent&) {
  devices_.KeepUpdating();
  treeModel_.Clear();
  if (deviceTree_) deviceTree_->DeleteAllItems();
  FirmwareDevice cleared;
  ValidateFile(cleared);
  for (const auto& [port, nodes] : frame_->GetPortNodes()) {
    for (const uint32_t node : nodes) NodeUpdate(port, static_cast<int>(node), false);
  }
}

// Selecting an item from code raises the same events as a click. Both are blocked until this
// method returns, or UpdateTree would validate twice.
void FirmwareWindow::SelectTreeItem(const wxTreeItemId& item) {
  // The rebuild decides itself whether the selection is validated again.
  wxEventBlocker quiet(deviceTree_, wxEVT_TREE_SEL_CHANGED);
  quiet.Block(wxEVT_TREE_SEL_CHANGING);
  deviceTree_->SelectItem(item);
}

// Brings the tree in line with the model by adding and updating items in place; it deletes none,
// and only OnButtonRefresh empties the tree. The old selection is remembered by port and node,
// from which the model picks the item to select.
void FirmwareWindow::UpdateTree(bool force) {
  if (!deviceTree_) return;
  MyTreeCtrl& tree = *deviceTree_;
  // Drawing stops until the Thaw at the end. A return added in between would have to thaw the tree
  // first.
  tree.Freeze();
  int previousNode = -1;
  wxString previousPort;
  const wxTreeItemId selected = tree.GetSelection();
  if (const NodeTreeItem* data = tree.GetNodeItem(selected)) previousNode = data->key.nodeID;
  if (selected.IsOk()) {
    const wxTreeItemId parent = tree.GetItemParent(selected);
    if (parent.IsOk()) previousPort = tree.GetItemText(parent);
  }
  wxTreeItemId root = tree.GetRootItem();
  // DeleteAllItems in OnButtonRefresh removes the root as well, so it may have to be made again.
  if (!root.IsOk()) root = tree.AddRoot("Root", -1, -1, new NodeTreeItem(FirmwareTreeKey{}));

  const auto choice =
      treeModel_.Update(devices_.Devices(), frame_->GetUserMode(), previousPort, previousNode);
  wxTreeItemId chosen;
  for (const FirmwareTreeModel::PortItem& port : treeModel_.Ports()) {
    wxTreeItemId portItem = FirmwareTreeChild(
        tree, root, [&](const wxTreeItemId& item) { return tree.GetItemText(item) == port.text; });
    if (!portItem.IsOk()) {
      portItem = tree.AppendItem(root, port.text, -1, -1, new NodeTreeItem(port.key));
      tree.SetItemBold(portItem);
    }
    tree.SetItemImage(portItem, port.icon);
    for (const FirmwareTreeModel::DeviceItem& device : port.devices) {
      wxTreeItemId item = FirmwareTreeChild(tree, portItem, [&](const wxTreeItemId& child) {
        const NodeTreeItem* data = tree.GetNodeItem(child);
        return data && data->key.nodeID == device.key.nodeID;
      });
      if (!item.IsOk()) {
        item = tree.AppendItem(portItem, device.text, -1, -1, new NodeTreeItem(device.key));
      } else if (auto* data = dynamic_cast<NodeTreeItem*>(tree.GetItemData(item))) {
        // The node ID is the same, but the rest of the key may have changed, and the children are
        // sorted below.
        data->key = device.key;
      }
      tree.SetItemText(item, device.text);
      tree.SetItemImage(item, device.icon);
      if (choice && choice->port == port.text && choice->nodeID == device.key.nodeID) chosen = item;
    }
    tree.SortChildren(portItem);
  }
  tree.SortChildren(root);
  tree.ExpandAll();
  if (chosen.IsOk()) SelectTreeItem(chosen);
  UpdatePageTitle(GetDevice(0));
  UpdateControlsState();
  const int chosenNode = choice ? choice->nodeID : -1;
  // The selection was changed without events, so the validation is started here. With node 5
  // selected before and after, only force starts it; a change from none (-1) to node 7 does so by
  // itself. A hidden dialog waits for OnShow.
  if (IsShown() && (force || chosenNode != previousNode)) {
    wxTreeEvent changed(wxEVT_TREE_SEL_CHANGED, &tree, chosen);
    OnTreeSelChanged(changed);
  }
  tree.Thaw();
}

// An item whose parent is the root is a port heading; devices sit one level deeper and pass.
void FirmwareWindow::VetoPortItem(wxTreeEvent& event) {
  const wxTreeItemId item = event.GetItem();
  if (item.IsOk() && deviceTree_ && deviceTree_->GetItemParent(item) == deviceTree_->GetRootItem())
    event.Veto();
}

void FirmwareWindow::OnTreeSelChanged(wxTreeEvent&) { ValidateFile(GetDevice(0)); }

// The firmware dialog's progress display: the library's reports filed into
// the device they concern, and a device's texts shown.

void FirmwareWindow::ReceivedServiceResponse(const wxString& port, uint32_t node,
                                             std::shared_ptr<velmora::ServiceResponse> response) {
  // Responses of other groups and types also arrive here and are ignored.
  if (!response || response->GetGroup() != velmora::ServiceGroup::Reprogramming ||
      response->GetType() != 1)
    return;
  // The type number alone does not prove the object's class, so the cast is tested too.
  const auto report = std::dynamic_pointer_cast<velmora::RRPProgress>(response);
  if (!report) return;
  // A package checked alone reports as node 0: it belongs to the record of
  // no device, never to whatever device is selected meanwhile.
  FirmwareDevice* found = node == 0 ? nullptr : devices_.Find(node);
  FirmwareDevice& device = found ? *found : noDevice_;
  // The report may change the record's flags as well as its texts, so the controls are worked out
  // again at the end even when the device is not on display.
  const FirmwareReportEffect effect =
      FileFirmwareReport(device, static_cast<uint32_t>(report->type), report->success,
                         report->message, frame_->GetUserMode() < 2);
  if (effect.dropNode) frame_->UpdateNodeList(port, node, true, false);
  // The record of no device is shown only while no device is selected.
  if (found || GetSelectedNodeID() <= 0) ShowDeviceInfo(device, false);
  UpdateControlsState();
}

// Draws a record in two parts: the identity texts and the component list only when the rules ask
// for it, the three progress lines each time. A device that is not selected is left undrawn; its
// record keeps the texts until it is selected.
void FirmwareWindow::ShowDeviceInfo(FirmwareDevice& device, bool force) {
  namespace fw_layout = firmware_layout;
  ControlLookup look = Lookup();
  auto* reset = look.Find<wxCheckBox>(fw_layout::kResetFactory);
  std::array<wxStaticText*, FirmwareDevice::kInfoTexts> labels{};
  for (size_t i = 0; i < labels.size(); ++i) {
    // A text without a label of its own leaves a null entry. The component table, index 11, goes
    // to the list instead, and the two loops below, 0 to 10 and 12 to 14, pass it by.
    if (fw_layout::kInfoLabels[i]) labels[i] = look.Find<wxStaticText>(*fw_layout::kInfoLabels[i]);
  }
  if (!look.Complete("ShowDeviceInfo")) return;
  if (device.nodeID != 0 && static_cast<int>(device.nodeID) != GetSelectedNodeID()) return;
  if (FirmwareIdentityRedrawn(device, force)) {
    reset->SetValue(device.factoryReset);
    for (size_t i = FirmwareDevice::kDeviceHardware; i <= FirmwareDevice::kFormatVersion; ++i)
      labels[i]->SetLabel(device.infoTexts[i]);
    if (FirmwareComponentsRefilled(device, force)) FillComponentList(device);
    Layout();
  }
  for (size_t i = FirmwareDevice::kValidateLine; i <= FirmwareDevice::kReprogramLine; ++i)
    labels[i]->SetLabel(device.infoTexts[i]);
  const auto notice = FirmwareResetNoticeFor(device, force);
  if (!notice) return;
  const wxString name = frame_->GetNodeName(device.nodeID, GetDevicePort(device), false);
  frame_->AddStatusMessage(notice->level, wxString::Format(notice->status, name));
  // Replaces the line just written, but only in the label; the text in the device's record stays.
  if (notice->validateLine) labels[FirmwareDevice::kValidateLine]->SetLabel(*notice->validateLine);
  // The question comes last because it holds up this method until answered, and by then the labels
  // and the status message are in place.
  if (notice->askRestart) {
    Prompter::Ask("Please restart the device for the changes to take effect!", "Message",
                  wxOK | wxCENTRE);
  }
}
