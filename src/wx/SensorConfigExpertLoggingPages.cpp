// SensorConfigExpertDialog: the "Flash Logging" page (how the node logs to
// its flash storage) and the "RTC" page (the node's clock sampled at a
// whole fraction of its global rate, entered in hertz or seconds).
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/stattext.h>

#include <memory>

#include "data/VelmoraConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/LoggingConfig.h"
#include "data/config/RTCConfig.h"
#include "wx/ControlLookup.h"
#include "wx/SensorPageControls.h"
#include "wx/SensorSettingsExpertDialog.h"
#include "wx/expert/ExpertLoggingRtcRules.h"
#include "wx/expert/ExpertSystemPagesLayout.h"
#include "wx/sensor/SensorConfigFrame.h"

namespace expert_layout = sensor_config_expert_layout;
using velmora::ConfigType;
using velmora::LoggingConfig;
using velmora::RTCConfig;
using velmora::VelmoraConfig;

namespace {

wxColour ExpertLoggingColour(FieldMark mark) {
  switch (mark) {
    case FieldMark::Adjusted: return kAdjustedField;
    case FieldMark::Rejected: return kRejectedField;
    case FieldMark::Default: break;
  }
  return wxNullColour;
}

constexpr int kExpertRtcSecondsItem = 1;

}  // namespace

void SensorConfigExpertDialog::RegisterLoggingPages() {
  PageOperations().logging = {[this](const VelmoraConfig& set) { return UseLoggingConfig(set); },
                              [this] { return GetLoggingConfig(); }};
  PageOperations().rtc = {[this](const VelmoraConfig& set) { return UseRTCConfig(set); },
                          [this](uint32_t node) { return GetRTCConfig(node); }};
}

// ---- Flash logging

bool SensorConfigExpertDialog::UseLoggingConfig(const VelmoraConfig& config) {
  ControlLookup lookup(this, "SensorConfig", [this](int level, const wxString& text) {
    Frame().AddStatusMessage(level, text);
  });
  auto* autostart = lookup.Find<wxCheckBox>(expert_layout::kLoggingAutostart);
  auto* type = lookup.Find<wxChoice>(expert_layout::kLoggingLogType);
  auto* frameSize = lookup.Find<wxComboBox>(expert_layout::kLoggingFrameSize);
  if (!lookup.Complete("UseLoggingConfig")) return false;
  if (!config.HasConfig(ConfigType::LoggingConfig)) return false;

  const LoggingConfig& record = config.GetLoggingConfig();
  type->SetSelection(LogTypeItem(record.type));
  autostart->SetValue(record.autoStart);
  frameSize->ChangeValue(wxString::Format("%u", unsigned{record.frameSize}));
  frameSize->SetBackgroundColour(wxNullColour);
  return true;
}

ExpertRecord SensorConfigExpertDialog::GetLoggingConfig() {
  ControlLookup lookup(this, "SensorConfig", [this](int level, const wxString& text) {
    Frame().AddStatusMessage(level, text);
  });
  auto* autostart = lookup.Find<wxCheckBox>(expert_layout::kLoggingAutostart);
  auto* type = lookup.Find<wxChoice>(expert_layout::kLoggingLogType);
  auto* frameSize = lookup.Find<wxComboBox>(expert_layout::kLoggingFrameSize);
  if (!lookup.Complete("GetLoggingConfig")) return {};

  const std::optional<uint8_t> size = ParseLogFrameSize(frameSize->GetValue());
  frameSize->SetBackgroundColour(size ? wxNullColour : kRejectedField);
  Refresh();
  ShowPageLines(size ? wxString() : wxString("Invalid frame size!\n"), !size);
  if (!size) return {};
  auto record = std::make_shared<LoggingConfig>();
  record->autoStart = autostart->GetValue();
  record->frameSize = *size;
  record->type = LogTypeOfItem(type->GetSelection());
  return record;
}

// ---- RTC

