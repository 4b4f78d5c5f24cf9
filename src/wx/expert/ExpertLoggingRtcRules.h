// The expert sensor dialog's flash-logging and RTC pages without a window:
// the log type behind the type choice's items, the frame size a log entry
// may hold, and the RTC rate, which the page shows and reads either in hertz
// or as a period in seconds. The RTC samples at the node's global rate G
// divided by a whole modulus (`mod`, 32 bits on the wire); a rate in hertz
// v gives the modulus G ÷ v, a period of s seconds the modulus G × s, both
// truncated.
//
// Every read says what the page shows: the lines appended to its message
// text (each ending in "\n"), the marks of its fields and the record's
// values. Window-free (wxBase only); texts use the C locale.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "wx/expert/ExpertSamplingRules.h"

namespace velmora {
struct Channel;
}

// --- Flash logging.
// The type choice's item for a log type: 0 per frame number, 1 per RTC time
// stamp, 2 for any other type (the node's type 5).
int LogTypeItem(uint32_t type);
// The log type of a choice item: items 0 and 1 their own, any other (or
// none, -1) type 5.
uint32_t LogTypeOfItem(int item);
// A frame size of 1 to 255 samples; none otherwise.
std::optional<uint8_t> ParseLogFrameSize(const wxString& text);

// --- RTC.
// The rates the rate box lists for global rate g: DoubleToString(g ÷ i) for
// i = 1 to 50 while fewer than ten are listed, when i divides g. Highest
// first; none for g = 0.
std::vector<wxString> RtcSuggestedRates(unsigned globalRate);

// How a record's modulus shows at global rate g (above 0): in seconds when
// the modulus is g or more, else in hertz; a modulus of 0 shows the rate as
// "<undefined>".
struct RtcRateView {
  bool seconds = false;
  wxString text;
};
RtcRateView ShowRtcRate(unsigned globalRate, uint32_t mod);

struct RtcPageInput {
  // Rate-type item 1 (or none): the rate text is a period in seconds.
  bool seconds = false;
  wxString rate;
  wxString channel;
  // From the node's current set: its global rate (none without a global
  // record), its RTC record's modulus and version (1 and 0 without one) and
  // its channel map (null when the dialog holds no set of the node).
  std::optional<unsigned> globalRate;
  uint32_t currentMod = 1;
  uint32_t version = 0;
  const std::map<uint32_t, velmora::Channel>* channels = nullptr;
};

struct RtcPageRead {
  // False: `lines` are errors and no record is built; true: `lines` are
  // warnings (corrections) shown with the record.
  bool valid = false;
  wxString lines;
  FieldMark rateMark = FieldMark::Default;
  // Only a version 1 record reads its channel.
  FieldMark channelMark = FieldMark::Default;
  uint8_t channel = 0;
  // False keeps the record's default modulus of 1: the typed rate is the
  // global rate and the node already uses that modulus.
  bool adoptMod = false;
  uint32_t mod = 1;
};

// Reads the page. Refused, each with its line: a channel that is no number
// from 0 to 255 ("Invalid channel value!"), a rate that is no number above
// 0 or whose modulus is 0 or beyond 32 bits ("Invalid sampling rate!"), an
// unknown global rate or one of 0 ("Unable to determine the global sampling
// rate!"). Corrected, orange: a channel another record uses (the sampling-
// channel check), a rate in hertz above G (G is used) or one that does not
// divide G.
RtcPageRead ReadRtcPage(const RtcPageInput& input);
