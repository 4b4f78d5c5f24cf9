/*
 * Checks how the tree of selectable graphs is built and how its items translate to graphs and
 * back. BuildGraphTree turns plain inputs (filter, availability, user mode, channels) into a tree
 * of texts; GetGraphItemTokens reads an item's path as tokens, from which GraphSpec makes a graph,
 * and FindGraphItem leads from a graph to its item. The tests address items by text path through
 * their own walk, so an error in the lookup under test cannot hide itself. Item texts are thus
 * part of the contract: changing one means changing the token translation too.
 */
#include "wx/plotlayout/GraphChooserRules.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace velmora::graph_chooser_rules_test {

// The item at a path of texts below the root ("ADC / Input 3 / FFT"),
// walked by hand so the walk does not share FindChildItem; kNone when a
// level is missing.
GraphTree::Item ItemAt(const GraphTree& tree, const std::string& path) {
  GraphTree::Item item = tree.Root();
  size_t start = 0;
  // The comparison includes equality, so an empty path still makes one pass, looking for a child
  // with an empty text. Callers that mean the root must therefore ask for it directly.
  while (start <= path.size()) {
    size_t end = path.find(" / ", start);
    if (end == std::string::npos) end = path.size();
    const wxString text = wxString::FromUTF8(path.substr(start, end - start));
    GraphTree::Item next = GraphTree::kNone;
    // Among siblings with the same text the first one wins.
    for (const GraphTree::Item child : tree.GetChildren(item)) {
      if (tree.GetText(child) == text) {
        next = child;
        break;
      }
    }
    if (next == GraphTree::kNone) return GraphTree::kNone;
    item = next;
    // Skips the three characters of the separator. After the last text this puts start beyond the
    // path's size, which ends the loop: for "ADC" end is 3 and start becomes 6.
    start = end + 3;
  }
  return item;
}

// Keeps the tree's order, so comparing the result checks the order of the items as well as their
// texts.
std::vector<std::string> ChildTexts(const GraphTree& tree, GraphTree::Item item) {
  std::vector<std::string> texts;
  for (const GraphTree::Item child : tree.GetChildren(item)) {
    texts.push_back(tree.GetText(child).utf8_string());
  }
  return texts;
}

// A comma goes in only once there is text before it, so an empty token list gives an empty string.
std::string Joined(const std::vector<wxString>& tokens) {
  std::string text;
  for (const wxString& token : tokens) text += (text.empty() ? "" : ",") + token.utf8_string();
  return text;
}

// Every group, 4 ADC inputs, expert mode, custom channel 5 with 3 values.
GraphTreeInputs FullInputs() {
  GraphTreeInputs inputs;
  // The availability filter keeps its default, off, so no list of received types is needed for the
  // groups to appear.
  inputs.minAdcInputs = 4;
  inputs.userMode = 2;
  // The key is the channel number and the value is how many values the channel carries, here items
  // "0" to "2" and Norm.
  inputs.customChannels = {{5, 3}};
  return inputs;
}

// Listed in the order the tree shows them. Custom comes after these when it is offered, which is
// why tests can append it at the end.
const std::vector<std::string> kGroupsWithoutCustom = {"Acceleration", "Acceleration (High G)",
                                                       "Compass",      "Gyroscope",
                                                       "Pressure",     "Temperature",
                                                       "ADC",          "IMA",
                                                       "Orientation",  "Status",
                                                       "GNSS"};

