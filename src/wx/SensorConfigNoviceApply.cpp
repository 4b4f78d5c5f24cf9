// The default-mode dialog's applying, restoring and storing: the dispatch of
// the shown page to the checked nodes, the buttons that send, restore and
// store, and the slots through which the nodes' answers settle the marks.

#include <wx/button.h>
#include <wx/event.h>
#include <wx/infobar.h>
#include <wx/msgdlg.h>
#include <wx/treectrl.h>

#include <array>
#include <utility>

#include "data/ServiceMessage.h"
#include "data/VelmoraConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "dll/DebugLog.h"
#include "wx/ControlLookup.h"
#include "wx/LayoutLookup.h"
#include "wx/NodeInfo.h"
#include "wx/Prompter.h"
#include "wx/SensorSettingsDialog.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/novice/NoviceLayout.h"
#include "wx/sensor/GlobalSamplingRules.h"
#include "wx/sensor/SensorConfigFrame.h"

using velmora::AbstractConfig;
using velmora::ConfigType;
using velmora::VelmoraConfig;
namespace novice_layout = sensor_config_novice_layout;

namespace {

// A port name with this prefix stands for a replay rather than a connected device.
// UpdateModifiedConfig leaves such a port alone, and SerialUpdate keeps its send buttons disabled
// and cuts the prefix off in the title.
const wxString kApplyReplayPrefix = "log:";
const wxString kApplyConfirmCaption = "Confirm";
const wxString kApplyStoreHint =
    "To store these settings permanently on the node(s), press the save-button on the left.\n"
    "Otherwise, the settings are lost once the node is powered off.";
// Starting value for the variables that GetSelectedNode fills. UpdateModifiedConfig looks it up in
// the current sets even when no node is selected, so it should not match a real node.
constexpr uint32_t kApplyNoNode = 0xffff;
// Both reply types count only within the Device group, which OnCommandUpdate checks before it
// compares them.
constexpr uint8_t kApplyVersionReply = 3;
constexpr uint8_t kApplySerialReply = 2;

using Getter = SensorConfigNoviceDialog::PageGetter;

// One row per page Get function, in NoviceGet order; an empty getter
// would yield nothing for its rows.
const std::array<Getter, kNoviceGetCount>& ApplyGetters() {
  // Built once, on the first call. The position of a row is its only link to its NoviceGet value,
  // so a new enum value needs its row at the same place. Too few rows still compile and leave
  // empty getters at the end, which UpdateModifiedConfig treats like a page without a record.
  static const std::array<Getter, kNoviceGetCount> getters{{
      // Radio
      [](SensorConfigNoviceDialog& d, uint32_t node, const NoviceSendCall&,
         NoviceApplyTexts&) -> std::shared_ptr<AbstractConfig> { return d.GetRadioConfig(node); },
      // Global
      [](SensorConfigNoviceDialog& d, uint32_t node, const NoviceSendCall&,
         NoviceApplyTexts&) -> std::shared_ptr<AbstractConfig> { return d.GetGlobalConfig(node); },
      // TripleAxis
      [](SensorConfigNoviceDialog& d, uint32_t node, const NoviceSendCall& call,
         NoviceApplyTexts&) -> std::shared_ptr<AbstractConfig> {
        // For the axis rows the argument of the call is the sensor ID. Rows that ignore the call
        // have just one record per node.
        return d.GetTripleAxisConfig(node, static_cast<uint32_t>(call.argument));
      },
      // AccelExt
      [](SensorConfigNoviceDialog& d, uint32_t node, const NoviceSendCall&, NoviceApplyTexts&)
          -> std::shared_ptr<AbstractConfig> { return d.GetAccelConfigExt(node); },
      // Accel
      [](SensorConfigNoviceDialog& d, uint32_t node, const NoviceSendCall&,
         NoviceApplyTexts&) -> std::shared_ptr<AbstractConfig> { return d.GetAccelConfig(node); },
      // Compass
      [](SensorConfigNoviceDialog& d, uint32_t node, const NoviceSendCall&,
         NoviceApplyTexts&) -> std::shared_ptr<AbstractConfig> { return d.GetCompassConfig(node); },
      // Gyro
      [](SensorConfigNoviceDialog& d, uint32_t node, const NoviceSendCall&,
         NoviceApplyTexts&) -> std::shared_ptr<AbstractConfig> { return d.GetGyroConfig(node); },
      // SingleAxis
      [](SensorConfigNoviceDialog& d, uint32_t node, const NoviceSendCall& call,
         NoviceApplyTexts&) -> std::shared_ptr<AbstractConfig> {
        return d.GetSingleAxisConfig(node, static_cast<uint32_t>(call.argument));
      },
      // IMA
      [](SensorConfigNoviceDialog& d, uint32_t node, const NoviceSendCall&,
         NoviceApplyTexts&) -> std::shared_ptr<AbstractConfig> { return d.GetIMAConfig(node); },
      // RTC
      [](SensorConfigNoviceDialog& d, uint32_t node, const NoviceSendCall&,
         NoviceApplyTexts&) -> std::shared_ptr<AbstractConfig> { return d.GetRTCConfig(node); },
      // GNSS
      [](SensorConfigNoviceDialog& d, uint32_t node, const NoviceSendCall&,
         NoviceApplyTexts&) -> std::shared_ptr<AbstractConfig> { return d.GetGPSConfig(node); },
      // Status
      [](SensorConfigNoviceDialog& d, uint32_t node, const NoviceSendCall&,
         NoviceApplyTexts&) -> std::shared_ptr<AbstractConfig> { return d.GetStatusConfig(node); },
      // IEPE: the board page shows its own message.
      [](SensorConfigNoviceDialog& d, uint32_t node, const NoviceSendCall& call,
         NoviceApplyTexts&) -> std::shared_ptr<AbstractConfig> {
        // One string can serve as both outputs because neither text is read afterwards. The shared
        // texts stay untouched, so this row adds nothing to the analog message put together in
        // UpdateModifiedConfig.
        wxString discarded;
        return d.GetKrynBoardConfig(node, call.argument, discarded, discarded);
      },
      // ADC2
      [](SensorConfigNoviceDialog& d, uint32_t node, const NoviceSendCall& call,
         NoviceApplyTexts& texts) -> std::shared_ptr<AbstractConfig> {
        // The ADC texts and the board texts are collected in separate fields, since
        // UpdateModifiedConfig weighs them against each other once all calls for the node are
        // done.
        return d.GetADC2Config(node, call.argument, texts.adcErrors, texts.adcNotices);
      },
      // KrynBoard
      [](SensorConfigNoviceDialog& d, uint32_t node, const NoviceSendCall& call,
         NoviceApplyTexts& texts) -> std::shared_ptr<AbstractConfig> {
        return d.GetKrynBoardConfig(node, call.argument, texts.boardErrors, texts.boardNotices);
      },
      // ZuvoDAQ
      [](SensorConfigNoviceDialog& d, uint32_t node, const NoviceSendCall& call,
         NoviceApplyTexts&) -> std::shared_ptr<AbstractConfig> {
        return d.GetZuvoDAQSettings(node, static_cast<uint32_t>(call.argument));
      },
      // PowerManagement
      [](SensorConfigNoviceDialog& d, uint32_t node, const NoviceSendCall&, NoviceApplyTexts&)
          -> std::shared_ptr<AbstractConfig> { return d.GetPowerManagementSettings(node); },
  }};
  return getters;
}

// Builds the message that both restore buttons send. It carries no values: each entry only names a
// type and a sensor, and the two flags mark the set as a request for defaults. OnButtonApply,
// which sends real values, clears the request flag instead.
VelmoraConfig ApplyRequest(const std::vector<std::pair<ConfigType, int32_t>>& entries) {
  VelmoraConfig request;
  request.SetIsRequest(true);
  request.SetIsDefault(true);
  for (const auto& [type, sensor] : entries)
    request.AddConfig(type, sensor, velmora::AxisConfigDescriptorType::Configuration);
  return request;
}

}  // namespace

