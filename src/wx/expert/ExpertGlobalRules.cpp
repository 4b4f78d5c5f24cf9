/*
 * Checks the global rate and samples per message typed on the page against the node's hardware and
 * radio, and proposes samples per message for a typed rate. RadioTerms::Of first reduces the radio
 * record to three numbers, with version -1 for no record, and the checks and proposals branch on
 * that version. CheckPage separates refusals, which leave a value empty, from warnings, which keep
 * it as typed. ProposeForTypedRate checks nothing itself.
 */
#include "wx/expert/ExpertGlobalRules.h"

#include <algorithm>
#include <cmath>

#include "data/config/RadioConfig.h"
#include "wx/novice/NoviceBlockPageRules.h"
#include "wx/sensor/SensorRateRules.h"

namespace {

constexpr unsigned kExpertGlobalMaxType6 = 200;
constexpr unsigned kExpertGlobalMaxOther = 10240;
// Stand-alone nodes: a first-generation radio carries about 30 messages a
// second, every other link about 1000.
constexpr unsigned kExpertGlobalMessagesRadio0 = 30;
constexpr unsigned kExpertGlobalMessagesOther = 1000;
// Proposals for a typed rate.
constexpr float kExpertGlobalMostSamplesRadio0 = 40;
constexpr unsigned kExpertGlobalSamplesPerMessage = 500;
constexpr unsigned kExpertGlobalSamplesPerBluetoothMessage = 25;
constexpr unsigned kExpertGlobalRadioBit = 1;
constexpr unsigned kExpertGlobalBluetoothBit = 4;

// Rounds up: 1001 over 1000 gives 2, and 0 gives 0. The 64-bit numerator keeps slots times rate
// from wrapping; the denominator must not be 0.
unsigned ExpertGlobalCeilDiv(uint64_t numerator, uint64_t denominator) {
  return static_cast<unsigned>((numerator + denominator - 1) / denominator);
}

}  // namespace

