// A node's battery and charger state from its status samples, and the
// notices it gives the user: almost empty, low, charged, charging started.
// Window-free; GUI thread only.
//
// Each notice is armed until given and re-armed when the level has crossed
// back: almost empty (below 5 %) again above 20 %, low (5 to 15 %) again
// above 30 %, charged (100 %) again below 85 %. The low notice is given on
// the way down too, while both low and almost empty are armed, so a node
// running from 40 % to 3 % is told low below 15 % and almost empty below 5 %.
// No notices for a replayed log, an unknown level or a node whose NodeID is 0.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "data/StatusValue.h"

namespace velmora {
struct DeviceInfo;
}

struct BatteryNotice {
  int level = 3;  // status list level
  wxString text;
};

class BatteryState {
public:
  // What the notices need to know besides the sample.
  struct Context {
    bool replay = false;  // the port is a replayed log
    bool expert = false;  // expert user mode: the charger is named
    wxString name;        // the node's display name
  };

  // Takes the sample's battery level (key 9) and charger state (key 4).
  void Update(const velmora::StatusMap& status);
  // The notices the last update gives, in order.
  std::vector<BatteryNotice> Notices(const velmora::DeviceInfo& device, const Context& context);

  double GetLevel() const { return level_; }
  bool IsCharging() const { return charging_; }
  int GetKind() const { return kind_; }
  uint32_t GetChargerFlags() const { return chargerFlags_; }

  // The charger a node uses, from its charger-flag word: the first listed
  // bit that is set; empty for other nodes or when none is set.
  static wxString ChargerDescription(const velmora::DeviceInfo& device, uint32_t flags);

private:
  double level_ = std::numeric_limits<double>::quiet_NaN();
  int kind_ = -1;
  bool charging_ = false;
  bool wasCharging_ = false;
  uint32_t chargerFlags_ = 0;
  bool lowArmed_ = true;
  bool emptyArmed_ = true;
  bool chargedArmed_ = true;
};
