/*
 * Implements the part shared by the sensor configuration dialogs: a checkable node list kept in
 * step with the selected port, an info bar, and the intake of arriving configurations.
 * ConfigUpdate merges each non-null set into the store first, then refreshes the node's row and,
 * where the node is on show, its page or tree from the merged state. UpdateNodeID does the list
 * work for port, node and configuration events alike. The derived dialogs are driven through
 * synthetic list and tree events that carry a refresh code. Follow-ups that must wait for the
 * current handling to finish are posted through the frame. The list and bar pointers stay null
 * until CreateNodeList and CreateInfoBar have run.
 */
#include "wx/SensorSettingsBase.h"

#include <wx/event.h>
#include <wx/imaglist.h>
#include <wx/infobar.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include "data/command/ServiceCommands.h"
#include "data/config/SensorSpecificSettings.h"
#include "data/config/TripleAxisConfig.h"
#include "dll/CalibrationSettings.h"
#include "dll/Velmora.h"
#include "dll/VelmoraLongOps.h"
#include "wx/ControlLookup.h"
#include "wx/DialogFit.h"
#include "wx/DialogInfoBar.h"
#include "wx/RaiseWindow.h"
#include "wx/TreeSelection.h"
#include "wx/VelmoraStudioFrames.h"
#include "wx/controls/wxCheckedListCtrl.h"
#include "wx/sensor/SensorConfigRules.h"

using velmora::ConfigType;
using velmora::VelmoraConfig;

namespace {

constexpr auto kConfiguration = velmora::AxisConfigDescriptorType::Configuration;
// Passed both as the new state and as the mask, so selection and keyboard focus move to the same
// row together.
constexpr long kSelectedAndFocused = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
constexpr int kNodeListWidthChars = 27;
constexpr int kNodeColumnWidthChars = 13;
constexpr uint32_t kGyroscopeSensorID = 1;
// The gyroscope mode whose temperature-compensation samples travel on a
// channel of their own.
constexpr uint32_t kGyroTemperatureDebugMode = 4;
constexpr uint32_t kIOSensorID = 1;
// Ports whose name starts with this get no "transmitting is disabled" message in ConfigUpdate.
const wxString kReplayPrefix = "log:";

// Depth first below `parent`: selects the first item with the label.
bool SensorConfigDialogSelectBelow(wxTreeCtrl& tree, const wxTreeItemId& parent,
                                   const wxString& label) {
  // The cookie holds the position within one level; each recursive call has its own, so walking a
  // subtree does not disturb the walk of its parent.
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = tree.GetFirstChild(parent, cookie); child.IsOk();
       child = tree.GetNextChild(parent, cookie)) {
    // An item is tested before its children, so a parent wins over a descendant with the same
    // label, and a descendant wins over a later sibling of its parent.
    if (tree.GetItemText(child) == label) {
      tree.SelectItem(child);
      return true;
    }
    if (tree.ItemHasChildren(child) && SensorConfigDialogSelectBelow(tree, child, label)) {
      return true;
    }
  }
  return false;
}

}  // namespace

SensorConfigDialog::SensorConfigDialog(VelmoraStudio* mainWindow)
    : SensorConfigDialog(mainWindow, nullptr) {}

// A null frame means the services come from the main window. The store is built from *frame_, so
// frame_ must stay declared before store_: members are initialised in declaration order, not in
// the order written here. SensorConfigMainFrame receives `this` while store_ does not exist yet.
SensorConfigDialog::SensorConfigDialog(VelmoraStudio* mainWindow,
                                       std::unique_ptr<SensorConfigFrame> frame)
    : mainWindow_(mainWindow),
      frame_(frame ? std::move(frame) : std::make_unique<SensorConfigMainFrame>(mainWindow, this)),
      store_(*frame_) {}

// Defined here because the header only forward-declares SensorConfigFrame, and the unique_ptr
// needs the complete type to delete it.
SensorConfigDialog::~SensorConfigDialog() = default;

