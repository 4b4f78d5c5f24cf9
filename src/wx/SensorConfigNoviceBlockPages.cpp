// The IMA, RTC, GNSS and status pages of the default-mode sensor dialog.

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/event.h>

#include "data/VelmoraConfig.h"
#include "data/config/GPSConfigSettings.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/RTCConfig.h"
#include "data/config/StatusConfig.h"
#include "wx/ControlLookup.h"
#include "wx/NovicePageControls.h"
#include "wx/SensorSettingsDialog.h"
#include "wx/novice/NoviceBlockPageRules.h"
#include "wx/sensor/SensorConfigFrame.h"
#include "wx/sensor/SensorRateRules.h"

using velmora::AxisConfigDescriptorType;
using velmora::ConfigType;
using velmora::VelmoraConfig;

namespace {

// Carries settings between a node's config records and the controls of four dialog pages. The Use
// methods fill the controls from a config set, and return false before changing one when something
// they need is missing. The Get methods work the other way: they check the typed text, colour the
// boxes, and build a fresh record from the stored sets, or return null when a check fails. Except
// on the status page, rates are held as dividers of the node's global sampling rate, so that rate
// is fetched first in both directions.
const wxColour kBlockPageRejected(255, 0, 0);
const wxColour kBlockPageAdjusted(255, 128, 0);
constexpr uint8_t kBlockPageGnssSensor = velmora::GPSConfiguration::kSensorID;

// Accepting a box also resets its colour to the default, so red from an earlier refusal goes away
// on the next good value. The callers repaint with Refresh.
void BlockPageMark(wxWindow* box, bool accepted) {
  box->SetBackgroundColour(accepted ? wxNullColour : kBlockPageRejected);
}

// The current and received sets of the node on the port, when it has both.
struct BlockPageSets {
  VelmoraConfig* current = nullptr;
  const VelmoraConfig* received = nullptr;
};

}  // namespace

namespace {

// Looks the node up with find, so an unknown node is not added to either map. A set that is absent
// leaves its pointer null, which callers must test. The pointers refer into the store's own
// entries and are valid only as long as those entries stay.
BlockPageSets BlockPageSetsOf(SensorConfigStore& store, const wxString& port, uint32_t node) {
  BlockPageSets sets;
  auto& current = store.Current(port);
  auto& received = store.Received(port);
  const auto c = current.find(node);
  const auto r = received.find(node);
  if (c != current.end()) sets.current = &c->second;
  if (r != received.end()) sets.received = &r->second;
  return sets;
}

}  // namespace

// ---- Use

bool SensorConfigNoviceDialog::UseIMAConfig(const VelmoraConfig& config) {
  ControlLookup look = Lookup();
  const NoviceImaPage page(look);
  // The page object fetches its controls through the lookup, so completeness is tested after it is
  // built and before a control is used.
  if (!look.Complete("UseIMAConfig")) return false;
  uint32_t node = 0;
  if (!config.HasConfig(ConfigType::IMAConfig) || !GetSelectedNode(node)) return false;
  const unsigned global = GetSamplingRate(Frame().GetSelectedPort(), node);
  if (global == 0) return false;
  // Until the method returns, events that reach the dialog are swallowed, so its handlers do not
  // take these changes for user input.
  wxEventBlocker blocker(this);
  const velmora::IMAConfig& record = config.GetIMAConfig();
  page.block.Show(record.enableSampling, record.enableTransmit, record.enableLogging);
  // The first global is the upper limit for the box, the second the rate that the divider applies
  // to. They are equal here because this block brings no limit of its own; the GNSS page passes a
  // different one.
  FillSensorRateBox(page.block.rate, global, global, BlockRate(global, record.mod));
  // The braces widen the narrow field to the unsigned that %u expects.
  page.interval->ChangeValue(wxString::Format("%u", unsigned{record.interval}));
  page.values->ChangeValue(wxString::Format("%u", unsigned{record.valuesPerMessage}));
  // The boxes now show stored values, so a red mark left by an earlier GetIMAConfig no longer
  // applies.
  page.interval->SetBackgroundColour(wxNullColour);
  page.values->SetBackgroundColour(wxNullColour);
  return true;
}

