/*
 * Decides which front-end controls a mode opens, and reads their texts into a new ChannelConfig.
 * Reading sets the mode's switches first, then encodes the gain by the rule of that mode, then
 * checks coupling, low-pass and current. A refused field does not stop the reading, so one pass
 * gathers the error lines and marks of all fields. The gain codes come from AnalogFrontEnd, whose
 * replacement notices are put into words here.
 */
#include "wx/sensor/AnalogChannelForm.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "wx/sensor/SensorRateRules.h"

using velmora::ChannelConfig;

namespace {

constexpr double kAnalogLowPassLowest = 100;
constexpr double kAnalogLowPassHighest = 10000;
constexpr double kAnalogCurrentHighest = 5.4;

FieldMark AnalogFormMark(bool valid) { return valid ? FieldMark::Default : FieldMark::Rejected; }

}  // namespace

// The four editable modes must match in exact case; a text that matches none of them leaves the
// fields closed and `couplingSelection` empty.
AnalogModeView AnalogModeViewOf(const wxString& mode, bool voltageAC, bool capacitanceEmpty) {
  const bool iepe = mode == "IEPE";
  const bool charge = mode == "Charge";
  const bool voltage = mode == "Voltage";
  const bool resistive = mode == "Resistive";
  const bool named = iepe || charge || voltage || resistive;
  AnalogModeView view;
  view.capacitance = charge;
  view.chargeGain = charge;
  view.cornerFrequency = charge;
  view.current = iepe || resistive;
  view.coupling = voltage;
  view.gain = named;
  view.lowPass = named;
  // Only a voltage input has no charge coupling to offer.
  if (voltage)
    view.couplingItems = {"AC", "DC"};
  else
    view.couplingItems = {"dQ", "AC", "DC"};
  if (iepe)
    view.couplingSelection = "AC";
  else if (charge)
    view.couplingSelection = "dQ";
  else if (voltage)
    view.couplingSelection = voltageAC ? "AC" : "DC";
  else if (resistive)
    view.couplingSelection = "DC";
  view.clearChargeLists = charge && capacitanceEmpty;
  view.dropUndefinedMode = named || mode.IsSameAs(kAnalogCustomText, false);
  return view;
}

wxString AnalogGainNoticeText(const AnalogGainNotice& notice) {
  const wxString value = notice.tenths ? wxString::Format("%.1f", notice.value)
                                       : wxString::Format("%.0f", notice.value);
  return (notice.higher ? "This gain value is not supported. Using nearest higher value: "
                        : "This gain value is not supported. Using nearest lower value: ") +
         value + "\n";
}

