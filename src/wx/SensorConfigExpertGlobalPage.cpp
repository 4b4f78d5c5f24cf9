// SensorConfigExpertDialog: the "Global" page, the node's global sampling
// record checked against its radio settings, and the samples per message a
// typed rate proposes.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include <cmath>
#include <memory>

#include "data/DeviceInfo.h"
#include "data/VelmoraConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "dll/DebugLog.h"
#include "wx/ControlLookup.h"
#include "wx/DialogInfoBar.h"
#include "wx/ExpertPageControls.h"
#include "wx/LayoutLookup.h"
#include "wx/SensorPageControls.h"
#include "wx/SensorSettingsExpertDialog.h"
#include "wx/expert/ExpertGlobalRules.h"
#include "wx/expert/ExpertNodePagesLayout.h"
#include "wx/sensor/SensorConfigFrame.h"

namespace expert_layout = sensor_config_expert_layout;
using velmora::ConfigType;
using velmora::GlobalSamplingConfig;
using velmora::VelmoraConfig;

namespace {

// A value the choice has no item for leaves it without a selection, so an
// unedited page never sends another value in its place.
void ExpertGlobalSelect(wxChoice* choice, int value) {
  // With three items, 0 to 2 are selected, while 3 or -1 clears the selection. The sign is tested
  // before the value is cast to unsigned.
  choice->SetSelection(
      value >= 0 && static_cast<unsigned>(value) < choice->GetCount() ? value : wxNOT_FOUND);
}

// The choice's value: its selection, else the node's own value.
int ExpertGlobalChoiceValue(const wxChoice* choice, int nodeValue) {
  // Counterpart of ExpertGlobalSelect: a node value of 5 in a three-item choice was shown as no
  // selection, so 5 comes back here unchanged. Once the user picks an item, its index replaces the
  // node's value.
  const int selected = choice->GetSelection();
  return selected == wxNOT_FOUND ? nodeValue : selected;
}

// Uses find, so asking for an unknown node adds no empty entry to the store's map; such a node
// gives null. The pointer aims into that map and holds only while the entry stays there, so
// callers use it within one call and do not keep it.
const VelmoraConfig* ExpertGlobalNodeSet(SensorConfigStore& store, const wxString& port,
                                         uint32_t node) {
  auto& current = store.Current(port);
  const auto found = current.find(node);
  return found == current.end() ? nullptr : &found->second;
}

// Accepts null, so the result of ExpertGlobalNodeSet can be passed in unchecked. A missing set and
// a set without a radio record both give null.
const velmora::RadioConfig* ExpertGlobalRadio(const VelmoraConfig* set) {
  return set && set->HasConfig(ConfigType::RadioConfig) ? &set->GetRadioConfig() : nullptr;
}

// The node's global record, or a default one standing for a node that holds
// none.
GlobalSamplingConfig ExpertGlobalRecord(const VelmoraConfig* set) {
  // Returned by value, so callers hold their own copy and need no null test.
  return set && set->HasConfig(ConfigType::GlobalSamplingConfig) ? set->GetGlobalSamplingConfig()
                                                                 : GlobalSamplingConfig();
}

}  // namespace

// Installs the fill and read operations of the page. Both lambdas capture this and are stored in
// the dialog's own operation table.
void SensorConfigExpertDialog::RegisterGlobalPage() {
  PageOperations().global = {[this](const VelmoraConfig& set) { return UseGlobalConfig(set); },
                             [this](uint32_t node) { return GetGlobalConfig(node); }};
  // Text events of the rate field travel up to the dialog, where the id picks them out. The name
  // is passed with its length, so it need not end in a zero character.
  Bind(wxEVT_TEXT, &SensorConfigExpertDialog::OnChangeSamplingRate, this,
       wxXmlResource::GetXRCID(wxString(expert_layout::kGlobalSamplingRate.name.data(),
                                        expert_layout::kGlobalSamplingRate.name.size())));
}

