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
#include "wx/ExpertPageControls.h"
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

// Item 0 of the rate type choice is hertz and item 1 is seconds. GetRTCConfig depends on the same
// order when it treats a non-zero selection as seconds, so the two must change together.
constexpr int kExpertRtcSecondsItem = 1;

}  // namespace

// Fills the logging and RTC rows of the page table. The logging read takes no node because its
// three values come from the controls alone, while the RTC read needs the node's stored
// configuration as well. The lambdas hold this, so the table must not be called after the dialog
// is gone.
void SensorConfigExpertDialog::RegisterLoggingPages() {
  PageOperations().logging = {[this](const VelmoraConfig& set) { return UseLoggingConfig(set); },
                              [this] { return GetLoggingConfig(); }};
  PageOperations().rtc = {[this](const VelmoraConfig& set) { return UseRTCConfig(set); },
                          [this](uint32_t node) { return GetRTCConfig(node); }};
}

// ---- Flash logging

bool SensorConfigExpertDialog::UseLoggingConfig(const VelmoraConfig& config) {
  ControlLookup lookup = Lookup();
  // Building the page asks the lookup for its controls, so Complete() has to come after this line
  // and before the first use of a page pointer.
  const ExpertLoggingPage page(lookup);
  if (!lookup.Complete("UseLoggingConfig")) return false;
  if (!config.HasConfig(ConfigType::LoggingConfig)) return false;

  const LoggingConfig& record = config.GetLoggingConfig();
  page.type->SetSelection(LogTypeItem(record.type));
  page.autostart->SetValue(record.autoStart);
  // ChangeValue sets the text without raising a text event, so filling the page does not look like
  // typing. The braces widen the value to the type that %u expects.
  page.frameSize->ChangeValue(wxString::Format("%u", unsigned{record.frameSize}));
  // Takes away the mark that a refused read may have left on the field.
  page.frameSize->SetBackgroundColour(wxNullColour);
  return true;
}

// Turns the page into a new record, or into an empty result when a control is missing or the frame
// size does not parse. The caller therefore gets a complete record or none.
ExpertRecord SensorConfigExpertDialog::GetLoggingConfig() {
  ControlLookup lookup = Lookup();
  const ExpertLoggingPage page(lookup);
  if (!lookup.Complete("GetLoggingConfig")) return {};

  const std::optional<uint8_t> size = ParseLogFrameSize(page.frameSize->GetValue());
  page.frameSize->SetBackgroundColour(size ? wxNullColour : kRejectedField);
  Refresh();
  ShowPageLines(size ? wxString() : wxString("Invalid frame size!\n"), !size);
  if (!size) return {};
  auto record = std::make_shared<LoggingConfig>();
  record->autoStart = page.autostart->GetValue();
  record->frameSize = *size;
  record->type = LogTypeOfItem(page.type->GetSelection());
  return record;
}

// ---- RTC

bool SensorConfigExpertDialog::UseRTCConfig(const VelmoraConfig& config) {
  ControlLookup lookup = Lookup();
  const ExpertRtcPage page(lookup);
  if (!lookup.Complete("UseRTCConfig")) return false;
  if (!config.HasConfig(ConfigType::RTCConfig)) return false;

  const RTCConfig& record = config.GetRTCConfig();
  page.enable->SetValue(record.enableSampling);
  page.trigger->SetValue(record.externalTrigger);
  page.transmit->SetValue(record.enableTransmit);
  page.logging->SetValue(record.enableLogging);
  page.channel->ChangeValue(wxString::Format("%u", unsigned{record.samplingChannel}));
  // Only the second record version carries a channel.
  page.channel->Show(record.rtcVersion > 0);
  page.channelText->Show(record.rtcVersion > 0);
  page.channel->SetBackgroundColour(wxNullColour);

  // The record's own fields are on the page by now. The rate comes last because it also depends on
  // the selected node's global rate; without a node, or with a global rate of 0, there is nothing
  // to derive it from and the page counts as not shown.
  uint32_t node = 0;
  if (!GetSelectedNode(node)) return false;
  const unsigned global = GetSamplingRate(Frame().GetSelectedPort(), node);
  if (global == 0) return false;
  const RtcRateView view = ShowRtcRate(global, record.mod);
  page.rateType->SetSelection(view.seconds ? kExpertRtcSecondsItem : 0);
  // Clear() empties the text along with the list, so the rate's text is written only after the
  // suggestions are in.
  page.rate->Clear();
  for (const wxString& suggestion : RtcSuggestedRates(global)) page.rate->Append(suggestion);
  page.rate->ChangeValue(view.text);
  page.rate->SetBackgroundColour(wxNullColour);
  return true;
}

// Combines the typed rate and channel with what the store holds for the node: global rate, current
// mod, record version and channel map. A node without an entry leaves those inputs at their
// defaults, and ReadRtcPage judges the result.
ExpertRecord SensorConfigExpertDialog::GetRTCConfig(uint32_t node) {
  ControlLookup lookup = Lookup();
  const ExpertRtcPage page(lookup);
  if (!lookup.Complete("GetRTCConfig")) return {};

  RtcPageInput input;
  input.seconds = page.rateType->GetSelection() != 0;
  input.rate = page.rate->GetValue();
  input.channel = page.channel->GetValue();
  auto& current = Store().Current(Frame().GetSelectedPort());
  const auto found = current.find(node);
  // Declared outside the block below because input keeps a pointer to it, which has to stay valid
  // until ReadRtcPage has run.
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
  page.rate->SetBackgroundColour(ExpertFieldColour(read.rateMark));
  // Version 0 records have no channel and UseRTCConfig hides the field for them, so it is marked
  // only from version 1 on.
  if (input.version >= 1) page.channel->SetBackgroundColour(ExpertFieldColour(read.channelMark));
  Refresh();
  ShowPageLines(read.lines, !read.valid);
  if (!read.valid) return {};

  auto record = std::make_shared<RTCConfig>();
  record->enableSampling = page.enable->GetValue();
  record->enableTransmit = page.transmit->GetValue();
  record->enableLogging = page.logging->GetValue();
  record->externalTrigger = page.trigger->GetValue();
  // The version is not editable on the page; the record goes back in the version the node's own
  // record has.
  record->rtcVersion = input.version;
  record->samplingChannel = read.channel;
  record->adoptMod = read.adoptMod;
  record->mod = read.mod;
  return record;
}
