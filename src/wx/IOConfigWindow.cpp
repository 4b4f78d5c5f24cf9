#include "wx/IOConfigWindow.h"

#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/infobar.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <utility>

#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "data/command/IOConfigCommands.h"
#include "data/command/ServiceCommands.h"
#include "data/config/IOConfigSettings.h"
#include "data/config/OtherAxisCapability.h"
#include "data/config/OtherAxisConfig.h"
#include "dll/DebugLog.h"
#include "dll/Velmora.h"
#include "wx/ControlLookup.h"
#include "wx/DialogFit.h"
#include "wx/DialogInfoBar.h"
#include "wx/Prompter.h"
#include "wx/ResourceImages.h"
#include "wx/SensorSettingsBase.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/ioconfig/IOConfigFrame.h"
#include "wx/ioconfig/IOConfigLayout.h"
#include "wx/ioconfig/IOModePageRules.h"
#include "wx/ioconfig/IOVoltageRules.h"

namespace io_layout = io_config_layout;

namespace {

constexpr uint32_t kIOWindowNoNode = 0xffff;
constexpr uint8_t kIOWindowSensorID = 1;
constexpr int kIOWindowButtonImageSide = 24;
const wxString kIOWindowReplayPrefix = "log:";

int IOWindowId(const XrcControl& control) {
  return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
}

// The request entry of the node's I/O configuration, as a request or a
// factory-default reset.
velmora::VelmoraConfig IOWindowConfigRequest(bool factoryDefault) {
  velmora::VelmoraConfig request;
  request.SetIsRequest(true);
  request.SetIsDefault(factoryDefault);
  request.AddConfig(velmora::ConfigType::OtherAxisConfig, -1,
                    velmora::AxisConfigDescriptorType::Configuration);
  return request;
}

}  // namespace

IOConfigWindow::IOConfigWindow(std::unique_ptr<IOConfigFrame> frame) : frame_(std::move(frame)) {
  wxXmlResource::Get()->LoadDialog(this, frame_->Window(), io_layout::kObject);
  const bool onTop = frame_->GetSettings().infobarOnTop;
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* apply = look.Find<wxButton>(io_layout::kApply);
  auto* placeholder =
      look.Find<wxStaticText>(onTop ? io_layout::kInfoBarTop : io_layout::kInfoBarBottom);
  auto* request = look.Find<wxBitmapButton>(io_layout::kRequest);
  auto* store = look.Find<wxBitmapButton>(io_layout::kStore);
  auto* restore = look.Find<wxBitmapButton>(io_layout::kRestore);
  auto* modes = look.Find<wxChoice>(io_layout::kModeChoice);
  auto* command = look.Find<wxChoice>(io_layout::kOutputCommand);
  if (!look.Complete("Constructor")) return;

  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });
  BindFirstShowFit(this, {});
  const auto bind = [this](const wxEventTypeTag<wxCommandEvent>& type, const XrcControl& control,
                           void (IOConfigWindow::*handler)(wxCommandEvent&)) {
    Bind(type, handler, this, IOWindowId(control));
  };
  bind(wxEVT_CHOICE, io_layout::kNode, &IOConfigWindow::OnNodeSelect);
  bind(wxEVT_BUTTON, io_layout::kClose, &IOConfigWindow::OnButtonClose);
  bind(wxEVT_BUTTON, io_layout::kApply, &IOConfigWindow::OnButtonApply);
  bind(wxEVT_CHOICE, io_layout::kModeChoice, &IOConfigWindow::OnIOModeSelect);
  bind(wxEVT_BUTTON, io_layout::kRequest, &IOConfigWindow::OnButtonRequest);
  bind(wxEVT_BUTTON, io_layout::kStore, &IOConfigWindow::OnButtonStore);
  bind(wxEVT_BUTTON, io_layout::kRestore, &IOConfigWindow::OnButtonRestore);
  // The port tools carry identifiers of their own.
  Bind(wxEVT_TOOL, &IOConfigWindow::OnIOPortSelect, this);
  bind(wxEVT_RADIOBOX, io_layout::kTriggerInOut, &IOConfigWindow::OnTriggerInputOutput);
  bind(wxEVT_CHOICE, io_layout::kOutputVoltage, &IOConfigWindow::OnTriggerVoltageSelect);
  bind(wxEVT_CHECKBOX, io_layout::kInputTriggerEnable, &IOConfigWindow::OnTriggerInput);
  bind(wxEVT_CHOICE, io_layout::kInputTriggerType, &IOConfigWindow::OnTriggerInput);
  bind(wxEVT_CHECKBOX, io_layout::kOutputTriggerEnable, &IOConfigWindow::OnTriggerOutput);
  bind(wxEVT_CHOICE, io_layout::kOutputTriggerType, &IOConfigWindow::OnTriggerOutput);
  bind(wxEVT_CHECKBOX, io_layout::kOutput50Ohm, &IOConfigWindow::OnTriggerImpedanceEnable);
  bind(wxEVT_RADIOBOX, io_layout::kSyncInOut, &IOConfigWindow::OnSyncInputOutput);
  bind(wxEVT_CHOICE, io_layout::kSyncOutVoltage, &IOConfigWindow::OnSyncVoltageSelect);
  bind(wxEVT_CHECKBOX, io_layout::kSyncOut50Ohm, &IOConfigWindow::OnSyncImpedanceEnable);
  bind(wxEVT_BUTTON, io_layout::kInputRead, &IOConfigWindow::OnInputRead);
  bind(wxEVT_CHECKBOX, io_layout::kInputToolbar, &IOConfigWindow::OnInputToolbar);
  bind(wxEVT_BUTTON, io_layout::kOutputSetHigh, &IOConfigWindow::OnCommandSet);
  bind(wxEVT_BUTTON, io_layout::kOutputSetLow, &IOConfigWindow::OnCommandSet);
  bind(wxEVT_BUTTON, io_layout::kOutputToggle, &IOConfigWindow::OnCommandSet);
  bind(wxEVT_CHECKBOX, io_layout::kOutputToolbar, &IOConfigWindow::OnOutputToolbar);

  if (auto* unused = FindLayoutControl<wxStaticText>(
          this, onTop ? io_layout::kInfoBarBottom : io_layout::kInfoBarTop)) {
    unused->Hide();
  }
  infoBar_ = CreateInfoBar(this, onTop ? placeholder : nullptr, onTop ? nullptr : placeholder,
                           onTop, [this] {
                             wxCommandEvent hide(wxEVT_BUTTON, wxID_CLOSE);
                             OnInfoBarHide(hide);
                           });
  const wxSize side(kIOWindowButtonImageSide, kIOWindowButtonImageSide);
  const std::pair<wxBitmapButton*, const char*> images[] = {
      {request, "view-refresh"}, {store, "document-save-5"}, {restore, "edit-undo-7-red"}};
  for (const auto& [button, name] : images) {
    button->SetBitmap(wxBitmapBundle(), wxLEFT);
    button->SetBitmap(ResourceImages::GetBitmapBundle(name, side, false), wxLEFT);
    button->SetBitmapDisabled(ResourceImages::GetBitmapBundle(name, side, true));
  }
  for (wxWindow* button : {static_cast<wxWindow*>(apply), static_cast<wxWindow*>(request),
                           static_cast<wxWindow*>(store), static_cast<wxWindow*>(restore)}) {
    button->Disable();
  }
  for (IOModePage page : {IOModePage::Disabled, IOModePage::Analog, IOModePage::Trigger,
                          IOModePage::Sync, IOModePage::Capabilities}) {
    if (page != IOModePage::Capabilities || IsExpert()) modes->Append(IOModeName(page));
  }
  command->Enable(IsExpert());
  command->Show(IsExpert());

  InitToolbar();
  UpdateIOToolbar();
  wxCommandEvent select;
  OnNodeSelect(select);
}

IOConfigWindow::~IOConfigWindow() = default;