// Fills the page like UseIMAConfig, but the rate box has two readings. The type choice is only
// read here, not set, so the user's selection survives a refill.
bool SensorConfigNoviceDialog::UseRTCConfig(const VelmoraConfig& config) {
  ControlLookup look = Lookup();
  const NoviceRtcPage page(look);
  if (!look.Complete("UseRTCConfig")) return false;
  uint32_t node = 0;
  if (!config.HasConfig(ConfigType::RTCConfig) || !GetSelectedNode(node)) return false;
  const unsigned global = GetSamplingRate(Frame().GetSelectedPort(), node);
  if (global == 0) return false;
  wxEventBlocker blocker(this);
  const velmora::RTCConfig& record = config.GetRTCConfig();
  page.block.Show(record.enableSampling, record.enableTransmit, record.enableLogging);
  page.trigger->SetValue(record.externalTrigger);
  // Selection 1 makes the box show an interval instead of a rate. Any other selection, including
  // none, shows the rate. GetRTCConfig must read the box by the same test.
  FillSensorRateBox(page.block.rate, global, global,
                    RtcShownValue(global, record.mod, page.type->GetSelection() == 1));
  return true;
}

bool SensorConfigNoviceDialog::UseGPSConfig(const VelmoraConfig& config) {
  ControlLookup look = Lookup();
  const NoviceGnssPage page(look);
  if (!look.Complete("UseGPSConfig")) return false;
  uint32_t node = 0;
  if (!config.HasConfig(ConfigType::OtherAxisConfig, kBlockPageGnssSensor,
                        AxisConfigDescriptorType::Configuration) ||
      !GetSelectedNode(node))
    return false;
  const unsigned global = GetSamplingRate(Frame().GetSelectedPort(), node);
  if (global == 0) return false;
  const auto gnss = std::dynamic_pointer_cast<velmora::GPSConfiguration>(
      config.GetOtherAxisConfig(kBlockPageGnssSensor).specificSensorSettings);
  // The settings pointer may be empty or hold another sensor's type. The cast gives null in both
  // cases, and the page is left as it was.
  if (!gnss) return false;
  wxEventBlocker blocker(this);
  page.block.Show(gnss->enableSampling, gnss->enableTransmit, gnss->enableLogging);
  // The receiver's own maximum limits the box, while the divider still counts from the global
  // rate.
  FillSensorRateBox(page.block.rate, gnss->GetMaxRate(), global, BlockRate(global, gnss->mod));
  // The order must match page.outputs and the pointer list in GetGPSConfig, because values are
  // paired by position. The assertion below compares only the counts, so swapping two entries
  // would still compile.
  const bool values[] = {gnss->enableStaticNavigation,
                         gnss->enableUTC,
                         gnss->enableLatLon,
                         gnss->enableAltEllipsoid,
                         gnss->enableAltMSL,
                         gnss->enableSOG,
                         gnss->enableCOG,
                         gnss->enableSvsInFix,
                         gnss->enableHDOP,
                         gnss->enableEHPE,
                         gnss->enableEVPE,
                         gnss->enableETE,
                         gnss->enableEHVE};
  static_assert(std::size(values) == std::tuple_size_v<decltype(page.outputs)>);
  for (size_t i = 0; i < std::size(values); ++i) page.outputs[i]->SetValue(values[i]);
  // The constellation is for display: the disabled choice gets a single entry, which must be
  // selected to be visible. GetGPSConfig does not read it back.
  page.constellation->Clear();
  page.constellation->Disable();
  page.constellation->Append(GnssConstellationText(*gnss));
  page.constellation->SetSelection(0);
  return true;
}

bool SensorConfigNoviceDialog::UseStatusConfig(const VelmoraConfig& config) {
  ControlLookup look = Lookup();
  const NoviceStatusPage page(look);
  if (!look.Complete("UseStatusConfig")) return false;
  uint32_t node = 0;
  if (!config.HasConfig(ConfigType::StatusConfig) || !GetSelectedNode(node)) return false;
  wxEventBlocker blocker(this);
  const velmora::StatusConfig& record = config.GetStatusConfig();
  // One check box stands for four flags and is ticked as soon as one of them is set. With only
  // enableTemperature on, for example, it shows as ticked.
  page.enable->SetValue(record.enableBattery || record.enablePowerInput ||
                        record.enableTemperature || record.enablePowerConsumption);
  page.interval->ChangeValue(wxString::Format("%u", unsigned{record.interval}));
  page.interval->SetBackgroundColour(wxNullColour);
  return true;
}