// Picks one of three outcomes for a page check: an error when refused, a warning when lines came
// with accepted values, otherwise the bar is hidden. Refusal is tested first, so it wins whatever
// the lines hold.
void SensorConfigExpertDialog::ShowPageLines(const wxString& lines, bool refused) {
  if (refused) {
    ShowInfoMessage(lines, wxICON_ERROR);
  } else if (!lines.empty()) {
    ShowInfoMessage(lines, wxICON_WARNING);
    // A correction stays up until the user hides it or picks another item.
    applyMessage_ = true;
  } else {
    // A default-made event stands in for the user's own click on the hide button.
    wxCommandEvent automatic;
    OnInfoBarHide(automatic);
  }
}

// Fills the page from the given set. It returns false before changing any control when a control
// is missing, the set has no global record or no node is selected.
bool SensorConfigExpertDialog::UseGlobalConfig(const VelmoraConfig& config) {
  ControlLookup lookup = Lookup();
  const ExpertGlobalPage page(lookup);
  if (!lookup.Complete("UseGlobalConfig")) return false;
  uint32_t node = 0;
  if (!config.HasConfig(ConfigType::GlobalSamplingConfig) || !GetSelectedNode(node)) return false;

  const wxString port = Frame().GetSelectedPort();
  // The radio terms come from the store's current set for the node, while the rate proposals
  // further down use the radio record of the set passed in.
  const expert_global::RadioTerms radio =
      expert_global::RadioTerms::Of(ExpertGlobalRadio(ExpertGlobalNodeSet(Store(), port, node)));
  // Only the first radio generation lets the user pick the timer.
  page.timer->Show(radio.version == 0);
  page.timerText->Show(radio.version == 0);

  // The old proposals must go first, or the list would grow each time a node is shown. The rate
  // text is written only after the list has been rebuilt.
  page.rate->Clear();
  const GlobalNodeKind kind = GlobalNodeKind::Of(Frame().GetDeviceInfo(port, node));
  for (const wxString& proposal :
       expert_global::ProposedGlobalRates(kind, ExpertGlobalRadio(&config)))
    page.rate->Append(proposal);

  const GlobalSamplingConfig& record = config.GetGlobalSamplingConfig();
  // ChangeValue sends no text event, unlike SetValue; for the rate below, this is what keeps
  // OnChangeSamplingRate from running.
  page.frameSize->ChangeValue(wxString::Format("%u", unsigned{record.frameSize}));
  // Showing is no edit: no samples per message are proposed for it.
  page.rate->ChangeValue(wxString::Format("%u", unsigned{record.freq}));
  page.sampling->SetValue(record.globalEnable);
  page.transmit->SetValue(record.transmitEnable);
  page.zeroPackets->SetValue(record.zeroPackets);
  // Only the low three bits choose the item: a stored 10 gives 10 & 7 = 2. If the choice has no
  // such item, GetGlobalConfig falls back to the whole stored value.
  ExpertGlobalSelect(page.transmitType, record.transmitTypes & 7);
  ExpertGlobalSelect(page.timer, record.timerSource);
  ExpertGlobalSelect(page.trigger, record.triggerSource);
  // Removes the marks that an earlier refused read may have left on the two fields.
  page.rate->SetBackgroundColour(wxNullColour);
  page.frameSize->SetBackgroundColour(wxNullColour);
  return true;
}

