// The expert sensor dialog's "Global" page rules without a window: the global
// rates the rate box proposes, the node's highest global rate, the checks of
// a typed rate and number of samples per message against the node's radio
// settings, and the samples per message (and timer source) the page proposes
// when the user types a rate.
//
// Shared with the default-mode page (GlobalSamplingRules.h): the node kinds
// and their rate factors and fixed lists (OfferedRates), the rate field and
// its text. Where the expert page differs, on purpose:
// - the highest global rate depends on the hardware alone (200 Hz for type 6,
//   10240 Hz else), not on the radio's slot frequency, and exceeding it only
//   warns: the typed rate is sent;
// - a radio record whose slot frequency is 0 proposes nothing (every factor
//   gives 0) instead of the fixed list of a node without radio;
// - the proposed samples per message are whole numbers from exact integer
//   arithmetic and are not bounded to the record's 1 to 255: a proposal the
//   record cannot carry is shown and then refused by the check like a typed
//   one, never clamped or wrapped.
// A slot frequency or slot count of 0 skips every check and proposal that
// divides by it, without a line.
//
// Window-free (wxBase only); texts in the C locale.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "wx/expert/ExpertSamplingRules.h"
#include "wx/sensor/GlobalSamplingRules.h"

namespace velmora {
class RadioConfig;
}

namespace expert_global {

inline constexpr const char* kTimestampWarning =
    "This number of samples per message will not result in matching sample timestamps across "
    "nodes, \nor it will cause no samples to be send at all!\n";
inline constexpr const char* kSampleLossWarning =
    "This number of samples per message may result in sample loss, \nit is advised to use a "
    "higher value\n";
// Below both, a first-generation radio node times its sampling with the
// second (slow) clock.
inline constexpr unsigned kSlowTimerBelow = 122;

// What the page's checks read of the node's radio record.
struct RadioTerms {
  // -1: the node reports no radio settings.
  int version = -1;
  unsigned slotFrequency = 0;
  unsigned nSlots = 0;

  static RadioTerms Of(const velmora::RadioConfig* radio);
};

// The rate box's proposals, highest first: one per factor of the node kind
// of the radio's slot frequency (GlobalSamplingRules' OfferedRates), the
// kind's fixed list without a radio record, nothing for an unknown hardware
// type or a slot frequency of 0.
std::vector<wxString> ProposedGlobalRates(const GlobalNodeKind& kind,
                                          const velmora::RadioConfig* radio);
unsigned MaxGlobalRate(const GlobalNodeKind& kind);

// Whether `value` is a whole multiple or a divider of `base` (`base` not 0).
bool MultipleOrDivider(unsigned value, unsigned base);

struct PageValues {
  wxString rate;
  wxString frameSize;
  // The trigger source is stand-alone (any value but 0).
  bool standAlone = false;
};

// The checks of a page read, every line in the order the page shows them.
struct PageCheck {
  std::optional<unsigned> rate;
  std::optional<unsigned> frameSize;
  FieldMark rateMark = FieldMark::Default;
  FieldMark frameMark = FieldMark::Default;
  wxString lines;
  // A line that only warns: the record is built with the values typed.
  bool warned = false;

  bool Valid() const { return rate && frameSize; }
};
PageCheck CheckPage(const PageValues& values, const GlobalNodeKind& kind, const RadioTerms& radio);

// What typing a rate proposes: the samples per message (none: the page's
// value stays), a first-generation radio's timer source (none: unchanged),
// and for that radio the unrounded samples per message for the log.
struct TypedRateProposal {
  std::optional<unsigned> frameSize;
  std::optional<int> timerSource;
  std::optional<float> samples;
};
// For a node that holds a global record (`hasGlobal`) with the trigger source
// and transmit-type mask the page shows.
TypedRateProposal ProposeForTypedRate(unsigned rate, const RadioTerms& radio, bool hasGlobal,
                                      bool standAlone, unsigned transmitMask);

}  // namespace expert_global
