// The data-acquisition channel and power management pages of the
// default-mode sensor dialog.

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/event.h>
#include <wx/hyperlink.h>
#include <wx/radiobut.h>
#include <wx/simplebook.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <array>

#include "data/VelmoraConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/PowerManagementSettings.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/ZuvoDAQSettings.h"
#include "wx/ControlLookup.h"
#include "wx/LayoutLookup.h"
#include "wx/NodeInfo.h"
#include "wx/SensorSettingsDialog.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/novice/NoviceBlockPageRules.h"
#include "wx/novice/NoviceLayout.h"
#include "wx/sensor/SensorConfigFrame.h"
#include "wx/sensor/SensorRateRules.h"
#include "wx/sensor/ZuvoChannelRules.h"

using velmora::AxisConfigDescriptorType;
using velmora::ConfigType;
using velmora::VelmoraConfig;
namespace daq_layout = sensor_config_novice_layout;

namespace {

// Loads a node's channel and power management records into the pages' controls and builds edited
// records back from them. The Use methods fill the controls with the dialog's events blocked. The
// Get methods look the controls up afresh, check what was typed, edit copies of the stored records
// and return a one-record block, or null when an input is rejected. In between, the radio and gain
// handlers keep the front-end book and the five gain boxes in step. A position in the control
// tables doubles as a ZuvoFrontEnd value throughout.
const wxColour kDaqPageRejected(255, 0, 0);
const wxColour kDaqPageAdjusted(255, 128, 0);
// The power record is looked up among the OtherAxisConfig records under this sensor number, both
// when showing and when reading the page.
constexpr uint32_t kDaqPowerSensor = 0;
const wxString kDaqExcitationLabel = "Sensor Excitation";

// The page's controls, found together: Use and Get need all but the book
// and the link.
struct DaqChannelControls {
  wxCheckBox* sampling = nullptr;
  wxCheckBox* transmit = nullptr;
  wxCheckBox* log = nullptr;
  wxComboBox* rate = nullptr;
  wxComboBox* conversion = nullptr;
  // In ZuvoFrontEnd order.
  std::array<wxRadioButton*, 5> radios{};
  // One box per front end, at the same index as its radio button. All five show one shared gain,
  // because OnZuvoGainChanged copies an edit into the others.
  std::array<wxTextCtrl*, 5> gains{};
  wxChoice* lowMode = nullptr;
  wxChoice* lowInput = nullptr;
  wxChoice* lowCoupling = nullptr;
  wxChoice* highCoupling = nullptr;
  wxTextCtrl* iepeCurrent = nullptr;
  wxChoice* chargeMode = nullptr;
  wxChoice* chargeRange = nullptr;
  wxCheckBox* excitation = nullptr;
};

// The index of an entry is cast to ZuvoFrontEnd and back, so reordering this table would make a
// button select and store another front end.
constexpr std::array<const XrcControl*, 5> kDaqRadios{
    &daq_layout::kZuvoChannelLowVoltage, &daq_layout::kZuvoChannelHighVoltage,
    &daq_layout::kZuvoChannelIepe, &daq_layout::kZuvoChannelCharge, &daq_layout::kZuvoChannel420ma};
// Needs the same order as kDaqRadios: the gain box to validate is picked with the value of the
// checked front end.
constexpr std::array<const XrcControl*, 5> kDaqGains{
    &daq_layout::kZuvoChannelLowVoltageGain, &daq_layout::kZuvoChannelHighVoltageGain,
    &daq_layout::kZuvoChannelIepeGain, &daq_layout::kZuvoChannelChargeGain,
    &daq_layout::kZuvoChannel420maGain};

// Collects the pointers without testing them. The caller has to ask find.Complete() and give up on
// false before it dereferences a member.
DaqChannelControls DaqChannelControlsOf(ControlLookup& find) {
  namespace l = daq_layout;
  DaqChannelControls c;
  c.sampling = find.Find<wxCheckBox>(l::kZuvoEnableSampling);
  c.transmit = find.Find<wxCheckBox>(l::kZuvoTransmit);
  c.log = find.Find<wxCheckBox>(l::kZuvoLog);
  c.rate = find.Find<wxComboBox>(l::kZuvoSamplingRate);
  c.conversion = find.Find<wxComboBox>(l::kZuvoConversion);
  for (size_t i = 0; i < kDaqRadios.size(); ++i) {
    c.radios[i] = find.Find<wxRadioButton>(*kDaqRadios[i]);
    c.gains[i] = find.Find<wxTextCtrl>(*kDaqGains[i]);
  }
  c.lowMode = find.Find<wxChoice>(l::kZuvoChannelLowVoltageMode);
  c.lowInput = find.Find<wxChoice>(l::kZuvoChannelLowVoltageInputImp);
  c.lowCoupling = find.Find<wxChoice>(l::kZuvoChannelLowVoltageCoupling);
  c.highCoupling = find.Find<wxChoice>(l::kZuvoChannelHighVoltageCoupling);
  c.iepeCurrent = find.Find<wxTextCtrl>(l::kZuvoChannelIepeCurrent);
  c.chargeMode = find.Find<wxChoice>(l::kZuvoChannelChargeMode);
  c.chargeRange = find.Find<wxChoice>(l::kZuvoChannelChargeRange);
  c.excitation = find.Find<wxCheckBox>(l::kZuvoChannelSensorExcitation);
  return c;
}

// Item 0 of the page's two-item choices stands for true.
void DaqSelectFlag(wxChoice* choice, std::optional<bool> flag) {
  // An empty flag leaves the present selection alone; true picks item 0 and false item 1.
  // GetZuvoDAQSettings reads the choices back with the same rule.
  if (flag) choice->SetSelection(*flag ? 0 : 1);
}

// The first checked button decides, and its index becomes the front end. With no button checked
// the result is None, which callers must not use as an index into the gain boxes.
ZuvoFrontEnd DaqCheckedFrontEnd(const DaqChannelControls& c) {
  for (size_t i = 0; i < c.radios.size(); ++i)
    if (c.radios[i]->GetValue()) return static_cast<ZuvoFrontEnd>(i);
  return ZuvoFrontEnd::None;
}

// Both channel methods test this before they fetch the record of an instance, so they only ask for
// records the configuration lists.
bool DaqHasInstance(const VelmoraConfig& config, uint32_t instance) {
  const auto instances = config.GetInstances(ConfigType::SingleAxisConfig, kZuvoChannelSensorID,
                                             AxisConfigDescriptorType::Configuration);
  return std::find(instances.begin(), instances.end(), instance) != instances.end();
}

}  // namespace