// Builds a new lookup for each call. Its report callback captures `this`, so the returned object
// must not outlive the dialog.
ControlLookup SensorConfigDialog::Lookup() {
  return ControlLookup(this, "SensorConfig", [this](int level, const wxString& text) {
    Frame().AddStatusMessage(level, text);
  });
}

void SensorConfigDialog::ClearSensorTree(const XrcControl& treeControl) {
  ControlLookup look = Lookup();
  auto* tree = look.Find<wxTreeCtrl>(treeControl);
  if (!look.Complete("ClearSensorTree")) return;
  // Deleting items can raise selection events whose handlers come back here; the flag turns such a
  // nested call into a no-op instead of a second deletion within the first.
  if (clearingTree_) return;
  clearingTree_ = true;
  const wxTreeItemId root = tree->GetRootItem();
  if (root.IsOk() && tree->ItemHasChildren(root)) tree->DeleteChildren(root);
  clearingTree_ = false;
}

void SensorConfigDialog::CreateInfoBar(wxWindow* placeholder) {
  infoBar_ = new wxInfoBarGeneric(this);
  // "Hide" takes the place of the bar's own close button, which a bar with
  // buttons of its own does not show.
  infoBar_->AddButton(kHideButtonId, "Hide");
  // A click reaches the bar before the dialog. OnInfoBarHide does not skip the event, so the bar's
  // own button handling does not run and the handler has to dismiss the bar itself.
  infoBar_->Bind(wxEVT_BUTTON, &SensorConfigDialog::OnInfoBarHide, this, kHideButtonId);
  infoBar_->SetShowHideEffects(wxSHOW_EFFECT_NONE, wxSHOW_EFFECT_NONE);
  // Replace looks only at direct items of the top sizer and leaves the replaced window alive, so
  // the placeholder is destroyed here, and only after the swap succeeded.
  if (wxSizer* top = GetSizer(); top && placeholder && top->Replace(placeholder, infoBar_)) {
    placeholder->Destroy();
  }
}

void SensorConfigDialog::CreateNodeList(wxWindow* panel, wxWindow* placeholder) {
  // Widths are counted in characters so that they follow the dialog's font: at 7 pixels a
  // character the list is 27 * 7 = 189 pixels wide and the NodeID column 13 * 7 = 91.
  const int charWidth = GetCharWidth();
  nodeList_ = new wxCheckedListCtrl(panel, wxID_ANY, wxDefaultPosition,
                                    wxSize(kNodeListWidthChars * charWidth, -1), 0,
                                    wxDefaultValidator, "listCtrl");
  // Without a placeholder, or with one outside any sizer, the list is still created but no sizer
  // lays it out.
  if (wxSizer* sizer = placeholder ? placeholder->GetContainingSizer() : nullptr) {
    sizer->Add(nodeList_, 1, wxEXPAND | wxALL, wxSizerFlags::GetDefaultBorder());
  }
  int imageWidth = 0;
  int imageHeight = 0;
  // The check column is twice as wide as the first small image, 32 pixels for a 16 pixel image.
  // Without an image list the width stays 0.
  if (wxImageList* images = nodeList_->GetImageList(wxIMAGE_LIST_SMALL)) {
    images->GetSize(0, imageWidth, imageHeight);
  }
  nodeList_->InsertCheckColumn(wxString(), 2 * imageWidth);
  nodeList_->InsertColumn(1, "NodeID", kNodeColumnWidthChars * charWidth);
  nodeList_->SetSortColumn(1);
}

// ---- Node list

bool SensorConfigDialog::GetSelectedNode(uint32_t& node) const {
  // Starting at -1 makes the search begin with the first row, so the topmost selected row is
  // returned if there are several.
  const long item =
      nodeList_ ? nodeList_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) : -1;
  if (item == -1) {
    // `node` is written on this path too, so a caller that ignores the result holds the all-nodes
    // value rather than an old node ID.
    node = SensorConfigStore::kAllNodes;
    return false;
  }
  node = nodeList_->GetItemID(item);
  return true;
}