// Rewrites the rate box in the newly chosen reading. The text comes from the node's current
// record, not from the box, so a typed value that was not stored yet is replaced.
void SensorConfigNoviceDialog::OnRTCType(wxCommandEvent&) {
  ControlLookup look = Lookup();
  const NoviceRtcPage page(look);
  if (!look.Complete("OnRTCType")) return;
  uint32_t node = 0;
  if (!GetSelectedNode(node)) return;
  const wxString port = Frame().GetSelectedPort();
  auto& current = Store().Current(port);
  const auto known = current.find(node);
  if (known == current.end() || !known->second.HasConfig(ConfigType::RTCConfig)) return;
  wxEventBlocker blocker(this);
  const unsigned global = GetSamplingRate(port, node);
  if (global == 0) return;
  // Only the text changes; the entries of the list stay as UseRTCConfig filled them.
  page.block.rate->ChangeValue(FormatRate(
      RtcShownValue(global, known->second.GetRTCConfig().mod, page.type->GetSelection() == 1)));
}

// ---- Get

namespace {

// The rate step every block page shares once its text was accepted: the
// check may lower the rate (orange, its warning shown at once), and the
// divider follows the checked rate.
template <class Dialog>
uint32_t BlockPageCheckedDivider(Dialog& dialog, wxComboBox* box, unsigned maximum, unsigned global,
                                 double rate) {
  wxString warning;
  // The rate is this function's own copy: lowering it changes the divider returned below, but
  // neither the caller's value nor the text in the box.
  if (CheckSensorRate(maximum, global, rate, warning)) {
    box->SetBackgroundColour(wxNullColour);
  } else {
    box->SetBackgroundColour(kBlockPageAdjusted);
    dialog.ShowInfoMessage(warning, wxICON_WARNING);
  }
  // A lower rate needs a larger divider. If the checked rate has none in range, the largest
  // divider stands in.
  return SensorDivider(global, rate).value_or(kMaxSensorDivider);
}

// A typed rate a page can use: a number whose divider lies in 1 to 65535.
std::optional<double> BlockPageRate(std::optional<double> rate, unsigned global) {
  // The empty case is tested first, since the divider can only be computed from a parsed number.
  if (!rate || !SensorDivider(global, *rate)) return std::nullopt;
  return rate;
}

}  // namespace

// Checks all three boxes before giving up, so one message lists every refused value. The current
// set supplies the base record and the channel map; the received set is what the adopt flags are
// measured against, so both must hold the block.
std::shared_ptr<velmora::AbstractConfig> SensorConfigNoviceDialog::GetIMAConfig(uint32_t node) {
  ControlLookup look = Lookup();
  const NoviceImaPage page(look);
  if (!look.Complete("GetIMAConfig")) return nullptr;
  wxComboBox* rateBox = page.block.rate;
  const wxString port = Frame().GetSelectedPort();
  const BlockPageSets sets = BlockPageSetsOf(Store(), port, node);
  if (!sets.current || !sets.received || !sets.current->HasConfig(ConfigType::IMAConfig) ||
      !sets.received->HasConfig(ConfigType::IMAConfig))
    return nullptr;
  const velmora::IMAConfig& received = sets.received->GetIMAConfig();
  const unsigned global = GetSamplingRate(port, node);

  wxString errors;
  // The limits fit the 16-bit interval and the 8-bit value count, so the casts further down cannot
  // cut a number off. Zero is refused for both.
  const auto interval = CountInRange(ParseInt(page.interval->GetValue()), 1, 65535);
  BlockPageMark(page.interval, interval.has_value());
  if (!interval) errors += "Invalid IMA sampling interval!\n";
  const auto values = CountInRange(ParseInt(page.values->GetValue()), 1, 255);
  BlockPageMark(page.values, values.has_value());
  if (!values) errors += "Invalid number of values per message!\n";
  const auto rate = BlockPageRate(ParseReal(rateBox->GetValue()), global);
  // Only a refusal is coloured here. An accepted rate gets its colour from
  // BlockPageCheckedDivider, which may still turn it orange.
  if (!rate) {
    rateBox->SetBackgroundColour(kBlockPageRejected);
    errors += "Invalid sampling rate!\n";
  }
  Refresh();
  // Past this return all three optionals hold a value, which the dereferences below rely on.
  if (!errors.empty()) {
    ShowInfoMessage(errors, wxICON_ERROR);
    return nullptr;
  }

  // Starting from a copy of the current record keeps the fields that the page does not show.
  auto record = std::make_shared<velmora::IMAConfig>(sets.current->GetIMAConfig());
  page.block.Read(*record);
  record->interval = static_cast<uint16_t>(*interval);
  record->valuesPerMessage = static_cast<uint8_t>(*values);
  // A value is flagged for adoption only where it differs from the received one. With 500
  // received, entering 250 sets the flag and entering 500 again clears it.
  record->adoptInterval = record->interval != received.interval;
  record->adoptValuesPerMessage = record->valuesPerMessage != received.valuesPerMessage;
  record->mod = BlockPageCheckedDivider(*this, rateBox, global, global, *rate);
  // Unlike the two flags above, this one also stays set when the received record already had it,
  // even if the divider is unchanged.
  record->adoptMod = record->mod != received.mod || received.adoptMod;
  // A channel is looked for only while sampling is on and the record's version is at least 1;
  // otherwise the copied channel number stays.
  if (record->enableSampling && record->imaVersion >= 1) {
    // The block carries its channel in four bits: it stays within 0 to 15.
    const auto channel =
        ReassignSamplingChannel(sets.current->GetChannelMap(), record->samplingChannel,
                                {ConfigType::IMAConfig, std::nullopt}, kImaHighestChannel);
    // Without a channel the whole record is dropped, and no message is shown from here.
    if (!channel) return nullptr;
    record->samplingChannel = static_cast<uint8_t>(*channel);
  }
  return record;
}

