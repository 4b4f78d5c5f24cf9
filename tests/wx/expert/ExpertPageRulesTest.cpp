/*
 * Checks how the label of a tree item, together with the label of its group, decides the page, the
 * config types concerned and the operations that fill the page. RecordingPages supplies operations
 * that write their name and arguments into a journal and return a preset answer. The dispatch
 * tests let the title callback write into that same journal, so one comparison covers which calls
 * ran, with what arguments and in what order. The preset answers then show how the dispatch works
 * out whether anything is shown.
 */
#include "wx/expert/ExpertPageRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/VelmoraConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "support/TextLine.h"

namespace velmora::expert_page_rules_test {

using Lines = std::vector<std::string>;

using test::Line;

// Every operation writes its call into the journal and answers `answer`
// (the board's operation its own `boardAnswer`).
struct RecordingPages {
  Lines journal;
  bool answer = true;
  // Kept apart from the common answer so that a test can have the board refuse while the analog
  // inputs accept, or the other way round.
  bool boardAnswer = false;

  // The returned operations hold a pointer to this object, so it must outlive them and stay where
  // it is while they are in use.
  ExpertPageOperations Operations() {
    ExpertPageOperations ops;
    // Makes an operation for pages that take the whole set and no further argument. The inner
    // lambda keeps only the name's pointer, which stays valid because the callers pass string
    // literals.
    const auto whole = [this](const char* name) {
      return [this, name](const VelmoraConfig&) {
        journal.push_back(name);
        return answer;
      };
    };
    ops.global.use = whole("UseGlobalConfig");
    ops.radio.use = whole("UseRadioConfig");
    ops.logging.use = whole("UseLoggingConfig");
    ops.rtc.use = whole("UseRTCConfig");
    ops.accel.use = whole("UseAccelConfig");
    ops.compass.use = whole("UseCompassConfig");
    ops.gyro.use = whole("UseGyroConfig");
    ops.adc.use = whole("UseADCConfig");
    ops.ima.use = whole("UseIMAConfig");
    ops.gps.use = whole("UseGPSConfig");
    ops.correlation.use = whole("UseCorrelationConfig");
    ops.status.use = whole("UseStatusConfig");
    ops.scheduler.use = whole("UseSchedulerConfig");
    // The id goes into the journal as well, since which sensor was picked matters as much as which
    // page ran.
    ops.tripleAxis.use = [this](const VelmoraConfig&, uint32_t id) {
      journal.push_back(Line("UseTripleAxisConfig ", id));
      return answer;
    };
    ops.singleAxis.use = [this](const VelmoraConfig&, uint32_t id, int32_t instance) {
      journal.push_back(Line("UseSingleAxisConfig ", id, " ", instance));
      return answer;
    };
    ops.singleAxisCapability = [this](const VelmoraConfig&, int32_t channel) {
      journal.push_back(Line("UseSingeAxisCapability ", channel));
      return answer;
    };
    ops.krynBoard.use = [this](const VelmoraConfig&, int32_t input) {
      journal.push_back(Line("UseKrynBoardConfig ", input));
      return boardAnswer;
    };
    ops.adc2.use = [this](const VelmoraConfig&, int32_t input) {
      journal.push_back(Line("UseADC2Config ", input));
      return answer;
    };
    ops.powerSettings.use = [this](const VelmoraConfig&, int kind, int32_t instance) {
      journal.push_back(Line("UsePowerManagementSettings ", kind, " ", instance));
      return answer;
    };
    ops.powerCapabilities = [this](const VelmoraConfig&, int kind, int32_t instance) {
      journal.push_back(Line("UsePowerManagementCapabilities ", kind, " ", instance));
      return answer;
    };
    // Takes no config set, unlike the other operations here: the channel number is its only input.
    ops.customChannel.use = [this](int32_t channel) {
      journal.push_back(Line("UseCustomChannel ", channel));
      return answer;
    };
    return ops;
  }
};

// The prefix tells in the journal which title was set, so the right text on the wrong title still
// fails.
const char* Title(ExpertTitle title) {
  switch (title) {
    case ExpertTitle::Zuvo: return "zuvo_title";
    case ExpertTitle::Analog: return "analog_title";
    case ExpertTitle::Power: return "power_title";
    case ExpertTitle::Custom: return "custom_title";
  }
  return "?";
}

// Puts the entries into one block of the given type and keeps their order, which lets a test place
// a sensor first that should not be chosen. Nothing here checks that the type fits the entries.
VelmoraConfig Axes(ConfigType type, std::vector<std::shared_ptr<AxisConfig>> entries) {
  auto block = std::make_shared<GenericSensorConfig>(type);
  block->axisConfigs = std::move(entries);
  VelmoraConfig set;
  set.AddConfig(block);
  return set;
}

// The label alone is not enough: "Channel 2" is page 16 under Custom Channels, 18 under zuvoDAQ
// and 0 without a group. Case counts too, so "global" finds no page.
TEST(ExpertPageRules, PageOfATreeItem) {
  const struct {
    const char* label;
    const char* group;
    unsigned page;
  } cases[] = {
      {"Global", "", 1},
      {"Radio", "", 2},
      {"Accelerometer", "Sensors", 3},
      {"Accelerometer (High G)", "Sensors", 3},
      {"Compass", "Sensors", 4},
      {"Gyroscope", "Sensors", 5},
      {"Analog Inputs (All)", "", 6},
      {"Input 3", "Analog Inputs (All)", 6},
      {"IEPE Voltage", "", 7},
      {"Flash Logging", "", 8},
      {"RTC", "", 9},
      {"IMA", "", 10},
      {"Correlation", "", 11},
      {"ADC", "", 12},
      {"Status", "", 13},
      {"Barometer", "Sensors", 14},
      {"Temperature", "Sensors", 15},
      {"Custom Channels", "", 16},
      {"Channel 2", "Custom Channels", 16},
      {"GNSS", "", 17},
      {"Channel 2", "zuvoDAQ", 18},
      {"zuvoDAQ", "", 18},
      {"Instance 2", "Power Management", 19},
      {"PH1", "Power Management", 19},
      {"Scheduler", "", 20},
      {"Sensors", "", 0},
      {"Root", "", 0},
      {"Channel 2", "", 0},
      {"global", "", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExpertPageIndex({c.label, c.group}, true), c.page) << c.label << " in " << c.group;
    // With false as the second argument the same items all give 0, the value that also stands for
    // no page.
    EXPECT_EQ(ExpertPageIndex({c.label, c.group}, false), 0u) << c.label << " in " << c.group;
  }
}

TEST(ExpertPageRules, TypesTheSelectedItemConcerns) {
  using T = ConfigType;
  const struct {
    const char* label;
    const char* group;
    std::vector<ConfigType> types;
  } cases[] = {
      {"Global", "", {T::GlobalSamplingConfig}},
      {"Radio", "", {T::RadioConfig}},
      {"Accelerometer", "Sensors", {T::AccelConfig, T::TripleAxisConfig, T::AccelConfigExt}},
      {"Accelerometer (High G)",
       "Sensors",
       {T::AccelConfig, T::TripleAxisConfig, T::AccelConfigExt}},
      {"Compass", "Sensors", {T::CompassConfig, T::TripleAxisConfig}},
      {"Gyroscope", "Sensors", {T::TripleAxisConfig, T::GyroConfig}},
      {"Analog Inputs (All)", "", {T::ADC2Config, T::KrynBoardConfig}},
      {"Input 4", "Analog Inputs (All)", {T::ADC2Config, T::KrynBoardConfig}},
      {"IEPE Voltage", "", {T::KrynBoardConfig}},
      {"Flash Logging", "", {T::LoggingConfig}},
      {"RTC", "", {T::RTCConfig}},
      {"IMA", "", {T::IMAConfig}},
      {"Correlation", "", {T::CorrelationConfig}},
      {"ADC", "", {T::ADCConfig}},
      {"Status", "", {T::StatusConfig}},
      {"Barometer", "Sensors", {T::SingleAxisConfig}},
      {"Temperature", "Sensors", {T::SingleAxisConfig}},
      {"GNSS", "", {T::OtherAxisConfig}},
      {"Channel 1", "zuvoDAQ", {T::SingleAxisConfig}},
      {"Bipolar", "Power Management", {T::OtherAxisConfig}},
      {"Scheduler", "", {T::OtherAxisConfig}},
      {"Custom Channels", "", {}},
      {"Channel 1", "Custom Channels", {}},
      {"Sensors", "", {}},
  };
  for (const auto& c : cases) {
    // Trying each type and collecting the hits makes the check exact: a type too many fails just
    // like a missing one.
    std::vector<ConfigType> concerned;
    // Types are visited by number from 0, so one numbered kConfigTypeCount or higher would not be
    // tried.
    for (uint32_t t = 0; t < kConfigTypeCount; ++t) {
      if (ExpertConfigSelected(ExpertTreeLabels{c.label, c.group}, static_cast<ConfigType>(t)))
        concerned.push_back(static_cast<ConfigType>(t));
    }
    std::sort(concerned.begin(), concerned.end());
    // The rows are const, so a copy is sorted; the rows may then list their types in whatever
    // order reads best.
    std::vector<ConfigType> expected = c.types;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(concerned, expected) << c.label << " in " << c.group;
  }
  for (uint32_t t = 0; t < kConfigTypeCount; ++t) {
    // With no item selected, no type is concerned.
    EXPECT_FALSE(ExpertConfigSelected(std::nullopt, static_cast<ConfigType>(t)));
  }
}

// With an empty set, Accelerometer, Compass and Gyroscope run their own operations; once a
// triple-axis sensor of the kind is stored, the triple-axis one runs with its id. The high-g item
// always expects sensor 3 here, although its set is empty.
TEST(ExpertPageRules, EachItemRunsItsPageOperationAfterItsTitle) {
  const VelmoraConfig empty;
  // Sensor 8 stands before 5 and both are accelerometers, yet the Accelerometer row expects 5. The
  // choice therefore must not simply take the first entry that fits.
  const VelmoraConfig triples = Axes(
      ConfigType::TripleAxisConfig,
      {std::make_shared<TripleAxisConfig>(8, 1, 0), std::make_shared<TripleAxisConfig>(5, 1, 0),
       std::make_shared<TripleAxisConfig>(7, 1, 0), std::make_shared<TripleAxisConfig>(6, 1, 0)});
  // Sensor 3 comes first, but Barometer has to pick 0 and Temperature 4.
  const VelmoraConfig singles =
      Axes(ConfigType::SingleAxisConfig, {std::make_shared<SingleAxisConfig>(3, 1, 0),
                                          std::make_shared<SingleAxisConfig>(4, 1, 0),
                                          std::make_shared<SingleAxisConfig>(0, 1, 0)});
  ExpertPageState capabilities;
  capabilities.zuvoSettings = false;
  capabilities.powerSettings = false;
  // These two numbers, not the label, reach the power operation: the row "PH3" expects "1 2". The
  // state also chooses between settings and capabilities, through the two flags cleared above.
  capabilities.power = {1, 2};
  ExpertPageState settings;
  settings.power = {0, -1};
  const struct {
    const char* label;
    const char* group;
    // Set and state are references to the locals above, so those must be declared before the table
    // and outlive it.
    const VelmoraConfig& set;
    const ExpertPageState& state;
    // The title comes first where an item has one. A group item without a number of its own
    // differs by page: "Custom Channels" passes -1, "zuvoDAQ" passes instance 0.
    Lines calls;
    // The custom channel rows keep the Sensors value although they set a title; only the zuvoDAQ
    // and power rows differ.
    ExpertEmptyBook emptyBook;
  } cases[] = {
      {"Global", "", empty, settings, {"UseGlobalConfig"}, ExpertEmptyBook::Sensors},
      {"Radio", "", empty, settings, {"UseRadioConfig"}, ExpertEmptyBook::Sensors},
      {"Flash Logging", "", empty, settings, {"UseLoggingConfig"}, ExpertEmptyBook::Sensors},
      {"RTC", "", empty, settings, {"UseRTCConfig"}, ExpertEmptyBook::Sensors},
      {"Accelerometer", "Sensors", empty, settings, {"UseAccelConfig"}, ExpertEmptyBook::Sensors},
      {"Accelerometer",
       "Sensors",
       triples,
       settings,
       {"UseTripleAxisConfig 5"},
       ExpertEmptyBook::Sensors},
      {"Accelerometer (High G)",
       "Sensors",
       empty,
       settings,
       {"UseTripleAxisConfig 3"},
       ExpertEmptyBook::Sensors},
      {"Compass", "Sensors", empty, settings, {"UseCompassConfig"}, ExpertEmptyBook::Sensors},
      {"Compass",
       "Sensors",
       triples,
       settings,
       {"UseTripleAxisConfig 7"},
       ExpertEmptyBook::Sensors},
      {"Gyroscope", "Sensors", empty, settings, {"UseGyroConfig"}, ExpertEmptyBook::Sensors},
      {"Gyroscope",
       "Sensors",
       triples,
       settings,
       {"UseTripleAxisConfig 6"},
       ExpertEmptyBook::Sensors},
      {"Barometer",
       "Sensors",
       singles,
       settings,
       {"UseSingleAxisConfig 0 -1"},
       ExpertEmptyBook::Sensors},
      {"Temperature",
       "Sensors",
       singles,
       settings,
       {"UseSingleAxisConfig 4 -1"},
       ExpertEmptyBook::Sensors},
      {"zuvoDAQ",
       "",
       empty,
       settings,
       {"zuvo_title zuvoDAQ Settings", "UseSingleAxisConfig 2 0"},
       ExpertEmptyBook::Zuvo},
      {"Channel 3",
       "zuvoDAQ",
       empty,
       capabilities,
       {"zuvo_title zuvoDAQ Channel 3 Capabilities", "UseSingeAxisCapability 3"},
       ExpertEmptyBook::Zuvo},
      {"IEPE Voltage", "", empty, settings, {"UseKrynBoardConfig -1"}, ExpertEmptyBook::Sensors},
      {"ADC", "", empty, settings, {"UseADCConfig"}, ExpertEmptyBook::Sensors},
      {"IMA", "", empty, settings, {"UseIMAConfig"}, ExpertEmptyBook::Sensors},
      {"GNSS", "", empty, settings, {"UseGPSConfig"}, ExpertEmptyBook::Sensors},
      {"Power Management",
       "",
       empty,
       settings,
       {"power_title Power Management Settings", "UsePowerManagementSettings 0 -1"},
       ExpertEmptyBook::Power},
      {"PH3",
       "Power Management",
       empty,
       capabilities,
       {"power_title Power Management Capabilities", "UsePowerManagementCapabilities 1 2"},
       ExpertEmptyBook::Power},
      {"Correlation", "", empty, settings, {"UseCorrelationConfig"}, ExpertEmptyBook::Sensors},
      {"Status", "", empty, settings, {"UseStatusConfig"}, ExpertEmptyBook::Sensors},
      {"Scheduler", "", empty, settings, {"UseSchedulerConfig"}, ExpertEmptyBook::Sensors},
      {"Custom Channels",
       "",
       empty,
       settings,
       {"custom_title Custom Channel Settings", "UseCustomChannel -1"},
       ExpertEmptyBook::Sensors},
      {"Channel 12",
       "Custom Channels",
       empty,
       settings,
       {"custom_title Custom Channel 12 Settings", "UseCustomChannel 12"},
       ExpertEmptyBook::Sensors},
  };
  for (const auto& c : cases) {
    // Each row runs once with pages that accept and once with pages that refuse. The calls and the
    // empty book must be the same both times, and only the shown flag may follow the answer.
    for (const bool answer : {true, false}) {
      RecordingPages pages;
      pages.answer = answer;
      const ExpertDispatch dispatch =
          DispatchExpertPage(c.set, {c.label, c.group}, c.state, pages.Operations(),
                             [&](ExpertTitle title, const wxString& text) {
                               pages.journal.push_back(Line(Title(title), " ", text.utf8_string()));
                             });
      EXPECT_EQ(pages.journal, c.calls) << c.label << " in " << c.group;
      // The board's own answer is false here; the IEPE row has nothing else.
      const bool board = std::string(c.label) == "IEPE Voltage";
      EXPECT_EQ(dispatch.shown, answer && !board) << c.label << " in " << c.group;
      EXPECT_EQ(dispatch.emptyBook, c.emptyBook) << c.label << " in " << c.group;
    }
  }
}

// Barometer and Temperature have no older operation to fall back on, so without a stored sensor
// nothing is called and nothing is shown.
TEST(ExpertPageRules, ItemsWithoutAPageOperationShowNothing) {
  const VelmoraConfig empty;
  ExpertPageState state;
  const auto noTitle = [](ExpertTitle, const wxString&) {};
  // No sensor of the kind: nothing runs.
  for (const char* label : {"Barometer", "Temperature"}) {
    RecordingPages pages;
    EXPECT_FALSE(
        DispatchExpertPage(empty, {label, "Sensors"}, state, pages.Operations(), noTitle).shown);
    EXPECT_EQ(pages.journal, Lines{}) << label;
  }
  // No row, or a row whose operation is not there yet.
  RecordingPages pages;
  EXPECT_FALSE(
      DispatchExpertPage(empty, {"Sensors", ""}, state, pages.Operations(), noTitle).shown);
  EXPECT_FALSE(DispatchExpertPage(empty, {"Root", ""}, state, pages.Operations(), noTitle).shown);
  // Both calls above used this one recorder, so an operation run by either of them would still be
  // in the journal.
  EXPECT_EQ(pages.journal, Lines{});
  // None of these operations has been assigned, so the dispatch has to test each one before
  // calling it. The labels below take different routes, the one that asks board and inputs among
  // them.
  const ExpertPageOperations none;
  for (const char* label : {"Global", "Accelerometer", "Analog Inputs (All)", "zuvoDAQ",
                            "Power Management", "Custom Channels"}) {
    const ExpertDispatch dispatch = DispatchExpertPage(empty, {label, ""}, state, none, noTitle);
    EXPECT_FALSE(dispatch.shown) << label;
  }
}

// The board is asked first, and its answer decides the number the inputs get. If it accepts "Input
// 2", the inputs get the same 2. If it refuses, they get the stored index plus one: input 2 has
// index 5 and gives 6, input 3 has 9 and gives 10, and input 7, with nothing stored, gives 0 + 1 =
// 1.
TEST(ExpertPageRules, AnalogItemsAskTheBoardThenTheInputs) {
  ExpertPageState state;
  // Each pair is an input number and its ADC index. The indexes are deliberately not the number
  // less one, so passing the label's number by mistake would show.
  state.analogInputs = {{1, 2}, {2, 5}, {3, 9}};
  const VelmoraConfig empty;
  const struct {
    const char* label;
    const char* group;
    bool boardAnswer;
    bool inputsAnswer;
    Lines calls;
    // True when either answer is true. The inputs are still asked after the board has accepted, so
    // the two calls must not be joined by an || that stops at the first success.
    bool shown;
  } cases[] = {
      // The group item: both, shown when either shows.
      {"Analog Inputs (All)",
       "",
       false,
       true,
       {"analog_title Combined Analog Input Settings", "UseKrynBoardConfig 0", "UseADC2Config 0"},
       true},
      {"Analog Inputs (All)",
       "",
       true,
       false,
       {"analog_title Combined Analog Input Settings", "UseKrynBoardConfig 0", "UseADC2Config 0"},
       true},
      {"Analog Inputs (All)",
       "",
       false,
       false,
       {"analog_title Combined Analog Input Settings", "UseKrynBoardConfig 0", "UseADC2Config 0"},
       false},
      // A board input: the board's, then the inputs' with the same number.
      {"Input 2",
       "Analog Inputs (All)",
       true,
       false,
       {"analog_title Analog Input 2 Settings", "UseKrynBoardConfig 2", "UseADC2Config 2"},
       true},
      // No board: the input the item stands for, by its stored ADC index.
      {"Input 2",
       "Analog Inputs (All)",
       false,
       true,
       {"analog_title Analog Input 2 Settings", "UseKrynBoardConfig 2", "UseADC2Config 6"},
       true},
      {"Input 3",
       "Analog Inputs (All)",
       false,
       false,
       {"analog_title Analog Input 3 Settings", "UseKrynBoardConfig 3", "UseADC2Config 10"},
       false},
      // Nothing stored for the number: index 0.
      {"Input 7",
       "Analog Inputs (All)",
       false,
       true,
       {"analog_title Analog Input 7 Settings", "UseKrynBoardConfig 7", "UseADC2Config 1"},
       true},
  };
  // Board and inputs get separate answers for each row, and a new recorder starts with an empty
  // journal.
  for (const auto& c : cases) {
    RecordingPages pages;
    pages.answer = c.inputsAnswer;
    pages.boardAnswer = c.boardAnswer;
    const ExpertDispatch dispatch =
        DispatchExpertPage(empty, {c.label, c.group}, state, pages.Operations(),
                           [&](ExpertTitle title, const wxString& text) {
                             pages.journal.push_back(Line(Title(title), " ", text.utf8_string()));
                           });
    EXPECT_EQ(pages.journal, c.calls) << c.label << " " << c.boardAnswer << c.inputsAnswer;
    EXPECT_EQ(dispatch.shown, c.shown) << c.label << " " << c.boardAnswer << c.inputsAnswer;
  }
}

// What follows the last blank has to be a number as a whole: "Instance 2 of 3" gives 3, while
// "Input 12a" gives 0 and not 12. A label without a blank also gives 0, so the result cannot tell
// a missing number from a real 0. A minus sign is kept, so callers can get a negative number.
TEST(ExpertPageRules, NumberAfterTheLastBlank) {
  const struct {
    const char* label;
    int number;
  } cases[] = {{"Input 12", 12}, {"Channel 3", 3},   {"zuvoDAQ", 0},
               {"Channel", 0},   {"Channel x", 0},   {"Instance 2 of 3", 3},
               {"", 0},          {"Channel -1", -1}, {"Input 12a", 0}};
  for (const auto& c : cases) EXPECT_EQ(TreeLabelNumber(c.label), c.number) << c.label;
}

}  // namespace velmora::expert_page_rules_test