std::vector<uint32_t> SensorConfigDialog::GetCheckedNodes() {
  std::vector<uint32_t> checked;
  if (!nodeList_) return checked;
  for (long item = 0; item < nodeList_->GetItemCount(); ++item) {
    if (nodeList_->IsChecked(item)) checked.push_back(nodeList_->GetItemID(item));
  }
  // The gateway question is put to the selected port, because that is the port whose nodes the
  // rows stand for.
  const wxString port = frame_->GetSelectedPort();
  return OrderCheckedNodes(
      checked, [&](uint32_t node) { return frame_->GetDeviceInfo(port, node).IsGateway(); });
}

bool SensorConfigDialog::SelectNode(uint32_t node) {
  const long item = FindNodeItem(node);
  if (item == -1) return false;
  {
    // The generic list reports a focus the program sets as a user's, which
    // would refresh the node once more before the rebuild below.
    wxEventBlocker blocker(nodeList_, wxEVT_LIST_ITEM_FOCUSED);
    nodeList_->SetItemState(item, kSelectedAndFocused, kSelectedAndFocused);
  }
  // Clearing all the marks first leaves this node as the only checked one, so GetCheckedNodes then
  // returns just this node.
  nodeList_->CheckAll(false);
  nodeList_->Check(item, true);
  // The handler is called directly, not queued, so it has run when SelectNode returns;
  // ApplyCalibrationTo relies on this when it searches the tree next.
  SimulateNodeListClick(kRefreshRebuild);
  return true;
}

// Works in three steps: save the check marks, change the rows, then make sure a row is selected
// and sort. The first and last steps run for every value of `node`, including 0xffff, which
// changes no row in between.
void SensorConfigDialog::UpdateNodeID(int32_t node, bool requestAll) {
  if (!nodeList_) return;
  const wxString port = frame_->GetSelectedPort();
  // A reference into the store, so the loop below writes the marks straight to the port's record.
  // This must come before DeleteAllItems, after which the rows can no longer be asked.
  auto& checks = store_.CheckStates(port);
  for (long item = 0; item < nodeList_->GetItemCount(); ++item) {
    checks[nodeList_->GetItemID(item)] = nodeList_->IsChecked(item);
  }
  // A node without a remembered mark counts as checked. With only node 3 stored as false, node 3
  // comes back unchecked and a new node 8 starts checked.
  const auto checkedOf = [&checks](uint32_t id) {
    const auto it = checks.find(id);
    return it == checks.end() || it->second;
  };
  if (node == -1) {
    // A row being made is no user's choice: its focus notice would reach the
    // derived dialog before the row names its node.
    wxEventBlocker relisting(nodeList_, wxEVT_LIST_ITEM_FOCUSED);
    nodeList_->DeleteAllItems();
    for (uint32_t id : frame_->GetNodeIDs(port)) {
      const long item = nodeList_->InsertItem(nodeList_->GetItemCount(), wxString());
      nodeList_->Check(item, checkedOf(id));
      FillNodeItem(item, id, port);
    }
    if (requestAll) {
      // Posted so that the requests go out once the list has been filled, sorted and given a
      // selection.
      frame_->Post([this] {
        wxCommandEvent event(wxEVT_BUTTON);
        event.SetInt(static_cast<int>(SensorConfigStore::kAllNodes));
        OnButtonGetAll(event);
      });
    }
  } else if (static_cast<uint32_t>(node) != SensorConfigStore::kAllNodes) {
    const auto id = static_cast<uint32_t>(node);
    long item = FindNodeItem(id);
    if (item == -1) {
      wxEventBlocker adding(nodeList_, wxEVT_LIST_ITEM_FOCUSED);
      item = nodeList_->InsertItem(nodeList_->GetItemCount(), wxString());
      nodeList_->Check(item, checkedOf(id));
      // A node new to the list has its received entry replaced by the configuration the library
      // holds for it; a node already listed keeps the entry it has.
      store_.Received(port)[id] = velmora::GetConfiguration(port.ToStdWstring(), id);
    }
    FillNodeItem(item, id, port);
  }
  // The generic list reports a focus before it selects the row, and reports
  // the focus it drops when it sorts while no row is selected: a derived
  // dialog would take either for a choice of no node and show nothing. The
  // list's own changes are held back; a row the list chose itself is told
  // as a user's choice once it is selected and in place.
  bool chosen = false;
  {
    wxEventBlocker listChanges(nodeList_, wxEVT_LIST_ITEM_FOCUSED);
    const long count = nodeList_->GetItemCount();
    // After a relist no row is selected, so this applies whenever there are nodes. The row taken
    // is the last before sorting: for nodes inserted as 1, 2, 9 it is node 9, wherever the sort
    // then puts it.
    chosen = count > 0 && nodeList_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) == -1;
    if (chosen) nodeList_->SetItemState(count - 1, kSelectedAndFocused, kSelectedAndFocused);
    // The sort drops the selection: the selected node's row is selected again.
    uint32_t selected = 0;
    // The node ID is kept rather than the row index, because sorting may move the node to another
    // row.
    const bool hasSelection = GetSelectedNode(selected);
    nodeList_->Resort();
    if (hasSelection) {
      const long item = FindNodeItem(selected);
      if (item != -1) nodeList_->SetItemState(item, kSelectedAndFocused, kSelectedAndFocused);
    }
  }
  if (chosen) SimulateNodeListClick(0);
}

