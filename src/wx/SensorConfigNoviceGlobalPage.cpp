// The default-mode dialog's "Global" page: the node's global sampling record
// (rate, transmitting, trigger source, transmit medium) and its radio record
// (channel, number of nodes, radio off), with the hints beside the rate.

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/event.h>
#include <wx/stattext.h>

#include "data/DeviceInfo.h"
#include "data/VelmoraConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "wx/ControlLookup.h"
#include "wx/SensorSettingsDialog.h"
#include "wx/novice/NoviceLayout.h"
#include "wx/sensor/GlobalSamplingRules.h"
#include "wx/sensor/SensorConfigFrame.h"

using velmora::ConfigType;
using velmora::GlobalSamplingConfig;
using velmora::RadioConfig;
using velmora::VelmoraConfig;
namespace novice_layout = sensor_config_novice_layout;

namespace {

// Shows a node's global sampling and radio records on one page, hides the controls of a record the
// node lacks, and builds edited copies of both. UseGlobalConfig loads the page and finishes by
// refreshing the hints beside the rate. GetGlobalConfig and GetRadioConfig read the controls back
// and return null when an input is unusable. The hints are computed from the stored current
// configuration and not from the controls, so an edit shows in them only once it has reached the
// store.
const wxColour kGlobalInvalid(255, 0, 0);
const wxColour kGlobalAwkward(255, 128, 0);

// The page's controls, found once per handler through the dialog's lookup.
struct GlobalPageControls {
  wxCheckBox* transmit = nullptr;
  wxComboBox* rate = nullptr;
  wxStaticText* nodes = nullptr;
  // Holds the number of nodes, which is one less than the record's nSlots.
  wxComboBox* slots = nullptr;
  wxStaticText* spm = nullptr;
  wxChoice* trigger = nullptr;
  wxChoice* transmitType = nullptr;
  wxChoice* channel = nullptr;
  wxCheckBox* radioOff = nullptr;
  wxStaticText* transmitText = nullptr;
  wxStaticText* rateText = nullptr;
  wxStaticText* slotsText = nullptr;
  wxStaticText* triggerText = nullptr;
  wxStaticText* transmitTypeText = nullptr;
  wxStaticText* channelText = nullptr;
  wxStaticText* radioOffText = nullptr;

  // Looks everything up without testing it, so the members may be used only after find.Complete()
  // has returned true.
  explicit GlobalPageControls(ControlLookup& find) {
    transmit = find.Find<wxCheckBox>(novice_layout::kGlobalEnableTransmit);
    rate = find.Find<wxComboBox>(novice_layout::kGlobalSamplingRate);
    nodes = find.Find<wxStaticText>(novice_layout::kGlobalSamplingRateNodes);
    slots = find.Find<wxComboBox>(novice_layout::kGlobalSlots);
    spm = find.Find<wxStaticText>(novice_layout::kGlobalSpm);
    trigger = find.Find<wxChoice>(novice_layout::kGlobalTriggerSource);
    transmitType = find.Find<wxChoice>(novice_layout::kGlobalTransmitType);
    channel = find.Find<wxChoice>(novice_layout::kGlobalRadioChannel);
    radioOff = find.Find<wxCheckBox>(novice_layout::kGlobalRadioDisable);
    transmitText = find.Find<wxStaticText>(novice_layout::kGlobalEnableTransmitText);
    rateText = find.Find<wxStaticText>(novice_layout::kGlobalSamplingRateText);
    slotsText = find.Find<wxStaticText>(novice_layout::kGlobalSlotsText);
    triggerText = find.Find<wxStaticText>(novice_layout::kGlobalTriggerSourceText);
    transmitTypeText = find.Find<wxStaticText>(novice_layout::kGlobalTransmitTypeText);
    channelText = find.Find<wxStaticText>(novice_layout::kGlobalRadioChannelText);
    radioOffText = find.Find<wxStaticText>(novice_layout::kGlobalRadioDisableText);
  }
};

// Keeps a control and its caption visible or hidden together. The sizers are not recomputed here;
// UseGlobalConfig calls Layout() once at the end.
void GlobalShow(wxWindow* control, wxWindow* label, bool show) {
  control->Show(show);
  label->Show(show);
}

}  // namespace

// The sampling record is passed on as a modifiable reference, so callers should hand in a copy and
// not the stored record.
double SensorConfigNoviceDialog::GetSamplesPerPacket(const RadioConfig* radio,
                                                     GlobalSamplingConfig& global,
                                                     uint32_t lowestModulo) {
  return global_sampling::SamplesPerPacket(radio, global, lowestModulo);
}

