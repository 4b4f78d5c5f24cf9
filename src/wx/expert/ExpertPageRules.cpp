/*
 * Maps a tree item, known by its label and group label, to a page number, to the configuration
 * types its page concerns, and to the operation that fills the page. Each question has its own
 * table, and a scan stops at the first row that matches. For a dispatch, the arguments are bundled
 * into one call object, from which the row's runner picks the sensor, channel or input and invokes
 * the registered operation. The tables repeat the labels independently, so a new item has to be
 * added to each table that should know it.
 */
#include "wx/expert/ExpertPageRules.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

#include "data/VelmoraConfig.h"

using velmora::AxisConfigDescriptorType;
using velmora::ConfigType;
using velmora::VelmoraConfig;

namespace {

// These spellings must equal the literals in the tables below. If only a table changed, Number()
// and the empty-book choice would no longer recognise the group item.
const wxString kExpertPagesAnalog = "Analog Inputs (All)";
const wxString kExpertPagesZuvo = "zuvoDAQ";
const wxString kExpertPagesPower = "Power Management";
const wxString kExpertPagesCustom = "Custom Channels";
// A single-axis sensor number. The barometer row takes 0 and 3 and the temperature row 1, 4 and 5,
// so the three pages do not overlap.
constexpr uint32_t kExpertPagesZuvoSensorID = 2;

// A row matches the item's label, or with `orGroup` also its group label.
struct ExpertPagesMatch {
  const char* label;
  bool orGroup;

  // The comparison is exact, so "Accelerometer" does not also catch "Accelerometer (High G)". With
  // orGroup, "Input 3" in the group "Analog Inputs (All)" matches through its group.
  bool Matches(const ExpertTreeLabels& item) const {
    return item.label == label || (orGroup && item.group == label);
  }
};

struct ExpertPagesIndexRow {
  ExpertPagesMatch match;
  unsigned page;
};

// The array size has to equal the number of rows: with a row too few it still compiles, but the
// last entry has a null label. Both accelerometer items share page 3, so 21 rows give pages 1 to
// 20.
const std::array<ExpertPagesIndexRow, 21>& ExpertPagesIndexRows() {
  static const std::array<ExpertPagesIndexRow, 21> rows{{
      {{"Global", false}, 1},
      {{"Radio", false}, 2},
      {{"Accelerometer", false}, 3},
      {{"Accelerometer (High G)", false}, 3},
      {{"Compass", false}, 4},
      {{"Gyroscope", false}, 5},
      {{"Analog Inputs (All)", true}, 6},
      {{"IEPE Voltage", false}, 7},
      {{"Flash Logging", false}, 8},
      {{"RTC", false}, 9},
      {{"IMA", false}, 10},
      {{"Correlation", false}, 11},
      {{"ADC", false}, 12},
      {{"Status", false}, 13},
      {{"Barometer", false}, 14},
      {{"Temperature", false}, 15},
      {{"Custom Channels", true}, 16},
      {{"GNSS", false}, 17},
      {{"zuvoDAQ", true}, 18},
      {{"Power Management", true}, 19},
      {{"Scheduler", false}, 20},
  }};
  return rows;
}

struct ExpertPagesTypeRow {
  ExpertPagesMatch match;
  std::vector<ConfigType> types;
};

// "Custom Channels" has no row here, which is how ExpertConfigSelected() comes to answer false for
// it. A type may stand in several rows, as SingleAxisConfig does for the barometer, temperature
// and zuvoDAQ pages.
const std::array<ExpertPagesTypeRow, 20>& ExpertPagesTypeRows() {
  using T = ConfigType;
  static const std::array<ExpertPagesTypeRow, 20> rows{{
      {{"Global", false}, {T::GlobalSamplingConfig}},
      {{"Radio", false}, {T::RadioConfig}},
      {{"Accelerometer", false}, {T::AccelConfig, T::TripleAxisConfig, T::AccelConfigExt}},
      {{"Accelerometer (High G)", false}, {T::AccelConfig, T::TripleAxisConfig, T::AccelConfigExt}},
      {{"Compass", false}, {T::CompassConfig, T::TripleAxisConfig}},
      {{"Gyroscope", false}, {T::TripleAxisConfig, T::GyroConfig}},
      {{"Analog Inputs (All)", true}, {T::ADC2Config, T::KrynBoardConfig}},
      {{"IEPE Voltage", false}, {T::KrynBoardConfig}},
      {{"Flash Logging", false}, {T::LoggingConfig}},
      {{"RTC", false}, {T::RTCConfig}},
      {{"IMA", false}, {T::IMAConfig}},
      {{"Correlation", false}, {T::CorrelationConfig}},
      {{"ADC", false}, {T::ADCConfig}},
      {{"Status", false}, {T::StatusConfig}},
      {{"Barometer", false}, {T::SingleAxisConfig}},
      {{"Temperature", false}, {T::SingleAxisConfig}},
      {{"GNSS", false}, {T::OtherAxisConfig}},
      {{"zuvoDAQ", true}, {T::SingleAxisConfig}},
      {{"Power Management", true}, {T::OtherAxisConfig}},
      {{"Scheduler", false}, {T::OtherAxisConfig}},
  }};
  return rows;
}

// One dispatch: the set, the item and what the page controls say.
struct ExpertPagesCall {
  // The members are references to the arguments of DispatchExpertPage(), so a call object must not
  // outlive that function's run.
  const VelmoraConfig& config;
  const ExpertTreeLabels& item;
  const ExpertPageState& state;
  const ExpertPageOperations& operations;
  // Called without a test for emptiness by the four group pages, so the caller has to supply a
  // callable function.
  const std::function<void(ExpertTitle, const wxString&)>& title;

