#include "wx/FirmwareWindow.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/collheaderctrl.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>

#include "dll/DebugLog.h"
#include "wx/ControlLookup.h"
#include "wx/DipScaling.h"
#include "wx/MyTreeCtrl.h"
#include "wx/Prompter.h"
#include "wx/RaiseWindow.h"
#include "wx/VelmoraStudio.h"
#include "wx/VelmoraStudioFrames.h"
#include "wx/controls/wxCheckedListCtrl.h"
#include "wx/firmware/FirmwareControlRules.h"
#include "wx/firmware/FirmwareFrame.h"
#include "wx/firmware/FirmwareLayout.h"

namespace fw_layout = firmware_layout;

namespace {

int FirmwareControlId(const XrcControl& control) {
  return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
}

// The three identity checks, which validation and reprogramming both read.
struct FirmwareChecks {
  wxCheckBox* fwID;
  wxCheckBox* hwID;
  wxCheckBox* hwRev;
};

FirmwareChecks FindFirmwareChecks(ControlLookup& look) {
  return {look.Find<wxCheckBox>(fw_layout::kValidateFwID),
          look.Find<wxCheckBox>(fw_layout::kValidateHwID),
          look.Find<wxCheckBox>(fw_layout::kValidateHwRev)};
}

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

FirmwareWindow::FirmwareWindow(VelmoraStudio* frame, FirmwareCalls calls)
    : frame_(frame), rules_(MainWindowFirmwareFrame(frame)), calls_(std::move(calls)) {
  if (!wxXmlResource::Get()->LoadDialog(this, frame, fw_layout::kObject))
    Create(frame, wxID_ANY, "Firmware Update");
  ControlLookup look = Lookup();
  auto* fileText = look.Find<wxTextCtrl>(fw_layout::kFileText);
  look.Find<wxStaticText>(fw_layout::kDetailsText);
  auto* validateAll = look.Find<wxCheckBox>(fw_layout::kValidateAll);
  auto* detailsPanel = look.Find<wxPanel>(fw_layout::kDetailsPanel);
  auto* clear = look.Find<wxBitmapButton>(fw_layout::kFileClear);
  auto* refresh = look.Find<wxBitmapButton>(fw_layout::kRefresh);
  if (!look.Complete("Constructor")) return;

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
  detailsHeader_->SetCollapsed(!frame_->GetSettings().showFwDetails);
  if (wxSizer* sizer = detailsPanel->GetSizer()) sizer->Add(detailsHeader_, 1, wxEXPAND);

  const wxSize buttonImage(20, 20);
  clear->SetBitmap(VelmoraStudio::GetBitmapBundle(fw_layout::kClearImage, buttonImage, false),
                   wxLEFT);
  clear->SetBitmapDisabled(
      VelmoraStudio::GetBitmapBundle(fw_layout::kClearImage, buttonImage, true));
  refresh->SetBitmap(VelmoraStudio::GetBitmapBundle(fw_layout::kRefreshImage, buttonImage, false),
                     wxLEFT);
  refresh->SetBitmapDisabled(
      VelmoraStudio::GetBitmapBundle(fw_layout::kRefreshImage, buttonImage, true));

  deviceTree_ = new MyTreeCtrl(this);
  if (auto* placeholder = FindLayoutControl<wxStaticText>(this, fw_layout::kTreePlaceholder)) {
    if (wxSizer* holder = placeholder->GetContainingSizer()) {
      // The tree asks no size of its own: the place keeps the layout's.
      const wxSize place = placeholder->GetMinSize().IsFullySpecified() ? placeholder->GetMinSize()
                                                                        : placeholder->GetSize();
      holder->Replace(placeholder, deviceTree_);
      deviceTree_->SetMinSize(place);
      placeholder->Destroy();
    }
  }
  deviceTree_->Bind(wxEVT_TREE_ITEM_COLLAPSING, &FirmwareWindow::VetoPortItem, this);
  deviceTree_->Bind(wxEVT_TREE_SEL_CHANGING, &FirmwareWindow::VetoPortItem, this);
  deviceTree_->Bind(wxEVT_TREE_SEL_CHANGED, &FirmwareWindow::OnTreeSelChanged, this);

  UpdateImageList();
  CreateList();
  wxCommandEvent construction(wxEVT_COLLAPSIBLEHEADER_CHANGED, 0);
  OnComponentDetails(construction);
  fileText->SetValue(frame_->GetSettings().fwuFile);
  validateAll->SetValue(true);
  wxCommandEvent checked(wxEVT_CHECKBOX, FirmwareControlId(fw_layout::kValidateAll));
  checked.SetInt(1);
  OnValidateEnable(checked);
  InitializeTooltips();
}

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

void FirmwareWindow::OnFileTextLeft(wxFocusEvent& event) {
  event.Skip();
  TakeTypedFile();
}

void FirmwareWindow::Report(const wxString& operation) {
  frame_->AddStatusMessage(4, MissingControlText("FirmwareDialog", operation));
}

ControlLookup FirmwareWindow::Lookup() {
  return ControlLookup(this, "FirmwareDialog", [this](int level, const wxString& text) {
    frame_->AddStatusMessage(level, text);
  });
}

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
  std::vector<std::pair<wxWindow*, const char*>> found;
  for (const auto& row : tips) found.emplace_back(look.Find<wxWindow>(*row.control), row.tip);
  if (!look.Complete("InitializeTooltips") || !deviceTree_) return;
  deviceTree_->SetToolTip("Select the device to update its firmware.");
  for (const auto& [window, tip] : found) window->SetToolTip(tip);
}

