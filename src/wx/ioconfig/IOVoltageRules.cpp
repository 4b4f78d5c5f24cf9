/*
 * Derives the output voltage choices, the cross-port voltage warning and the state of the trigger
 * controls from a port's capability flags and the node's descriptors. One table per termination
 * state pairs each range text with its flags; the full list and the offered list are both read
 * from it, so their texts match exactly. The warning turns a chosen text back into millivolts and
 * compares that level with what the node's other ports drive. The trigger rules compute plain
 * views of booleans, and the row tables tie each control to the view entry that decides it.
 */
#include "wx/ioconfig/IOVoltageRules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

#include "data/config/IOConfigurationDescriptor.h"
#include "data/config/IOModeDescriptor.h"
#include "wx/ioconfig/IOConfigLayout.h"

using velmora::IOCapabilityDescriptor;

namespace {

// One range of a list and the flags that offer it (all of them).
struct IOVoltageRange {
  const char* text;
  bool IOCapabilityDescriptor::*first;
  bool IOCapabilityDescriptor::*second;
};

// IOVoltageWarning looks a range up by these exact texts, so they have to stay in the form
// IOVoltageRangeText formats.
const std::vector<IOVoltageRange>& IOVoltageRanges(bool fiftyOhm) {
  using C = IOCapabilityDescriptor;
  static const std::vector<IOVoltageRange> highImpedance{
      {"0.0 - 3.3", &C::capOutput3v3, nullptr},
      {"0.0 - 5.0", &C::capOutput5v, nullptr},
      {"0.0 - 6.6", &C::capOutput6v6, nullptr},
      {"0.0 - 10.0", &C::capOutput10v, nullptr},
      {"-10.0 - 10.0", &C::capOutput10v, &C::capOutputNeg10v},
  };
  static const std::vector<IOVoltageRange> terminated{
      {"0.0 - 3.3", &C::capOutput3v350imp, nullptr},
      {"0.0 - 5.0", &C::capOutput5v50imp, nullptr},
      {"-5.0 - 5.0", &C::capOutput5v50imp, &C::capOutputNeg5v50imp},
  };
  return fiftyOhm ? terminated : highImpedance;
}

// The null test has to come before the second flag is read, as a null member pointer must not be
// dereferenced. With capOutput10v alone, "0.0 - 10.0" is offered and "-10.0 - 10.0" is not.
bool IOVoltageOffered(const IOCapabilityDescriptor& capability, const IOVoltageRange& range) {
  return capability.*(range.first) && (!range.second || capability.*(range.second));
}

// The leading decimal number of a text after its blanks, in millivolts
// truncated toward zero and held to what the record carries; 0 without one.
int16_t IOLeadingMillivolts(const std::string& text) {
  // std::from_chars skips no leading blanks itself, so the parse starts at the first character
  // that is not a space; an empty or blank text gives 0.
  size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return 0;
  double volts = 0;
  const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), volts);
  // Text after the number is ignored, as `end` is not looked at. A text such as "inf" parses
  // without an error, hence the separate finite test.
  if (error != std::errc() || !std::isfinite(volts)) return 0;
  const double millivolts = std::trunc(volts * 1000.0);
  // The clamp comes before the cast because converting a double outside the target's range is
  // undefined: "40" gives 40000, which is held to 32767.
  return static_cast<int16_t>(std::clamp(millivolts, double{std::numeric_limits<int16_t>::min()},
                                         double{std::numeric_limits<int16_t>::max()}));
}

}  // namespace

const std::vector<wxString>& IOVoltageRangeList(bool fiftyOhm) {
  static const auto texts = [](bool terminated) {
    std::vector<wxString> out;
    for (const IOVoltageRange& range : IOVoltageRanges(terminated)) out.emplace_back(range.text);
    return out;
  };
  static const std::vector<wxString> highImpedance = texts(false);
  static const std::vector<wxString> terminated = texts(true);
  return fiftyOhm ? terminated : highImpedance;
}

std::vector<wxString> IOOfferedVoltageRanges(const IOCapabilityDescriptor& capability,
                                             bool fiftyOhm) {
  std::vector<wxString> offered;
  for (const IOVoltageRange& range : IOVoltageRanges(fiftyOhm)) {
    if (IOVoltageOffered(capability, range)) offered.emplace_back(range.text);
  }
  return offered;
}

bool IOAnyVoltageRange(const IOCapabilityDescriptor& capability, bool fiftyOhm) {
  if (fiftyOhm) {
    return capability.capOutput3v350imp || capability.capOutput5v50imp ||
           capability.capOutputNeg5v50imp;
  }
  return capability.capOutput3v3 || capability.capOutput5v || capability.capOutput6v6 ||
         capability.capOutput10v || capability.capOutputNeg10v;
}