// The index is not checked, so the value must be below kNoviceGetCount.
const SensorConfigNoviceDialog::PageGetter& SensorConfigNoviceDialog::GetterFor(NoviceGet get) {
  return ApplyGetters()[static_cast<size_t>(get)];
}

// Looking up with the index operator creates empty entries for a port or node that has no marks
// yet, so callers need no existence check. The result is edited apart from the members and has to
// go back through PutMarks to take effect.
NoviceMarks SensorConfigNoviceDialog::TakeMarks(const wxString& port, uint32_t node) {
  return NoviceMarks{modifiedTypes_[port][node], modifiedLabels_[port][node]};
}

// Replaces both sets as a whole, so a mark that was dropped from the edited marks also disappears
// here. Types decide what OnButtonApply sends, labels decide which tree items are bold.
void SensorConfigNoviceDialog::PutMarks(const wxString& port, uint32_t node, NoviceMarks marks) {
  modifiedTypes_[port][node] = std::move(marks.types);
  modifiedLabels_[port][node] = std::move(marks.labels);
}

// ---- Dispatch

void SensorConfigNoviceDialog::UpdateModifiedConfig(bool force) {
  // Runs the getters of the shown page for each checked node, puts the resulting records into the
  // current set and then settles the marks by comparing with the received set. Nothing is sent
  // here. With force set, ApplyMarks is told to mark the page even though the user changed
  // nothing, which OnButtonApply relies on.
  ControlLookup look = Lookup();
  auto* tree = look.Find<wxTreeCtrl>(novice_layout::kTree);
  if (!look.Complete("OnButtonSetAll")) return;
  const wxString port = Frame().GetSelectedPort();
  const wxTreeItemId item = tree->GetSelection();
  if (port.StartsWith(kApplyReplayPrefix) || !item.IsOk()) return;
  const wxString label = tree->GetItemText(item);
  const std::vector<uint32_t> checked = GetCheckedNodes();
  if (checked.empty()) {
    ShowInfoMessage("Check the nodes for which to modify the configuration!", wxICON_INFORMATION);
    return;
  }
  // The handler expects an event, so an empty one is made up. It is used again further down when a
  // node's analog page turns out to have no message.
  wxCommandEvent hide(wxEVT_BUTTON, 0);
  OnInfoBarHide(hide);
  uint32_t selectedNode = kApplyNoNode;
  GetSelectedNode(selectedNode);
  bool messageShown = false;
  bool rebuildTree = false;

  auto& current = Store().Current(port);
  auto& received = Store().Received(port);
  // Looked up once before the loop, because the calls for every checked node also take the
  // selected node's set into account. The loop changes records inside existing sets but adds no
  // node to this map, so the iterator stays usable after the loop.
  const auto selectedSet = current.find(selectedNode);
  for (uint32_t node : checked) {
    const auto found = current.find(node);
    // A checked node without a current set has nothing to build on and is passed over.
    if (found == current.end()) continue;
    VelmoraConfig& cur = found->second;
    // A node that has not answered yet gets an empty received set here, so the comparisons below
    // always have something to compare with.
    const VelmoraConfig& rcv = received[node];
    const std::vector<NoviceSendCall> calls = novice_send::Calls(
        label, cur, selectedSet == current.end() ? nullptr : &selectedSet->second);
    std::vector<NoviceSendOutcome> outcomes;
    NoviceApplyTexts texts;
    // Hands the radio record of this pass to the Global call. The Radio call therefore has to come
    // earlier in the list; otherwise the samples per packet are worked out with a null radio
    // record.
    std::shared_ptr<AbstractConfig> newRadio;
    bool boardRecord = false;
    bool powerRow = false;
    for (const NoviceSendCall& call : calls) {
      const PageGetter& get = GetterFor(call.get);
      std::shared_ptr<AbstractConfig> record = get ? get(*this, node, call, texts) : nullptr;
      if (record && call.get == NoviceGet::Global) {
        auto& global = static_cast<velmora::GlobalSamplingConfig&>(*record);
        const double samples =
            GetSamplesPerPacket(static_cast<const velmora::RadioConfig*>(newRadio.get()), global,
                                cur.GetLowestModulo());
        const std::optional<uint8_t> frameSize = global_sampling::FrameSize(samples);
        if (frameSize) {
          global.frameSize = *frameSize;
        } else {
          // A count the 8-bit field cannot hold is refused, not wrapped.
          ShowInfoMessage(global_sampling::kInvalidFrameSizeText, wxICON_ERROR);
          messageShown = true;
          // Dropping the record sends this call down the same path as a page that refused its
          // input: the current set keeps its old Global record and the outcome says that nothing
          // was built. A count of 300, for example, exceeds the 255 that eight bits can hold.
          record.reset();
        }
      }
      if (call.get == NoviceGet::Radio) newRadio = record;
      if (call.get == NoviceGet::KrynBoard && record) boardRecord = true;
      if (!record) {
        // A refused call is still reported, with both flags false, so ApplyMarks sees every call
        // of the page and not just the successful ones.
        outcomes.push_back({call, false, false});
        continue;
      }
      const std::optional<std::wstring> before =
          call.get == NoviceGet::ZuvoDAQ || call.get == NoviceGet::PowerManagement
              ? novice_send::RecordText(rcv, call.type, call.sensorID)
              : std::nullopt;
      // The record must be in the current set before Differs runs, since that compares the two
      // sets and is not given the record itself. The log text of the new state is read from the
      // set as well.
      cur.AddConfig(record);
      if (call.get == NoviceGet::ZuvoDAQ || call.get == NoviceGet::PowerManagement) {
        powerRow = powerRow || call.get == NoviceGet::PowerManagement;
        VM_LOG(-2, L"received: " << before.value_or(std::wstring()));
        VM_LOG(-2, L"new: " << novice_send::RecordText(cur, call.type, call.sensorID)
                                   .value_or(std::wstring()));
      }
      outcomes.push_back({call, true, novice_send::Differs(rcv, cur, call)});
    }
    // The marks are settled once per node, after all of its calls, so ApplyMarks can judge the
    // outcomes together.
    NoviceMarks marks = TakeMarks(port, node);
    const bool excitationChanged = novice_send::ApplyMarks(marks, outcomes, force);
    PutMarks(port, node, std::move(marks));
    if (powerRow) rebuildTree = excitationChanged;

    // The group of the first call stands for the whole page; a page without calls is not analog.
    const bool analog = !calls.empty() && calls.front().group == NoviceMarkGroup::Analog;
    if (analog) {
      // With no board record and no ADC error, the ADC notices are all there is to explain the
      // result, so they move to the error side. A lone notice then appears with the error icon
      // instead of the warning icon.
      if (!boardRecord && texts.adcErrors.empty() && !texts.adcNotices.empty())
        std::swap(texts.adcErrors, texts.adcNotices);
      if (!texts.adcErrors.empty() || !texts.boardErrors.empty()) {
        ShowInfoMessage(texts.adcErrors + texts.adcNotices + texts.boardErrors + texts.boardNotices,
                        wxICON_ERROR);
        messageShown = true;
      } else if (!texts.adcNotices.empty() || !texts.boardNotices.empty()) {
        ShowInfoMessage(texts.adcNotices + texts.boardNotices, wxICON_WARNING);
        messageShown = true;
      } else if (!messageShown) {
        // Hides the bar only while no message has been shown in this run. Otherwise a second node
        // without complaints would wipe out the message of the first.
        OnInfoBarHide(hide);
      }
    }
  }

  // The selected item was fetched before the tree is filled anew, so the function returns here
  // instead of using it for the bold mark below.
  if (rebuildTree && selectedSet != current.end()) {
    AddSensorsToTree(selectedSet->second, selectedNode);
    return;
  }
  // The item is bold as long as a node of this port carries the label, checked or not. Starting
  // from false also takes the bold away once the last mark is gone.
  bool bold = false;
  for (const auto& [node, labels] : modifiedLabels_[port]) bold = bold || labels.count(label) > 0;
  tree->SetItemBold(item, bold);
}