bool SensorConfigNoviceDialog::UseGlobalConfig(const VelmoraConfig& config) {
  ControlLookup find = Lookup();
  const GlobalPageControls c(find);
  if (!find.Complete("UseGlobalConfig")) return false;
  uint32_t node = 0;
  if (!GetSelectedNode(node)) return false;
  const wxString port = Frame().GetSelectedPort();
  // Lasts to the end of the method, so filling the controls is not taken for user edits. The
  // direct call at the end is an ordinary function call and still runs.
  wxEventBlocker blocker(this);

  // Either record may be missing. Each shows its own controls, and the method reports failure only
  // when both are absent.
  const bool global = config.HasConfig(ConfigType::GlobalSamplingConfig);
  const bool radio = config.HasConfig(ConfigType::RadioConfig);
  GlobalShow(c.transmit, c.transmitText, global);
  GlobalShow(c.rate, c.rateText, global);
  GlobalShow(c.trigger, c.triggerText, global);
  GlobalShow(c.transmitType, c.transmitTypeText, global);
  GlobalShow(c.slots, c.slotsText, radio);
  GlobalShow(c.channel, c.channelText, radio);
  GlobalShow(c.radioOff, c.radioOffText, radio);
  // Both hints combine the sampling rate with radio settings, so they need the two records at
  // once.
  c.nodes->Show(global && radio);
  c.spm->Show(global && radio);
  // Removes the warning colour that a previously shown node may have left.
  c.spm->SetForegroundColour(wxNullColour);

  if (global) {
    const GlobalSamplingConfig& g = config.GetGlobalSamplingConfig();
    FillSamplingRateBox(config, port, node);
    const velmora::DeviceInfo device = Frame().GetDeviceInfo(port, node);
    const GlobalNodeKind kind = GlobalNodeKind::Of(device);
    // The trigger is not selectable for a Bluetooth node; GetGlobalConfig writes a fixed source
    // for it instead of reading this control.
    if (kind.bluetooth) GlobalShow(c.trigger, c.triggerText, false);
    // A source outside the list is skipped, because SetSelection needs a valid index.
    if (g.triggerSource >= 0 && static_cast<unsigned>(g.triggerSource) < c.trigger->GetCount())
      c.trigger->SetSelection(g.triggerSource);
    // Has to come after the Show calls above, which would bring the hints back. They apply only to
    // trigger source 0, as in OnSelectTriggerSource.
    if (g.triggerSource != 0) {
      c.nodes->Hide();
      c.spm->Hide();
    }
    const TransmitChoice choice = global_sampling::TransmitChoiceFor(kind, g.transmitTypes);
    c.transmitType->Clear();
    for (const wxString& label : choice.labels) c.transmitType->Append(label);
    c.transmitType->SetSelection(choice.selected);
    // Ticked only when the node is enabled globally, transmits, and has a medium that counts as
    // transmitting.
    c.transmit->SetValue(g.globalEnable && g.transmitEnable && choice.transmits);
  }
  if (radio) {
    const RadioConfig& r = config.GetRadioConfig();
    // Selected by its text and not by index, so the list need not start at zero or be without
    // gaps.
    c.channel->SetStringSelection(wxString::Format("%u", static_cast<unsigned>(r.channel)));
    c.slots->Clear();
    // An nSlots of 9 is shown as 8 nodes. The guard for 0 keeps the unsigned subtraction from
    // wrapping round to a huge count.
    const unsigned own = r.nSlots > 0 ? r.nSlots - 1u : 0u;
    for (unsigned count : global_sampling::NodeCounts(r)) {
      c.slots->Append(wxString::Format("%u", count));
      // The item just appended is the last one, hence count minus one. If the node's own count is
      // not offered, the cleared box stays without a selection.
      if (count == own) c.slots->SetSelection(static_cast<int>(c.slots->GetCount() - 1));
    }
    c.slots->SetBackgroundColour(wxNullColour);
    c.radioOff->SetValue(!r.enableRadio);
  }
  // Showing and hiding controls does not move their neighbours, so the page is laid out anew.
  Layout();
  // Id 0 marks a call that is no user edit: OnChangeSamplingRate then refreshes the hints without
  // reporting a changed setting.
  wxCommandEvent neutral(wxEVT_COMMAND_TEXT_UPDATED, 0);
  OnChangeSamplingRate(neutral);
  return global || radio;
}

