// SensorConfigExpertDialog: the sampling block of the sensor pages, between
// its controls and a record's sampling or sampler part.
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include <exception>

#include "data/VelmoraConfig.h"
#include "data/config/ADC2Config.h"
#include "data/config/AccelConfig.h"
#include "data/config/DualAxisConfig.h"
#include "data/config/GPSConfigSettings.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/QuadAxisConfig.h"
#include "data/config/SamplerConfig.h"
#include "data/config/SamplingConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "dll/DebugLog.h"
#include "wx/ControlLookup.h"
#include "wx/ExpertPageControls.h"
#include "wx/SensorPageControls.h"
#include "wx/SensorSettingsExpertDialog.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/expert/ExpertSamplingRules.h"
#include "wx/sensor/SensorConfigFrame.h"

using velmora::ConfigType;
using velmora::VelmoraConfig;

namespace {

// The GNSS settings are the sampler of the third other-axis entry.
constexpr uint32_t kExpertSamplingGpsSensor = 2;

// A box of the 3-state style counts as set only when checked.
bool ExpertSamplingBox(const wxCheckBox* box) {
  // The undetermined state therefore reads as off. GetValue is meant for two-state boxes, so the
  // style has to be asked first.
  return box->Is3State() ? box->Get3StateValue() == wxCHK_CHECKED : box->GetValue();
}

// The divider of the node's stored record that the sampler page shows; 1
// without one.
uint32_t ExpertSamplerDivider(const VelmoraConfig& set, ConfigType type, uint32_t sensorID,
                              int instance) {
  const auto id = static_cast<int32_t>(sensorID);
  if (!set.HasConfig(type, id)) return 1;
  try {
    // Each axis type keeps its divider in a record class of its own, hence one getter per type.
    // The check above asks for the sensor but not the instance, so the single-axis getter can
    // still throw.
    switch (type) {
      case ConfigType::TripleAxisConfig: return set.GetTripleAxisConfig(sensorID).mod;
      case ConfigType::QuadAxisConfig: return set.GetQuadAxisConfig(sensorID).mod;
      case ConfigType::DualAxisConfig: return set.GetDualAxisConfig(sensorID).mod;
      case ConfigType::SingleAxisConfig: return set.GetSingleAxisConfig(sensorID, instance).mod;
      case ConfigType::OtherAxisConfig: {
        if (sensorID != kExpertSamplingGpsSensor) return 1;
        // The cast gives null when the entry carries no settings or settings of another class; the
        // divider is then 1 as well.
        const auto gps = std::dynamic_pointer_cast<velmora::GPSConfiguration>(
            set.GetOtherAxisConfig(sensorID).specificSensorSettings);
        return gps ? gps->mod : 1;
      }
      default: return 1;
    }
  } catch (const std::exception& e) {
    // The sensor is there but not the instance the page shows.
    VM_LOG(1, "no stored divider for type " << static_cast<int>(type) << " sensor " << sensorID
                                            << " instance " << instance << ": " << e);
    return 1;
  }
}

}  // namespace

// Gives the global rate stored for the node on the selected port. No value means that the node or
// its global sampling record is unknown, which is passed on to the rate rule as such and not as a
// rate of 0.
std::optional<unsigned> SensorConfigExpertDialog::GlobalRate(uint32_t node) {
  auto& current = Store().Current(Frame().GetSelectedPort());
  const auto found = current.find(node);
  if (found == current.end() || !found->second.HasConfig(ConfigType::GlobalSamplingConfig))
    return std::nullopt;
  return found->second.GetGlobalSamplingConfig().freq;
}

// Reads the part that sampling and sampler records have in common; it is a template because both
// carry the same field names. The caller first fills in what differs: the form, the current
// divider and, for sampling records, the force flag. Error lines are appended to errors, so
// several blocks can report into one text.
template <class Record>
bool SensorConfigExpertDialog::ReadSamplingPart(const ExpertSamplingBlock& block, Record& record,
                                                uint32_t node, SamplingRateInput input,
                                                int maximumRate, wxString& errors) {
  // The flags are stored before the rate is judged. A false result thus leaves a partly changed
  // record, which the caller must not use.
  record.enableSampling = ExpertSamplingBox(block.sampling);
  record.enableTransmit = ExpertSamplingBox(block.transmit);
  record.enableLogging = ExpertSamplingBox(block.logging);
  // Cleared up front, so a refused rate cannot leave a true value from the record passed in.
  record.adoptMod = false;
  input.text = block.rate->GetValue();
  input.globalRate = GlobalRate(node);
  // A negative limit is raised to 0 before the cast; -1 would otherwise turn into the largest
  // unsigned value, 4294967295 with 32 bits.
  input.maximumRate = static_cast<unsigned>(std::max(maximumRate, 0));
  input.ignoreMaxRate = Frame().GetSettings().ignoreMaxRate;
  const SamplingRateResult result = SamplingRate(input);
  block.rate->SetBackgroundColour(ExpertFieldColour(result.mark));
  errors += result.lines;
  if (!result.valid) return false;
  // The rule can accept a rate without naming a divider; the record then keeps the one it came
  // with.
  if (result.mod) record.mod = *result.mod;
  record.adoptMod = result.adoptMod;
  return true;
}

