/*
 * Turns a node's configuration set into a flat list of tree items, each naming its parent by
 * index. PlanExpertTree probes the set in a fixed order and appends to one ExpertTreeBuilder,
 * which the group helpers share. While items are appended, the builder notes the one that matches
 * the remembered selection, and Finish settles the choice once everything is in. A parent has to
 * go in before its children, because they need its index. TakePending changes the remembered
 * label, so it must run before planning to have an effect.
 */
#include "wx/expert/ExpertTreeRules.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <set>

#include "data/VelmoraConfig.h"
#include "data/config/ADC2Config.h"
#include "data/config/KRynBoardConfig.h"
#include "data/config/OtherAxisCapability.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/PowerManagementSettings.h"
#include "wx/sensor/SensorLabels.h"

using velmora::AxisConfigDescriptorType;
using velmora::ConfigType;
using velmora::VelmoraConfig;

namespace {

constexpr auto kExpertTreeConfiguration = AxisConfigDescriptorType::Configuration;
constexpr auto kExpertTreeCapability = AxisConfigDescriptorType::Capability;
constexpr uint8_t kExpertTreeLastStackPosition = 31;
constexpr unsigned kExpertTreeInputsPerBoard = 4;
// An input with a higher ADC index gets neither a number nor an item.
constexpr int kExpertTreeLastADCIndex = 254;
constexpr uint32_t kExpertTreeZuvoSensorID = 2;
constexpr uint32_t kExpertTreePowerSensorID = 0;
constexpr uint32_t kExpertTreeGNSSSensorID = 2;
constexpr uint32_t kExpertTreeSchedulerSensorID = 3;

// These labels are also keys: the remembered group label and the expansion map are compared with
// them, so the item shown and the item looked up must use the same constant.
const wxString kExpertTreeSensors = "Sensors";
const wxString kExpertTreeAnalog = "Analog Inputs (All)";
const wxString kExpertTreeZuvo = "zuvoDAQ";
const wxString kExpertTreePower = "Power Management";
const wxString kExpertTreeCustom = "Custom Channels";

// The sensor items below "Sensors": label, whole records that give it, axis
// configurations (type, sensor IDs) that give it.
struct ExpertTreeSensorRow {
  const char* label;
  // May be empty: the barometer has no whole record and is found through its axis configurations
  // alone.
  std::vector<ConfigType> records;
  ConfigType axisType;
  std::vector<int32_t> sensorIDs;
};

const std::array<ExpertTreeSensorRow, 6>& ExpertTreeSensorRows() {
  // Built on the first call and kept. The order of the rows is the order of the items in the tree.
  static const std::array<ExpertTreeSensorRow, 6> rows{{
      {"Accelerometer",
       {ConfigType::AccelConfig, ConfigType::AccelConfigExt},
       ConfigType::TripleAxisConfig,
       {0, 5, 8}},
      {"Compass", {ConfigType::CompassConfig}, ConfigType::TripleAxisConfig, {2, 7}},
      {"Gyroscope", {ConfigType::GyroConfig}, ConfigType::TripleAxisConfig, {1, 6, 9}},
      {"Barometer", {}, ConfigType::SingleAxisConfig, {0, 3}},
      {"Accelerometer (High G)", {}, ConfigType::TripleAxisConfig, {3}},
      {"Temperature", {}, ConfigType::SingleAxisConfig, {1, 4, 5}},
  }};
  return rows;
}

// Appends items, keeping the candidate for the selection.
class ExpertTreeBuilder {
public:
  // Only a reference is kept, so the memory must outlive the builder.
  explicit ExpertTreeBuilder(const ExpertTreeMemory& memory) : memory_(memory) {}

  // Appends an item; it becomes the candidate when `matches` holds for its
  // label (the last match in creation order wins).
  size_t Append(const wxString& label, size_t parent, bool matches) {
    // Items are only added or removed at the end, so an index handed out stays valid as long as
    // its item exists.
    plan_.items.push_back({label, parent, false});
    const size_t index = plan_.items.size() - 1;
    if (matches) candidate_ = index;
    return index;
  }
  // Enough where a label can stand in one place only; labels that recur in several groups need
  // InGroup.
  bool LabelIs(const wxString& label) const { return memory_.label == label; }
  // "Channel 3" can stand under both "zuvoDAQ" and "Custom Channels". The group label keeps a
  // selection in one from jumping to the other.
  bool InGroup(const wxString& label, const wxString& group) const {
    return memory_.label == label && memory_.groupLabel == group;
  }
  // Expanded unless remembered as collapsed (`byDefault` true), or only when
  // remembered as expanded.
  void Expand(size_t item, bool byDefault) {
    // The lookup goes by label alone, so two items with the same text share one remembered state.
    const auto known = memory_.expanded.find(plan_.items[item].label);
    plan_.items[item].expanded = known == memory_.expanded.end() ? byDefault : known->second;
  }
  // Scans the whole list, as items know their parent but not their children.
  bool HasChildren(size_t item) const {
    return std::any_of(plan_.items.begin(), plan_.items.end(),
                       [item](const ExpertTreeItem& i) { return i.parent == item; });
  }
  // Removes the last item (one without children); the candidate goes with it.
  void RemoveLast() {
    // Without the reset, the candidate would point past the end or at whatever item is appended
    // next.
    if (candidate_ == plan_.items.size() - 1) candidate_.reset();
    plan_.items.pop_back();
  }
  bool HasTopLevel() const {
    return std::any_of(plan_.items.begin(), plan_.items.end(),
                       [](const ExpertTreeItem& i) { return i.parent == ExpertTreeItem::kRoot; });
  }

