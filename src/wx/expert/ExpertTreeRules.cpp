#include "wx/SensorTreeModel.h"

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
#include "wx/SensorLabels.h"

using velmora::AxisConfigDescriptorType;
using velmora::ConfigType;
using velmora::VelmoraConfig;

namespace {

constexpr auto kSensorTreeConfiguration = AxisConfigDescriptorType::Configuration;
constexpr auto kSensorTreeCapability = AxisConfigDescriptorType::Capability;
constexpr uint8_t kSensorTreeLastStackPosition = 31;
constexpr unsigned kSensorTreeInputsPerBoard = 4;
constexpr int kSensorTreeLastADCIndex = 254;
constexpr uint32_t kSensorTreeZuvoSensorID = 2;
constexpr uint32_t kSensorTreePowerSensorID = 0;
constexpr uint32_t kSensorTreeGNSSSensorID = 2;
constexpr uint32_t kSensorTreeSchedulerSensorID = 3;

const wxString kSensorTreeSensors = "Sensors";
const wxString kSensorTreeAnalog = "Analog Inputs (All)";
const wxString kSensorTreeZuvo = "zuvoDAQ";
const wxString kSensorTreePower = "Power Management";
const wxString kSensorTreeCustom = "Custom Channels";

// The sensor items below "Sensors": label, whole records that give it, axis
// configurations (type, sensor IDs) that give it.
struct SensorTreeSensorRow {
  const char* label;
  std::vector<ConfigType> records;
  ConfigType axisType;
  std::vector<int32_t> sensorIDs;
};

const std::array<SensorTreeSensorRow, 6>& SensorTreeSensorRows() {
  static const std::array<SensorTreeSensorRow, 6> rows{{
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
class SensorTreeBuilder {
public:
  explicit SensorTreeBuilder(const SensorTreeMemory& memory) : memory_(memory) {}

  // Appends an item; it becomes the candidate when `matches` holds for its
  // label (the last match in creation order wins).
  size_t Append(const wxString& label, size_t parent, bool matches) {
    plan_.items.push_back({label, parent, false});
    const size_t index = plan_.items.size() - 1;
    if (matches) candidate_ = index;
    return index;
  }
  bool LabelIs(const wxString& label) const { return memory_.label == label; }
  bool InGroup(const wxString& label, const wxString& group) const {
    return memory_.label == label && memory_.groupLabel == group;
  }
  // Expanded unless remembered as collapsed (`byDefault` true), or only when
  // remembered as expanded.
  void Expand(size_t item, bool byDefault) {
    const auto known = memory_.expanded.find(plan_.items[item].label);
    plan_.items[item].expanded = known == memory_.expanded.end() ? byDefault : known->second;
  }
  bool HasChildren(size_t item) const {
    return std::any_of(plan_.items.begin(), plan_.items.end(),
                       [item](const SensorTreeItem& i) { return i.parent == item; });
  }
  // Removes the last item (one without children); the candidate goes with it.
  void RemoveLast() {
    if (candidate_ == plan_.items.size() - 1) candidate_.reset();
    plan_.items.pop_back();
  }
  bool HasTopLevel() const {
    return std::any_of(plan_.items.begin(), plan_.items.end(),
                       [](const SensorTreeItem& i) { return i.parent == SensorTreeItem::kRoot; });
  }

  SensorTreePlan Finish() {
    std::optional<size_t> selected;
    if (candidate_ && !plan_.items[*candidate_].label.empty()) {
      selected = candidate_;
    } else if (!plan_.items.empty()) {
      // The first top-level item is the first item; "Sensors" stays only with
      // children, and then its first sensor is chosen.
      selected = 0;
      if (plan_.items[0].label == kSensorTreeSensors && HasChildren(0)) selected = 1;
    }
    plan_.selected = selected;
    plan_.selectionChanged = selected && plan_.items[*selected].label != memory_.label;
    return std::move(plan_);
  }

  SensorTreePlan& Plan() { return plan_; }

private:
  const SensorTreeMemory& memory_;
  SensorTreePlan plan_;
  std::optional<size_t> candidate_;
};

bool SensorTreeHasAxis(const VelmoraConfig& config, ConfigType type,
                       const std::vector<int32_t>& sensorIDs) {
  return std::any_of(sensorIDs.begin(), sensorIDs.end(), [&](int32_t id) {
    return config.HasConfig(type, id, kSensorTreeConfiguration);
  });
}

void SensorTreeAddSensors(const VelmoraConfig& config, SensorTreeBuilder& tree) {
  const size_t sensors =
      tree.Append(kSensorTreeSensors, SensorTreeItem::kRoot, tree.LabelIs(kSensorTreeSensors));
  for (const auto& row : SensorTreeSensorRows()) {
    const bool whole = std::any_of(row.records.begin(), row.records.end(),
                                   [&](ConfigType type) { return config.HasConfig(type); });
    if (whole || SensorTreeHasAxis(config, row.axisType, row.sensorIDs)) {
      tree.Append(row.label, sensors, tree.LabelIs(row.label));
    }
  }
  if (tree.HasChildren(sensors)) {
    tree.Expand(sensors, true);
  } else {
    tree.RemoveLast();
  }
}

void SensorTreeAddKrynInputs(const VelmoraConfig& config, SensorTreeBuilder& tree) {
  const size_t group =
      tree.Append(kSensorTreeAnalog, SensorTreeItem::kRoot, tree.LabelIs(kSensorTreeAnalog));
  std::vector<uint8_t> positions;
  for (const auto& board : config.GetKrynBoardConfig().nonDiffBoard) {
    positions.push_back(board.stackPosition);
  }
  for (const unsigned number : KrynInputNumbers(positions)) {
    const wxString label = wxString::Format("Input %u", number);
    tree.Append(label, group, tree.LabelIs(label));
  }
  tree.Expand(group, true);
  tree.Append("IEPE Voltage", SensorTreeItem::kRoot, tree.LabelIs("IEPE Voltage"));
}

void SensorTreeAddADC2Inputs(const VelmoraConfig& config, SensorTreeBuilder& tree) {
  const size_t group =
      tree.Append(kSensorTreeAnalog, SensorTreeItem::kRoot, tree.LabelIs(kSensorTreeAnalog));
  const auto& inputs = config.GetADC2Config().inputs;
  std::map<int, int> numbers;
  for (int index = 0; index <= kSensorTreeLastADCIndex && numbers.size() < inputs.size(); ++index) {
    const bool present = std::any_of(inputs.begin(), inputs.end(), [index](const auto& input) {
      return input.inputADCIndex == index;
    });
    if (!present) continue;
    const int number = static_cast<int>(numbers.size()) + 1;
    numbers[number] = index;
    const wxString label = wxString::Format("Input %d", number);
    tree.Append(label, group, tree.InGroup(label, kSensorTreeAnalog));
  }
  tree.Expand(group, false);
  tree.Plan().analogInputs = std::move(numbers);
}

void SensorTreeAddZuvo(const VelmoraConfig& config, SensorTreeBuilder& tree) {
  const size_t group =
      tree.Append(kSensorTreeZuvo, SensorTreeItem::kRoot, tree.LabelIs(kSensorTreeZuvo));
  std::set<uint32_t> channels;
  for (const auto kind : {kSensorTreeConfiguration, kSensorTreeCapability}) {
    for (const uint32_t channel :
         config.GetInstances(ConfigType::SingleAxisConfig, kSensorTreeZuvoSensorID, kind)) {
      channels.insert(channel);
    }
  }
  for (const uint32_t channel : channels) {
    const wxString label = wxString::Format("Channel %u", channel);
    tree.Append(label, group, tree.InGroup(label, kSensorTreeZuvo));
  }
  tree.Expand(group, true);
}

// Power-management kinds with their instance numbers, from the settings and
// the capabilities of the power-management descriptors.
std::map<int, std::set<uint8_t>> SensorTreePowerKinds(const VelmoraConfig& config) {
  std::map<int, std::set<uint8_t>> kinds;
  if (config.HasConfig(ConfigType::OtherAxisConfig, kSensorTreePowerSensorID,
                       kSensorTreeConfiguration)) {
    const auto settings = std::dynamic_pointer_cast<velmora::PowerManagementSettings>(
        config.GetOtherAxisConfig(kSensorTreePowerSensorID).specificSensorSettings);
    if (settings) {
      for (const auto& item : settings->powerConfigs) {
        if (item) kinds[static_cast<int>(item->GetDescrID())].insert(item->instance);
      }
    }
  }
  if (config.HasConfig(ConfigType::OtherAxisConfig, kSensorTreePowerSensorID,
                       kSensorTreeCapability)) {
    const auto capabilities = std::dynamic_pointer_cast<velmora::PowerManagementCapabilities>(
        config.GetOtherAxisCapability(kSensorTreePowerSensorID).specificSensorSettings);
    if (capabilities) {
      for (const auto& item : capabilities->powerCapabilities) {
        if (item) kinds[static_cast<int>(item->GetDescrID())].insert(item->instance);
      }
    }
  }
  return kinds;
}

void SensorTreeAddPower(const VelmoraConfig& config, const SensorTreeMemory& memory,
                        SensorTreeBuilder& tree) {
  const size_t group =
      tree.Append(kSensorTreePower, SensorTreeItem::kRoot, tree.LabelIs(kSensorTreePower));
  for (const auto& [kind, instances] : SensorTreePowerKinds(config)) {
    const PowerManagementLabels labels = GetPowerManagementLabels(kind, instances);
    if (labels.label.empty()) continue;
    const size_t kindItem =
        tree.Append(labels.label, group, tree.InGroup(labels.label, kSensorTreePower));
    for (const wxString& instance : labels.instanceLabels) {
      tree.Append(instance, kindItem,
                  tree.InGroup(instance, kSensorTreePower) && memory.parentLabel == labels.label);
    }
    tree.Expand(kindItem, false);
  }
  tree.Expand(group, true);
}

}  // namespace

void SensorTreeMemory::TakePending(wxString& pending) {
  if (groupLabel == kSensorTreeCustom && !pending.empty()) {
    label = pending;
    pending.clear();
  }
}

std::vector<unsigned> KrynInputNumbers(const std::vector<uint8_t>& stackPositions) {
  std::set<uint8_t> positions;
  for (const uint8_t position : stackPositions) {
    if (position >= 1 && position <= kSensorTreeLastStackPosition) positions.insert(position);
  }
  std::vector<unsigned> numbers;
  for (const uint8_t position : positions) {
    for (unsigned k = 1; k <= kSensorTreeInputsPerBoard; ++k) {
      numbers.push_back(kSensorTreeInputsPerBoard * (position - 1u) + k);
    }
  }
  return numbers;
}

SensorTreePlan PlanSensorTree(const VelmoraConfig& config, const SensorTreeMemory& memory,
                              const std::vector<uint32_t>& customChannels) {
  SensorTreeBuilder tree(memory);
  const auto plain = [&](ConfigType type, const char* label) {
    if (config.HasConfig(type)) tree.Append(label, SensorTreeItem::kRoot, tree.LabelIs(label));
  };
  const auto other = [&](uint32_t sensorID, const char* label) {
    if (config.HasConfig(ConfigType::OtherAxisConfig, static_cast<int32_t>(sensorID),
                         kSensorTreeConfiguration)) {
      tree.Append(label, SensorTreeItem::kRoot, tree.LabelIs(label));
    }
  };
  const auto eitherDescriptor = [&](ConfigType type, uint32_t sensorID) {
    const auto id = static_cast<int32_t>(sensorID);
    return config.HasConfig(type, id, kSensorTreeConfiguration) ||
           config.HasConfig(type, id, kSensorTreeCapability);
  };

  plain(ConfigType::GlobalSamplingConfig, "Global");
  plain(ConfigType::RadioConfig, "Radio");
  SensorTreeAddSensors(config, tree);
  if (config.HasConfig(ConfigType::KrynBoardConfig)) {
    SensorTreeAddKrynInputs(config, tree);
  } else if (config.HasConfig(ConfigType::ADC2Config)) {
    SensorTreeAddADC2Inputs(config, tree);
  }
  plain(ConfigType::ADCConfig, "ADC");
  plain(ConfigType::LoggingConfig, "Flash Logging");
  plain(ConfigType::IMAConfig, "IMA");
  plain(ConfigType::RTCConfig, "RTC");
  other(kSensorTreeGNSSSensorID, "GNSS");
  plain(ConfigType::CorrelationConfig, "Correlation");
  if (eitherDescriptor(ConfigType::SingleAxisConfig, kSensorTreeZuvoSensorID)) {
    SensorTreeAddZuvo(config, tree);
  }
  if (eitherDescriptor(ConfigType::OtherAxisConfig, kSensorTreePowerSensorID)) {
    SensorTreeAddPower(config, memory, tree);
  }
  plain(ConfigType::StatusConfig, "Status");
  other(kSensorTreeSchedulerSensorID, "Scheduler");
  if (tree.HasTopLevel()) {
    const size_t group =
        tree.Append(kSensorTreeCustom, SensorTreeItem::kRoot, tree.LabelIs(kSensorTreeCustom));
    for (const uint32_t channel : customChannels) {
      const wxString label = wxString::Format("Channel %u", channel);
      tree.Append(label, group, tree.InGroup(label, kSensorTreeCustom));
    }
    tree.Expand(group, true);
  }
  return tree.Finish();
}
