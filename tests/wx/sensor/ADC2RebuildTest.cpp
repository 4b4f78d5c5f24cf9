/*
 * Checks how an edit of the analog input settings turns one ADC2 record, with its channel groups
 * and the inputs assigned to them, into a new one. The tests build a record with the small
 * helpers, put it into a Node and pass the record and the Node's allocator to RebuildADC2, then
 * compare the result, often as a Layout string. The input argument counts from 1, so input n has
 * ADC index n - 1, and 0 stands for all inputs. An empty result means that the rebuild failed. The
 * last two tests need no Node: they cover the combined view of all inputs and the divider as
 * shown.
 */
#include "wx/sensor/ADC2Rebuild.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "data/VelmoraConfig.h"
#include "data/config/ADC2Config.h"
#include "wx/sensor/SensorChannelRules.h"

namespace velmora::adc2_rebuild_test {

// Groups made here differ only in channel, mod and logging, so a test that expects a difference
// knows which setting causes it.
ADCGroupDescriptor Group(uint8_t channel, uint16_t mod, bool logging = false) {
  ADCGroupDescriptor group;
  group.samplingChannel = channel;
  group.mod = mod;
  group.enableSampling = true;
  group.enableTransmit = true;
  group.enableLogging = logging;
  group.wordSize = 16;
  return group;
}

// The default scale 1 and offset 0 are also what a rebuild gives a fresh input. Mode and the adopt
// flags keep the type's defaults unless a test sets them.
ADCInputDescriptor Input(uint8_t channel, uint8_t position, uint8_t index, float scale = 1.0f,
                         int32_t offset = 0) {
  ADCInputDescriptor input;
  input.samplingChannel = channel;
  input.channelPosition = position;
  input.inputADCIndex = index;
  input.scale = scale;
  input.offset = offset;
  return input;
}

ADC2Config Record(const std::vector<ADCGroupDescriptor>& groups,
                  const std::vector<ADCInputDescriptor>& inputs) {
  ADC2Config config;
  config.groups = groups;
  config.inputs = inputs;
  return config;
}

// What is not set here keeps the type's defaults. Rows that expect an existing group to be found,
// such as Settings(4) finding Group(2, 4), depend on those defaults agreeing with what Group sets.
AnalogGroupSettings Settings(uint16_t mod, bool logging = false) {
  AnalogGroupSettings settings;
  settings.mod = mod;
  settings.enableLogging = logging;
  return settings;
}

// The groups as "channel/mod" and the inputs as "index@channel:position",
// each in record order.
std::string Layout(const ADC2Config& config) {
  // The unsigned{} casts are needed because a uint8_t would be streamed as a character. Group(1,
  // 1) with Input(1, 0, 0) gives "g1/1 | 0@1:0".
  std::ostringstream text;
  for (const auto& group : config.groups)
    text << "g" << unsigned{group.samplingChannel} << "/" << group.mod << " ";
  text << "|";
  for (const auto& input : config.inputs)
    text << " " << unsigned{input.inputADCIndex} << "@" << unsigned{input.samplingChannel} << ":"
         << unsigned{input.channelPosition};
  return text.str();
}

// A node whose current and received sets hold the record; the allocator is
// the dialogs' own over those sets.
struct Node {
  VelmoraConfig current;
  VelmoraConfig received;
  int allocations = 0;

  // Each set gets its own copy of the record, so the two do not share one object.
  explicit Node(const ADC2Config& record) {
    current.AddConfig(std::make_shared<ADC2Config>(record));
    received.AddConfig(std::make_shared<ADC2Config>(record));
  }

  // The returned function captures this and reads both sets, so the Node must outlive it and stay
  // in place. The count lets a test check how often a rebuild asks for a channel.
  ADC2Allocate Allocator() {
    return [this](ADC2Config& target, const AnalogGroupSettings& settings) {
      ++allocations;
      return AllocateADC2Channel(current, received, target, settings).channel;
    };
  }