AnalogChannelRead ReadAnalogChannel(const AnalogChannelEntry& entry) {
  AnalogChannelRead read;
  // The result then has neither a channel nor an error line, so a caller cannot take a missing
  // channel alone as a refusal.
  if (entry.mode == AnalogMode::Custom) return read;
  const bool ac = entry.coupling == "AC";
  ChannelConfig built;
  // Has to come before the gain: it leaves `inputSelect` open for IEPE and AC coupling, and the
  // wide gain code below fills it in.
  SetAnalogModeSwitches(built, entry.mode, ac);
  bool valid = true;
  std::optional<uint8_t> amplifierGain;
  std::vector<AnalogGainNotice> notices;

  if (entry.mode == AnalogMode::IEPE || (entry.mode == AnalogMode::Voltage && ac)) {
    const auto gain = ParseReal(entry.gain);
    read.gain = AnalogFormMark(gain.has_value());
    if (!gain) {
      read.errors += "Invalid gain value! (0.1 <= gain <=1.0, 1 <= gain <= 40000)\n";
      valid = false;
    } else {
      const AnalogWideGainCode wide = EncodeWideGain(*gain);
      built.inputSelect = wide.inputSelect;
      built.resistiveFeedback = wide.resistiveFeedback;
      amplifierGain = wide.amplifierGain;
      notices = wide.notices;
    }
  } else if (entry.mode == AnalogMode::Charge) {
    // Corner items count from 0 but the stored select from 1, so item 2 is stored as 3;
    // ViewAnalogInputs takes the 1 off again. No selection (-1) is raised to item 0 first.
    built.resistiveFeedback = static_cast<uint32_t>(std::max(entry.cornerFrequency, 0) + 1);
    built.capacitiveFeedback = static_cast<uint32_t>(std::max(entry.chargeGain, 0));
    const auto gain = ParseReal(entry.gain);
    const bool gainValid = gain && *gain > 0;
    read.gain = AnalogFormMark(gainValid);
    if (!gainValid) read.errors += "Invalid gain value! (1 <= gain <= ?\?\?)\n";
    const auto whole = ParseInt(entry.capacitance);
    const bool capacitanceValid = whole && *whole > 0 && *whole <= kMaxSensorCapacitance;
    read.capacitance = AnalogFormMark(capacitanceValid);
    if (!capacitanceValid) read.errors += "Invalid sensor capacitance!\n";
    // Plain assignment is enough, as nothing before this branch clears `valid`.
    valid = gainValid && capacitanceValid;
    // The steps of the gain are the capacitance's: without it no code.
    if (valid) {
      const auto capacitance = static_cast<int32_t>(*whole);
      read.capacitanceToKeep = capacitance;
      // One amplifier step is worth capacitance / feedback capacitance. With 500 pF and charge
      // gain item 1 (100 pF) the unit is 5, so a gain of 50 becomes code 10, stored as 0x4A.
      const AnalogAmplifierCode code =
          EncodeScaledGain(*gain, capacitance / FeedbackCapacitance(built.capacitiveFeedback));
      amplifierGain = code.amplifierGain;
      if (code.notice) notices.push_back(*code.notice);
    }
  } else {
    // Voltage with DC coupling and Resistive take the amplifier's own gain.
    const auto whole = ParseInt(entry.gain);
    // Only the number's form is checked here. A whole number outside 1 to 1000 is moved to the
    // nearest end by the encoder and reported as a notice: 0 becomes 1, 5000 becomes 1000.
    read.gain = AnalogFormMark(whole.has_value());
    if (!whole) {
      read.errors += "Invalid gain value! (1 <= gain <= 1000)\n";
      valid = false;
    } else {
      const AnalogAmplifierCode code = EncodeScaledGain(static_cast<double>(*whole), 1);
      amplifierGain = code.amplifierGain;
      if (code.notice) notices.push_back(*code.notice);
    }
  }
  // Any coupling text other than "AC" was read above as DC, with a whole gain; here the channel is
  // refused if the text was not "DC" either.
  if (entry.mode == AnalogMode::Voltage && entry.coupling != "AC" && entry.coupling != "DC") {
    read.errors += "Invalid coupling method!\n";
    valid = false;
  }

  const auto cutoff = ParseReal(entry.lowPass);
  // The limits apply to the number as typed, before its fraction is cut: 100.9 is stored as 100,
  // but 10000.5 is refused.
  const bool cutoffValid =
      cutoff && *cutoff >= kAnalogLowPassLowest && *cutoff <= kAnalogLowPassHighest;
  read.lowPass = AnalogFormMark(cutoffValid);
  if (cutoffValid) {
    built.lowPassCutoffFrequency = static_cast<uint16_t>(std::trunc(*cutoff));
  } else {
    read.errors += "Invalid low-pass filter value! (100Hz <= frequency <= 10kHz)\n";
    valid = false;
  }
  if (entry.mode == AnalogMode::IEPE || entry.mode == AnalogMode::Resistive) {
    const auto amps = ParseReal(entry.current);
    const bool ampsValid = amps && *amps >= 0 && *amps <= kAnalogCurrentHighest;
    read.current = AnalogFormMark(ampsValid);
    if (ampsValid) {
      // Stored in tenths of a milliamp, cut and not rounded: 3.25 becomes 32. The upper limit of
      // 5.4 keeps the number far within 8 bits.
      built.injectCurrent = static_cast<uint8_t>(std::trunc(*amps * 10));
    } else {
      read.errors += "Invalid current value! (0mA <= current <= 5.4mA)\n";
      valid = false;
    }
  }

  // Depends on the gain alone, so replacements are reported even when another field, such as the
  // low-pass corner, was refused. The Adjusted mark then replaces the Default one set earlier.
  if (amplifierGain) {
    built.amplifierGain = *amplifierGain;
    for (const AnalogGainNotice& notice : notices) read.notices += AnalogGainNoticeText(notice);
    if (!notices.empty()) read.gain = FieldMark::Adjusted;
  }
  if (valid) read.channel = built;
  return read;
}