bool SensorConfigExpertDialog::UseRTCConfig(const VelmoraConfig& config) {
  ControlLookup lookup(this, "SensorConfig", [this](int level, const wxString& text) {
    Frame().AddStatusMessage(level, text);
  });
  auto* enable = lookup.Find<wxCheckBox>(expert_layout::kRtcEnable);
  auto* trigger = lookup.Find<wxCheckBox>(expert_layout::kRtcExternalTrigger);
  auto* transmit = lookup.Find<wxCheckBox>(expert_layout::kRtcTransmit);
  auto* logging = lookup.Find<wxCheckBox>(expert_layout::kRtcLogging);
  auto* rateType = lookup.Find<wxChoice>(expert_layout::kRtcSamplingRateType);
  auto* rate = lookup.Find<wxComboBox>(expert_layout::kRtcSamplingRate);
  auto* channel = lookup.Find<wxComboBox>(expert_layout::kRtcSamplingChannel);
  auto* channelText = lookup.Find<wxStaticText>(expert_layout::kRtcSamplingChannelText);
  if (!lookup.Complete("UseRTCConfig")) return false;
  if (!config.HasConfig(ConfigType::RTCConfig)) return false;

  const RTCConfig& record = config.GetRTCConfig();
  enable->SetValue(record.enableSampling);
  trigger->SetValue(record.externalTrigger);
  transmit->SetValue(record.enableTransmit);
  logging->SetValue(record.enableLogging);
  channel->ChangeValue(wxString::Format("%u", unsigned{record.samplingChannel}));
  // Only the second record version carries a channel.
  channel->Show(record.rtcVersion > 0);
  channelText->Show(record.rtcVersion > 0);
  channel->SetBackgroundColour(wxNullColour);

  uint32_t node = 0;
  if (!GetSelectedNode(node)) return false;
  const unsigned global = GetSamplingRate(Frame().GetSelectedPort(), node);
  if (global == 0) return false;
  const RtcRateView view = ShowRtcRate(global, record.mod);
  rateType->SetSelection(view.seconds ? kExpertRtcSecondsItem : 0);
  rate->Clear();
  for (const wxString& suggestion : RtcSuggestedRates(global)) rate->Append(suggestion);
  rate->ChangeValue(view.text);
  rate->SetBackgroundColour(wxNullColour);
  return true;
}

ExpertRecord SensorConfigExpertDialog::GetRTCConfig(uint32_t node) {
  ControlLookup lookup(this, "SensorConfig", [this](int level, const wxString& text) {
    Frame().AddStatusMessage(level, text);
  });
  auto* enable = lookup.Find<wxCheckBox>(expert_layout::kRtcEnable);
  auto* trigger = lookup.Find<wxCheckBox>(expert_layout::kRtcExternalTrigger);
  auto* transmit = lookup.Find<wxCheckBox>(expert_layout::kRtcTransmit);
  auto* logging = lookup.Find<wxCheckBox>(expert_layout::kRtcLogging);
  auto* rateType = lookup.Find<wxChoice>(expert_layout::kRtcSamplingRateType);
  auto* rate = lookup.Find<wxComboBox>(expert_layout::kRtcSamplingRate);
  auto* channel = lookup.Find<wxComboBox>(expert_layout::kRtcSamplingChannel);
  if (!lookup.Complete("GetRTCConfig")) return {};

  RtcPageInput input;
  input.seconds = rateType->GetSelection() != 0;
  input.rate = rate->GetValue();
  input.channel = channel->GetValue();
  auto& current = Store().Current(Frame().GetSelectedPort());
  const auto found = current.find(node);
  velmora::ChannelMap channels;
  if (found != current.end()) {
    const VelmoraConfig& set = found->second;
    if (set.HasConfig(ConfigType::GlobalSamplingConfig))
      input.globalRate = set.GetGlobalSamplingConfig().freq;
    if (set.HasConfig(ConfigType::RTCConfig)) {
      input.currentMod = set.GetRTCConfig().mod;
      input.version = set.GetRTCConfig().rtcVersion;
    }
    channels = set.GetChannelMap();
    input.channels = &channels;
  }
  const RtcPageRead read = ReadRtcPage(input);
  rate->SetBackgroundColour(ExpertLoggingColour(read.rateMark));
  if (input.version >= 1) channel->SetBackgroundColour(ExpertLoggingColour(read.channelMark));
  Refresh();
  ShowPageLines(read.lines, !read.valid);
  if (!read.valid) return {};

  auto record = std::make_shared<RTCConfig>();
  record->enableSampling = enable->GetValue();
  record->enableTransmit = transmit->GetValue();
  record->enableLogging = logging->GetValue();
  record->externalTrigger = trigger->GetValue();
  record->rtcVersion = input.version;
  record->samplingChannel = read.channel;
  record->adoptMod = read.adoptMod;
  record->mod = read.mod;
  return record;
}