// The text form reads type, value index, channel, group function, value function: "Custom_2_5__"
// is value 2 of channel 5. Labels that count from 1 are shifted, so "Input 3" becomes index 2 and
// "Quaternion 4" index 3, and Norm takes index 0. Status indices have gaps in the tree, so an
// item's position among its siblings must not be used as its index.
TEST(GraphChooserTokens, EveryItemYieldsItsGraph) {
  const GraphTree tree = BuildGraphTree(FullInputs());
  const struct {
    const char* path;
    const char* graph;  // text form of the graph the item stands for
  } cases[] = {
      {"Acceleration / x", "Acceleration_0_0__"},
      {"Acceleration / y", "Acceleration_1_0__"},
      {"Acceleration / z", "Acceleration_2_0__"},
      {"Acceleration / x / FFT", "Acceleration_0_0__FFT"},
      {"Acceleration / z / FFT", "Acceleration_2_0__FFT"},
      {"Acceleration / Norm", "Acceleration_0_0_Norm_"},
      {"Acceleration / Norm / FFT", "Acceleration_0_0_Norm_FFT"},
      {"Acceleration (High G) / y", "AccelerationHighG_1_0__"},
      {"Acceleration (High G) / z / FFT", "AccelerationHighG_2_0__FFT"},
      {"Acceleration (High G) / Norm / FFT", "AccelerationHighG_0_0_Norm_FFT"},
      {"Compass / z", "Compass_2_0__"},
      {"Compass / Norm", "Compass_0_0_Norm_"},
      {"Gyroscope / y / FFT", "Gyroscope_1_0__FFT"},
      {"Gyroscope / Norm", "Gyroscope_0_0_Norm_"},
      {"Pressure", "Pressure_0_0__"},
      {"Pressure / FFT", "Pressure_0_0__FFT"},
      {"Temperature", "Temperature_0_0__"},
      {"Temperature / FFT", "Temperature_0_0__FFT"},
      {"IMA", "IMA_0_0__"},
      {"IMA / FFT", "IMA_0_0__FFT"},
      {"ADC / Input 1", "ADC_0_0__"},
      {"ADC / Input 3 / FFT", "ADC_2_0__FFT"},
      {"ADC / Input 4", "ADC_3_0__"},
      {"Orientation / Roll", "Quaternion_0_0_Euler_"},
      {"Orientation / Pitch / FFT", "Quaternion_1_0_Euler_FFT"},
      {"Orientation / Yaw", "Quaternion_2_0_Euler_"},
      {"Orientation / Yaw / FFT", "Quaternion_2_0_Euler_FFT"},
      {"Orientation / Quaternion 1", "Quaternion_0_0__"},
      {"Orientation / Quaternion 4", "Quaternion_3_0__"},
      {"Status / Battery Voltage", "Status_0_0__"},
      {"Status / External Input", "Status_2_0__"},
      {"Status / RSSI", "Status_3_0__"},
      {"Status / Lost Samples", "Status_5_0__"},
      {"Status / Power Consumption", "Status_9_0__"},
      {"GNSS / Latitude", "GPS_0_0__"},
      {"GNSS / Horizontal Dilution of Precision", "GPS_7_0__"},
      {"GNSS / Velocity Valid", "GPS_13_0__"},
      {"Custom / Channel 5 / 2", "Custom_2_5__"},
      {"Custom / Channel 5 / 0 / FFT", "Custom_0_5__FFT"},
      {"Custom / Channel 5 / Norm", "Custom_0_5_Norm_"},
      {"Custom / Channel 5 / Norm / FFT", "Custom_0_5_Norm_FFT"},
      // Group items and a channel item choose nothing.
      {"Acceleration", "Disabled_0_0__"},
      {"Acceleration (High G)", "Disabled_0_0__"},
      {"ADC", "Disabled_0_0__"},
      {"Orientation", "Disabled_0_0__"},
      {"Status", "Disabled_0_0__"},
      {"GNSS", "Disabled_0_0__"},
      {"Custom", "Disabled_0_0__"},
      {"Custom / Channel 5", "Disabled_0_0__"},
  };
  for (const auto& c : cases) {
    const GraphTree::Item item = ItemAt(tree, c.path);
    // Stops at a path that is not in the tree. kNone yields no tokens, so a mistyped group path
    // could otherwise pass as a disabled graph.
    ASSERT_NE(item, GraphTree::kNone) << c.path;
    EXPECT_EQ(GraphSpec(GetGraphItemTokens(tree, item)).ToString(), c.graph) << c.path;
  }
}