// Shows the common part of either kind of record. The rate field shows a rate, not the divider, so
// the selected node's global rate is needed to work it out. On false the three boxes are already
// set, but the rate field still holds its former text.
template <class Record>
bool SensorConfigExpertDialog::ShowSamplingPart(const ExpertSamplingBlock& block,
                                                const Record& record, unsigned maximumRate) {
  block.sampling->SetValue(record.enableSampling);
  block.transmit->SetValue(record.enableTransmit);
  block.logging->SetValue(record.enableLogging);
  uint32_t node = 0;
  if (!GetSelectedNode(node)) return false;
  const unsigned global = GetSamplingRate(Frame().GetSelectedPort(), node);
  // A global rate of 0 gives nothing to divide, so neither proposals nor a shown rate can be
  // worked out.
  if (global == 0) return false;
  // Clear takes the former proposals and the text away, so the list is refilled first and the text
  // written last.
  block.rate->Clear();
  for (const wxString& rate : ProposedSamplingRates(global, maximumRate)) block.rate->Append(rate);
  // Showing is no edit: the page's change handlers stay quiet.
  block.rate->ChangeValue(ShownSamplingRate(global, record.mod));
  // Takes away the mark an earlier read may have left on the field.
  block.rate->SetBackgroundColour(wxNullColour);
  return true;
}

// Finds the divider the node holds now, then leaves the reading and judging to ReadSamplingPart.
// If no stored record supplies a divider, input.currentMod keeps its default.
bool SensorConfigExpertDialog::GetSamplingConfig(velmora::SamplingConfig& record, uint32_t node,
                                                 const wxString& prefix, wxString& errors,
                                                 int maximumRate, bool extended, bool force) {
  ControlLookup lookup = Lookup();
  const ExpertSamplingBlock block(lookup, prefix, false);
  if (!lookup.Complete("GetSamplingConfig")) return false;
  SamplingRateInput input;
  input.form = SamplingForm::Sampling;
  input.force = force;
  auto& current = Store().Current(Frame().GetSelectedPort());
  if (const auto found = current.find(node); found != current.end()) {
    // The order of the sources matters, because the first type with a stored sampling record ends
    // the search.
    for (const ConfigType type : SamplingDividerSources(prefix, extended)) {
      // The cast gives null for a missing record as well as for one without a sampling part, so
      // both cases move on to the next type.
      const auto* stored =
          dynamic_cast<const velmora::SamplingConfig*>(found->second.GetConfig(type).get());
      if (stored) {
        input.currentMod = stored->mod;
        break;
      }
    }
  }
  const bool valid = ReadSamplingPart(block, record, node, input, maximumRate, errors);
  // Done for either outcome, since the rate field may have changed its colour in both.
  Refresh();
  return valid;
}

// Reads the common part first and then the sampler's own fields. Mask, word size and channel are
// stored only when all three are good, but the flags and the divider are already in the record by
// then, so on false the record must not be used.
bool SensorConfigExpertDialog::GetSamplerConfig(velmora::SamplerConfig& record, uint32_t node,
                                                const wxString& prefix, wxString& errors,
                                                int maximumRate, ConfigType type, uint32_t sensorID,
                                                int instance) {
  ControlLookup lookup = Lookup();
  // The sampler form of the block adds the mask, channel and panel used below. Word size and value
  // mask can be absent from a page, so they are tested for null before use.
  const ExpertSamplingBlock block(lookup, prefix, true);
  if (!lookup.Complete("GetSamplerConfig")) return false;
  SamplingRateInput input;
  input.form = SamplingForm::Sampler;
  auto& current = Store().Current(Frame().GetSelectedPort());
  const auto found = current.find(node);
  if (found != current.end())
    input.currentMod = ExpertSamplerDivider(found->second, type, sensorID, instance);
  // A refused rate ends the read here: the fields below are then neither judged nor recoloured.
  if (!ReadSamplingPart(block, record, node, input, maximumRate, errors)) {
    Refresh();
    return false;
  }

  // From here on a bad field does not stop the read. Mask, word size and channel are each judged
  // and marked, so the user gets their errors together.
  const std::optional<uint8_t> mask = ParseInstanceMask(block.mask->GetValue());
  block.mask->SetBackgroundColour(mask ? wxNullColour : kRejectedField);
  if (!mask) errors += "Invalid instance mask!\n";
  // It starts as 0, not as empty: a page without a visible word size field passes the test below
  // and stores 0. Empty means that a visible field could not be parsed.
  std::optional<uint8_t> wordSize = 0;
  if (block.wordSize && block.wordSize->IsShown()) {
    wordSize = ParseWordSize(block.wordSize->GetValue());
    block.wordSize->SetBackgroundColour(wordSize ? wxNullColour : kRejectedField);
    if (!wordSize) errors += "Invalid word size!\n";
  }
  // For a node that is not in the store the channel is judged against an empty channel map.
  const SamplingChannelResult channel = SamplingChannel(
      block.channel->GetValue(),
      found != current.end() ? found->second.GetChannelMap() : velmora::ChannelMap{}, type,
      sensorID);
  block.channel->SetBackgroundColour(ExpertFieldColour(channel.mark));
  errors += channel.lines;
  Refresh();
  // This test must stay ahead of the assignments, which dereference the three optionals without
  // asking again.
  if (!mask || !wordSize || !channel.channel) return false;
  record.instanceMask = *mask;
  record.wordSize = *wordSize;
  record.samplingChannel = *channel.channel;
  return true;
}

