/*
 * Pins down how a tree item, given as label and group, turns into request entries, question texts,
 * target nodes and finally calls of the page Gets. Plain tables and single expectations cover the
 * first three. For the calls, RecordingGets supplies operations that journal their arguments and
 * return simple records, while Request builds the input for node 5 with a chosen set of held
 * records. RunExpertGet joins the two, and the tests compare the journal and the outcome. The
 * operations point back at their RecordingGets, so it has to live as long as they are used.
 */
#include "wx/expert/ExpertSendRules.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "data/config/AbstractConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "support/TextLine.h"

namespace velmora::expert_send_rules_test {

using Lines = std::vector<std::string>;
using T = ConfigType;

using test::Line;

// An entry is a config type with a sensor id, or -1 where the type is requested without one. One
// item can need several entries: the compass asks for its own record and for triple-axis sensors 2
// and 7.
TEST(ExpertSendRules, EachItemRequestsItsEntries) {
  using Entries = std::vector<ExpertRequestEntry>;
  const struct {
    const char* label;
    const char* group;
    // Compared as a vector, so the order of the entries counts as well as their content.
    Entries entries;
  } cases[] = {
      {"Global", "", {{T::GlobalSamplingConfig, -1}}},
      {"Radio", "", {{T::RadioConfig, -1}}},
      {"Flash Logging", "", {{T::LoggingConfig, -1}}},
      {"RTC", "", {{T::RTCConfig, -1}}},
      {"Accelerometer",
       "Sensors",
       {{T::AccelConfig, -1},
        {T::AccelConfigExt, -1},
        {T::TripleAxisConfig, 0},
        {T::TripleAxisConfig, 5},
        {T::TripleAxisConfig, 8}}},
      {"Accelerometer (High G)", "Sensors", {{T::TripleAxisConfig, 3}}},
      {"Compass",
       "Sensors",
       {{T::CompassConfig, -1}, {T::TripleAxisConfig, 2}, {T::TripleAxisConfig, 7}}},
      {"Gyroscope",
       "Sensors",
       {{T::GyroConfig, -1},
        {T::TripleAxisConfig, 1},
        {T::TripleAxisConfig, 6},
        {T::TripleAxisConfig, 9}}},
      {"Barometer", "Sensors", {{T::SingleAxisConfig, 0}, {T::SingleAxisConfig, 3}}},
      {"Temperature",
       "Sensors",
       {{T::SingleAxisConfig, 1}, {T::SingleAxisConfig, 4}, {T::SingleAxisConfig, 5}}},
      {"zuvoDAQ", "Sensors", {{T::SingleAxisConfig, 2}}},
      {"Channel 3", "zuvoDAQ", {{T::SingleAxisConfig, 2}}},
      {"IEPE Voltage", "Sensors", {{T::KrynBoardConfig, -1}}},
      {"Analog Inputs (All)", "Sensors", {{T::KrynBoardConfig, -1}, {T::ADC2Config, -1}}},
      {"Input 2", "Analog Inputs (All)", {{T::KrynBoardConfig, -1}, {T::ADC2Config, -1}}},
      {"ADC", "Sensors", {{T::ADCConfig, -1}}},
      {"IMA", "", {{T::IMAConfig, -1}}},
      {"GNSS", "Sensors", {{T::OtherAxisConfig, 2}}},
      {"Power Management", "", {{T::OtherAxisConfig, 0}}},
      {"PH1", "Power Management", {{T::OtherAxisConfig, 0}}},
      {"Correlation", "", {{T::CorrelationConfig, -1}}},
      {"Status", "", {{T::StatusConfig, -1}}},
      {"Scheduler", "", {{T::OtherAxisConfig, 3}}},
      // Outside the table.
      {"Sensors", "", {}},
      {"Custom Channels", "", {}},
      {"Channel 4", "Custom Channels", {}},
      // A group of the table matches only as a group.
      {"Channel 3", "Sensors", {}},
  };
  // The group is part of the key: "Channel 3" gives single-axis sensor 2 under zuvoDAQ, but
  // nothing under Sensors.
  for (const auto& c : cases) {
    EXPECT_EQ(ExpertRequestEntries({c.label, c.group}), c.entries) << c.label << " in " << c.group;
  }
}

// Children of zuvoDAQ, of the analog inputs and of power management are named after their group,
// because the reset covers the whole group: "Channel 2" becomes "zuvoDAQ". The analog group itself
// is shortened to "Analog", and the other labels in the table stay as they are.
TEST(ExpertSendRules, ResetNamesAndQuestions) {
  const struct {
    const char* label;
    const char* group;
    const char* name;
  } names[] = {
      {"Global", "", "Global"},
      {"Channel 2", "zuvoDAQ", "zuvoDAQ"},
      {"zuvoDAQ", "Sensors", "zuvoDAQ"},
      {"Input 1", "Analog Inputs (All)", "Analog"},
      {"Analog Inputs (All)", "Sensors", "Analog"},
      {"USR", "Power Management", "Power Management"},
      {"Gyroscope", "Sensors", "Gyroscope"},
  };
  for (const auto& c : names)
    EXPECT_EQ(ExpertResetName({c.label, c.group}), c.name) << c.label << " in " << c.group;

  // The last argument chooses all nodes over the named one, so "Node 5" is passed here but must
  // not appear in the text. The questions are compared character for character.
  EXPECT_EQ(ExpertResetQuestion("Global", "Node 5", true),
            "Are you sure to reset the Global configuration of  all nodes to its default "
            "settings?");
  EXPECT_EQ(ExpertResetQuestion("Global", "Node 5", false),
            "Are you sure to reset the Global configuration of Node 5 to its default settings?");
  EXPECT_EQ(ExpertSendQuestion("Radio", "Node 5", false),
            "Are you sure you want to send the (modified) Radio configuration to Node 5?");
  // In a broadcast the named node changes its role: it is the source of the configuration ("from
  // Node 5") and no longer the receiver.
  EXPECT_EQ(ExpertSendQuestion("Radio", "Node 5", true),
            "Are you sure you want to broadcast the (modified) Radio configuration from Node 5 "
            "to all nodes?");
  // This question takes no node name, because the receivers are the checked nodes or, in a
  // broadcast, all nodes whether checked or not.
  EXPECT_EQ(ExpertSendCheckedQuestion("Status", false),
            "Are you sure you want to send the (modified) Status configuration to all checked "
            "nodes?");
  EXPECT_EQ(ExpertSendCheckedQuestion("Status", true),
            "Are you sure you want to broadcast the (modified) Status configuration to all nodes?");
  EXPECT_EQ(ExpertUnableLine("Global"), "Unable to create the Global configuration.");
}

// Any one of the three flags turns a request into 0xffff, whatever node is selected; only with all
// of them off does the selected node count.
TEST(ExpertSendRules, TargetsOfRequestsAndApplies) {
  const std::optional<uint32_t> none;
  // popup, box, button, selected -> target
  EXPECT_EQ(ExpertRequestTarget(false, false, false, 5u), std::optional<uint32_t>(5));
  // With no flag and no selection the result is an empty optional, which a caller must tell apart
  // from a node number.
  EXPECT_EQ(ExpertRequestTarget(false, false, false, none), none);
  // The popup flag needs no selection, so the missing node does not empty the target.
  EXPECT_EQ(ExpertRequestTarget(true, false, false, none), std::optional<uint32_t>(0xffff));
  EXPECT_EQ(ExpertRequestTarget(false, true, false, 5u), std::optional<uint32_t>(0xffff));
  EXPECT_EQ(ExpertRequestTarget(false, false, true, 5u), std::optional<uint32_t>(0xffff));
  // The nodes keep the order they were given in; 7 before 5 shows that they are not sorted.
  EXPECT_EQ(ExpertApplyTargets(false, {7, 5, 240}), (std::vector<uint32_t>{7, 5, 240}));
  // A broadcast replaces the whole list by a single target, so two nodes do not lead to two sends.
  EXPECT_EQ(ExpertApplyTargets(true, {7, 5}), std::vector<uint32_t>{0xffff});
  // Without a broadcast an empty list stays empty and does not fall back to all nodes.
  EXPECT_EQ(ExpertApplyTargets(false, {}), std::vector<uint32_t>{});
}

// Every Get writes its call into the journal and builds a record (the
// board's and the inputs' as told).
struct RecordingGets {
  // One line per call in call order, holding the operation's name and its arguments. A comparison
  // with it therefore catches a wrong argument, a missing call and a swapped order alike.
  Lines journal;
  // These two are read when a Get runs, not when Operations() builds the lambdas, so a test may
  // set them at any time before the run.
  bool board = true;
  bool inputs = true;