  // An unregistered page leaves an empty function, and calling that would throw
  // std::bad_function_call. It is tested first and counts as nothing shown.
  bool Whole(const std::function<ExpertPageOperations::WholeUse>& operation) const {
    return operation && operation(config);
  }
  // The first sensor of the axis type whose configuration the set holds.
  std::optional<uint32_t> FirstSensor(ConfigType type, std::initializer_list<uint32_t> ids) const {
    // The order of the ids is their priority. Sensor numbers are counted per type: 1 is a
    // gyroscope among the triple-axis sensors but a temperature among the single-axis ones.
    for (const uint32_t id : ids) {
      if (config.HasConfig(type, static_cast<int32_t>(id), AxisConfigDescriptorType::Configuration))
        return id;
    }
    return std::nullopt;
  }
  // A triple-axis record takes precedence over the legacy one. Once a sensor is found the legacy
  // operation is not tried, even if the triple-axis operation is unregistered or returns false.
  bool TripleOr(std::initializer_list<uint32_t> ids,
                const std::function<ExpertPageOperations::WholeUse>& legacy) const {
    if (const auto id = FirstSensor(ConfigType::TripleAxisConfig, ids)) {
      return operations.tripleAxis.use && operations.tripleAxis.use(config, *id);
    }
    return Whole(legacy);
  }
  // Unlike TripleOr() this has no fallback: without a record for one of the ids nothing is shown.
  bool Single(std::initializer_list<uint32_t> ids) const {
    const auto id = FirstSensor(ConfigType::SingleAxisConfig, ids);
    return id && operations.singleAxis.use && operations.singleAxis.use(config, *id, -1);
  }
  // The number of a group's child item; `groupValue` for the group item.
  int Number(const wxString& group, int groupValue) const {
    // The group item is told apart by its label, since its own text carries no number. A child
    // without a readable number yields 0, whatever groupValue is.
    return item.label == group ? groupValue : TreeLabelNumber(item.label);
  }
};

using ExpertPagesRunner = bool (*)(const ExpertPagesCall&);

bool ExpertPagesZuvo(const ExpertPagesCall& call) {
  const int channel = call.Number(kExpertPagesZuvo, 0);
  const wxString shown = call.state.zuvoSettings ? "Settings" : "Capabilities";
  // The title tests the label and not the number, because a child whose label has no number also
  // yields channel 0.
  call.title(ExpertTitle::Zuvo, call.item.label == kExpertPagesZuvo
                                    ? wxString::Format("zuvoDAQ %s", shown)
                                    : wxString::Format("zuvoDAQ Channel %d %s", channel, shown));
  const auto& ops = call.operations;
  if (call.state.zuvoSettings) {
    // The channel is passed as the instance, so the group item asks for instance 0.
    return ops.singleAxis.use && ops.singleAxis.use(call.config, kExpertPagesZuvoSensorID, channel);
  }
  return ops.singleAxisCapability && ops.singleAxisCapability(call.config, channel);
}

// The board's operation for the input; with it, or for all inputs, the
// second-generation inputs' too. Without a board the input item shows the
// second-generation input it stands for.
bool ExpertPagesAnalog(const ExpertPagesCall& call) {
  const int input = call.Number(kExpertPagesAnalog, 0);
  call.title(ExpertTitle::Analog, input == 0 ? wxString("Combined Analog Input Settings")
                                             : wxString::Format("Analog Input %d Settings", input));
  const auto& ops = call.operations;
  const bool board = ops.krynBoard.use && ops.krynBoard.use(call.config, input);
  if (board || input <= 0) {
    // Evaluated into a variable before the result is combined, so that a board that has shown its
    // data does not short-circuit this second call.
    const bool inputs = ops.adc2.use && ops.adc2.use(call.config, input);
    return board || inputs;
  }
  const auto known = call.state.analogInputs.find(input);
  // ADC indexes start at 0, but input 0 means all inputs, hence the + 1 below. If input 3 maps to
  // index 1, input 2 is requested; an input missing from the map falls back to index 0 and
  // requests input 1.
  const int index = known == call.state.analogInputs.end() ? 0 : known->second;
  return ops.adc2.use && ops.adc2.use(call.config, index + 1);
}

bool ExpertPagesPower(const ExpertPagesCall& call) {
  const bool settings = call.state.powerSettings;
  call.title(ExpertTitle::Power,
             wxString::Format("Power Management %s", settings ? "Settings" : "Capabilities"));
  const auto& ops = call.operations;
  // Both operands have the same function type, so this binds to the registered operation without
  // copying it. The item's label plays no part: kind and instance come from the page state.
  const auto& operation = settings ? ops.powerSettings.use : ops.powerCapabilities;
  return operation && operation(call.config, call.state.power.kind, call.state.power.instance);
}

bool ExpertPagesCustom(const ExpertPagesCall& call) {
  // The group value is -1 here and not 0, so channel 0 remains distinct from the group item.
  const int channel = call.Number(kExpertPagesCustom, -1);
  call.title(ExpertTitle::Custom, channel == -1
                                      ? wxString("Custom Channel Settings")
                                      : wxString::Format("Custom Channel %d Settings", channel));
  return call.operations.customChannel.use && call.operations.customChannel.use(channel);
}

struct ExpertPagesDispatchRow {
  ExpertPagesMatch match;
  // A plain function pointer, so a row's lambda cannot capture; whatever it needs has to come
  // through the call object.
  ExpertPagesRunner run;
};

const std::array<ExpertPagesDispatchRow, 21>& ExpertPagesDispatchRows() {
  using C = ExpertPagesCall;
  static const std::array<ExpertPagesDispatchRow, 21> rows{{
      {{"Global", false}, [](const C& c) { return c.Whole(c.operations.global.use); }},
      {{"Radio", false}, [](const C& c) { return c.Whole(c.operations.radio.use); }},
      {{"Flash Logging", false}, [](const C& c) { return c.Whole(c.operations.logging.use); }},
      {{"RTC", false}, [](const C& c) { return c.Whole(c.operations.rtc.use); }},
      {{"Accelerometer", false},
       [](const C& c) {
         // A set holding sensors 5 and 8 shows 5; one holding none of the three goes to the accel
         // operation.
         return c.TripleOr({0, 5, 8}, c.operations.accel.use);
       }},
      {{"Accelerometer (High G)", false},
       [](const C& c) {
         // Sensor 3 is requested without checking that the set holds it, and there is no legacy
         // fallback; the operation's result alone decides.
         return c.operations.tripleAxis.use && c.operations.tripleAxis.use(c.config, 3);
       }},
      {{"Compass", false},
       [](const C& c) {
         return c.TripleOr({2, 7}, c.operations.compass.use);
       }},
      {{"Gyroscope", false},
       [](const C& c) {
         return c.TripleOr({1, 6, 9}, c.operations.gyro.use);
       }},
      {{"Barometer", false},
       [](const C& c) {
         return c.Single({0, 3});
       }},
      {{"Temperature", false},
       [](const C& c) {
         return c.Single({1, 4, 5});
       }},
      {{"zuvoDAQ", true}, ExpertPagesZuvo},
      {{"IEPE Voltage", false},
       [](const C& c) {
         return c.operations.krynBoard.use && c.operations.krynBoard.use(c.config, -1);
       }},
      {{"Analog Inputs (All)", true}, ExpertPagesAnalog},
      {{"ADC", false}, [](const C& c) { return c.Whole(c.operations.adc.use); }},
      {{"IMA", false}, [](const C& c) { return c.Whole(c.operations.ima.use); }},
      {{"GNSS", false}, [](const C& c) { return c.Whole(c.operations.gps.use); }},
      {{"Power Management", true}, ExpertPagesPower},
      {{"Correlation", false}, [](const C& c) { return c.Whole(c.operations.correlation.use); }},
      {{"Status", false}, [](const C& c) { return c.Whole(c.operations.status.use); }},
      {{"Scheduler", false}, [](const C& c) { return c.Whole(c.operations.scheduler.use); }},
      {{"Custom Channels", true}, ExpertPagesCustom},
  }};
  return rows;
}

}  // namespace

