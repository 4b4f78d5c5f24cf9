/*
 * Translates between the tracker's controls and the values behind them, such as indices to node
 * keys, slider steps to a distance and angles to text. RearrangeOrder and FromRearranged form a
 * pair around the rearrange dialog, sharing the encoding in which a complemented index marks a
 * hidden entry.
 */
#include "wx/tracker/TrackerRules.h"

#include <cmath>

#include "wx/tracker/TrackerViewNames.h"

namespace tracker_rules {

uint32_t SelectedNode(const std::vector<uint32_t>& nodeIDs, int selection) {
  if (selection < 0 || static_cast<size_t>(selection) >= nodeIDs.size()) return 0;
  if (nodeIDs.size() >= 2 && selection == 0) return 0;
  return nodeIDs[static_cast<size_t>(selection)];
}

std::vector<wxString> OfferedViews(int userMode, wxString& stored) {
  std::vector<wxString> views;
  for (const wchar_t* name : TrackerViewNames) views.emplace_back(name);
  if (userMode < 2) {
    if (stored == "Body" || stored == "AlongSide") stored = "Model";
    for (const wxString& drop : {wxString("Body"), wxString("AlongSide")})
      for (auto it = views.begin(); it != views.end(); ++it)
        if (it->IsSameAs(drop, false)) {
          // The erase invalidates the iterator, so the loop must end here.
          views.erase(it);
          break;
        }
  }
  if (stored.empty()) stored = "Model";
  return views;
}

double ZoomDistance(int value, int maximum) {
  // Interpolates linearly between the logarithms, so each step scales by the same factor: 50 steps
  // below the maximum give the square root of 30 × 2.3, about 8.3.
  return std::exp((maximum - value) * (std::log(30.0) - std::log(2.3)) / 100 + std::log(2.3));
}

bool BlackLabels(uint8_t red, uint8_t green, uint8_t blue) {
  return red >= 200 || green >= 200 || blue >= 200;
}

wxString AnglesText(const velmora::EulerAngles& euler) {
  // Positional arguments let the one degree sign serve all three angles.
  return wxString::Format(L"roll: %1$.2f%4$c  pitch: %2$.2f%4$c  yaw: %3$.2f%4$c", euler.roll,
                          euler.pitch, euler.yaw, static_cast<wchar_t>(0x00B0));
}

std::vector<int> RearrangeOrder(const std::vector<bool>& hidden) {
  std::vector<int> order;
  for (size_t i = 0; i < hidden.size(); ++i) {
    const int at = static_cast<int>(i);
    // The complement is negative even for position 0 (~0 is -1), which a minus sign could not
    // mark.
    order.push_back(hidden[i] ? ~at : at);
  }
  return order;
}

NodeOrder FromRearranged(const std::vector<int>& order, const std::vector<unsigned>& keys,
                         const std::vector<std::string>& labels) {
  NodeOrder out;
  for (int entry : order) {
    const int position = entry < 0 ? ~entry : entry;
    unsigned key = 0;
    if (position >= 0 && static_cast<size_t>(position) < labels.size()) {
      const std::string& label = labels[static_cast<size_t>(position)];
      for (size_t i = 0; i < labels.size() && i < keys.size(); ++i)
        if (labels[i] == label) key = keys[i];
    }
    out.keys.push_back(key);
    out.hidden.push_back(entry < 0);
  }
  return out;
}

}  // namespace tracker_rules