// The store is cleared even when the node has no row. FindNodeItem also returns -1 when there is
// no list, so the pointer needs no check of its own here.
void SensorConfigDialog::RemoveNodeID(uint32_t node) {
  store_.RemoveNode(frame_->GetSelectedPort(), node);
  const long item = FindNodeItem(node);
  if (item != -1) nodeList_->DeleteItem(item);
}

// On the selected port, node 5 with `removed` drops its row, node 5 without it adds or refreshes
// the row, and -1 relists, where `removed` serves as the request for all configurations. Events of
// other ports are ignored, except that a relist goes through while no port is selected.
void SensorConfigDialog::NodeUpdate(const wxString& port, int node, bool removed) {
  const wxString selected = frame_->GetSelectedPort();
  if (port == selected) {
    if (node >= 0 && removed) {
      RemoveNodeID(static_cast<uint32_t>(node));
    } else {
      UpdateNodeID(node, removed);
    }
  } else if (selected.empty() && node == -1) {
    UpdateNodeID(-1, removed);
  }
}

void SensorConfigDialog::CloseDialog() {
  if (nodeList_) {
    auto& checks = store_.CheckStates(frame_->GetSelectedPort());
    for (long item = 0; item < nodeList_->GetItemCount(); ++item) {
      checks[nodeList_->GetItemID(item)] = nodeList_->IsChecked(item);
    }
  }
  // Carries the "Hide" ID so that OnInfoBarHide passes its guard and clears a kept message as
  // well; otherwise the message would still be up at the next show.
  wxCommandEvent hide(wxEVT_BUTTON, kHideButtonId);
  OnInfoBarHide(hide);
  Hide();
}

// Calls the derived handler at once. The event names no row, so the handler has to read the
// selection from the list itself.
void SensorConfigDialog::SimulateNodeListClick(int code) {
  wxListEvent event;
  event.SetInt(code);
  OnNodeListClicked(event);
}

// As with the list click, the call is immediate and the event holds no valid item; the tree's
// current selection is what counts.
void SensorConfigDialog::SimulateTreeSelect(int code) {
  wxTreeEvent event;
  event.SetInt(code);
  OnTreeSelect(event);
}

long SensorConfigDialog::FindNodeItem(uint32_t node) const {
  if (!nodeList_) return -1;
  for (long item = 0; item < nodeList_->GetItemCount(); ++item) {
    if (nodeList_->GetItemID(item) == node) return item;
  }
  return -1;
}

// Sets key and name anew on each call, which is how a changed name or gateway flag reaches an
// existing row. The key takes only the low 16 bits of the node ID.
void SensorConfigDialog::FillNodeItem(long item, uint32_t node, const wxString& port) {
  const velmora::DeviceInfo device = frame_->GetDeviceInfo(port, node);
  nodeList_->SetItemKey(item, static_cast<uint16_t>(node), device.GetNodeID(), device.IsGateway());
  nodeList_->SetItem(item, 1, frame_->GetNodeName(node, port, true));
}