void IOConfigWindow::Post(int level, const wxString& text) {
  frame_->AddStatusMessage(level, text);
}

bool IOConfigWindow::IsExpert() const { return frame_->GetUserMode() >= 2; }

const IOConfigDescriptors& IOConfigWindow::SelectedConfiguration() {
  static const IOConfigDescriptors none;
  const auto port = ioConfigurations_.find(frame_->GetSelectedPort());
  if (port == ioConfigurations_.end()) return none;
  const auto node = port->second.find(GetSelectedNodeID());
  return node == port->second.end() ? none : node->second;
}

const IOCapabilityDescriptors& IOConfigWindow::SelectedCapabilities() {
  static const IOCapabilityDescriptors none;
  const auto port = ioCapabilities_.find(frame_->GetSelectedPort());
  if (port == ioCapabilities_.end()) return none;
  const auto node = port->second.find(GetSelectedNodeID());
  return node == port->second.end() ? none : node->second;
}

uint32_t IOConfigWindow::GetSelectedNodeID() {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* choice = look.Find<wxChoice>(io_layout::kNode);
  if (!look.Complete("GetSelectedNodeID")) return kIOWindowNoNode;
  const int selection = choice->GetSelection();
  if (selection < 0 || static_cast<size_t>(selection) >= nodeIDs_.size()) return kIOWindowNoNode;
  return nodeIDs_[static_cast<size_t>(selection)];
}

wxString IOConfigWindow::GetSelectedPortLabel() const {
  if (!portToolbar_) return {};
  for (size_t i = 0; i < portToolbar_->GetToolCount(); ++i) {
    const wxAuiToolBarItem* tool = portToolbar_->FindToolByIndex(static_cast<int>(i));
    if (tool && (tool->GetState() & wxAUI_BUTTON_STATE_CHECKED)) return tool->GetLabel();
  }
  return {};
}

// ---- Info bar

void IOConfigWindow::ShowInfoMessage(const wxString& text, int iconFlags) {
  if (text.empty() || text == "\n") return;
  infoIconFlags_ = iconFlags;
  ::ShowInfoMessage(infoBar_, this, text, iconFlags);
}

void IOConfigWindow::OnInfoBarHide(wxCommandEvent& event) {
  // Collected store results stay until the user hides them.
  if (event.GetId() != wxID_CLOSE && storeMessageShown_) return;
  storeMessageShown_ = false;
  storePending_ = false;
  storeResults_.Clear();
  if (infoBar_ && infoBar_->IsShown()) {
    infoBar_->Dismiss();
    Fit();
  }
}

// ---- Port toolbar and the selection chain

void IOConfigWindow::InitToolbar() {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* panel = look.Find<wxPanel>(io_layout::kToolbarPanel);
  if (!look.Complete("InitToolbar") || !panel->GetSizer()) return;

  const IOConfigDescriptors& node = SelectedConfiguration();
  const std::vector<wxString> labels = IOPortToolLabels(&node, IsExpert());
  const int side = IOPortToolImageSize(frame_->GetSettings().toolbarBitmapSize);
  const wxBitmapBundle image = ResourceImages::GetBitmapBundle("bnc-port", {side, side}, false);
  if (!portToolbar_) {
    portToolbar_ = new wxAuiToolBar(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxAUI_TB_TEXT | wxAUI_TB_PLAIN_BACKGROUND);
    panel->GetSizer()->Add(portToolbar_, 0, wxEXPAND);
  }
  const wxString remembered = GetSelectedPortLabel();
  portToolbar_->ClearTools();
  for (const wxString& label : labels) {
    wxAuiToolBarItem* tool = portToolbar_->AddTool(wxID_ANY, label, image, wxBitmapBundle(),
                                                   wxITEM_RADIO, wxString(), wxString(), nullptr);
    if (label == kIOToolNoPorts) portToolbar_->EnableTool(tool->GetId(), false);
  }
  if (!remembered.empty()) {
    for (size_t i = 0; i < portToolbar_->GetToolCount(); ++i) {
      wxAuiToolBarItem* tool = portToolbar_->FindToolByIndex(static_cast<int>(i));
      if (tool->GetLabel() != remembered) continue;
      portToolbar_->ToggleTool(tool->GetId(), true);
      break;
    }
  }
  portToolbar_->Realize();
  panel->Layout();
  Layout();
}

void IOConfigWindow::OnNodeSelect(wxCommandEvent&) {
  const wxString remembered = GetSelectedPortLabel();
  InitToolbar();
  if (portToolbar_ && portToolbar_->GetToolCount() > 0) {
    wxAuiToolBarItem* checked = portToolbar_->FindToolByIndex(0);
    for (size_t i = 0; i < portToolbar_->GetToolCount(); ++i) {
      wxAuiToolBarItem* tool = portToolbar_->FindToolByIndex(static_cast<int>(i));
      if (tool->GetLabel() == remembered) {
        checked = tool;
        break;
      }
    }
    portToolbar_->ToggleTool(checked->GetId(), true);
    portToolbar_->Refresh();
  }
  wxCommandEvent select;
  OnIOPortSelect(select);
}

void IOConfigWindow::OnIOPortSelect(wxCommandEvent& event) {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* book = look.Find<wxSimplebook>(io_layout::kSpecificCommon);
  auto* noIO = look.Find<wxStaticText>(io_layout::kNoIOText);
  auto* apply = look.Find<wxButton>(io_layout::kApply);
  auto* store = look.Find<wxBitmapButton>(io_layout::kStore);
  auto* restore = look.Find<wxBitmapButton>(io_layout::kRestore);
  if (!look.Complete("OnIOPortSelect")) return;

  OnInfoBarHide(event);
  apply->Disable();
  store->Disable();
  restore->Disable();
  const wxString label = GetSelectedPortLabel();
  if (label.StartsWith("No")) {
    book->ChangeSelection(io_layout::kNoIOPageIndex);
    noIO->SetLabel(GetSelectedNodeID() == kIOWindowNoNode ? "No node selected"
                                                          : "No I/O ports detected.");
  } else if (label.StartsWith("Port")) {
    // A replay or a closed port takes no store or restore.
    store->Enable(portTakesRequests_);
    restore->Enable(portTakesRequests_);
    book->ChangeSelection(io_layout::kPortPageIndex);
    SelectActiveIOModePage();
  } else {
    apply->Enable();
    store->Enable(portTakesRequests_);
    restore->Enable(portTakesRequests_);
    book->ChangeSelection(io_layout::kCommonPageIndex);
    LoadIOCommon();
  }
}

void IOConfigWindow::SelectActiveIOModePage() {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* modes = look.Find<wxChoice>(io_layout::kModeChoice);
  auto* trigger = look.Find<wxRadioBox>(io_layout::kTriggerInOut);
  auto* sync = look.Find<wxRadioBox>(io_layout::kSyncInOut);
  if (!look.Complete("SelectActiveIOModePage")) return;

  const bool capabilitiesShown =
      modes->GetStringSelection().StartsWith(IOModeName(IOModePage::Capabilities));
  modes->Clear();
  const long ioID = IOPortIoID(GetSelectedPortLabel());
  const IOActiveMode active = GetIOActiveMode(SelectedConfiguration(), ioID);
  for (const wxString& mode : IOOfferedModes(SelectedCapabilities(), ioID, IsExpert()))
    modes->Append(mode);
  trigger->SetSelection(active.input ? 0 : 1);
  sync->SetSelection(active.input ? 0 : 1);
  wxCommandEvent load;
  OnTriggerInputOutput(load);
  OnSyncInputOutput(load);
  const wxString activeName = IOModeName(active.page);
  if (modes->SetStringSelection(activeName))
    modes->SetString(static_cast<unsigned>(modes->GetSelection()), activeName + kIOActiveSuffix);
  if (capabilitiesShown) modes->SetStringSelection(IOModeName(IOModePage::Capabilities));
  OnIOModeSelect(load);
}