bool SensorConfigExpertDialog::UseSamplingConfig(const velmora::SamplingConfig& record,
                                                 const wxString& prefix, unsigned maximumRate) {
  ControlLookup lookup = Lookup();
  const ExpertSamplingBlock block(lookup, prefix, false);
  if (!lookup.Complete("UseSamplingConfig")) return false;
  if (!ShowSamplingPart(block, record, maximumRate)) return false;
  Refresh();
  return true;
}

// Shows a sampler record. If the common part cannot be shown, the method stops before the
// sampler's own fields, which then keep their former content.
bool SensorConfigExpertDialog::UseSamplerConfig(const velmora::SamplerConfig& record,
                                                const wxString& prefix, unsigned maximumRate) {
  ControlLookup lookup = Lookup();
  const ExpertSamplingBlock block(lookup, prefix, true);
  if (!lookup.Complete("UseSamplerConfig")) return false;
  if (!ShowSamplingPart(block, record, maximumRate)) return false;
  block.mask->ChangeValue(InstanceMaskText(record.instanceMask));
  block.mask->SetBackgroundColour(wxNullColour);
  if (block.wordSize) {
    block.wordSize->ChangeValue(wxString::Format("%u", unsigned{record.wordSize}));
    block.wordSize->SetBackgroundColour(wxNullColour);
  }
  // The channel field is enabled or disabled on each call, so one that was locked for an earlier
  // record opens again for the next. Channel 3 shows as an editable 3, channel 255 as a locked
  // 255.
  block.channel->ChangeValue(wxString::Format("%u", unsigned{record.samplingChannel}));
  // Channel 255 is the record's "none": nothing to edit.
  block.channel->Enable(record.samplingChannel != 255);
  block.channel->SetBackgroundColour(wxNullColour);
  // The panel is shown again each time, while the value mask and its label are hidden on pages
  // that have them.
  block.extPanel->Show();
  if (block.valueMask) block.valueMask->Hide();
  if (block.valueMaskText) block.valueMaskText->Hide();
  Refresh();
  return true;
}

// An ADC group is not a sampling record, so a temporary accelerometer record goes through
// GetSamplingConfig in its place. The page prefix is fixed here, whereas UseADC2SamplingConfig
// takes it from its caller; both must name the same block for shown values to be read back.
bool SensorConfigExpertDialog::GetADC2SamplingConfig(velmora::ADCGroupDescriptor& group,
                                                     uint32_t node, wxString& errors) {
  // A default accelerometer record only carries the sampling part.
  velmora::AccelConfig carrier;
  if (!GetSamplingConfig(carrier, node, "sensor_settings_analog_adc_", errors,
                         static_cast<int>(kUnlimitedSensorRate), false, true)) {
    return false;
  }
  // Copied only after a good read. A refused page may have changed the carrier, but the group
  // stays as it was.
  group.enableSampling = carrier.enableSampling;
  group.enableTransmit = carrier.enableTransmit;
  group.enableLogging = carrier.enableLogging;
  group.adoptMod = carrier.adoptMod;
  // The rule keeps dividers within the group's 16 bits.
  group.mod = static_cast<uint16_t>(carrier.mod);
  return true;
}

// The way back: the group's fields are put into a temporary record so that UseSamplingConfig can
// show them. The divider only widens here, so no cast is needed.
bool SensorConfigExpertDialog::UseADC2SamplingConfig(const velmora::ADCGroupDescriptor& group,
                                                     const wxString& prefix) {
  velmora::AccelConfig carrier;
  carrier.enableSampling = group.enableSampling;
  carrier.enableTransmit = group.enableTransmit;
  carrier.enableLogging = group.enableLogging;
  carrier.adoptMod = group.adoptMod;
  carrier.mod = group.mod;
  return UseSamplingConfig(carrier, prefix, kUnlimitedSensorRate);
}