// ---- Info bar and controls

void SensorConfigDialog::ShowInfoMessage(const wxString& text, int flags) {
  // An empty optional means there is nothing to show; a message already on the bar then stays as
  // it is.
  const auto shown = InfoMessageText(text);
  if (!shown || !infoBar_) return;
  infoBar_->ShowMessage(*shown, flags);
  infoBar_->Layout();
  // The bar takes up room in the layout, so the dialog is fitted again after each message and
  // again when the bar is dismissed.
  FitToContent();
}

void SensorConfigDialog::OnInfoBarHide(wxCommandEvent& event) {
  // With a kept message up, an event with ID 0 returns here and changes nothing, while one with
  // kHideButtonId goes on to clear it.
  if (event.GetId() != kHideButtonId && (keepMessage_ || applyMessage_)) return;
  // The message state is reset even if the bar is not showing, so texts collected for an earlier
  // store request cannot turn up in a later one.
  keepMessage_ = false;
  applyMessage_ = false;
  storeSuccessText_.clear();
  storeFailureText_.clear();
  storeRequest_ = false;
  // The flag records whether the extra button is on the bar, so it is removed once and only if it
  // was added.
  if (extraButton_) {
    if (infoBar_) infoBar_->RemoveButton(kDontShowAgainId);
    extraButton_ = false;
  }
  if (infoBar_ && infoBar_->IsShown()) {
    infoBar_->Dismiss();
    FitToContent();
  }
}

void SensorConfigDialog::FitToContent() {
  if (GetSizer()) FitWithinScreen(this);
}

void SensorConfigDialog::HideControl(const wxString& name, bool hide) {
  // A name the layout does not contain is passed over silently, unlike in SetTooltip, which
  // reports it.
  if (wxWindow* control = FindWindow(wxXmlResource::GetXRCID(name))) control->Show(!hide);
}

void SensorConfigDialog::SetTooltip(const wxString& name, const wxString& text) {
  wxWindow* control = FindWindow(wxXmlResource::GetXRCID(name));
  if (!control) {
    frame_->AddStatusMessage(4, "SensorConfig: SetTooltip " + name + " is nullptr!");
    return;
  }
  control->SetToolTip(text);
}

bool SensorConfigDialog::SelectInTree(wxTreeCtrl* tree, const wxString& label) {
  if (!tree) {
    frame_->AddStatusMessage(4, MissingControlText("SensorConfig", "SelectInTree"));
    return false;
  }
  const wxTreeItemId root = tree->GetRootItem();
  return root.IsOk() && SensorConfigDialogSelectBelow(*tree, root, label);
}

// ---- Reception

void SensorConfigDialog::SerialUpdate(const wxString& port, bool open, bool refresh, bool) {
  // The store learns of the port change first, because the list update below reads check marks and
  // configurations from it.
  store_.PortUpdate(port, open);
  if (refresh) {
    UpdateNodeID(-1, false);
    // The list shows the selected port only: another port's nodes have no
    // place in it.
    if (port == frame_->GetSelectedPort()) {
      std::vector<uint32_t> nodes;
      // The IDs are copied out first: UpdateNodeID can write to this same map and call into the
      // derived dialog, so it must not run while the map is being iterated.
      for (const auto& [node, config] : store_.Received(port)) nodes.push_back(node);
      for (uint32_t node : nodes) UpdateNodeID(static_cast<int32_t>(node), false);
    }
  }
  // Posted even without a refresh, so the rebuild runs after the derived SerialUpdate, which calls
  // this part first, has finished its own work.
  frame_->Post([this] { SimulateNodeListClick(kRefreshRebuild); });
}

