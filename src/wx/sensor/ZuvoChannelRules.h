// Rules of the data-acquisition channel and power pages that need no window:
// the front end a channel's items describe and the items a chosen front end
// writes, the limits the channel's capabilities put on its current and gain,
// the sampling channel a channel record takes, whether any channel uses a
// supply, and the supply voltages of the power record.
//
// Window-free (wxBase only). The functions read and write the records they
// are given, nothing else.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {
class VelmoraConfig;
struct SingleAxisConfig;
struct ZuvoDAQChannelConfig;
struct PowerManagementSettings;
}  // namespace velmora

using ZuvoChannelItems = std::vector<std::shared_ptr<velmora::ZuvoDAQChannelConfig>>;

// The channel's front ends in the page's book order; None is the book's
// empty page.
enum class ZuvoFrontEnd : int { LowVoltage = 0, HighVoltage, IEPE, Charge, CurrentLoop, None };

// The data-acquisition channels' sensor ID among the single-axis records.
inline constexpr uint32_t kZuvoChannelSensorID = 2;
// The largest IEPE current of current-source hardware 0, in mA.
inline constexpr double kZuvoHardware0MaxCurrent = 16.4992;
// The gain field is 16 bits wide.
inline constexpr uint32_t kZuvoGainFieldMax = 65535;

// What the page shows of a channel's items, walked in list order (a later
// item of a kind overrides an earlier one); a field without its item stays
// empty. A choice whose flag is true shows its item 0.
struct ZuvoChannelView {
  ZuvoFrontEnd frontEnd = ZuvoFrontEnd::None;
  std::optional<bool> coupling;  // selectACDC: both coupling choices
  std::optional<bool> lowVoltageSingleEnded;
  std::optional<bool> lowVoltage10M;
  std::optional<bool> chargeSingleEnded;
  std::optional<uint8_t> chargeRange;
  std::optional<uint16_t> gain;
  std::optional<double> currentMilliamps;
  std::optional<bool> userPower;
};
// Front end 1 with the current source on is IEPE, with the 200 ohm input
// the 4-20 mA loop, else high voltage; 2 low voltage; 3 charge; any other
// value None.
ZuvoChannelView ViewZuvoChannel(const ZuvoChannelItems& items);

// The page's choices that a front end writes (true: the choice's item 0).
struct ZuvoFrontEndChoices {
  bool lowVoltageCouplingAC = false;
  bool highVoltageCouplingAC = false;
  bool lowVoltage10M = false;
  bool lowVoltageSingleEnded = false;
  bool chargeSingleEnded = false;
  uint8_t chargeRange = 0;
  // The IEPE current accepted from the page, in amperes; none leaves the
  // current source off.
  std::optional<float> iepeCurrent;
};
// Switches the current source off, then writes the input stage and the
// front end's own item (missing items are added with their defaults); None
// writes no front end. Empty items stay empty.
void WriteZuvoFrontEnd(ZuvoChannelItems& items, ZuvoFrontEnd frontEnd,
                       const ZuvoFrontEndChoices& choices);
// Sets the hardware-gain item's gain (added when missing).
void WriteZuvoGain(ZuvoChannelItems& items, uint16_t gain);

// What the received capability descriptor of a channel allows: the first
// current-source item of hardware 0 limits the current, the first gain item
// the gain to round(2^gainBits x gainStepSize); the gain never exceeds the
// 16-bit field.
struct ZuvoChannelLimits {
  std::optional<double> maxCurrentMilliamps;
  uint32_t maxGain = kZuvoGainFieldMax;
};
ZuvoChannelLimits ZuvoLimits(const velmora::VelmoraConfig& received, uint32_t instance);
// A current is accepted when positive and within the limit.
bool ZuvoCurrentAccepted(std::optional<double> milliamps, const ZuvoChannelLimits& limits);
// A gain is accepted from 1 to the limit.
std::optional<uint16_t> ZuvoGainAccepted(std::optional<int64_t> gain,
                                         const ZuvoChannelLimits& limits);

// The sampling channel of channel record `record` given the node's current
// set (none: the node has none). A record that does not sample keeps its
// channel; channels that sample alike (rate, word size, flags) share one
// (the last alike instance in ascending order); a record alone on its
// channel keeps it; otherwise the lowest number the set's channel map does
// not hold, and failed when all 256 are held.
struct ZuvoChannelAllocation {
  uint32_t channel = 0;
  bool failed = false;
};
ZuvoChannelAllocation AllocateZuvoChannel(const velmora::VelmoraConfig* current,
                                          const velmora::SingleAxisConfig& record);

// Kind 0: whether any channel of the set has its current source on; kind 1:
// its sensor excitation (user power). A channel without items adds nothing.
bool IsZuvoSupplyUsed(const velmora::VelmoraConfig& config, int kind);

// The voltages the power page shows: the last unipolar item's output, the
// positive and negative outputs of the bipolar item with instance 2.
struct ZuvoSupplyVoltages {
  std::optional<double> iepe;
  std::optional<double> positive;
  std::optional<double> negative;
};
inline constexpr uint8_t kExcitationSupplyInstance = 2;
ZuvoSupplyVoltages ShownSupplyVoltages(const velmora::PowerManagementSettings& settings);
// Checks the typed voltages (IEPE and positive above 0, negative below 0):
// the error lines in that order, empty when all pass.
struct ZuvoSupplyCheck {
  bool iepe = false;
  bool positive = false;
  bool negative = false;
  wxString errors;
};
ZuvoSupplyCheck CheckSupplyVoltages(const ZuvoSupplyVoltages& typed);
// Every unipolar item takes the IEPE voltage and is on when IEPE is used;
// the bipolar item of instance 2 takes both voltages and is on when the
// excitation is used. Other items are left alone. `typed` must have passed
// CheckSupplyVoltages.
void ApplySupplyVoltages(velmora::PowerManagementSettings& settings,
                         const ZuvoSupplyVoltages& typed, bool iepeUsed, bool excitationUsed);