// Follows GetIMAConfig with a single typed value. The record is filled before the rate is checked,
// which has no effect on a refusal because the copy is simply discarded.
std::shared_ptr<velmora::AbstractConfig> SensorConfigNoviceDialog::GetRTCConfig(uint32_t node) {
  ControlLookup look = Lookup();
  const NoviceRtcPage page(look);
  if (!look.Complete("GetRTCConfig")) return nullptr;
  wxComboBox* rateBox = page.block.rate;
  const wxString port = Frame().GetSelectedPort();
  const BlockPageSets sets = BlockPageSetsOf(Store(), port, node);
  if (!sets.current || !sets.received || !sets.current->HasConfig(ConfigType::RTCConfig) ||
      !sets.received->HasConfig(ConfigType::RTCConfig))
    return nullptr;
  const velmora::RTCConfig& received = sets.received->GetRTCConfig();
  const unsigned global = GetSamplingRate(port, node);
  auto record = std::make_shared<velmora::RTCConfig>(sets.current->GetRTCConfig());
  page.block.Read(*record);
  record->externalTrigger = page.trigger->GetValue();

  // An interval so long that its divider passes 65535 is refused like a
  // rate of 0.
  const auto rate = BlockPageRate(
      RtcRequestedRate(ParseReal(rateBox->GetValue()), page.type->GetSelection() == 1), global);
  // This sets red or the default colour; for an accepted rate BlockPageCheckedDivider then decides
  // between default and orange.
  BlockPageMark(rateBox, rate.has_value());
  Refresh();
  if (!rate) {
    ShowInfoMessage("Invalid sampling rate!\n", wxICON_ERROR);
    return nullptr;
  }
  record->mod = BlockPageCheckedDivider(*this, rateBox, global, global, *rate);
  record->adoptMod = record->mod != received.mod || received.adoptMod;
  if (record->enableSampling && record->rtcVersion >= 1) {
    const auto channel =
        ReassignSamplingChannel(sets.current->GetChannelMap(), record->samplingChannel,
                                {ConfigType::RTCConfig, std::nullopt}, kHighestSamplingChannel);
    if (!channel) return nullptr;
    record->samplingChannel = static_cast<uint8_t>(*channel);
  }
  return record;
}

