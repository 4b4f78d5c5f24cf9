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

wxColour ExpertSamplingColour(FieldMark mark) {
  switch (mark) {
    case FieldMark::Adjusted: return kAdjustedField;
    case FieldMark::Rejected: return kRejectedField;
    case FieldMark::Default: break;
  }
  return wxNullColour;
}

// The block's controls of a prefix; the extension's only for the sampler.
struct ExpertSamplingControls {
  wxCheckBox* sampling = nullptr;
  wxCheckBox* transmit = nullptr;
  wxCheckBox* logging = nullptr;
  wxComboBox* rate = nullptr;
  wxPanel* extPanel = nullptr;
  wxComboBox* mask = nullptr;
  wxComboBox* channel = nullptr;
  // Optional on a page.
  wxComboBox* wordSize = nullptr;
  wxComboBox* valueMask = nullptr;
  wxStaticText* valueMaskText = nullptr;

  ExpertSamplingControls(const wxWindow* top, const wxString& prefix, bool sampler) {
    sampling = PageControl<wxCheckBox>(top, prefix, "enable_sampling");
    transmit = PageControl<wxCheckBox>(top, prefix, "enable_transmit");
    logging = PageControl<wxCheckBox>(top, prefix, "enable_logging");
    rate = PageControl<wxComboBox>(top, prefix, "sampling_rate");
    if (!sampler) return;
    extPanel = PageControl<wxPanel>(top, prefix, "ext_panel");
    mask = PageControl<wxComboBox>(top, prefix, "ext_instance_mask");
    channel = PageControl<wxComboBox>(top, prefix, "ext_channel");
    wordSize = PageControl<wxComboBox>(top, prefix, "ext_word_size");
    valueMask = PageControl<wxComboBox>(top, prefix, "ext_value_mask");
    valueMaskText = PageControl<wxStaticText>(top, prefix, "ext_value_mask_text");
  }
  bool Complete(bool sampler) const {
    return sampling && transmit && logging && rate && (!sampler || (extPanel && mask && channel));
  }
};

// A box of the 3-state style counts as set only when checked.
bool ExpertSamplingBox(const wxCheckBox* box) {
  return box->Is3State() ? box->Get3StateValue() == wxCHK_CHECKED : box->GetValue();
}