// ---- Buttons

void SensorConfigNoviceDialog::ShowStoreHint() {
  // The hint would be pointless when settings are stored automatically, and unwelcome once the
  // user has turned it off.
  const VelmoraStudioConfig& settings = Frame().GetSettings();
  if (!settings.showSaveSettingsInfoMessage || settings.autoStoreSettings || !infoBar_) return;
  // The flag keeps the button and its handler to one instance; without it each apply would add
  // another button to the bar.
  if (!extraButton_) {
    infoBar_->AddButton(kDontShowAgainId, "Don't show again.");
    extraButton_ = true;
    infoBar_->Bind(wxEVT_BUTTON, &SensorConfigNoviceDialog::OnInfoBarDontShowAgain, this,
                   kDontShowAgainId);
    infoBar_->Layout();
  }
  keepMessage_ = true;
  ShowInfoMessage(kApplyStoreHint, wxICON_INFORMATION);
}

void SensorConfigNoviceDialog::OnButtonApply(wxCommandEvent& event) {
  // Sends to each checked node only the records marked as modified. The marks are not cleared
  // here: they stay until ConfigUpdate receives a configuration from the node and
  // ClearModifiedMarks compares it.
  const std::vector<uint32_t> checked = GetCheckedNodes();
  if (checked.empty()) {
    ShowInfoMessage("Check the nodes that should receive the (modified) configurations!",
                    wxICON_INFORMATION);
    return;
  }
  OnInfoBarHide(event);
  const wxString port = Frame().GetSelectedPort();
  bool flash = false;
  // One node that logs to flash is enough to ask, and the answer covers all checked nodes.
  for (uint32_t node : checked) flash = flash || Frame().IsFlashLogging(port, node);
  const bool aborted =
      flash && Prompter::Ask(
                   "Changing the configuration while logging to flash is enabled\ncould cause "
                   "missing samples in the flash log.\n\nAbort?",
                   "Logging to Flash is enabled!", wxYES_NO | wxICON_WARNING) == wxYES;
  // Without a mark on a checked node there would be nothing to send. The shown page is then
  // applied with force, which creates the marks, and the question speaks of the selected
  // configuration instead of the modified one.
  bool anyMarks = false;
  for (uint32_t node : checked) anyMarks = anyMarks || !modifiedTypes_[port][node].empty();
  wxString word = "modified";
  if (!anyMarks || aborted) {
    UpdateModifiedConfig(true);
    word = "selected";
  }

  bool asked = false;
  if (!aborted) {
    auto& current = Store().Current(port);
    for (uint32_t node : checked) {
      const auto found = current.find(node);
      if (found == current.end()) continue;
      // Each node gets its own set, filled from its own current records, because the marks and
      // values can differ between nodes.
      VelmoraConfig send;
      send.SetIsRequest(false);
      bool any = false;
      for (ConfigType type : modifiedTypes_[port][node]) {
        // A mark can name a type that the current set does not hold as a configuration; such a
        // type is left out.
        if (!found->second.HasConfig(type, -1, velmora::AxisConfigDescriptorType::Configuration))
          continue;
        send.AddConfig(found->second.GetConfig(type));
        any = true;
      }
      // A node with nothing to send must not trigger the question. If this holds for all nodes,
      // asked stays false and the status message below reports it.
      if (!any) continue;
      if (!asked) {
        // The question comes up just before the first send and only once. Refusing it leaves the
        // loop before anything has gone out.
        asked = true;
        const int answer = Prompter::Ask(
            "Are you sure you want to send the " + word + " configuration to all checked nodes?",
            kApplyConfirmCaption, wxYES_NO | wxICON_INFORMATION);
        if (answer != wxYES) break;
      }
      SendConfig(port, send, node);
    }
  }
  if (!asked && !aborted) {
    Frame().AddStatusMessage(1, "Unable to create the configuration.");
    return;
  }
  ShowStoreHint();
}