void IOConfigWindow::OnIOModeSelect(wxCommandEvent& event) {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* modes = look.Find<wxChoice>(io_layout::kModeChoice);
  auto* book = look.Find<wxSimplebook>(io_layout::kModeBook);
  auto* apply = look.Find<wxButton>(io_layout::kApply);
  if (!look.Complete("OnIOModeSelect")) return;

  const wxString name = IOModeNameOf(modes->GetStringSelection());
  const std::optional<IOModePage> page = IOModePageOf(name);
  if (page) book->ChangeSelection(static_cast<size_t>(*page));
  if (!name.empty()) OnInfoBarHide(event);
  bool usable = false;
  if (page) {
    switch (*page) {
      case IOModePage::Disabled: usable = true; break;
      case IOModePage::Analog: usable = LoadIOModeAnalog(); break;
      case IOModePage::Trigger: usable = LoadIOModeTrigger(); break;
      case IOModePage::Sync: usable = LoadIOModeSync(); break;
      case IOModePage::Capabilities: usable = LoadCapabilities(); break;
    }
  }
  apply->Enable(usable);
}

void IOConfigWindow::OnTriggerInputOutput(wxCommandEvent&) {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* direction = look.Find<wxRadioBox>(io_layout::kTriggerInOut);
  auto* book = look.Find<wxSimplebook>(io_layout::kTriggerInOutBook);
  if (!look.Complete("OnTriggerInputOutput")) return;
  const int selection = direction->GetSelection();
  const bool usable = LoadIOModeTrigger();
  direction->SetSelection(selection);
  ApplyForShownMode(IOModePage::Trigger, usable);
  book->SetSelection(static_cast<size_t>(selection));
  if (wxWindow* shown = book->GetPage(static_cast<size_t>(selection))) shown->Layout();
}

void IOConfigWindow::OnSyncInputOutput(wxCommandEvent&) {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* direction = look.Find<wxRadioBox>(io_layout::kSyncInOut);
  auto* book = look.Find<wxSimplebook>(io_layout::kSyncInOutBook);
  if (!look.Complete("OnSyncInputOutput")) return;
  const int selection = direction->GetSelection();
  const bool usable = LoadIOModeSync();
  direction->SetSelection(selection);
  ApplyForShownMode(IOModePage::Sync, usable);
  book->SetSelection(static_cast<size_t>(selection));
  if (wxWindow* shown = book->GetPage(static_cast<size_t>(selection))) shown->Layout();
}

void IOConfigWindow::ApplyForShownMode(IOModePage page, bool usable) {
  // The direction changed on the shown page: Apply follows what the port
  // can do in the new one.
  auto* modes = FindLayoutControl<wxChoice>(this, io_layout::kModeChoice);
  auto* apply = FindLayoutControl<wxButton>(this, io_layout::kApply);
  if (modes && apply && IOModePageOf(IOModeNameOf(modes->GetStringSelection())) == page)
    apply->Enable(usable);
}

// ---- What the main window hands over

void IOConfigWindow::SerialUpdate(const wxString& port, bool open) {
  if (!open && !port.empty()) ioConfigurations_.erase(port);
  if (port != frame_->GetSelectedPort()) return;
  portTakesRequests_ = open && !port.empty() && !port.StartsWith(kIOWindowReplayPrefix);
  // Store and restore also need a port or the common page to be shown.
  const bool nodeShown = portTakesRequests_ && !GetSelectedPortLabel().StartsWith("No");
  if (auto* request = FindLayoutControl<wxBitmapButton>(this, io_layout::kRequest))
    request->Enable(portTakesRequests_);
  for (const XrcControl* control : {&io_layout::kStore, &io_layout::kRestore}) {
    if (auto* button = FindLayoutControl<wxBitmapButton>(this, *control)) button->Enable(nodeShown);
  }
  // The pages show the selected port's data: a node choice that kept its
  // selection would leave them showing what they showed before (another
  // port's node, or ports that went with the port's configurations).
  if (!UpdateNodeID(-1)) {
    wxCommandEvent select;
    OnNodeSelect(select);
  }
  UpdateOutputPorts(port, 0);
}

void IOConfigWindow::NodeUpdate(const wxString& port, int node, bool removed) {
  const bool selected = port == frame_->GetSelectedPort();
  if (selected && node >= 0 && removed) {
    RemoveNodeID(static_cast<uint32_t>(node));
  } else if (selected || node == -1) {
    UpdateNodeID(node);
  }
}

bool IOConfigWindow::UpdateNodeID(int node) {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* choice = look.Find<wxChoice>(io_layout::kNode);
  if (!look.Complete("UpdateNodeID")) return false;
  if (!frame_->UpdateNodeChoice(choice, nodeIDs_, node, wxString())) return false;
  wxCommandEvent select;
  OnNodeSelect(select);
  return true;
}

void IOConfigWindow::RemoveNodeID(uint32_t node) {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* choice = look.Find<wxChoice>(io_layout::kNode);
  if (!look.Complete("RemoveNodeID")) return;
  const auto port = ioConfigurations_.find(frame_->GetSelectedPort());
  if (port != ioConfigurations_.end()) port->second.erase(node);
  const auto it = std::find(nodeIDs_.begin(), nodeIDs_.end(), node);
  if (it == nodeIDs_.end()) return;
  const bool shown = GetSelectedNodeID() == node;
  choice->Delete(static_cast<unsigned>(it - nodeIDs_.begin()));
  nodeIDs_.erase(it);
  // The pages showed the node that went.
  if (shown) {
    wxCommandEvent select;
    OnNodeSelect(select);
  }
}

void IOConfigWindow::ConfigUpdate(const wxString& port, uint32_t node,
                                  std::shared_ptr<velmora::VelmoraConfig> config) {
  const velmora::VelmoraConfig received = config ? *config : velmora::VelmoraConfig();
  using velmora::AxisConfigDescriptorType;
  using velmora::ConfigType;
  if (node != 0) {
    if (received.HasConfig(ConfigType::OtherAxisConfig, kIOWindowSensorID,
                           AxisConfigDescriptorType::Configuration)) {
      if (const auto io = std::dynamic_pointer_cast<velmora::IOConfiguration>(
              received.GetOtherAxisConfig(kIOWindowSensorID).specificSensorSettings))
        ioConfigurations_[port][node] = io->ioConfigs;
    }
    if (received.HasConfig(ConfigType::OtherAxisConfig, kIOWindowSensorID,
                           AxisConfigDescriptorType::Capability)) {
      if (const auto io = std::dynamic_pointer_cast<velmora::IOCapability>(
              received.GetOtherAxisCapability(kIOWindowSensorID).specificSensorSettings))
        ioCapabilities_[port][node] = io->ioCapabilities;
    }
    UpdateOutputPorts(port, node);
  }
  // A node the choice newly selects has had its pages made already.
  if (!UpdateNodeID(static_cast<int>(node)) && GetSelectedNodeID() == node) {
    wxCommandEvent select;
    OnNodeSelect(select);
  }
}

void IOConfigWindow::UpdateOutputPorts(const wxString& port, uint32_t node) {
  if (port != frame_->GetSelectedPort()) return;
  const auto nodes = ioConfigurations_.find(port);
  if (nodes == ioConfigurations_.end()) return;
  for (const auto& [id, descriptors] : nodes->second) {
    if (node == 0 || id == node) frame_->AddOutputPorts(id, IOOutputPorts(descriptors));
  }
}

void IOConfigWindow::StoreConfigUpdate(const wxString& port, uint32_t node,
                                       const velmora::ServiceStoreConfigResponse& reply) {
  if (!IsShown() || !storePending_ || port != frame_->GetSelectedPort()) return;
  storeResults_.Add(frame_->GetNodeName(node, port, false), reply.result);
  storeMessageShown_ = true;
  ShowInfoMessage(storeResults_.Message(),
                  storeResults_.AnyFailed() ? wxICON_ERROR : wxICON_INFORMATION);
}

