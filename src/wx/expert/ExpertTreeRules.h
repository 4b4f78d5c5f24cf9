// The expert sensor dialog's tree as data: which items a node's configuration
// set gives, in the order they are appended, which groups are expanded, and
// which item is selected after a rebuild. Items carry nothing but their text:
// the tree keeps its selection and expansion across rebuilds only through the
// labels it remembers from the tree it replaces (ExpertTreeMemory).
//
// Window-free (wxBase only); the dialog turns a plan into tree items.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace velmora {
class VelmoraConfig;
}

// What a rebuild reads of the tree it replaces.
struct ExpertTreeMemory {
  // Label -> expanded, for the top-level items with children and their
  // children with children; a later label overwrites an earlier one.
  std::map<wxString, bool> expanded;
  // The selected item's label, the nearest ancestor's below the root and the
  // top-level ancestor's; the last two are empty for a top-level item, all
  // three without a selection.
  wxString label;
  wxString parentLabel;
  wxString groupLabel;

  // A custom channel that was given a new number is selected by the next
  // rebuild that remembers a custom-channel selection: `pending` replaces
  // the remembered label then and is cleared; otherwise it stays.
  void TakePending(wxString& pending);
};

struct ExpertTreeItem {
  static constexpr size_t kRoot = SIZE_MAX;

  wxString label;
  // Index of the parent item in the plan, kRoot for a top-level item.
  size_t parent = kRoot;
  // Expanded once its children are in (meaningless without children).
  bool expanded = false;
};

struct ExpertTreePlan {
  // In the order they are appended: a parent before its children, siblings
  // in display order.
  std::vector<ExpertTreeItem> items;
  // The item to select; none when the tree holds only its root.
  std::optional<size_t> selected;
  // The selection's label differs from the remembered one, so the page has to
  // be chosen again once the rebuild is over.
  bool selectionChanged = false;
  // Analog input number (from 1) -> the ADC index of the input it shows;
  // set only when the set's second-generation analog inputs were listed,
  // and then the node's whole map.
  std::optional<std::map<int, int>> analogInputs;
};

// The tree of a node's configuration set. `customChannels`: the numbers of
// the node's custom channels, ascending.
ExpertTreePlan PlanExpertTree(const velmora::VelmoraConfig& config, const ExpertTreeMemory& memory,
                              const std::vector<uint32_t>& customChannels);

// The sensor-board inputs' numbers: each board at stack position 1 to 31
// gives 4 (position - 1) + 1 to 4 position, the first board at a position;
// one at position 0 or at a taken position gives none.
std::vector<unsigned> KrynInputNumbers(const std::vector<uint8_t>& stackPositions);
