// The graph chooser's rules over its tree of graph types: which groups and
// values the tree offers, the graph tokens an item stands for (its text and
// its ancestors' texts), and the item that shows a graph. The chooser dialog
// mirrors the tree built here into its tree control and maps selections
// through these rules, so they hold no window.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <map>
#include <vector>

#include "wx/GraphSpec.h"
#include "wx/NodeInfo.h"
#include "wx/plotlayout/GraphTree.h"

// What filters the tree. The availability comes from the sensor
// configuration of the selected port (its available graph types and largest
// input count), so the caller asks for it and passes it in.
struct GraphTreeInputs {
  // The "only available" filter (setting showAvailableSensorsOnly).
  bool availableOnly = false;
  // One flag per group index 0-13 (GetGraphGroupLabel); missing flags count
  // as not available.
  std::vector<bool> available;
  // The smallest number of ADC inputs offered (setting minAdcInputs).
  int32_t minAdcInputs = 4;
  // The largest input count reported by the selected port's nodes.
  uint32_t maxInputCount = 0;
  // 2 or more: expert mode, which offers the custom channels.
  int32_t userMode = 0;
  // Custom channel number -> its number of values.
  std::map<uint32_t, uint32_t> customChannels;
};

// Custom channel number -> the largest value count any node defines for it.
std::map<uint32_t, uint32_t> GatherCustomChannels(const std::map<uint64_t, NodeInfo>& nodes);

// The tree: "Root" with the group items in group order, each with its value
// items; nothing selected or expanded (the tree has no such state).
GraphTree BuildGraphTree(const GraphTreeInputs& inputs);

// Graph tokens (for GraphSpec's token constructor) from the texts of an item
// and its ancestors, the item's own text first; the walk stops at an empty
// text or "Root". A group item, or a custom "Channel c" item, yields tokens
// of the disabled graph.
std::vector<wxString> GraphItemTokens(const std::vector<wxString>& textsUpward);
// The same for an item of a tree; empty for the root or an invalid item.
std::vector<wxString> GetGraphItemTokens(const GraphTree& tree, GraphTree::Item item);

// The texts to look for, level by level below the root, to reach the item
// of a graph; empty for the disabled graph. Levels whose token has no item
// text are left out.
std::vector<wxString> GraphSearchTexts(const GraphSpec& graph);
// The first child of parent whose text equals text exactly; parent itself
// when it has no such child (or is invalid).
GraphTree::Item FindChildItem(const GraphTree& tree, GraphTree::Item parent, const wxString& text);
// The item of a graph: the deepest item the search texts reach from the
// root, the root when not even the group is there.
GraphTree::Item FindGraphItem(const GraphTree& tree, const GraphSpec& graph);

// The item text of a status value; empty for 4 and beyond 11.
wxString StatusValueText(uint32_t index);
// The item text of a GNSS value; empty beyond 13.
wxString GnssValueText(uint32_t index);
