// SensorConfigExpertDialog: the "Radio" page, the node's radio record in
// the controls of its version; version and chip are the node's, never
// edited.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/stattext.h>

#include <memory>

#include "data/VelmoraConfig.h"
#include "data/config/RadioConfig.h"
#include "wx/ControlLookup.h"
#include "wx/DialogInfoBar.h"
#include "wx/ExpertPageControls.h"
#include "wx/LayoutLookup.h"
#include "wx/SensorPageControls.h"
#include "wx/SensorSettingsExpertDialog.h"
#include "wx/expert/ExpertNodePagesLayout.h"
#include "wx/expert/ExpertRadioRules.h"
#include "wx/sensor/SensorConfigFrame.h"

namespace expert_layout = sensor_config_expert_layout;
using velmora::ConfigType;
using velmora::RadioConfig;
using velmora::VelmoraConfig;

namespace {

// A field and its caption change together, so a field hidden for the node's version leaves no
// caption behind on the page.
void ExpertRadioShow(wxWindow* control, wxWindow* label, bool show) {
  control->Show(show);
  label->Show(show);
}

}  // namespace

// Both callbacks capture the dialog itself, so they may be called only while this dialog exists.
// The first fills the page from a node's set, the second builds a record from the page.
void SensorConfigExpertDialog::RegisterRadioPage() {
  PageOperations().radio = {[this](const VelmoraConfig& set) { return UseRadioConfig(set); },
                            [this](uint32_t node) { return GetRadioConfig(node); }};
}

// Fills the page from the set's radio record and then shows the fields of that record's version.
// It returns false, with no control changed, when a control or the record is missing.
bool SensorConfigExpertDialog::UseRadioConfig(const VelmoraConfig& config) {
  ControlLookup lookup = Lookup();
  auto* chip = lookup.Find<wxChoice>(expert_layout::kRadioChip);
  auto* chipText = lookup.Find<wxStaticText>(expert_layout::kRadioChipText);
  auto* enable = lookup.Find<wxCheckBox>(expert_layout::kRadioEnable);
  auto* enableText = lookup.Find<wxStaticText>(expert_layout::kRadioEnableText);
  auto* channel = lookup.Find<wxChoice>(expert_layout::kRadioChannel);
  auto* gain = lookup.Find<wxChoice>(expert_layout::kRadioGain);
  auto* gainText = lookup.Find<wxStaticText>(expert_layout::kRadioGainText);
  auto* power = lookup.Find<wxChoice>(expert_layout::kRadioTransmitPower);
  auto* powerText = lookup.Find<wxStaticText>(expert_layout::kRadioTransmitPowerText);
  auto* dbm = lookup.Find<wxComboBox>(expert_layout::kRadioTransmitPowerDbm);
  auto* dbmText = lookup.Find<wxStaticText>(expert_layout::kRadioTransmitPowerDbmText);
  auto* listen = lookup.Find<wxCheckBox>(expert_layout::kRadioListenAllSlots);
  auto* nodes = lookup.Find<wxComboBox>(expert_layout::kRadioNodes);
  auto* slot = lookup.Find<wxComboBox>(expert_layout::kRadioSlotFreq);
  auto* rate = lookup.Find<wxComboBox>(expert_layout::kRadioTransmitRate);
  auto* rateText = lookup.Find<wxStaticText>(expert_layout::kRadioTransmitRateText);
  // The controls are looked up first and judged here in one go, before the first write. A failure
  // therefore cannot leave the page half filled.
  if (!lookup.Complete("UseRadioConfig")) return false;
  if (!config.HasConfig(ConfigType::RadioConfig)) return false;

  const RadioConfig& record = config.GetRadioConfig();
  // Clear empties both the list and the text of a combo box, so it has to come before the value is
  // written; the other way round the field would end up blank. ChangeValue then sets the text
  // without raising a text event.
  slot->Clear();
  slot->ChangeValue(wxString::Format("%u", unsigned{record.slotFrequency}));
  power->SetSelection(expert_radio::PowerLevel(record.transmitPower));
  dbm->ChangeValue(wxString::Format("%d", int{record.transmitPowerDbm}));
  enable->SetValue(record.enableRadio);
  listen->SetValue(record.listenAllSlots);
  // The record counts one slot more than the page shows: 9 slots appear as 8 nodes. The
  // subtraction is done in int, so a count of 0 shows as -1 instead of wrapping round to a huge
  // number.
  nodes->ChangeValue(wxString::Format("%d", int{record.nSlots} - 1));
  // A channel without an item leaves none selected: the page then refuses
  // to send until the user picks one, instead of another node's channel.
  channel->SetSelection(
      channel->FindString(wxString::Format("%u", unsigned{record.channel}), true));
  // Item 1 has to be the high gain entry here, while GetRadioConfig compares the selected text
  // with kRadioHighGainItem. The item order and that text must be kept in step.
  gain->SetSelection(record.highGain ? 1 : 0);
  // The chip number doubles as the item index. With three items, chip 2 selects the last one and
  // chip 3 selects none, as an index past the end is not valid for a wxChoice.
  chip->SetSelection(record.radioChip < chip->GetCount() ? static_cast<int>(record.radioChip)
                                                         : wxNOT_FOUND);
  rate->ChangeValue(wxString::Format("%u", unsigned{record.transmissionRate}));

  // Version 1 has chip, enable, dBm power and transmit rate; version 0 has gain and power level
  // instead. Any other version hides both groups. Channel, nodes, slot frequency and the listen
  // box belong to no group, so their visibility is left alone.
  const bool second = record.radioConfigVersion == 1;
  const bool first = record.radioConfigVersion == 0;
  ExpertRadioShow(chip, chipText, second);
  ExpertRadioShow(enable, enableText, second);
  ExpertRadioShow(dbm, dbmText, second);
  ExpertRadioShow(rate, rateText, second);
  ExpertRadioShow(gain, gainText, first);
  ExpertRadioShow(power, powerText, first);
  // These are the five fields GetRadioConfig may colour; marks from an earlier read would
  // otherwise stay on the values just loaded.
  for (wxWindow* field : std::initializer_list<wxWindow*>{channel, nodes, slot, dbm, rate})
    field->SetBackgroundColour(wxNullColour);
  return true;
}

