/*
 * Turns a typed rate into a whole divider of the global rate, and a divider back into the rate
 * shown. SamplingRate first refuses unusable input, then clamps the rate to the limit, derives the
 * divider and finally decides which message and mark the page gets. The other functions parse or
 * print the sampler's extension fields and list the rates and record types a page can use. They
 * share no state, so each result depends on the arguments alone.
 */
#include "wx/expert/ExpertSamplingRules.h"

#include <algorithm>
#include <cmath>

#include "data/config/ConfigChannel.h"
#include "wx/common/NumberTexts.h"
#include "wx/expert/SamplingChannelCheck.h"
#include "wx/sensor/SensorPageRules.h"
#include "wx/sensor/SensorRateRules.h"

using velmora::ConfigType;

namespace {

const wxString kSamplingTooLarge = "Sampling rate is to large ";
const wxString kSamplingNoDivisor =
    "Sampling rate is not a divisor of the global sampling rate! Using: ";
const wxString kSamplingInvalidRate = "Invalid sampling rate!\n";
// How far the sampler form lets a rate's IEEE remainder stray from 0 and
// still count it a divisor (typed rates carry only a few decimals).
constexpr double kSamplerDivisorTolerance = 0.0001;
constexpr unsigned kProposalCount = 10;
constexpr unsigned kProposalLowest = 10;
constexpr unsigned kProposalDividers = 50;

// "(maximum is L)! Using: R.\n" in the form's number style.
wxString SamplingMaximumLine(SamplingForm form, unsigned limit, double used) {
  const wxString shown = form == SamplingForm::Sampler
                             ? DoubleToString(used)
                             : wxString::Format("%ld", static_cast<long>(used));
  return kSamplingTooLarge +
         wxString::Format("(maximum is %ld)! Using: ", static_cast<long>(limit)) + shown + ".\n";
}

}  // namespace

SamplingRateResult SamplingRate(const SamplingRateInput& input) {
  SamplingRateResult result;
  const std::optional<double> typed = ParseReal(input.text);
  const bool rateValid = typed && *typed > 0;
  if (!rateValid) {
    result.mark = FieldMark::Rejected;
    result.lines += kSamplingInvalidRate;
  }
  // A global rate of 0 counts as unknown. Otherwise the limit below would be 0, and the clamped
  // rate would become a zero divisor. Both refusals add their line before the return, so a bad
  // rate and a missing global rate are reported together.
  const bool globalKnown = input.globalRate && *input.globalRate >= 1;
  if (!globalKnown) result.lines += "Unable to determine the global sampling rate!\n";
  if (!rateValid || !globalKnown) return result;

  const unsigned globalRate = *input.globalRate;
  const double global = globalRate;
  const unsigned maximum =
      input.ignoreMaxRate || input.maximumRate == 0 ? kUnlimitedSensorRate : input.maximumRate;
  const unsigned limit = std::min(maximum, globalRate);
  double rate = *typed;
  const bool tooLarge = rate > limit;
  if (tooLarge) rate = limit;

  // The rate is now at most the global rate, so the quotient is at least 1;
  // a rate so small that the divider leaves the wire's 16 bits is refused
  // like any rate the node cannot take.
  const double quotient = global / rate;
  // This test must come before the cast, since a tiny rate can give a quotient that uint32_t
  // cannot hold. The added 1 admits quotients that still truncate to the largest divider.
  if (!(quotient < static_cast<double>(kMaxSensorDivider) + 1)) {
    result.mark = FieldMark::Rejected;
    result.lines += kSamplingInvalidRate;
    return result;
  }
  // Truncation can leave the rate above the maximum, which the loop corrects. With a global rate
  // of 1000, a maximum of 300 and a typed 500, the rate is clamped to 300 and the quotient 3.33
  // gives 3. As 1000 / 3 is 333, the divider moves on to 4, which gives 250.
  uint32_t divider = static_cast<uint32_t>(std::trunc(quotient));
  while (globalRate / divider > maximum) ++divider;

  wxString tooLargeLine;
  if (tooLarge) {
    result.mark = FieldMark::Adjusted;
    tooLargeLine = SamplingMaximumLine(input.form, limit, rate);
  }
  const bool sampler = input.form == SamplingForm::Sampler;
  result.valid = true;
  // The full global rate with the stored divider changes nothing, so the result is valid but
  // carries no `mod`. A clamped rate still keeps its orange mark and its line here. `force` only
  // matters in the Sampling form.
  if (global == rate && divider == input.currentMod && (sampler || !input.force)) {
    result.lines += tooLargeLine;
    return result;
  }
  if (tooLarge) {
    // Decides whether the line must name another rate than the limit. The Sampler form asks only
    // whether the loop raised the divider, while the Sampling form also counts a fraction lost by
    // truncation. For 1000 and a limit of 333 the quotient is 3.003 and the divider 3, so only the
    // Sampling form rebuilds its line.
    const bool replaced = sampler ? divider != std::trunc(quotient) : divider != quotient;
    if (replaced) {
      tooLargeLine = SamplingMaximumLine(
          input.form, limit,
          sampler ? global / divider : static_cast<double>(globalRate / divider));
    }
    result.lines += tooLargeLine;
  } else {
    // For a global rate of 100, a typed 33.33333 passes in the Sampler form, because three times
    // it misses 100 by only 0.00001. The Sampling form needs a remainder of exactly 0 and reports
    // the rate as replaced.
    const bool divisor = sampler
                             ? std::abs(std::remainder(global, rate)) <= kSamplerDivisorTolerance
                             : std::fmod(global, rate) == 0;
    if (!divisor) {
      result.mark = FieldMark::Adjusted;
      result.lines += kSamplingNoDivisor +
                      (sampler ? DoubleToString(global / divider)
                               : wxString::Format("%ld", static_cast<long>(globalRate / divider))) +
                      ".\n";
    }
  }
  result.mod = divider;
  result.adoptMod = true;
  return result;
}

