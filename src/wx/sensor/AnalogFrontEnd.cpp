/*
 * Translates between the switch and gain fields of a ChannelConfig and the modes, gains and texts
 * a page shows. For writing, a gain is split into an input stage and an amplifier code, and the
 * code is fitted to the amplifier's table, with a notice for each replacement. For reading,
 * ViewAnalogInputs recovers mode and gain from the same fields and folds the selected channels
 * into one view with flags for what differs. RebuildAnalogBoards walks the boards with the same
 * channel selection and puts in what the caller's edit returns. The encoding and decoding halves
 * must be changed together, or a stored gain is shown as another one.
 */
#include "wx/sensor/AnalogFrontEnd.h"

#include <cmath>
#include <cstdio>

#include "data/config/KRynBoardConfig.h"

namespace {

constexpr unsigned kAnalogChannelsPerBoard = 4;
// The units 0.1 and 40 used by SplitWideGain must agree with the factors AnalogStageFactor gives
// for the same selects.
constexpr double kWideGainLowest = 0.1;
constexpr double kWideGainTenth = 0.1;
constexpr double kWideGainHighStage = 1000;
constexpr double kWideGainHighest = 40000;
constexpr double kWideGainHighUnit = 40;

// One row of the amplifier's code table: codes from `first` to `last` are
// taken down to a multiple of `step` (at least `floor`, at most `ceiling`),
// then coded as `base` + code / `step`.
struct AmplifierCodeRow {
  double first;
  double last;
  double step;
  double floor;
  double ceiling;
  uint8_t base;
};

// Codes between the rows (16 to 19, 151 to 199) and beyond them fall to the
// nearest row's end.
constexpr std::array<AmplifierCodeRow, 3> kAmplifierCodeRows{{
    {1, 19, 1, 1, 15, 0x40},
    {20, 199, 10, 20, 150, 0x50},
    {200, 1000, 100, 200, 1000, 0x60},
}};

// `format` must take exactly one double. The parameter type turns integer arguments, such as the
// low-pass corner, into a double before they reach the variadic call.
std::string Printed(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The decimals of a charge gain by its size.
std::string FormatChargeGain(double ratio) {
  // Below 1 the first significant digit is kept: 500 pF over the four capacitors prints 50, 5, 0.5
  // and 0.05.
  if (ratio < 0.001) return Printed("%.4f", ratio);
  if (ratio < 0.01) return Printed("%.3f", ratio);
  if (ratio < 0.1) return Printed("%.2f", ratio);
  if (ratio < 1) return Printed("%.1f", ratio);
  return Printed("%.0f", ratio);
}

// A missing entry and one of zero or less both count as no capacitance, so callers can use the
// result as a positive number.
std::optional<int32_t> StoredCapacitance(const std::map<uint32_t, int32_t>& capacitances,
                                         uint32_t key) {
  const auto it = capacitances.find(key);
  if (it == capacitances.end() || it->second <= 0) return std::nullopt;
  return it->second;
}

// Whether the channel at (board, index) is one that `channel` selects.
bool AnalogChannelSelected(int channel, unsigned stackPosition, unsigned index) {
  if (channel == 0) return true;
  // Has to precede the cast below, which would turn a negative number into a large input number.
  if (channel < 0) return false;
  const auto place = PlaceOfAnalogInput(static_cast<unsigned>(channel));
  return place.stackPosition == stackPosition && place.channel == index;
}

}  // namespace

// Inputs count from 1 across the stack, four to a board: input 6 is index 5, so stack position 2,
// channel 1. Input 0 is treated as input 1.
AnalogInputPlace PlaceOfAnalogInput(unsigned input) {
  const unsigned index = input == 0 ? 0 : input - 1;
  return {index / kAnalogChannelsPerBoard + 1, index % kAnalogChannelsPerBoard};
}

// For stack positions from 1 the key is the input number less 1: position 2, channel 1 gives 5.
// Position 0 shares its keys with position 1.
uint32_t AnalogCapacitanceKey(unsigned stackPosition, unsigned channel) {
  const unsigned board = stackPosition == 0 ? 0 : stackPosition - 1;
  return board * kAnalogChannelsPerBoard + channel;
}

// The four patterns exclude one another, so the order of the tests does not matter. For Voltage
// the resistive feedback switch tells AC from DC, matching what SetAnalogModeSwitches writes. A
// combination outside them, such as current injection without its pot, is Custom.
AnalogFrontEndState ReadAnalogFrontEnd(const velmora::ChannelConfig& channel) {
  const bool r = channel.resistiveFeedbackSelectEnable;
  const bool c = channel.capacitiveFeedbackSelectEnable;
  const bool i = channel.currentInjectEnable;
  const bool p = channel.currentInjectPotEnable;
  if (r && !c && i && p) return {AnalogMode::IEPE, false};
  if (r && c && !i) return {AnalogMode::Charge, false};
  if (!c && !i) return {AnalogMode::Voltage, r};
  if (!r && !c && i && p) return {AnalogMode::Resistive, false};
  return {AnalogMode::Custom, false};
}

// Mostly turns switches on and does not clear those of another mode, so the channel should come in
// with them off; ReadAnalogChannel passes a newly made one. Reusing a Charge channel for IEPE
// would leave capacitive feedback on, and ReadAnalogFrontEnd would call it Custom.
void SetAnalogModeSwitches(velmora::ChannelConfig& channel, AnalogMode mode, bool ac) {
  switch (mode) {
    case AnalogMode::IEPE:
      channel.inputSelectEnable = true;
      channel.resistiveFeedbackSelectEnable = true;
      channel.currentInjectEnable = true;
      channel.currentInjectPotEnable = true;
      break;
    case AnalogMode::Charge:
      channel.inputSelectEnable = true;
      channel.resistiveFeedbackSelectEnable = true;
      channel.capacitiveFeedbackSelectEnable = true;
      channel.inputSelect = 1;
      break;
    case AnalogMode::Voltage:
      channel.inputSelectEnable = true;
      channel.resistiveFeedbackSelectEnable = ac;
      // With AC coupling `inputSelect` belongs to the gain and is left for EncodeWideGain's
      // result, as it is for IEPE.
      if (!ac) channel.inputSelect = 0;
      break;
    case AnalogMode::Resistive:
      channel.inputSelectEnable = true;
      channel.currentInjectEnable = true;
      channel.currentInjectPotEnable = true;
      channel.inputSelect = 0;
      break;
    case AnalogMode::Custom: break;
  }
}

// The inverse of EncodeAmplifierGain: the high four bits choose the multiplier and the low four
// the count. 0x4A is 10, 0x5F is 150 and 0x6A is 1000.
unsigned AmplifierGainOfCode(uint8_t code) {
  const unsigned mantissa = code & 0x0fu;
  switch (code >> 4) {
    case 6: return mantissa * 100;
    case 5: return mantissa * 10;
    default: return mantissa;
  }
}

// Undoes the stage choice of SplitWideGain. Its middle stage (select 2, feedback 0) has factor 1,
// as has any pair not tested here.
double AnalogStageFactor(unsigned inputSelect, unsigned resistiveFeedback) {
  if (inputSelect == 1 && resistiveFeedback == 0) return 0.1;
  if (inputSelect == 1 && resistiveFeedback == 2) return 40;
  return 1;
}

// In picofarads, by the select that is also the index of the charge gain item. Selects above 3
// count as the largest capacitor.
double FeedbackCapacitance(unsigned capacitiveFeedback) {
  switch (capacitiveFeedback) {
    case 0: return 10;
    case 1: return 100;
    case 2: return 1000;
    default: return 10000;
  }
}

// Chooses the stage by size: below 1 in tenths, below 1000 in ones, from there in steps of 40.
// `code` times `unit` is the gain reached before the amplifier table is applied.
AnalogWideGain SplitWideGain(double gain) {
  AnalogWideGain split;
  if (gain < 1) {
    if (gain < kWideGainLowest) {
      // Raised before the split, so a gain of 0.03 gives code 1 and just this one notice.
      gain = kWideGainLowest;
      split.notices.push_back({kWideGainLowest, true, true});
    }
    split.inputSelect = 1;
    split.resistiveFeedback = 0;
    split.unit = kWideGainTenth;
    const double tenths = gain * 10;
    split.code = std::trunc(tenths);
    // A gain of 0.25 is 2.5 tenths: code 2 and a notice for 0.2.
    if (tenths != split.code) split.notices.push_back({split.code * kWideGainTenth, true, false});
    return split;
  }
  double whole = std::trunc(gain);
  if (whole != gain) split.notices.push_back({whole, false, false});
  if (whole < kWideGainHighStage) {
    split.inputSelect = 2;
    split.resistiveFeedback = 0;
    split.unit = 1;
    split.code = whole;
    return split;
  }
  // An entry of 50000 is cut to 40000, which gives code 1000, the top of the amplifier table.
  if (whole > kWideGainHighest) {
    whole = kWideGainHighest;
    split.notices.push_back({kWideGainHighest, false, false});
  }
  split.inputSelect = 1;
  split.resistiveFeedback = 2;
  split.unit = kWideGainHighUnit;
  split.code = std::trunc(whole / kWideGainHighUnit);
  // Only multiples of 40 are exact here: 8030 gives code 200 and a notice for 8000.
  if (split.code * kWideGainHighUnit != whole)
    split.notices.push_back({split.code * kWideGainHighUnit, false, false});
  return split;
}

// Fits a code to the table and reports any change as a gain, that is, the code times `unit`. A
// fraction cut from `code` raises no notice here; SplitWideGain reports its own before calling.
AnalogAmplifierCode EncodeAmplifierGain(double code, double unit) {
  // NaN counts as below the table.
  const double entered = std::isnan(code) ? 0 : std::trunc(code);
  const AmplifierCodeRow* row = &kAmplifierCodeRows.front();
  // Takes the last row whose start is reached, so the rows must stay in ascending order. A code
  // below 1 keeps the first row.
  for (const auto& candidate : kAmplifierCodeRows)
    if (entered >= candidate.first) row = &candidate;
  // Code 175 goes down to 170 and then to the ceiling of 150, stored as 0x5F. Code 0 is lifted to
  // the floor of 1, the case in which the notice says "higher".
  double used = std::floor(entered / row->step) * row->step;
  if (used < row->floor) used = row->floor;
  if (used > row->ceiling) used = row->ceiling;

  AnalogAmplifierCode result;
  // The floors and ceilings keep the count between 1 and 15, so it cannot spill into the four bits
  // that name the row.
  result.amplifierGain = static_cast<uint8_t>(row->base + static_cast<unsigned>(used / row->step));
  if (used != entered)
    result.notice = AnalogGainNotice{std::trunc(used * unit), false, used > entered};
  return result;
}

// Both steps may add a notice, the split's first: 850.5 is cut to 850, and the table then takes it
// to 800.
AnalogWideGainCode EncodeWideGain(double gain) {
  const auto split = SplitWideGain(gain);
  const auto code = EncodeAmplifierGain(split.code, split.unit);
  AnalogWideGainCode result{split.inputSelect, split.resistiveFeedback, code.amplifierGain,
                            split.notices};
  if (code.notice) result.notices.push_back(*code.notice);
  return result;
}

// `unit` must not be zero. ReadAnalogChannel passes 1 or the quotient of two positive
// capacitances.
AnalogAmplifierCode EncodeScaledGain(double gain, double unit) {
  return EncodeAmplifierGain(gain / unit, unit);
}

std::array<std::string, 4> ChargeGainItems(double capacitance) {
  static constexpr std::array<const char*, 4> kCapacitors{" (10pF)", " (100pF)", " (1nF)",
                                                          " (10nF)"};
  std::array<std::string, 4> items;
  // The item's index is the feedback select itself, so the labels must keep the order of
  // FeedbackCapacitance.
  for (unsigned i = 0; i < items.size(); ++i)
    items[i] = FormatChargeGain(capacitance / FeedbackCapacitance(i)) + kCapacitors[i];
  return items;
}

// Rows go by charge gain item, columns by corner item, which is the stored resistive select less
// 1. A gain past the table uses the last row, and the returned reference stays valid because the
// table is static.
const std::array<const char*, 3>& CornerFrequencyItems(unsigned chargeGain) {
  static constexpr std::array<std::array<const char*, 3>, 4> kCorners{{
      {"16 kHz", "1.6 kHz", "160 Hz"},
      {"1.6 kHz", "160 Hz", "16 Hz"},
      {"160 Hz", "16 Hz", "1.6 Hz"},
      {"16 Hz", "1.6 Hz", "0.16 Hz"},
  }};
  return kCorners[chargeGain < kCorners.size() ? chargeGain : kCorners.size() - 1];
}

std::string FormatAnalogGain(double gain) {
  // Cut first because the format alone would round: 149.7 shows as 149, not 150.
  if (gain >= 1) return Printed("%.0f", std::trunc(gain));
  return Printed("%.1f", gain);
}

// Compares two channels in sequence. Leaving IEPE or Charge counts as a change, as does going from
// Resistive or Custom to one of the other three modes; Resistive and Custom next to each other do
// not.
bool AnalogCouplingMixed(AnalogMode previous, AnalogMode mode, const std::string& before,
                         const std::string& coupling) {
  if (previous == AnalogMode::IEPE && mode != AnalogMode::IEPE) return true;
  if (previous == AnalogMode::Charge && mode != AnalogMode::Charge) return true;
  const bool fixedBefore = previous == AnalogMode::Resistive || previous == AnalogMode::Custom;
  if (fixedBefore &&
      (mode == AnalogMode::IEPE || mode == AnalogMode::Charge || mode == AnalogMode::Voltage))
    return true;
  // The earlier returns leave this comparison of texts to a Voltage channel that follows another
  // one.
  return mode == AnalogMode::Voltage && !before.empty() && before != coupling;
}

AnalogInputsView ViewAnalogInputs(const velmora::KrynBoardConfig& boards, int channel,
                                  const std::map<uint32_t, int32_t>& capacitances) {
  AnalogInputsView view;
  if (channel < 0) return view;
  for (const auto& board : boards.nonDiffBoard) {
    for (unsigned index = 0; index < kAnalogChannelsPerBoard; ++index) {
      if (!AnalogChannelSelected(channel, board.stackPosition, index)) continue;
      const auto& config = board.channelConfig[index];
      const auto state = ReadAnalogFrontEnd(config);
      const auto stored =
          StoredCapacitance(capacitances, AnalogCapacitanceKey(board.stackPosition, index));
      // Each channel is compared with the one shown before it, not with the first, so the copy
      // must be taken before the view is overwritten.
      const AnalogInputsView before = view;

      // Channels of other modes carry the previous text on, so the view ends with the coupling of
      // the last Voltage channel.
      std::string coupling = view.coupling;
      if (state.mode == AnalogMode::Voltage) coupling = state.ac ? "AC" : "DC";

      const double amplifier = AmplifierGainOfCode(config.amplifierGain);
      std::string gain = view.gain;
      if (state.mode == AnalogMode::IEPE || (state.mode == AnalogMode::Voltage && state.ac))
        gain = FormatAnalogGain(amplifier *
                                AnalogStageFactor(config.inputSelect, config.resistiveFeedback));
      else if (state.mode == AnalogMode::Charge) {
        // Without a stored capacitance the charge gain cannot be worked out; the text already in
        // the view stays, and so this channel does not mark the gain as mixed.
        if (stored)
          gain = FormatAnalogGain(amplifier * *stored /
                                  FeedbackCapacitance(config.capacitiveFeedback));
      } else
        gain = FormatAnalogGain(amplifier);

      view.mode = state.mode;
      view.coupling = coupling;
      view.gain = gain;
      view.lowPass = Printed("%.0f", config.lowPassCutoffFrequency);
      view.current = Printed("%.1f", config.injectCurrent / 10.0);
      // Cleared for each channel so that one without a stored value differs from a neighbour that
      // has one.
      view.capacitance.clear();
      if (stored) {
        view.capacitance = Printed("%.0f", *stored);
        view.chargeGain = static_cast<int>(config.capacitiveFeedback);
        view.cornerFrequency = static_cast<int>(config.resistiveFeedback) - 1;
      }

      // Skips the first channel, which has nothing to be compared with. The flags are only ever
      // added to, so a difference stays marked even if later channels agree again.
      if (channel == 0 && view.shown > 0) {
        view.modeMixed |= before.mode != view.mode;
        view.gainMixed |= before.gain != view.gain;
        view.lowPassMixed |= before.lowPass != view.lowPass;
        view.currentMixed |= before.current != view.current;
        view.capacitanceMixed |= before.capacitance != view.capacitance;
        view.couplingMixed |=
            AnalogCouplingMixed(before.mode, view.mode, before.coupling, view.coupling);
      }
      ++view.shown;
    }
  }
  // The meaning of the charge gain and corner items depends on the capacitance, so no selection
  // can stand for channels that differ in it.
  if (view.capacitanceMixed) {
    view.chargeGain = -1;
    view.cornerFrequency = -1;
  }
  return view;
}

// Goes through the boards in their stored order and calls `edit` once for each selected channel,
// by rising index. A negative `channel` selects none, and the boards come back as plain copies.
std::optional<std::vector<velmora::IndustrialBoardNonDiff>> RebuildAnalogBoards(
    const velmora::KrynBoardConfig& current, int channel, const AnalogChannelEdit& edit) {
  std::vector<velmora::IndustrialBoardNonDiff> boards;
  for (const auto& board : current.nonDiffBoard) {
    bool edited = false;
    for (unsigned index = 0; index < kAnalogChannelsPerBoard; ++index)
      edited |= AnalogChannelSelected(channel, board.stackPosition, index);
    // Boards without a selected channel are copied whole, with all their fields.
    if (!edited) {
      boards.push_back(board);
      continue;
    }
    // An edited board starts from a new record: stack position, revision and the unselected
    // channels are carried over, and the board type is set to 0. Any further field that should
    // survive an edit has to be copied here.
    velmora::IndustrialBoardNonDiff rebuilt;
    rebuilt.boardType = 0;
    rebuilt.stackPosition = board.stackPosition;
    rebuilt.ibndRevision = board.ibndRevision;
    for (unsigned index = 0; index < kAnalogChannelsPerBoard; ++index) {
      if (!AnalogChannelSelected(channel, board.stackPosition, index)) {
        rebuilt.channelConfig[index] = board.channelConfig[index];
        continue;
      }
      auto built = edit(board, index, AnalogCapacitanceKey(board.stackPosition, index));
      // One refused channel gives up the whole result, so the caller gets either all boards or
      // none, not a half-edited set.
      if (!built) return std::nullopt;
      rebuilt.channelConfig[index] = *built;
    }
    boards.push_back(rebuilt);
  }
  return boards;
}