// ---- Buttons

void IOConfigWindow::OnButtonClose(wxCommandEvent&) { Show(false); }

void IOConfigWindow::OnButtonApply(wxCommandEvent&) {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* modes = look.Find<wxChoice>(io_layout::kModeChoice);
  if (!look.Complete("OnButtonApply")) return;
  const uint32_t node = GetSelectedNodeID();
  // The common page has no reader, and only a port a descriptor can address
  // is configured: a descriptor keeps 7 bits of its port on the wire.
  if (!CommandTarget(node)) return;

  std::shared_ptr<velmora::IOConfiguration> settings;
  switch (
      IOModePageOf(IOModeNameOf(modes->GetStringSelection())).value_or(IOModePage::Capabilities)) {
    case IOModePage::Disabled: settings = GetIOModeDisabled(); break;
    case IOModePage::Analog: settings = GetIOModeAnalog(); break;
    case IOModePage::Trigger: settings = GetIOModeTrigger(); break;
    case IOModePage::Sync: settings = GetIOModeSync(); break;
    case IOModePage::Capabilities: break;
  }
  if (!settings) return;
  const wxString port = frame_->GetSelectedPort();
  const wxString name = frame_->GetNodeName(node, port, false);
  if (Prompter::Ask(
          wxString::Format("Are you sure you want to send the I/O configuration to %s?", name),
          "Confirm", wxYES_NO) != wxYES)
    return;
  SensorConfigDialog* sensor = frame_->SensorDialog();
  if (sensor && sensor->SendIOConfiguration(port, node, settings)) {
    Post(3, "I/O Configuration sent successfully.");
  } else {
    Post(0, "Error sending I/O Configuration.");
  }
}

void IOConfigWindow::OnButtonRequest(wxCommandEvent&) {
  const uint32_t node = GetSelectedNodeID();
  if (SensorConfigDialog* sensor = frame_->SensorDialog()) {
    sensor->MarkIOCapabilityPending(node);
    sensor->SendConfig(frame_->GetSelectedPort(), IOWindowConfigRequest(false), node);
  }
}

void IOConfigWindow::OnButtonRestore(wxCommandEvent&) {
  const uint32_t node = GetSelectedNodeID();
  const wxString port = frame_->GetSelectedPort();
  const wxString question = "Are you sure you want to reset the I/O configuration of " +
                            frame_->GetNodeName(node, port, false) +
                            " to the factory-default settings?";
  if (Prompter::Ask(question, "Confirm", wxYES_NO) != wxYES) return;
  if (SensorConfigDialog* sensor = frame_->SensorDialog())
    sensor->SendConfig(port, IOWindowConfigRequest(true), node);
}

void IOConfigWindow::OnButtonStore(wxCommandEvent& event) {
  OnInfoBarHide(event);
  storeResults_.Clear();
  storePending_ = true;
  const uint32_t node = GetSelectedNodeID();
  const wxString port = frame_->GetSelectedPort();
  frame_->SendConfigStore(node, port);
  frame_->CancelStoreConfigTimer(port, node);
}

// ---- Output and input commands

std::optional<uint8_t> IOConfigWindow::CommandTarget(uint32_t node) {
  // Without a node the command would reach every node, and a label that is
  // no addressable port would give port 128 on the wire.
  const std::optional<uint8_t> port = IOAddressablePort(GetSelectedPortLabel());
  if (node == kIOWindowNoNode || !port) {
    Post(1, "No I/O port selected.");
    return std::nullopt;
  }
  return port;
}

void IOConfigWindow::OnCommandSet(wxCommandEvent& event) {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* command = look.Find<wxChoice>(io_layout::kOutputCommand);
  if (!look.Complete("OnCommandSet")) return;
  const uint32_t node = GetSelectedNodeID();
  const std::optional<uint8_t> ioID = CommandTarget(node);
  if (!ioID) return;

  if (event.GetId() == IOWindowId(io_layout::kOutputSetHigh)) {
    outputHigh_ = true;
  } else if (event.GetId() == IOWindowId(io_layout::kOutputSetLow)) {
    outputHigh_ = false;
  } else {
    outputHigh_ = !outputHigh_;
  }
  const wxString port = frame_->GetSelectedPort();
  const bool triggerOutput =
      IOPortHasMode(SelectedConfiguration(), *ioID, velmora::IOModeID::TriggerOutput);
  UpdateIOToggleButton(triggerOutput, outputHigh_);
  const int mode = command->GetSelection();
  if (mode == 2 || (mode <= 0 && triggerOutput)) {
    SetOutput(port, node, *ioID, outputHigh_);
  } else {
    WriteOutput(port, node, *ioID, outputHigh_);
  }
}

void IOConfigWindow::UpdateIOToggleButton(bool enabled, bool high) {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* toggle = look.Find<wxButton>(io_layout::kOutputToggle);
  if (!look.Complete("UpdateIOToggleButton")) return;
  toggle->Enable(enabled);
  toggle->SetLabel(IOToggleLabel(enabled, high));
  toggle->SetMinSize(wxDefaultSize);
  toggle->SetSize(toggle->GetBestSize());
  if (wxWindow* parent = toggle->GetParent()) parent->Layout();
}

void IOConfigWindow::UpdateIOToolbar() {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* shown = look.Find<wxCheckBox>(io_layout::kOutputToolbar);
  if (!look.Complete("UpdateIOToolbar")) return;
  shown->SetValue(frame_->GetSettings().toolbarShowIOButtons);
}

void IOConfigWindow::OnOutputToolbar(wxCommandEvent&) { frame_->ToggleToolbarIOButtons(); }

void IOConfigWindow::OnInputToolbar(wxCommandEvent&) {
  // The main toolbar has no input buttons: the box has nothing to show.
}

void IOConfigWindow::OnInputRead(wxCommandEvent&) {
  const uint32_t node = GetSelectedNodeID();
  if (const std::optional<uint8_t> ioID = CommandTarget(node))
    ReadInput(frame_->GetSelectedPort(), node, *ioID);
}

namespace {

// Sends one I/O command and reports the outcome: `sent` on success, the
// refusal at level 0 otherwise.
void SendIOWindowCommand(DialogFrame& frame, const wxString& port, uint32_t node,
                         std::shared_ptr<velmora::VelmoraCommand> request, const wxString& sent) {
  if (velmora::SendCommand(port.ToStdWstring(), velmora::VelmoraCommands(std::move(request)),
                           node)) {
    frame.AddStatusMessage(3, sent);
  } else {
    frame.AddStatusMessage(0, "Unable to send command to " + port + ".");
  }
}

}  // namespace

void IOConfigWindow::SetOutput(const wxString& port, uint32_t node, uint32_t ioPort, bool high) {
  const auto ioID = static_cast<uint8_t>(ioPort);
  SendIOWindowCommand(
      *frame_, port, node, std::make_shared<velmora::IOConfigTriggerOutputForceRequest>(ioID, high),
      wxString::Format("Setting Output of %s Port %u %s...", frame_->GetNodeName(node, port, false),
                       ioID + 1u, high ? "High" : "Low"));
}

void IOConfigWindow::WriteOutput(const wxString& port, uint32_t node, uint32_t ioPort, bool high) {
  const auto ioID = static_cast<uint8_t>(ioPort);
  SendIOWindowCommand(
      *frame_, port, node, std::make_shared<velmora::IOConfigOutputWriteRequest>(ioID, high),
      wxString::Format("Setting Output of %s Port %u %s...", frame_->GetNodeName(node, port, false),
                       ioID + 1u, high ? "High" : "Low"));
}

void IOConfigWindow::ReadInput(const wxString& port, uint32_t node, uint32_t ioPort) {
  const auto ioID = static_cast<uint8_t>(ioPort);
  SendIOWindowCommand(
      *frame_, port, node, std::make_shared<velmora::IOConfigInputReadRequest>(ioID),
      wxString::Format("Reading %s Port %u...", frame_->GetNodeName(node, port, false), ioID + 1u));
}

