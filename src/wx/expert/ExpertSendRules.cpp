/*
 * Decides what the expert dialog requests, sends or resets for the tree's selected item, and words
 * the questions it asks. Two tables are searched by label, and the first matching row wins: one
 * lists the records to request, the other holds the handler that runs the page's Get. RunExpertGet
 * gives the handler an ExpertSendCall, whose references let it fill the one outcome that is
 * returned. The two tables are separate, so a new kind of item needs a row in each one that should
 * know it.
 */
#include "wx/expert/ExpertSendRules.h"

#include <array>
#include <initializer_list>

#include "wx/sensor/SensorConfigStore.h"

using velmora::ConfigType;

namespace {

const wxString kExpertSendAnalog = "Analog Inputs (All)";
const wxString kExpertSendZuvo = "zuvoDAQ";
const wxString kExpertSendPower = "Power Management";
const wxString kExpertSendCustom = "Custom Channels";
// Takes the place of a sensor id where a record type is meant as a whole. Single also passes it as
// the last argument of the single-axis Get.
constexpr int32_t kExpertSendWhole = -1;

// A row matches the item's label, or with `orGroup` also its group label.
struct ExpertSendMatch {
  const char* label;
  bool orGroup;

  // With `orGroup` the entries below a group share the group's row, whatever their own label is.
  // The other rows need the exact label, so "Accelerometer (High G)" does not match
  // "Accelerometer".
  bool Matches(const ExpertTreeLabels& item) const {
    return item.label == label || (orGroup && item.group == label);
  }
};

// The entries are returned in the order listed, each a record type with a sensor id or
// kExpertSendWhole.
struct ExpertSendRequestRow {
  ExpertSendMatch match;
  std::vector<ExpertRequestEntry> entries;
};

// The rows are built on the first call and shared afterwards. "Custom Channels" has no row here,
// though it has one in the Get table.
const std::vector<ExpertSendRequestRow>& ExpertSendRequestRows() {
  using T = ConfigType;
  constexpr int32_t all = kExpertSendWhole;
  static const std::vector<ExpertSendRequestRow> rows{
      {{"Global", false}, {{T::GlobalSamplingConfig, all}}},
      {{"Radio", false}, {{T::RadioConfig, all}}},
      {{"Flash Logging", false}, {{T::LoggingConfig, all}}},
      {{"RTC", false}, {{T::RTCConfig, all}}},
      {{"Accelerometer", false},
       {{T::AccelConfig, all},
        {T::AccelConfigExt, all},
        {T::TripleAxisConfig, 0},
        {T::TripleAxisConfig, 5},
        {T::TripleAxisConfig, 8}}},
      {{"Accelerometer (High G)", false}, {{T::TripleAxisConfig, 3}}},
      {{"Compass", false},
       {{T::CompassConfig, all}, {T::TripleAxisConfig, 2}, {T::TripleAxisConfig, 7}}},
      {{"Gyroscope", false},
       {{T::GyroConfig, all},
        {T::TripleAxisConfig, 1},
        {T::TripleAxisConfig, 6},
        {T::TripleAxisConfig, 9}}},
      {{"Barometer", false}, {{T::SingleAxisConfig, 0}, {T::SingleAxisConfig, 3}}},
      {{"Temperature", false},
       {{T::SingleAxisConfig, 1}, {T::SingleAxisConfig, 4}, {T::SingleAxisConfig, 5}}},
      {{"zuvoDAQ", true}, {{T::SingleAxisConfig, 2}}},
      {{"IEPE Voltage", false}, {{T::KrynBoardConfig, all}}},
      {{"Analog Inputs (All)", true}, {{T::KrynBoardConfig, all}, {T::ADC2Config, all}}},
      {{"ADC", false}, {{T::ADCConfig, all}}},
      {{"IMA", false}, {{T::IMAConfig, all}}},
      {{"GNSS", false}, {{T::OtherAxisConfig, 2}}},
      {{"Power Management", true}, {{T::OtherAxisConfig, 0}}},
      {{"Correlation", false}, {{T::CorrelationConfig, all}}},
      {{"Status", false}, {{T::StatusConfig, all}}},
      {{"Scheduler", false}, {{T::OtherAxisConfig, 3}}},
  };
  return rows;
}

// One Get run: the request, the table and what the run found.
struct ExpertSendCall {
  const ExpertGetRequest& request;
  const ExpertPageOperations& operations;
  ExpertGetOutcome& outcome;