void SensorConfigDialog::ConfigUpdate(const wxString& port, uint32_t node,
                                      std::shared_ptr<VelmoraConfig> config) {
  if (!config) return;
  const VelmoraConfig& received = *config;
  // The merge comes before everything else: the steps below read the merged configuration from the
  // store, and `change` tells them whether the set brought anything new.
  const ConfigChange change = store_.Merge(port, node, received);

  if (received.HasConfig(ConfigType::TripleAxisConfig, kGyroscopeSensorID, kConfiguration)) {
    const auto& gyroscope = received.GetTripleAxisConfig(kGyroscopeSensorID);
    // The cast yields null when the settings are absent or of another kind. That case is handled
    // like any other mode, so the custom channel is removed and does not linger after the node
    // leaves the temperature mode.
    const auto settings =
        std::dynamic_pointer_cast<velmora::GyroSpecificSettings>(gyroscope.specificSensorSettings);
    // The node is looked up on the port the set came from: the same node ID
    // on the selected port may be another device.
    if (settings && settings->gSensorMode == kGyroTemperatureDebugMode) {
      AddCustomChannel(node, gyroscope.samplingChannel, gyroscope.GetChannel().second, port);
    } else {
      RemoveCustomChannel(node, gyroscope.samplingChannel, port);
    }
  }

  if (received.HasConfig(ConfigType::OtherAxisConfig, kIOSensorID, kConfiguration) ||
      received.HasConfig(ConfigType::OtherAxisConfig, kIOSensorID,
                         velmora::AxisConfigDescriptorType::Capability)) {
    SensorConfigFrame* frame = frame_.get();
    // The lambda holds its own shared pointer to the set, which keeps it alive until the posted
    // call runs.
    frame_->Post([frame, port, node, config] { frame->IOConfigUpdate(port, node, config); });
    if (store_.TakeIOCapabilityPending(node)) {
      // Posted behind the update above, so the request is not sent from within the handling of
      // this set.
      frame_->Post([this, port, node] { RequestIOCapability(port, node); });
    }
  }

  // Stops at the first type that the set contains and the selected tree item shows; one match is
  // enough to call for a page refresh.
  bool selected = false;
  for (uint32_t t = 0; t < velmora::kConfigTypeCount && !selected; ++t) {
    const auto type = static_cast<ConfigType>(t);
    selected = received.HasConfig(type) && IsConfigSelected(type);
  }
  store_.UpdateAvailableGraphTypes(port);

  if (port == frame_->GetSelectedPort()) {
    frame_->RemoveFFTNode(node);
    UpdateNodeID(static_cast<int32_t>(node), false);
    uint32_t listed = 0;
    // Page and tree are touched only while the dialog is visible and the sending node is the
    // selected one; otherwise only its row is refreshed.
    if (IsShown() && GetSelectedNode(listed) && listed == node) {
      // If the set concerns the page on show, that page is rebuilt later through a posted tree
      // event. Otherwise the node's sensors are added to the tree, from the merged configuration
      // and not from the arriving set, and only when the merge reported no overlap.
      if (selected) {
        frame_->Post([this] { SimulateTreeSelect(kRefreshRebuild); });
      } else if (!change.overlap) {
        AddSensorsToTree(store_.Current(port)[node], node);
      }
    }
    if (!change.unchanged && (received.HasConfig(ConfigType::RadioConfig) ||
                              received.HasConfig(ConfigType::GlobalSamplingConfig))) {
      frame_->UpdatePlotBufferSize();
    }
  }
  if (change.transmitOff && !port.StartsWith(kReplayPrefix)) {
    frame_->AddStatusMessage(1, wxString::Format("Transmitting data is disabled for %s.",
                                                 frame_->GetNodeName(node, port, false)));
  }
  // Outside the selected-port block, so orientation follows nodes on every port; a set that
  // changed nothing does not trigger it.
  if (!change.unchanged && change.orientationRelevant && velmora::OrientationIsEnabled()) {
    velmora::OrientationUpdate(port.ToStdWstring(), node);
  }
}

// ---- Sending and queries

bool SensorConfigDialog::SendConfig(const wxString& port, const VelmoraConfig& config,
                                    uint32_t node) {
  return store_.SendConfig(port, config, node);
}

bool SensorConfigDialog::SendIOConfiguration(const wxString& port, uint32_t node,
                                             std::shared_ptr<velmora::IOConfiguration> settings) {
  return store_.SendIOConfiguration(port, node, std::move(settings));
}