std::vector<wxString> ProposedSamplingRates(unsigned globalRate, unsigned maximumRate) {
  std::vector<wxString> rates;
  const unsigned top = maximumRate == 0 ? globalRate : maximumRate;
  // The quotient falls as i grows, so the first one below 10 ends the search. A global rate of 100
  // with a maximum of 50 gives 50, 25, 20 and 10, and a global rate of 0 gives an empty list.
  for (unsigned i = 1;
       i <= kProposalDividers && rates.size() < kProposalCount && globalRate / i >= kProposalLowest;
       ++i) {
    if (globalRate % i == 0 && globalRate / i <= top)
      rates.push_back(DoubleToString(globalRate / i));
  }
  return rates;
}

wxString ShownSamplingRate(unsigned globalRate, uint32_t mod) {
  if (mod == 0) return "<undefined>";
  return DoubleToString(static_cast<double>(globalRate) / mod);
}

wxString InstanceMaskText(uint8_t mask) {
  wxString text;
  for (int bit = 7; bit >= 0; --bit) text += (mask >> bit) & 1 ? '1' : '0';
  return text;
}

std::optional<uint8_t> ParseInstanceMask(const wxString& text) {
  if (text.length() != 8) return std::nullopt;
  uint8_t mask = 0;
  for (const wxUniChar c : text) {
    if (c != '0' && c != '1') return std::nullopt;
    // The length test guarantees exactly eight shifts, so the first character ends up as bit 7.
    // "00000101" gives 5, which InstanceMaskText turns back into the same text.
    mask = static_cast<uint8_t>((mask << 1) | (c == '1' ? 1 : 0));
  }
  return mask;
}

std::optional<uint8_t> ParseWordSize(const wxString& text) {
  const std::optional<int64_t> bits = ParseInt(text);
  // The full value is compared before the cast, which would otherwise turn 264 into a valid 8.
  if (!bits || (*bits != 8 && *bits != 16 && *bits != 24 && *bits != 32)) return std::nullopt;
  return static_cast<uint8_t>(*bits);
}

SamplingChannelResult SamplingChannel(const wxString& text,
                                      const std::map<uint32_t, velmora::Channel>& channels,
                                      ConfigType type, uint32_t sensorID) {
  SamplingChannelResult result;
  const std::optional<int64_t> typed = ParseInt(text);
  // Checked before narrowing to a byte, as 256 would otherwise pass as channel 0.
  if (!typed || *typed < 0 || *typed > 255) {
    result.mark = FieldMark::Rejected;
    result.lines = "Invalid channel value!\n";
    return result;
  }
  return CheckSamplingChannel(static_cast<uint8_t>(*typed), &channels,
                              {type, static_cast<uint8_t>(sensorID)});
}

std::vector<ConfigType> SamplingDividerSources(const wxString& prefix, bool extended) {
  std::vector<ConfigType> sources;
  if (prefix.Contains("_accel_"))
    sources.push_back(extended ? ConfigType::AccelConfigExt : ConfigType::AccelConfig);
  if (prefix.Contains("_gyro_")) sources.push_back(ConfigType::GyroConfig);
  if (prefix.Contains("_compass_")) sources.push_back(ConfigType::CompassConfig);
  if (prefix.Contains("_adc_")) sources.push_back(ConfigType::ADCConfig);
  if (prefix.Contains("_ima_")) sources.push_back(ConfigType::IMAConfig);
  return sources;
}