// The trigger and sync mode pages, loaded from what the node
// reported and read back for Apply.

namespace {

// A control the port cannot use: disabled, and hidden in default mode.
void IOModesGate(wxWindow* control, bool usable, bool expert) {
  control->Enable(usable);
  control->Show(expert || usable);
}

// A received value that the box's list lacks joins the list for good.
void IOModesSetCombo(wxComboBox* box, const wxString& text) {
  if (box->FindString(text, false) == wxNOT_FOUND) box->Append(text);
  box->SetValue(text);
}

void IOModesFill(wxChoice* choice, const IOChoiceItems& items) {
  choice->Clear();
  for (const wxString& item : items.items) choice->Append(item);
  choice->SetSelection(items.selection ? static_cast<int>(*items.selection) : wxNOT_FOUND);
}

// The input part of the trigger page or of the sync page's input.
struct IOModesInputControls {
  wxCheckBox* invert;
  wxCheckBox* fiftyOhm;
  wxCheckBox* lowEnable;
  wxComboBox* low;
  wxCheckBox* highEnable;
  wxComboBox* high;
};

void IOModesLoadInput(const IOModesInputControls& c, const velmora::IOModeDescriptorInput& input,
                      const velmora::IOCapabilityDescriptor& capability, bool expert) {
  IOModesGate(c.invert, capability.capInputPolarityInverse, expert);
  c.invert->SetValue(input.invertPolarity);
  IOModesGate(c.fiftyOhm, capability.capInput50imp, expert);
  c.fiftyOhm->SetValue(input.enable50OhmImp);
  IOModesGate(c.lowEnable, capability.capInputLowThreshold, expert);
  c.lowEnable->SetValue(input.setLowLevelThreshold);
  IOModesSetCombo(c.low, IOThresholdText(input.lowLevelThreshold));
  IOModesGate(c.low, capability.capInputLowThreshold, expert);
  IOModesGate(c.highEnable, capability.capInputHighThreshold, expert);
  c.highEnable->SetValue(input.setHighLevelThreshold);
  IOModesSetCombo(c.high, IOThresholdText(input.highLevelThreshold));
  IOModesGate(c.high, capability.capInputHighThreshold, expert);
}

IOInputValues IOModesReadInput(const IOModesInputControls& c) {
  return {c.invert->GetValue(),     c.fiftyOhm->GetValue(), c.lowEnable->GetValue(),
          c.highEnable->GetValue(), c.low->GetValue(),      c.high->GetValue()};
}

// The output part of the trigger page or of the sync page's output.
struct IOModesOutputControls {
  wxCheckBox* invert;
  wxCheckBox* fiftyOhm;
  wxChoice* voltage;
};

IOOutputValues IOModesReadOutput(const IOModesOutputControls& c) {
  return {c.invert->GetValue(), c.fiftyOhm->GetValue(), c.voltage->GetStringSelection()};
}

}  // namespace

bool IOConfigWindow::LoadIOModeTrigger() {
  auto* direction = FindLayoutControl<wxRadioBox>(this, io_layout::kTriggerInOut);
  return direction && direction->GetSelection() == 0 ? LoadIOModeTriggerInput()
                                                     : LoadIOModeTriggerOutput();
}

bool IOConfigWindow::LoadIOModeTriggerInput() {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  const IOModesInputControls input{look.Find<wxCheckBox>(io_layout::kInputInvertPolarity),
                                   look.Find<wxCheckBox>(io_layout::kInput50Ohm),
                                   look.Find<wxCheckBox>(io_layout::kInputLowEnable),
                                   look.Find<wxComboBox>(io_layout::kInputLow),
                                   look.Find<wxCheckBox>(io_layout::kInputHighEnable),
                                   look.Find<wxComboBox>(io_layout::kInputHigh)};
  auto* enable = look.Find<wxCheckBox>(io_layout::kInputTriggerEnable);
  auto* type = look.Find<wxChoice>(io_layout::kInputTriggerType);
  auto* startLog = look.Find<wxCheckBox>(io_layout::kInputStartLog);
  auto* stopLog = look.Find<wxCheckBox>(io_layout::kInputStopLog);
  auto* resetFrame = look.Find<wxCheckBox>(io_layout::kInputResetFrame);
  auto* timestamp = look.Find<wxCheckBox>(io_layout::kInputSendTimestamp);
  auto* holdOff = look.Find<wxComboBox>(io_layout::kInputHoldOff);
  auto* read = look.Find<wxButton>(io_layout::kInputRead);
  auto* setHigh = look.Find<wxButton>(io_layout::kOutputSetHigh);
  auto* setLow = look.Find<wxButton>(io_layout::kOutputSetLow);
  if (!look.Complete("LoadIOModeTriggerInput")) return false;

  const long ioID = IOPortIoID(GetSelectedPortLabel());
  const IOReceivedModes modes = GetIOReceivedModes(SelectedConfiguration(), ioID);
  const velmora::IOCapabilityDescriptor capability = IOPortCapability(SelectedCapabilities(), ioID);
  IOModesLoadInput(input, modes.input, capability, IsExpert());
  IOModesFill(
      type, IOTriggerInputTypeItems(capability, modes.hasTriggerInput
                                                    ? std::optional(modes.triggerInput.triggerType)
                                                    : std::nullopt));
  enable->SetValue(modes.hasTriggerInput);
  startLog->SetValue(modes.triggerInput.startLogging);
  stopLog->SetValue(modes.triggerInput.stopLogging);
  resetFrame->SetValue(modes.triggerInput.resetFrameCounter);
  timestamp->SetValue(modes.triggerInput.sendTimestampMessage);
  IOModesSetCombo(holdOff, IORealText(modes.triggerInput.holdOffTime));
  read->Enable();
  setHigh->Disable();
  setLow->Disable();
  wxCommandEvent none;
  OnTriggerInput(none);
  if (capability.capInput50imp || capability.capInputPolarityInverse ||
      capability.capInputHighThreshold || capability.capInputLowThreshold)
    return true;
  ShowInfoMessage(kIOModeNotSupported, wxICON_WARNING);
  return false;
}