  // Without a `received` function nothing counts as held by the node. The handlers then take their
  // fallback record, or skip the node when applying to the checked nodes.
  bool Has(ConfigType type, int32_t sensorID = kExpertSendWhole) const {
    return request.received && request.received(type, sensorID);
  }
  // An apply to the checked nodes skips a node the condition excludes.
  bool Excluded(bool condition) const {
    // Without `applyAll` a false condition has no effect, so the Get runs even for a record that
    // was not received. The result is the outcome's flag, which nothing here clears again.
    if (request.applyAll && !condition) outcome.skipped = true;
    return outcome.skipped;
  }
  // The order of the ids is their priority: for {1, 6, 9} with 6 and 9 received, the result is 6.
  std::optional<uint32_t> FirstSensor(ConfigType type, std::initializer_list<uint32_t> ids) const {
    for (const uint32_t id : ids) {
      if (Has(type, static_cast<int32_t>(id))) return id;
    }
    return std::nullopt;
  }
  // An unset operation leaves `outcome.first` as it was, since calling an empty std::function
  // would throw.
  template <class Get, class... Args>
  void Run(const std::function<Get>& get, Args&&... args) const {
    if (get) outcome.first = get(std::forward<Args>(args)...);
  }
  // A page of one record for the node, sent where the node holds its type.
  void Whole(const std::function<ExpertPageOperations::NodeGet>& get, ConfigType type) const {
    if (!Excluded(Has(type))) Run(get, request.node);
  }
  // The triple-axis entry of the first sensor present, else the legacy
  // record, which an apply to the checked nodes sends only where present.
  void TripleOr(std::initializer_list<uint32_t> ids,
                const std::function<ExpertPageOperations::NodeGet>& legacy,
                ConfigType legacyType) const {
    // A sensor found here is known to be received, so this branch needs no Excluded test.
    if (const auto id = FirstSensor(ConfigType::TripleAxisConfig, ids)) {
      Run(operations.tripleAxis.get, request.node, *id);
    } else {
      Whole(legacy, legacyType);
    }
  }
  // There is no fallback as in TripleOr: if none of the ids was received, no Get runs and the
  // outcome is left unchanged.
  void Single(std::initializer_list<uint32_t> ids) const {
    if (const auto id = FirstSensor(ConfigType::SingleAxisConfig, ids))
      Run(operations.singleAxis.get, request.node, *id, kExpertSendWhole);
  }
  // The group's own entry has no number of its own, so the caller supplies the value that stands
  // for the whole group. For the entries below it the number comes from the label.
  int Number(const wxString& group, int groupValue) const {
    return request.item.label == group ? groupValue : TreeLabelNumber(request.item.label);
  }
};

// Tries the triple-axis sensors first, then the extended record, then the plain one. Only the last
// step can skip the node, because the first two run only for records already found. A node with
// sensor 5 and an extended record sends sensor 5.
void ExpertSendAccel(const ExpertSendCall& call) {
  if (const auto id = call.FirstSensor(ConfigType::TripleAxisConfig, {0, 5, 8})) {
    call.Run(call.operations.tripleAxis.get, call.request.node, *id);
  } else if (call.Has(ConfigType::AccelConfigExt)) {
    call.Run(call.operations.accelExt, call.request.node);
  } else {
    call.Whole(call.operations.accel.get, ConfigType::AccelConfig);
  }
}

// The sensor board's record of the input (0: all inputs) and the inputs'
// record of the input the page was shown with; without a board record the
// inputs' record is the one sent, and the name tells which part is missing.
void ExpertSendAnalog(const ExpertSendCall& call) {
  const ExpertGetRequest& request = call.request;
  const ExpertAnalogContext& analog = request.analog;
  ExpertGetOutcome& outcome = call.outcome;
  outcome.analog = true;
  outcome.name = "Analog Input";
  const int input = call.Number(kExpertSendAnalog, 0);
  // Both Gets of this handler receive the same errors and warnings, so their texts are gathered in
  // one place.
  if (const auto& get = call.operations.krynBoard.get)
    outcome.first = get(request.node, input, outcome.errors, outcome.warnings);
  // The inputs' record may be numbered differently from the tree. Without a shown board, input 3
  // with a stored index of 5 asks for 6, and an input with no stored index asks for 1. Input 0,
  // meaning all, is passed on unchanged.
  int shown = input;
  if (input > 0 && !analog.shownBoard) {
    const auto known = analog.shownIndices.find(input);
    shown = (known == analog.shownIndices.end() ? 0 : known->second) + 1;
  }
  if (const auto& get = call.operations.adc2.get)
    outcome.second = get(request.node, shown, outcome.errors, outcome.warnings);
  // A suffix is added only when at least one expected part was created. If both parts are expected
  // and just the inputs' record exists, the name becomes "Analog Input (without Sensor Board
  // settings)". If neither exists, the name stays plain.
  if (analog.found && ((analog.adc2 && outcome.second) || (analog.board && outcome.first))) {
    if (!outcome.first && analog.board) outcome.name += " (without Sensor Board settings)";
    if (!outcome.second && analog.adc2) outcome.name += " (without ADC settings)";
  }
  // Must stay last, because the tests above use `first` and `second` to tell which part is
  // missing. After the swap the inputs' record is in `first`, as for the pages with a single
  // record.
  if (!outcome.first && (request.applyAll || analog.found)) outcome.first.swap(outcome.second);
}

// This page reports through `applied` instead of a record in `first`, and an unset Get leaves it
// false. The group's entry passes -1, and an entry below it passes the number in its label. There
// is no Excluded test, so a node is not skipped here.
void ExpertSendCustomChannel(const ExpertSendCall& call) {
  ExpertGetOutcome& outcome = call.outcome;
  outcome.customChannel = true;
  if (call.request.applyAll) outcome.name = "Custom Channel";
  const auto& get = call.operations.customChannel.get;
  outcome.applied = get && get(call.request.node, call.Number(kExpertSendCustom, -1));
}

// `run` is a plain function pointer, so the rows' lambdas cannot capture and must take what they
// need from the ExpertSendCall.
struct ExpertSendGetRow {
  ExpertSendMatch match;
  void (*run)(const ExpertSendCall&);
};

// The array size must follow the number of rows. Too many rows fail to compile, but too few would
// leave entries at the end with a null label and a null `run`.
const std::array<ExpertSendGetRow, 21>& ExpertSendGetRows() {
  using C = ExpertSendCall;
  using T = ConfigType;
  static const std::array<ExpertSendGetRow, 21> rows{{
      {{"Global", false},
       [](const C& c) { c.Whole(c.operations.global.get, T::GlobalSamplingConfig); }},
      {{"Radio", false}, [](const C& c) { c.Whole(c.operations.radio.get, T::RadioConfig); }},
      {{"Flash Logging", false},
       [](const C& c) {
         // Whole does not fit here, because it passes the node and this Get takes no argument. The
         // Correlation row is written out for the same reason.
         if (!c.Excluded(c.Has(T::LoggingConfig))) c.Run(c.operations.logging.get);
       }},
      {{"RTC", false}, [](const C& c) { c.Whole(c.operations.rtc.get, T::RTCConfig); }},
      {{"Accelerometer", false}, ExpertSendAccel},
      {{"Accelerometer (High G)", false},
       [](const C& c) {
         if (!c.Excluded(c.Has(T::TripleAxisConfig, 3)))
           c.Run(c.operations.tripleAxis.get, c.request.node, uint32_t{3});
       }},
      {{"Compass", false},
       [](const C& c) {
         c.TripleOr({2, 7}, c.operations.compass.get, T::CompassConfig);
       }},
      {{"Gyroscope", false},
       [](const C& c) {
         c.TripleOr({1, 6, 9}, c.operations.gyro.get, T::GyroConfig);
       }},
      {{"Barometer", false},
       [](const C& c) {
         c.Single({0, 3});
       }},
      {{"Temperature", false},
       [](const C& c) {
         c.Single({1, 4, 5});
       }},
      {{"zuvoDAQ", true},
       [](const C& c) {
         // Set before the Excluded test, so a skipped node is still reported under the group's
         // name rather than the entry's label. The Power Management row does the same.
         c.outcome.name = kExpertSendZuvo;
         if (c.Excluded(c.Has(T::SingleAxisConfig, 2))) return;
         c.Run(c.operations.singleAxis.get, c.request.node, uint32_t{2},
               static_cast<int32_t>(c.Number(kExpertSendZuvo, 0)));
       }},
      {{"IEPE Voltage", false},
       [](const C& c) {
         // The supply is read by the board's Get, whose texts are not shown
         // for it.
         wxString errors;
         wxString warnings;
         c.Run(c.operations.krynBoard.get, c.request.node, int32_t{-1}, errors, warnings);
       }},
      {{"Analog Inputs (All)", true}, ExpertSendAnalog},
      {{"ADC", false}, [](const C& c) { c.Whole(c.operations.adc.get, T::ADCConfig); }},
      {{"IMA", false}, [](const C& c) { c.Whole(c.operations.ima.get, T::IMAConfig); }},
      {{"GNSS", false},
       [](const C& c) {
         // GNSS, Power Management and Scheduler share one record type and differ only in the
         // sensor id. The id must therefore be part of the test, which Whole would leave out.
         if (!c.Excluded(c.Has(T::OtherAxisConfig, 2))) c.Run(c.operations.gps.get, c.request.node);
       }},
      {{"Power Management", true},
       [](const C& c) {
         c.outcome.name = kExpertSendPower;
         if (c.Excluded(c.Has(T::OtherAxisConfig, 0))) return;
         // The kind and instance come from the request's power selection, not from a number in the
         // label.
         c.Run(c.operations.powerSettings.get, c.request.node, c.request.power.kind,
               c.request.power.instance);
       }},
      {{"Correlation", false},
       [](const C& c) {
         if (!c.Excluded(c.Has(T::CorrelationConfig))) c.Run(c.operations.correlation.get);
       }},
      {{"Status", false}, [](const C& c) { c.Whole(c.operations.status.get, T::StatusConfig); }},
      {{"Scheduler", false},
       [](const C& c) {
         if (!c.Excluded(c.Has(T::OtherAxisConfig, 3)))
           c.Run(c.operations.scheduler.get, c.request.node);
       }},
      {{"Custom Channels", true}, ExpertSendCustomChannel},
  }};
  return rows;
}

}  // namespace

