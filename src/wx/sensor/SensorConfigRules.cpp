/*
 * Trims a message, reorders checked nodes, and finds or creates the channel item of a given kind.
 * The three functions share no state and do not call each other; the last one relies on a table of
 * maker functions indexed by kind. The first two work on copies, while the channel lookup may
 * change the caller's vector.
 */
#include "wx/sensor/SensorConfigRules.h"

#include <algorithm>
#include <array>

#include "data/config/ZuvoDAQChannelConfig.h"

using velmora::ZuvoDAQChannelConfig;

namespace {

using MakeZuvoItem = std::shared_ptr<ZuvoDAQChannelConfig> (*)();

// The common return type lets makers of different item classes share one function pointer type and
// sit in one array.
template <class Item>
std::shared_ptr<ZuvoDAQChannelConfig> SensorConfigRulesMake() {
  return std::make_shared<Item>();
}

// A default item of each kind, by kind.
constexpr std::array<MakeZuvoItem, 14> kZuvoItemMakers{
    SensorConfigRulesMake<velmora::ZuvoDAQChannelConfigInputStage>,
    SensorConfigRulesMake<velmora::ZuvoDAQChannelConfigSEHVFrontEnd>,
    SensorConfigRulesMake<velmora::ZuvoDAQChannelConfigDLVFrontEnd>,
    SensorConfigRulesMake<velmora::ZuvoDAQChannelConfigDCAFrontEnd>,
    SensorConfigRulesMake<velmora::ZuvoDAQChannelConfigHardwareGain>,
    SensorConfigRulesMake<velmora::ZuvoDAQChannelConfigHardwareBias>,
    SensorConfigRulesMake<velmora::ZuvoDAQChannelConfigCurrentSource>,
    SensorConfigRulesMake<velmora::ZuvoDAQChannelConfigUserPower>,
    SensorConfigRulesMake<velmora::ZuvoDAQChannelConfigTEDS>,
    SensorConfigRulesMake<velmora::ZuvoDAQChannelConfigAutoRail>,
    SensorConfigRulesMake<velmora::ZuvoDAQChannelConfigWakeupSource>,
    SensorConfigRulesMake<velmora::ZuvoDAQChannelConfigTriggerSource>,
    SensorConfigRulesMake<velmora::ZuvoDAQChannelConfigLedBehavior>,
    SensorConfigRulesMake<velmora::ZuvoDAQChannelConfigADC>,
};

}  // namespace

std::optional<wxString> InfoMessageText(const wxString& message) {
  wxString text = message;
  // One line break goes at most: a text ending in two keeps one, and a lone line break gives no
  // text.
  if (text.EndsWith("\n")) text.RemoveLast();
  if (text.empty()) return std::nullopt;
  return text;
}

std::vector<uint32_t> OrderCheckedNodes(const std::vector<uint32_t>& checked,
                                        const std::function<bool(uint32_t node)>& isGateway) {
  std::vector<uint32_t> ordered = checked;
  // For 5, 7, 9 with 5 a gateway the result is 7, 9, 5; a plain partition could shuffle either
  // group.
  std::stable_partition(ordered.begin(), ordered.end(),
                        [&](uint32_t node) { return !isGateway(node); });
  return ordered;
}

std::shared_ptr<ZuvoDAQChannelConfig> GetZuvoChannelConfig(
    std::vector<std::shared_ptr<ZuvoDAQChannelConfig>>& items, int kind) {
  if (items.empty() || kind < 0 || kind >= static_cast<int>(kZuvoItemMakers.size())) {
    return nullptr;
  }
  auto at = items.begin();
  for (; at != items.end(); ++at) {
    if (!*at) continue;
    const int itemKind = static_cast<int>((*at)->GetDescrID());
    if (itemKind == kind) return *at;
    // With sorted items a greater kind ends the search and marks the insertion point: kind 2 in
    // items 0 and 4 goes before 4. Without a greater one the new item goes to the end.
    if (itemKind > kind) break;
  }
  // The table's order must match the descriptor IDs, or the made item would carry another kind
  // than the one asked for and break the sorting.
  auto made = kZuvoItemMakers[static_cast<size_t>(kind)]();
  items.insert(at, made);
  return made;
}
