/*
 * Turns a tree label and a node's configuration set into a list of Get calls, and turns the
 * outcomes of such calls into marks for modified types and labels. Calls builds the rows, Differs
 * compares the record behind a row by its text form, ApplyMarks folds the outcomes into a
 * NoviceMarks, and ClearMarks takes marks away again when a set arrives. No state is kept between
 * calls: marks and store texts belong to the caller and are changed in place. The label strings
 * and sensor numbers are repeated in Calls, ClearMarks and RestoreEntries, so a sensor added to
 * one page has to be added in all three.
 */
#include "wx/novice/NoviceSendRules.h"

#include <array>
#include <bit>
#include <initializer_list>

#include "data/VelmoraConfig.h"
#include "data/config/AxisConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "wx/sensor/SensorRateRules.h"

using velmora::ConfigType;
using velmora::VelmoraConfig;

namespace {

const wxString kApplyAnalogAll = "Analog Inputs (All)";
// The trailing blank belongs to the prefix: LabelNumber reads what follows the last blank, and the
// prefix tests rely on it to match "Input 3" but not a label that merely begins with "Inputs".
const wxString kApplyInputPrefix = "Input ";
const wxString kApplyChannelPrefix = "Channel ";
const wxString kApplyZuvo = "zuvoDAQ";

// Separates the types that hold a list of entries told apart by sensor from those with one record.
// RecordText uses it to choose between walking the entries and printing the record whole.
bool ApplyIsAxisType(ConfigType type) {
  switch (type) {
    case ConfigType::TripleAxisConfig:
    case ConfigType::SingleAxisConfig:
    case ConfigType::QuadAxisConfig:
    case ConfigType::DualAxisConfig:
    case ConfigType::OtherAxisConfig: return true;
    default: return false;
  }
}

// Presence here means an entry with the Configuration descriptor; the descriptor is fixed so that
// no caller can match another kind of entry by mistake. Callers leave the sensor at -1 when they
// ask about a type as a whole.
bool ApplyHas(const VelmoraConfig& set, ConfigType type, int32_t sensorID = -1) {
  return set.HasConfig(type, sensorID, velmora::AxisConfigDescriptorType::Configuration);
}

// The first sensor of the list the set holds an entry of.
std::optional<int32_t> ApplyFirstSensor(const VelmoraConfig& set, ConfigType type,
                                        std::initializer_list<int32_t> sensors) {
  // List order is priority: for {0, 5, 8} and a set that holds 5 and 8, the result is 5.
  for (int32_t sensor : sensors)
    if (ApplyHas(set, type, sensor)) return sensor;
  return std::nullopt;
}

// True when at least one listed sensor is both present in the set and flagged as last received.
// ClearMarks needs this for axis types, where the presence of the type alone does not tell which
// sensor's entry has just arrived.
bool ApplyLastReceived(const VelmoraConfig& set, ConfigType type,
                       std::initializer_list<int32_t> sensors) {
  for (int32_t sensor : sensors) {
    if (ApplyHas(set, type, sensor) && set.IsLastReceived(type, static_cast<uint32_t>(sensor)))
      return true;
  }
  return false;
}

bool ApplyIsAnalogLabel(const wxString& label) {
  return label == kApplyAnalogAll || label.StartsWith(kApplyInputPrefix);
}

// "Sensor Excitation" counts as a label of this page too, so it leads to the same calls and
// restore entries as the channels.
bool ApplyIsZuvoLabel(const wxString& label) {
  return label == kApplyZuvo || label.StartsWith(kApplyChannelPrefix) ||
         label == novice_send::kSensorExcitationLabel;
}

// Removes the label equal to `exact` and those starting with `prefix`. The iterator moves on
// through the return value of erase, because the erased one is no longer valid.
void ApplyEraseLabels(std::set<wxString>& labels, const wxString& exact, const wxString& prefix) {
  for (auto it = labels.begin(); it != labels.end();) {
    if (*it == exact || it->StartsWith(prefix)) {
      it = labels.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

namespace novice_send {

int32_t LabelNumber(const wxString& label) {
  // The exact labels, such as "Analog Inputs (All)", carry neither prefix and end here with 0,
  // which the calls use as the argument for all inputs or channels.
  if (!label.StartsWith(kApplyInputPrefix) && !label.StartsWith(kApplyChannelPrefix)) return 0;
  const std::optional<int64_t> number = ParseInt(label.AfterLast(' '));
  // "Input 3" gives 3. The range test comes before the cast so that a number too large for 32 bits
  // becomes 0 instead of a wrapped value.
  if (!number || *number < INT32_MIN || *number > INT32_MAX) return 0;
  return static_cast<int32_t>(*number);
}

// Works as one chain of label tests in which a row is added only if `current` holds its record. An
// unknown label, or a page whose records are all absent, gives an empty list. A node with
// triple-axis sensors 5 and 8 gets one call for "Accelerometer", with sensorID 5 and argument 5.
std::vector<NoviceSendCall> Calls(const wxString& label, const VelmoraConfig& current,
                                  const VelmoraConfig* selected) {
  using G = NoviceGet;
  std::vector<NoviceSendCall> calls;
  // Each row starts out marking the label itself and belonging to no group; branches that need
  // something else change the row after it is added.
  const auto add = [&calls, &label](G get, ConfigType type, int32_t sensorID = -1,
                                    int32_t argument = 0) {
    calls.push_back(NoviceSendCall{get, type, sensorID, argument, label, NoviceMarkGroup::None});
  };
  // Adds at most one row, for the first sensor present, and reports whether it did, so that the
  // branches below can chain fallbacks with ||.
  const auto axis = [&](G get, ConfigType type, std::initializer_list<int32_t> sensors) {
    const std::optional<int32_t> sensor = ApplyFirstSensor(current, type, sensors);
    if (sensor) add(get, type, *sensor, *sensor);
    return sensor.has_value();
  };
  const auto record = [&](G get, ConfigType type) {
    if (!ApplyHas(current, type)) return false;
    add(get, type);
    return true;
  };

  if (label == kGlobalLabel) {
    for (const auto& [get, type] : {std::pair{G::Radio, ConfigType::RadioConfig},
                                    std::pair{G::Global, ConfigType::GlobalSamplingConfig}}) {
      // Each of the two types is tested on its own, so one row can run without the other. The null
      // test on `selected` has to stay ahead of its dereference.
      if (ApplyHas(current, type) && selected && ApplyHas(*selected, type)) {
        add(get, type);
        calls.back().group = NoviceMarkGroup::Global;
      }
    }
  } else if (label == "Accelerometer") {
    // The || chain stops at the first alternative that adds a row, so a node gets a single
    // accelerometer call: an axis entry wins over AccelConfigExt, and that wins over AccelConfig.
    // The final bool is not needed.
    axis(G::TripleAxis, ConfigType::TripleAxisConfig, {0, 5, 8}) ||
        record(G::AccelExt, ConfigType::AccelConfigExt) ||
        record(G::Accel, ConfigType::AccelConfig);
  } else if (label == "Accelerometer (High G)") {
    axis(G::TripleAxis, ConfigType::TripleAxisConfig, {3});
  } else if (label == "Compass") {
    axis(G::TripleAxis, ConfigType::TripleAxisConfig, {2, 7}) ||
        record(G::Compass, ConfigType::CompassConfig);
  } else if (label == "Gyroscope") {
    axis(G::TripleAxis, ConfigType::TripleAxisConfig, {1, 6, 9}) ||
        record(G::Gyro, ConfigType::GyroConfig);
  } else if (label == "Barometer") {
    axis(G::SingleAxis, ConfigType::SingleAxisConfig, {0, 3});
  } else if (label == "Temperature") {
    axis(G::SingleAxis, ConfigType::SingleAxisConfig, {1, 4, 5});
  } else if (label == "IMA") {
    record(G::IMA, ConfigType::IMAConfig);
  } else if (label == "RTC") {
    record(G::RTC, ConfigType::RTCConfig);
  } else if (label == "GNSS") {
    if (ApplyHas(current, ConfigType::OtherAxisConfig, 2))
      add(G::GNSS, ConfigType::OtherAxisConfig, 2);
  } else if (label == "Status") {
    record(G::Status, ConfigType::StatusConfig);
  } else if (label == "IEPE Voltage") {
    // The argument -1 tells this call apart from the analog rows, which use the same record type
    // with 0 or an input number. It stays outside the Analog group, so it marks only its own
    // label.
    if (ApplyHas(current, ConfigType::KrynBoardConfig))
      add(G::IEPE, ConfigType::KrynBoardConfig, -1, -1);
  } else if (ApplyIsAnalogLabel(label)) {
    const int32_t input = LabelNumber(label);
    // The two records are independent, so a node holding both gets two calls. "Input 3" passes 3
    // to each, while sensorID stays -1 because whole records are compared.
    if (ApplyHas(current, ConfigType::ADC2Config)) add(G::ADC2, ConfigType::ADC2Config, -1, input);
    if (ApplyHas(current, ConfigType::KrynBoardConfig))
      add(G::KrynBoard, ConfigType::KrynBoardConfig, -1, input);
    // Both rows mark the same label. Grouping them keeps an unchanged second record from erasing
    // the mark set by the first.
    for (NoviceSendCall& call : calls) call.group = NoviceMarkGroup::Analog;
  } else if (ApplyIsZuvoLabel(label)) {
    const int32_t channel = LabelNumber(label);
    if (ApplyHas(current, ConfigType::SingleAxisConfig, 2))
      add(G::ZuvoDAQ, ConfigType::SingleAxisConfig, 2, channel);
    if (ApplyHas(current, ConfigType::OtherAxisConfig, 0)) {
      add(G::PowerManagement, ConfigType::OtherAxisConfig, 0);
      // This row marks "Sensor Excitation" whichever channel label led here, because its record is
      // the OtherAxisConfig entry of sensor 0 and not the channel's own.
      calls.back().mark = kSensorExcitationLabel;
    }
  }
  return calls;
}

// Gives the text that Differs compares. Axis types with a sensor of 0 or more are narrowed to that
// sensor's entries; everything else is printed as one record.
std::optional<std::wstring> RecordText(const VelmoraConfig& set, ConfigType type,
                                       int32_t sensorID) {
  if (!ApplyHas(set, type)) return std::nullopt;
  if (!ApplyIsAxisType(type) || sensorID < 0) {
    const auto record = set.GetConfig(type);
    if (!record) return std::nullopt;
    return record->ToString();
  }
  // Stays empty until an entry matches, so a set that has the type but not this sensor also gives
  // no text.
  std::optional<std::wstring> text;
  for (const auto& entry : set.GetGenericSensorConfig(type).axisConfigs) {
    if (!entry || entry->GetSensorID() != sensorID ||
        entry->GetDescriptorType() != velmora::AxisConfigDescriptorType::Configuration)
      continue;
    // Entries are joined in list order with a newline after each: texts A and B give "A\nB\n". The
    // same entries in another order therefore compare as different.
    text = text.value_or(std::wstring()) + entry->ToString() + L"\n";
  }
  return text;
}

// Compares printed forms, so only what ToString writes out can count as a change. A record absent
// on either side is reported as different, even when both sides lack it.
bool Differs(const VelmoraConfig& received, const VelmoraConfig& current,
             const NoviceSendCall& call) {
  const auto before = RecordText(received, call.type, call.sensorID);
  const auto now = RecordText(current, call.type, call.sensorID);
  return !before || !now || *before != *now;
}

// Rows without a group change their label at once, in outcome order; grouped rows are collected
// first and settled after the loop. With `force`, a produced record is marked even if its text is
// unchanged.
bool ApplyMarks(NoviceMarks& marks, const std::vector<NoviceSendOutcome>& outcomes, bool force) {
  const bool excitationBefore = marks.labels.count(kSensorExcitationLabel) > 0;
  // Per shared group: whether a row produced a record, and whether one marked.
  std::map<NoviceMarkGroup, std::pair<bool, bool>> groups;
  std::map<NoviceMarkGroup, wxString> groupLabels;
  for (const NoviceSendOutcome& outcome : outcomes) {
    // A call that gave no record leaves type and label marks as they were. If no row of a group
    // produced one, the group never enters the map and its label is left alone too.
    if (!outcome.produced) continue;
    const bool mark = force || outcome.differs;
    if (mark) {
      marks.types.insert(outcome.call.type);
    } else {
      marks.types.erase(outcome.call.type);
    }
    if (outcome.call.group != NoviceMarkGroup::None) {
      auto& [produced, marked] = groups[outcome.call.group];
      produced = true;
      // Accumulates over the group: if the ADC2 row differs and the KrynBoard row does not, the
      // shared label is still marked, while only the ADC2 type stays in `types`.
      marked = marked || mark;
      groupLabels[outcome.call.group] = outcome.call.mark;
      continue;
    }
    if (mark) {
      marks.labels.insert(outcome.call.mark);
    } else {
      marks.labels.erase(outcome.call.mark);
    }
  }
  for (const auto& [group, state] : groups) {
    if (state.second) {
      marks.labels.insert(groupLabels[group]);
    } else {
      marks.labels.erase(groupLabels[group]);
    }
  }
  // Compares membership before and after, so inserting a label that was already there, or erasing
  // one that was not, does not count as a change.
  return excitationBefore != (marks.labels.count(kSensorExcitationLabel) > 0);
}

void ClearMarks(const VelmoraConfig& received, NoviceMarks& marks) {
  const bool global = ApplyHas(received, ConfigType::GlobalSamplingConfig);
  const bool radio = ApplyHas(received, ConfigType::RadioConfig);
  // The "Global" label stands for two types. If only GlobalSamplingConfig arrives, the label goes
  // only when RadioConfig is not marked, and the other way round; if both arrive it goes in any
  // case.
  if ((global && !marks.types.count(ConfigType::RadioConfig)) ||
      (radio && !marks.types.count(ConfigType::GlobalSamplingConfig)) || (global && radio))
    marks.labels.erase(kGlobalLabel);

  const auto triple = ConfigType::TripleAxisConfig;
  const auto single = ConfigType::SingleAxisConfig;
  // Pairs each label with the condition that settles it. Whole records settle it by being present,
  // axis types only through the listed sensors, so a triple-axis entry of sensor 1 clears
  // "Gyroscope" and leaves "Compass" marked.
  const std::array<std::pair<const char*, bool>, 11> rows{{
      {"Accelerometer", ApplyHas(received, ConfigType::AccelConfig) ||
                            ApplyHas(received, ConfigType::AccelConfigExt) ||
                            ApplyLastReceived(received, triple, {0, 5, 8})},
      {"Compass", ApplyHas(received, ConfigType::CompassConfig) ||
                      ApplyLastReceived(received, triple, {2, 7})},
      {"Gyroscope", ApplyHas(received, ConfigType::GyroConfig) ||
                        ApplyLastReceived(received, triple, {1, 6, 9})},
      {"Barometer", ApplyLastReceived(received, single, {0, 3})},
      {"Accelerometer (High G)", ApplyLastReceived(received, triple, {3})},
      {"Temperature", ApplyLastReceived(received, single, {1, 4, 5})},
      {"IMA", ApplyHas(received, ConfigType::IMAConfig)},
      {"RTC", ApplyHas(received, ConfigType::RTCConfig)},
      {"GNSS", ApplyLastReceived(received, ConfigType::OtherAxisConfig, {2})},
      {"Status", ApplyHas(received, ConfigType::StatusConfig)},
      {"IEPE Voltage", ApplyHas(received, ConfigType::KrynBoardConfig)},
  }};
  for (const auto& [label, clears] : rows)
    if (clears) marks.labels.erase(label);
  // Either record clears the labels of all inputs together, since neither is split by input.
  if (ApplyHas(received, ConfigType::KrynBoardConfig) || ApplyHas(received, ConfigType::ADC2Config))
    ApplyEraseLabels(marks.labels, kApplyAnalogAll, kApplyInputPrefix);
  if (ApplyLastReceived(received, single, {2}))
    ApplyEraseLabels(marks.labels, kApplyZuvo, kApplyChannelPrefix);
  if (ApplyLastReceived(received, ConfigType::OtherAxisConfig, {0}))
    marks.labels.erase(kSensorExcitationLabel);
  // Has to run after the "Global" test above, which reads the type marks that this loop removes.
  for (uint32_t type = 0; type < velmora::kConfigTypeCount; ++type) {
    if (ApplyHas(received, static_cast<ConfigType>(type)))
      marks.types.erase(static_cast<ConfigType>(type));
  }
}

// Lists the alternatives of a page without looking at what the node holds, unlike Calls, which
// picks one. In each entry -1 stands for a whole record and other numbers name a sensor. An
// unknown label gives no entries and keeps the label as the name.
NoviceRestore RestoreEntries(const wxString& label) {
  using T = ConfigType;
  NoviceRestore restore{{}, label};
  if (label == kGlobalLabel) {
    restore.entries = {{T::GlobalSamplingConfig, -1}, {T::RadioConfig, -1}};
  } else if (label == "Accelerometer") {
    restore.entries = {{T::AccelConfig, -1},
                       {T::AccelConfigExt, -1},
                       {T::TripleAxisConfig, 0},
                       {T::TripleAxisConfig, 5},
                       {T::TripleAxisConfig, 8}};
  } else if (label == "Accelerometer (High G)") {
    restore.entries = {{T::TripleAxisConfig, 3}};
  } else if (label == "Compass") {
    restore.entries = {{T::CompassConfig, -1}, {T::TripleAxisConfig, 2}, {T::TripleAxisConfig, 7}};
  } else if (label == "Gyroscope") {
    restore.entries = {{T::GyroConfig, -1},
                       {T::TripleAxisConfig, 1},
                       {T::TripleAxisConfig, 6},
                       {T::TripleAxisConfig, 9}};
  } else if (label == "Barometer") {
    restore.entries = {{T::SingleAxisConfig, 0}, {T::SingleAxisConfig, 3}};
  } else if (label == "Temperature") {
    restore.entries = {
        {T::SingleAxisConfig, 1}, {T::SingleAxisConfig, 4}, {T::SingleAxisConfig, 5}};
  } else if (label == "IEPE Voltage") {
    restore.entries = {{T::KrynBoardConfig, -1}};
  } else if (ApplyIsAnalogLabel(label)) {
    // A single input cannot be restored alone: "Input 3" asks for both complete records, which is
    // why the name becomes the general "Analog Input".
    restore.entries = {{T::KrynBoardConfig, -1}, {T::ADC2Config, -1}};
    restore.name = "Analog Input";
  } else if (ApplyIsZuvoLabel(label)) {
    restore.entries = {{T::SingleAxisConfig, 2}, {T::OtherAxisConfig, 0}};
    restore.name = kApplyZuvo;
  } else if (label == "IMA") {
    restore.entries = {{T::IMAConfig, -1}};
  } else if (label == "RTC") {
    restore.entries = {{T::RTCConfig, -1}};
  } else if (label == "GNSS") {
    restore.entries = {{T::OtherAxisConfig, 2}};
  } else if (label == "Status") {
    restore.entries = {{T::StatusConfig, -1}};
  }
  return restore;
}

std::vector<std::pair<ConfigType, int32_t>> RestoreAllEntries() {
  std::vector<std::pair<ConfigType, int32_t>> entries;
  // These are raw ConfigType values in a deliberate sequence, with 12, 20, 4, 14 and 22 at the end
  // and 19 left out. Renumbering the enum would change what gets requested.
  for (uint32_t type :
       {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 13, 15, 16, 17, 18, 21, 12, 20, 4, 14, 22})
    entries.emplace_back(static_cast<ConfigType>(type), -1);
  return entries;
}

void AppendStoreName(wxString& text, const wxString& prefix, const wxString& name,
                     bool extraButton) {
  if (text.empty()) {
    text = prefix + name;
    return;
  }
  const size_t limit = extraButton ? kStoreLineLimitWithButton : kStoreLineLimit;
  // The length is measured before the name is added, so a line can run past the limit. With the
  // limit at 100, a text of 99 characters continues with ", " and one of 100 breaks. Once there is
  // a newline, no further break is made.
  if (text.length() < limit || text.Contains("\n")) {
    text += ", " + name;
  } else {
    text += ",\n" + name;
  }
}

// Copies each received SingleAxisConfig channel of sensor 2 whose mask includes an instance with a
// saved factor, and writes the factor into the copy. Factors for instances that no such channel
// carries are dropped.
std::map<uint32_t, velmora::Channel> WantedConversionChannels(
    const std::map<uint32_t, double>& conversion, const VelmoraConfig& received) {
  std::map<uint32_t, velmora::Channel> wanted;
  if (conversion.empty()) return wanted;
  const velmora::ChannelMap channels = received.GetChannelMap();
  for (const auto& [instance, factor] : conversion) {
    // Only instances 0 to 7 are taken; the limit also keeps the shift below within range.
    if (instance >= 8) continue;
    const unsigned bit = 1u << instance;
    for (const auto& [number, channel] : channels) {
      if (channel.configType != ConfigType::SingleAxisConfig || channel.sensorID != 2 ||
          !(channel.instanceMask & bit))
        continue;
      // The channel is copied on the first matching instance only; later instances add their
      // factors to the same copy.
      velmora::Channel& entry = wanted.try_emplace(number, channel).first->second;
      // Factors are stored by rank among the set mask bits, not by instance number. For mask
      // 0b1011 and instance 3, the bits below are 0b011, so the position is 2.
      const size_t position = static_cast<size_t>(std::popcount(channel.instanceMask & (bit - 1)));
      // Grows the list only when it is too short, so factors the channel already had at other
      // positions are kept.
      if (entry.conversionFactors.size() <= position) entry.conversionFactors.resize(position + 1);
      entry.conversionFactors[position] = factor;
    }
  }
  return wanted;
}

ConversionChannelChanges ConversionChanges(const std::map<uint32_t, velmora::Channel>& wanted,
                                           const std::map<uint32_t, velmora::Channel>& custom) {
  // Starts by assuming that every wanted channel must be added; the loop then strikes out those
  // already in place.
  ConversionChannelChanges changes{{}, wanted};
  for (const auto& [number, channel] : custom) {
    const auto match = changes.add.find(number);
    // Both number and content must match. If channel 4 exists with other factors, it stays in
    // `add` and its number also goes into `remove`, so the removal has to be carried out before
    // the addition.
    if (match != changes.add.end() && match->second == channel) {
      changes.add.erase(match);
    } else if (channel.configType == ConfigType::SingleAxisConfig && channel.sensorID == 2) {
      changes.remove.push_back(number);
    }
  }
  return changes;
}

}  // namespace novice_send