void SensorConfigDialog::RequestIOCapability(const wxString& port, uint32_t node) {
  store_.RequestIOCapability(port, node);
}

void SensorConfigDialog::MarkIOCapabilityPending(uint32_t node) {
  store_.MarkIOCapabilityPending(node);
}

bool SensorConfigDialog::ApplyAccelCalibration(const wxString& port, uint32_t node,
                                               const velmora::CalibrationResults& results) {
  return ApplyCalibrationTo(velmora::CalibrationSensor::Accelerometer, port, node, results);
}

bool SensorConfigDialog::ApplyCompassCalibration(const wxString& port, uint32_t node,
                                                 const velmora::CalibrationResults& results) {
  return ApplyCalibrationTo(velmora::CalibrationSensor::Compass, port, node, results);
}

bool SensorConfigDialog::ApplyGyroCalibration(const wxString& port, uint32_t node,
                                              const velmora::CalibrationResults& results) {
  return ApplyCalibrationTo(velmora::CalibrationSensor::Gyroscope, port, node, results);
}

// Returns false early when the port has no configuration for the node or that configuration has no
// record for the sensor; nothing is selected or posted then, though the dialog has already been
// raised.
bool SensorConfigDialog::ApplyCalibrationTo(velmora::CalibrationSensor sensor, const wxString& port,
                                            uint32_t node,
                                            const velmora::CalibrationResults& results) {
  RaiseWindow(this);
  auto& current = store_.Current(port);
  // Uses find rather than the index operator, which would add an empty configuration for an
  // unknown node.
  const auto known = current.find(node);
  if (known == current.end()) return false;
  const auto record = SensorConfigStore::FindCalibrationRecord(sensor, known->second);
  if (!record) return false;
  // A node that cannot be selected is only reported; the tree search and the posted call still
  // follow.
  if (!SelectNode(node)) {
    frame_->AddStatusMessage(
        1, wxString::Format("Unable to select %s.", frame_->GetNodeName(node, port, false)));
  }
  const bool found = SelectInTree(wxString(record->treeLabel));
  // After the node list click and the tree selection have been handled.
  frame_->Post([this, type = record->type, sensorID = record->sensorID, port, node, results] {
    ApplyCalibration(type, sensorID, port, node, results);
  });
  return found;
}

// ---- Labels (custom channels: SensorConfigDialogChannels.cpp)

wxString SensorConfigDialog::GetSensorLabel(const VelmoraConfig& config, uint32_t channelNumber,
                                            const velmora::Channel& channel) {
  // The leading :: picks the free function; without it the name would resolve to this member and
  // the call would recurse. The wrappers below need it for the same reason.
  return ::GetSensorLabel(config, channelNumber, channel);
}

wxString SensorConfigDialog::GetChipName(ConfigType type, int sensorID, int subtype) {
  return ::GetChipName(type, sensorID, subtype);
}

PowerManagementLabels SensorConfigDialog::GetPowerManagementLabels(
    int kind, const std::set<uint8_t>& instances) {
  return ::GetPowerManagementLabels(kind, instances);
}

PowerManagementSelection SensorConfigDialog::GetPowerManagementSelection(wxTreeCtrl* tree) {
  // A null tree gives a default-constructed selection, so callers need not check for the control
  // first.
  return tree ? ::GetPowerManagementSelection(*tree) : PowerManagementSelection{};
}

std::shared_ptr<velmora::ZuvoDAQChannelConfig> SensorConfigDialog::GetZuvoChannelConfig(
    std::vector<std::shared_ptr<velmora::ZuvoDAQChannelConfig>>& items, int kind) {
  return ::GetZuvoChannelConfig(items, kind);
}

void SensorConfigDialog::ConfigurationStored(const wxString& port, uint32_t node,
                                             const velmora::ServiceStoreConfigResponse& reply) {
  // Only the result flag is passed on; the derived dialog decides what to show for it.
  StoreConfigUpdate(port, node, reply.result);
}