// Tokens are not simply the path's texts. "Yaw" becomes index 2 plus "Euler", GNSS becomes GPS,
// and in the Custom group the value index comes before the channel although the tree nests values
// below channels. "Custom,5" names a channel without a value, which the graph made from it treats
// as disabled.
TEST(GraphChooserTokens, TokenLists) {
  const GraphTree tree = BuildGraphTree(FullInputs());
  const struct {
    const char* path;
    const char* tokens;
  } cases[] = {
      {"ADC / Input 3 / FFT", "ADC,2,FFT"},
      {"Orientation / Yaw", "Quaternion,2,Euler"},
      {"Orientation / Roll / FFT", "Quaternion,0,Euler,FFT"},
      {"Acceleration (High G) / x", "AccelerationHighG,x"},
      {"GNSS / Time Error", "GPS,10"},
      {"Custom / Channel 5 / 1 / FFT", "Custom,1,5,FFT"},
      {"Custom / Channel 5 / Norm / FFT", "Custom,0,5,Norm,FFT"},
      {"Custom / Channel 5", "Custom,5"},
      {"Acceleration", "Acceleration"},
  };
  for (const auto& c : cases) {
    const GraphTree::Item item = ItemAt(tree, c.path);
    ASSERT_NE(item, GraphTree::kNone) << c.path;
    EXPECT_EQ(Joined(GetGraphItemTokens(tree, item)), c.tokens) << c.path;
  }
  // The root and kNone have no group above them and give an empty list, not an error.
  EXPECT_TRUE(GetGraphItemTokens(tree, tree.Root()).empty());
  EXPECT_TRUE(GetGraphItemTokens(tree, GraphTree::kNone).empty());
}

// GraphItemTokens works on texts alone, listed from the item upward, so it can be checked without
// a tree. In the third case "Gyroscope" lies beyond "Root" and must not reach the result.
TEST(GraphChooserTokens, TextsOnlyReadBack) {
  // Status values the tree does not offer still translate, and the walk
  // ends at "Root" or an empty text.
  const struct {
    std::vector<wxString> upward;
    const char* tokens;
  } cases[] = {
      {{"Battery Percentage", "Status"}, "Status,10"},
      {{"Charge Current", "Status"}, "Status,11"},
      {{"x", "Compass", "Root", "Gyroscope"}, "Compass,x"},
      {{"FFT", "", "Pressure"}, "FFT"},
  };
  for (const auto& c : cases) EXPECT_EQ(Joined(GraphItemTokens(c.upward)), c.tokens) << c.tokens;
}

// Goes from item to graph and back for the whole tree, so an item added without a matching
// translation, or two items sharing one graph, shows up here.
TEST(GraphChooserFind, FindsEveryItemAgain) {
  GraphTreeInputs inputs = FullInputs();
  // Channel numbers and value counts differ, so mixing up the two indices cannot go unnoticed. A
  // channel adds its values and Norm, each with an FFT child: 2 * (3 + 4 + 2) = 18 items.
  inputs.customChannels = {{0, 2}, {5, 3}, {12, 1}};
  const GraphTree tree = BuildGraphTree(inputs);
  std::set<wxString> graphs;
  size_t choosable = 0;
  // Items are numbered from 0 with the root first, so starting at 1 skips just the root.
  for (GraphTree::Item item = 1; item < tree.Size(); ++item) {
    const GraphSpec graph(GetGraphItemTokens(tree, item));
    // Group and channel items stand for no graph, so there is nothing to find again.
    if (graph.IsDisabled()) continue;
    ++choosable;
    graphs.insert(graph.ToString());
    EXPECT_EQ(FindGraphItem(tree, graph), item) << graph.ToString();
  }
  // Every choosable item stands for a graph of its own.
  EXPECT_EQ(graphs.size(), choosable);
  // Three-axis groups 4 x 8, single values 3 x 2, ADC 4 x 2, orientation
  // 3 x 2 + 4, status 9, GNSS 14, custom channels (2, 3, 1 values) 18.
  EXPECT_EQ(choosable, 32u + 6 + 8 + 10 + 9 + 14 + 18);
}

