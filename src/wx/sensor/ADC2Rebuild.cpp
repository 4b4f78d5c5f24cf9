/*
 * Computes a new ADC2 configuration from the current one and a dialog edit, and summarises a
 * configuration for the view that covers all inputs at once. RebuildADC2 sends the edit either to
 * one input or to all of them; both paths work on a copy and get their sampling channel from the
 * caller's allocate function. Inputs and groups are tied together only by samplingChannel, so both
 * lists have to change in step. An empty result means that no configuration was built, and the
 * current one is left as it was.
 */
#include "wx/sensor/ADC2Rebuild.h"

#include <algorithm>
#include <set>
#include <vector>

using velmora::ADC2Config;
using velmora::ADCGroupDescriptor;
using velmora::ADCInputDescriptor;

namespace {

// Used only to work out how many inputs the given number of boards should have.
constexpr size_t kADC2InputsPerBoard = 4;
// An ADC index and a position are one byte each.
constexpr size_t kADC2MaxInputs = 256;

// Compares what the user can set and leaves out the channel number, so a match means the input can
// stay in its group.
bool ADC2SameSettings(const ADCGroupDescriptor& group, const AnalogGroupSettings& settings) {
  return group.enableLogging == settings.enableLogging &&
         group.enableSampling == settings.enableSampling &&
         group.enableTransmit == settings.enableTransmit && group.wordSize == settings.wordSize &&
         group.mod == settings.mod;
}

// The input's scale and offset under the edit: an adopt flag comes from its
// box (an undetermined box keeps the input's own flag when `keepUndetermined`,
// else counts as unchecked) and the entered value goes where the flag is set.
void ApplyADC2Adopt(ADCInputDescriptor& input, const ADC2InputEdit& edit, bool keepUndetermined) {
  if (!(keepUndetermined && edit.adjustScale == AdoptBox::Undetermined))
    input.adoptScale = edit.adjustScale == AdoptBox::Checked;
  // Runs after the flag is settled. An input that keeps its own set flag under an undetermined box
  // still takes the entered scale, while one with the flag clear keeps its old scale.
  if (input.adoptScale) input.scale = edit.scale;
  if (!(keepUndetermined && edit.adjustOffset == AdoptBox::Undetermined))
    input.adoptOffset = edit.adjustOffset == AdoptBox::Checked;
  if (input.adoptOffset) input.offset = edit.offset;
}

// Drops the groups no input uses and numbers each group's inputs 0, 1, 2 ...
// in input order.
void PruneAndNumber(ADC2Config& config) {
  std::set<uint32_t> used;
  for (const auto& input : config.inputs) used.insert(input.samplingChannel);
  std::erase_if(config.groups,
                [&used](const ADCGroupDescriptor& g) { return !used.count(g.samplingChannel); });
  // Numbering restarts for each group: inputs on channels 5, 7, 5 get positions 0, 0, 1. It runs
  // over the groups that are left, so an input whose channel has no group keeps its position.
  for (const auto& group : config.groups) {
    uint8_t position = 0;
    for (auto& input : config.inputs)
      if (input.samplingChannel == group.samplingChannel) input.channelPosition = position++;
  }
}

// Changes one input, or adds it when its index is not configured yet. The other inputs keep their
// channel and settings, though their position may be renumbered at the end.
std::optional<ADC2Config> RebuildOneADC2Input(const ADC2Config& current, unsigned index,
                                              const ADC2InputEdit& edit,
                                              const AnalogGroupSettings& group,
                                              const ADC2Allocate& allocate) {
  ADC2Config result;
  // Stays empty when no input has the wanted index, which is how the code below knows that it must
  // add one.
  std::optional<uint8_t> channel;
  for (const auto& input : current.inputs) {
    if (input.inputADCIndex != index) {
      result.inputs.push_back(input);
      continue;
    }
    channel = input.samplingChannel;
    ADCInputDescriptor edited = input;
    edited.mode = edit.mode;
    ApplyADC2Adopt(edited, edit, false);
    result.inputs.push_back(edited);
  }
  if (!channel) {
    const int32_t allocated = allocate(result, group);
    // A negative number from allocate means it has no channel to give; the half-built result is
    // then dropped.
    if (allocated < 0) return std::nullopt;
    channel = static_cast<uint8_t>(allocated);
    ADCInputDescriptor added;
    added.mode = edit.mode;
    added.samplingChannel = *channel;
    added.inputADCIndex = static_cast<uint8_t>(index);
    ApplyADC2Adopt(added, edit, false);
    result.inputs.push_back(added);
  }
  for (const auto& old : current.groups) {
    // The edited input's group no longer fits the wanted settings. Changing the group in place
    // would also change the other inputs on it, so this input moves to another channel instead.
    if (old.samplingChannel == *channel && !ADC2SameSettings(old, group)) {
      const int32_t moved = allocate(result, group);
      if (moved < 0) return std::nullopt;
      for (auto& input : result.inputs)
        if (input.inputADCIndex == index) input.samplingChannel = static_cast<uint8_t>(moved);
    }
    // A group left behind may still carry other inputs; pruning drops it if not.
    result.groups.push_back(old);
  }
  // Has to come last, since moving an input can leave its old group empty and leave a gap in that
  // group's positions.
  PruneAndNumber(result);
  return result;
}

// Puts all inputs on one channel with common settings, and with a board count also fills up the
// missing inputs.
std::optional<ADC2Config> RebuildAllADC2Inputs(const ADC2Config& current, const ADC2InputEdit& edit,
                                               const AnalogGroupSettings& group,
                                               std::optional<size_t> boards,
                                               const ADC2Allocate& allocate) {
  ADC2Config result;
  // Called while the result is still empty, so the groups about to be replaced are not in the
  // configuration that allocate is given.
  const int32_t allocated = allocate(result, group);
  if (allocated < 0) return std::nullopt;
  const auto channel = static_cast<uint8_t>(allocated);
  // The channel may come back without a group having been put in the result. The current group
  // with that number is then carried over, as the inputs would otherwise refer to a group that is
  // not there.
  if (result.groups.empty()) {
    const auto same =
        std::find_if(current.groups.begin(), current.groups.end(),
                     [channel](const auto& g) { return g.samplingChannel == channel; });
    if (same != current.groups.end()) result.groups.push_back(*same);
  }

  std::set<uint32_t> taken;
  for (const auto& input : current.inputs) {
    ADCInputDescriptor moved = input;
    moved.mode = edit.mode;
    moved.samplingChannel = channel;
    // The list size before the insertion is the next free position, which gives 0, 1, 2 and so on
    // without a separate numbering pass.
    moved.channelPosition = static_cast<uint8_t>(result.inputs.size());
    // Existing inputs may differ in their adopt flags, so an undetermined box leaves each one's
    // flag alone. The inputs added below have no earlier flag to keep.
    ApplyADC2Adopt(moved, edit, true);
    result.inputs.push_back(moved);
    taken.insert(input.inputADCIndex);
  }

  // Without a board count no input is added. With one, inputs are added but never removed, even if
  // there are already more than the boards account for.
  if (boards) {
    const size_t wanted = std::min(kADC2InputsPerBoard * *boards, kADC2MaxInputs);
    uint32_t index = 0;
    while (result.inputs.size() < wanted) {
      while (taken.count(index)) ++index;
      ADCInputDescriptor added;
      added.mode = edit.mode;
      added.samplingChannel = channel;
      added.channelPosition = static_cast<uint8_t>(result.inputs.size());
      added.inputADCIndex = static_cast<uint8_t>(index);
      ApplyADC2Adopt(added, edit, false);
      result.inputs.push_back(added);
      taken.insert(index);
    }
  }
  return result;
}

}  // namespace