  const ADC2Config& Record() const { return current.GetADC2Config(); }
};

// Input 2 is index 1. Moved to mod 4 it joins channel 2, and positions are given anew in record
// order: index 1 comes before index 2 in the record, so it gets position 0 and index 2 shifts to
// 1. Moving input 3 leaves channel 2 without inputs, so that group is dropped. A new group stands
// in front of the others, and a new input is appended at the end, input 6 as index 5.
TEST(ADC2Rebuild, OneInputMovesRenumbersAndDrops) {
  // Channel 1 (mod 1) carries inputs 0 and 1, channel 2 (mod 4) input 2.
  const auto shared =
      Record({Group(1, 1), Group(2, 4)}, {Input(1, 0, 0), Input(1, 1, 1), Input(2, 0, 2)});
  struct Row {
    const char* name;
    int input;
    uint16_t mod;
    std::string layout;
  };
  const std::vector<Row> rows{
      {"same settings", 2, 1, "g1/1 g2/4 | 0@1:0 1@1:1 2@2:0"},
      {"to a matching group", 2, 4, "g1/1 g2/4 | 0@1:0 1@2:0 2@2:1"},
      {"to a new channel", 2, 2, "g3/2 g1/1 g2/4 | 0@1:0 1@3:0 2@2:0"},
      {"the only input leaves its group", 3, 1, "g1/1 | 0@1:0 1@1:1 2@1:2"},
      {"a new input on a matching group", 6, 4, "g1/1 g2/4 | 0@1:0 1@1:1 2@2:0 5@2:1"},
      {"a new input on a new channel", 6, 3, "g3/3 g1/1 g2/4 | 0@1:0 1@1:1 2@2:0 5@3:0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A Node for each row keeps one rebuild from influencing the next.
    Node node(shared);
    const auto rebuilt = RebuildADC2(node.Record(), row.input, {}, Settings(row.mod), std::nullopt,
                                     node.Allocator());
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(Layout(*rebuilt), row.layout);
  }
}

// A checked box sets the adopt flag and takes the entered value; an unchecked one clears the flag
// and keeps the recorded value. An undetermined box leaves the flag as it was, here false, so the
// recorded 3.5 and 40 stay. The mode is taken in every row, whatever the boxes say.
TEST(ADC2Rebuild, OneInputTakesEnteredValuesWhereItsBoxAsks) {
  const auto record = Record({Group(1, 1)}, {Input(1, 0, 0, 2.5f, 30), Input(1, 1, 1, 3.5f, 40)});
  struct Row {
    AdoptBox scaleBox, offsetBox;
    bool adoptScale, adoptOffset;
    float scale;
    int32_t offset;
  };
  const std::vector<Row> rows{
      {AdoptBox::Checked, AdoptBox::Checked, true, true, 0.5f, -7},
      {AdoptBox::Unchecked, AdoptBox::Checked, false, true, 3.5f, -7},
      {AdoptBox::Checked, AdoptBox::Unchecked, true, false, 0.5f, 40},
      {AdoptBox::Undetermined, AdoptBox::Undetermined, false, false, 3.5f, 40},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message()
                 << static_cast<int>(row.scaleBox) << static_cast<int>(row.offsetBox));
    Node node(record);
    const ADC2InputEdit edit{2, row.scaleBox, 0.5f, row.offsetBox, -7};
    const auto rebuilt =
        RebuildADC2(node.Record(), 2, edit, Settings(1), std::nullopt, node.Allocator());
    ASSERT_TRUE(rebuilt);
    ASSERT_EQ(rebuilt->inputs.size(), 2u);
    // The neighbour on the same channel must come through unchanged, although its group is shared
    // with the edited input.
    const auto& other = rebuilt->inputs[0];
    EXPECT_EQ(other.mode, 0u);
    EXPECT_EQ(other.scale, 2.5f);
    EXPECT_EQ(other.offset, 30);
    const auto& edited = rebuilt->inputs[1];
    EXPECT_EQ(edited.mode, 2u);
    EXPECT_EQ(edited.adoptScale, row.adoptScale);
    EXPECT_EQ(edited.adoptOffset, row.adoptOffset);
    EXPECT_EQ(edited.scale, row.scale);
    EXPECT_EQ(edited.offset, row.offset);
  }
  // A new input without its boxes gets the fresh scale and offset.
  Node node(record);
  // Input 4 is index 3 while the record holds only 0 and 1: the gap at index 2 is not filled, and
  // the new input is the third entry. There is no recorded value to keep, so the entered 0.5 and
  // -7 give way to 1 and 0.
  const ADC2InputEdit edit{1, AdoptBox::Undetermined, 0.5f, AdoptBox::Unchecked, -7};
  const auto added =
      RebuildADC2(node.Record(), 4, edit, Settings(1), std::nullopt, node.Allocator());
  ASSERT_TRUE(added);
  ASSERT_EQ(added->inputs.size(), 3u);
  EXPECT_EQ(added->inputs[2].inputADCIndex, 3u);
  EXPECT_EQ(added->inputs[2].scale, 1.0f);
  EXPECT_EQ(added->inputs[2].offset, 0);
  EXPECT_EQ(added->inputs[2].mode, 1u);
}

TEST(ADC2Rebuild, NoFreeChannelGivesNothing) {
  const auto record = Record({Group(1, 1)}, {Input(1, 0, 0)});
  // -1 is the allocator's sign that no channel is free; the rebuild must pass this on as an empty
  // result.
  const ADC2Allocate none = [](ADC2Config&, const AnalogGroupSettings&) { return -1; };
  for (int input : {0, 1, 2}) {
    SCOPED_TRACE(input);
    // All inputs, input 1 at another rate and the new input 2 each ask for a channel.
    const auto rebuilt = RebuildADC2(record, input, {}, Settings(input == 1 ? 2 : 1), 2, none);
    EXPECT_FALSE(rebuilt);
  }
  // Input 257 would be index 256, one past the largest uint8_t. The result is empty here too.
  EXPECT_FALSE(RebuildADC2(record, 257, {}, Settings(1), std::nullopt, none));
}

// A board has four inputs, so two boards ask for eight in total. In the sparse row the recorded 5,
// 2 and 9 keep their order and take positions 0 to 2; five more are needed and take 0, 1, 3, 4 and
// 6, so 7 stays unused. Without a board count nothing is added, and a count below the existing
// inputs removes none.
TEST(ADC2Rebuild, AllInputsShareOneChannelAndFillTheBoards) {
  struct Row {
    const char* name;
    ADC2Config record;
    uint16_t mod;
    std::optional<size_t> boards;
    std::string layout;
  };
  const std::vector<Row> rows{
      {"two boards, three inputs",
       Record({Group(1, 1)}, {Input(1, 0, 0), Input(1, 1, 1), Input(1, 2, 2)}), 1, 2,
       "g1/1 | 0@1:0 1@1:1 2@1:2 3@1:3 4@1:4 5@1:5 6@1:6 7@1:7"},
      // New inputs take the free indexes below 8, never an existing one.
      {"sparse indexes",
       Record({Group(1, 1), Group(2, 4)}, {Input(1, 0, 5), Input(2, 0, 2), Input(1, 1, 9)}), 4, 2,
       "g2/4 | 5@2:0 2@2:1 9@2:2 0@2:3 1@2:4 3@2:5 4@2:6 6@2:7"},
      {"a new channel, other groups dropped",
       Record({Group(1, 1), Group(2, 4)}, {Input(1, 0, 0), Input(2, 0, 1)}), 8, std::nullopt,
       "g3/8 | 0@3:0 1@3:1"},
      {"full boards", Record({Group(1, 1)}, {Input(1, 0, 0), Input(1, 1, 1)}), 1, 0,
       "g1/1 | 0@1:0 1@1:1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Node node(row.record);
    const auto rebuilt =
        RebuildADC2(node.Record(), 0, {}, Settings(row.mod), row.boards, node.Allocator());
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(Layout(*rebuilt), row.layout);
    // All inputs share one channel, so it is requested once per rebuild and not once per input.
    EXPECT_EQ(node.allocations, 1);
  }
}

// With an undetermined box each input follows its own flag: the first adopts and takes 0.25, the
// second does not and keeps 3, and an added one starts at 1 without the flag. Unchecking clears
// the first input's flag, and it keeps its recorded 2.
TEST(ADC2Rebuild, AllInputsKeepTheirFlagsUnderAnUndeterminedBox) {
  auto adopting = Input(1, 0, 0, 2.0f, 5);
  adopting.adoptScale = true;
  adopting.adoptOffset = true;
  const auto record = Record({Group(1, 1)}, {adopting, Input(1, 1, 1, 3.0f, 6)});
  struct Row {
    AdoptBox box;
    std::vector<bool> adopt;    // both inputs, then the added one
    std::vector<float> scales;  // likewise
  };
  const std::vector<Row> rows{
      {AdoptBox::Undetermined, {true, false, false}, {0.25f, 3.0f, 1.0f}},
      {AdoptBox::Checked, {true, true, true}, {0.25f, 0.25f, 0.25f}},
      {AdoptBox::Unchecked, {false, false, false}, {2.0f, 3.0f, 1.0f}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.box));
    Node node(record);
    // Both boxes get the same state, so one adopt list serves for the scale and the offset flags.
    const ADC2InputEdit edit{1, row.box, 0.25f, row.box, 9};
    const auto rebuilt = RebuildADC2(node.Record(), 0, edit, Settings(1), 1, node.Allocator());
    ASSERT_TRUE(rebuilt);
    // One board makes four inputs: the two recorded ones and two added.
    ASSERT_EQ(rebuilt->inputs.size(), 4u);
    // The rows list three values, so the loop ends at the first added input.
    for (size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const auto& input = rebuilt->inputs[i];
      EXPECT_EQ(input.mode, 1u);
      EXPECT_EQ(input.adoptScale, row.adopt[i]);
      EXPECT_EQ(input.adoptOffset, row.adopt[i]);
      EXPECT_EQ(input.scale, row.scales[i]);
    }
  }
}

// A setting counts as differing only between groups that carry inputs, which is why the unused
// group with mod 4 raises no flag.
TEST(ADC2Rebuild, CombinedViewMarksWhatDiffers) {
  auto logging = Group(3, 2, true);
  auto scaled = Input(1, 1, 1, 2.0f);
  scaled.mode = 1;
  scaled.adoptScale = true;
  struct Row {
    const char* name;
    ADC2Config record;
    bool mod, logging, scale, mode, adoptScale;
  };
  const std::vector<Row> rows{
      {"same", Record({Group(1, 1)}, {Input(1, 0, 0), Input(1, 1, 1)}), false, false, false, false,
       false},
      {"an unused group counts not", Record({Group(1, 1), Group(2, 4)}, {Input(1, 0, 0)}), false,
       false, false, false, false},
      {"rates", Record({Group(1, 1), Group(2, 4)}, {Input(1, 0, 0), Input(2, 0, 1)}), true, false,
       false, false, false},
      {"logging", Record({Group(1, 2), logging}, {Input(1, 0, 0), Input(3, 0, 1)}), false, true,
       false, false, false},
      {"inputs", Record({Group(1, 1)}, {Input(1, 0, 0), scaled}), false, false, true, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto view = ViewAllADC2Inputs(row.record);
    EXPECT_TRUE(view.grouped);
    EXPECT_TRUE(view.anyInput);
    // In these rows the first input sits in the first group, and the view shows that group's mod
    // even when others differ.
    EXPECT_EQ(view.mod, row.record.groups[0].mod);
    EXPECT_EQ(view.modDiffers, row.mod);
    EXPECT_EQ(view.loggingDiffers, row.logging);
    EXPECT_FALSE(view.samplingDiffers || view.transmitDiffers || view.wordSizeDiffers);
    // This flag sums up the group settings: a difference in mod or logging is enough to set it,
    // while differing inputs on one channel are not.
    EXPECT_EQ(view.channelDiffers, row.mod || row.logging);
    EXPECT_EQ(view.scaleDiffers, row.scale);
    EXPECT_EQ(view.modeDiffers, row.mode);
    EXPECT_EQ(view.adoptScaleDiffers, row.adoptScale);
    EXPECT_FALSE(view.offsetDiffers || view.adoptOffsetDiffers);
  }
  // A group alone does not make a view: without inputs its mod 3 is ignored and the neutral values
  // remain, mod 0, scale 1 and offset 0.
  const auto empty = ViewAllADC2Inputs(Record({Group(1, 3)}, {}));
  EXPECT_FALSE(empty.grouped);
  EXPECT_FALSE(empty.anyInput);
  EXPECT_EQ(empty.mod, 0u);
  EXPECT_EQ(empty.scale, 1.0f);
  EXPECT_EQ(empty.offset, 0);
}

// Only 0 is replaced, a value that the view of a record without inputs reports as its mod; 1 and 7
// are shown as they are.
TEST(ADC2Rebuild, ADividerOfZeroShowsAsOne) {
  EXPECT_EQ(ShownADC2Divider(0), 1u);
  EXPECT_EQ(ShownADC2Divider(1), 1u);
  EXPECT_EQ(ShownADC2Divider(7), 7u);
}

}  // namespace velmora::adc2_rebuild_test
