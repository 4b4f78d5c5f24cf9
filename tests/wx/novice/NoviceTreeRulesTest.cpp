/*
 * Tests the rules behind the novice tree: which items a configuration gives, how a rebuilt tree
 * gets back its selection and open groups, and which page, title, requests and page call belong to
 * a label. Small builders make configurations from sensor numbers, instances and board positions,
 * and Outline flattens the built tree so that one comparison covers labels, nesting, order and
 * bold marks. Items goes the other way and makes trees from lines, so placement is tested without
 * a configuration. The cases sit in tables, and a trace names the failing row.
 */
#include "wx/novice/NoviceTreeRules.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/VelmoraConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/KRynBoardConfig.h"
#include "data/config/OtherAxisCapability.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/RTCConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/SingleAxisCapability.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/StatusConfig.h"
#include "data/config/TripleAxisConfig.h"

namespace velmora::novice_tree_rules_test {

using Lines = std::vector<std::string>;
constexpr auto kConfiguration = AxisConfigDescriptorType::Configuration;
constexpr auto kCapability = AxisConfigDescriptorType::Capability;

// Nothing here compares `type` with the entries, so the caller has to pair them, such as
// SingleAxisConfig with the results of Single().
std::shared_ptr<GenericSensorConfig> Block(ConfigType type,
                                           std::vector<std::shared_ptr<AxisConfig>> entries) {
  auto block = std::make_shared<GenericSensorConfig>(type);
  block->axisConfigs = std::move(entries);
  return block;
}

// Leaves the descriptor type as the constructor sets it, whereas Single() and Other() set theirs
// explicitly.
std::shared_ptr<AxisConfig> Triple(uint8_t sensor) {
  return std::make_shared<TripleAxisConfig>(sensor, 1, 0);
}

// A single-axis descriptor of instance `instance` (1 to 8).
std::shared_ptr<AxisConfig> Single(uint8_t sensor, unsigned instance = 1,
                                   AxisConfigDescriptorType kind = kConfiguration) {
  // One bit per instance: instance 3 gives 1 << 2 = 4. Instance 0 would shift by a huge count, and
  // instance 9 would be cut to an empty mask, hence the range 1 to 8.
  const auto mask = static_cast<uint8_t>(1u << (instance - 1));
  if (kind == kCapability) {
    // A capability is a class of its own as well as a descriptor type, so both have to be chosen
    // together.
    auto entry = std::make_shared<SingleAxisCapability>(sensor, 1, 0);
    entry->descriptorType = kind;
    entry->instanceMask = mask;
    return entry;
  }
  auto entry = std::make_shared<SingleAxisConfig>(sensor, 1, 0);
  entry->descriptorType = kind;
  entry->instanceMask = mask;
  return entry;
}

std::shared_ptr<AxisConfig> Other(uint8_t sensor, AxisConfigDescriptorType kind = kConfiguration) {
  // Held by the base type so that the two classes share the assignment of the descriptor type
  // below.
  std::shared_ptr<AxisConfig> entry;
  if (kind == kCapability) {
    entry = std::make_shared<OtherAxisCapability>(sensor, 1, 0);
  } else {
    entry = std::make_shared<OtherAxisConfig>(sensor, 1, 0);
  }
  entry->descriptorType = kind;
  return entry;
}

// Adds one non-differential board per position and keeps order, repeats and zeros as given,
// because the cases below depend on unsorted, duplicate and zero positions.
std::shared_ptr<KrynBoardConfig> Boards(std::vector<uint8_t> positions) {
  auto boards = std::make_shared<KrynBoardConfig>();
  for (uint8_t position : positions) {
    IndustrialBoardNonDiff board;
    board.stackPosition = position;
    boards->nonDiffBoard.push_back(board);
  }
  return boards;
}

VelmoraConfig Set(std::vector<std::shared_ptr<AbstractConfig>> records) {
  VelmoraConfig set;
  // The records are moved out of the by-value parameter and added in the order given, so a case
  // can supply them in a different order from the expected tree.
  for (auto& record : records) set.AddConfig(std::move(record));
  return set;
}

// The tree as lines: a child indented by two blanks, a bold item marked "*".
Lines Outline(const std::vector<NoviceTreeItem>& items) {
  Lines lines;
  for (const auto& item : items) {
    lines.push_back((item.bold ? "*" : "") + item.label.utf8_string());
    // Goes two levels deep only; children of a child would not show up in the lines.
    for (const auto& child : item.children)
      lines.push_back("  " + std::string(child.bold ? "*" : "") + child.label.utf8_string());
  }
  return lines;
}

// Both ends are included, so Inputs(9, 12) gives four child lines, already indented the way
// Outline() prints them.
Lines Inputs(unsigned first, unsigned last) {
  Lines lines;
  for (unsigned n = first; n <= last; ++n) lines.push_back("  Input " + std::to_string(n));
  return lines;
}

// Concatenates the parts in order, which lets a case mix literal lines with the ranges from
// Inputs().
Lines Join(std::vector<Lines> parts) {
  Lines all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Each row builds a configuration, builds its tree with the given modified labels and compares the
// whole outline, so a surplus item fails as surely as a missing one.
TEST(NoviceTreeRules, ItemsFollowTheConfigurationInTableOrder) {
  using T = ConfigType;
  const struct {
    const char* what;
    // A function rather than a finished configuration, so that it is built inside the loop, under
    // the trace that names the case.
    std::function<VelmoraConfig()> config;
    std::set<wxString> modified;
    Lines outline;
  } cases[] = {
      {"empty", [] { return VelmoraConfig(); }, {}, {}},
      {"global and radio only",
       [] {
         // The radio record adds no item of its own: the outline has just the one Global line.
         return Set({std::make_shared<GlobalSamplingConfig>(), std::make_shared<RadioConfig>()});
       },
       {},
       {"Global"}},
      {"legacy accelerometer, compass and status, two marked",
       [] {
         // "Sensors" is among the modified labels too, yet its line gets no star; only the child
         // Compass and the childless Status are marked.
         return Set({std::make_shared<AccelConfig>(), std::make_shared<CompassConfig>(),
                     std::make_shared<StatusConfig>()});
       },
       {"Compass", "Sensors", "Status"},
       {"Sensors", "  Accelerometer", "  *Compass", "*Status"}},
      {"triple-axis sensors in table order",
       [] {
         // The entries come as 3, 9, 7, 5 but the items as 5, 7, 9, 3: accelerometer, compass,
         // gyroscope, high-g accelerometer. The order of the entries must not leak into the tree.
         return Set({Block(T::TripleAxisConfig, {Triple(3), Triple(9), Triple(7), Triple(5)})});
       },
       {},
       {"Sensors", "  Accelerometer", "  Compass", "  Gyroscope", "  Accelerometer (High G)"}},
      {"high-g accelerometer alone",
       [] { return Set({Block(T::TripleAxisConfig, {Triple(3)})}); },
       {},
       {"Sensors", "  Accelerometer (High G)"}},
      {"barometer only",
       [] { return Set({Block(T::SingleAxisConfig, {Single(3)})}); },
       {},
       {"Sensors", "  Barometer"}},
      {"temperature sensor 4",
       [] { return Set({Block(T::SingleAxisConfig, {Single(4)})}); },
       {},
       {"Sensors", "  Temperature"}},
      {"boards at 1 and 3",
       [] {
         // A board at position p brings inputs 4p - 3 to 4p, so 1 gives 1 to 4 and 3 gives 9 to
         // 12. The result is ascending although 3 is listed first, and inputs 5 to 8 stay out.
         return Set({Boards({3, 1})});
       },
       {"Input 2"},
       Join({{"Analog Inputs (All)", "  Input 1", "  *Input 2", "  Input 3", "  Input 4"},
             Inputs(9, 12),
             {"IEPE Voltage"}})},
      {"boards at 2, 2 and 0: the walk ends",
       [] {
         // The second board at 2 must not repeat inputs 5 to 8, and position 0 brings no inputs.
         return Set({Boards({2, 2, 0})});
       },
       {},
       Join({{"Analog Inputs (All)"}, Inputs(5, 8), {"IEPE Voltage"}})},
      {"board at 31",
       [] { return Set({Boards({31})}); },
       {},
       Join({{"Analog Inputs (All)"}, Inputs(121, 124), {"IEPE Voltage"}})},
      {"three channels with power management: excitation",
       [] {
         // The instances are listed as 3, 1, 2 and still have to appear as channels 1, 2, 3. With
         // three channels, the power management entry adds the excitation item.
         return Set({Block(T::SingleAxisConfig, {Single(2, 3), Single(2, 1), Single(2, 2)}),
                     Block(T::OtherAxisConfig, {Other(0)})});
       },
       {"Sensor Excitation"},
       {"zuvoDAQ", "  Channel 1", "  Channel 2", "  Channel 3", "  *Sensor Excitation"}},
      {"four channels with power management: none",
       [] {
         // Same power management entry as above, but the fourth channel takes the excitation item
         // away.
         return Set(
             {Block(T::SingleAxisConfig, {Single(2, 1), Single(2, 2), Single(2, 3), Single(2, 4)}),
              Block(T::OtherAxisConfig, {Other(0)})});
       },
       {},
       {"zuvoDAQ", "  Channel 1", "  Channel 2", "  Channel 3", "  Channel 4"}},
      {"channels as configuration and capability, power as capability",
       [] {
         // Four entries but three distinct channels: channel 2 is there as configuration and as
         // capability and must count once, or the excitation item would vanish as with four
         // channels. Power management counts as a capability here, unlike GNSS in the last case,
         // which gives no item that way.
         return Set(
             {Block(T::SingleAxisConfig, {Single(2, 1), Single(2, 2), Single(2, 2, kCapability),
                                          Single(2, 3, kCapability)}),
              Block(T::OtherAxisConfig, {Other(0, kCapability)})});
       },
       {},
       {"zuvoDAQ", "  Channel 1", "  Channel 2", "  Channel 3", "  Sensor Excitation"}},
      {"three channels without power management",
       [] {
         return Set({Block(T::SingleAxisConfig, {Single(2, 1), Single(2, 2), Single(2, 3)})});
       },
       {},
       {"zuvoDAQ", "  Channel 1", "  Channel 2", "  Channel 3"}},
      {"IMA, RTC, GNSS and status in that order",
       [] {
         // Status is supplied first and has to end up last.
         return Set({std::make_shared<StatusConfig>(), Block(T::OtherAxisConfig, {Other(2)}),
                     std::make_shared<RTCConfig>(), std::make_shared<IMAConfig>()});
       },
       {},
       {"IMA", "RTC", "GNSS", "Status"}},
      {"GNSS as capability only: no item",
       [] { return Set({Block(T::OtherAxisConfig, {Other(2, kCapability)})}); },
       {},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const VelmoraConfig config = c.config();
    // A copy, because the case is const and the line below may append to the expected outline.
    Lines expected = c.outline;
    // The channel page's item ends the tree whenever the set has channels.
    if (!config.GetChannelMap().empty()) expected.push_back("Sampling Channels");
    EXPECT_EQ(Outline(novice_tree::Build(config, c.modified)), expected);
  }
}

TEST(NoviceTreeRules, SamplingChannelsItemComesWithChannels) {
  auto gyroscope = std::make_shared<TripleAxisConfig>(1, 1, 0);
  gyroscope->samplingChannel = 4;
  gyroscope->enableSampling = true;
  auto global = std::make_shared<GlobalSamplingConfig>();
  global->globalEnable = true;
  global->transmitEnable = true;
  const VelmoraConfig config = Set({global, Block(ConfigType::TripleAxisConfig, {gyroscope})});
  // Secures the premise: with an empty channel map the outline below could not show when the
  // channels item appears.
  ASSERT_FALSE(config.GetChannelMap().empty());
  // Never bold, even when named among the modified labels.
  EXPECT_EQ(Outline(novice_tree::Build(config, {"Sampling Channels", "Gyroscope"})),
            (Lines{"Global", "Sensors", "  *Gyroscope", "Sampling Channels"}));
}

// Reverses Outline() for plain lines: two leading blanks make a child of the last top-level item.
// A child line therefore can't come first, since back() needs a non-empty vector. Bold marks
// aren't parsed, so a "*" would stay in the label.
std::vector<NoviceTreeItem> Items(Lines outline) {
  std::vector<NoviceTreeItem> items;
  for (const auto& line : outline) {
    if (line.rfind("  ", 0) == 0) {
      items.back().children.push_back(NoviceTreeItem{line.substr(2), false, {}});
    } else {
      items.push_back(NoviceTreeItem{line, false, {}});
    }
  }
  return items;
}

// Place() gets a new tree and what was remembered of the old one, and answers with a selection and
// the groups to open. A group without a remembered state opens; only a stored false keeps it
// closed.
TEST(NoviceTreeRules, ARebuildRestoresTheSelectionAndTheGroups) {
  const Lines motion = {"Global", "Sensors", "  Accelerometer", "  Compass", "Status"};
  // Differs from `motion` by the missing Global. With nothing remembered, a leading Sensors group
  // passes the selection on to its first child, {0, 0}, while a leading Global is selected itself,
  // {0}.
  const Lines sensorsFirst = {"Sensors", "  Accelerometer", "  Compass", "Status"};
  const Lines zuvo = {"zuvoDAQ", "  Channel 1", "  Channel 2", "  Channel 3",
                      "  Sensor Excitation"};
  const Lines analog =
      Join({{"Analog Inputs (All)"}, Inputs(1, 4), Inputs(9, 12), {"IEPE Voltage"}});
  const struct {
    const char* what;
    Lines tree;
    // Holds the selected label, the label of its parent (empty for a top-level item) and the open
    // state by group. The parent matters: "Channel 2" with an empty parent is not found below
    // zuvoDAQ and falls back to the first item.
    NoviceTreeMemory memory;
    // A path of indices from the top: {1, 1} is the second child of the second item, here Compass
    // below Sensors. It is empty when the tree has no items.
    std::vector<size_t> selection;
    std::set<wxString> expanded;
  } cases[] = {
      {"nothing remembered: the first item", motion, {}, {0}, {"Sensors"}},
      {"a new node: the first child of a leading Sensors", sensorsFirst, {}, {0, 0}, {"Sensors"}},
      {"collapsed Sensors stays, Compass stays selected",
       motion,
       {"Compass", "Sensors", {{"Sensors", false}}},
       {1, 1},
       {}},
      {"a remembered label that is gone: the first item",
       motion,
       {"Gyroscope", "Sensors", {}},
       {0},
       {"Sensors"}},
      {"channel 2 below zuvoDAQ",
       zuvo,
       {"Channel 2", "zuvoDAQ", {{"zuvoDAQ", true}}},
       {0, 1},
       {"zuvoDAQ"}},
      {"a channel label from elsewhere is not a zuvoDAQ channel",
       zuvo,
       {"Channel 2", "", {}},
       {0},
       {"zuvoDAQ"}},
      {"excitation below zuvoDAQ", zuvo, {"Sensor Excitation", "zuvoDAQ", {}}, {0, 3}, {"zuvoDAQ"}},
      {"input 2 wherever it now is",
       analog,
       {"Input 2", "Analog Inputs (All)", {}},
       {0, 1},
       {"Analog Inputs (All)"}},
      {"a group's own item",
       analog,
       {"Analog Inputs (All)", "", {{"Analog Inputs (All)", false}}},
       {0},
       {}},
      {"an empty tree", {}, {"Global", "", {}}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const NoviceTreePlacement placement = novice_tree::Place(Items(c.tree), c.memory);
    EXPECT_EQ(placement.selection, c.selection);
    EXPECT_EQ(placement.expanded, c.expanded);
  }
}

// Labels that carry a number share the page of their group but get their own title, such as page 7
// for "Input 12". Labels without a page give index 0 and still get a title; "Inputs" must not pass
// for a numbered input.
TEST(NoviceTreeRules, LabelsGivePagesAndTitles) {
  const struct {
    const char* label;
    int page;
    const char* title;
  } cases[] = {
      {"Global", 1, "Global Settings"},
      {"Accelerometer", 2, "Accelerometer Settings"},
      {"Accelerometer (High G)", 2, "Accelerometer (High G) Settings"},
      {"Compass", 3, "Compass Settings"},
      {"Gyroscope", 4, "Gyroscope Settings"},
      {"Barometer", 5, "Barometer Settings"},
      {"Temperature", 6, "Temperature Settings"},
      {"Analog Inputs (All)", 7, "Combined Analog Input Settings"},
      {"Input 12", 7, "Analog Input 12 Settings"},
      {"IEPE Voltage", 8, "IEPE Voltage Settings"},
      {"IMA", 9, "IMA Settings"},
      {"RTC", 10, "RTC Settings"},
      {"GNSS", 11, "GNSS Settings"},
      {"Status", 12, "Status Settings"},
      {"Sampling Channels", 13, "Sampling Channels"},
      {"zuvoDAQ", 14, "zuvoDAQ Settings"},
      {"Channel 3", 14, "zuvoDAQ Channel 3 Settings"},
      {"Sensor Excitation", 15, "Sensor Excitation Settings"},
      {"Sensors", 0, "Sensors Settings"},
      {"Root", 0, "Root Settings"},
      {"Inputs", 0, "Inputs Settings"},
      {"Custom", 0, "Custom Settings"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(novice_tree::PageIndexForLabel(c.label, true), c.page);
    // With false as second argument, the index is 0 for every label in the table, even those that
    // have a page.
    EXPECT_EQ(novice_tree::PageIndexForLabel(c.label, false), 0);
    EXPECT_EQ(novice_tree::Title(c.label), c.title);
  }
}

// Requests() and Matches() are checked apart because they differ: zuvoDAQ requests single-axis and
// other-axis records but matches type 12 alone, while Sensor Excitation has the same requests and
// matches type 22 alone.
TEST(NoviceTreeRules, LabelsGiveRequestsAndTypes) {
  using T = ConfigType;
  const struct {
    const char* label;
    // The second value is the sensor number for the axis types and -1 for the others. Vectors are
    // compared, so the order of the requests counts too.
    std::vector<NoviceRequestEntry> requests;
    std::set<int> types;
  } cases[] = {
      {"Global", {{T::GlobalSamplingConfig, -1}, {T::RadioConfig, -1}}, {0, 1}},
      {"Sensors", {}, {}},
      {"Accelerometer",
       {{T::AccelConfig, -1},
        {T::AccelConfigExt, -1},
        {T::TripleAxisConfig, 0},
        {T::TripleAxisConfig, 5},
        {T::TripleAxisConfig, 8}},
       {2, 4, 18}},
      {"Compass",
       {{T::CompassConfig, -1}, {T::TripleAxisConfig, 2}, {T::TripleAxisConfig, 7}},
       {3, 4}},
      {"Gyroscope",
       {{T::GyroConfig, -1},
        {T::TripleAxisConfig, 1},
        {T::TripleAxisConfig, 6},
        {T::TripleAxisConfig, 9}},
       {4, 13}},
      {"Barometer", {{T::SingleAxisConfig, 0}, {T::SingleAxisConfig, 3}}, {12}},
      {"Accelerometer (High G)", {{T::TripleAxisConfig, 3}}, {2, 4, 18}},
      {"Temperature",
       {{T::SingleAxisConfig, 1}, {T::SingleAxisConfig, 4}, {T::SingleAxisConfig, 5}},
       {12}},
      {"Analog Inputs (All)", {{T::KrynBoardConfig, -1}, {T::ADC2Config, -1}}, {17, 21}},
      {"Input 5", {{T::KrynBoardConfig, -1}, {T::ADC2Config, -1}}, {17, 21}},
      {"IEPE Voltage", {{T::KrynBoardConfig, -1}}, {21}},
      {"zuvoDAQ", {{T::SingleAxisConfig, 2}, {T::OtherAxisConfig, 0}}, {12}},
      {"Channel 2", {{T::SingleAxisConfig, 2}, {T::OtherAxisConfig, 0}}, {12}},
      {"Sensor Excitation", {{T::SingleAxisConfig, 2}, {T::OtherAxisConfig, 0}}, {22}},
      {"IMA", {{T::IMAConfig, -1}}, {10}},
      {"RTC", {{T::RTCConfig, -1}}, {11}},
      {"GNSS", {{T::OtherAxisConfig, 2}}, {22}},
      {"Status", {{T::StatusConfig, -1}}, {5}},
      {"Sampling Channels", {}, {}},
      {"Root", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(novice_tree::Requests(c.label), c.requests);
    std::set<int> types;
    // Tries each value from 0 to 24 and collects the hits, so an unexpected match shows up as well
    // as a lost one. A type numbered above 24 would need a higher limit here to be covered.
    for (int t = 0; t <= 24; ++t) {
      if (novice_tree::Matches(c.label, static_cast<ConfigType>(t))) types.insert(t);
    }
    EXPECT_EQ(types, c.types);
  }
}

TEST(NoviceTreeRules, TheUseCallTakesTheFirstSensorPresent) {
  using T = ConfigType;
  using F = NovicePageFill;
  // Has a legacy accelerometer beside axis entries, and lists sensor 8 before 5. The call must
  // still pick triple-axis sensor 5: axis entries win over the legacy record, and the order of the
  // candidates decides, not that of the entries.
  const VelmoraConfig triple = Set({std::make_shared<AccelConfig>(),
                                    Block(T::TripleAxisConfig, {Triple(8), Triple(5), Triple(7)}),
                                    Block(T::SingleAxisConfig, {Single(3), Single(5)})});
  // Has no axis entries, so the motion labels fall back to their legacy fills, Gyroscope even
  // without a record of its own. The high-g accelerometer has no such fallback and keeps sensor 3.
  const VelmoraConfig legacy =
      Set({std::make_shared<AccelConfig>(), std::make_shared<CompassConfig>()});
  const struct {
    const char* label;
    const VelmoraConfig* config;
    F fill;
    // Its meaning depends on the fill: a sensor number for the axis fills, or the number in the
    // label, as 10 for "Input 10". The group items pass 0 instead, and IEPE passes -1.
    int32_t argument;
  } cases[] = {
      {"Accelerometer", &triple, F::TripleAxis, 5},
      {"Compass", &triple, F::TripleAxis, 7},
      {"Barometer", &triple, F::SingleAxis, 3},
      {"Temperature", &triple, F::SingleAxis, 5},
      {"Accelerometer", &legacy, F::AccelLegacy, 0},
      {"Compass", &legacy, F::CompassLegacy, 0},
      {"Gyroscope", &legacy, F::GyroLegacy, 0},
      // Without a sensor there is no page: a failed fill.
      {"Barometer", &legacy, F::None, 0},
      {"Temperature", &legacy, F::None, 0},
      {"Accelerometer (High G)", &legacy, F::TripleAxis, 3},
      {"Global", &legacy, F::Global, 0},
      {"Analog Inputs (All)", &legacy, F::AnalogInput, 0},
      {"Input 10", &legacy, F::AnalogInput, 10},
      {"IEPE Voltage", &legacy, F::IEPE, -1},
      {"zuvoDAQ", &legacy, F::ZuvoChannel, 0},
      {"Channel 3", &legacy, F::ZuvoChannel, 3},
      {"Sensor Excitation", &legacy, F::PowerManagement, 0},
      {"IMA", &legacy, F::IMA, 0},
      {"RTC", &legacy, F::RTC, 0},
      {"GNSS", &legacy, F::GNSS, 0},
      {"Status", &legacy, F::Status, 0},
      {"Sampling Channels", &legacy, F::Channels, 0},
      {"Sensors", &legacy, F::None, 0},
      {"Root", &legacy, F::None, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const NovicePageCall call = novice_tree::PageCall(c.label, *c.config);
    EXPECT_EQ(call.fill, c.fill);
    EXPECT_EQ(call.argument, c.argument);
  }
}

}  // namespace velmora::novice_tree_rules_test