  // To be called once, after the last append: it moves the plan out of the builder.
  ExpertTreePlan Finish() {
    std::optional<size_t> selected;
    // With no selection the remembered label is empty, and an item with an empty label would match
    // it. Such a match counts as none, and the default below applies.
    if (candidate_ && !plan_.items[*candidate_].label.empty()) {
      selected = candidate_;
    } else if (!plan_.items.empty()) {
      // The first top-level item is the first item; "Sensors" stays only with
      // children, and then its first sensor is chosen.
      selected = 0;
      // Index 1 is the first sensor because ExpertTreeAddSensors appends the children directly
      // after their group.
      if (plan_.items[0].label == kExpertTreeSensors && HasChildren(0)) selected = 1;
    }
    plan_.selected = selected;
    // With nothing remembered, choosing any labelled item counts as a change. Only labels are
    // compared, so moving to an equally named item in another group does not.
    plan_.selectionChanged = selected && plan_.items[*selected].label != memory_.label;
    return std::move(plan_);
  }

  ExpertTreePlan& Plan() { return plan_; }

private:
  const ExpertTreeMemory& memory_;
  ExpertTreePlan plan_;
  std::optional<size_t> candidate_;
};

// One sensor ID is enough. Only configuration descriptors count here, so a sensor known just by
// its capability gets no item, unlike the zuvoDAQ and power groups.
bool ExpertTreeHasAxis(const VelmoraConfig& config, ConfigType type,
                       const std::vector<int32_t>& sensorIDs) {
  return std::any_of(sensorIDs.begin(), sensorIDs.end(), [&](int32_t id) {
    return config.HasConfig(type, id, kExpertTreeConfiguration);
  });
}

// Adds the group first, because the sensors need its index, and takes it back if no sensor
// follows. A set with only a CompassConfig gives "Sensors" with the single child "Compass".
void ExpertTreeAddSensors(const VelmoraConfig& config, ExpertTreeBuilder& tree) {
  const size_t sensors =
      tree.Append(kExpertTreeSensors, ExpertTreeItem::kRoot, tree.LabelIs(kExpertTreeSensors));
  for (const auto& row : ExpertTreeSensorRows()) {
    const bool whole = std::any_of(row.records.begin(), row.records.end(),
                                   [&](ConfigType type) { return config.HasConfig(type); });
    if (whole || ExpertTreeHasAxis(config, row.axisType, row.sensorIDs)) {
      tree.Append(row.label, sensors, tree.LabelIs(row.label));
    }
  }
  if (tree.HasChildren(sensors)) {
    tree.Expand(sensors, true);
  } else {
    // With no child appended, the group is still the last item, which RemoveLast relies on.
    tree.RemoveLast();
  }
}

void ExpertTreeAddKrynInputs(const VelmoraConfig& config, ExpertTreeBuilder& tree) {
  const size_t group =
      tree.Append(kExpertTreeAnalog, ExpertTreeItem::kRoot, tree.LabelIs(kExpertTreeAnalog));
  std::vector<uint8_t> positions;
  for (const auto& board : config.GetKrynBoardConfig().nonDiffBoard) {
    positions.push_back(board.stackPosition);
  }
  // The numbers come from the stack positions, not from a running count: a single board at
  // position 3 gives "Input 9" to "Input 12".
  for (const unsigned number : KrynInputNumbers(positions)) {
    const wxString label = wxString::Format("Input %u", number);
    tree.Append(label, group, tree.LabelIs(label));
  }
  tree.Expand(group, true);
  tree.Append("IEPE Voltage", ExpertTreeItem::kRoot, tree.LabelIs("IEPE Voltage"));
}

// Numbers the inputs without gaps in ascending ADC index, whatever their order in the record:
// indexes 5, 0 and 2 become Input 1 for 0, Input 2 for 2 and Input 3 for 5.
void ExpertTreeAddADC2Inputs(const VelmoraConfig& config, ExpertTreeBuilder& tree) {
  const size_t group =
      tree.Append(kExpertTreeAnalog, ExpertTreeItem::kRoot, tree.LabelIs(kExpertTreeAnalog));
  const auto& inputs = config.GetADC2Config().inputs;
  std::map<int, int> numbers;
  // The size check ends the search once every input is numbered. If two inputs share an index they
  // get one number, the sizes never meet, and the loop runs to its upper bound.
  for (int index = 0; index <= kExpertTreeLastADCIndex && numbers.size() < inputs.size(); ++index) {
    const bool present = std::any_of(inputs.begin(), inputs.end(), [index](const auto& input) {
      return input.inputADCIndex == index;
    });
    if (!present) continue;
    // Taken before the insertion below, so the first input is number 1.
    const int number = static_cast<int>(numbers.size()) + 1;
    numbers[number] = index;
    const wxString label = wxString::Format("Input %d", number);
    tree.Append(label, group, tree.InGroup(label, kExpertTreeAnalog));
  }
  // Unlike the other top-level groups, this one starts collapsed unless it is remembered as
  // expanded.
  tree.Expand(group, false);
  // Stored even when empty, which tells a listed set without inputs from one whose inputs were not
  // listed at all.
  tree.Plan().analogInputs = std::move(numbers);
}

void ExpertTreeAddZuvo(const VelmoraConfig& config, ExpertTreeBuilder& tree) {
  const size_t group =
      tree.Append(kExpertTreeZuvo, ExpertTreeItem::kRoot, tree.LabelIs(kExpertTreeZuvo));
  // The set merges channels seen in configurations and in capabilities and sorts them: 1 and 3
  // from the first with 2 and 3 from the second give 1, 2, 3.
  std::set<uint32_t> channels;
  for (const auto kind : {kExpertTreeConfiguration, kExpertTreeCapability}) {
    for (const uint32_t channel :
         config.GetInstances(ConfigType::SingleAxisConfig, kExpertTreeZuvoSensorID, kind)) {
      channels.insert(channel);
    }
  }
  for (const uint32_t channel : channels) {
    const wxString label = wxString::Format("Channel %u", channel);
    tree.Append(label, group, tree.InGroup(label, kExpertTreeZuvo));
  }
  tree.Expand(group, true);
}

// Power-management kinds with their instance numbers, from the settings and
// the capabilities of the power-management descriptors.
std::map<int, std::set<uint8_t>> ExpertTreePowerKinds(const VelmoraConfig& config) {
  // Both sources feed the same sets, so an instance that has a setting and a capability is listed
  // once. Kinds come out in ascending numeric order.
  std::map<int, std::set<uint8_t>> kinds;
  if (config.HasConfig(ConfigType::OtherAxisConfig, kExpertTreePowerSensorID,
                       kExpertTreeConfiguration)) {
    const auto settings = std::dynamic_pointer_cast<velmora::PowerManagementSettings>(
        config.GetOtherAxisConfig(kExpertTreePowerSensorID).specificSensorSettings);
    // The cast gives null when the descriptor holds another kind of settings; it then adds
    // nothing.
    if (settings) {
      for (const auto& item : settings->powerConfigs) {
        if (item) kinds[static_cast<int>(item->GetDescrID())].insert(item->instance);
      }
    }
  }
  if (config.HasConfig(ConfigType::OtherAxisConfig, kExpertTreePowerSensorID,
                       kExpertTreeCapability)) {
    const auto capabilities = std::dynamic_pointer_cast<velmora::PowerManagementCapabilities>(
        config.GetOtherAxisCapability(kExpertTreePowerSensorID).specificSensorSettings);
    if (capabilities) {
      for (const auto& item : capabilities->powerCapabilities) {
        if (item) kinds[static_cast<int>(item->GetDescrID())].insert(item->instance);
      }
    }
  }
  return kinds;
}

void ExpertTreeAddPower(const VelmoraConfig& config, const ExpertTreeMemory& memory,
                        ExpertTreeBuilder& tree) {
  const size_t group =
      tree.Append(kExpertTreePower, ExpertTreeItem::kRoot, tree.LabelIs(kExpertTreePower));
  for (const auto& [kind, instances] : ExpertTreePowerKinds(config)) {
    const PowerManagementLabels labels = GetPowerManagementLabels(kind, instances);
    // A kind without a label is left out together with its instances.
    if (labels.label.empty()) continue;
    const size_t kindItem =
        tree.Append(labels.label, group, tree.InGroup(labels.label, kExpertTreePower));
    for (const wxString& instance : labels.instanceLabels) {
      // Instance labels can recur under several kinds, so the remembered parent must match as well
      // as the group.
      tree.Append(instance, kindItem,
                  tree.InGroup(instance, kExpertTreePower) && memory.parentLabel == labels.label);
    }
    tree.Expand(kindItem, false);
  }
  tree.Expand(group, true);
}

}  // namespace