// Offers the rates for this kind of node and its radio settings, then selects the rate the record
// holds.
void SensorConfigNoviceDialog::FillSamplingRateBox(const VelmoraConfig& config,
                                                   const wxString& port, uint32_t node) {
  ControlLookup look = Lookup();
  auto* box = look.Find<wxComboBox>(novice_layout::kGlobalSamplingRate);
  if (!look.Complete("FillSamplingRateBox")) return;
  box->Clear();
  const GlobalNodeKind kind = GlobalNodeKind::Of(Frame().GetDeviceInfo(port, node));
  const RadioConfig* radio =
      config.HasConfig(ConfigType::RadioConfig) ? &config.GetRadioConfig() : nullptr;
  std::vector<wxString> items = global_sampling::OfferedRates(kind, radio);
  // Without a sampling record there is no current rate, so the offers are listed with nothing
  // selected.
  if (!config.HasConfig(ConfigType::GlobalSamplingConfig)) {
    for (const wxString& item : items) box->Append(item);
    return;
  }
  // Runs before the items go into the box, since the index it returns refers to the finished list.
  const size_t current =
      global_sampling::PlaceCurrentRate(items, config.GetGlobalSamplingConfig().freq);
  for (const wxString& item : items) box->Append(item);
  box->SetSelection(static_cast<int>(current));
}

// Returns an edited copy of the current record. Unreadable text gives null, while a readable rate
// above the maximum is lowered and still accepted.
std::shared_ptr<GlobalSamplingConfig> SensorConfigNoviceDialog::GetGlobalConfig(uint32_t node) {
  ControlLookup look = Lookup();
  auto* transmit = look.Find<wxCheckBox>(novice_layout::kGlobalEnableTransmit);
  auto* box = look.Find<wxComboBox>(novice_layout::kGlobalSamplingRate);
  auto* trigger = look.Find<wxChoice>(novice_layout::kGlobalTriggerSource);
  auto* transmitType = look.Find<wxChoice>(novice_layout::kGlobalTransmitType);
  if (!look.Complete("GetGlobalConfig")) return nullptr;
  const wxString port = Frame().GetSelectedPort();
  auto& current = Store().Current(port);
  const auto found = current.find(node);
  if (found == current.end() || !found->second.HasConfig(ConfigType::GlobalSamplingConfig))
    return nullptr;
  const VelmoraConfig& cur = found->second;

  const std::optional<unsigned> parsed = global_sampling::ParseGlobalRate(box->GetValue());
  box->SetBackgroundColour(parsed ? wxNullColour : kGlobalInvalid);
  Refresh();
  if (!parsed) {
    ShowInfoMessage(global_sampling::kInvalidRateText, wxICON_ERROR);
    return nullptr;
  }
  unsigned rate = *parsed;
  const velmora::DeviceInfo device = Frame().GetDeviceInfo(port, node);
  const GlobalNodeKind kind = GlobalNodeKind::Of(device);
  const RadioConfig* radio =
      cur.HasConfig(ConfigType::RadioConfig) ? &cur.GetRadioConfig() : nullptr;
  // The limit uses the stored radio record, not radio settings being edited on the page.
  const unsigned maximum = global_sampling::MaxGlobalRate(kind, radio);
  // With a maximum of 1000, a typed 2000 is stored as 1000 after a warning; the box keeps its text
  // here.
  if (rate > maximum) {
    rate = maximum;
    ShowInfoMessage(
        wxString::Format(global_sampling::kLimitedRateFormat,
                         Frame().GetNodeName(node, port, false), static_cast<long>(maximum)),
        wxICON_WARNING);
  }
  auto record = std::make_shared<GlobalSamplingConfig>(cur.GetGlobalSamplingConfig());
  record->freq = static_cast<uint16_t>(rate);
  record->transmitEnable = transmit->IsChecked();
  // Set regardless of the tick box, which controls transmitEnable alone.
  record->globalEnable = true;
  // The mask is derived from the chosen label, because the labels offered depend on the kind of
  // node and an index would not mean the same everywhere.
  record->transmitTypes =
      global_sampling::TransmitMask(transmitType->GetStringSelection(), kind.bluetooth);
  // A Bluetooth node gets source 1, as its trigger control is hidden. For other nodes an empty
  // selection of -1 becomes 0.
  record->triggerSource = kind.bluetooth ? 1 : std::max(trigger->GetSelection(), 0);
  return record;
}