// The search ends at the deepest item that still matches. With four inputs ADC index 7 stops at
// "ADC", and its FFT is not looked for under another input; value 7 of channel 5 stops at that
// channel; a type without a group stays at the root.
TEST(GraphChooserFind, GraphsWithoutTheirItem) {
  const GraphTree tree = BuildGraphTree(FullInputs());
  using velmora::GroupFunction;
  using velmora::ValueFunction;
  using velmora::ValueType;
  const struct {
    GraphSpec graph;
    const char* reached;  // path of the item reached; empty: the root
  } cases[] = {
      {GraphSpec(), ""},
      {GraphSpec(ValueType::Status, 4, GroupFunction::None, ValueFunction::None), "Status"},
      {GraphSpec(ValueType::Status, 12, GroupFunction::None, ValueFunction::None), "Status"},
      {GraphSpec(ValueType::GPS, 14, GroupFunction::None, ValueFunction::None), "GNSS"},
      {GraphSpec(ValueType::ADC, 7, GroupFunction::None, ValueFunction::FFT), "ADC"},
      {GraphSpec(ValueType::Quaternion, 3, GroupFunction::Euler, ValueFunction::FFT),
       "Orientation"},
      {GraphSpec(ValueType::Acceleration, 3, GroupFunction::None, ValueFunction::None),
       "Acceleration"},
      {GraphSpec(ValueType::Temperature, 0, GroupFunction::None, ValueFunction::FFT),
       "Temperature / FFT"},
      {GraphSpec(ValueType::Custom, 1, 9, GroupFunction::None, ValueFunction::None), "Custom"},
      {GraphSpec(ValueType::Custom, 7, 5, GroupFunction::None, ValueFunction::FFT),
       "Custom / Channel 5"},
      {GraphSpec(ValueType::PDR, 1, GroupFunction::None, ValueFunction::None), ""},
  };
  for (const auto& c : cases) {
    // An empty path has to be mapped to the root here, because ItemAt would look for a child with
    // an empty text and return kNone.
    const GraphTree::Item expected = *c.reached ? ItemAt(tree, c.reached) : tree.Root();
    ASSERT_NE(expected, GraphTree::kNone) << c.reached;
    EXPECT_EQ(FindGraphItem(tree, c.graph), expected) << c.graph.ToString();
  }
}

// A miss returns the parent that was passed in, not kNone, so a caller can chain lookups and
// remain at the last match. It also means that a caller who must know whether the child exists has
// to compare the result with the parent.
TEST(GraphChooserFind, ChildTextsCompareExactly) {
  GraphTree tree;
  const GraphTree::Item a = tree.Append(tree.Root(), "ADC");
  const GraphTree::Item first = tree.Append(a, "Input 1");
  tree.Append(a, "Input 1");
  EXPECT_EQ(FindChildItem(tree, a, "Input 1"), first);
  EXPECT_EQ(FindChildItem(tree, a, "input 1"), a);
  EXPECT_EQ(FindChildItem(tree, first, "FFT"), first);
  EXPECT_EQ(FindChildItem(tree, GraphTree::kNone, "ADC"), GraphTree::kNone);
}

