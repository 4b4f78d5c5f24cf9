/*
 * Decides which battery messages a device's status calls for. Update takes in a status map, then
 * Notices compares the new state with what was remembered. The armed flags keep a message from
 * repeating until the level has moved well away from its threshold. Call Notices once after each
 * Update: a second call would repeat the message that charging began.
 */
#include "wx/shell/BatteryNotices.h"

#include <array>
#include <cmath>

#include "data/DeviceInfo.h"

namespace {

constexpr int32_t kBatteryLevelKey = 9;
constexpr int32_t kChargerKey = 4;
constexpr uint32_t kChargingBit = 1u << 8;
constexpr uint32_t kZuvoDaqHardware = 32;

using ChargerNames = std::array<const char*, 4>;
// Bit 0 first; a null entry ends the list.
constexpr ChargerNames kTarsynVChargers = {"Dedicated Charger (DCP, 2400mA)",
                                           "High Power USB Connection (CDP, 1000mA)",
                                           "Low Power USB Connection (SDP, 500mA)", nullptr};
constexpr ChargerNames kZuvoDaqChargers = {
    "6-24V Wall Adapter (2000mA)", "Dedicated Charger (1000mA)",
    "High Power USB Connection (500mA)", "Low Power USB Connection (100mA)"};

}  // namespace

void BatteryState::Update(const velmora::StatusMap& status) {
  // Saved before the map is read, even if the map has no charger entry, so a change of charging
  // state shows for one update only.
  wasCharging_ = charging_;
  if (const auto it = status.find(kBatteryLevelKey); it != status.end()) level_ = it->second.value;
  if (const auto it = status.find(kChargerKey); it != status.end()) {
    kind_ = it->second.statusVersion;
    // In version 1 the value is a set of bits: 0x101 means charging, with charger bit 0 set. In
    // other versions any nonzero value means charging, and chargerFlags_ keeps its earlier value.
    if (kind_ == 1) {
      charging_ = (it->second.raw & kChargingBit) != 0;
      chargerFlags_ = it->second.raw;
    } else {
      charging_ = it->second.raw != 0;
    }
  }
}

wxString BatteryState::ChargerDescription(const velmora::DeviceInfo& device, uint32_t flags) {
  const ChargerNames* names = nullptr;
  if (device.IsTarsynV()) {
    names = &kTarsynVChargers;
  } else if (static_cast<uint32_t>(device.hardwareID) == kZuvoDaqHardware) {
    names = &kZuvoDaqChargers;
  }
  if (!names) return {};
  // The lowest set bit with a name wins: flags 0x06 on a Tarsyn V give the CDP text. The size test
  // ends a full list, the null test a shorter one.
  for (size_t bit = 0; bit < names->size() && (*names)[bit]; ++bit) {
    if (flags & (1u << bit)) return (*names)[bit];
  }
  return {};
}

std::vector<BatteryNotice> BatteryState::Notices(const velmora::DeviceInfo& device,
                                                 const Context& context) {
  std::vector<BatteryNotice> notices;
  // Returning here leaves the armed flags untouched, so no message is used up while nothing can be
  // shown.
  if (context.replay || std::isnan(level_) || device.GetNodeID() == 0) return notices;
  const wxString& name = context.name;

  // After a notice at 4, a swing to 6 and back stays silent; only a level above 20 arms it again.
  if (level_ < 5 && !charging_) {
    if (emptyArmed_) {
      notices.push_back({0, wxString::Format("The battery of %s is almost empty.", name)});
      emptyArmed_ = false;
    }
  } else if (level_ > 20) {
    emptyArmed_ = true;
  }

  if (level_ >= 5 && level_ < 15 && !charging_) {
    // Requiring emptyArmed_ too keeps a battery recovering from 4 to 10 from being reported as low
    // after it was reported as almost empty.
    if (lowArmed_ && emptyArmed_) {
      notices.push_back({1, wxString::Format("The battery level of %s is below 15%%.", name)});
      lowArmed_ = false;
    }
  } else if (level_ > 30) {
    lowArmed_ = true;
  }

  if (level_ >= 100 && chargedArmed_) {
    // Version 1 reports a full battery when charging stops at 100 or more; other versions report
    // it while charging is still on.
    if (kind_ == 1) {
      if (wasCharging_ && !charging_) {
        notices.push_back({3, wxString::Format("The battery of %s is charged.", name)});
        chargedArmed_ = false;
      }
    } else if (charging_) {
      notices.push_back({3, wxString::Format("The battery of %s is (almost) charged.", name)});
      chargedArmed_ = false;
    }
  }
  if (level_ < 85) chargedArmed_ = true;

  if (!wasCharging_ && charging_) {
    wxString charger;
    if (context.expert) {
      const wxString description = ChargerDescription(device, chargerFlags_);
      if (!description.empty()) charger = " using " + description;
    }
    notices.push_back({3, wxString::Format("Charging the battery of %s%s.", name, charger)});
  }
  return notices;
}