void SensorConfigNoviceDialog::OnButtonRestore(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* tree = look.Find<wxTreeCtrl>(novice_layout::kTree);
  if (!look.Complete("OnButtonRestore")) return;
  const wxTreeItemId item = tree->GetSelection();
  if (!item.IsOk()) return;
  // The label of the tree item determines both the name shown in the question and the entries to
  // reset. Unlike the button for all, this one acts on the selected node and ignores the check
  // marks.
  const NoviceRestore restore = novice_send::RestoreEntries(tree->GetItemText(item));
  uint32_t node = kApplyNoNode;
  if (!GetSelectedNode(node)) return;
  const wxString port = Frame().GetSelectedPort();
  const int answer = Prompter::Ask(
      "Are you sure you want to reset the " + restore.name + " configuration of " +
          Frame().GetNodeName(node, port, false) + " to the factory-default settings?",
      kApplyConfirmCaption, wxYES_NO | wxICON_INFORMATION);
  if (answer == wxYES) SendConfig(port, ApplyRequest(restore.entries), node);
}

void SensorConfigNoviceDialog::OnButtonRestoreAll(wxCommandEvent& event) {
  ControlLookup look = Lookup();
  auto* tree = look.Find<wxTreeCtrl>(novice_layout::kTree);
  if (!look.Complete("OnButtonRestoreAll")) return;
  if (!tree->GetSelection().IsOk()) return;
  const std::vector<uint32_t> checked = GetCheckedNodes();
  if (checked.empty()) {
    ShowInfoMessage("Check the nodes that have to be reset to the factory-default settings!",
                    wxICON_INFORMATION);
    return;
  }
  OnInfoBarHide(event);
  // The request holds no values of a particular node, so a single one serves for all checked
  // nodes.
  const VelmoraConfig request = ApplyRequest(novice_send::RestoreAllEntries());
  const int answer = Prompter::Ask(
      "Are you sure you want to reset all configurations of all checked nodes to the "
      "factory-default settings?",
      kApplyConfirmCaption, wxYES_NO | wxICON_INFORMATION);
  if (answer != wxYES) return;
  const wxString port = Frame().GetSelectedPort();
  for (uint32_t node : checked) SendConfig(port, request, node);
}

