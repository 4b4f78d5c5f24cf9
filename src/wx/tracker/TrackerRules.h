// The tracker window's rules apart from its controls: the node a choice
// selection means, the views a user mode offers, the zoom slider's camera
// distance, the label colour on a background, the angles text and the node
// order after the sort-or-hide dialog.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data/SensorInfo.h"

namespace tracker_rules {

// The node key of a selection in the node choice (one key per item): 0 (all
// nodes) for the first item of two or more, the item's key otherwise, 0 for
// no or an out-of-range selection.
uint32_t SelectedNode(const std::vector<uint32_t>& nodeIDs, int selection);

// The view names offered in a user mode: below expert (2) the "Body" and
// "AlongSide" views are dropped. `stored` (the trackerView setting) is
// turned into "Model" when it names a dropped view, and when empty.
std::vector<wxString> OfferedViews(int userMode, wxString& stored);

// The camera distance of a zoom slider value: 2.3 at the maximum, growing
// by (30 / 2.3)^(1/100) per step down, 30 at 100 steps below it.
double ZoomDistance(int value, int maximum);

// Black labels when red, green or blue is 200 or more; white otherwise.
bool BlackLabels(uint8_t red, uint8_t green, uint8_t blue);

// "roll: 1.50°  pitch: -2.25°  yaw: 180.00°".
wxString AnglesText(const velmora::EulerAngles& euler);

struct NodeOrder {
  std::vector<unsigned> keys;
  std::vector<bool> hidden;
};
// The order list for the rearrange dialog: i, or ~i for a hidden key.
std::vector<int> RearrangeOrder(const std::vector<bool>& hidden);
// The dialog's new order as keys and hidden flags: each entry names a label
// by its position (~position when hidden), and a label names the key of the
// last position carrying it (0 when none does).
NodeOrder FromRearranged(const std::vector<int>& order, const std::vector<unsigned>& keys,
                         const std::vector<std::string>& labels);

}  // namespace tracker_rules