// ---- Data-acquisition channel page

bool SensorConfigNoviceDialog::UseZuvoDAQSettings(const VelmoraConfig& config, uint32_t instance) {
  ControlLookup find = Lookup();
  const DaqChannelControls c = DaqChannelControlsOf(find);
  if (!find.Complete("UseZuvoDAQSettings")) return false;
  uint32_t node = 0;
  if (!GetSelectedNode(node)) return false;
  const wxString port = Frame().GetSelectedPort();
  const unsigned global = GetSamplingRate(port, node);
  // The channel's rate is expressed relative to the node's global rate, so without one there is
  // nothing to show and the page is refused.
  if (global == 0 || !DaqHasInstance(config, instance)) return false;
  // Declared outside the block because the choice of book page comes after it. It stays empty when
  // the record carries no ZuvoDAQSettings, which then leads to the same page as None.
  std::optional<ZuvoFrontEnd> frontEnd;
  {
    // Keeps events the child controls send up to the dialog from being handled as user edits while
    // the record is loaded.
    wxEventBlocker blocker(this);
    const velmora::SingleAxisConfig& record =
        config.GetSingleAxisConfig(kZuvoChannelSensorID, static_cast<int32_t>(instance));
    c.sampling->SetValue(record.enableSampling);
    c.transmit->SetValue(record.enableTransmit);
    c.log->SetValue(record.enableLogging);
    // The record holds a divider, not a rate, so the displayed rate is worked out from the global
    // rate and mod. GetZuvoDAQSettings goes the other way through SensorDivider.
    FillSensorRateBox(c.rate, record.GetMaxRate(), global, BlockRate(global, record.mod));

    const velmora::DeviceInfo device = Frame().GetDeviceInfo(port, node);
    const NodeInfo& info = Frame().GetSettings().GetNodeInfo(device.GetNodeID(), device.serialNr);
    // Instances count from one but this map's keys from zero: instance 1 is found under key 0.
    // Saving uses the same shift.
    const auto factor = info.zuvoConversion.find(instance - 1);
    // The stored factor includes the range factor, and the division takes it out again. With a
    // range factor of 5, a typed 2 is stored as 10 and shown as 2. No entry gives an empty box.
    c.conversion->ChangeValue(factor == info.zuvoConversion.end()
                                  ? wxString()
                                  : FormatRate(factor->second / record.GetRangeFactor()));

    const auto settings =
        std::dynamic_pointer_cast<velmora::ZuvoDAQSettings>(record.specificSensorSettings);
    if (settings) {
      // The view's values are optional, and one that is absent leaves its control as it was. Its
      // single coupling value fills both coupling choices, whichever front end is active.
      const ZuvoChannelView view = ViewZuvoChannel(settings->channelConfigs);
      DaqSelectFlag(c.lowCoupling, view.coupling);
      DaqSelectFlag(c.highCoupling, view.coupling);
      DaqSelectFlag(c.lowMode, view.lowVoltageSingleEnded);
      DaqSelectFlag(c.lowInput, view.lowVoltage10M);
      DaqSelectFlag(c.chargeMode, view.chargeSingleEnded);
      if (view.chargeRange) c.chargeRange->SetSelection(*view.chargeRange);
      if (view.gain) {
        for (wxTextCtrl* gain : c.gains) gain->ChangeValue(wxString::Format("%u", *view.gain));
      }
      if (view.currentMilliamps) c.iepeCurrent->ChangeValue(FormatRate(*view.currentMilliamps));
      if (view.userPower) c.excitation->SetValue(*view.userPower);
      frontEnd = view.frontEnd;
      // The IEPE front end excites its sensor through the current source.
      c.excitation->Enable(view.frontEnd != ZuvoFrontEnd::IEPE);
      // Has to come after the stored user power was shown above, so that the forced tick wins for
      // IEPE.
      if (view.frontEnd == ZuvoFrontEnd::IEPE) c.excitation->SetValue(true);
    }
  }
  // Imitates a click on the front end's radio button so that the page switch lives in one handler.
  // The id wxID_NONE matches none of the buttons and so brings up the page for no front end.
  wxCommandEvent chosen(wxEVT_RADIOBUTTON, wxID_NONE);
  if (frontEnd && *frontEnd != ZuvoFrontEnd::None)
    chosen.SetId(c.radios[static_cast<size_t>(*frontEnd)]->GetId());
  OnZuvoChannelType(chosen);
  return true;
}