void SensorConfigNoviceDialog::OnButtonStoreAll(wxCommandEvent& event) {
  OnInfoBarHide(event);
  // Texts of an earlier store are dropped and the request flag is set before the first command
  // goes out, because StoreConfigUpdate ignores answers while the flag is false and appends names
  // to whatever text is there.
  storeSuccessText_.clear();
  storeFailureText_.clear();
  storeRequest_ = true;
  const wxString port = Frame().GetSelectedPort();
  for (uint32_t node : GetCheckedNodes()) {
    Frame().SendConfigStore(node, port);
    Frame().CancelStoreConfigTimer(port, node);
  }
}

// ---- Slots

void SensorConfigNoviceDialog::StoreConfigUpdate(const wxString& port, uint32_t node, bool stored) {
  // Stores can also be triggered elsewhere, so an answer counts only when this dialog is visible,
  // has asked for a store itself and shows the port in question.
  if (!IsShown() || !storeRequest_ || port != Frame().GetSelectedPort()) return;
  const wxString name = Frame().GetNodeName(node, port, false);
  if (stored) {
    novice_send::AppendStoreName(storeSuccessText_, novice_send::kStoreSuccessPrefix, name,
                                 extraButton_);
  } else {
    novice_send::AppendStoreName(storeFailureText_, novice_send::kStoreFailurePrefix, name,
                                 extraButton_);
  }
  keepMessage_ = true;
  // The names add up over the answers, and each answer shows the whole text again. After two
  // successes and one failure both lines are visible, and the error icon stays from then on, even
  // if further successes follow.
  ShowInfoMessage(storeSuccessText_ + "\n" + storeFailureText_,
                  storeFailureText_.empty() ? wxICON_INFORMATION : wxICON_ERROR);
}

