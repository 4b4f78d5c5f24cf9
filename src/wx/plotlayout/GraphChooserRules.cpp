/*
 * Builds the tree of graphs on offer and translates between its item texts and graphs.
 * BuildGraphTree fills the tree from the inputs; GetGraphItemTokens climbs from an item to the
 * root and turns the texts into tokens; FindGraphItem goes the other way, taking the texts of a
 * graph from GraphSearchTexts and descending from the root. Both directions share the tables
 * below, so an item's text is also the key it is found by, and a status, GNSS or Euler text stands
 * for its position in its table. No state is kept between calls.
 */
#include "wx/plotlayout/GraphChooserRules.h"

#include <algorithm>
#include <array>

namespace {

using velmora::GroupFunction;
using velmora::ValueFunction;
using velmora::ValueType;

// Status value texts by their status index; 4 has none. The tree offers
// the first nine texts, the rest are only read back.
constexpr std::array<const char*, 12> kStatusTexts = {"Battery Voltage",
                                                      "CPU Temperature",
                                                      "External Input",
                                                      "RSSI",
                                                      "",
                                                      "Lost Samples",
                                                      "SOC Voltage",
                                                      "Ambient Temperature",
                                                      "Power Input Voltage",
                                                      "Power Consumption",
                                                      "Battery Percentage",
                                                      "Charge Current"};
// Counts texts, not indexes: as the blank at 4 is skipped, the ninth text is the one at index 9,
// "Power Consumption".
constexpr size_t kOfferedStatusTexts = 9;

// The position is the value index in tokens and graphs, so a new text belongs at the end;
// inserting one would shift the meaning of those after it.
constexpr std::array<const char*, 14> kGnssTexts = {"Latitude",
                                                    "Longitude",
                                                    "Altitude (Ellipsoid)",
                                                    "Altitude (Mean Sea Level)",
                                                    "Speed over Ground",
                                                    "Course over Ground",
                                                    "Number of Satellites",
                                                    "Horizontal Dilution of Precision",
                                                    "Horizontal Position Error",
                                                    "Vertical Position Error",
                                                    "Time Error",
                                                    "Horizontal Velocity Error",
                                                    "Navigation Valid",
                                                    "Velocity Valid"};

constexpr std::array<const char*, 3> kAxisTexts = {"x", "y", "z"};
constexpr std::array<const char*, 3> kEulerTexts = {"Roll", "Pitch", "Yaw"};

// Group texts that differ from the type names they stand for.
struct GroupTypeName {
  const char* group;
  const char* type;
};
// Read in both directions: GraphItemTokens replaces group by type, GraphSearchTexts type by group.
// The group texts are compared with tree labels, so they have to match what GetGraphGroupLabel
// returns for these groups.
constexpr std::array<GroupTypeName, 3> kGroupTypeNames = {{
    {"Orientation", "Quaternion"},
    {"Acceleration (High G)", "AccelerationHighG"},
    {"GNSS", "GPS"},
}};

// The decimal number after the first blank of an item text ("Input 3").
bool NumberAfterBlank(const wxString& text, unsigned long& number) {
  const int blank = text.Find(' ');
  // ToULong accepts only a rest that is a number as a whole, so "Input 3" gives 3 and "Input 3a"
  // fails.
  return blank != wxNOT_FOUND && text.Mid(blank + 1).ToULong(&number, 10);
}

wxString Decimal(unsigned long number) { return wxString::Format("%lu", number); }

// An item followed by its "FFT" child.
GraphTree::Item AppendWithFft(GraphTree& tree, GraphTree::Item parent, const wxString& text) {
  const GraphTree::Item item = tree.Append(parent, text);
  tree.Append(item, "FFT");
  return item;
}

void AppendGroup(GraphTree& tree, uint32_t group, const GraphTreeInputs& inputs) {
  const GraphTree::Item root = tree.Root();
  const wxString label = GetGraphGroupLabel(group);
  switch (group) {
    case 0:
    case 1:
    case 2:
    case 3: {
      const GraphTree::Item item = tree.Append(root, label);
      for (const char* axis : kAxisTexts) AppendWithFft(tree, item, axis);
      AppendWithFft(tree, item, "Norm");
      break;
    }
    case 4:
    case 5:
    case 7: AppendWithFft(tree, root, label); break;
    case 6: {
      const GraphTree::Item item = tree.Append(root, label);
      // A negative minimum becomes 0 before the cast; -1 would otherwise turn into more than four
      // billion inputs. With a minimum of 2 and a largest count of 4, four inputs are listed.
      const uint32_t least = static_cast<uint32_t>(std::max(inputs.minAdcInputs, 0));
      const uint32_t inputCount = std::max(least, inputs.maxInputCount);
      for (uint32_t input = 1; input <= inputCount; ++input) {
        AppendWithFft(tree, item, wxString::Format("Input %u", input));
      }
      break;
    }
    case 8: {
      const GraphTree::Item item = tree.Append(root, label);
      for (const char* angle : kEulerTexts) AppendWithFft(tree, item, angle);
      // These items get no FFT child, unlike the angles above.
      for (uint32_t q = 1; q <= 4; ++q) tree.Append(item, wxString::Format("Quaternion %u", q));
      break;
    }
    case 9: {
      const GraphTree::Item item = tree.Append(root, label);
      size_t offered = 0;
      for (size_t i = 0; i < kStatusTexts.size() && offered < kOfferedStatusTexts; ++i) {
        if (kStatusTexts[i][0] == '\0') continue;
        tree.Append(item, kStatusTexts[i]);
        ++offered;
      }
      break;
    }
    case 10: {
      const GraphTree::Item item = tree.Append(root, label);
      for (const char* text : kGnssTexts) tree.Append(item, text);
      break;
    }
    case 13: {
      // Expert mode only; with the filter on, only when some node defines a
      // custom channel.
      if (inputs.userMode < 2) break;
      // With the filter off and no channels known, the group still appears, just without children.
      if (inputs.customChannels.empty() && inputs.availableOnly) break;
      const GraphTree::Item item = tree.Append(root, label);
      for (const auto& [channel, values] : inputs.customChannels) {
        const GraphTree::Item channelItem =
            tree.Append(item, wxString::Format("Channel %u", channel));
        // Values count from 0, unlike inputs and quaternion parts: three values give "0", "1" and
        // "2", followed by "Norm".
        for (uint32_t v = 0; v < values; ++v) {
          AppendWithFft(tree, channelItem, wxString::Format("%u", v));
        }
        AppendWithFft(tree, channelItem, "Norm");
      }
      break;
    }
    default:  // 11 "FFT" and 12 "Norm" name items inside other groups
      break;
  }
}

}  // namespace

