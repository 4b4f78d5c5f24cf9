// The rules of a K-Ryn node's analog front ends, shared by the sensor dialogs
// of both modes: where an analog input sits, what a channel's switches mean,
// how a gain is split into the front end's stage and the amplifier's code
// (the replacements of unsupported gains come back as data, each dialog words
// them), the charge-gain and corner-frequency items, and the walk over the
// shown inputs that fills the analog page, with its "mixed" rules.
//
// No wx: the texts here are numbers and the choices' fixed items; messages,
// checks of typed fields and the handling of a Custom channel stay with each
// dialog.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmora {
struct ChannelConfig;
struct IndustrialBoardNonDiff;
class KrynBoardConfig;
}  // namespace velmora

// Where analog input n (n >= 1) sits: channel (n - 1) mod 4 of the board at
// stack position (n - 1) / 4 + 1.
struct AnalogInputPlace {
  unsigned stackPosition = 1;
  unsigned channel = 0;
};
AnalogInputPlace PlaceOfAnalogInput(unsigned input);

// The key of a channel in the node's sensor-capacitance store: (stack
// position - 1) x 4 + channel, which is n - 1 for input n. A stack position
// of 0 (a malformed record) keys like position 1.
uint32_t AnalogCapacitanceKey(unsigned stackPosition, unsigned channel);

// The front-end modes, numbered as the mode choice's items.
enum class AnalogMode : int { IEPE = 0, Charge = 1, Voltage = 2, Resistive = 3, Custom = 4 };

// The mode a channel's switches select and, for Voltage, whether it is AC
// coupled (the resistive feedback on). Only the resistive-feedback,
// capacitive-feedback, current-injection and injection-pot switches count.
struct AnalogFrontEndState {
  AnalogMode mode = AnalogMode::Custom;
  bool ac = false;
};
AnalogFrontEndState ReadAnalogFrontEnd(const velmora::ChannelConfig& channel);

// Sets the switches of `mode` on a freshly built channel (`ac`: the coupling
// of Voltage), with the input selection the mode fixes (Charge 1, Voltage DC
// and Resistive 0). The selectors that depend on the gain, the charge gain
// or the corner frequency are left to the caller. Custom sets nothing.
void SetAnalogModeSwitches(velmora::ChannelConfig& channel, AnalogMode mode, bool ac);

// The amplifier gain a code stands for: the low four bits times 100 when the
// high four bits are 6, times 10 when they are 5, else times 1.
unsigned AmplifierGainOfCode(uint8_t code);

// The factor of the front end's stage: 0.1 for input selection 1 with
// resistive feedback 0, 40 for input selection 1 with feedback 2, else 1.
double AnalogStageFactor(unsigned inputSelect, unsigned resistiveFeedback);

// The feedback capacitance in pF of a charge-gain item: 10, 100, 1000, and
// 10000 for any other item.
double FeedbackCapacitance(unsigned capacitiveFeedback);

// A gain the hardware cannot take, replaced by the nearest one that it can:
// `value` is the gain used, `tenths` whether it is shown with one decimal
// (otherwise it is whole), `higher` whether it lies above the entered one.
struct AnalogGainNotice {
  double value = 0;
  bool tenths = false;
  bool higher = false;
  bool operator==(const AnalogGainNotice&) const = default;
};

// A gain of the wide range (IEPE, and Voltage with AC coupling) split into
// the front end's stage and the code for the amplifier: 0.1 <= g < 1 takes
// input selection 1, feedback 0, unit 0.1 and the whole tenths; a whole part
// from 1 to 999 input selection 2, feedback 0, unit 1 and the whole part; a
// whole part of 1000 or more (40000 at most) input selection 1, feedback 2,
// unit 40 and the whole part / 40. A gain below 0.1 counts as 0.1; the
// notices name each replacement in order. `gain` must be finite; it is
// limited before any conversion to an integer.
struct AnalogWideGain {
  unsigned inputSelect = 0;
  unsigned resistiveFeedback = 0;
  double unit = 1;
  double code = 0;
  std::vector<AnalogGainNotice> notices;
};
AnalogWideGain SplitWideGain(double gain);