// With the filter on, a group needs its flag in the available list, which is indexed by value
// type: entry 3 is the gyroscope and entry 10 is GNSS. An empty list offers nothing, and a list
// shorter than 14 is accepted. With the filter off the list is ignored, but Custom still needs
// user mode 2, as the mode 1 case with a channel shows.
TEST(GraphChooserTree, Filter) {
  const struct {
    const char* name;
    bool availableOnly;
    std::vector<bool> available;
    int32_t userMode;
    std::map<uint32_t, uint32_t> channels;
    std::vector<std::string> groups;
  } cases[] = {
      {"filter on, no port", true, {}, 2, {{1, 2}}, {}},
      {"filter on, nothing received", true, std::vector<bool>(14, false), 2, {{1, 2}}, {}},
      {"filter off", false, {}, 0, {}, kGroupsWithoutCustom},
      {"filter off, mode 1", false, {}, 1, {{1, 2}}, kGroupsWithoutCustom},
      {"filter on, two groups",
       true,
       {false, false, false, true, false, false, false, false, false, false, true},
       2,
       {},
       {"Gyroscope", "GNSS"}},
      {"filter on, custom without channels",
       true,
       std::vector<bool>(14, true),
       2,
       {},
       kGroupsWithoutCustom},
  };
  for (const auto& c : cases) {
    GraphTreeInputs inputs;
    inputs.availableOnly = c.availableOnly;
    inputs.available = c.available;
    inputs.userMode = c.userMode;
    inputs.customChannels = c.channels;
    const GraphTree tree = BuildGraphTree(inputs);
    EXPECT_EQ(ChildTexts(tree, tree.Root()), c.groups) << c.name;
    // An empty tree still has its root, so a lookup must return a usable item even then.
    if (c.groups.empty()) {
      // Only the root: nothing to choose, every graph lands on the root.
      EXPECT_EQ(tree.Size(), 1u) << c.name;
      EXPECT_EQ(tree.GetText(tree.Root()), "Root");
      EXPECT_EQ(FindGraphItem(tree, GraphSpec(wxString("Gyroscope_0_0__"))), tree.Root());
    }
  }
}

// Custom has rules of its own. In mode 2 with the filter off it appears even without channels;
// with the filter on it needs both its flag and at least one channel.
TEST(GraphChooserTree, CustomGroupInExpertMode) {
  GraphTreeInputs inputs;
  inputs.userMode = 2;
  std::vector<std::string> withCustom = kGroupsWithoutCustom;
  withCustom.push_back("Custom");

  GraphTree tree = BuildGraphTree(inputs);  // filter off: even empty
  EXPECT_EQ(ChildTexts(tree, tree.Root()), withCustom);
  EXPECT_TRUE(tree.GetChildren(ItemAt(tree, "Custom")).empty());

  inputs.availableOnly = true;
  inputs.available.assign(14, true);
  inputs.customChannels = {{3, 1}};
  tree = BuildGraphTree(inputs);
  EXPECT_EQ(ChildTexts(tree, tree.Root()), withCustom);

  // Entry 13 is the flag of the Custom type. Clearing it removes the group although channel 3 is
  // still known.
  inputs.available[13] = false;
  tree = BuildGraphTree(inputs);
  EXPECT_EQ(ChildTexts(tree, tree.Root()), kGroupsWithoutCustom);
}

// The number of inputs is the larger of the two counts, with a negative minimum taken as 0: -3 and
// 1 give one input. The minimum is signed and the other count unsigned, so comparing them directly
// would turn -3 into a huge number.
TEST(GraphChooserTree, AdcInputs) {
  const struct {
    int32_t minAdcInputs;
    uint32_t maxInputCount;
    size_t inputs;
  } cases[] = {{4, 6, 6}, {4, 2, 4}, {4, 0, 4}, {0, 0, 0}, {-3, 1, 1}, {8, 8, 8}};
  for (const auto& c : cases) {
    GraphTreeInputs inputs;
    inputs.minAdcInputs = c.minAdcInputs;
    inputs.maxInputCount = c.maxInputCount;
    const GraphTree tree = BuildGraphTree(inputs);
    std::vector<std::string> expected;
    // Item texts count from 1, unlike the value items of a custom channel, which start at "0".
    for (size_t i = 1; i <= c.inputs; ++i) expected.push_back("Input " + std::to_string(i));
    const GraphTree::Item adc = ItemAt(tree, "ADC");
    EXPECT_EQ(ChildTexts(tree, adc), expected) << c.minAdcInputs << " " << c.maxInputCount;
    for (const GraphTree::Item input : tree.GetChildren(adc)) {
      EXPECT_EQ(ChildTexts(tree, input), std::vector<std::string>{"FFT"});
    }
  }
}