bool IOConfigWindow::LoadIOModeTriggerOutput() {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  const IOModesOutputControls output{look.Find<wxCheckBox>(io_layout::kOutputInvertPolarity),
                                     look.Find<wxCheckBox>(io_layout::kOutput50Ohm),
                                     look.Find<wxChoice>(io_layout::kOutputVoltage)};
  auto* enable = look.Find<wxCheckBox>(io_layout::kOutputTriggerEnable);
  auto* type = look.Find<wxChoice>(io_layout::kOutputTriggerType);
  auto* startLog = look.Find<wxCheckBox>(io_layout::kOutputStartLog);
  auto* stopLog = look.Find<wxCheckBox>(io_layout::kOutputStopLog);
  auto* resetFrame = look.Find<wxCheckBox>(io_layout::kOutputResetFrame);
  auto* pulse = look.Find<wxComboBox>(io_layout::kOutputPulse);
  auto* resetStopLog = look.Find<wxCheckBox>(io_layout::kOutputResetStopLog);
  auto* resetGpio = look.Find<wxCheckBox>(io_layout::kOutputResetGpio);
  auto* read = look.Find<wxButton>(io_layout::kInputRead);
  auto* setHigh = look.Find<wxButton>(io_layout::kOutputSetHigh);
  auto* setLow = look.Find<wxButton>(io_layout::kOutputSetLow);
  if (!look.Complete("LoadIOModeTriggerOutput")) return false;

  UpdateIOToggleButton(false, false);
  const long ioID = IOPortIoID(GetSelectedPortLabel());
  const IOReceivedModes modes = GetIOReceivedModes(SelectedConfiguration(), ioID);
  const velmora::IOCapabilityDescriptor capability = IOPortCapability(SelectedCapabilities(), ioID);
  const bool expert = IsExpert();
  const bool anyHighImpedance = IOAnyVoltageRange(capability, false);
  const bool anyFiftyOhm = IOAnyVoltageRange(capability, true);
  IOModesGate(output.invert, capability.capOutputPolarityInverse, expert);
  output.invert->SetValue(modes.output.invertPolarity);
  IOModesGate(output.fiftyOhm, anyFiftyOhm, expert);
  output.fiftyOhm->SetValue(modes.output.enable50OhmImp);
  const IOChoiceItems voltages = IOVoltageItems(capability, modes.output);
  IOModesFill(output.voltage, voltages);
  IOModesGate(output.voltage, voltages.offered, expert);
  CheckVoltage(ioID, output.voltage->GetStringSelection(), modes.output.enable50OhmImp);
  IOModesFill(
      type, IOTriggerOutputTypeItems(
                capability, modes.hasTriggerOutput ? std::optional(modes.triggerOutput.triggerType)
                                                   : std::nullopt));
  enable->SetValue(modes.hasTriggerOutput);
  startLog->SetValue(modes.triggerOutput.startLogging);
  stopLog->SetValue(modes.triggerOutput.stopLogging);
  resetFrame->SetValue(modes.triggerOutput.resetFrameCounter);
  IOModesSetCombo(pulse, IORealText(modes.triggerOutput.pulseDuration));
  resetStopLog->SetValue(modes.triggerOutput.levelResetStopLogging);
  resetGpio->SetValue(modes.triggerOutput.levelResetGPIOReset);
  read->Disable();
  setHigh->Enable(modes.hasTriggerOutput);
  setLow->Enable(modes.hasTriggerOutput);
  wxCommandEvent none;
  OnTriggerOutput(none);
  if (capability.capOutputPolarityInverse || anyHighImpedance || anyFiftyOhm) return true;
  ShowInfoMessage(kIOModeNotSupported, wxICON_WARNING);
  return false;
}

bool IOConfigWindow::LoadIOModeSync() {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* direction = look.Find<wxRadioBox>(io_layout::kSyncInOut);
  auto* book = look.Find<wxSimplebook>(io_layout::kSyncInOutBook);
  const IOModesInputControls input{look.Find<wxCheckBox>(io_layout::kSyncInInvertPolarity),
                                   look.Find<wxCheckBox>(io_layout::kSyncIn50Ohm),
                                   look.Find<wxCheckBox>(io_layout::kSyncInLowEnable),
                                   look.Find<wxComboBox>(io_layout::kSyncInLow),
                                   look.Find<wxCheckBox>(io_layout::kSyncInHighEnable),
                                   look.Find<wxComboBox>(io_layout::kSyncInHigh)};
  auto* inFreq = look.Find<wxComboBox>(io_layout::kSyncInFreq);
  auto* inPhase = look.Find<wxComboBox>(io_layout::kSyncInPhase);
  const IOModesOutputControls output{look.Find<wxCheckBox>(io_layout::kSyncOutInvertPolarity),
                                     look.Find<wxCheckBox>(io_layout::kSyncOut50Ohm),
                                     look.Find<wxChoice>(io_layout::kSyncOutVoltage)};
  auto* outFreq = look.Find<wxComboBox>(io_layout::kSyncOutFreq);
  auto* outPhase = look.Find<wxComboBox>(io_layout::kSyncOutPhase);
  if (!look.Complete("LoadIOModeSync")) return false;

  const long ioID = IOPortIoID(GetSelectedPortLabel());
  const IOReceivedModes modes = GetIOReceivedModes(SelectedConfiguration(), ioID);
  const velmora::IOCapabilityDescriptor capability = IOPortCapability(SelectedCapabilities(), ioID);
  const bool expert = IsExpert();
  direction->SetSelection(modes.inputDirection ? 0 : 1);
  book->SetSelection(static_cast<size_t>(direction->GetSelection()));
  IOModesLoadInput(input, modes.input, capability, expert);
  const bool anyHighImpedance = IOAnyVoltageRange(capability, false);
  const bool anyFiftyOhm = IOAnyVoltageRange(capability, true);
  IOModesGate(output.invert, capability.capOutputPolarityInverse, expert);
  output.invert->SetValue(modes.output.invertPolarity);
  IOModesGate(output.fiftyOhm, anyFiftyOhm, expert);
  output.fiftyOhm->SetValue(modes.output.enable50OhmImp);
  const IOChoiceItems voltages = IOVoltageItems(capability, modes.output);
  IOModesFill(output.voltage, voltages);
  IOModesGate(output.voltage, voltages.offered, expert);
  CheckVoltage(ioID, output.voltage->GetStringSelection(), modes.output.enable50OhmImp);
  const wxString frequency = IORealText(modes.sync.syncFreq);
  const wxString phase = IORealText(modes.sync.phaseShift);
  for (auto [box, text, usable] : {std::tuple{inFreq, frequency, capability.capSyncInput},
                                   {outFreq, frequency, capability.capSyncOutput},
                                   {inPhase, phase, capability.capSyncInput},
                                   {outPhase, phase, capability.capSyncOutput}}) {
    IOModesSetCombo(box, text);
    IOModesGate(box, usable, expert);
  }
  if (capability.capSyncInput || (capability.capSyncOutput && (anyHighImpedance || anyFiftyOhm)))
    return true;
  ShowInfoMessage(kIOModeNotSupported, wxICON_WARNING);
  return false;
}

std::shared_ptr<velmora::IOConfiguration> IOConfigWindow::TakeReading(
    const IOPageReading& reading, const std::map<IOPageField, wxWindow*>& fields) {
  for (const IOFieldMark& mark : reading.marks) {
    const auto field = fields.find(mark.field);
    if (field == fields.end()) continue;
    field->second->SetBackgroundColour(mark.invalid ? wxColour(255, 0, 0) : wxNullColour);
    field->second->Refresh();
  }
  Refresh();
  if (!reading.errors.empty()) {
    ShowInfoMessage(reading.errors, wxICON_ERROR);
    return nullptr;
  }
  wxCommandEvent none;
  OnInfoBarHide(none);
  return reading.settings;
}

std::shared_ptr<velmora::IOConfiguration> IOConfigWindow::GetIOModeTrigger() {
  auto* direction = FindLayoutControl<wxRadioBox>(this, io_layout::kTriggerInOut);
  return direction && direction->GetSelection() == 0 ? GetIOModeTriggerInput()
                                                     : GetIOModeTriggerOutput();
}

std::shared_ptr<velmora::IOConfiguration> IOConfigWindow::GetIOModeTriggerInput() {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  const IOModesInputControls input{look.Find<wxCheckBox>(io_layout::kInputInvertPolarity),
                                   look.Find<wxCheckBox>(io_layout::kInput50Ohm),
                                   look.Find<wxCheckBox>(io_layout::kInputLowEnable),
                                   look.Find<wxComboBox>(io_layout::kInputLow),
                                   look.Find<wxCheckBox>(io_layout::kInputHighEnable),
                                   look.Find<wxComboBox>(io_layout::kInputHigh)};
  auto* enable = look.Find<wxCheckBox>(io_layout::kInputTriggerEnable);
  auto* type = look.Find<wxChoice>(io_layout::kInputTriggerType);
  auto* startLog = look.Find<wxCheckBox>(io_layout::kInputStartLog);
  auto* stopLog = look.Find<wxCheckBox>(io_layout::kInputStopLog);
  auto* resetFrame = look.Find<wxCheckBox>(io_layout::kInputResetFrame);
  auto* timestamp = look.Find<wxCheckBox>(io_layout::kInputSendTimestamp);
  auto* holdOff = look.Find<wxComboBox>(io_layout::kInputHoldOff);
  if (!look.Complete("GetIOModeTriggerInput")) return nullptr;
  const std::optional<uint8_t> ioID = IOAddressablePort(GetSelectedPortLabel());
  if (!ioID) return nullptr;

  IOTriggerInputValues page;
  page.input = IOModesReadInput(input);
  page.trigger = enable->GetValue();
  page.type = type->GetStringSelection();
  page.startLog = startLog->GetValue();
  page.stopLog = stopLog->GetValue();
  page.resetFrame = resetFrame->GetValue();
  page.sendTimestamp = timestamp->GetValue();
  page.holdOff = holdOff->GetValue();
  return TakeReading(ReadIOTriggerInput(*ioID, page), {{IOPageField::LowThreshold, input.low},
                                                       {IOPageField::HighThreshold, input.high},
                                                       {IOPageField::HoldOff, holdOff}});
}

