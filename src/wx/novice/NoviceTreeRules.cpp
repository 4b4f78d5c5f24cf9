/*
 * Builds the sensor tree for a configuration and answers, from an item's label, which page, title,
 * fill call and request entries belong to it. Build makes the items, and Place then finds the
 * selection and expansion among them. The functions that take a label look it up in one constant
 * table through NoviceTreeRowOf, so a label written by Build must match a row there. PageCall
 * reads the configuration as well, to choose between sensors and record forms.
 */
#include "wx/novice/NoviceTreeRules.h"

#include <array>
#include <initializer_list>
#include <optional>

#include "data/VelmoraConfig.h"
#include "data/config/KRynBoardConfig.h"

using velmora::AxisConfigDescriptorType;
using velmora::ConfigType;
using velmora::VelmoraConfig;

namespace novice_tree {
namespace {

constexpr auto kConfiguration = AxisConfigDescriptorType::Configuration;
constexpr auto kCapability = AxisConfigDescriptorType::Capability;
// Stack positions are a 5-bit field; 0 is no position.
constexpr unsigned kLastStackPosition = 31;
constexpr unsigned kInputsPerBoard = 4;
// Sensor IDs count per record type: 2 is zuvoDAQ under SingleAxisConfig but GNSS under
// OtherAxisConfig, so an ID means something only together with its type.
constexpr uint32_t kZuvoSensorID = 2;
constexpr uint32_t kPowerManagementSensorID = 0;
constexpr uint32_t kGNSSSensorID = 2;
// "Sensor Excitation" belongs to the data-acquisition node with three channels.
constexpr size_t kExcitationChannels = 3;

// What a label was recognised as. Other stands for a label that no row matches and has no row
// itself.
enum class Row {
  Global,
  Sensors,
  Accelerometer,
  Compass,
  Gyroscope,
  Barometer,
  HighG,
  Temperature,
  AnalogAll,
  Input,
  IEPE,
  Zuvo,
  ZuvoChannel,
  Excitation,
  IMA,
  RTC,
  GNSS,
  Status,
  SamplingChannels,
  Other,
};

enum class TitleForm { Settings, Combined, AnalogInput, ZuvoChannel, LabelAlone };

// One row per label: its text (a prefix for the numbered and accelerometer
// rows), page, title, request entries and the types it shows.
struct NoviceTreeRow {
  Row row;
  const char* label;
  bool prefix;
  int page;
  TitleForm title;
  std::vector<NoviceRequestEntry> requests;
  std::vector<ConfigType> matches;
};

// Built on the first call and kept for the rest of the program, so pointers to its rows stay
// valid. The array size must follow the number of rows: with too few rows, the remaining entries
// would have a null label for the lookup to compare with.
const std::array<NoviceTreeRow, 19>& NoviceTreeRows() {
  using T = ConfigType;
  static const std::array<NoviceTreeRow, 19> rows{{
      // Exact labels first: "Accelerometer (High G)" before the prefix row.
      {Row::Global,
       "Global",
       false,
       kGlobalPage,
       TitleForm::Settings,
       {{T::GlobalSamplingConfig, -1}, {T::RadioConfig, -1}},
       {T::RadioConfig, T::GlobalSamplingConfig}},
      {Row::Sensors, kSensorsLabel, false, kEmptyPage, TitleForm::Settings, {}, {}},
      {Row::HighG,
       "Accelerometer (High G)",
       false,
       kAccelPage,
       TitleForm::Settings,
       {{T::TripleAxisConfig, 3}},
       {T::AccelConfig, T::TripleAxisConfig, T::AccelConfigExt}},
      {Row::Compass,
       "Compass",
       false,
       kCompassPage,
       TitleForm::Settings,
       {{T::CompassConfig, -1}, {T::TripleAxisConfig, 2}, {T::TripleAxisConfig, 7}},
       {T::CompassConfig, T::TripleAxisConfig}},
      {Row::Gyroscope,
       "Gyroscope",
       false,
       kGyroPage,
       TitleForm::Settings,
       {{T::GyroConfig, -1},
        {T::TripleAxisConfig, 1},
        {T::TripleAxisConfig, 6},
        {T::TripleAxisConfig, 9}},
       {T::TripleAxisConfig, T::GyroConfig}},
      {Row::Barometer,
       "Barometer",
       false,
       kPressurePage,
       TitleForm::Settings,
       {{T::SingleAxisConfig, 0}, {T::SingleAxisConfig, 3}},
       {T::SingleAxisConfig}},
      {Row::Temperature,
       "Temperature",
       false,
       kTemperaturePage,
       TitleForm::Settings,
       {{T::SingleAxisConfig, 1}, {T::SingleAxisConfig, 4}, {T::SingleAxisConfig, 5}},
       {T::SingleAxisConfig}},
      {Row::AnalogAll,
       "Analog Inputs (All)",
       false,
       kAnalogPage,
       TitleForm::Combined,
       {{T::KrynBoardConfig, -1}, {T::ADC2Config, -1}},
       {T::ADC2Config, T::KrynBoardConfig}},
      {Row::IEPE,
       "IEPE Voltage",
       false,
       kIEPEPage,
       TitleForm::Settings,
       {{T::KrynBoardConfig, -1}},
       {T::KrynBoardConfig}},
      {Row::Zuvo,
       "zuvoDAQ",
       false,
       kZuvoPage,
       TitleForm::Settings,
       {{T::SingleAxisConfig, 2}, {T::OtherAxisConfig, 0}},
       {T::SingleAxisConfig}},
      {Row::Excitation,
       kSensorExcitationLabel,
       false,
       kPowerManagementPage,
       TitleForm::Settings,
       {{T::SingleAxisConfig, 2}, {T::OtherAxisConfig, 0}},
       {T::OtherAxisConfig}},
      {Row::IMA, "IMA", false, kIMAPage, TitleForm::Settings, {{T::IMAConfig, -1}}, {T::IMAConfig}},
      {Row::RTC, "RTC", false, kRTCPage, TitleForm::Settings, {{T::RTCConfig, -1}}, {T::RTCConfig}},
      {Row::GNSS,
       "GNSS",
       false,
       kGNSSPage,
       TitleForm::Settings,
       {{T::OtherAxisConfig, 2}},
       {T::OtherAxisConfig}},
      {Row::Status,
       "Status",
       false,
       kStatusPage,
       TitleForm::Settings,
       {{T::StatusConfig, -1}},
       {T::StatusConfig}},
      {Row::SamplingChannels,
       kSamplingChannelsLabel,
       false,
       kChannelsPage,
       TitleForm::LabelAlone,
       {},
       {}},
      // Prefix rows.
      {Row::Accelerometer,
       "Accelerometer",
       true,
       kAccelPage,
       TitleForm::Settings,
       {{T::AccelConfig, -1},
        {T::AccelConfigExt, -1},
        {T::TripleAxisConfig, 0},
        {T::TripleAxisConfig, 5},
        {T::TripleAxisConfig, 8}},
       {T::AccelConfig, T::TripleAxisConfig, T::AccelConfigExt}},
      {Row::Input,
       "Input ",
       true,
       kAnalogPage,
       TitleForm::AnalogInput,
       {{T::KrynBoardConfig, -1}, {T::ADC2Config, -1}},
       {T::ADC2Config, T::KrynBoardConfig}},
      {Row::ZuvoChannel,
       "Channel ",
       true,
       kZuvoPage,
       TitleForm::ZuvoChannel,
       {{T::SingleAxisConfig, 2}, {T::OtherAxisConfig, 0}},
       {T::SingleAxisConfig}},
  }};
  return rows;
}

// Returns the first match in table order, or null for an unknown label. "Input 5" matches the
// "Input " row, whose trailing blank keeps a bare "Input" out.
const NoviceTreeRow* NoviceTreeRowOf(const wxString& label) {
  for (const auto& row : NoviceTreeRows()) {
    if (row.prefix ? label.StartsWith(row.label) : label == row.label) return &row;
  }
  return nullptr;
}

Row NoviceTreeRowKind(const wxString& label) {
  const NoviceTreeRow* row = NoviceTreeRowOf(label);
  return row ? row->row : Row::Other;
}

// The number after the label's first blank (the input or channel number).
unsigned long NoviceTreeLabelNumber(const wxString& label) {
  unsigned long number = 0;
  const int blank = label.Find(' ');
  // Parses the text after the first blank, so "Channel 12" gives 12; a label without a blank
  // leaves the 0.
  if (blank != wxNOT_FOUND) label.Mid(static_cast<size_t>(blank) + 1).ToULong(&number);
  return number;
}

bool NoviceTreeHasAxis(const VelmoraConfig& config, ConfigType type,
                       std::initializer_list<int32_t> sensors) {
  for (int32_t sensor : sensors) {
    if (config.HasConfig(type, sensor, kConfiguration)) return true;
  }
  return false;
}

// The first of the sensors the configuration holds as a configuration.
std::optional<int32_t> NoviceTreeFirstSensor(const VelmoraConfig& config, ConfigType type,
                                             std::initializer_list<int32_t> sensors) {
  // The order of the list is the priority: for {0, 5, 8} with only 5 and 8 held, the result is 5.
  for (int32_t sensor : sensors) {
    if (config.HasConfig(type, sensor, kConfiguration)) return sensor;
  }
  return std::nullopt;
}

std::set<uint32_t> NoviceTreeZuvoChannels(const VelmoraConfig& config) {
  // The set merges both kinds, sorts the numbers and drops duplicates: 1 and 2 configured with 2
  // and 3 as capability give 1, 2, 3. The order of the channel items and the count tested for
  // "Sensor Excitation" rest on this.
  std::set<uint32_t> channels;
  for (auto kind : {kConfiguration, kCapability}) {
    if (!config.HasConfig(ConfigType::SingleAxisConfig, kZuvoSensorID, kind)) continue;
    for (uint32_t instance : config.GetInstances(ConfigType::SingleAxisConfig, kZuvoSensorID, kind))
      channels.insert(instance);
  }
  return channels;
}

bool NoviceTreeIsChannelItem(const wxString& label) {
  const Row row = NoviceTreeRowKind(label);
  return row == Row::ZuvoChannel || row == Row::Excitation;
}

}  // namespace

std::vector<unsigned> AnalogInputs(const VelmoraConfig& config) {
  std::vector<unsigned> inputs;
  if (!config.HasConfig(ConfigType::KrynBoardConfig)) return inputs;
  const auto& boards = config.GetKrynBoardConfig().nonDiffBoard;
  // Counts the positions that gave inputs, so the search can end early. Boards at position 0 or
  // sharing a position keep it below boards.size(), and the loop then runs through position 31.
  size_t listed = 0;
  for (unsigned position = 1; position <= kLastStackPosition && listed < boards.size();
       ++position) {
    for (const auto& board : boards) {
      if (board.stackPosition != position) continue;
      // Numbers follow the position, not the board's place in the list: position 3 gives 9 to 12
      // even when positions 1 and 2 are empty.
      for (unsigned i = 1; i <= kInputsPerBoard; ++i)
        inputs.push_back(kInputsPerBoard * (position - 1) + i);
      ++listed;
      break;
    }
  }
  return inputs;
}

// The order of the blocks below is the order of the tree. Place depends on it too, since it falls
// back to the first item when the remembered one is gone.
std::vector<NoviceTreeItem> Build(const VelmoraConfig& config, const std::set<wxString>& modified) {
  using T = ConfigType;
  std::vector<NoviceTreeItem> items;
  const auto item = [&modified](const wxString& label) {
    return NoviceTreeItem{label, modified.count(label) > 0, {}};
  };
  if (config.HasConfig(T::GlobalSamplingConfig) || config.HasConfig(T::RadioConfig))
    items.push_back(item("Global"));

  // Filled first and added only if some sensor was found, so the group never appears empty. It
  // bypasses the item helper to stay unmarked even if its label is in modified.
  NoviceTreeItem sensors{kSensorsLabel, false, {}};
  // The sensor IDs here and below must agree with those in PageCall. An ID known only here would
  // give an item whose page is filled from another record form or not at all.
  if (config.HasConfig(T::AccelConfig) || config.HasConfig(T::AccelConfigExt) ||
      NoviceTreeHasAxis(config, T::TripleAxisConfig, {0, 5, 8}))
    sensors.children.push_back(item("Accelerometer"));
  if (config.HasConfig(T::CompassConfig) || NoviceTreeHasAxis(config, T::TripleAxisConfig, {2, 7}))
    sensors.children.push_back(item("Compass"));
  if (config.HasConfig(T::GyroConfig) || NoviceTreeHasAxis(config, T::TripleAxisConfig, {1, 6, 9}))
    sensors.children.push_back(item("Gyroscope"));
  if (NoviceTreeHasAxis(config, T::SingleAxisConfig, {0, 3}))
    sensors.children.push_back(item("Barometer"));
  if (NoviceTreeHasAxis(config, T::TripleAxisConfig, {3}))
    sensors.children.push_back(item("Accelerometer (High G)"));
  if (NoviceTreeHasAxis(config, T::SingleAxisConfig, {1, 4, 5}))
    sensors.children.push_back(item("Temperature"));
  if (!sensors.children.empty()) items.push_back(std::move(sensors));

  // The board record alone decides on both analog items, so "IEPE Voltage" appears even when no
  // board gives an input.
  if (config.HasConfig(T::KrynBoardConfig)) {
    NoviceTreeItem analog = item("Analog Inputs (All)");
    for (unsigned input : AnalogInputs(config))
      analog.children.push_back(item(wxString::Format("Input %u", input)));
    items.push_back(std::move(analog));
    items.push_back(item("IEPE Voltage"));
  }

  // Unlike the sensors above, a capability is enough here, so the item can appear without a
  // configuration record.
  if (config.HasConfig(T::SingleAxisConfig, kZuvoSensorID, kConfiguration) ||
      config.HasConfig(T::SingleAxisConfig, kZuvoSensorID, kCapability)) {
    NoviceTreeItem zuvo = item("zuvoDAQ");
    const std::set<uint32_t> channels = NoviceTreeZuvoChannels(config);
    for (uint32_t channel : channels)
      zuvo.children.push_back(item(wxString::Format("Channel %u", channel)));
    const bool power =
        config.HasConfig(T::OtherAxisConfig, kPowerManagementSensorID, kConfiguration) ||
        config.HasConfig(T::OtherAxisConfig, kPowerManagementSensorID, kCapability);
    // Needs exactly three distinct channels besides the power record; with two or four the item is
    // left out.
    if (power && channels.size() == kExcitationChannels)
      zuvo.children.push_back(item(kSensorExcitationLabel));
    items.push_back(std::move(zuvo));
  }

  if (config.HasConfig(T::IMAConfig)) items.push_back(item("IMA"));
  if (config.HasConfig(T::RTCConfig)) items.push_back(item("RTC"));
  // The power management record shares this type under ID 0, so the sensor ID must be part of the
  // test.
  if (config.HasConfig(T::OtherAxisConfig, kGNSSSensorID, kConfiguration))
    items.push_back(item("GNSS"));
  if (config.HasConfig(T::StatusConfig)) items.push_back(item("Status"));
  if (!config.GetChannelMap().empty())
    items.push_back(NoviceTreeItem{kSamplingChannelsLabel, false, {}});
  return items;
}

NoviceTreePlacement Place(const std::vector<NoviceTreeItem>& items,
                          const NoviceTreeMemory& memory) {
  NoviceTreePlacement placement;
  // Overwritten by each later match, so the last one wins; still empty after the loop when nothing
  // matched.
  std::vector<size_t> candidate;
  const bool belowZuvo = memory.selectedTop == "zuvoDAQ";
  const auto consider = [&](const NoviceTreeItem& item, std::vector<size_t> path) {
    if (memory.selected.empty() || item.label != memory.selected) return;
    if (NoviceTreeIsChannelItem(item.label) && !belowZuvo) return;
    if (item.label == kSensorsLabel && item.children.empty()) return;
    candidate = std::move(path);
  };
  // An item is tried before its children. With "Global", "Sensors" and "zuvoDAQ" at the top and
  // "Channel 2" remembered below "zuvoDAQ", a match on the second child gives the path {2, 1}.
  for (size_t i = 0; i < items.size(); ++i) {
    const NoviceTreeItem& item = items[i];
    consider(item, {i});
    for (size_t j = 0; j < item.children.size(); ++j) consider(item.children[j], {i, j});
    if (!item.children.empty()) {
      // A group with no remembered state, such as one that is new in this configuration, starts
      // expanded.
      const auto remembered = memory.expanded.find(item.label);
      if (remembered == memory.expanded.end() || remembered->second)
        placement.expanded.insert(item.label);
    }
  }
  if (!candidate.empty()) {
    placement.selection = std::move(candidate);
  } else if (!items.empty()) {
    // "Sensors" itself has only the empty page, so the selection moves on to its first child,
    // giving {0, 0}. With "Global" first it is {0}, and without items it stays empty.
    placement.selection = {0};
    if (items[0].label == kSensorsLabel && !items[0].children.empty())
      placement.selection.push_back(0);
  }
  return placement;
}

int PageIndexForLabel(const wxString& label, bool nodeSelected) {
  if (!nodeSelected) return kEmptyPage;
  const NoviceTreeRow* row = NoviceTreeRowOf(label);
  return row ? row->page : kEmptyPage;
}

wxString Title(const wxString& label) {
  const NoviceTreeRow* row = NoviceTreeRowOf(label);
  // A label without a row is treated as the plain form and still gets " Settings" appended.
  switch (row ? row->title : TitleForm::Settings) {
    case TitleForm::Combined: return "Combined Analog Input Settings";
    case TitleForm::AnalogInput:
      return wxString::Format("Analog Input %d Settings",
                              static_cast<int>(NoviceTreeLabelNumber(label)));
    case TitleForm::ZuvoChannel:
      return wxString::Format("zuvoDAQ Channel %u Settings",
                              static_cast<unsigned>(NoviceTreeLabelNumber(label)));
    case TitleForm::LabelAlone: return label;
    case TitleForm::Settings: break;
  }
  return label + " Settings";
}

NovicePageCall PageCall(const wxString& label, const VelmoraConfig& config) {
  using T = ConfigType;
  // Takes the first held sensor as the argument, else returns the otherwise fill with 0. "Compass"
  // with only sensor 7 held gives TripleAxis with 7; with neither 2 nor 7 it gives CompassLegacy
  // with 0.
  const auto axis = [&config](T type, std::initializer_list<int32_t> sensors, NovicePageFill fill,
                              NovicePageFill otherwise) -> NovicePageCall {
    if (const auto sensor = NoviceTreeFirstSensor(config, type, sensors)) return {fill, *sensor};
    return {otherwise, 0};
  };
  const auto number = static_cast<int32_t>(NoviceTreeLabelNumber(label));
  switch (NoviceTreeRowKind(label)) {
    case Row::Global: return {NovicePageFill::Global, 0};
    case Row::Accelerometer:
      return axis(T::TripleAxisConfig, {0, 5, 8}, NovicePageFill::TripleAxis,
                  NovicePageFill::AccelLegacy);
    case Row::Compass:
      return axis(T::TripleAxisConfig, {2, 7}, NovicePageFill::TripleAxis,
                  NovicePageFill::CompassLegacy);
    case Row::Gyroscope:
      return axis(T::TripleAxisConfig, {1, 6, 9}, NovicePageFill::TripleAxis,
                  NovicePageFill::GyroLegacy);
    case Row::Barometer:
      return axis(T::SingleAxisConfig, {0, 3}, NovicePageFill::SingleAxis, NovicePageFill::None);
    // The sensor is fixed and not checked here; Build adds the item only when sensor 3 is held.
    case Row::HighG: return {NovicePageFill::TripleAxis, 3};
    case Row::Temperature:
      return axis(T::SingleAxisConfig, {1, 4, 5}, NovicePageFill::SingleAxis, NovicePageFill::None);
    case Row::AnalogAll: return {NovicePageFill::AnalogInput, 0};
    case Row::Input: return {NovicePageFill::AnalogInput, number};
    case Row::IEPE: return {NovicePageFill::IEPE, -1};
    case Row::Zuvo: return {NovicePageFill::ZuvoChannel, 0};
    case Row::ZuvoChannel: return {NovicePageFill::ZuvoChannel, number};
    case Row::Excitation: return {NovicePageFill::PowerManagement, 0};
    case Row::IMA: return {NovicePageFill::IMA, 0};
    case Row::RTC: return {NovicePageFill::RTC, 0};
    case Row::GNSS: return {NovicePageFill::GNSS, 0};
    case Row::Status: return {NovicePageFill::Status, 0};
    case Row::SamplingChannels: return {NovicePageFill::Channels, 0};
    case Row::Sensors:
    case Row::Other: break;
  }
  return {};
}

// Returns a copy, so the caller can change it without touching the table. "Sensors" and "Sampling
// Channels" have rows without entries and give an empty list, just like an unknown label.
std::vector<NoviceRequestEntry> Requests(const wxString& label) {
  const NoviceTreeRow* row = NoviceTreeRowOf(label);
  if (!row) return {};
  return row->requests;
}

// Compares only the type, not the sensor: SingleAxisConfig matches "Barometer", "Temperature" and
// "zuvoDAQ" alike, so true does not prove that a given record belongs to this item.
bool Matches(const wxString& label, ConfigType type) {
  const NoviceTreeRow* row = NoviceTreeRowOf(label);
  if (!row) return false;
  for (ConfigType matched : row->matches) {
    if (matched == type) return true;
  }
  return false;
}

}  // namespace novice_tree