// Serves real clicks and the direct call from UseZuvoDAQSettings. Only the event's id matters: it
// picks the book page and the button to check, and an id that belongs to none of the five buttons
// clears the group.
void SensorConfigNoviceDialog::OnZuvoChannelType(wxCommandEvent& event) {
  ControlLookup find = Lookup();
  find.Find<wxTreeCtrl>(daq_layout::kTree);  // the page stands only with its tree
  auto* book = find.Find<wxSimplebook>(daq_layout::kZuvoChannelBook);
  std::array<wxRadioButton*, 5> radios{};
  for (size_t i = 0; i < kDaqRadios.size(); ++i)
    radios[i] = find.Find<wxRadioButton>(*kDaqRadios[i]);
  if (!find.Complete("OnZuvoChannelType")) return;
  // None's value is also used as a page index, so the book needs its pages in front-end order with
  // the empty page at that index.
  size_t page = static_cast<size_t>(ZuvoFrontEnd::None);
  for (size_t i = 0; i < radios.size(); ++i)
    if (radios[i]->GetId() == event.GetId()) page = i;
  book->SetSelection(page);
  if (page < radios.size()) {
    radios[page]->SetValue(true);
  } else {
    // Checking one button and unchecking it leaves the group unchecked; a
    // toolkit that keeps a group's last button on needs the hidden one.
    radios[0]->SetValue(true);
    radios[0]->SetValue(false);
    if (radios[0]->GetValue()) {
      // Looked up apart from the other controls, so that a layout without the hidden button is
      // tolerated instead of ending the handler early.
      if (auto* none = FindLayoutControl<wxRadioButton>(this, daq_layout::kZuvoChannelNone))
        none->SetValue(true);
    }
  }
  OnSettingChanged(event);
}