void SensorConfigNoviceDialog::SerialUpdate(const wxString& port, bool open, bool refresh,
                                            bool statusChange) {
  SensorConfigDialog::SerialUpdate(port, open, refresh, statusChange);
  wxString title = "Sensor Settings";
  const wxString selected = Frame().GetSelectedPort();
  if (!selected.empty()) {
    // A port "COM3" gives "Sensor Settings (COM3)", while "log:run1" gives "Sensor Settings
    // (run1)". Without a selected port the plain title remains.
    title += " (" +
             (selected.StartsWith(kApplyReplayPrefix) ? selected.AfterFirst(':') : selected) + ")";
  }
  SetTitle(title);
  // Requesting, restoring and storing need a node that can answer, so an open replay does not
  // enable the buttons.
  const bool live = open && !port.empty() && !port.StartsWith(kApplyReplayPrefix);
  for (const XrcControl* control :
       {&novice_layout::kRequestAll, &novice_layout::kRestoreAll, &novice_layout::kStoreAll}) {
    if (auto* button = FindLayoutControl<wxButton>(this, *control)) button->Enable(live);
  }
}

void SensorConfigNoviceDialog::ConfigUpdate(const wxString& port, uint32_t node,
                                            std::shared_ptr<VelmoraConfig> config) {
  if (!config) return;
  // The base class handles the set first, since UpdateConversionChannels reads the received set
  // from the store and not from the argument.
  SensorConfigDialog::ConfigUpdate(port, node, config);
  ClearModifiedMarks(*config, port, node);
  UpdateConversionChannels(port, node);
}

