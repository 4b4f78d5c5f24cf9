/*
 * Turns a node's identity and radio record into the rates, node counts, hints and transmit items
 * of the page, and reads the typed texts back as numbers. The node kind picks the factor table,
 * the fixed rate list and the rate limit; the radio's slot frequency scales them. SamplesPerPacket
 * yields a count that may be fractional, the form IsAwkwardSamplesPerPacket, SamplesPerPacketText
 * and FrameSize take. Nothing is kept between calls, but SamplesPerPacket needs the record's rate,
 * trigger source and transmit types to be set before it runs.
 */
#include "wx/sensor/GlobalSamplingRules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "data/DeviceInfo.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "wx/OptionLabels.h"
#include "wx/sensor/SensorRateRules.h"

using velmora::GlobalSamplingConfig;
using velmora::RadioConfig;
using velmora::TransmitType;

namespace {

// The factors of each table run from large to small: OfferedRates keeps their order, and
// PlaceCurrentRate needs a descending list. The first factor of a table is also the one
// MaxGlobalRate applies, so change both together.
constexpr std::array<double, 4> kGlobalFactorsMiniV{0.5, 0.25, 0.1, 0.05};
constexpr std::array<double, 3> kGlobalFactorsType6{1.0, 0.5, 0.25};
constexpr std::array<double, 6> kGlobalFactorsOther{5, 4, 3, 2, 1, 0.5};

// (radio version, global rate, nodes); version 1 from 2000 Hz up carries 2.
struct GlobalNodesRow {
  uint32_t version;
  unsigned freq;
  unsigned nodes;
};
constexpr std::array<GlobalNodesRow, 6> kGlobalNodesSupported{{
    {0, 200, 6},
    {0, 100, 13},
    {1, 1000, 9},
    {1, 500, 19},
    {1, 200, 39},
    {1, 100, 63},
}};
constexpr unsigned kGlobalTwoNodeRate = 2000;

constexpr std::array<unsigned, 2> kGlobalCountsVersion0{6, 13};
constexpr std::array<unsigned, 4> kGlobalCountsVersion1{2, 9, 19, 39};

constexpr double kGlobalPacketLimitV0 = 40;
constexpr unsigned kGlobalSlowTimer = 121;
constexpr double kGlobalPacketLimit = 10;
constexpr double kGlobalSamplesPerMessage = 500;
constexpr double kGlobalSamplesPerBluetoothMessage = 25;

// The mini and V test comes before the type 6 test here, in GlobalFixedRates and in MaxGlobalRate;
// a node matching both must get the same answer from all three.
std::span<const double> GlobalFactors(const GlobalNodeKind& kind) {
  if (kind.miniOrV) return kGlobalFactorsMiniV;
  if (kind.IsType6()) return kGlobalFactorsType6;
  return kGlobalFactorsOther;
}

LabelTable GlobalFixedRates(const GlobalNodeKind& kind) {
  if (kind.miniOrV) return SamplingRateLabelsTarsynMiniV;
  if (kind.IsType6()) return SamplingRateLabelsTarsyn3D;
  return SamplingRateLabelsDefault;
}

// Compares as 64-bit numbers before a caller narrows the result, so a text too large for the
// target type is refused and not wrapped.
std::optional<int64_t> GlobalParseRange(const wxString& text, int64_t low, int64_t high) {
  const std::optional<int64_t> value = ParseInt(text);
  if (!value || *value < low || *value > high) return std::nullopt;
  return value;
}

}  // namespace

GlobalNodeKind GlobalNodeKind::Of(const velmora::DeviceInfo& device) {
  return GlobalNodeKind{static_cast<uint32_t>(device.hardwareID),
                        device.IsTarsynMini() || device.IsTarsynV(), device.IsBluetooth()};
}