std::shared_ptr<velmora::IOConfiguration> IOConfigWindow::GetIOModeTriggerOutput() {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  const IOModesOutputControls output{look.Find<wxCheckBox>(io_layout::kOutputInvertPolarity),
                                     look.Find<wxCheckBox>(io_layout::kOutput50Ohm),
                                     look.Find<wxChoice>(io_layout::kOutputVoltage)};
  auto* enable = look.Find<wxCheckBox>(io_layout::kOutputTriggerEnable);
  auto* type = look.Find<wxChoice>(io_layout::kOutputTriggerType);
  auto* startLog = look.Find<wxCheckBox>(io_layout::kOutputStartLog);
  auto* stopLog = look.Find<wxCheckBox>(io_layout::kOutputStopLog);
  auto* resetFrame = look.Find<wxCheckBox>(io_layout::kOutputResetFrame);
  auto* pulse = look.Find<wxComboBox>(io_layout::kOutputPulse);
  auto* resetStopLog = look.Find<wxCheckBox>(io_layout::kOutputResetStopLog);
  auto* resetGpio = look.Find<wxCheckBox>(io_layout::kOutputResetGpio);
  if (!look.Complete("GetIOModeTriggerOutput")) return nullptr;
  const std::optional<uint8_t> ioID = IOAddressablePort(GetSelectedPortLabel());
  if (!ioID) return nullptr;

  IOTriggerOutputValues page;
  page.output = IOModesReadOutput(output);
  CheckVoltage(*ioID, page.output.voltage, page.output.fiftyOhm);
  page.trigger = enable->GetValue();
  page.type = type->GetStringSelection();
  page.startLog = startLog->GetValue();
  page.stopLog = stopLog->GetValue();
  page.resetFrame = resetFrame->GetValue();
  page.pulse = pulse->GetValue();
  page.resetStopLog = resetStopLog->GetValue();
  page.resetGpio = resetGpio->GetValue();
  return TakeReading(ReadIOTriggerOutput(*ioID, page), {{IOPageField::Pulse, pulse}});
}

std::shared_ptr<velmora::IOConfiguration> IOConfigWindow::GetIOModeSync() {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* direction = look.Find<wxRadioBox>(io_layout::kSyncInOut);
  const IOModesInputControls input{look.Find<wxCheckBox>(io_layout::kSyncInInvertPolarity),
                                   look.Find<wxCheckBox>(io_layout::kSyncIn50Ohm),
                                   look.Find<wxCheckBox>(io_layout::kSyncInLowEnable),
                                   look.Find<wxComboBox>(io_layout::kSyncInLow),
                                   look.Find<wxCheckBox>(io_layout::kSyncInHighEnable),
                                   look.Find<wxComboBox>(io_layout::kSyncInHigh)};
  auto* inFreq = look.Find<wxComboBox>(io_layout::kSyncInFreq);
  auto* inPhase = look.Find<wxComboBox>(io_layout::kSyncInPhase);
  const IOModesOutputControls output{look.Find<wxCheckBox>(io_layout::kSyncOutInvertPolarity),
                                     look.Find<wxCheckBox>(io_layout::kSyncOut50Ohm),
                                     look.Find<wxChoice>(io_layout::kSyncOutVoltage)};
  auto* outFreq = look.Find<wxComboBox>(io_layout::kSyncOutFreq);
  auto* outPhase = look.Find<wxComboBox>(io_layout::kSyncOutPhase);
  if (!look.Complete("GetIOModeSync")) return nullptr;
  const std::optional<uint8_t> ioID = IOAddressablePort(GetSelectedPortLabel());
  if (!ioID) return nullptr;

  IOSyncValues page;
  page.input = direction->GetSelection() == 0;
  wxComboBox* frequency = page.input ? inFreq : outFreq;
  wxComboBox* phase = page.input ? inPhase : outPhase;
  if (page.input) {
    page.inputs = IOModesReadInput(input);
  } else {
    page.outputs = IOModesReadOutput(output);
    CheckVoltage(*ioID, page.outputs.voltage, page.outputs.fiftyOhm);
  }
  page.frequency = frequency->GetValue();
  page.phase = phase->GetValue();
  return TakeReading(ReadIOSync(*ioID, page, SelectedConfiguration()),
                     {{IOPageField::LowThreshold, input.low},
                      {IOPageField::HighThreshold, input.high},
                      {IOPageField::Frequency, frequency},
                      {IOPageField::Phase, phase}});
}

// The disabled and analog mode pages, and the display-only
// common and capabilities pages.

bool IOConfigWindow::LoadIOModeAnalog() {
  const velmora::IOCapabilityDescriptor capability =
      IOPortCapability(SelectedCapabilities(), IOPortIoID(GetSelectedPortLabel()));
  const bool usable = capability.capADC || capability.capDAC;
  if (!usable) ShowInfoMessage(kIOModeNotSupported, wxICON_WARNING);
  return usable;
}

std::shared_ptr<velmora::IOConfiguration> IOConfigWindow::GetIOModeDisabled() {
  const std::optional<uint8_t> ioID = IOAddressablePort(GetSelectedPortLabel());
  if (!ioID) return nullptr;
  auto settings = std::make_shared<velmora::IOConfiguration>();
  settings->ioConfigs.push_back(
      std::make_shared<velmora::IOConfigurationDescriptorSpecific>(*ioID));
  return settings;
}

std::shared_ptr<velmora::IOConfiguration> IOConfigWindow::GetIOModeAnalog() {
  // The analog page carries no settings: there is nothing to send.
  return nullptr;
}

bool IOConfigWindow::LoadIOCommon() {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* select6v6 = look.Find<wxCheckBox>(io_layout::kCommon5Over6v6);
  if (!look.Complete("LoadIOCommon")) return false;
  const auto sync = IOFirstGatewaySync(SelectedConfiguration());
  select6v6->SetValue(sync && sync->select6v6Over5v);
  return sync.has_value();
}

bool IOConfigWindow::LoadCapabilities() {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  std::vector<wxCheckBox*> boxes;
  for (const XrcControl& box : io_layout::kCapabilityBoxes)
    boxes.push_back(look.Find<wxCheckBox>(box));
  if (!look.Complete("LoadCapabilities")) return false;

  const long ioID = IOPortIoID(GetSelectedPortLabel());
  const IOCapabilityDescriptors& held = SelectedCapabilities();
  if (!IOHasPortCapability(held, ioID)) {
    // Asked for once per load, after this handler: the node's answer comes
    // back through ConfigUpdate.
    CallAfter([this, port = wxString(frame_->GetSelectedPort()), node = GetSelectedNodeID()] {
      if (SensorConfigDialog* sensor = frame_->SensorDialog())
        sensor->RequestIOCapability(port, node);
    });
  }
  const velmora::IOCapabilityDescriptor capability = IOPortCapability(held, ioID);
  const auto& flags = velmora::IOCapabilityDescriptor::Flags();
  for (size_t i = 0; i < flags.size(); ++i) boxes[i]->SetValue(capability.*(flags[i].member));
  return false;
}

// The output voltage choices and their warnings, and the
// trigger controls the port's capability enables.