void SensorConfigNoviceDialog::ClearModifiedMarks(const VelmoraConfig& received,
                                                  const wxString& port, uint32_t node) {
  NoviceMarks marks = TakeMarks(port, node);
  // What the node reports decides which marks go, not the fact that something was sent. A node
  // that never answers keeps its marks.
  novice_send::ClearMarks(received, marks);
  PutMarks(port, node, std::move(marks));
}

void SensorConfigNoviceDialog::UpdateConversionChannels(const wxString& port, uint32_t node) {
  const velmora::DeviceInfo device = Frame().GetDeviceInfo(Frame().GetSelectedPort(), node);
  const NodeInfo& info = Frame().GetSettings().GetNodeInfo(node, device.serialNr);
  auto& received = Store().Received(port);
  const auto found = received.find(node);
  // Without a received set the node is taken to want no conversion channels.
  const std::map<uint32_t, velmora::Channel> wanted =
      found == received.end()
          ? std::map<uint32_t, velmora::Channel>()
          : novice_send::WantedConversionChannels(info.zuvoConversion, found->second);
  const ConversionChannelChanges changes =
      novice_send::ConversionChanges(wanted, GetCustomChannels(node));
  // Removing comes before adding, so a channel number that occurs in both lists ends up with its
  // new layout.
  for (uint32_t channel : changes.remove) RemoveCustomChannel(node, static_cast<int32_t>(channel));
  for (const auto& [channel, layout] : changes.add)
    AddCustomChannel(node, static_cast<int32_t>(channel), layout);
}

void SensorConfigNoviceDialog::OnCommandUpdate(const wxString& port, uint32_t node,
                                               std::shared_ptr<velmora::ServiceResponse> response) {
  if (!response || response->GetGroup() != velmora::ServiceGroup::Device) return;
  if (response->GetType() == kApplyVersionReply) {
    uint32_t selected = kApplyNoNode;
    // A missing tree yields an invalid item, and the IsOk test below then keeps the null pointer
    // from being used.
    auto* tree = FindLayoutControl<wxTreeCtrl>(this, novice_layout::kTree);
    const wxTreeItemId item = tree ? tree->GetSelection() : wxTreeItemId();
    // Only the Global page of the very node that answered is rebuilt; any other page stays as the
    // user left it.
    if (GetSelectedNode(selected) && selected == node && port == Frame().GetSelectedPort() &&
        item.IsOk() && tree->GetItemText(item) == novice_send::kGlobalLabel)
      SimulateNodeListClick(kRefreshRebuild);
  } else if (response->GetType() == kApplySerialReply) {
    // The node's settings are looked up by serial number, so the choice of conversion can change
    // once that number is known.
    UpdateConversionChannels(port, node);
  }
}