void FirmwareWindow::UpdateImageList() {
  const int side = ScaleFromDIP(this, 24);
  const wxSize size(side, side);
  imageList_.Create(side, side, true, kFirmwareIconCount);
  for (int i = 0; i < kFirmwareIconCount; ++i)
    imageList_.Add(VelmoraStudio::CreateTransparentBitmap(size));
  for (size_t i = 0; i < fw_layout::kTreeImages.size(); ++i) {
    const int index = static_cast<int>(i) + 1;
    // From index 3 on each link's greyed image follows its normal one.
    const bool greyed = index >= kFirmwareIconUsb && (index - kFirmwareIconUsb) % 2 == 1;
    VelmoraStudio::ReplaceImageListBitmap(&imageList_, fw_layout::kTreeImages[i], size, index,
                                          greyed);
  }
  if (deviceTree_) deviceTree_->SetImageList(&imageList_);
}

void FirmwareWindow::OnDPIChanged(wxDPIChangedEvent& event) {
  UpdateImageList();
  event.Skip();
}

void FirmwareWindow::OnShow(wxShowEvent& event) {
  event.Skip();
  if (!event.IsShown()) return;
  if (firstShow_) {
    firstShow_ = false;
    Post([this] { Fit(); });
  }
  Post([this] { UpdateTree(true); });
}

void FirmwareWindow::OnSize(wxSizeEvent& event) {
  Post([this] { AutoSizeColumns(); });
  event.Skip();
}

void FirmwareWindow::OnClose(wxCloseEvent&) {
  if (devices_.AnyUpdating()) {
    if (Prompter::Ask("Firmware Update is in progress!\nContinue? ", "Confirm", wxYES_NO) != wxYES)
      return;
    // The library's update goes on; its later reports still fill the texts.
    devices_.StopUpdating();
  }
  Hide();
}

void FirmwareWindow::OnButtonClose(wxCommandEvent&) {
  wxCloseEvent close(wxEVT_CLOSE_WINDOW, GetId());
  close.SetEventObject(this);
  OnClose(close);
}

FirmwareDevice& FirmwareWindow::GetDevice(uint32_t node) {
  if (node == 0) {
    const int selected = GetSelectedNodeID();
    if (selected <= 0) return noDevice_;
    node = static_cast<uint32_t>(selected);
  }
  FirmwareDevice* device = devices_.Find(node);
  return device ? *device : noDevice_;
}

int FirmwareWindow::GetSelectedNodeID() const {
  if (!deviceTree_) return -1;
  const NodeTreeItem* item = deviceTree_->GetNodeItem(deviceTree_->GetSelection());
  return item ? item->key.nodeID : -1;
}

void FirmwareWindow::LoadFile(const wxString& path) {
  ControlLookup look = Lookup();
  auto* text = look.Find<wxTextCtrl>(fw_layout::kFileText);
  if (!look.Complete("LoadFile")) return;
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
  ValidateFile(GetDevice(0));
}

void FirmwareWindow::TakeTypedFile() {
  auto* text = FindLayoutControl<wxTextCtrl>(this, fw_layout::kFileText);
  // Only what the user typed: the focus also leaves the field while the
  // dialog is built or closed.
  if (!text || !text->IsModified() || IsBeingDeleted()) return;
  text->DiscardEdits();
  const wxString typed = wxString(text->GetValue()).Trim().Trim(false);
  wxString path;
  if (!typed.empty()) {
    wxFileName file(typed);
    file.MakeAbsolute();
    path = file.GetFullPath();
  }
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

void FirmwareWindow::ScheduleValidate() {
  Post([this] { ValidateFile(GetDevice(0)); });
}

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
  FirmwareDevice cleared;
  ShowDeviceInfo(cleared, false);
  const wxString port = GetDevicePort(device);
  const wxString& file = frame_->GetSettings().fwuFile;
  if (file != device.fileName) device.components.clear();
  device.fileName = file;
  device.notValidated = true;
  const velmora::FirmwareSettings settings =
      FirmwareSettingsFor(checks, false, device.fileName, GetSelectedTargets(device));
  Post([validate = calls_.validate, port = port.ToStdWstring(), node = device.nodeID, settings] {
    if (validate) validate(port, node, settings);
  });
}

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

void FirmwareWindow::OnResetFactoryDefaults(wxCommandEvent& event) {
  GetDevice(0).factoryReset = event.IsChecked();
  UpdateControlsState();
}

void FirmwareWindow::OnValidateCheck(wxCommandEvent&) { ScheduleValidate(); }

void FirmwareWindow::OnValidateEnable(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* all = look.Find<wxCheckBox>(fw_layout::kValidateAll);
  const FirmwareChecks checks = FindFirmwareChecks(look);
  if (!look.Complete("OnValidateEnable")) return;
  if (all->IsChecked()) {
    for (wxCheckBox* box : {checks.fwID, checks.hwID, checks.hwRev}) box->SetValue(true);
  } else if (validateWarningPending_) {
    if (frame_->GetUserMode() < 2) {
      Prompter::Ask("Only disable these checks if you are instructed to do so.", " Warning",
                    wxOK | wxICON_WARNING);
    }
    validateWarningPending_ = false;
  }
  ScheduleValidate();
}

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
  inputs.fileExists = !device.fileName.empty() && wxFileName::FileExists(device.fileName);
  inputs.portOpen = FirmwarePortOpen(port, rules_->GetPortState(port));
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
  SetMinSize(wxDefaultSize);
  Layout();
  Fit();
  SetMinSize(GetSize());
  SetSize(std::max(width, GetSize().x), GetSize().y);
  if (event.GetId() != 0) ScheduleValidate();
}
