/*
 * Checks the plan from which the expert dialog's tree is built: which items a set of config
 * records yields, in what order and depth, which are expanded and which is selected. Small
 * builders make the records, and Set collects them into a VelmoraConfig. PlanExpertTree combines
 * that set with the memory of the replaced tree and the custom channel numbers. Shown then turns
 * the plan into text lines, so that a whole tree can be compared at once. Input numbering and the
 * pending custom channel have tests of their own.
 */
#include "wx/expert/ExpertTreeRules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/VelmoraConfig.h"
#include "data/config/ADC2Config.h"
#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/KRynBoardConfig.h"
#include "data/config/OtherAxisCapability.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/PowerManagementSettings.h"
#include "data/config/RadioConfig.h"
#include "data/config/SingleAxisCapability.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/StatusConfig.h"
#include "data/config/TripleAxisConfig.h"

namespace velmora::expert_tree_rules_test {

using Lines = std::vector<std::string>;

// The plan as the tree shows it: two blanks per level, "[+]" on an expanded
// item with children, "*" on the selected one.
Lines Shown(const ExpertTreePlan& plan) {
  Lines lines;
  for (size_t i = 0; i < plan.items.size(); ++i) {
    const ExpertTreeItem& item = plan.items[i];
    size_t depth = 0;
    // Counts the steps up to the root, so an item directly below it has depth 0. The walk relies
    // on each chain of parents ending at kRoot.
    for (size_t p = item.parent; p != ExpertTreeItem::kRoot; p = plan.items[p].parent) ++depth;
    bool children = false;
    // Children are found by scanning the whole plan for items that name this index as parent,
    // since parents are referred to by index.
    for (const auto& other : plan.items) children = children || other.parent == i;
    std::string line(2 * depth, ' ');
    line += item.label.utf8_string();
    // An item without children never gets the mark, even if its expanded flag is set. The bare
    // "Custom Channels" lines therefore say nothing about that flag.
    if (children && item.expanded) line += " [+]";
    // Added after the expansion mark, so a group that is both reads "zuvoDAQ [+] *".
    if (plan.selected == i) line += " *";
    lines.push_back(line);
  }
  return lines;
}

// Takes the list by value so that its pointers can be moved into the set; an empty list gives a
// set without records.
VelmoraConfig Set(std::vector<std::shared_ptr<AbstractConfig>> records) {
  VelmoraConfig set;
  for (auto& record : records) set.AddConfig(std::move(record));
  return set;
}

// One record of the given type that carries several axis entries. The sensors of such a record
// come from its entries, so a single block can put several items into the tree.
std::shared_ptr<GenericSensorConfig> Block(ConfigType type,
                                           std::vector<std::shared_ptr<AxisConfig>> entries) {
  auto block = std::make_shared<GenericSensorConfig>(type);
  block->axisConfigs = std::move(entries);
  return block;
}

// Bit n of the mask stands for channel n + 1: 0x02 gives "Channel 2", and 0x03 gives channels 1
// and 2.
std::shared_ptr<AxisConfig> Single(uint8_t sensorID, uint8_t instanceMask) {
  auto entry = std::make_shared<SingleAxisConfig>(sensorID, 1, 0);
  entry->instanceMask = instanceMask;
  return entry;
}

// The same mask, but as a capability. A settings entry with 0x03 beside a capability with 0x06
// shares bit 1, and the tree must still list channel 2 only once, between 1 and 3.
std::shared_ptr<AxisConfig> SingleCapability(uint8_t sensorID, uint8_t instanceMask) {
  auto entry = std::make_shared<SingleAxisCapability>(sensorID, 1, 0);
  entry->instanceMask = instanceMask;
  return entry;
}

// The positions are stored in the given order, repeats included, so a test can check that the
// input numbers do not depend on that order.
std::shared_ptr<KrynBoardConfig> Boards(std::vector<uint8_t> positions) {
  auto record = std::make_shared<KrynBoardConfig>();
  for (uint8_t position : positions) {
    IndustrialBoardNonDiff board;
    board.stackPosition = position;
    record->nonDiffBoard.push_back(board);
  }
  return record;
}

// Only the ADC index is set on each input; the number shown in the tree comes from the rank of
// that index, not from the place in the list.
std::shared_ptr<ADC2Config> AnalogInputs(std::vector<uint8_t> indices) {
  auto record = std::make_shared<ADC2Config>();
  for (uint8_t index : indices) {
    ADCInputDescriptor input;
    input.inputADCIndex = index;
    record->inputs.push_back(input);
  }
  return record;
}

// Power-management items of the kinds (0 unipolar, 1 bipolar, 2 charging)
// with their instances, as settings and as capabilities.
std::shared_ptr<AxisConfig> PowerSettings(std::vector<std::pair<int, uint8_t>> items) {
  auto settings = std::make_shared<PowerManagementSettings>();
  for (const auto& [kind, instance] : items) {
    // Stays null for a kind other than 0, 1 or 2, and the instance is written through it below, so
    // callers must keep to these three.
    std::shared_ptr<PowerManagementConfig> item;
    if (kind == 0) item = std::make_shared<PowerManagementConfigUniPolar>();
    if (kind == 1) item = std::make_shared<PowerManagementConfigBiPolar>();
    if (kind == 2) item = std::make_shared<PowerManagementConfigCharging>();
    item->instance = instance;
    settings->powerConfigs.push_back(item);
  }
  // Sensor id 0 marks the entry as power management; ids 2 and 3 in the tests below give GNSS and
  // the scheduler.
  auto entry = std::make_shared<OtherAxisConfig>(0, 1, 0);
  entry->specificSensorSettings = settings;
  return entry;
}

// Mirrors PowerSettings with the capability classes, so that a test can put both kinds of entry
// into one block and see them merged.
std::shared_ptr<AxisConfig> PowerCapabilities(std::vector<std::pair<int, uint8_t>> items) {
  auto capabilities = std::make_shared<PowerManagementCapabilities>();
  for (const auto& [kind, instance] : items) {
    std::shared_ptr<PowerManagementCapability> item;
    if (kind == 0) item = std::make_shared<PowerManagementCapabilityUniPolar>();
    if (kind == 1) item = std::make_shared<PowerManagementCapabilityBiPolar>();
    if (kind == 2) item = std::make_shared<PowerManagementCapabilityCharging>();
    item->instance = instance;
    capabilities->powerCapabilities.push_back(item);
  }
  auto entry = std::make_shared<OtherAxisCapability>(0, 1, 0);
  entry->specificSensorSettings = capabilities;
  return entry;
}

// The parent and the group differ only for deeper items: "Instance 2" has the parent "Unipolar"
// and the group "Power Management". The expansion memory stays empty, so the plan uses its
// defaults.
ExpertTreeMemory Selected(const char* label, const char* parent = "", const char* group = "") {
  ExpertTreeMemory memory;
  memory.label = label;
  memory.parentLabel = parent;
  memory.groupLabel = group;
  return memory;
}

// Each row gives a set, the remembered selection and the custom channels. Bipolar instances 0, 1
// and 2 show as PH1, PH2 and USR, other instances by number, and the unipolar instance 0 adds no
// child. Labels such as "Channel 2" or "Instance 2" occur under several parents, so a selection is
// found again only together with its place.
TEST(ExpertTreeRules, ItemsOfTheSetWithTheirSelection) {
  const struct {
    const char* name;
    VelmoraConfig set;
    ExpertTreeMemory memory;
    std::vector<uint32_t> custom;
    Lines shown;
    // True when the plan had to choose an item itself, because none was remembered or the
    // remembered one is gone. It stays false for the empty tree, where there is nothing to choose.
    bool selectionChanged;
  } cases[] = {
      {"nothing the tree lists: the root only", Set({}), {}, {}, {}, false},
      {"an accelerometer record alone: the first sensor chosen",
       Set({std::make_shared<AccelConfig>()}),
       {},
       {},
       {"Sensors [+]", "  Accelerometer *", "Custom Channels"},
       true},
      {"the same set again keeps the selection and says nothing",
       Set({std::make_shared<AccelConfig>()}),
       Selected("Accelerometer", "Sensors", "Sensors"),
       {},
       {"Sensors [+]", "  Accelerometer *", "Custom Channels"},
       false},
      {"a lost label: the first sensor, announced",
       Set({std::make_shared<AccelConfig>(), std::make_shared<GlobalSamplingConfig>()}),
       Selected("Compass", "Sensors", "Sensors"),
       {},
       {"Global *", "Sensors [+]", "  Accelerometer", "Custom Channels"},
       true},
      {"sensors in table order from records and axis entries",
       Set({std::make_shared<CompassConfig>(), std::make_shared<RadioConfig>(),
            Block(ConfigType::TripleAxisConfig, {std::make_shared<TripleAxisConfig>(3, 1, 0),
                                                 std::make_shared<TripleAxisConfig>(9, 1, 0)}),
            Block(ConfigType::SingleAxisConfig, {Single(5, 0), Single(3, 0)})}),
       Selected("Temperature", "Sensors", "Sensors"),
       {1, 4},
       {"Radio", "Sensors [+]", "  Compass", "  Gyroscope", "  Barometer",
        "  Accelerometer (High G)", "  Temperature *", "Custom Channels [+]", "  Channel 1",
        "  Channel 4"},
       false},
      {"a board record beside analog inputs: the board's inputs, then the supply",
       Set({Boards({1}), AnalogInputs({5})}),
       Selected("IEPE Voltage"),
       {},
       {"Analog Inputs (All) [+]", "  Input 1", "  Input 2", "  Input 3", "  Input 4",
        "IEPE Voltage *", "Custom Channels"},
       false},
      {"boards at positions 1 and 3 keep their numbers",
       Set({Boards({3, 1})}),
       Selected("Input 10", "Analog Inputs (All)", "Analog Inputs (All)"),
       {},
       {"Analog Inputs (All) [+]", "  Input 1", "  Input 2", "  Input 3", "  Input 4", "  Input 9",
        "  Input 10 *", "  Input 11", "  Input 12", "IEPE Voltage", "Custom Channels"},
       false},
      {"analog inputs numbered by ADC index, the group collapsed at first",
       Set({AnalogInputs({5, 2, 9})}),
       {},
       {},
       {"Analog Inputs (All) *", "  Input 1", "  Input 2", "  Input 3", "Custom Channels"},
       true},
      {"an analog input is found again only under its group",
       Set({AnalogInputs({5, 2}), Block(ConfigType::SingleAxisConfig, {Single(2, 0x02)})}),
       Selected("Input 2", "Analog Inputs (All)", "Analog Inputs (All)"),
       {},
       {"Analog Inputs (All)", "  Input 1", "  Input 2 *", "zuvoDAQ [+]", "  Channel 2",
        "Custom Channels"},
       false},
      {"zuvoDAQ channels of settings and capabilities, once each",
       Set({Block(ConfigType::SingleAxisConfig, {Single(2, 0x03), SingleCapability(2, 0x06)})}),
       {},
       {},
       {"zuvoDAQ [+] *", "  Channel 1", "  Channel 2", "  Channel 3", "Custom Channels"},
       true},
      {"a custom channel 2 is not the zuvoDAQ channel 2",
       Set({Block(ConfigType::SingleAxisConfig, {Single(2, 0x02)})}),
       Selected("Channel 2", "Custom Channels", "Custom Channels"),
       {2},
       {"zuvoDAQ [+]", "  Channel 2", "Custom Channels [+]", "  Channel 2 *"},
       false},
      {"and the zuvoDAQ channel 2 is not the custom channel 2",
       Set({Block(ConfigType::SingleAxisConfig, {Single(2, 0x02)})}),
       Selected("Channel 2", "zuvoDAQ", "zuvoDAQ"),
       {2},
       {"zuvoDAQ [+]", "  Channel 2 *", "Custom Channels [+]", "  Channel 2"},
       false},
      {"power kinds from settings and capabilities, kinds collapsed at first",
       Set({Block(ConfigType::OtherAxisConfig,
                  {PowerSettings({{1, 0}, {1, 1}, {0, 0}}), PowerCapabilities({{1, 2}, {2, 3}})}),
            std::make_shared<StatusConfig>()}),
       Selected("Status"),
       {},
       {"Power Management [+]", "  Unipolar", "  Bipolar", "    PH1", "    PH2", "    USR",
        "  Charging", "    Instance 3", "Status *", "Custom Channels"},
       false},
      {"a power instance under the kind it was under",
       Set({Block(ConfigType::OtherAxisConfig, {PowerSettings({{0, 1}, {0, 2}, {2, 1}, {2, 2}})})}),
       Selected("Instance 2", "Unipolar", "Power Management"),
       {},
       {"Power Management [+]", "  Unipolar", "    Instance 1", "    Instance 2 *", "  Charging",
        "    Instance 1", "    Instance 2", "Custom Channels"},
       false},
      {"power descriptors without settings give the bare group",
       Set({Block(ConfigType::OtherAxisConfig, {std::make_shared<OtherAxisConfig>(0, 1, 0)})}),
       {},
       {},
       {"Power Management *", "Custom Channels"},
       true},
      {"GNSS and scheduler from their descriptors",
       Set({Block(ConfigType::OtherAxisConfig, {std::make_shared<OtherAxisConfig>(3, 1, 0),
                                                std::make_shared<OtherAxisConfig>(2, 1, 0)})}),
       Selected("Scheduler"),
       {},
       {"GNSS", "Scheduler *", "Custom Channels"},
       false},
  };
  for (const auto& c : cases) {
    const ExpertTreePlan plan = PlanExpertTree(c.set, c.memory, c.custom);
    EXPECT_EQ(Shown(plan), c.shown) << c.name;
    EXPECT_EQ(plan.selectionChanged, c.selectionChanged) << c.name;
  }
}

// An empty memory gives the defaults: sensors, power management and custom channels open, inputs
// numbered by ADC index and the power kinds closed. A remembered state overrides the default in
// either direction.
TEST(ExpertTreeRules, ExpansionFollowsWhatTheReplacedTreeShowed) {
  const VelmoraConfig set =
      Set({std::make_shared<AccelConfig>(), AnalogInputs({1}),
           Block(ConfigType::OtherAxisConfig, {PowerSettings({{0, 1}, {0, 2}})})});
  const ExpertTreePlan first = PlanExpertTree(set, {}, {7});
  EXPECT_EQ(Shown(first),
            (Lines{"Sensors [+]", "  Accelerometer *", "Analog Inputs (All)", "  Input 1",
                   "Power Management [+]", "  Unipolar", "    Instance 1", "    Instance 2",
                   "Custom Channels [+]", "  Channel 7"}));

  ExpertTreeMemory memory = Selected("Accelerometer", "Sensors", "Sensors");
  // Each flag is the opposite of the default seen in the first plan, so a group that ignored its
  // memory would show up in the comparison.
  memory.expanded = {{"Sensors", false},
                     {"Analog Inputs (All)", true},
                     {"Power Management", false},
                     {"Unipolar", true},
                     {"Custom Channels", false}};
  // The selected accelerometer keeps its selection although its group is closed; being selected
  // does not open the group.
  EXPECT_EQ(Shown(PlanExpertTree(set, memory, {7})),
            (Lines{"Sensors", "  Accelerometer *", "Analog Inputs (All) [+]", "  Input 1",
                   "Power Management", "  Unipolar [+]", "    Instance 1", "    Instance 2",
                   "Custom Channels", "  Channel 7"}));

  // A board group opens unless it was closed.
  const VelmoraConfig boards = Set({Boards({2})});
  // The set holds boards only, so the analog group is the first item. Unlike the group numbered by
  // ADC index, it starts open.
  EXPECT_TRUE(PlanExpertTree(boards, {}, {}).items[0].expanded);
  ExpertTreeMemory closed;
  closed.expanded = {{"Analog Inputs (All)", false}};
  EXPECT_FALSE(PlanExpertTree(boards, closed, {}).items[0].expanded);
}

// A board at position p owns the inputs 4(p - 1) + 1 to 4p, so position 3 gives 9 to 12 and
// position 31 gives 121 to 124. The numbers come out ascending whatever the order of the boards,
// and positions from 32 on give none in the rows here.
TEST(ExpertTreeRules, AnalogInputNumbersOfBoardsAndADCInputs) {
  const struct {
    std::vector<uint8_t> positions;
    std::vector<unsigned> numbers;
  } boards[] = {
      {{}, {}},
      {{1, 3}, {1, 2, 3, 4, 9, 10, 11, 12}},
      {{3, 1}, {1, 2, 3, 4, 9, 10, 11, 12}},
      // Position 0 has no inputs, a repeat takes none of its own.
      {{0, 31, 31}, {121, 122, 123, 124}},
      {{2, 2, 0}, {5, 6, 7, 8}},
      {{32, 255}, {}},
  };
  for (const auto& c : boards) {
    // The printed positions identify the row in a failure, as the rows carry no names.
    EXPECT_EQ(KrynInputNumbers(c.positions), c.numbers) << testing::PrintToString(c.positions);
  }

  const struct {
    std::vector<uint8_t> indices;
    // Maps the shown input number to the ADC index behind it. The indices are ranked in ascending
    // order and numbered from 1, so {5, 2, 9} gives 1 for index 2, 2 for index 5 and 3 for index
    // 9.
    std::map<int, int> inputs;
  } adc[] = {
      {{5, 2, 9}, {{1, 2}, {2, 5}, {3, 9}}},
      // A second input on an index gets no number; index 255 is past the walk.
      {{4, 4, 0}, {{1, 0}, {2, 4}}},
      {{255, 254}, {{1, 254}}},
  };
  for (const auto& c : adc) {
    const ExpertTreePlan plan = PlanExpertTree(Set({AnalogInputs(c.indices)}), {}, {});
    // Has to be an assertion, because the next line dereferences the map and must not run without
    // one.
    ASSERT_TRUE(plan.analogInputs) << testing::PrintToString(c.indices);
    EXPECT_EQ(*plan.analogInputs, c.inputs) << testing::PrintToString(c.indices);
  }
  // The board record decides: no map of the second-generation inputs then.
  EXPECT_FALSE(PlanExpertTree(Set({Boards({1}), AnalogInputs({5})}), {}, {}).analogInputs);
  // A set without analog inputs has no map at all, which differs from having an empty one.
  EXPECT_FALSE(PlanExpertTree(Set({std::make_shared<AccelConfig>()}), {}, {}).analogInputs);
}

// TakePending receives the label by reference and clears it only when it uses it. A pending label
// thus survives while another item is selected and is used up once it has been taken.
TEST(ExpertTreeRules, APendingCustomChannelReplacesACustomChannelSelectionOnly) {
  wxString pending = "Channel 9";
  ExpertTreeMemory zuvo = Selected("Channel 2", "zuvoDAQ", "zuvoDAQ");
  // The selected label is also a "Channel 2", but its group is zuvoDAQ, so both the selection and
  // the pending label must stay untouched.
  zuvo.TakePending(pending);
  EXPECT_EQ(zuvo.label, "Channel 2");
  EXPECT_EQ(pending, "Channel 9");

  ExpertTreeMemory custom = Selected("Channel 2", "Custom Channels", "Custom Channels");
  // Only the label is replaced. The remembered parent and group remain "Custom Channels", which is
  // what lets the plan below find "Channel 9".
  custom.TakePending(pending);
  EXPECT_EQ(custom.label, "Channel 9");
  EXPECT_TRUE(pending.empty());
  const ExpertTreePlan plan =
      PlanExpertTree(Set({std::make_shared<AccelConfig>()}), custom, {2, 9});
  EXPECT_EQ(Shown(plan), (Lines{"Sensors [+]", "  Accelerometer", "Custom Channels [+]",
                                "  Channel 2", "  Channel 9 *"}));
  // The taken label exists among the channels 2 and 9, so it counts as a selection found again,
  // not as one chosen by the plan.
  EXPECT_FALSE(plan.selectionChanged);

  // An empty pending label means that nothing waits, so it must not wipe the remembered channel.
  wxString none;
  ExpertTreeMemory unchanged = Selected("Channel 2", "Custom Channels", "Custom Channels");
  unchanged.TakePending(none);
  EXPECT_EQ(unchanged.label, "Channel 2");
}

}  // namespace velmora::expert_tree_rules_test