// Copies the edited gain into the other boxes, so switching the front end keeps the number.
// ChangeValue is essential here: SetValue would send another wxEVT_TEXT and enter this handler
// again for each box.
void SensorConfigNoviceDialog::OnZuvoGainChanged(wxCommandEvent& event) {
  ControlLookup find = Lookup();
  std::array<wxTextCtrl*, 5> gains{};
  for (size_t i = 0; i < kDaqGains.size(); ++i) gains[i] = find.Find<wxTextCtrl>(*kDaqGains[i]);
  if (!find.Complete("OnZuvoGainChanged")) return;
  // The event's own string is only the fallback for an event that did not come from one of the
  // five boxes.
  wxString text = event.GetString();
  for (wxTextCtrl* gain : gains)
    if (gain == event.GetEventObject()) text = gain->GetValue();
  // Boxes that already hold the text are skipped, which spares the box being typed in a rewrite
  // that would move its caret.
  for (wxTextCtrl* gain : gains)
    if (gain->GetValue() != text) gain->ChangeValue(text);
  OnSettingChanged(event);
}

// The event is not skipped, so it counts as handled and the link control does not go on to open
// its URL in a browser.
void SensorConfigNoviceDialog::OnZuvoExcitationLink(wxHyperlinkEvent&) {
  SelectInTree(kDaqExcitationLabel);
}

// Hands the allocator a null configuration when the node has no current set. The returned channel
// is meaningful only while failed is false.
uint32_t SensorConfigNoviceDialog::AllocateZuvoDAQChannel(uint32_t node,
                                                          const velmora::SingleAxisConfig& record,
                                                          bool& failed) {
  auto& current = Store().Current(Frame().GetSelectedPort());
  const auto known = current.find(node);
  const ZuvoChannelAllocation allocation =
      AllocateZuvoChannel(known == current.end() ? nullptr : &known->second, record);
  failed = allocation.failed;
  return allocation.channel;
}