// Merges the channels of the given nodes by number and keeps the largest value count. If one node
// defines channel 5 with 3 values and another with 6, the result holds 6, so the tree covers both.
// The map's order lists channels by rising number.
std::map<uint32_t, uint32_t> GatherCustomChannels(const std::map<uint64_t, NodeInfo>& nodes) {
  std::map<uint32_t, uint32_t> channels;
  for (const auto& [key, node] : nodes) {
    for (const auto& [number, channel] : node.customChannel) {
      uint32_t& values = channels[number];
      values = std::max<uint32_t>(values, channel.nValues);
    }
  }
  return channels;
}

GraphTree BuildGraphTree(const GraphTreeInputs& inputs) {
  GraphTree tree;
  for (uint32_t group = 0; group <= 13; ++group) {
    // A group beyond the end of the vector counts as unavailable, so a short or empty vector is
    // fine.
    const bool available = group < inputs.available.size() && inputs.available[group];
    if (!inputs.availableOnly || available) AppendGroup(tree, group, inputs);
  }
  return tree;
}

// Texts arrive from the item upward and tokens are put in front, so the result reads from the
// group down. "FFT", "Roll", "Orientation" become "FFT", then "0", "Euler", "FFT", and finally
// "Quaternion", "0", "Euler", "FFT".
std::vector<wxString> GraphItemTokens(const std::vector<wxString>& textsUpward) {
  std::vector<wxString> tokens;
  for (wxString text : textsUpward) {
    if (text.empty() || text == "Root") break;
    for (const GroupTypeName& name : kGroupTypeNames) {
      if (text == name.group) text = name.type;
    }
    // Has to run before the angle is replaced by its number. The number is then inserted in front,
    // which leaves "Euler" right behind it.
    if (text == "Roll" || text == "Pitch" || text == "Yaw") tokens.insert(tokens.begin(), "Euler");

    size_t position = 0;
    unsigned long number = 0;
    if (text.StartsWith("Channel ")) {
      if (NumberAfterBlank(text, number)) text = Decimal(number);
      if (!tokens.empty()) {
        // A channel's norm has no value index of its own: it takes 0.
        if (tokens.front() == "Norm") tokens.insert(tokens.begin(), "0");
        // The channel number goes behind the value index, though the channel is the parent in the
        // tree: "2" below "Channel 5" gives "2", "5", and "Norm" gives "0", "5", "Norm".
        position = 1;
      }
    } else if (text.StartsWith("Input ") || text.StartsWith("Quaternion ")) {
      // Inputs and quaternion parts are shown from 1 but counted from 0, so "Input 3" becomes "2".
      // GraphSearchTexts adds the 1 back.
      if (NumberAfterBlank(text, number) && number > 0) text = Decimal(number - 1);
    } else {
      // The three lookups ignore the group an item lies in, so a text has to be unique across the
      // tables and must not equal another item's text. Once replaced by a number, it matches
      // nothing in the later tables.
      for (size_t i = 0; i < kStatusTexts.size(); ++i) {
        if (kStatusTexts[i][0] != '\0' && text == kStatusTexts[i]) text = Decimal(i);
      }
      for (size_t i = 0; i < kEulerTexts.size(); ++i) {
        if (text == kEulerTexts[i]) text = Decimal(i);
      }
      for (size_t i = 0; i < kGnssTexts.size(); ++i) {
        if (text == kGnssTexts[i]) text = Decimal(i);
      }
    }
    if (!text.empty()) tokens.insert(tokens.begin() + static_cast<ptrdiff_t>(position), text);
  }
  return tokens;
}