// The divider of the node's stored record that the sampler page shows; 1
// without one.
uint32_t ExpertSamplerDivider(const VelmoraConfig& set, ConfigType type, uint32_t sensorID,
                              int instance) {
  const auto id = static_cast<int32_t>(sensorID);
  if (!set.HasConfig(type, id)) return 1;
  try {
    switch (type) {
      case ConfigType::TripleAxisConfig: return set.GetTripleAxisConfig(sensorID).mod;
      case ConfigType::QuadAxisConfig: return set.GetQuadAxisConfig(sensorID).mod;
      case ConfigType::DualAxisConfig: return set.GetDualAxisConfig(sensorID).mod;
      case ConfigType::SingleAxisConfig: return set.GetSingleAxisConfig(sensorID, instance).mod;
      case ConfigType::OtherAxisConfig: {
        if (sensorID != kExpertSamplingGpsSensor) return 1;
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

std::optional<unsigned> SensorConfigExpertDialog::GlobalRate(uint32_t node) {
  auto& current = Store().Current(Frame().GetSelectedPort());
  const auto found = current.find(node);
  if (found == current.end() || !found->second.HasConfig(ConfigType::GlobalSamplingConfig))
    return std::nullopt;
  return found->second.GetGlobalSamplingConfig().freq;
}

void SensorConfigExpertDialog::ReadSamplingBoxes(const wxString& prefix, bool& sampling,
                                                 bool& transmit, bool& logging) {
  const ExpertSamplingControls controls(this, prefix, false);
  sampling = ExpertSamplingBox(controls.sampling);
  transmit = ExpertSamplingBox(controls.transmit);
  logging = ExpertSamplingBox(controls.logging);
}

bool SensorConfigExpertDialog::GetSamplingConfig(velmora::SamplingConfig& record, uint32_t node,
                                                 const wxString& prefix, wxString& errors,
                                                 int maximumRate, bool extended, bool force) {
  const ExpertSamplingControls controls(this, prefix, false);
  if (!controls.Complete(false)) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "GetSamplingConfig"));
    return false;
  }
  ReadSamplingBoxes(prefix, record.enableSampling, record.enableTransmit, record.enableLogging);
  record.adoptMod = false;
  SamplingRateInput input;
  input.form = SamplingForm::Sampling;
  input.text = controls.rate->GetValue();
  input.globalRate = GlobalRate(node);
  input.maximumRate = static_cast<unsigned>(std::max(maximumRate, 0));
  input.ignoreMaxRate = Frame().GetSettings().ignoreMaxRate;
  input.force = force;
  auto& current = Store().Current(Frame().GetSelectedPort());
  if (const auto found = current.find(node); found != current.end()) {
    for (const ConfigType type : SamplingDividerSources(prefix, extended)) {
      const auto* stored =
          dynamic_cast<const velmora::SamplingConfig*>(found->second.GetConfig(type).get());
      if (stored) {
        input.currentMod = stored->mod;
        break;
      }
    }
  }
  const SamplingRateResult result = SamplingRate(input);
  controls.rate->SetBackgroundColour(ExpertSamplingColour(result.mark));
  errors += result.lines;
  Refresh();
  if (!result.valid) return false;
  if (result.mod) record.mod = *result.mod;
  record.adoptMod = result.adoptMod;
  return true;
}

bool SensorConfigExpertDialog::GetSamplerConfig(velmora::SamplerConfig& record, uint32_t node,
                                                const wxString& prefix, wxString& errors,
                                                int maximumRate, ConfigType type, uint32_t sensorID,
                                                int instance) {
  const ExpertSamplingControls controls(this, prefix, true);
  if (!controls.Complete(true)) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "GetSamplerConfig"));
    return false;
  }
  ReadSamplingBoxes(prefix, record.enableSampling, record.enableTransmit, record.enableLogging);
  record.adoptMod = false;
  SamplingRateInput input;
  input.form = SamplingForm::Sampler;
  input.text = controls.rate->GetValue();
  input.globalRate = GlobalRate(node);
  input.maximumRate = static_cast<unsigned>(std::max(maximumRate, 0));
  input.ignoreMaxRate = Frame().GetSettings().ignoreMaxRate;
  auto& current = Store().Current(Frame().GetSelectedPort());
  const auto found = current.find(node);
  if (found != current.end())
    input.currentMod = ExpertSamplerDivider(found->second, type, sensorID, instance);
  const SamplingRateResult result = SamplingRate(input);
  controls.rate->SetBackgroundColour(ExpertSamplingColour(result.mark));
  errors += result.lines;
  if (!result.valid) {
    Refresh();
    return false;
  }
  if (result.mod) record.mod = *result.mod;
  record.adoptMod = result.adoptMod;

  const std::optional<uint8_t> mask = ParseInstanceMask(controls.mask->GetValue());
  controls.mask->SetBackgroundColour(mask ? wxNullColour : kRejectedField);
  if (!mask) errors += "Invalid instance mask!\n";
  std::optional<uint8_t> wordSize = 0;
  if (controls.wordSize && controls.wordSize->IsShown()) {
    wordSize = ParseWordSize(controls.wordSize->GetValue());
    controls.wordSize->SetBackgroundColour(wordSize ? wxNullColour : kRejectedField);
    if (!wordSize) errors += "Invalid word size!\n";
  }
  const SamplingChannelResult channel = SamplingChannel(
      controls.channel->GetValue(),
      found != current.end() ? found->second.GetChannelMap() : velmora::ChannelMap{}, type,
      sensorID);
  controls.channel->SetBackgroundColour(ExpertSamplingColour(channel.mark));
  errors += channel.lines;
  Refresh();
  if (!mask || !wordSize || !channel.channel) return false;
  record.instanceMask = *mask;
  record.wordSize = *wordSize;
  record.samplingChannel = *channel.channel;
  return true;
}