// Two stores feed the result: the record starts from the current set, while its items, the limits
// and the block's revision come from what the node reported. A bad rate, current or gain, or a
// failed channel allocation, gives null; a bad conversion factor does not.
std::shared_ptr<velmora::AbstractConfig> SensorConfigNoviceDialog::GetZuvoDAQSettings(
    uint32_t node, uint32_t instance) {
  ControlLookup find = Lookup();
  const DaqChannelControls c = DaqChannelControlsOf(find);
  if (!find.Complete("GetZuvoDAQSettings")) return nullptr;
  const wxString port = Frame().GetSelectedPort();
  auto& currentSets = Store().Current(port);
  auto& receivedSets = Store().Received(port);
  const auto currentSet = currentSets.find(node);
  const auto receivedSet = receivedSets.find(node);
  if (currentSet == currentSets.end() || receivedSet == receivedSets.end() ||
      !DaqHasInstance(currentSet->second, instance) ||
      !DaqHasInstance(receivedSet->second, instance))
    return nullptr;
  const VelmoraConfig& current = currentSet->second;
  const VelmoraConfig& received = receivedSet->second;
  const int32_t k = static_cast<int32_t>(instance);
  // The reported record is the baseline that decides further down whether the divider counts as
  // changed.
  const velmora::SingleAxisConfig& before = received.GetSingleAxisConfig(kZuvoChannelSensorID, k);
  // A channel the node reported without its items cannot be edited.
  const auto receivedItems =
      std::dynamic_pointer_cast<velmora::ZuvoDAQSettings>(before.specificSensorSettings);
  if (!receivedItems) return nullptr;

  // The copy carries over fields this page does not show and leaves the stored record untouched.
  // Its settings pointer is still shared at this point and is replaced below.
  auto record = std::make_shared<velmora::SingleAxisConfig>(
      current.GetSingleAxisConfig(kZuvoChannelSensorID, k));
  record->enableSampling = c.sampling->GetValue();
  record->enableTransmit = c.transmit->GetValue();
  record->enableLogging = c.log->GetValue();

  // Messages are gathered so that one pass marks every bad box and reports them together before
  // the method gives up.
  wxString errors;
  const unsigned global = GetSamplingRate(port, node);
  std::optional<double> rate = ParseReal(c.rate->GetValue());
  // A rejected rate is neither checked nor turned into a divider.
  if (!rate || !SensorDivider(global, *rate)) {
    c.rate->SetBackgroundColour(kDaqPageRejected);
    errors += "Invalid sampling rate!\n";
  } else {
    // A rate that fails this check is only warned about: the box turns orange and the edit goes
    // on, with the divider taken from the checked value, not from the text.
    double checked = *rate;
    wxString warning;
    if (CheckSensorRate(record->GetMaxRate(), global, checked, warning)) {
      c.rate->SetBackgroundColour(wxNullColour);
    } else {
      c.rate->SetBackgroundColour(kDaqPageAdjusted);
      ShowInfoMessage(warning, wxICON_WARNING);
    }
    // If the checked rate yields no divider, the largest one is used, which is the slowest rate a
    // divider can express.
    record->mod = SensorDivider(global, checked).value_or(kMaxSensorDivider);
    // Set when the divider differs from the reported one, and kept when the node already had it
    // set. A reported 4 edited to 8 gives true; 4 left at 4 keeps the reported flag.
    record->adoptMod = record->mod != before.mod || before.adoptMod;
  }

  // The items start as the node reported them: an independent copy.
  auto settings = std::make_shared<velmora::ZuvoDAQSettings>(receivedItems->ToString());
  auto& items = settings->channelConfigs;
  const ZuvoFrontEnd frontEnd = DaqCheckedFrontEnd(c);
  // IEPE locks the box ticked and leaves the user power item as reported. The disabled state also
  // serves as memory: the next pass recognises by it that IEPE has just been left.
  if (frontEnd == ZuvoFrontEnd::IEPE) {
    c.excitation->Disable();
    c.excitation->SetValue(true);
  } else if (auto power = std::dynamic_pointer_cast<velmora::ZuvoDAQChannelConfigUserPower>(
                 GetZuvoChannelConfig(items, 7))) {
    // Leaving IEPE brings back the node's own excitation setting.
    if (!c.excitation->IsEnabled()) c.excitation->SetValue(power->enableUserPower);
    // Must follow the test above, which relies on the box still being disabled from the IEPE pass.
    // Only then is the tick, restored or chosen by the user, written to the item.
    c.excitation->Enable();
    power->enableUserPower = c.excitation->GetValue();
  }

  ZuvoFrontEndChoices choices;
  // Item 0 stands for true, as in DaqSelectFlag. Both item 1 and an empty selection (-1) read as
  // false.
  choices.lowVoltageCouplingAC = c.lowCoupling->GetSelection() == 0;
  choices.highVoltageCouplingAC = c.highCoupling->GetSelection() == 0;
  choices.lowVoltage10M = c.lowInput->GetSelection() == 0;
  choices.lowVoltageSingleEnded = c.lowMode->GetSelection() == 0;
  choices.chargeSingleEnded = c.chargeMode->GetSelection() == 0;
  // An empty selection is -1, which the cast would turn into 255; the lower bound makes it range
  // 0.
  choices.chargeRange = static_cast<uint8_t>(std::max(0, c.chargeRange->GetSelection()));
  const ZuvoChannelLimits limits = ZuvoLimits(received, instance);
  // The current is checked only while IEPE is chosen, so leftover text in a hidden box cannot
  // block another front end.
  if (frontEnd == ZuvoFrontEnd::IEPE) {
    const auto milliamps = ParseReal(c.iepeCurrent->GetValue());
    if (ZuvoCurrentAccepted(milliamps, limits)) {
      c.iepeCurrent->SetBackgroundColour(wxNullColour);
      // The box is in milliamps and the item in amperes: 4 is written as 0.004.
      choices.iepeCurrent = static_cast<float>(*milliamps / 1000.0);
    } else {
      c.iepeCurrent->SetBackgroundColour(kDaqPageRejected);
      errors += "Invalid current!\n";
    }
  }
  WriteZuvoFrontEnd(items, frontEnd, choices);
  // None has no gain box, and its value must not reach the array index below.
  if (frontEnd != ZuvoFrontEnd::None) {
    wxTextCtrl* gainBox = c.gains[static_cast<size_t>(frontEnd)];
    const auto gain = ZuvoGainAccepted(ParseInt(gainBox->GetValue()), limits);
    if (gain) {
      gainBox->SetBackgroundColour(wxNullColour);
      WriteZuvoGain(items, *gain);
    } else {
      gainBox->SetBackgroundColour(kDaqPageRejected);
      errors += "Invalid gain!\n";
    }
  }
  // Attached before the allocation, so that the allocator judges the record with its edited items
  // and not with those still shared with the current set.
  record->specificSensorSettings = settings;
  bool failed = false;
  const uint32_t channel = AllocateZuvoDAQChannel(node, *record, failed);
  Refresh();
  // Tested only after Refresh, so the marked boxes are repainted even when nothing is returned. A
  // failed allocation on its own adds no text to the errors.
  if (!errors.empty() || failed) {
    if (!errors.empty()) ShowInfoMessage(errors, wxICON_ERROR);
    return nullptr;
  }
  record->samplingChannel = static_cast<uint8_t>(channel);

  // The conversion factor lives in the GUI settings, not in the record: a
  // rejected one only marks its box.
  const wxString factorText = c.conversion->GetValue();
  // Empty text stands for no factor and is carried as 0.0. A typed zero is rejected next, so past
  // that test 0.0 can only mean empty: "" removes the entry, "0" marks the box, "2.5" is stored.
  const std::optional<double> factor =
      factorText.empty() ? std::optional<double>(0.0) : ParseReal(factorText);
  if (!factor || (!factorText.empty() && *factor == 0.0)) {
    c.conversion->SetBackgroundColour(kDaqPageRejected);
  } else {
    c.conversion->SetBackgroundColour(wxNullColour);
    const velmora::DeviceInfo device = Frame().GetDeviceInfo(port, node);
    // A reference into the GUI settings, so the change takes effect at once and not with the
    // returned block. Placing it after the error return keeps a rejected record from altering the
    // factor.
    auto& factors =
        Frame().GetSettings().GetNodeInfo(device.GetNodeID(), device.serialNr).zuvoConversion;
    if (*factor == 0.0) {
      factors.erase(instance - 1);
    } else {
      // The range factor is multiplied in here and divided out again by UseZuvoDAQSettings.
      factors[instance - 1] = record->GetRangeFactor() * *factor;
    }
    UpdateConversionChannels(port, node);
  }

  auto block = std::make_shared<velmora::GenericSensorConfig>(ConfigType::SingleAxisConfig);
  block->configRevision =
      received.GetGenericSensorConfig(ConfigType::SingleAxisConfig).configRevision;
  block->axisConfigs.push_back(record);
  return block;
}