// The input number counts from 1, and 0 or less means all inputs. Number 256 maps to index 255,
// the last one a byte can hold; anything higher is refused. The board count plays no part when a
// single input is edited.
std::optional<ADC2Config> RebuildADC2(const ADC2Config& current, int input,
                                      const ADC2InputEdit& edit, const AnalogGroupSettings& group,
                                      std::optional<size_t> boards, const ADC2Allocate& allocate) {
  if (input <= 0) return RebuildAllADC2Inputs(current, edit, group, boards, allocate);
  if (static_cast<size_t>(input) > kADC2MaxInputs) return std::nullopt;
  return RebuildOneADC2Input(current, static_cast<unsigned>(input - 1), edit, group, allocate);
}

// The first used group and the first input supply the values shown, and later ones are only
// compared with them. With no inputs, both grouped and anyInput keep their defaults.
ADC2CombinedView ViewAllADC2Inputs(const ADC2Config& config) {
  ADC2CombinedView view;
  std::set<uint32_t> used;
  for (const auto& input : config.inputs) used.insert(input.samplingChannel);
  for (const auto& group : config.groups) {
    // A group without inputs has no effect on what is sampled here, so it must not make a setting
    // look mixed.
    if (!used.count(group.samplingChannel)) continue;
    if (!view.grouped) {
      view.grouped = true;
      view.enableSampling = group.enableSampling;
      view.enableTransmit = group.enableTransmit;
      view.enableLogging = group.enableLogging;
      view.mod = group.mod;
      view.wordSize = group.wordSize;
      view.samplingChannel = group.samplingChannel;
      continue;
    }
    // The flags only accumulate: with word sizes 1, 2, 1 the second group sets the flag and the
    // matching third does not clear it.
    view.samplingDiffers |= group.enableSampling != view.enableSampling;
    view.transmitDiffers |= group.enableTransmit != view.enableTransmit;
    view.loggingDiffers |= group.enableLogging != view.enableLogging;
    view.modDiffers |= group.mod != view.mod;
    view.wordSizeDiffers |= group.wordSize != view.wordSize;
    view.channelDiffers |= group.samplingChannel != view.samplingChannel;
  }
  for (const auto& input : config.inputs) {
    if (!view.anyInput) {
      view.anyInput = true;
      view.adoptScale = input.adoptScale;
      view.adoptOffset = input.adoptOffset;
      view.scale = input.scale;
      view.offset = input.offset;
      view.mode = input.mode;
      continue;
    }
    view.adoptScaleDiffers |= input.adoptScale != view.adoptScale;
    view.adoptOffsetDiffers |= input.adoptOffset != view.adoptOffset;
    // Scales are compared even for inputs that do not adopt them, so stored but inactive values
    // can also count as a difference.
    view.scaleDiffers |= input.scale != view.scale;
    view.offsetDiffers |= input.offset != view.offset;
    view.modeDiffers |= input.mode != view.mode;
  }
  return view;
}

// A stored divider of 0 is displayed as 1; the configuration itself is not changed.
uint16_t ShownADC2Divider(uint16_t mod) { return mod == 0 ? 1 : mod; }
