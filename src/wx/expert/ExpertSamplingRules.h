// The expert sensor dialog's sampling rules without a window: how a typed
// sensor rate becomes a divider (`mod`) of the node's global rate in the two
// forms of the sampling block (the fixed-layout records' sampling part and
// the descriptor-headed records' sampler part), the rates the rate box
// proposes, the rate it shows for a divider, and the sampler's extension
// fields (instance mask, word size, sampling channel).
//
// Where these differ from the default-mode pages' rules (SensorRateRules.h):
// the divider is G ÷ r truncated (no snapping to the shown text's digits),
// it is pushed up until G ÷ divider is within the sensor's maximum, and the
// rate box proposes only exact divisors G ÷ i for i up to 50 (at least 10 Hz,
// at most ten). Shared with them: the number parsing (ParseReal, ParseInt),
// the 16-bit divider bound (kMaxSensorDivider: a larger divider is an invalid
// rate in both forms) and the free-channel search (SensorSamplingChannel).
//
// Every result says what the page shows: the lines appended to the page's
// message text (each ending in "\n"), the rate box's mark and the record's
// values. Window-free (wxBase only); texts use the C locale.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "data/ConfigType.h"

namespace velmora {
struct Channel;
}

// How an edited field is shown: the default background, orange (a value the
// page replaced or doubts) or red (refused).
enum class FieldMark { Default, Adjusted, Rejected };

// The two forms of the block.
enum class SamplingForm {
  // The fixed-layout records' sampling part: whole-number messages, the
  // real remainder decides a divisor.
  Sampling,
  // The sampler part: messages with DoubleToString rates, the IEEE remainder
  // within 0.0001 decides a divisor.
  Sampler,
};

// The maximum rate of pages whose records report none (ADC, IMA, analog
// inputs) and the one every sensor gets with the setting "ignoreMaxRate".
inline constexpr unsigned kUnlimitedSensorRate = 10240;

struct SamplingRateInput {
  SamplingForm form = SamplingForm::Sampling;
  wxString text;
  // The node's global rate; none when the dialog holds no global record.
  std::optional<unsigned> globalRate;
  // The sensor's maximum; 0 for none.
  unsigned maximumRate = 0;
  bool ignoreMaxRate = false;
  // The divider of the node's stored record of the page's kind (1 without).
  uint32_t currentMod = 1;
  // The analog inputs' form: a divider is always adopted.
  bool force = false;
};

struct SamplingRateResult {
  bool valid = false;
  FieldMark mark = FieldMark::Default;
  wxString lines;
  // The record's new divider; none keeps the record's own (and `adoptMod`
  // stays clear).
  std::optional<uint32_t> mod;
  bool adoptMod = false;
};

SamplingRateResult SamplingRate(const SamplingRateInput& input);

// The rates the rate box proposes for global rate g: DoubleToString(g ÷ i)
// for i = 1, 2, ... 50 while fewer than ten are listed and g ÷ i (whole
// division) is at least 10, when i divides g and g ÷ i is not above the
// maximum (or g, for a maximum of 0). Highest first.
std::vector<wxString> ProposedSamplingRates(unsigned globalRate, unsigned maximumRate);

// The rate the box shows for a divider: DoubleToString(g ÷ mod), and
// "<undefined>" for a divider of 0 (a node may report one in the fields
// that keep 0).
wxString ShownSamplingRate(unsigned globalRate, uint32_t mod);

// The instance mask as eight binary digits, bit 7 first.
wxString InstanceMaskText(uint8_t mask);
// The mask of a text of exactly eight "0" or "1" characters; none otherwise.
std::optional<uint8_t> ParseInstanceMask(const wxString& text);
// A word size of 8, 16, 24 or 32 bits; none otherwise.
std::optional<uint8_t> ParseWordSize(const wxString& text);

// A typed sampling channel (0 to 255) checked against the node's channel
// map (CheckSamplingChannel of SamplingChannelCheck.h, the owner being the
// type and sensor): a channel that the map holds for another type or sensor
// is replaced by the lowest free one or one of the page's own ("Channel %ld
// is in use: using channel %ld.\n", orange), or refused when none is left
// (red).
struct SamplingChannelResult {
  std::optional<uint8_t> channel;
  FieldMark mark = FieldMark::Default;
  wxString lines;
};
SamplingChannelResult SamplingChannel(const wxString& text,
                                      const std::map<uint32_t, velmora::Channel>& channels,
                                      velmora::ConfigType type, uint32_t sensorID);

// The record of the node whose divider a sampling-form page compares with,
// by the parts of the page's prefix in this order: "_accel_" (the extended
// record when `extended`), "_gyro_", "_compass_", "_adc_" (the analog
// inputs' prefix too), "_ima_". Every part found is returned, in that order;
// the page takes the first whose record the node holds.
std::vector<velmora::ConfigType> SamplingDividerSources(const wxString& prefix, bool extended);