// ---- Power management page

bool SensorConfigNoviceDialog::UsePowerManagementSettings(const VelmoraConfig& config) {
  ControlLookup look = Lookup();
  auto* iepe = look.Find<wxTextCtrl>(daq_layout::kZuvoExcitationIepe);
  auto* positive = look.Find<wxTextCtrl>(daq_layout::kZuvoExcitationPos);
  auto* negative = look.Find<wxTextCtrl>(daq_layout::kZuvoExcitationNeg);
  if (!look.Complete("UsePowerManagementSettings")) return false;
  uint32_t node = 0;
  if (!GetSelectedNode(node) || !config.HasConfig(ConfigType::OtherAxisConfig, kDaqPowerSensor,
                                                  AxisConfigDescriptorType::Configuration))
    return false;
  wxEventBlocker blocker(this);
  const auto settings = std::dynamic_pointer_cast<velmora::PowerManagementSettings>(
      config.GetOtherAxisConfig(kDaqPowerSensor).specificSensorSettings);
  // A record without supply items leaves the boxes as they are, yet the page still counts as
  // usable.
  if (settings) {
    const ZuvoSupplyVoltages shown = ShownSupplyVoltages(*settings);
    // Unlike the channel page, an absent value empties its box, so no voltage of a previously
    // shown node remains.
    const std::pair<wxTextCtrl*, std::optional<double>> boxes[] = {
        {iepe, shown.iepe}, {positive, shown.positive}, {negative, shown.negative}};
    for (const auto& [box, volts] : boxes)
      box->ChangeValue(volts ? FormatRate(*volts) : wxString());
  }
  return true;
}