// Returns an edited copy of the current radio record, or null when the channel or the number of
// nodes cannot be used. Only a bad node count is marked and reported.
std::shared_ptr<RadioConfig> SensorConfigNoviceDialog::GetRadioConfig(uint32_t node) {
  ControlLookup look = Lookup();
  auto* channel = look.Find<wxChoice>(novice_layout::kGlobalRadioChannel);
  auto* slots = look.Find<wxComboBox>(novice_layout::kGlobalSlots);
  auto* radioOff = look.Find<wxCheckBox>(novice_layout::kGlobalRadioDisable);
  if (!look.Complete("GetRadioConfig")) return nullptr;
  auto& current = Store().Current(Frame().GetSelectedPort());
  const auto found = current.find(node);
  if (found == current.end() || !found->second.HasConfig(ConfigType::RadioConfig)) return nullptr;
  const std::optional<uint8_t> number =
      global_sampling::ParseRadioChannel(channel->GetStringSelection());
  // Leaves before the node count is looked at, so that box keeps its present colour.
  if (!number) return nullptr;
  const std::optional<unsigned> count = global_sampling::ParseNodeCount(slots->GetValue());
  slots->SetBackgroundColour(count ? wxNullColour : kGlobalInvalid);
  Refresh();
  if (!count) {
    ShowInfoMessage(global_sampling::kInvalidNodeCountText, wxICON_ERROR);
    return nullptr;
  }
  auto record = std::make_shared<RadioConfig>(found->second.GetRadioConfig());
  record->enableRadio = !radioOff->IsChecked();
  record->channel = *number;
  // Undoes the subtraction in UseGlobalConfig: 8 nodes are stored as 9 slots.
  record->nSlots = static_cast<uint8_t>(*count + 1);
  return record;
}

void SensorConfigNoviceDialog::OnSelectTriggerSource(wxCommandEvent& event) {
  ControlLookup look = Lookup();
  auto* trigger = look.Find<wxChoice>(novice_layout::kGlobalTriggerSource);
  auto* nodes = look.Find<wxStaticText>(novice_layout::kGlobalSamplingRateNodes);
  auto* spm = look.Find<wxStaticText>(novice_layout::kGlobalSpm);
  if (!look.Complete("OnSelectTriggerSource")) return;
  // Position 0 corresponds to trigger source 0. Any other position, and an empty selection too,
  // hides the hints.
  const bool synchronous = trigger->GetSelection() == 0;
  nodes->Show(synchronous);
  spm->Show(synchronous);
  OnChangeSamplingRate(event);
}

void SensorConfigNoviceDialog::OnChangeSamplingRate(wxCommandEvent& event) {
  // Goes first because the check below reads the store and not the controls.
  if (event.GetId() != 0) OnSettingChanged(event);
  CheckChangedSamplingRate();
}

// Rebuilds both hints from the current set of the selected node. It needs the sampling and the
// radio record; lacking either, the hints stay empty.
void SensorConfigNoviceDialog::CheckChangedSamplingRate() {
  ControlLookup look = Lookup();
  auto* nodes = look.Find<wxStaticText>(novice_layout::kGlobalSamplingRateNodes);
  auto* spm = look.Find<wxStaticText>(novice_layout::kGlobalSpm);
  if (!look.Complete("CheckChangedSamplingRate")) return;
  // Cleared ahead of the early returns, so that no hint of another node or an older rate remains.
  nodes->SetLabel(wxString());
  spm->SetLabel(wxString());
  uint32_t node = 0;
  if (!GetSelectedNode(node)) return;
  auto& current = Store().Current(Frame().GetSelectedPort());
  const auto found = current.find(node);
  if (found == current.end() || !found->second.HasConfig(ConfigType::GlobalSamplingConfig) ||
      !found->second.HasConfig(ConfigType::RadioConfig))
    return;
  // Copied because GetSamplesPerPacket takes a modifiable reference, and working out a hint must
  // not alter the stored record.
  GlobalSamplingConfig global = found->second.GetGlobalSamplingConfig();
  const RadioConfig radio = found->second.GetRadioConfig();
  // With no supported node count for this rate and radio version, the label keeps the empty text
  // set above.
  if (const auto supported = global_sampling::NodesSupported(radio.radioConfigVersion, global.freq))
    nodes->SetLabel(global_sampling::NodesSupportedText(*supported));
  const double samples = GetSamplesPerPacket(&radio, global, found->second.GetLowestModulo());
  spm->SetLabel(global_sampling::SamplesPerPacketText(samples));
  spm->SetToolTip(global_sampling::kSamplesPerPacketTooltip);
  // Both outcomes set the colour, so the warning disappears once the value is no longer awkward.
  spm->SetForegroundColour(global_sampling::IsAwkwardSamplesPerPacket(samples) ? kGlobalAwkward
                                                                               : wxNullColour);
}
