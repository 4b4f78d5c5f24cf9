/*
 * Checks how the novice pages turn a tree label into send calls and how marks on labels and config
 * types follow from the results. Sets of config records are built in memory, some passed through
 * their byte form, and given to the novice_send functions. Calls picks the rows for a label,
 * Differs compares one row's record between two sets, ApplyMarks turns outcomes into marks, and
 * ClearMarks takes marks away when a set is received. The remaining tests cover the restore
 * tables, the line break in the store messages and the custom channels for conversion factors.
 * Each test builds its own data, so their order does not matter.
 */
#include "wx/novice/NoviceSendRules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/VelmoraConfig.h"
#include "data/config/ADC2Config.h"
#include "data/config/AccelConfig.h"
#include "data/config/AccelExtConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/GPSConfigSettings.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/KRynBoardConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/StatusConfig.h"
#include "data/config/TripleAxisConfig.h"

namespace velmora::novice_send_rules_test {

using Lines = std::vector<std::string>;
using T = ConfigType;

// Builds a block with one configuration entry per listed sensor, in the order given. Only the
// three axis types handled below may be passed with sensors: for another type the entry stays null
// and is then dereferenced.
std::shared_ptr<GenericSensorConfig> Block(ConfigType type, std::vector<uint8_t> sensors) {
  auto block = std::make_shared<GenericSensorConfig>(type);
  for (uint8_t sensor : sensors) {
    std::shared_ptr<AxisConfig> entry;
    if (type == T::TripleAxisConfig) entry = std::make_shared<TripleAxisConfig>(sensor, 1, 0);
    if (type == T::SingleAxisConfig) {
      auto single = std::make_shared<SingleAxisConfig>(sensor, 1, 0);
      single->instanceMask = 1;
      entry = single;
    }
    if (type == T::OtherAxisConfig) {
      auto other = std::make_shared<OtherAxisConfig>(sensor, 1, 0);
      // Sensor 2 of this type is the GNSS entry and carries its settings in a separate object; the
      // other sensors go without.
      if (sensor == 2) other->specificSensorSettings = std::make_shared<GPSConfiguration>();
      entry = other;
    }
    entry->descriptorType = AxisConfigDescriptorType::Configuration;
    block->axisConfigs.push_back(entry);
  }
  return block;
}

// The vector is taken by value so that its pointers can be moved into the set.
VelmoraConfig Set(std::vector<std::shared_ptr<AbstractConfig>> records) {
  VelmoraConfig set;
  for (auto& record : records) set.AddConfig(std::move(record));
  return set;
}

// The set as a node sends it: read from its bytes, so each axis type lists
// the sensors of this message.
VelmoraConfig FromWire(const VelmoraConfig& set) {
  const std::vector<uint8_t> bytes = set.GetBytes();
  return VelmoraConfig(bytes.data(), static_cast<uint32_t>(bytes.size()), 5);
}

// The calls as "Get type/sensor(argument) mark".
Lines Describe(const std::vector<NoviceSendCall>& calls) {
  // Indexed by the numeric value of NoviceGet, so the names must keep the order of that enum; a
  // value inserted there shifts every name after it.
  static const char* const names[] = {
      "Radio", "Global",     "TripleAxis", "AccelExt", "Accel",          "Compass",
      "Gyro",  "SingleAxis", "IMA",        "RTC",      "GNSS",           "Status",
      "IEPE",  "ADC2",       "KrynBoard",  "ZuvoDAQ",  "PowerManagement"};
  Lines lines;
  for (const NoviceSendCall& call : calls) {
    // Gives for example "TripleAxis 4/5(5) Accelerometer": type 4, sensor 5, argument 5 and the
    // label to mark. Sensor -1 stands for a call that names no single sensor, and " shared" is
    // added when the call belongs to a mark group.
    lines.push_back(std::string(names[static_cast<size_t>(call.get)]) + " " +
                    std::to_string(static_cast<int>(call.type)) + "/" +
                    std::to_string(call.sensorID) + "(" + std::to_string(call.argument) + ") " +
                    call.mark.utf8_string() +
                    (call.group == NoviceMarkGroup::None ? "" : " shared"));
  }
  return lines;
}

TEST(NoviceSendRules, EveryLabelDispatchesToItsRowsByWhatTheNodeHolds) {
  // Holds the old accelerometer record beside the triple-axis entries, and lists sensor 8 before
  // 5. The expected sensor 5 therefore shows that neither the older record nor the order in the
  // block decides.
  const VelmoraConfig rich =
      Set({std::make_shared<GlobalSamplingConfig>(), std::make_shared<RadioConfig>(),
           Block(T::TripleAxisConfig, {8, 5, 3, 7, 9}), std::make_shared<AccelConfig>(),
           Block(T::SingleAxisConfig, {3, 4, 2}), std::make_shared<IMAConfig>(),
           std::make_shared<StatusConfig>(), std::make_shared<ADC2Config>(),
           std::make_shared<KrynBoardConfig>(), Block(T::OtherAxisConfig, {0, 2})});
  // Has no axis blocks, so labels fall back to the older records where there is one. Both
  // accelerometer records are present and the extended one is expected; High G and the gyroscope
  // have no such fallback and give no call.
  const VelmoraConfig legacy =
      Set({std::make_shared<GlobalSamplingConfig>(), std::make_shared<AccelConfigExt>(),
           std::make_shared<AccelConfig>(), std::make_shared<CompassConfig>()});
  const VelmoraConfig radioOnly = Set({std::make_shared<RadioConfig>()});
  // The current set is always there, while the selected node's set is a pointer because there may
  // be none; without it no call is made.
  struct Case {
    const char* label;
    const VelmoraConfig* current;
    const VelmoraConfig* selected;
    Lines calls;
  };
  // The numbers are the values of ConfigType, so 4 is triple axis, 12 single axis and 22 other
  // axis. RTC gives nothing because the rich set has no such record, and the last two labels have
  // no rows at all. The number at the end of "Input 6" or "Channel 3" becomes the argument, 0
  // where the label has none.
  const std::vector<Case> cases{
      {"Global", &rich, &rich, {"Radio 0/-1(0) Global shared", "Global 1/-1(0) Global shared"}},
      // The selected node must hold the type as well.
      {"Global", &rich, &radioOnly, {"Radio 0/-1(0) Global shared"}},
      {"Global", &rich, nullptr, {}},
      // The first present of 0, 5, 8 wins over the legacy records.
      {"Accelerometer", &rich, &rich, {"TripleAxis 4/5(5) Accelerometer"}},
      {"Accelerometer", &legacy, &rich, {"AccelExt 18/-1(0) Accelerometer"}},
      {"Accelerometer (High G)", &rich, &rich, {"TripleAxis 4/3(3) Accelerometer (High G)"}},
      {"Accelerometer (High G)", &legacy, &rich, {}},
      {"Compass", &rich, &rich, {"TripleAxis 4/7(7) Compass"}},
      {"Compass", &legacy, &rich, {"Compass 3/-1(0) Compass"}},
      {"Gyroscope", &rich, &rich, {"TripleAxis 4/9(9) Gyroscope"}},
      {"Gyroscope", &legacy, &rich, {}},
      {"Barometer", &rich, &rich, {"SingleAxis 12/3(3) Barometer"}},
      {"Temperature", &rich, &rich, {"SingleAxis 12/4(4) Temperature"}},
      {"IMA", &rich, &rich, {"IMA 10/-1(0) IMA"}},
      {"RTC", &rich, &rich, {}},
      {"GNSS", &rich, &rich, {"GNSS 22/2(0) GNSS"}},
      {"Status", &rich, &rich, {"Status 5/-1(0) Status"}},
      {"IEPE Voltage", &rich, &rich, {"IEPE 21/-1(-1) IEPE Voltage"}},
      {"Analog Inputs (All)",
       &rich,
       &rich,
       {"ADC2 17/-1(0) Analog Inputs (All) shared",
        "KrynBoard 21/-1(0) Analog Inputs (All) shared"}},
      {"Input 6",
       &rich,
       &rich,
       {"ADC2 17/-1(6) Input 6 shared", "KrynBoard 21/-1(6) Input 6 shared"}},
      // Both rows of the acquisition group run; the power row marks its own label.
      {"Channel 3",
       &rich,
       &rich,
       {"ZuvoDAQ 12/2(3) Channel 3", "PowerManagement 22/0(0) Sensor Excitation"}},
      {"zuvoDAQ",
       &rich,
       &rich,
       {"ZuvoDAQ 12/2(0) zuvoDAQ", "PowerManagement 22/0(0) Sensor Excitation"}},
      {"Sensor Excitation",
       &rich,
       &rich,
       {"ZuvoDAQ 12/2(0) Sensor Excitation", "PowerManagement 22/0(0) Sensor Excitation"}},
      {"Sampling Channels", &rich, &rich, {}},
      {"Sensors", &rich, &rich, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Describe(novice_send::Calls(c.label, *c.current, c.selected)), c.calls);
  }
  // All digits are read, and a label that does not end in a number gives 0, the argument that
  // labels for a whole group also use.
  EXPECT_EQ(novice_send::LabelNumber("Input 12"), 12);
  EXPECT_EQ(novice_send::LabelNumber("Channel x"), 0);
  EXPECT_EQ(novice_send::LabelNumber("Analog Inputs (All)"), 0);
}

TEST(NoviceSendRules, RecordsCompareByTextAndAxisEntriesBySensor) {
  // As the node sent it, and the current set a copy of it (as merging makes them).
  const VelmoraConfig received =
      FromWire(Set({Block(T::TripleAxisConfig, {0, 2}), std::make_shared<StatusConfig>()}));
  // A deep copy, so the edits below cannot reach the received set through shared records.
  VelmoraConfig current = received.GetDeepCopy();
  auto block =
      std::make_shared<GenericSensorConfig>(current.GetGenericSensorConfig(T::TripleAxisConfig));
  auto compass = std::make_shared<TripleAxisConfig>(2, 1, 0);
  compass->descriptorType = AxisConfigDescriptorType::Configuration;
  // The one value that separates this compass entry from the received one.
  compass->mod = 7;
  // The new block lists sensor 2 alone. The accelerometer check below then shows that adding it
  // does not make the untouched sensor 0 count as different.
  block->axisConfigs = {compass};
  current.AddConfig(block);
  // Both axis calls name the same type and are told apart by their sensor ID, 0 and 2; the status
  // call has -1 and compares its whole record.
  const NoviceSendCall accel{NoviceGet::TripleAxis, T::TripleAxisConfig, 0, 0, "Accelerometer"};
  const NoviceSendCall compassCall{NoviceGet::TripleAxis, T::TripleAxisConfig, 2, 2, "Compass"};
  const NoviceSendCall status{NoviceGet::Status, T::StatusConfig, -1, 0, "Status"};
  // Only the entry that was edited may differ. If the whole block were compared, a change to the
  // compass would also mark the accelerometer.
  EXPECT_FALSE(novice_send::Differs(received, current, accel));
  EXPECT_TRUE(novice_send::Differs(received, current, compassCall));
  EXPECT_FALSE(novice_send::Differs(received, current, status));
  // A received set without the record counts as different.
  EXPECT_TRUE(novice_send::Differs(VelmoraConfig(), current, status));
}

TEST(NoviceSendRules, OutcomesMarkAndUnmarkTypesAndSharedLabels) {
  using O = NoviceSendOutcome;
  // Radio and global sampling share one label through their group, so neither may settle it alone.
  // The two calls after them have no group, and each answers for its own label.
  const NoviceSendCall radio{NoviceGet::Radio, T::RadioConfig,         -1, 0,
                             "Global",         NoviceMarkGroup::Global};
  const NoviceSendCall global{NoviceGet::Global, T::GlobalSamplingConfig, -1, 0,
                              "Global",          NoviceMarkGroup::Global};
  const NoviceSendCall zuvo{NoviceGet::ZuvoDAQ, T::SingleAxisConfig, 2, 0, "zuvoDAQ"};
  const NoviceSendCall power{NoviceGet::PowerManagement, T::OtherAxisConfig, 0, 0,
                             "Sensor Excitation"};
  // The marks before, the outcomes of one run and the force flag go in; the marks expected after
  // it and the returned flag come out. In an outcome the first flag tells whether the record was
  // there and the second whether it differed.
  struct Case {
    const char* name;
    NoviceMarks before;
    std::vector<O> outcomes;
    bool force;
    std::set<T> types;
    std::set<wxString> labels;
    bool excitationFlipped;
  };
  // Types are marked row by row, but a shared label stays as long as one row of its group is
  // marked. In the first case radio is equal and global sampling differs, so only the latter's
  // type is marked while "Global" appears. In the third the radio row has no record: its old type
  // mark stays, yet it does not hold the label, which the equal global row removes.
  const std::vector<Case> cases{
      {"one shared row marked keeps the label",
       {},
       {O{radio, true, false}, O{global, true, true}},
       false,
       {T::GlobalSamplingConfig},
       {"Global"},
       false},
      {"both shared rows equal remove it",
       {{T::RadioConfig, T::GlobalSamplingConfig}, {"Global"}},
       {O{radio, true, false}, O{global, true, false}},
       false,
       {},
       {},
       false},
      {"a row without a record changes nothing",
       {{T::RadioConfig}, {"Global"}},
       {O{radio, false, false}, O{global, true, false}},
       false,
       {T::RadioConfig},
       {},
       false},
      {"force marks equal records",
       {},
       {O{radio, true, false}, O{global, true, false}},
       true,
       {T::RadioConfig, T::GlobalSamplingConfig},
       {"Global"},
       false},
      {"the excitation mark appearing flips the rebuild",
       {},
       {O{zuvo, true, false}, O{power, true, true}},
       false,
       {T::OtherAxisConfig},
       {"Sensor Excitation"},
       true},
      {"the excitation mark staying does not",
       {{T::OtherAxisConfig}, {"Sensor Excitation"}},
       {O{power, true, true}},
       false,
       {T::OtherAxisConfig},
       {"Sensor Excitation"},
       false},
      {"the excitation mark going flips it",
       {{T::OtherAxisConfig}, {"Sensor Excitation", "zuvoDAQ"}},
       {O{zuvo, true, true}, O{power, true, false}},
       false,
       {T::SingleAxisConfig},
       {"zuvoDAQ"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, because ApplyMarks changes the marks in place and the case is constant.
    NoviceMarks marks = c.before;
    // The result tells whether the "Sensor Excitation" label came or went during the call. Staying
    // marked gives false even when the record differs again, which spares a needless rebuild.
    EXPECT_EQ(novice_send::ApplyMarks(marks, c.outcomes, c.force), c.excitationFlipped);
    EXPECT_EQ(marks.types, c.types);
    EXPECT_EQ(marks.labels, c.labels);
  }
}

TEST(NoviceSendRules, AReceivedSetClearsTheMarksItSettles) {
  // Every case starts with all of these labels marked, so its expected set is this one minus those
  // the message settles, and a label cleared by mistake shows up.
  const std::set<wxString> all{"Global",
                               "Accelerometer",
                               "Compass",
                               "Gyroscope",
                               "Barometer",
                               "Accelerometer (High G)",
                               "Temperature",
                               "IMA",
                               "RTC",
                               "GNSS",
                               "Status",
                               "IEPE Voltage",
                               "Analog Inputs (All)",
                               "Input 2",
                               "zuvoDAQ",
                               "Channel 1",
                               "Sensor Excitation"};
  // Triple-axis 0 and 2 known, but the last message carried only 2.
  VelmoraConfig triples = FromWire(Set({Block(T::TripleAxisConfig, {0, 2})}));
  // After the merge the set knows both sensors, but its last message carried only sensor 2.
  // Clearing by what the set knows would also drop the accelerometer's mark, which this message
  // does not settle.
  triples.Merge(FromWire(Set({Block(T::TripleAxisConfig, {2})})));
  // The received set and the types marked before go in; the labels and types still marked
  // afterwards are expected.
  struct Case {
    const char* name;
    VelmoraConfig received;
    std::set<T> typesBefore;
    std::set<wxString> labelsLeft;
    std::set<T> typesLeft;
  };
  std::vector<Case> cases;
  // The radio type is settled, but the shared label also stands for global sampling, whose mark is
  // still open, so "Global" has to stay.
  cases.push_back({"radio alone while global sampling is marked keeps Global",
                   FromWire(Set({std::make_shared<RadioConfig>()})),
                   {T::RadioConfig, T::GlobalSamplingConfig},
                   all,
                   {T::GlobalSamplingConfig}});
  {
    std::set<wxString> left = all;
    left.erase("Global");
    cases.push_back({"radio alone without a global mark clears it",
                     FromWire(Set({std::make_shared<RadioConfig>()})),
                     {T::RadioConfig},
                     left,
                     {}});
    // Status is marked but not in the message, so its type and its label both remain: only
    // received records settle anything.
    cases.push_back(
        {"both records clear it",
         FromWire(Set({std::make_shared<RadioConfig>(), std::make_shared<GlobalSamplingConfig>()})),
         {T::RadioConfig, T::GlobalSamplingConfig, T::StatusConfig},
         left,
         {T::StatusConfig}});
  }
  {
    std::set<wxString> left = all;
    left.erase("Compass");
    cases.push_back({"only the sensors of the last message count", triples, {}, left, {}});
  }
  {
    std::set<wxString> left = all;
    // One board record is enough to clear the analog labels, numbered inputs included. The ADC2
    // type was not received and keeps its mark, so here labels and types do not go together.
    for (const char* label : {"IEPE Voltage", "Analog Inputs (All)", "Input 2"}) left.erase(label);
    cases.push_back({"the board record clears the analog labels",
                     FromWire(Set({std::make_shared<KrynBoardConfig>()})),
                     {T::KrynBoardConfig, T::ADC2Config},
                     left,
                     {T::ADC2Config}});
  }
  {
    std::set<wxString> left = all;
    // Single-axis sensor 2 settles "zuvoDAQ" and its channels; in the other-axis block, sensor 0
    // settles the excitation and sensor 2 the GNSS label.
    for (const char* label : {"zuvoDAQ", "Channel 1", "Sensor Excitation", "GNSS"})
      left.erase(label);
    cases.push_back(
        {"acquisition and power entries clear their labels",
         FromWire(Set({Block(T::SingleAxisConfig, {2}), Block(T::OtherAxisConfig, {0, 2})})),
         {T::SingleAxisConfig, T::OtherAxisConfig},
         left,
         {}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy of the full label set for each case, as ClearMarks removes from it in place.
    NoviceMarks marks{c.typesBefore, all};
    novice_send::ClearMarks(c.received, marks);
    EXPECT_EQ(marks.labels, c.labelsLeft);
    EXPECT_EQ(marks.types, c.typesLeft);
  }
}

TEST(NoviceSendRules, RestoreTablesGiveEntriesAndNames) {
  // The entries are pairs of type and sensor, with -1 where no single sensor is meant; the name is
  // the text used when asking about the restore.
  struct Case {
    const char* label;
    std::vector<std::pair<T, int32_t>> entries;
    const char* name;
  };
  // The entries depend on the label alone, not on what a node holds, so the accelerometer lists
  // the older records and all three of its possible sensors. Numbered labels share one name:
  // "Input 3" asks about "Analog Input" and "Channel 2" about "zuvoDAQ". The order of the entries
  // is compared too.
  const std::vector<Case> cases{
      {"Global", {{T::GlobalSamplingConfig, -1}, {T::RadioConfig, -1}}, "Global"},
      {"Accelerometer",
       {{T::AccelConfig, -1},
        {T::AccelConfigExt, -1},
        {T::TripleAxisConfig, 0},
        {T::TripleAxisConfig, 5},
        {T::TripleAxisConfig, 8}},
       "Accelerometer"},
      {"Compass",
       {{T::CompassConfig, -1}, {T::TripleAxisConfig, 2}, {T::TripleAxisConfig, 7}},
       "Compass"},
      {"Input 3", {{T::KrynBoardConfig, -1}, {T::ADC2Config, -1}}, "Analog Input"},
      {"Channel 2", {{T::SingleAxisConfig, 2}, {T::OtherAxisConfig, 0}}, "zuvoDAQ"},
      {"Sensor Excitation", {{T::SingleAxisConfig, 2}, {T::OtherAxisConfig, 0}}, "zuvoDAQ"},
      {"GNSS", {{T::OtherAxisConfig, 2}}, "GNSS"},
      // The channel page restores nothing, yet is asked about by its label.
      {"Sampling Channels", {}, "Sampling Channels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const NoviceRestore restore = novice_send::RestoreEntries(c.label);
    EXPECT_EQ(restore.entries, c.entries);
    EXPECT_EQ(restore.name, c.name);
  }
  // Restoring everything addresses whole types, so every sensor is -1, even for the axis types.
  // CompassConfigExt must not be among them.
  const auto all = novice_send::RestoreAllEntries();
  ASSERT_EQ(all.size(), 22u);
  EXPECT_EQ(all[17], (std::pair{T::SingleAxisConfig, -1}));
  for (const auto& [type, sensor] : all) {
    EXPECT_NE(type, T::CompassConfigExt);
    EXPECT_EQ(sensor, -1);
  }
}

TEST(NoviceSendRules, StoreTextsBreakTheirLineOnceAtTheLimit) {
  // With the extra button the text has less room, so the limit falls from 100 to 70 characters.
  for (const auto& [extraButton, limit] :
       {std::pair{false, size_t{100}}, std::pair{true, size_t{70}}}) {
    SCOPED_TRACE(limit);
    wxString text;
    std::vector<size_t> breaks;
    for (int node = 1; node <= 12; ++node) {
      // The length before the name is added is where a break in this round falls. Prefix and first
      // name make 53 characters and each further single-digit name adds 17, so the lengths run 53,
      // 70, 87, 104; with a limit of 100 the break comes at 104.
      const size_t before = text.length();
      novice_send::AppendStoreName(text, novice_send::kStoreSuccessPrefix,
                                   wxString::Format("Node %d (Tarsyn)", node), extraButton);
      // Only the round in which the line break first appears is recorded.
      if (text.Contains("\n") && breaks.empty()) breaks.push_back(before);
    }
    ASSERT_EQ(breaks.size(), 1u);
    // The break comes at the first join after the text reached the limit.
    EXPECT_GE(breaks[0], limit);
    // One joined name is 17 characters long, so a break 20 or more past the limit would have come
    // a name too late.
    EXPECT_LT(breaks[0], limit + 20);
    // Twelve names take the second line past the limit again, and still no second break may
    // follow.
    EXPECT_EQ(text.Freq('\n'), 1u);
    EXPECT_TRUE(text.StartsWith("Configuration successfully saved for: Node 1 (Tarsyn), Node 2"));
  }
  wxString failure;
  // The first name on an empty text brings the prefix with it and gets no separator.
  novice_send::AppendStoreName(failure, novice_send::kStoreFailurePrefix, "Node 3", false);
  EXPECT_EQ(failure, "Failed to save configuration for: Node 3");
}

TEST(NoviceSendRules, ConversionFactorsKeepRemoveAndAddChannels) {
  // Instances 1 and 3 (bits 0 and 2) of the acquisition sensor share a channel.
  auto block = std::make_shared<GenericSensorConfig>(T::SingleAxisConfig);
  // One entry per instance, both on channel 40, so the channel map has to join them into a single
  // channel.
  for (uint8_t mask : {0b001, 0b100}) {
    auto daq = std::make_shared<SingleAxisConfig>(2, 1, 0);
    daq->descriptorType = AxisConfigDescriptorType::Configuration;
    daq->instanceMask = mask;
    daq->samplingChannel = 40;
    daq->enableSampling = true;
    block->axisConfigs.push_back(daq);
  }
  auto sampling = std::make_shared<GlobalSamplingConfig>();
  const VelmoraConfig received = Set({sampling, block});
  const velmora::ChannelMap channels = received.GetChannelMap();
  ASSERT_EQ(channels.count(40), 1u);
  // One factor per instance bit in use: bit 0 has index 0 and bit 2 has index 1.
  ASSERT_EQ(channels.at(40).conversionFactors.size(), 2u);

  // The keys are bit numbers counted from 0. Bit 2 gets the factor 0.5; bit 1 belongs to no entry
  // of the set, so its 9.0 is dropped.
  const auto wanted = novice_send::WantedConversionChannels({{2, 0.5}, {1, 9.0}}, received);
  ASSERT_EQ(wanted.size(), 1u);
  // Starts from the channel as received, because the factor of bit 0 was not given and must keep
  // its value.
  Channel expected = channels.at(40);
  expected.conversionFactors[1] = 0.5;  // bit 2 is the second set bit
  EXPECT_EQ(wanted.at(40), expected);

  // Differs from the wanted channel in one factor only, which is already enough to have it
  // replaced.
  Channel stale = expected;
  stale.conversionFactors[1] = 0.25;
  // Its type marks it as not belonging to the acquisition sensor, so channel 7 must never appear
  // among the removals.
  Channel other(16, 1, T::Custom);
  // Equal: kept, nothing to do.
  auto changes = novice_send::ConversionChanges(wanted, {{40, expected}, {7, other}});
  EXPECT_TRUE(changes.remove.empty());
  EXPECT_TRUE(changes.add.empty());
  // Different: the stale acquisition channel goes, the wanted one comes;
  // channels of other sensors stay.
  Channel orphan = expected;
  // Channel 41 looks like an acquisition channel but is not wanted, so it is removed without a
  // replacement. Channel 40 is in both lists: a changed channel is removed and added anew.
  changes = novice_send::ConversionChanges(wanted, {{40, stale}, {41, orphan}, {7, other}});
  EXPECT_EQ(changes.remove, (std::vector<uint32_t>{40, 41}));
  ASSERT_EQ(changes.add.size(), 1u);
  EXPECT_EQ(changes.add.at(40), expected);
  // Nothing saved: every acquisition custom channel goes.
  changes = novice_send::ConversionChanges({}, {{41, orphan}});
  EXPECT_EQ(changes.remove, (std::vector<uint32_t>{41}));
}

}  // namespace velmora::novice_send_rules_test