// Here the edited settings start from the received set, not the current one, which serves only for
// the presence test and the channel map. The result is a generic block wrapped around one axis
// entry.
std::shared_ptr<velmora::AbstractConfig> SensorConfigNoviceDialog::GetGPSConfig(uint32_t node) {
  ControlLookup look = Lookup();
  const NoviceGnssPage page(look);
  if (!look.Complete("GetGPSConfig")) return nullptr;
  wxComboBox* rateBox = page.block.rate;
  const wxString port = Frame().GetSelectedPort();
  const BlockPageSets sets = BlockPageSetsOf(Store(), port, node);
  // Takes a pointer so that a missing set and a set without the receiver's configuration are
  // refused by the same test.
  const auto hasGnss = [](const VelmoraConfig* set) {
    return set && set->HasConfig(ConfigType::OtherAxisConfig, kBlockPageGnssSensor,
                                 AxisConfigDescriptorType::Configuration);
  };
  if (!hasGnss(sets.current) || !hasGnss(sets.received)) return nullptr;
  const velmora::OtherAxisConfig& entry = sets.received->GetOtherAxisConfig(kBlockPageGnssSensor);
  // An entry without receiver settings has nothing to edit.
  const auto received =
      std::dynamic_pointer_cast<velmora::GPSConfiguration>(entry.specificSensorSettings);
  if (!received) return nullptr;
  const unsigned global = GetSamplingRate(port, node);

  const auto rate = BlockPageRate(ParseReal(rateBox->GetValue()), global);
  BlockPageMark(rateBox, rate.has_value());
  Refresh();
  if (!rate) {
    ShowInfoMessage("Invalid sampling rate!\n", wxICON_ERROR);
    return nullptr;
  }
  // A separate object is edited because the received entry still points to the original, which is
  // also needed for the divider comparison below.
  auto settings = std::make_shared<velmora::GPSConfiguration>(*received);
  // The maximum is asked for while the copy still equals the received settings, before the page's
  // values are written into it.
  const uint32_t divider =
      BlockPageCheckedDivider(*this, rateBox, settings->GetMaxRate(), global, *rate);
  page.block.Read(*settings);
  // Same order as the value list in UseGPSConfig; each pointer receives the check box at its
  // position.
  bool* const fields[] = {&settings->enableStaticNavigation,
                          &settings->enableUTC,
                          &settings->enableLatLon,
                          &settings->enableAltEllipsoid,
                          &settings->enableAltMSL,
                          &settings->enableSOG,
                          &settings->enableCOG,
                          &settings->enableSvsInFix,
                          &settings->enableHDOP,
                          &settings->enableEHPE,
                          &settings->enableEVPE,
                          &settings->enableETE,
                          &settings->enableEHVE};
  static_assert(std::size(fields) == std::tuple_size_v<decltype(page.outputs)>);
  for (size_t i = 0; i < std::size(fields); ++i) *fields[i] = page.outputs[i]->GetValue();
  settings->mod = divider;
  settings->adoptMod = settings->mod != received->mod || received->adoptMod;
  // This block has no version condition: sampling alone decides whether a channel is assigned.
  if (settings->enableSampling) {
    const auto channel = ReassignSamplingChannel(
        sets.current->GetChannelMap(), settings->samplingChannel,
        {ConfigType::OtherAxisConfig, kBlockPageGnssSensor}, kHighestSamplingChannel);
    if (!channel) return nullptr;
    settings->samplingChannel = static_cast<uint8_t>(*channel);
  }
  auto copy = std::make_shared<velmora::OtherAxisConfig>(entry);
  // The copied entry gets the edited settings, so the received entry keeps its own.
  copy->specificSensorSettings = settings;
  auto block = std::make_shared<velmora::GenericSensorConfig>(ConfigType::OtherAxisConfig);
  block->configRevision =
      sets.received->GetGenericSensorConfig(ConfigType::OtherAxisConfig).configRevision;
  // The GNSS entry is the only axis added here; other axes of the received block are not carried
  // over.
  block->axisConfigs.push_back(copy);
  return block;
}

// Needs only the current set, because no adopt flags are worked out for this block. The interval
// is in whole seconds from 1 to 60.
std::shared_ptr<velmora::AbstractConfig> SensorConfigNoviceDialog::GetStatusConfig(uint32_t node) {
  ControlLookup look = Lookup();
  const NoviceStatusPage page(look);
  if (!look.Complete("GetStatusConfig")) return nullptr;
  wxCheckBox* enable = page.enable;
  wxComboBox* intervalBox = page.interval;
  const BlockPageSets sets = BlockPageSetsOf(Store(), Frame().GetSelectedPort(), node);
  if (!sets.current || !sets.current->HasConfig(ConfigType::StatusConfig)) return nullptr;
  const auto interval = CountInRange(ParseInt(intervalBox->GetValue()), 1, 60);
  BlockPageMark(intervalBox, interval.has_value());
  Refresh();
  if (!interval) {
    ShowInfoMessage("Invalid status interval (1s <= interval <= 60s)!\n", wxICON_ERROR);
    return nullptr;
  }
  auto record = std::make_shared<velmora::StatusConfig>(sets.current->GetStatusConfig());
  record->enableBattery = enable->GetValue();
  // Only version 1 lets the check box drive all four flags. For other versions the last three keep
  // the values copied from the current record.
  if (record->statusVersion == 1) {
    record->enablePowerInput = enable->GetValue();
    record->enableTemperature = enable->GetValue();
    record->enablePowerConsumption = enable->GetValue();
  }
  record->interval = static_cast<uint16_t>(*interval);
  // All four flags are tested because a copied one can still be on while the box is unticked, and
  // the record then still needs a channel.
  if (record->enableBattery || record->enablePowerInput || record->enableTemperature ||
      record->enablePowerConsumption) {
    const auto channel =
        ReassignSamplingChannel(sets.current->GetChannelMap(), record->samplingChannel,
                                {ConfigType::StatusConfig, std::nullopt}, kHighestSamplingChannel);
    if (!channel) return nullptr;
    record->samplingChannel = static_cast<uint8_t>(*channel);
  }
  return record;
}