std::vector<ExpertRequestEntry> ExpertRequestEntries(const ExpertTreeLabels& item) {
  // Returns a copy of the first matching row's entries. An item without a row gives an empty list,
  // meaning there is nothing to request.
  for (const auto& row : ExpertSendRequestRows()) {
    if (row.match.Matches(item)) return row.entries;
  }
  return {};
}

wxString ExpertResetName(const ExpertTreeLabels& item) {
  // Gives a group's entry and the entries below it the same name, so a reset question names the
  // whole group even when one entry is selected.
  const auto within = [&](const wxString& group) {
    return item.label == group || item.group == group;
  };
  if (within(kExpertSendZuvo)) return kExpertSendZuvo;
  if (within(kExpertSendAnalog)) return "Analog";
  if (within(kExpertSendPower)) return kExpertSendPower;
  return item.label;
}

std::optional<uint32_t> ExpertRequestTarget(bool broadcastPopup, bool broadcastBox, bool everyNode,
                                            std::optional<uint32_t> selected) {
  // Any of the three flags overrides the selected node. Without them an empty selection stays
  // empty, so the caller must handle having no target.
  if (broadcastPopup || broadcastBox || everyNode) return SensorConfigStore::kAllNodes;
  return selected;
}

std::vector<uint32_t> ExpertApplyTargets(bool broadcastBox, const std::vector<uint32_t>& checked) {
  // A broadcast replaces the checked nodes with the single all-nodes id, even when none is
  // checked. Without it, an empty list means no target.
  if (broadcastBox) return {SensorConfigStore::kAllNodes};
  return checked;
}

