/*
 * Converts the logging and RTC pages' fields to record values and back. The RTC rate is stored as
 * a modulus, the number of global samples per clock sample, while the page takes it in Hz or
 * seconds. ReadRtcPage checks channel and rate independently and gathers refusals and adjustments
 * in separate strings. A refused page returns only the refusals; an accepted one returns only the
 * adjustments.
 */
#include "wx/expert/ExpertLoggingRtcRules.h"

#include <cmath>
#include <limits>

#include "data/ConfigType.h"
#include "data/config/ConfigChannel.h"
#include "wx/common/NumberTexts.h"
#include "wx/expert/SamplingChannelCheck.h"
#include "wx/sensor/SensorPageRules.h"
#include "wx/sensor/SensorRateRules.h"

namespace {

constexpr uint32_t kLogTypeOther = 5;
constexpr int64_t kLargestLogFrame = 255;
constexpr int64_t kLargestRtcChannel = 255;
constexpr unsigned kRtcSuggestionDivisors = 50;
constexpr size_t kRtcSuggestions = 10;
// The wire carries the modulus in 32 bits: a larger one would be sent
// truncated to another rate.
constexpr double kLargestRtcMod = std::numeric_limits<uint32_t>::max();

// The whole modulus of a quotient; none when it is 0 or does not fit the
// wire's 32 bits.
std::optional<uint32_t> RtcWholeMod(double quotient) {
  // Rounds down, so a quotient of 0.5 becomes 0 and is refused. The negated range test also
  // refuses NaN, for which every comparison is false.
  const double whole = std::floor(quotient);
  if (!(whole >= 1 && whole <= kLargestRtcMod)) return std::nullopt;
  return static_cast<uint32_t>(whole);
}

}  // namespace

// Types 0 and 1 keep their own items and all others share item 2. LogTypeOfItem turns that item
// into 5, so a type 3 shown and read back becomes 5.
int LogTypeItem(uint32_t type) { return type <= 1 ? static_cast<int>(type) : 2; }

uint32_t LogTypeOfItem(int item) {
  return item == 0 || item == 1 ? static_cast<uint32_t>(item) : kLogTypeOther;
}

std::optional<uint8_t> ParseLogFrameSize(const wxString& text) {
  const auto size = ParseInt(text);
  if (!size || *size < 1 || *size > kLargestLogFrame) return std::nullopt;
  return static_cast<uint8_t>(*size);
}

std::vector<wxString> RtcSuggestedRates(unsigned globalRate) {
  std::vector<wxString> rates;
  // 0 is divisible by every number and would otherwise fill the list with zeros.
  if (globalRate == 0) return rates;
  for (unsigned i = 1; i <= kRtcSuggestionDivisors && rates.size() < kRtcSuggestions; ++i) {
    // Only whole divisors count, highest rate first: 100 offers 100, 50, 25, 20, 10, 5, 4 and 2.
    // Divisors above the rate leave a remainder and drop out.
    if (globalRate % i == 0) rates.push_back(DoubleToString(static_cast<double>(globalRate) / i));
  }
  return rates;
}

RtcRateView ShowRtcRate(unsigned globalRate, uint32_t mod) {
  // At one clock sample a second or slower the text is a period in seconds: a modulus of 200 at
  // 100 Hz gives 2.
  if (mod >= globalRate) {
    return {true, DoubleToString(static_cast<double>(mod) / globalRate)};
  }
  return {false, ShownSamplingRate(globalRate, mod)};
}

RtcPageRead ReadRtcPage(const RtcPageInput& input) {
  RtcPageRead read;
  wxString errors;
  wxString warnings;

  bool channelValid = true;
  if (input.version >= 1) {
    const auto typed = ParseInt(input.channel);
    if (!typed || *typed < 0 || *typed > kLargestRtcChannel) {
      channelValid = false;
      read.channelMark = FieldMark::Rejected;
      errors += "Invalid channel value!\n";
    } else {
      // Any RTC record owns its channels: only another kind's use moves it.
      const SamplingChannelResult checked =
          CheckSamplingChannel(static_cast<uint8_t>(*typed), input.channels,
                               ChannelOwner{velmora::ConfigType::RTCConfig, std::nullopt});
      // The mark is taken even when the check finds no channel; the result's lines then count as
      // an error instead of a warning.
      read.channelMark = checked.mark;
      if (checked.channel) {
        read.channel = *checked.channel;
        warnings += checked.lines;
      } else {
        channelValid = false;
        errors += checked.lines;
      }
    }
  }

  // 0 stands for an unknown global rate as for a node that reports 0.
  const unsigned global = input.globalRate.value_or(0);
  const double g = global;
  const std::optional<double> typed = ParseReal(input.rate);
  bool rateValid = typed && *typed > 0;
  double value = rateValid ? *typed : 0;
  bool tooLarge = false;
  uint32_t mod = 0;
  // Without a global rate no modulus can be computed. The typed rate is then not marked as
  // refused; the missing global rate gets its own line.
  if (rateValid && global >= 1) {
    if (!input.seconds && value > g) {
      value = g;
      tooLarge = true;
    }
    // At 100 Hz, 2 seconds give 200 and 30 Hz gives 3.33, rounded down to 3. A rate capped above
    // gives 1.
    const std::optional<uint32_t> whole = RtcWholeMod(input.seconds ? g * value : g / value);
    rateValid = whole.has_value();
    mod = whole.value_or(0);
  }
  if (!rateValid) {
    read.rateMark = FieldMark::Rejected;
    errors += "Invalid sampling rate!\n";
  }
  if (global < 1) errors += "Unable to determine the global sampling rate!\n";
  // Tested only after every check has run, so one read reports all the refusals. Past this point
  // the modulus is at least 1, which the division by it below relies on.
  if (!channelValid || !rateValid || global < 1) {
    read.lines = errors;
    return read;
  }

  if (tooLarge) {
    read.rateMark = FieldMark::Adjusted;
    warnings += "Sampling rate is to large ";
    warnings += wxString::Format("(maximum is %ld)! Using: %ld.\n", static_cast<long>(global),
                                 static_cast<long>(global));
  }
  if (value == g && mod == input.currentMod) {
    // The node already samples its clock at the rate asked for.
    read.adoptMod = false;
  } else {
    // For 30 Hz at a global 100 the remainder is 10, so the page warns; the modulus is 3 and the
    // line shows the whole quotient, 33.
    if (!input.seconds && !tooLarge && std::fmod(g, value) != 0) {
      read.rateMark = FieldMark::Adjusted;
      warnings += wxString::Format(
          "Sampling rate is not a divisor of the global sampling rate! Using: %u.\n", global / mod);
    }
    read.mod = mod;
    read.adoptMod = true;
  }
  read.valid = true;
  read.lines = warnings;
  return read;
}