bool SensorConfigExpertDialog::UseSamplingConfig(const velmora::SamplingConfig& record,
                                                 const wxString& prefix, unsigned maximumRate) {
  const ExpertSamplingControls controls(this, prefix, false);
  if (!controls.Complete(false)) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "UseSamplingConfig"));
    return false;
  }
  controls.sampling->SetValue(record.enableSampling);
  controls.transmit->SetValue(record.enableTransmit);
  controls.logging->SetValue(record.enableLogging);
  uint32_t node = 0;
  if (!GetSelectedNode(node)) return false;
  const unsigned global = GetSamplingRate(Frame().GetSelectedPort(), node);
  if (global == 0) return false;
  controls.rate->Clear();
  for (const wxString& rate : ProposedSamplingRates(global, maximumRate))
    controls.rate->Append(rate);
  // Showing is no edit: the page's change handlers stay quiet.
  controls.rate->ChangeValue(ShownSamplingRate(global, record.mod));
  controls.rate->SetBackgroundColour(wxNullColour);
  Refresh();
  return true;
}

bool SensorConfigExpertDialog::UseSamplerConfig(const velmora::SamplerConfig& record,
                                                const wxString& prefix, unsigned maximumRate) {
  const ExpertSamplingControls controls(this, prefix, true);
  if (!controls.Complete(true)) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "UseSamplerConfig"));
    return false;
  }
  controls.sampling->SetValue(record.enableSampling);
  controls.transmit->SetValue(record.enableTransmit);
  controls.logging->SetValue(record.enableLogging);
  uint32_t node = 0;
  if (!GetSelectedNode(node)) return false;
  const unsigned global = GetSamplingRate(Frame().GetSelectedPort(), node);
  if (global == 0) return false;
  controls.rate->Clear();
  for (const wxString& rate : ProposedSamplingRates(global, maximumRate))
    controls.rate->Append(rate);
  controls.rate->ChangeValue(ShownSamplingRate(global, record.mod));
  controls.rate->SetBackgroundColour(wxNullColour);
  controls.mask->ChangeValue(InstanceMaskText(record.instanceMask));
  controls.mask->SetBackgroundColour(wxNullColour);
  if (controls.wordSize) {
    controls.wordSize->ChangeValue(wxString::Format("%u", unsigned{record.wordSize}));
    controls.wordSize->SetBackgroundColour(wxNullColour);
  }
  controls.channel->ChangeValue(wxString::Format("%u", unsigned{record.samplingChannel}));
  // Channel 255 is the record's "none": nothing to edit.
  controls.channel->Enable(record.samplingChannel != 255);
  controls.channel->SetBackgroundColour(wxNullColour);
  controls.extPanel->Show();
  if (controls.valueMask) controls.valueMask->Hide();
  if (controls.valueMaskText) controls.valueMaskText->Hide();
  Refresh();
  return true;
}

bool SensorConfigExpertDialog::GetADC2SamplingConfig(velmora::ADCGroupDescriptor& group,
                                                     uint32_t node, wxString& errors) {
  // A default accelerometer record only carries the sampling part.
  velmora::AccelConfig carrier;
  if (!GetSamplingConfig(carrier, node, "sensor_settings_analog_adc_", errors,
                         static_cast<int>(kUnlimitedSensorRate), false, true)) {
    return false;
  }
  group.enableSampling = carrier.enableSampling;
  group.enableTransmit = carrier.enableTransmit;
  group.enableLogging = carrier.enableLogging;
  group.adoptMod = carrier.adoptMod;
  // The rule keeps dividers within the group's 16 bits.
  group.mod = static_cast<uint16_t>(carrier.mod);
  return true;
}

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