// Builds a new record from the page, judged by ReadPage together with the node's stored record.
// The result is empty when a control is missing, the node has no stored radio record or the page
// is refused.
ExpertRecord SensorConfigExpertDialog::GetRadioConfig(uint32_t node) {
  ControlLookup lookup = Lookup();
  auto* enable = lookup.Find<wxCheckBox>(expert_layout::kRadioEnable);
  auto* channel = lookup.Find<wxChoice>(expert_layout::kRadioChannel);
  auto* gain = lookup.Find<wxChoice>(expert_layout::kRadioGain);
  auto* power = lookup.Find<wxChoice>(expert_layout::kRadioTransmitPower);
  auto* dbm = lookup.Find<wxComboBox>(expert_layout::kRadioTransmitPowerDbm);
  auto* listen = lookup.Find<wxCheckBox>(expert_layout::kRadioListenAllSlots);
  auto* nodes = lookup.Find<wxComboBox>(expert_layout::kRadioNodes);
  auto* slot = lookup.Find<wxComboBox>(expert_layout::kRadioSlotFreq);
  auto* rate = lookup.Find<wxComboBox>(expert_layout::kRadioTransmitRate);
  if (!lookup.Complete("GetRadioConfig")) return {};

  auto& current = Store().Current(Frame().GetSelectedPort());
  const auto found = current.find(node);
  // The page does not hold the record's version, so without a stored record there is nothing to
  // read the fields against. The end test has to come first, since the second half dereferences
  // the iterator.
  if (found == current.end() || !found->second.HasConfig(ConfigType::RadioConfig)) {
    ShowInfoMessage(expert_radio::kUnknownVersionText, wxICON_ERROR);
    return {};
  }
  // The values are gathered from hidden controls too, whatever the version, and the numbers are
  // passed on as typed text. Parsing and judging them is left to ReadPage.
  expert_radio::PageValues values;
  values.channel = channel->GetStringSelection();
  values.nodes = nodes->GetValue();
  values.slotFrequency = slot->GetValue();
  values.powerDbm = dbm->GetValue();
  values.transmissionRate = rate->GetValue();
  values.enableRadio = enable->GetValue();
  values.listenAllSlots = listen->GetValue();
  values.highGain =
      gain->GetStringSelection() ==
      wxString(expert_layout::kRadioHighGainItem.data(), expert_layout::kRadioHighGainItem.size());
  // This is the item index, or wxNOT_FOUND (-1) when no level is selected.
  values.powerLevel = power->GetSelection();
  const expert_radio::PageRead read =
      expert_radio::ReadPage(values, found->second.GetRadioConfig());
  // The marks are set before the result is tested, so that a refused page still shows which fields
  // are at issue and an accepted one gets its colours renewed.
  channel->SetBackgroundColour(ExpertFieldColour(read.marks.channel));
  nodes->SetBackgroundColour(ExpertFieldColour(read.marks.nodes));
  slot->SetBackgroundColour(ExpertFieldColour(read.marks.slotFrequency));
  dbm->SetBackgroundColour(ExpertFieldColour(read.marks.powerDbm));
  rate->SetBackgroundColour(ExpertFieldColour(read.marks.transmissionRate));
  Refresh();
  // The lines are handed on for an accepted page as well; the flag tells whether the page was
  // refused.
  ShowPageLines(read.lines, !read.record);
  if (!read.record) return {};
  return std::make_shared<RadioConfig>(*read.record);
}