unsigned ExpertPageIndex(const ExpertTreeLabels& item, bool nodeSelected) {
  if (!nodeSelected) return 0;
  for (const auto& row : ExpertPagesIndexRows()) {
    if (row.match.Matches(item)) return row.page;
  }
  return 0;
}

bool ExpertConfigSelected(const std::optional<ExpertTreeLabels>& selected, ConfigType type) {
  if (!selected) return false;
  for (const auto& row : ExpertPagesTypeRows()) {
    // The first matching row decides, even when the type is absent from it; later rows are not
    // consulted.
    if (row.match.Matches(*selected)) {
      return std::find(row.types.begin(), row.types.end(), type) != row.types.end();
    }
  }
  return false;
}

int TreeLabelNumber(const wxString& label) {
  // Searches from the end, so blanks earlier in the label do not matter.
  const int blank = label.Find(' ', true);
  if (blank == wxNOT_FOUND) return 0;
  long number = 0;
  // The whole remainder must be a number: "Input 3" gives 3, while "Input 3a" and "Analog Inputs
  // (All)" give 0.
  return label.Mid(static_cast<size_t>(blank) + 1).ToLong(&number) ? static_cast<int>(number) : 0;
}

ExpertDispatch DispatchExpertPage(const VelmoraConfig& config, const ExpertTreeLabels& item,
                                  const ExpertPageState& state,
                                  const ExpertPageOperations& operations,
                                  const std::function<void(ExpertTitle, const wxString&)>& title) {
  ExpertDispatch dispatch;
  // The empty book is chosen before any operation runs and whatever its outcome, so it is also set
  // when the page does show data.
  if (item.label == kExpertPagesZuvo || item.group == kExpertPagesZuvo) {
    dispatch.emptyBook = ExpertEmptyBook::Zuvo;
  } else if (item.label == kExpertPagesPower || item.group == kExpertPagesPower) {
    dispatch.emptyBook = ExpertEmptyBook::Power;
  }
  const ExpertPagesCall call{config, item, state, operations, title};
  for (const auto& row : ExpertPagesDispatchRows()) {
    if (row.match.Matches(item)) {
      dispatch.shown = row.run(call);
      // Stops even if the runner returned false, so an item never falls through to another row's
      // operation.
      break;
    }
  }
  return dispatch;
}