namespace expert_global {

RadioTerms RadioTerms::Of(const velmora::RadioConfig* radio) {
  if (!radio) return {};
  return RadioTerms{static_cast<int>(radio->radioConfigVersion), radio->slotFrequency,
                    radio->nSlots};
}

std::vector<wxString> ProposedGlobalRates(const GlobalNodeKind& kind,
                                          const velmora::RadioConfig* radio) {
  // Every factor of a slot frequency of 0 gives 0, and zeros are left out.
  if (radio && radio->slotFrequency == 0) return {};
  return global_sampling::OfferedRates(kind, radio);
}

unsigned MaxGlobalRate(const GlobalNodeKind& kind) {
  return kind.IsType6() ? kExpertGlobalMaxType6 : kExpertGlobalMaxOther;
}

// The larger is divided by the smaller, so neither may be 0. With a base of 100, 50 and 200 pass
// while 60 and 150 fail.
bool MultipleOrDivider(unsigned value, unsigned base) {
  if (value > base) return value % base == 0;
  if (value < base) return base % value == 0;
  return true;
}

PageCheck CheckPage(const PageValues& values, const GlobalNodeKind& kind, const RadioTerms& radio) {
  PageCheck check;
  check.rate = global_sampling::ParseGlobalRate(values.rate);
  if (!check.rate) {
    check.rateMark = FieldMark::Rejected;
    check.lines += global_sampling::kInvalidRateText;
  }
  check.frameSize = CountInRange(ParseInt(values.frameSize), 1, 255);
  if (!check.frameSize) {
    check.frameMark = FieldMark::Rejected;
    check.lines += global_sampling::kInvalidFrameSizeText;
  }
  // A refused rate has no value to compare with the maximum.
  if (check.rate && *check.rate > MaxGlobalRate(kind)) {
    // The value stays set, so this alone does not make Valid() false: 300 on a type 6 node warns
    // about 200 and remains 300.
    check.rateMark = FieldMark::Adjusted;
    check.lines += wxString::Format("The maximum rate (%u) is exceeded!\n", MaxGlobalRate(kind));
    check.warned = true;
  }
  // The checks below read both values, so they wait until neither field was refused; lines
  // collected so far are still returned.
  if (!check.Valid()) return check;
  const unsigned rate = *check.rate;
  const unsigned frame = *check.frameSize;
  if (radio.version == 0 && !values.standAlone) {
    // Synchronous nodes of the first radio generation share the slots: rate
    // and samples per message must fit the slot frequency and the slots.
    if (radio.slotFrequency != 0 && !MultipleOrDivider(rate, radio.slotFrequency)) {
      check.rateMark = FieldMark::Adjusted;
      check.lines += wxString::Format(
          "The global sampling rate should be a multiple or divider of %u!\n", radio.slotFrequency);
      check.warned = true;
    }
    // With 10 slots, 5 or 20 samples per message pass and 15 warns.
    if (radio.nSlots != 0 && !MultipleOrDivider(frame, radio.nSlots)) {
      check.frameMark = FieldMark::Adjusted;
      check.lines += kTimestampWarning;
      check.warned = true;
    }
  }
  if (values.standAlone) {
    // Version -1, no radio record, counts with the faster links here. At a rate of 100, a version
    // 0 radio needs 100 / 30 rounded up, so 3 samples warn and 4 do not.
    const unsigned messages =
        radio.version == 0 ? kExpertGlobalMessagesRadio0 : kExpertGlobalMessagesOther;
    if (frame < ExpertGlobalCeilDiv(rate, messages)) {
      check.frameMark = FieldMark::Adjusted;
      check.lines += kSampleLossWarning;
      check.warned = true;
    }
  }
  return check;
}

TypedRateProposal ProposeForTypedRate(unsigned rate, const RadioTerms& radio, bool hasGlobal,
                                      bool standAlone, unsigned transmitMask) {
  TypedRateProposal proposal;
  if (radio.version == 0) {
    // Set before the slot frequency is tested for 0, so a version 0 radio gets a timer source even
    // when no samples can be proposed.
    proposal.timerSource = rate < kSlowTimerBelow && radio.slotFrequency < kSlowTimerBelow ? 1 : 0;
    if (radio.slotFrequency == 0) return proposal;
    // Slots times rate stays within a float's exact integers (255 x 65535).
    const float samples =
        static_cast<float>(radio.nSlots) * static_cast<float>(rate) / radio.slotFrequency;
    // Kept before clamping and rounding. 50 slots at a rate of 100 and a slot frequency of 50 give
    // 100 here but a proposal of 40; 10 slots at a slot frequency of 30 give 33.3 and propose 34.
    proposal.samples = samples;
    proposal.frameSize =
        static_cast<unsigned>(std::ceil(std::clamp(samples, 1.0f, kExpertGlobalMostSamplesRadio0)));
    return proposal;
  }
  if (!hasGlobal || !standAlone) return proposal;
  // The starting value, which stands when neither branch below replaces it, as with a slot
  // frequency of 0: a rate of 1000 gives 2.
  unsigned frame = ExpertGlobalCeilDiv(rate, kExpertGlobalSamplesPerMessage);
  if (radio.version != -1 && (transmitMask & kExpertGlobalRadioBit)) {
    // nSlots / (slotFrequency / rate), rounded up, without a real quotient.
    if (radio.slotFrequency != 0)
      frame = ExpertGlobalCeilDiv(uint64_t{radio.nSlots} * rate, radio.slotFrequency);
  } else if (radio.version == -1 && (transmitMask & kExpertGlobalBluetoothBit)) {
    // Only for nodes without a radio record; a rate of 100 gives 4.
    frame = ExpertGlobalCeilDiv(rate, kExpertGlobalSamplesPerBluetoothMessage);
  }
  // A rate of 0 would round to 0 samples, so at least 1 is proposed.
  proposal.frameSize = std::max(frame, 1u);
  return proposal;
}

}  // namespace expert_global