void IOConfigWindow::CheckVoltage(long ioID, const wxString& voltage, bool is50Ohm) {
  const wxString warning = IOVoltageWarning(&SelectedConfiguration(), ioID, voltage, is50Ohm);
  if (!warning.empty()) {
    ShowInfoMessage(warning, wxICON_WARNING);
    return;
  }
  wxCommandEvent none;
  OnInfoBarHide(none);
}

void IOConfigWindow::UpdateVoltageChoice(bool is50Ohm, wxChoice* choice) {
  const long ioID = IOPortIoID(GetSelectedPortLabel());
  const velmora::IOCapabilityDescriptor capability = IOPortCapability(SelectedCapabilities(), ioID);
  const wxString remembered = choice->GetStringSelection();
  choice->Clear();
  for (const wxString& range : IOOfferedVoltageRanges(capability, is50Ohm)) choice->Append(range);
  choice->Enable(choice->GetCount() > 0);
  if (!choice->SetStringSelection(remembered) && choice->GetCount() > 0) choice->SetSelection(0);
  CheckVoltage(ioID, choice->GetStringSelection(), is50Ohm);
  if (is50Ohm) {
    ShowInfoMessage("This will double the effective output voltage.", wxICON_WARNING);
  } else {
    wxCommandEvent none;
    OnInfoBarHide(none);
  }
}

void IOConfigWindow::OnTriggerImpedanceEnable(wxCommandEvent&) {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* fiftyOhm = look.Find<wxCheckBox>(io_layout::kOutput50Ohm);
  auto* voltage = look.Find<wxChoice>(io_layout::kOutputVoltage);
  if (!look.Complete("OnTriggerImpedanceEnable")) return;
  UpdateVoltageChoice(fiftyOhm->GetValue(), voltage);
}

void IOConfigWindow::OnSyncImpedanceEnable(wxCommandEvent&) {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* fiftyOhm = look.Find<wxCheckBox>(io_layout::kSyncOut50Ohm);
  auto* voltage = look.Find<wxChoice>(io_layout::kSyncOutVoltage);
  if (!look.Complete("OnSyncImpedanceEnable")) return;
  UpdateVoltageChoice(fiftyOhm->GetValue(), voltage);
}

void IOConfigWindow::OnTriggerVoltageSelect(wxCommandEvent&) {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* fiftyOhm = look.Find<wxCheckBox>(io_layout::kOutput50Ohm);
  auto* voltage = look.Find<wxChoice>(io_layout::kOutputVoltage);
  if (!look.Complete("OnTriggerVoltageSelect")) return;
  CheckVoltage(IOPortIoID(GetSelectedPortLabel()), voltage->GetStringSelection(),
               fiftyOhm->GetValue());
}

void IOConfigWindow::OnSyncVoltageSelect(wxCommandEvent&) {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* fiftyOhm = look.Find<wxCheckBox>(io_layout::kSyncOut50Ohm);
  auto* voltage = look.Find<wxChoice>(io_layout::kSyncOutVoltage);
  if (!look.Complete("OnSyncVoltageSelect")) return;
  CheckVoltage(IOPortIoID(GetSelectedPortLabel()), voltage->GetStringSelection(),
               fiftyOhm->GetValue());
}

namespace {

// Enables each control as its rule says and, in default mode, shows it as
// the capability says; the page is laid out again for what it now shows.
void IOVoltageApplyView(const std::vector<std::pair<wxWindow*, std::pair<bool, bool>>>& controls,
                        bool expert) {
  for (const auto& [control, view] : controls) {
    control->Enable(view.first);
    if (!expert) control->Show(view.second);
  }
  if (!controls.empty() && controls.front().first->GetParent())
    controls.front().first->GetParent()->Layout();
}

}  // namespace

void IOConfigWindow::OnTriggerInput(wxCommandEvent&) {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* enable = look.Find<wxCheckBox>(io_layout::kInputTriggerEnable);
  auto* typeText = look.Find<wxStaticText>(io_layout::kInputTriggerTypeText);
  auto* type = look.Find<wxChoice>(io_layout::kInputTriggerType);
  auto* actionText = look.Find<wxStaticText>(io_layout::kInputActionText);
  auto* startLog = look.Find<wxCheckBox>(io_layout::kInputStartLog);
  auto* stopLog = look.Find<wxCheckBox>(io_layout::kInputStopLog);
  auto* resetFrame = look.Find<wxCheckBox>(io_layout::kInputResetFrame);
  auto* timestamp = look.Find<wxCheckBox>(io_layout::kInputSendTimestamp);
  auto* holdOffText = look.Find<wxStaticText>(io_layout::kInputHoldOffText);
  auto* holdOff = look.Find<wxComboBox>(io_layout::kInputHoldOff);
  if (!look.Complete("OnTriggerInput")) return;

  const IOTriggerInputView view = IOTriggerInputRules(
      IOPortCapability(SelectedCapabilities(), IOPortIoID(GetSelectedPortLabel())),
      enable->GetValue(), type->GetStringSelection());
  const auto& on = view.enabled;
  const auto& shown = view.shown;
  IOVoltageApplyView({{enable, {on.enable, shown.enable}},
                      {typeText, {on.type, shown.type}},
                      {type, {on.type, shown.type}},
                      {actionText, {on.actions, shown.actions}},
                      {startLog, {on.startLog, shown.startLog}},
                      {stopLog, {on.stopLog, shown.stopLog}},
                      {resetFrame, {on.resetFrame, shown.resetFrame}},
                      {timestamp, {on.sendTimestamp, shown.sendTimestamp}},
                      {holdOffText, {on.holdOff, shown.holdOff}},
                      {holdOff, {on.holdOff, shown.holdOff}}},
                     IsExpert());
}

void IOConfigWindow::OnTriggerOutput(wxCommandEvent&) {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* enable = look.Find<wxCheckBox>(io_layout::kOutputTriggerEnable);
  auto* typeText = look.Find<wxStaticText>(io_layout::kOutputTriggerTypeText);
  auto* type = look.Find<wxChoice>(io_layout::kOutputTriggerType);
  auto* actionText = look.Find<wxStaticText>(io_layout::kOutputActionText);
  auto* startLog = look.Find<wxCheckBox>(io_layout::kOutputStartLog);
  auto* stopLog = look.Find<wxCheckBox>(io_layout::kOutputStopLog);
  auto* resetFrame = look.Find<wxCheckBox>(io_layout::kOutputResetFrame);
  auto* pulseText = look.Find<wxStaticText>(io_layout::kOutputPulseText);
  auto* pulse = look.Find<wxComboBox>(io_layout::kOutputPulse);
  auto* resetText = look.Find<wxStaticText>(io_layout::kOutputResetText);
  auto* resetStopLog = look.Find<wxCheckBox>(io_layout::kOutputResetStopLog);
  auto* resetGpio = look.Find<wxCheckBox>(io_layout::kOutputResetGpio);
  if (!look.Complete("OnTriggerOutput")) return;

  const IOTriggerOutputView view = IOTriggerOutputRules(
      IOPortCapability(SelectedCapabilities(), IOPortIoID(GetSelectedPortLabel())),
      enable->GetValue(), type->GetStringSelection());
  const auto& on = view.enabled;
  const auto& shown = view.shown;
  IOVoltageApplyView({{enable, {on.enable, shown.enable}},
                      {typeText, {on.type, shown.type}},
                      {type, {on.type, shown.type}},
                      {actionText, {on.actions, shown.actions}},
                      {startLog, {on.startLog, shown.startLog}},
                      {stopLog, {on.stopLog, shown.stopLog}},
                      {resetFrame, {on.resetFrame, shown.resetFrame}},
                      {pulseText, {on.pulse, shown.pulse}},
                      {pulse, {on.pulse, shown.pulse}},
                      {resetText, {on.reset, shown.reset}},
                      {resetStopLog, {on.reset, shown.reset}},
                      {resetGpio, {on.reset, shown.reset}}},
                     IsExpert());
}