namespace global_sampling {

const RadioConfig* UsableRadio(const RadioConfig* radio) {
  return radio && radio->slotFrequency != 0 ? radio : nullptr;
}

std::vector<wxString> OfferedRates(const GlobalNodeKind& kind, const RadioConfig* radio) {
  std::vector<wxString> rates;
  if (kind.hardwareType == 0) return rates;
  if (const RadioConfig* usable = UsableRadio(radio)) {
    const unsigned slot = usable->slotFrequency;
    for (double factor : GlobalFactors(kind)) {
      // The product is cut to a whole rate. A slot frequency of 256 on a mini node gives 128, 64,
      // 25 and 12; the last two do not divide 256 and become 20 and 10.
      unsigned rate = static_cast<unsigned>(slot * factor);
      // A slot frequency below 20 Hz makes the small factors give 0.
      if (rate == 0) continue;
      // The larger number is divided by the smaller one, so the zero check above must stay ahead
      // of this line.
      const bool fits = rate > slot ? rate % slot == 0 : slot % rate == 0;
      if (!fits) rate -= rate % 10;
      // Rounding down to tens can itself reach 0: a slot frequency of 65 with factor 0.1 gives 6,
      // which does not divide 65.
      if (rate == 0) continue;
      rates.push_back(wxString::Format("%u", rate));
    }
    return rates;
  }
  for (const wchar_t* label : GlobalFixedRates(kind)) rates.emplace_back(label);
  return rates;
}

size_t PlaceCurrentRate(std::vector<wxString>& items, unsigned freq) {
  const wxString text = wxString::Format("%u", freq);
  const auto found = std::find(items.begin(), items.end(), text);
  if (found != items.end()) return static_cast<size_t>(found - items.begin());
  // Finds the first smaller item; 300 in 512, 256, 128 goes before 256. An item that is no number
  // is passed over, and with no smaller item the rate goes to the end.
  auto at = std::find_if(items.begin(), items.end(), [freq](const wxString& item) {
    const std::optional<int64_t> value = ParseInt(item);
    return value && *value < static_cast<int64_t>(freq);
  });
  // The insertion may move the list's storage, so the index is taken from the iterator it returns.
  at = items.insert(at, text);
  return static_cast<size_t>(at - items.begin());
}

unsigned MaxGlobalRate(const GlobalNodeKind& kind, const RadioConfig* radio) {
  const RadioConfig* usable = UsableRadio(radio);
  if (!usable) return kRateWithoutRadio;
  const unsigned slot = usable->slotFrequency;
  if (kind.miniOrV) return slot / 2;
  if (kind.IsType6()) return slot;
  return slot * 5;
}

std::optional<unsigned> NodesSupported(uint32_t radioVersion, unsigned freq) {
  if (radioVersion == 1 && freq >= kGlobalTwoNodeRate) return 2u;
  // Only an exact rate matches: version 1 at 300 Hz has no answer, although 200 and 500 Hz do.
  for (const GlobalNodesRow& row : kGlobalNodesSupported) {
    if (row.version == radioVersion && row.freq == freq) return row.nodes;
  }
  return std::nullopt;
}

std::vector<unsigned> NodeCounts(const RadioConfig& radio) {
  std::vector<unsigned> counts;
  // A radio reporting no slots has no count of its own.
  if (radio.nSlots > 0) counts.push_back(radio.nSlots - 1u);
  if (radio.radioConfigVersion == 0)
    counts.insert(counts.end(), kGlobalCountsVersion0.begin(), kGlobalCountsVersion0.end());
  if (radio.radioConfigVersion == 1)
    counts.insert(counts.end(), kGlobalCountsVersion1.begin(), kGlobalCountsVersion1.end());
  // Sorting must come first, since unique drops only neighbouring repeats. A version 1 radio with
  // 10 slots collects 9, 2, 9, 19, 39 and ends with 2, 9, 19, 39.
  std::sort(counts.begin(), counts.end());
  counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
  return counts;
}

double SamplesPerPacket(const RadioConfig* radio, GlobalSamplingConfig& global,
                        uint32_t lowestModulo) {
  const double freq = global.freq;
  if (radio && radio->radioConfigVersion == 0) {
    // Set ahead of the early return below, so the timer source is updated even when the slot
    // frequency is 0 and the frame size is returned.
    global.timerSource =
        global.freq <= kGlobalSlowTimer && radio->slotFrequency <= kGlobalSlowTimer ? 1 : 0;
    // No slot frequency: the node keeps its own count, as for version 1.
    if (radio->slotFrequency == 0) return global.frameSize;
    // 14 slots at 200 Hz with a slot frequency of 100 give 28 samples. The result is rounded up
    // here, so this path gives no fraction to warn about.
    const double samples = std::ceil(radio->nSlots * freq / radio->slotFrequency);
    return std::clamp(samples, 1.0, kGlobalPacketLimitV0);
  }
  if (radio && global.triggerSource == 0) {
    if (radio->nSlots != 0) {
      // The slot frequency shared among the slots is how often one node sends. With 256 and 10
      // slots that is 25.6 per second, so 100 Hz gives 3.90625 samples; the fraction is kept on
      // purpose for the hint. A slot frequency or slot count of 0 falls back to the frame size.
      const double perSlot = static_cast<double>(radio->slotFrequency) / radio->nSlots;
      if (perSlot > 0) return freq / perSlot;
    }
    return global.frameSize;
  }
  // Reached without a radio, or with a trigger source other than 0. The lowest divider belongs to
  // the fastest sensor, which therefore sets the count; the lower bound of 1 prevents a division
  // by zero.
  const double rate = freq / std::max<uint32_t>(lowestModulo, 1);
  double packets = std::ceil(rate / kGlobalSamplesPerMessage);
  if (radio && global.CheckTransmitType(TransmitType::Radio)) {
    if (radio->slotFrequency != 0 && rate > 0)
      packets = std::ceil(radio->nSlots / (radio->slotFrequency / rate));
  } else if (!radio && global.CheckTransmitType(TransmitType::Bluetooth)) {
    // 100 Hz with divider 2 is 50 samples per second, so 2 messages of 25. A node with a radio
    // record does not get here, even if its mask holds Bluetooth.
    packets = std::ceil(rate / kGlobalSamplesPerBluetoothMessage);
  }
  return std::clamp(packets, 1.0, kGlobalPacketLimit);
}

bool IsAwkwardSamplesPerPacket(double samples) {
  // Exact comparison works because 0.5 has an exact binary form: 2.5 passes, 3.90625 is awkward.
  const double fraction = samples - std::floor(samples);
  return samples > 0.25 && fraction != 0 && fraction != 0.5;
}

std::optional<uint8_t> FrameSize(double samples) {
  const double rounded = std::ceil(samples);
  // Written as a negated range so that NaN, which fails both comparisons, is refused too. 254.2
  // becomes 255, while 255.5 rounds up to 256 and gives none.
  if (!(rounded >= 1 && rounded <= 255)) return std::nullopt;
  return static_cast<uint8_t>(rounded);
}

wxString NodesSupportedText(unsigned nodes) {
  return wxString::Format("(%u nodes supported)", nodes);
}

wxString SamplesPerPacketText(double samples) {
  return "(" + FormatRate(samples) + " samples per packet)";
}

TransmitChoice TransmitChoiceFor(const GlobalNodeKind& kind, unsigned mask) {
  TransmitChoice choice;
  const bool radio = mask & static_cast<unsigned>(TransmitType::Radio);
  const bool serial = mask & static_cast<unsigned>(TransmitType::Serial);
  const bool bluetooth = mask & static_cast<unsigned>(TransmitType::Bluetooth);
  if (kind.IsType6()) {
    for (const wchar_t* label : TransmitTypeLabelsBluetooth) choice.labels.emplace_back(label);
    choice.selected = BluetoothTransmitEntry(mask & 7u);
    choice.transmits = mask != 0;
    return choice;
  }
  for (const wchar_t* label : TransmitTypeLabelsWireless) choice.labels.emplace_back(label);
  // Radio and Bluetooth share the wireless items. An empty mask also selects item 0, so
  // `transmits` is what tells it from a wireless-only mask.
  if (radio || bluetooth) {
    choice.selected = serial ? 2 : 0;
  } else {
    choice.selected = serial ? 1 : 0;
  }
  choice.transmits = radio || serial || bluetooth;
  return choice;
}

// Works on words inside the label, so the bits add up: a text with both "USB" and "Wireless" gives
// serial plus the wireless medium. The match is case-sensitive, and a text with none of the words
// gives 0; reworded labels must keep them.
uint8_t TransmitMask(const wxString& text, bool bluetooth) {
  uint8_t mask = 0;
  if (text.Contains("Radio")) mask |= static_cast<uint8_t>(TransmitType::Radio);
  if (text.Contains("USB")) mask |= static_cast<uint8_t>(TransmitType::Serial);
  if (text.Contains("Bluetooth")) mask |= static_cast<uint8_t>(TransmitType::Bluetooth);
  if (text.Contains("Wireless"))
    mask |= static_cast<uint8_t>(bluetooth ? TransmitType::Bluetooth : TransmitType::Radio);
  return mask;
}

std::optional<unsigned> ParseGlobalRate(const wxString& text) {
  const auto value = GlobalParseRange(text, 1, 65535);
  if (!value) return std::nullopt;
  return static_cast<unsigned>(*value);
}

std::optional<unsigned> ParseNodeCount(const wxString& text) {
  const auto value = GlobalParseRange(text, 1, 63);
  if (!value) return std::nullopt;
  return static_cast<unsigned>(*value);
}

// The range check protects the 8-bit cast: 267 would otherwise turn into channel 11.
std::optional<uint8_t> ParseRadioChannel(const wxString& text) {
  const auto value = GlobalParseRange(text, 11, 26);
  if (!value) return std::nullopt;
  return static_cast<uint8_t>(*value);
}

}  // namespace global_sampling
