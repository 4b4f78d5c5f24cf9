// The second-generation analog inputs as both sensor dialogs rebuild and show
// them: a new ADC2Config from the node's current one and the page's edits,
// for one input or for all, with the inputs moved between sampling channels,
// unused groups dropped and positions renumbered; and the combined view of
// all inputs with what differs between them.
//
// No wx: the checks of the typed fields, the group's word size and adoptMod
// and every text stay with each dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "data/config/ADC2Config.h"
#include "wx/sensor/AnalogGroupSettings.h"

// A three-state check box.
enum class AdoptBox { Unchecked, Checked, Undetermined };

// The page's edits of the inputs. The entered scale and offset are taken only
// where the matching box asks for them.
struct ADC2InputEdit {
  uint32_t mode = 0;
  AdoptBox adjustScale = AdoptBox::Unchecked;
  float scale = 1.0f;
  AdoptBox adjustOffset = AdoptBox::Unchecked;
  int32_t offset = 0;
};

// The dialog's channel allocator: the channel of a group with these
// settings, appending a new group to the record when it takes a new channel
// (SensorChannelRules.h `AllocateADC2Channel` over the node's sets); -1 when there is none, after
// the dialog has told the user.
using ADC2Allocate =
    std::function<int32_t(velmora::ADC2Config& target, const AnalogGroupSettings& settings)>;

// The new record for `input` (0 all inputs, n the input with ADC index n - 1)
// with the groups' settings `group`, or nothing when the allocator has no
// channel (or n is beyond the 256 ADC indexes).
//
// One input: every other input is copied; the input (a new one on the
// allocator's channel when the node has none) takes the mode and, where its
// box is checked, the entered scale and offset (an undetermined box counts as
// unchecked). When the group on its channel has other settings, the input
// moves to the allocator's channel and the old group stays for the others.
// Groups no input uses are dropped; each group's inputs are numbered 0, 1, 2
// ... in input order.
//
// All inputs: every input moves to the allocator's channel (its group copied
// from `current` when the allocator added none) at its own position, keeping
// its adopt flags where the box is undetermined; other groups are dropped.
// With `boards` K-Ryn boards the inputs are filled up to 4 x boards: the new
// ones take the next positions and the lowest ADC indexes below 4 x boards
// that no input has (256 inputs at most).
std::optional<velmora::ADC2Config> RebuildADC2(const velmora::ADC2Config& current, int input,
                                               const ADC2InputEdit& edit,
                                               const AnalogGroupSettings& group,
                                               std::optional<size_t> boards,
                                               const ADC2Allocate& allocate);

// The combined view of all inputs: the groups that an input uses (in group
// order) and the inputs; each value is the first one's, and marked differing
// when a later one has another. Without a used group the group values are
// zero (`grouped` false); without inputs the input values are the fresh
// descriptor's (`anyInput` false).
struct ADC2CombinedView {
  bool grouped = false;
  bool enableSampling = false;
  bool enableTransmit = false;
  bool enableLogging = false;
  uint16_t mod = 0;
  uint8_t wordSize = 0;
  uint8_t samplingChannel = 0;
  bool samplingDiffers = false;
  bool transmitDiffers = false;
  bool loggingDiffers = false;
  bool modDiffers = false;
  bool wordSizeDiffers = false;
  bool channelDiffers = false;

  bool anyInput = false;
  bool adoptScale = false;
  bool adoptOffset = false;
  float scale = 1.0f;
  int32_t offset = 0;
  uint32_t mode = 0;
  bool adoptScaleDiffers = false;
  bool adoptOffsetDiffers = false;
  bool scaleDiffers = false;
  bool offsetDiffers = false;
  bool modeDiffers = false;
};
ADC2CombinedView ViewAllADC2Inputs(const velmora::ADC2Config& config);

// The divider a group shows: its `mod`, and 1 for a `mod` of 0 from a node.
uint16_t ShownADC2Divider(uint16_t mod);