IOVoltageEnds IOVoltageEndsOf(const wxString& range) {
  const std::string text = range.utf8_string();
  // The last dash is the separator, since a low end may carry its own sign: "-10.0 - 10.0" splits
  // into "-10.0 " and " 10.0", giving -10000 and 10000.
  const size_t dash = text.rfind('-');
  if (dash == std::string::npos) return {0, IOLeadingMillivolts(text)};
  return {IOLeadingMillivolts(text.substr(0, dash)), IOLeadingMillivolts(text.substr(dash + 1))};
}

wxString IOVoltageRangeText(int16_t lowMillivolts, int16_t highMillivolts) {
  // In the classic locale whatever the host's: the texts are compared with
  // the lists'.
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text << std::fixed << std::setprecision(1) << lowMillivolts / 1000.0 << " - "
       << highMillivolts / 1000.0;
  return wxString::FromUTF8(text.str());
}

// Compares exact levels; any other level, 5000 and 2500 included, gives false and so counts as the
// 5 V selection.
bool IOSelects6v6(int highMillivolts, bool fiftyOhm) {
  return fiftyOhm ? highMillivolts == 3300 : highMillivolts == 6600;
}

wxString IOVoltageWarning(const IOConfigDescriptors* node, long ioID, const wxString& range,
                          bool fiftyOhm) {
  wxString message;
  const auto& list = IOVoltageRangeList(fiftyOhm);
  // Checked against the full list, not the port's offered ranges, and without returning, so this
  // line and a synchronisation line can both appear. `ioID` counts from 0, the message from 1.
  if (std::find(list.begin(), list.end(), range) == list.end()) {
    message += wxString::Format("Voltage '%s' of port %ld is not supported.\n", range, ioID + 1);
  }
  if (!node) return message;
  bool gatewaySync = false;
  bool selected6v6 = false;
  bool otherDrivesPair = false;
  bool otherDrives3v3At50 = false;
  for (const auto& descriptor : *node) {
    if (!descriptor) continue;
    if (const auto* specific =
            dynamic_cast<const velmora::IOConfigurationDescriptorSpecific*>(descriptor.get())) {
      // The chosen range stands in for this port's reported output, so only the other ports count.
      if (specific->ioID == ioID) continue;
      for (const auto& mode : specific->ioSpecificDescriptors) {
        const auto* output = dynamic_cast<const velmora::IOModeDescriptorOutput*>(mode.get());
        // The cast also accepts types derived from the output descriptor, so the mode id has to
        // agree too.
        if (!output || output->GetModeID() != velmora::IOModeID::Output) continue;
        const int high = output->highlevelVoltage;
        // Only levels of the shared pair count, and a match on one port is kept while later ports
        // are read. An output at 10000, say, leaves the flag as it was.
        otherDrivesPair =
            otherDrivesPair ||
            (output->enable50OhmImp ? high == 2500 || high == 3300 : high == 5000 || high == 6600);
        otherDrives3v3At50 = otherDrives3v3At50 || (output->enable50OhmImp && high == 3300);
      }
    } else if (const auto* common = dynamic_cast<const velmora::IOConfigurationDescriptorCommon*>(
                   descriptor.get())) {
      const auto* sync = dynamic_cast<const velmora::IOCommonDescriptorAdvGWSync*>(
          common->ioCommonDescriptor.get());
      if (!sync || sync->GetCommonModeID() != velmora::IOCommonModeID::AdvGWSync) continue;
      gatewaySync = true;
      selected6v6 = sync->select6v6Over5v;
    }
  }
  if (gatewaySync && otherDrivesPair) {
    // Say another port drives 6600 with 6.6 V selected: choosing "0.0 - 5.0" gives `wanted6v6`
    // false, which differs from `selected6v6`, so the second message is added.
    const bool wanted6v6 = IOSelects6v6(IOTopVoltage(range), fiftyOhm);
    const wxUniChar omega(0x03A9);
    // Tested first, because another port at 3300 with 50 ohm would drop to 2.5 V under the 5 V
    // selection, whatever is selected now.
    if (otherDrives3v3At50 && !wanted6v6) {
      message += wxString::Format(
          "This will result in an unsupported output voltage (2.5V 50%c)\non the other I/O "
          "port.\n",
          omega);
    } else if (wanted6v6 != selected6v6) {
      message += wxString::Format(
          "This will also change voltage on the other I/O port!\n5V and 6.6V (or 3.3V 50%c) "
          "cannot be used together.\n",
          omega);
    }
  }
  return message;
}