  // The record has the same type whatever was called; tests that use it look only at whether a
  // record came back, and learn from the journal which Get made it.
  ExpertRecord Made(const std::string& call) {
    journal.push_back(call);
    return std::make_shared<GlobalSamplingConfig>();
  }
  // The lambdas capture this, so the returned operations must not be used after the RecordingGets
  // is gone. Each test keeps it as a local variable while RunExpertGet works.
  ExpertPageOperations Operations() {
    ExpertPageOperations ops;
    // Builds a Get for a page whose record depends on the node alone. The inner lambda copies only
    // the pointer to the name, which is enough because string literals last for the whole program.
    // For node 5, whole("GetRadioConfig") journals "GetRadioConfig 5".
    const auto whole = [this](const char* name) {
      return [this, name](uint32_t node) { return Made(Line(name, " ", node)); };
    };
    ops.global.get = whole("GetGlobalConfig");
    ops.radio.get = whole("GetRadioConfig");
    ops.rtc.get = whole("GetRTCConfig");
    ops.accel.get = whole("GetAccelConfig");
    ops.accelExt = whole("GetAccelConfigExt");
    ops.compass.get = whole("GetCompassConfig");
    ops.gyro.get = whole("GetGyroConfig");
    ops.adc.get = whole("GetADCConfig");
    ops.ima.get = whole("GetIMAConfig");
    ops.gps.get = whole("GetGPSConfig");
    ops.status.get = whole("GetStatusConfig");
    ops.scheduler.get = whole("GetSchedulerConfig");
    // Logging and correlation take no node, so their journal lines end after the name.
    ops.logging.get = [this] { return Made("GetLoggingConfig"); };
    ops.correlation.get = [this] { return Made("GetCorrelationConfig"); };
    ops.tripleAxis.get = [this](uint32_t node, uint32_t id) {
      return Made(Line("GetTripleAxisConfig ", node, " ", id));
    };
    ops.singleAxis.get = [this](uint32_t node, uint32_t id, int32_t instance) {
      return Made(Line("GetSingleAxisConfig ", node, " ", id, " ", instance));
    };
    // The call is journalled before the board flag is looked at, so a refused Get still shows up
    // as called. The error is appended, not assigned, which keeps a text that another Get left in
    // the same string.
    ops.krynBoard.get = [this](uint32_t node, int32_t input, wxString& errors, wxString&) {
      journal.push_back(Line("GetKrynBoardConfig ", node, " ", input));
      if (!board) errors += "board refused\n";
      return board ? std::make_shared<GlobalSamplingConfig>() : ExpertRecord();
    };
    // The warning is written whether or not the inputs are refused, so the analog test can expect
    // it in each of its rows. The record is a RadioConfig on purpose: its type tells it apart from
    // the board's GlobalSamplingConfig.
    ops.adc2.get = [this](uint32_t node, int32_t input, wxString& errors, wxString& warnings) {
      journal.push_back(Line("GetADC2Config ", node, " ", input));
      warnings += "inputs corrected\n";
      if (!inputs) errors += "inputs refused\n";
      return inputs ? ExpertRecord(std::make_shared<RadioConfig>()) : ExpertRecord();
    };
    ops.powerSettings.get = [this](uint32_t node, int kind, int32_t instance) {
      return Made(Line("GetPowerManagementSettings ", node, " ", kind, " ", instance));
    };
    // A custom channel yields a success flag and no record. Channel 9 is the one that fails, which
    // gives the tests a refusal to look at.
    ops.customChannel.get = [this](uint32_t node, int32_t channel) {
      journal.push_back(Line("ApplyCustomChannel ", node, " ", channel));
      return channel != 9;
    };
    return ops;
  }
};

// What a node's received set holds, as (type, sensor id) pairs; -1 for a
// record without sensors.
using Held = std::set<std::pair<T, int32_t>>;

ExpertGetRequest Request(const char* label, const char* group, const Held& held, bool applyAll) {
  ExpertGetRequest request;
  request.item = {label, group};
  request.node = 5;
  request.applyAll = applyAll;
  // The set is captured by value because callers pass temporaries such as {}, which are gone by
  // the time RunExpertGet asks the predicate.
  request.received = [held](T type, int32_t sensorID) {
    // An id of -1 asks for the type under any sensor id: a set holding only {TripleAxisConfig, 5}
    // answers yes to (TripleAxisConfig, -1), yes to 5 and no to 3.
    if (sensorID == -1) {
      for (const auto& entry : held)
        if (entry.first == type) return true;
    }
    return held.count({type, sensorID}) > 0;
  };
  // Kind 1 and instance 2, the values the "PH2" row expects to find in "GetPowerManagementSettings
  // 5 1 2".
  request.power = {1, 2};
  return request;
}

// With applyAll set, a page whose record the node does not hold is skipped: "Global" with an empty
// set calls nothing. For a single node the same item runs its Get anyway. "IEPE Voltage" is the
// exception in the table, as its Get runs under applyAll with nothing held.
TEST(ExpertSendRules, EachItemRunsItsPagesGetWithItsCondition) {
  // Chosen to overlap: sensors 5 and 8 are both accelerometers, so 5 must win, and the AccelConfig
  // record beside them must not be used. No gyroscope sensor (1, 6 or 9) is present, so that page
  // is skipped although triple-axis records exist.
  const Held motion{{T::GlobalSamplingConfig, -1},
                    {T::AccelConfig, -1},
                    {T::TripleAxisConfig, 5},
                    {T::TripleAxisConfig, 8},
                    {T::CompassConfig, -1}};
  const struct {
    const char* label;
    const char* group;
    Held held;
    bool applyAll;
    Lines calls;
    // Separate from an empty result: "Temperature" without one of its sensors builds no record,
    // yet it does not count as skipped.
    bool skipped;
    const char* name;
  } cases[] = {
      {"Global", "", motion, false, {"GetGlobalConfig 5"}, false, "Global"},
      {"Global", "", {}, false, {"GetGlobalConfig 5"}, false, "Global"},
      {"Global", "", {}, true, {}, true, "Global"},
      {"Radio", "", {}, true, {}, true, "Radio"},
      {"Flash Logging",
       "",
       {{T::LoggingConfig, -1}},
       true,
       {"GetLoggingConfig"},
       false,
       "Flash Logging"},
      // The first triple-axis accelerometer present, before the legacy record.
      {"Accelerometer",
       "Sensors",
       motion,
       true,
       {"GetTripleAxisConfig 5 5"},
       false,
       "Accelerometer"},
      {"Accelerometer",
       "Sensors",
       {{T::AccelConfigExt, -1}},
       true,
       {"GetAccelConfigExt 5"},
       false,
       "Accelerometer"},
      {"Accelerometer",
       "Sensors",
       {{T::AccelConfig, -1}},
       true,
       {"GetAccelConfig 5"},
       false,
       "Accelerometer"},
      {"Accelerometer", "Sensors", {}, false, {"GetAccelConfig 5"}, false, "Accelerometer"},
      {"Accelerometer", "Sensors", {}, true, {}, true, "Accelerometer"},
      {"Accelerometer (High G)",
       "Sensors",
       {{T::TripleAxisConfig, 3}},
       true,
       {"GetTripleAxisConfig 5 3"},
       false,
       "Accelerometer (High G)"},
      {"Accelerometer (High G)", "Sensors", {}, true, {}, true, "Accelerometer (High G)"},
      {"Compass", "Sensors", motion, true, {"GetCompassConfig 5"}, false, "Compass"},
      {"Compass",
       "Sensors",
       {{T::TripleAxisConfig, 7}},
       true,
       {"GetTripleAxisConfig 5 7"},
       false,
       "Compass"},
      {"Gyroscope",
       "Sensors",
       {{T::TripleAxisConfig, 9}, {T::TripleAxisConfig, 6}},
       true,
       {"GetTripleAxisConfig 5 6"},
       false,
       "Gyroscope"},
      {"Gyroscope", "Sensors", motion, true, {}, true, "Gyroscope"},
      {"Barometer",
       "Sensors",
       {{T::SingleAxisConfig, 3}},
       true,
       {"GetSingleAxisConfig 5 3 -1"},
       false,
       "Barometer"},
      // No sensor of the page: no record, no skip.
      {"Temperature", "Sensors", {{T::SingleAxisConfig, 3}}, true, {}, false, "Temperature"},
      {"Channel 4",
       "zuvoDAQ",
       {{T::SingleAxisConfig, 2}},
       true,
       {"GetSingleAxisConfig 5 2 4"},
       false,
       "zuvoDAQ"},
      {"zuvoDAQ",
       "Sensors",
       {{T::SingleAxisConfig, 2}},
       false,
       {"GetSingleAxisConfig 5 2 0"},
       false,
       "zuvoDAQ"},
      {"zuvoDAQ", "Sensors", {}, true, {}, true, "zuvoDAQ"},
      {"IEPE Voltage", "Sensors", {}, true, {"GetKrynBoardConfig 5 -1"}, false, "IEPE Voltage"},
      {"ADC", "Sensors", {{T::ADCConfig, -1}}, true, {"GetADCConfig 5"}, false, "ADC"},
      {"IMA", "", {}, true, {}, true, "IMA"},
      {"GNSS", "Sensors", {{T::OtherAxisConfig, 2}}, true, {"GetGPSConfig 5"}, false, "GNSS"},
      {"GNSS", "Sensors", {{T::OtherAxisConfig, 0}}, true, {}, true, "GNSS"},
      {"PH2",
       "Power Management",
       {{T::OtherAxisConfig, 0}},
       true,
       {"GetPowerManagementSettings 5 1 2"},
       false,
       "Power Management"},
      {"Power Management", "", {}, true, {}, true, "Power Management"},
      {"Correlation",
       "",
       {{T::CorrelationConfig, -1}},
       true,
       {"GetCorrelationConfig"},
       false,
       "Correlation"},
      {"Status", "", {{T::StatusConfig, -1}}, true, {"GetStatusConfig 5"}, false, "Status"},
      {"Scheduler",
       "",
       {{T::OtherAxisConfig, 3}},
       true,
       {"GetSchedulerConfig 5"},
       false,
       "Scheduler"},
      {"Sensors", "", motion, true, {}, false, "Sensors"},
  };
  for (const auto& c : cases) {
    // A fresh recorder per row keeps the calls of earlier rows out of the journal.
    RecordingGets gets;
    const ExpertGetOutcome outcome =
        RunExpertGet(Request(c.label, c.group, c.held, c.applyAll), gets.Operations());
    const std::string where = Line(c.label, " in ", c.group, c.applyAll ? ", all" : ", one");
    EXPECT_EQ(gets.journal, c.calls) << where;
    EXPECT_EQ(outcome.skipped, c.skipped) << where;
    // With the default flags each record Get returns a record, so a first record must exist
    // exactly when the row expects a call.
    EXPECT_EQ(outcome.first != nullptr, !c.calls.empty()) << where;
    // Only the analog inputs can fill the second record; the rows here must leave it empty.
    EXPECT_EQ(outcome.second, nullptr) << where;
    EXPECT_EQ(outcome.name, c.name) << where;
    EXPECT_FALSE(outcome.customChannel || outcome.analog) << where;
  }
}

// Operations without an assigned Get must lead to an empty outcome and not to a call. The held
// single-axis sensor 0 belongs to the barometer page, so that label gets past its sensor lookup
// and the missing Get itself is what stops it.
TEST(ExpertSendRules, APageThatHasNotRegisteredItsGetBuildsNothing) {
  const ExpertPageOperations none;
  for (const char* label : {"Global", "Accelerometer", "Barometer", "Analog Inputs (All)",
                            "Custom Channels", "Power Management"}) {
    const ExpertGetOutcome outcome =
        RunExpertGet(Request(label, "", {{T::SingleAxisConfig, 0}}, false), none);
    EXPECT_EQ(outcome.first, nullptr) << label;
    EXPECT_EQ(outcome.second, nullptr) << label;
    EXPECT_FALSE(outcome.applied) << label;
  }
}

TEST(ExpertSendRules, CustomChannelsRegisterAndSendNothing) {
  RecordingGets gets;
  // The group item passes channel -1, while a child passes the number from its label, 9 below. An
  // empty held set together with applyAll does not stop it, so the skip rule of the record pages
  // does not apply here.
  const ExpertGetOutcome group =
      RunExpertGet(Request("Custom Channels", "", {}, true), gets.Operations());
  EXPECT_TRUE(group.customChannel);
  EXPECT_TRUE(group.applied);
  EXPECT_EQ(group.first, nullptr);
  EXPECT_EQ(group.name, "Custom Channel");
  const ExpertGetOutcome refused =
      RunExpertGet(Request("Channel 9", "Custom Channels", {}, false), gets.Operations());
  // The refusal by the operation reaches the outcome through applied; the name is then the child's
  // own label.
  EXPECT_FALSE(refused.applied);
  EXPECT_EQ(refused.name, "Channel 9");
  EXPECT_EQ(gets.journal, (Lines{"ApplyCustomChannel 5 -1", "ApplyCustomChannel 5 9"}));
}

// An analog item runs two Gets, the board's first and then the inputs'. If one of them builds
// nothing, the other's record moves to first place and the name may say what is left out. The rows
// vary the node's state, the shown board and the two refusals.
TEST(ExpertSendRules, TheAnalogInputsSendTheBoardAndTheInputsRecords) {
  const struct {
    const char* what;
    const char* label;
    // Passed in this order into request.analog. The shown board decides how "Input 2" is read:
    // with it the number goes to both Gets unchanged, without it the inputs' Get receives a number
    // derived from the ADC index.
    bool found, adc2, board, shownBoard;
    bool boardBuilt, inputsBuilt;
    bool applyAll;
    Lines calls;
    const char* name;
    // The first record is the board's (B), the inputs' (I) or none (-);
    // likewise the second.
    const char* records;
  } cases[] = {
      {"both records",
       "Input 2",
       true,
       true,
       true,
       true,
       true,
       true,
       false,
       {"GetKrynBoardConfig 5 2", "GetADC2Config 5 2"},
       "Analog Input",
       "BI"},
      {"a refused board value",
       "Input 2",
       true,
       true,
       true,
       true,
       false,
       true,
       false,
       {"GetKrynBoardConfig 5 2", "GetADC2Config 5 2"},
       "Analog Input (without Sensor Board settings)",
       "I-"},
      {"refused inputs",
       "Analog Inputs (All)",
       true,
       true,
       true,
       true,
       true,
       false,
       false,
       {"GetKrynBoardConfig 5 0", "GetADC2Config 5 0"},
       "Analog Input (without ADC settings)",
       "B-"},
      {"no board: the input stands for its ADC index",
       "Input 2",
       true,
       true,
       false,
       false,
       false,
       true,
       false,
       {"GetKrynBoardConfig 5 2", "GetADC2Config 5 7"},
       "Analog Input",
       "I-"},
      {"nothing built",
       "Input 1",
       true,
       true,
       true,
       true,
       false,
       false,
       false,
       {"GetKrynBoardConfig 5 1", "GetADC2Config 5 1"},
       "Analog Input",
       "--"},
      {"a node outside the current sets keeps its places",
       "Input 1",
       false,
       false,
       false,
       true,
       false,
       true,
       false,
       {"GetKrynBoardConfig 5 1", "GetADC2Config 5 1"},
       "Analog Input",
       "-I"},
      {"an apply to the checked nodes moves it up",
       "Input 1",
       false,
       false,
       false,
       true,
       false,
       true,
       true,
       {"GetKrynBoardConfig 5 1", "GetADC2Config 5 1"},
       "Analog Input",
       "I-"},
  };
  for (const auto& c : cases) {
    RecordingGets gets;
    gets.board = c.boardBuilt;
    gets.inputs = c.inputsBuilt;
    ExpertGetRequest request = Request(c.label, "Analog Inputs (All)", {}, c.applyAll);
    // The map links input 2 to ADC index 6. Without a shown board the inputs' Get receives index +
    // 1, which gives the 7 in "GetADC2Config 5 7", while the board's Get still receives 2.
    request.analog = {c.found, c.adc2, c.board, c.shownBoard, {{2, 6}}};
    const ExpertGetOutcome outcome = RunExpertGet(request, gets.Operations());
    // Tells the records apart by the types the two recording Gets build: RadioConfig for the
    // inputs, any other type for the board.
    const auto kind = [](const ExpertRecord& record) {
      if (!record) return '-';
      return record->GetConfigType() == T::RadioConfig ? 'I' : 'B';
    };
    EXPECT_EQ(gets.journal, c.calls) << c.what;
    EXPECT_EQ(outcome.name, c.name) << c.what;
    // The braces build a string of two characters, so both places are compared at once: "I-" means
    // that the inputs' record moved up, "-I" that it stayed second.
    EXPECT_EQ(std::string({kind(outcome.first), kind(outcome.second)}), c.records) << c.what;
    EXPECT_TRUE(outcome.analog) << c.what;
    // Holds for the applyAll row too, although its held set is empty.
    EXPECT_FALSE(outcome.skipped) << c.what;
    // Both Gets' texts are kept for the info bar, refusals and corrections apart.
    EXPECT_EQ(outcome.warnings, "inputs corrected\n") << c.what;
    // The board's text comes first because its Get runs first and both append to the same string.
    EXPECT_EQ(outcome.errors, wxString(c.boardBuilt ? "" : "board refused\n") +
                                  (c.inputsBuilt ? "" : "inputs refused\n"))
        << c.what;
  }
}

}  // namespace velmora::expert_send_rules_test