// Reads the page into a new record. The result is empty when a control is missing or the check
// refuses the typed values; in the second case the fields are marked and the reason is shown.
ExpertRecord SensorConfigExpertDialog::GetGlobalConfig(uint32_t node) {
  ControlLookup lookup = Lookup();
  const ExpertGlobalPage page(lookup);
  if (!lookup.Complete("GetGlobalConfig")) return {};

  const wxString port = Frame().GetSelectedPort();
  const VelmoraConfig* set = ExpertGlobalNodeSet(Store(), port, node);
  // Serves only as the fallback for choices without a selection; a node without a global record
  // falls back to the defaults.
  const GlobalSamplingConfig stored = ExpertGlobalRecord(set);
  // Resolved before the check because the check depends on it: any trigger source other than 0
  // counts as stand-alone.
  const int triggerSource = ExpertGlobalChoiceValue(page.trigger, stored.triggerSource);
  expert_global::PageValues values;
  values.rate = page.rate->GetValue();
  values.frameSize = page.frameSize->GetValue();
  values.standAlone = triggerSource != 0;
  const expert_global::PageCheck check =
      expert_global::CheckPage(values, GlobalNodeKind::Of(Frame().GetDeviceInfo(port, node)),
                               expert_global::RadioTerms::Of(ExpertGlobalRadio(set)));
  page.rate->SetBackgroundColour(ExpertFieldColour(check.rateMark));
  page.frameSize->SetBackgroundColour(ExpertFieldColour(check.frameMark));
  Refresh();
  // Comes before the validity test so that a refusal is explained too. Lines on a valid page
  // appear as a warning and the record is still built.
  ShowPageLines(check.lines, !check.Valid());
  if (!check.Valid()) return {};

  // Starts from a default record, not from the stored one, so a field not assigned below keeps its
  // default.
  auto record = std::make_shared<GlobalSamplingConfig>();
  // Rate and frame size are taken from the check's result, not read again from the controls. Both
  // optionals are dereferenced only after Valid() held.
  record->freq = static_cast<uint16_t>(*check.rate);
  record->globalEnable = page.sampling->GetValue();
  record->transmitEnable = page.transmit->GetValue();
  record->zeroPackets = page.zeroPackets->GetValue();
  record->transmitTypes =
      static_cast<uint8_t>(ExpertGlobalChoiceValue(page.transmitType, stored.transmitTypes));
  record->timerSource = ExpertGlobalChoiceValue(page.timer, stored.timerSource);
  record->triggerSource = triggerSource;
  record->frameSize = static_cast<uint8_t>(*check.frameSize);
  return record;
}

// Runs on each text event of the rate field. It judges the typed text first, then lets the
// proposal rules suggest a frame size and a timer for it.
void SensorConfigExpertDialog::OnChangeSamplingRate(wxCommandEvent& event) {
  if (constructing_) return;
  ControlLookup lookup = Lookup();
  const ExpertGlobalPage page(lookup);
  if (!lookup.Complete("OnChangeSamplingRate")) return;
  // Emptying the field is not reported as an invalid rate, and events that arrive while the dialog
  // is hidden are ignored.
  if (event.GetString().empty() || !IsShown()) return;

  const std::optional<unsigned> typed = global_sampling::ParseGlobalRate(event.GetString());
  page.rate->SetBackgroundColour(typed ? wxNullColour : kRejectedField);
  Refresh();
  // A valid rate passes no lines, which hides a message left by an earlier keystroke.
  ShowPageLines(typed ? wxString() : wxString(global_sampling::kInvalidRateText), !typed);
  if (!typed) return;

  uint32_t node = 0;
  if (!GetSelectedNode(node)) return;
  const VelmoraConfig* set = ExpertGlobalNodeSet(Store(), Frame().GetSelectedPort(), node);
  if (!set) return;
  const GlobalSamplingConfig stored = ExpertGlobalRecord(set);
  // Each part of the proposal is optional, and a control is changed only when its part is present.
  const expert_global::TypedRateProposal proposal = expert_global::ProposeForTypedRate(
      *typed, expert_global::RadioTerms::Of(ExpertGlobalRadio(set)),
      set->HasConfig(ConfigType::GlobalSamplingConfig),
      ExpertGlobalChoiceValue(page.trigger, stored.triggerSource) != 0,
      static_cast<unsigned>(ExpertGlobalChoiceValue(page.transmitType, stored.transmitTypes)));
  if (proposal.samples) {
    const float samples = *proposal.samples;
    // The logged fraction is the distance up to the next whole number: for 2.25 samples, ceil
    // gives 3 and the fraction is 0.75.
    VM_LOG(1, "OnChangeSamplingRate: nSamples="
                  << samples << ", ceil(nSamples)=" << std::ceil(samples)
                  << ", fraction=" << std::fabs(std::ceil(samples) - samples));
  }
  // Overwrites whatever frame size stands in the field and removes its mark, since the old mark
  // belonged to the replaced text.
  if (proposal.frameSize) {
    page.frameSize->ChangeValue(wxString::Format("%u", *proposal.frameSize));
    page.frameSize->SetBackgroundColour(wxNullColour);
  }
  if (proposal.timerSource) page.timer->SetSelection(*proposal.timerSource);
  Refresh();
}