void ExpertTreeMemory::TakePending(wxString& pending) {
  // The group is checked first, so a pending label survives rebuilds made while something else is
  // selected.
  if (groupLabel == kExpertTreeCustom && !pending.empty()) {
    label = pending;
    pending.clear();
  }
}

std::vector<unsigned> KrynInputNumbers(const std::vector<uint8_t>& stackPositions) {
  // The set drops repeated positions and sorts the rest, so the numbers come out ascending
  // whatever the order of the boards.
  std::set<uint8_t> positions;
  for (const uint8_t position : stackPositions) {
    if (position >= 1 && position <= kExpertTreeLastStackPosition) positions.insert(position);
  }
  std::vector<unsigned> numbers;
  for (const uint8_t position : positions) {
    for (unsigned k = 1; k <= kExpertTreeInputsPerBoard; ++k) {
      // Position 1 gives 1 to 4, position 2 gives 5 to 8, and position 31 ends at 124. Position 0
      // must be filtered out above, since the unsigned subtraction would wrap.
      numbers.push_back(kExpertTreeInputsPerBoard * (position - 1u) + k);
    }
  }
  return numbers;
}

ExpertTreePlan PlanExpertTree(const VelmoraConfig& config, const ExpertTreeMemory& memory,
                              const std::vector<uint32_t>& customChannels) {
  ExpertTreeBuilder tree(memory);
  const auto plain = [&](ConfigType type, const char* label) {
    if (config.HasConfig(type)) tree.Append(label, ExpertTreeItem::kRoot, tree.LabelIs(label));
  };
  const auto other = [&](uint32_t sensorID, const char* label) {
    if (config.HasConfig(ConfigType::OtherAxisConfig, static_cast<int32_t>(sensorID),
                         kExpertTreeConfiguration)) {
      tree.Append(label, ExpertTreeItem::kRoot, tree.LabelIs(label));
    }
  };
  // A capability alone is enough for these groups, so they also appear on a node that has nothing
  // configured for them yet.
  const auto eitherDescriptor = [&](ConfigType type, uint32_t sensorID) {
    const auto id = static_cast<int32_t>(sensorID);
    return config.HasConfig(type, id, kExpertTreeConfiguration) ||
           config.HasConfig(type, id, kExpertTreeCapability);
  };

  plain(ConfigType::GlobalSamplingConfig, "Global");
  plain(ConfigType::RadioConfig, "Radio");
  ExpertTreeAddSensors(config, tree);
  // The sensor-board record takes precedence: a set holding both records lists only the board
  // inputs, and the plan's analogInputs stays unset.
  if (config.HasConfig(ConfigType::KrynBoardConfig)) {
    ExpertTreeAddKrynInputs(config, tree);
  } else if (config.HasConfig(ConfigType::ADC2Config)) {
    ExpertTreeAddADC2Inputs(config, tree);
  }
  plain(ConfigType::ADCConfig, "ADC");
  plain(ConfigType::LoggingConfig, "Flash Logging");
  plain(ConfigType::IMAConfig, "IMA");
  plain(ConfigType::RTCConfig, "RTC");
  other(kExpertTreeGNSSSensorID, "GNSS");
  plain(ConfigType::CorrelationConfig, "Correlation");
  if (eitherDescriptor(ConfigType::SingleAxisConfig, kExpertTreeZuvoSensorID)) {
    ExpertTreeAddZuvo(config, tree);
  }
  if (eitherDescriptor(ConfigType::OtherAxisConfig, kExpertTreePowerSensorID)) {
    ExpertTreeAddPower(config, memory, tree);
  }
  plain(ConfigType::StatusConfig, "Status");
  other(kExpertTreeSchedulerSensorID, "Scheduler");
  // An empty configuration set gives an empty plan without a selection, even if custom channels
  // exist. Otherwise the group is added even when there are no channels.
  if (tree.HasTopLevel()) {
    const size_t group =
        tree.Append(kExpertTreeCustom, ExpertTreeItem::kRoot, tree.LabelIs(kExpertTreeCustom));
    for (const uint32_t channel : customChannels) {
      const wxString label = wxString::Format("Channel %u", channel);
      tree.Append(label, group, tree.InGroup(label, kExpertTreeCustom));
    }
    tree.Expand(group, true);
  }
  return tree.Finish();
}