// An FFT child exists for axes, Norm, single values, angles and custom values, but not for
// quaternion components, status or GNSS values. The lists are compared whole, so an extra item
// fails as well as a lacking one.
TEST(GraphChooserTree, ValueItemsAndTheirSpectra) {
  const GraphTree tree = BuildGraphTree(FullInputs());
  const std::vector<std::string> fft = {"FFT"};
  const std::vector<std::string> none;
  const struct {
    const char* path;
    std::vector<std::string> children;
  } cases[] = {
      {"Compass", {"x", "y", "z", "Norm"}},
      {"Compass / Norm", fft},
      {"IMA", fft},
      {"Orientation",
       {"Roll", "Pitch", "Yaw", "Quaternion 1", "Quaternion 2", "Quaternion 3", "Quaternion 4"}},
      {"Orientation / Yaw", fft},
      {"Orientation / Quaternion 1", none},
      {"Orientation / Quaternion 4", none},
      {"Status",
       {"Battery Voltage", "CPU Temperature", "External Input", "RSSI", "Lost Samples",
        "SOC Voltage", "Ambient Temperature", "Power Input Voltage", "Power Consumption"}},
      {"Status / RSSI", none},
      {"GNSS / Latitude", none},
      {"Custom / Channel 5", {"0", "1", "2", "Norm"}},
      {"Custom / Channel 5 / 1", fft},
      {"Custom / Channel 5 / Norm", fft},
  };
  for (const auto& c : cases) {
    const GraphTree::Item item = ItemAt(tree, c.path);
    ASSERT_NE(item, GraphTree::kNone) << c.path;
    EXPECT_EQ(ChildTexts(tree, item), c.children) << c.path;
  }
  // These 14 items use indices 0 to 13, which is why a GPS graph with index 14 reaches only the
  // group.
  EXPECT_EQ(tree.GetChildren(ItemAt(tree, "GNSS")).size(), 14u);
}

// A channel reported by several nodes appears once, with the largest value count: channel 7 has 3
// values on one node and 4 on another, giving 4. Taking the first count found would hide the last
// value of node 12.
TEST(GraphChooserTree, CustomChannelsGatheredOverNodes) {
  std::map<uint64_t, NodeInfo> nodes;
  // Indexing creates both the node and its channel entry, so a line here is enough to add a
  // channel.
  nodes[11].customChannel[7].nValues = 3;
  nodes[12].customChannel[7].nValues = 4;
  nodes[12].customChannel[2].nValues = 1;
  nodes[13];  // a node without custom channels
  const std::map<uint32_t, uint32_t> channels = GatherCustomChannels(nodes);
  EXPECT_EQ(channels, (std::map<uint32_t, uint32_t>{{2, 1}, {7, 4}}));

  GraphTreeInputs inputs;
  inputs.userMode = 2;
  inputs.customChannels = channels;
  const GraphTree tree = BuildGraphTree(inputs);
  // Channels are listed by number, not by the node they came from, because the gathered map is
  // sorted by its key.
  EXPECT_EQ(ChildTexts(tree, ItemAt(tree, "Custom")),
            (std::vector<std::string>{"Channel 2", "Channel 7"}));
  EXPECT_EQ(ChildTexts(tree, ItemAt(tree, "Custom / Channel 7")),
            (std::vector<std::string>{"0", "1", "2", "3", "Norm"}));
}

}  // namespace velmora::graph_chooser_rules_test