// The `amplifierGain` of a code (a whole number, possibly out of range; it is
// truncated and limited in floating point): below 1 gives 1, 16 to 19 give
// 15, 20 to 150 go down to a multiple of 10, 151 to 199 give 150, 200 to
// 1000 go down to a multiple of 100, above 1000 gives 1000. A replacement
// comes with a notice whose value is the replacement times `unit`, whole.
struct AnalogAmplifierCode {
  uint8_t amplifierGain = 0x41;
  std::optional<AnalogGainNotice> notice;
};
AnalogAmplifierCode EncodeAmplifierGain(double code, double unit);

// A gain of the wide range, whole: the stage and `amplifierGain`, with the
// notices of the split and then of the code.
struct AnalogWideGainCode {
  unsigned inputSelect = 0;
  unsigned resistiveFeedback = 0;
  uint8_t amplifierGain = 0x41;
  std::vector<AnalogGainNotice> notices;
};
AnalogWideGainCode EncodeWideGain(double gain);

// A gain made of `unit` steps of the amplifier (Charge: Cs / Cf; Voltage DC
// and Resistive: 1): the code is gain / unit, truncated after it is limited.
AnalogAmplifierCode EncodeScaledGain(double gain, double unit);

// The capacitance in pF a store entry or a typed field may hold: 1 to
// 2^31 - 1.
constexpr int64_t kMaxSensorCapacitance = 2147483647;

// The four charge-gain items for a sensor capacitance in pF: Cs / Cf for Cf
// 10, 100, 1000, 10000 pF, with the decimals the ratio's size asks for and
// the capacitor: "100 (10pF)", "10 (100pF)", "1 (1nF)", "0.1 (10nF)".
std::array<std::string, 4> ChargeGainItems(double capacitance);

// The three corner-frequency items of a charge-gain item (item k stands for
// resistive feedback k + 1); an item out of range gives those of 10 nF.
const std::array<const char*, 3>& CornerFrequencyItems(unsigned chargeGain);

// The gain as the page shows it: whole (truncated) from 1 up, else with one
// decimal.
std::string FormatAnalogGain(double gain);

// What the analog page shows for the inputs of `channel` (0 all, n input n):
// the texts and selections, taken from the last shown channel; on the
// combined page a field that differs between two neighbouring channels is
// marked mixed. Texts are empty and selections -1 when no channel fed them
// (a Charge channel without a stored capacitance leaves the gain as it was).
// `capacitances` is the node's store, by `AnalogCapacitanceKey`; an entry
// of 0 or less counts as absent.
struct AnalogInputsView {
  int shown = 0;  // channels walked
  AnalogMode mode = AnalogMode::Custom;
  std::string coupling;  // "AC" or "DC" of a Voltage channel
  std::string gain;
  std::string lowPass;
  std::string current;
  std::string capacitance;
  int chargeGain = -1;
  int cornerFrequency = -1;
  bool modeMixed = false;
  bool couplingMixed = false;
  bool gainMixed = false;
  bool lowPassMixed = false;
  bool currentMixed = false;
  bool capacitanceMixed = false;  // the two selections are then -1
};
AnalogInputsView ViewAnalogInputs(const velmora::KrynBoardConfig& boards, int channel,
                                  const std::map<uint32_t, int32_t>& capacitances);

// Whether the coupling counts as mixed between two neighbouring channels of
// the combined page: `before` is the coupling text gathered so far and
// `coupling` this channel's (for Voltage).
bool AnalogCouplingMixed(AnalogMode previous, AnalogMode mode, const std::string& before,
                         const std::string& coupling);

// Rebuilds the boards of `current` for `channel` (0 all, n input n): a board
// that holds no edited channel is copied, every other gets type 0, its stack
// position and revision, its unedited channels copied, and each edited
// channel from `edit` (called with the board, the channel index and the
// capacitance key). The first `edit` that gives nothing ends the walk with
// nothing.
using AnalogChannelEdit = std::function<std::optional<velmora::ChannelConfig>(
    const velmora::IndustrialBoardNonDiff& board, unsigned index, uint32_t key)>;
std::optional<std::vector<velmora::IndustrialBoardNonDiff>> RebuildAnalogBoards(
    const velmora::KrynBoardConfig& current, int channel, const AnalogChannelEdit& edit);