// All three voltages must pass together, since one rejected box returns null. Otherwise the edit
// is made on a copy of the current record, and the block takes its revision from the current set
// too.
std::shared_ptr<velmora::AbstractConfig> SensorConfigNoviceDialog::GetPowerManagementSettings(
    uint32_t node) {
  ControlLookup look = Lookup();
  auto* iepe = look.Find<wxTextCtrl>(daq_layout::kZuvoExcitationIepe);
  auto* positive = look.Find<wxTextCtrl>(daq_layout::kZuvoExcitationPos);
  auto* negative = look.Find<wxTextCtrl>(daq_layout::kZuvoExcitationNeg);
  if (!look.Complete("GetPowerManagementSettings")) return nullptr;
  auto& currentSets = Store().Current(Frame().GetSelectedPort());
  const auto known = currentSets.find(node);
  if (known == currentSets.end() ||
      !known->second.HasConfig(ConfigType::OtherAxisConfig, kDaqPowerSensor,
                               AxisConfigDescriptorType::Configuration))
    return nullptr;
  const VelmoraConfig& current = known->second;
  const ZuvoSupplyVoltages typed{ParseReal(iepe->GetValue()), ParseReal(positive->GetValue()),
                                 ParseReal(negative->GetValue())};
  const ZuvoSupplyCheck check = CheckSupplyVoltages(typed);
  // Accepted boxes are recoloured as well, which clears the mark of an earlier attempt.
  iepe->SetBackgroundColour(check.iepe ? wxNullColour : kDaqPageRejected);
  positive->SetBackgroundColour(check.positive ? wxNullColour : kDaqPageRejected);
  negative->SetBackgroundColour(check.negative ? wxNullColour : kDaqPageRejected);
  Refresh();
  if (!check.errors.empty()) {
    ShowInfoMessage(check.errors, wxICON_ERROR);
    return nullptr;
  }
  auto record =
      std::make_shared<velmora::OtherAxisConfig>(current.GetOtherAxisConfig(kDaqPowerSensor));
  const auto settings =
      std::dynamic_pointer_cast<velmora::PowerManagementSettings>(record->specificSensorSettings);
  // A power record without its items has no supply to set.
  if (!settings) return nullptr;
  // The copied list shares its items with the working set; the returned
  // record replaces that set's record anyway.
  auto edited = std::make_shared<velmora::PowerManagementSettings>(*settings);
  // The two flags say whether the current configuration uses supplies 0 and 1. Only the private
  // copy is edited, never the list the working set still holds.
  ApplySupplyVoltages(*edited, typed, IsZuvoSupplyUsed(current, 0), IsZuvoSupplyUsed(current, 1));
  record->specificSensorSettings = edited;
  auto block = std::make_shared<velmora::GenericSensorConfig>(ConfigType::OtherAxisConfig);
  block->configRevision =
      current.GetGenericSensorConfig(ConfigType::OtherAxisConfig).configRevision;
  block->axisConfigs.push_back(record);
  return block;
}

// ---- Bindings of the pages' own handlers

void SensorConfigNoviceDialog::BindDaqAndBlockPages() {
  // Builds the string from pointer and length, so the name needs no terminator. GetXRCID gives the
  // same number for the same name, which ties the binding to the control loaded from the layout.
  const auto id = [](const XrcControl& control) {
    return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
  };
  // The dialog can bind for its children because command events travel up from a control to its
  // parents. The id filter limits each binding to one button.
  for (const XrcControl* radio : kDaqRadios)
    Bind(wxEVT_RADIOBUTTON, &SensorConfigNoviceDialog::OnZuvoChannelType, this, id(*radio));
  for (const XrcControl* gain : kDaqGains)
    Bind(wxEVT_TEXT, &SensorConfigNoviceDialog::OnZuvoGainChanged, this, id(*gain));
  Bind(wxEVT_HYPERLINK, &SensorConfigNoviceDialog::OnZuvoExcitationLink, this,
       id(daq_layout::kZuvoChannelSensorExcitationLink));
  Bind(wxEVT_CHOICE, &SensorConfigNoviceDialog::OnRTCType, this,
       id(daq_layout::kRtcSamplingRateType));
}