std::vector<wxString> GetGraphItemTokens(const GraphTree& tree, GraphTree::Item item) {
  std::vector<wxString> texts;
  // The root is left out, and an invalid item gives no texts and so no tokens.
  for (GraphTree::Item i = item; tree.IsValid(i) && i != tree.Root(); i = tree.GetParent(i)) {
    texts.push_back(tree.GetText(i));
  }
  return GraphItemTokens(texts);
}

// Gives the item texts on the way from the group down to the graph, the order FindGraphItem
// descends in. A Quaternion graph with the Euler function and index 1 starts with "Orientation",
// "Pitch". A disabled graph gives none.
std::vector<wxString> GraphSearchTexts(const GraphSpec& graph) {
  std::vector<wxString> texts;
  if (graph.IsDisabled()) return texts;
  const auto add = [&texts](const wxString& text) {
    if (!text.empty()) texts.push_back(text);
  };

  wxString type = GetGraphTypeName(static_cast<uint32_t>(graph.valueType));
  for (const GroupTypeName& name : kGroupTypeNames) {
    if (type == name.type) type = name.group;
  }

  const uint32_t index = graph.index;
  wxString indexText;
  // The group function is tested before the value type, as a norm or an angle replaces the text
  // the index would otherwise get.
  if (graph.groupFunction == GroupFunction::Norm) {
    indexText = "Norm";
  } else if (graph.groupFunction == GroupFunction::Euler) {
    if (graph.valueType != ValueType::Quaternion) {
      indexText = wxString::Format("%u", index);
    } else if (index < kEulerTexts.size()) {
      indexText = kEulerTexts[index];
    }
  } else {
    switch (graph.valueType) {
      case ValueType::Acceleration:
      case ValueType::AccelerationHighG:
      case ValueType::Compass:
      case ValueType::Gyroscope:
        if (index < kAxisTexts.size()) indexText = kAxisTexts[index];
        break;
      case ValueType::Temperature:
      case ValueType::Pressure:
      // The index text stays empty and add drops it, so the search goes from the group straight to
      // the value function.
      case ValueType::IMA: break;
      case ValueType::ADC: indexText = wxString::Format("Input %u", index + 1); break;
      case ValueType::Quaternion: indexText = wxString::Format("Quaternion %u", index + 1); break;
      case ValueType::Status: indexText = StatusValueText(index); break;
      case ValueType::GPS: indexText = GnssValueText(index); break;
      default: indexText = wxString::Format("%u", index); break;
    }
  }

  add(type);
  if (graph.valueType == ValueType::Custom) {
    // Values sit below their channel.
    add(wxString::Format("Channel %u", graph.channel));
    add(indexText);
  } else {
    add(indexText);
  }
  // Comes last because an "FFT" item is a child of the value it applies to.
  add(GetValueFunctionName(static_cast<uint32_t>(graph.valueFunction)));
  return texts;
}

GraphTree::Item FindChildItem(const GraphTree& tree, GraphTree::Item parent, const wxString& text) {
  for (const GraphTree::Item child : tree.GetChildren(parent)) {
    if (tree.GetText(child) == text) return child;
  }
  // Returning the parent lets a descent stay where it is when a text has no item.
  return parent;
}

GraphTree::Item FindGraphItem(const GraphTree& tree, const GraphSpec& graph) {
  GraphTree::Item item = tree.Root();
  // A text without a match is passed over and the next one is tried from the same item. The result
  // is thus the closest item reached, or the root if nothing matched; a caller cannot tell from it
  // alone whether the whole path was found. Status index 10, for example, has a text but no item,
  // so the search gets no deeper than the group.
  for (const wxString& text : GraphSearchTexts(graph)) item = FindChildItem(tree, item, text);
  return item;
}

// Empty for index 4, which has no text, as well as for 12 and above.
wxString StatusValueText(uint32_t index) {
  return index < kStatusTexts.size() ? wxString(kStatusTexts[index]) : wxString();
}

wxString GnssValueText(uint32_t index) {
  return index < kGnssTexts.size() ? wxString(kGnssTexts[index]) : wxString();
}