ExpertGetOutcome RunExpertGet(const ExpertGetRequest& request,
                              const ExpertPageOperations& operations) {
  ExpertGetOutcome outcome;
  // The label is the default name, which a handler may replace. If no row matches, the outcome
  // comes back with only this name set.
  outcome.name = request.item.label;
  const ExpertSendCall call{request, operations, outcome};
  for (const auto& row : ExpertSendGetRows()) {
    if (row.match.Matches(request.item)) {
      row.run(call);
      break;
    }
  }
  return outcome;
}

wxString ExpertResetQuestion(const wxString& name, const wxString& nodeName, bool broadcast) {
  return "Are you sure to reset the " + name + " configuration of " +
         (broadcast ? wxString(" all nodes") : nodeName) + " to its default settings?";
}

wxString ExpertSendQuestion(const wxString& name, const wxString& nodeName, bool broadcast) {
  // The node is the source of the settings in a broadcast but their destination otherwise, so the
  // two texts use its name differently.
  if (broadcast) {
    return "Are you sure you want to broadcast the (modified) " + name + " configuration from " +
           nodeName + " to all nodes?";
  }
  return "Are you sure you want to send the (modified) " + name + " configuration to " + nodeName +
         "?";
}

wxString ExpertSendCheckedQuestion(const wxString& name, bool broadcast) {
  // The wxString around the choice is needed, because two plain character pointers cannot be
  // joined with +.
  return "Are you sure you want to " + wxString(broadcast ? "broadcast" : "send") +
         " the (modified) " + name + " configuration to " +
         (broadcast ? "all nodes?" : "all checked nodes?");
}

// The line has no newline at its end, unlike the messages that the page rules append.
wxString ExpertUnableLine(const wxString& name) {
  return "Unable to create the " + name + " configuration.";
}
