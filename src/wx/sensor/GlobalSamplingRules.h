// The rules of the default-mode dialog's "Global" page without a window: the
// global rates a node is offered and its highest one, the node counts of the
// node-count box, the hints beside the rate (nodes supported, samples per
// packet), the transmit-medium choice in both directions and the parsing of
// the page's three number fields.
//
// Window-free (wxBase only). Every function is a pure function of its
// arguments, except SamplesPerPacket, which sets the global record's timer
// source as the node wants it for a version-0 radio.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace velmora {
struct DeviceInfo;
class GlobalSamplingConfig;
class RadioConfig;
}  // namespace velmora

// What the page asks of a node's identity.
struct GlobalNodeKind {
  uint32_t hardwareType = 0;  // 0: unknown
  bool miniOrV = false;       // the mini or the V family
  bool bluetooth = false;

  static GlobalNodeKind Of(const velmora::DeviceInfo& device);
  bool IsType6() const { return hardwareType == 6; }
};

// The items of the transmit-medium choice and the one a mask selects.
struct TransmitChoice {
  std::vector<wxString> labels;
  int selected = 0;
  // The mask holds a medium the node transmits over.
  bool transmits = false;
};

namespace global_sampling {

inline constexpr const char* kInvalidRateText = "Invalid sampling rate value!\n";
inline constexpr const char* kLimitedRateFormat =
    "The maximum sampling rate of %s will be limited to %ldHz.";
inline constexpr const char* kInvalidNodeCountText = "Invalid number of nodes (maximum 63)!\n";
inline constexpr const char* kInvalidFrameSizeText = "Invalid samples per message value!\n";
inline constexpr const char* kSamplesPerPacketTooltip =
    "An integer number for samples per packet is recommended.\nModify the Sampling Rate or No. "
    "of Nodes accordingly.";
// A node without a usable radio record samples at most this fast.
inline constexpr unsigned kRateWithoutRadio = 10000;

// The radio record that counts: none when the node has none or its slot
// frequency is 0 (which would make every rate the maximum 0).
const velmora::RadioConfig* UsableRadio(const velmora::RadioConfig* radio);

// The rates of the rate box, largest first: from the radio's slot frequency
// and the node kind's factors, else the kind's fixed list; nothing for an
// unknown hardware type. A computed rate that is neither a multiple nor a
// divisor of the slot frequency is rounded down to tens; a computed 0 is
// left out.
std::vector<wxString> OfferedRates(const GlobalNodeKind& kind, const velmora::RadioConfig* radio);
// Inserts the current rate in descending order when it is not offered yet;
// its index.
size_t PlaceCurrentRate(std::vector<wxString>& items, unsigned freq);
// The node's highest global rate.
unsigned MaxGlobalRate(const GlobalNodeKind& kind, const velmora::RadioConfig* radio);

// The number of nodes a radio version carries at this global rate; none for
// rates without a table row.
std::optional<unsigned> NodesSupported(uint32_t radioVersion, unsigned freq);
// The node-count box's items, ascending and distinct: the radio's own count
// (slots minus one) and its version's presets.
std::vector<unsigned> NodeCounts(const velmora::RadioConfig& radio);

// Samples per packet of the global record with this radio (or none) and the
// lowest sensor divider (0 counts as 1). For a version-0 radio it sets the
// record's timer source (1 when rate and slot frequency are both at most
// 121 Hz).
double SamplesPerPacket(const velmora::RadioConfig* radio, velmora::GlobalSamplingConfig& global,
                        uint32_t lowestModulo);
// A count worth warning about: above 0.25 and neither whole nor a half.
bool IsAwkwardSamplesPerPacket(double samples);
// The messages per frame that carry `samples`: rounded up; none outside the
// record's 1 to 255.
std::optional<uint8_t> FrameSize(double samples);
// "(9 nodes supported)", "(6.15 samples per packet)".
wxString NodesSupportedText(unsigned nodes);
wxString SamplesPerPacketText(double samples);

// The transmit-medium choice of a node kind for a transmitTypes mask.
TransmitChoice TransmitChoiceFor(const GlobalNodeKind& kind, unsigned mask);
// The mask a selected transmit-medium text stands for ("Wireless" is
// Bluetooth on a Bluetooth node, else radio).
uint8_t TransmitMask(const wxString& text, bool bluetooth);

// The rate field: a whole decimal number from 1 to 65535.
std::optional<unsigned> ParseGlobalRate(const wxString& text);
// The node-count field: 1 to 63.
std::optional<unsigned> ParseNodeCount(const wxString& text);
// The radio channel: 11 to 26.
std::optional<uint8_t> ParseRadioChannel(const wxString& text);

}  // namespace global_sampling