IOTriggerInputView IOTriggerInputRules(const IOCapabilityDescriptor& capability, bool checked,
                                       const wxString& type) {
  const bool anyType = capability.capTriggerInputEdge || capability.capTriggerInputLevel;
  const bool anyAction = capability.capTriggerInputStartLog || capability.capTriggerInputStopLog ||
                         capability.capTriggerInputResetFrameCounter ||
                         capability.capTriggerInputSendTimestamp;
  // An empty or unknown type text leaves all dependent controls disabled even with the box
  // checked.
  const bool active = checked && (type == "Edge" || type == "Level");
  IOTriggerInputView view;
  // Filled by position: the values must follow the field order of IOTriggerInputControls, and as
  // all are bool, a swapped pair would still compile.
  view.shown = {anyType,
                anyType,
                anyAction,
                capability.capTriggerInputStartLog,
                capability.capTriggerInputStopLog,
                capability.capTriggerInputResetFrameCounter,
                capability.capTriggerInputSendTimestamp,
                capability.capTriggerInputHoldOff};
  // The check box depends on the capability alone, so an unchecked trigger can be checked again.
  view.enabled = {anyType,
                  active,
                  active && anyAction,
                  active && capability.capTriggerInputStartLog,
                  active && capability.capTriggerInputStopLog,
                  active && capability.capTriggerInputResetFrameCounter,
                  active && capability.capTriggerInputSendTimestamp,
                  active && capability.capTriggerInputHoldOff};
  return view;
}

IOTriggerOutputView IOTriggerOutputRules(const IOCapabilityDescriptor& capability, bool checked,
                                         const wxString& type) {
  const bool anyType = capability.capTriggerOutputPulse || capability.capTriggerOutputLevel ||
                       capability.capTriggerOutputToggle;
  const bool anyAction = capability.capTriggerOutputStartLog ||
                         capability.capTriggerOutputStopLog ||
                         capability.capTriggerOutputResetFrameCounter;
  const bool active = checked && (type == "Pulse" || type == "Level" || type == "Toggle");
  IOTriggerOutputView view;
  view.shown = {anyType,
                anyType,
                anyAction,
                capability.capTriggerOutputStartLog,
                capability.capTriggerOutputStopLog,
                capability.capTriggerOutputResetFrameCounter,
                capability.capTriggerOutputPulse,
                capability.capTriggerOutputLevel};
  // Pulse and reset follow the selected type, not the capability, so a received type the port does
  // not offer keeps its fields usable; "Toggle" enables neither.
  view.enabled = {anyType,
                  active,
                  active && anyAction,
                  active && capability.capTriggerOutputStartLog,
                  active && capability.capTriggerOutputStopLog,
                  active && capability.capTriggerOutputResetFrameCounter,
                  active && type == "Pulse",
                  active && type == "Level"};
  return view;
}

std::span<const IOTriggerViewRow<IOTriggerInputControls>> IOTriggerInputViewRows() {
  namespace io = io_config_layout;
  using C = IOTriggerInputControls;
  // Static storage keeps the returned span valid after the return. A caption and its control name
  // the same entry, so they change together.
  static constexpr IOTriggerViewRow<C> rows[] = {
      {&io::kInputTriggerEnable, &C::enable},  {&io::kInputTriggerTypeText, &C::type},
      {&io::kInputTriggerType, &C::type},      {&io::kInputActionText, &C::actions},
      {&io::kInputStartLog, &C::startLog},     {&io::kInputStopLog, &C::stopLog},
      {&io::kInputResetFrame, &C::resetFrame}, {&io::kInputSendTimestamp, &C::sendTimestamp},
      {&io::kInputHoldOffText, &C::holdOff},   {&io::kInputHoldOff, &C::holdOff}};
  return rows;
}

std::span<const IOTriggerViewRow<IOTriggerOutputControls>> IOTriggerOutputViewRows() {
  namespace io = io_config_layout;
  using C = IOTriggerOutputControls;
  static constexpr IOTriggerViewRow<C> rows[] = {
      {&io::kOutputTriggerEnable, &C::enable},  {&io::kOutputTriggerTypeText, &C::type},
      {&io::kOutputTriggerType, &C::type},      {&io::kOutputActionText, &C::actions},
      {&io::kOutputStartLog, &C::startLog},     {&io::kOutputStopLog, &C::stopLog},
      {&io::kOutputResetFrame, &C::resetFrame}, {&io::kOutputPulseText, &C::pulse},
      {&io::kOutputPulse, &C::pulse},           {&io::kOutputResetText, &C::reset},
      {&io::kOutputResetStopLog, &C::reset},    {&io::kOutputResetGpio, &C::reset}};
  return rows;
}

bool IOTriggerInputSupported(const IOCapabilityDescriptor& capability) {
  return capability.capInput50imp || capability.capInputPolarityInverse ||
         capability.capInputHighThreshold || capability.capInputLowThreshold;
}

bool IOTriggerOutputSupported(const IOCapabilityDescriptor& capability) {
  return capability.capOutputPolarityInverse || IOAnyVoltageRange(capability, false) ||
         IOAnyVoltageRange(capability, true);
}

// A sync output without any voltage flag does not count; a sync input needs no range.
bool IOSyncSupported(const IOCapabilityDescriptor& capability) {
  return capability.capSyncInput ||
         (capability.capSyncOutput &&
          (IOAnyVoltageRange(capability, false) || IOAnyVoltageRange(capability, true)));
}
