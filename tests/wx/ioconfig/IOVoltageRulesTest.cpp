/*
 * Checks the rules behind a port's I/O settings: which voltage ranges and trigger controls a set
 * of capability flags offers, and what a chosen range does to the other port. Capabilities and
 * configuration nodes are built by hand and passed straight to the rule functions, so the tests
 * create no dialog. Voltages appear as range texts such as "0.0 - 5.0" where a user chooses them
 * and as millivolts in the descriptors. Trigger rules return one set of enabled and one of shown
 * flags, which the row tables then spread over the named controls.
 */
#include "wx/ioconfig/IOVoltageRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wx/ioconfig/IOConfigLayout.h"

namespace velmora::io_voltage_rules_test {

using Texts = std::vector<wxString>;
using C = IOCapabilityDescriptor;

// Takes pointers to members, so a case names just the flags it needs. The rest keep their
// default-constructed value, and the cases count on that being false.
IOCapabilityDescriptor With(std::initializer_list<bool IOCapabilityDescriptor::*> flags) {
  IOCapabilityDescriptor capability;
  for (auto flag : flags) capability.*flag = true;
  return capability;
}

// Builds a port node whose single child is an output mode, with the high level in millivolts: 6600
// is 6.6 V. The ioID counts from 0, while the warnings print it counted from 1.
std::shared_ptr<IOConfigurationDescriptor> Driving(uint8_t ioID, int16_t high, bool fiftyOhm) {
  auto output = std::make_shared<IOModeDescriptorOutput>();
  output->highlevelVoltage = high;
  output->enable50OhmImp = fiftyOhm;
  auto port = std::make_shared<IOConfigurationDescriptorSpecific>(ioID);
  port->ioSpecificDescriptors.push_back(output);
  return port;
}

// Builds the node that holds the choice between 6.6 V and 5 V. One flag serves both ports, which
// is why a new range on one of them can disturb the other.
std::shared_ptr<IOConfigurationDescriptor> GatewaySync(bool select6v6) {
  auto sync = std::make_shared<IOCommonDescriptorAdvGWSync>();
  sync->select6v6Over5v = select6v6;
  auto common = std::make_shared<IOConfigurationDescriptorCommon>();
  common->ioCommonDescriptor = sync;
  return common;
}

// The lists are compared as vectors, so their order matters as well as their content: "-10.0 -
// 10.0" comes last even when its flag is given first.
TEST(IOVoltageRules, RangesTheCapabilityOffers) {
  struct Case {
    const char* what;
    IOCapabilityDescriptor capability;
    // Selects which family of flags is read. With capOutput6v6 and capOutput5v50imp both set,
    // false offers only "0.0 - 6.6" and true only "0.0 - 5.0".
    bool fiftyOhm;
    Texts ranges;
  };
  const Case cases[] = {
      {"3.3, 5 and 10 V",
       With({&C::capOutput3v3, &C::capOutput5v, &C::capOutput10v}),
       false,
       {"0.0 - 3.3", "0.0 - 5.0", "0.0 - 10.0"}},
      {"and -10 V, last",
       With({&C::capOutputNeg10v, &C::capOutput3v3, &C::capOutput5v, &C::capOutput10v}),
       false,
       {"0.0 - 3.3", "0.0 - 5.0", "0.0 - 10.0", "-10.0 - 10.0"}},
      {"-10 V needs 10 V", With({&C::capOutputNeg10v}), false, {}},
      {"6.6 V", With({&C::capOutput6v6, &C::capOutput5v50imp}), false, {"0.0 - 6.6"}},
      {"50 ohm 5 V keeps 5 V", With({&C::capOutput5v50imp, &C::capOutput6v6}), true, {"0.0 - 5.0"}},
      {"50 ohm both",
       With({&C::capOutput3v350imp, &C::capOutput5v50imp, &C::capOutputNeg5v50imp}),
       true,
       {"0.0 - 3.3", "0.0 - 5.0", "-5.0 - 5.0"}},
      {"-5 V at 50 ohm needs 5 V", With({&C::capOutputNeg5v50imp}), true, {}},
      {"no capability", IOCapabilityDescriptor(), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IOOfferedVoltageRanges(c.capability, c.fiftyOhm), c.ranges);
  }
  // The full lists, whatever the port can do. 6.6 V is missing at 50 ohm, and the warning test
  // relies on that to have the text rejected there.
  EXPECT_EQ(IOVoltageRangeList(false),
            (Texts{"0.0 - 3.3", "0.0 - 5.0", "0.0 - 6.6", "0.0 - 10.0", "-10.0 - 10.0"}));
  EXPECT_EQ(IOVoltageRangeList(true), (Texts{"0.0 - 3.3", "0.0 - 5.0", "-5.0 - 5.0"}));
  // A negative flag alone is enough here, although IOOfferedVoltageRanges gives an empty list for
  // the same capability because the matching positive flag is not set.
  EXPECT_TRUE(IOAnyVoltageRange(With({&C::capOutputNeg10v}), false));
  EXPECT_FALSE(IOAnyVoltageRange(With({&C::capOutputNeg10v}), true));
  EXPECT_TRUE(IOAnyVoltageRange(With({&C::capOutputNeg5v50imp}), true));
}

// Text that is not a number gives 0 for its own end only: "1.0 - x" still has a low end of 1000.
// Extra spaces and a trailing unit are ignored, and a value too large for int16_t stops at its
// maximum, so 99999 V becomes 32767 and does not wrap round.
TEST(IOVoltageRules, TheVoltagesARangeTextNames) {
  struct Case {
    const char* text;
    int16_t low;
    int16_t high;
  };
  const Case cases[] = {
      {"0.0 - 6.6", 0, 6600},
      {"-5.0 - 5.0", -5000, 5000},
      {"-10.0 - 10.0", -10000, 10000},
      {"0.0 - 3.3", 0, 3300},
      {"0.0 - 10.0", 0, 10000},
      {"abc", 0, 0},
      {"", 0, 0},
      {"1.0 - x", 1000, 0},
      {"0.0 -   2.5V", 0, 2500},
      {"0 - 99999", 0, 32767},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IOVoltageEndsOf(c.text).low, c.low);
    EXPECT_EQ(IOVoltageEndsOf(c.text).high, c.high);
    EXPECT_EQ(IOTopVoltage(c.text), c.high);
  }
  // Every listed range comes back as its own text.
  for (bool fiftyOhm : {false, true}) {
    for (const wxString& range : IOVoltageRangeList(fiftyOhm)) {
      // Goes from text to millivolts and back, for example "-10.0 - 10.0" to -10000 and 10000. A
      // change to the parser or the formatter alone breaks this.
      const IOVoltageEnds ends = IOVoltageEndsOf(range);
      EXPECT_EQ(IOVoltageRangeText(ends.low, ends.high), range);
    }
  }
  EXPECT_EQ(IOVoltageRangeText(0, 5000), "0.0 - 5.0");
  // Formatting does not depend on the listed ranges: two zero ends still give a text.
  EXPECT_EQ(IOVoltageRangeText(0, 0), "0.0 - 0.0");
  // Two settings need the 6.6 V selection: 6600 without 50 ohm, and 3300 with it, which is half of
  // 6600. The impedance must match too, so 3300 without 50 ohm and 6600 with it both give false.
  for (auto [high, fiftyOhm, selects] : {std::tuple{6600, false, true},
                                         {3300, true, true},
                                         {5000, false, false},
                                         {3300, false, false},
                                         {2500, true, false},
                                         {6600, true, false}})
    EXPECT_EQ(IOSelects6v6(high, fiftyOhm), selects) << high << " " << fiftyOhm;
}

TEST(IOVoltageRules, ARangeWarnsAgainstTheOtherPortsLevels) {
  // The ohm sign is not ASCII. FromUTF8 decodes it the same way in every locale, which a plain
  // conversion from a char array does not promise.
  const wxString change = wxString::FromUTF8(
      "This will also change voltage on the other I/O port!\n"
      "5V and 6.6V (or 3.3V 50\u03A9) cannot be used together.\n");
  // The 2.5 V is what remains of the other port's 3.3 V at 50 ohm once the selection moves to 5 V:
  // half of 5000 is 2500.
  const wxString unsupported = wxString::FromUTF8(
      "This will result in an unsupported output voltage (2.5V 50\u03A9)\n"
      "on the other I/O port.\n");
  // The edited port is ioID 1 in each case below, so a node made by Driving(0, ...) is the other
  // port.
  const IOConfigDescriptors other6v6{Driving(0, 6600, false), GatewaySync(true)};
  const IOConfigDescriptors other3v3At50On{Driving(0, 3300, true), GatewaySync(true)};
  const IOConfigDescriptors other3v3At50Off{Driving(0, 3300, true), GatewaySync(false)};
  const IOConfigDescriptors noSync{Driving(0, 6600, false)};
  // The driving node has the edited port's own ioID, so there is no other port to protect, even
  // though 5 V goes against the 6.6 V selection.
  const IOConfigDescriptors sameSync{Driving(1, 6600, false), GatewaySync(true)};
  // Two selections that disagree. Choosing 6.6 V warns only if the second one, false, is used; the
  // first one already agrees with 6.6 V and would give no message.
  const IOConfigDescriptors laterSyncOff{Driving(0, 5000, false), GatewaySync(true),
                                         GatewaySync(false)};
  struct Case {
    const char* what;
    const IOConfigDescriptors* node;
    const char* range;
    bool fiftyOhm;
    wxString message;
  };
  // The text is checked first, without needing a configuration, and then the effect on the other
  // port, so both lines can appear. In the "both lines" case "2.0 - 2.0" is not in the list, and
  // its 2000 mV does not select 6.6 V while the other port uses it. Beside 3.3 V at 50 ohm the
  // "unsupported" message replaces the "change" one, and it depends on that port's level and not
  // on the stored flag.
  const Case cases[] = {
      {"5 V beside 6.6 V changes it", &other6v6, "0.0 - 5.0", false, change},
      {"6.6 V beside 6.6 V", &other6v6, "0.0 - 6.6", false, ""},
      {"3.3 V at 50 ohm is 6.6 V", &other6v6, "0.0 - 3.3", true, ""},
      {"5 V beside 3.3 V at 50 ohm", &other3v3At50On, "0.0 - 5.0", false, unsupported},
      {"whatever the selection says", &other3v3At50Off, "0.0 - 5.0", false, unsupported},
      {"3.3 V at 50 ohm beside it", &other3v3At50On, "0.0 - 3.3", true, ""},
      {"no gateway sync, no warning", &noSync, "0.0 - 5.0", false, ""},
      {"the edited port itself is passed over", &sameSync, "0.0 - 5.0", false, ""},
      {"a later gateway sync counts", &laterSyncOff, "0.0 - 6.6", false, change},
      {"an unknown text names the port", nullptr, "1.0 - 2.0", false,
       "Voltage '1.0 - 2.0' of port 2 is not supported.\n"},
      {"6.6 V is no 50-ohm range", nullptr, "0.0 - 6.6", true,
       "Voltage '0.0 - 6.6' of port 2 is not supported.\n"},
      {"no selection", &noSync, "", false, "Voltage '' of port 2 is not supported.\n"},
      {"both lines", &other6v6, "2.0 - 2.0", false,
       "Voltage '2.0 - 2.0' of port 2 is not supported.\n" + change},
      {"no configuration", nullptr, "0.0 - 5.0", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Passes ioID 1, which the expected messages print as port 2.
    EXPECT_EQ(IOVoltageWarning(c.node, 1, c.range, c.fiftyOhm), c.message);
  }
}

// The enabled flags depend on the capability, the check box and the type text, but the shown flags
// follow the capability alone. Each view is computed afresh from its arguments, so the steps do
// not build on each other.
TEST(IOVoltageRules, InputTriggerControlsFollowCapabilityAndChoice) {
  const auto edgeOnly = With({&C::capTriggerInputEdge});
  // Unchecked: only the enable box.
  auto view = IOTriggerInputRules(edgeOnly, false, "Edge");
  EXPECT_TRUE(view.enabled.enable);
  EXPECT_FALSE(view.enabled.type);
  EXPECT_FALSE(view.enabled.actions);
  EXPECT_FALSE(view.enabled.holdOff);
  // Checked with a type: the type and the actions whose flags are set.
  const auto edgeAndStart = With({&C::capTriggerInputEdge, &C::capTriggerInputStartLog});
  // The general actions flag comes on because one action is available, while each action still
  // needs its own flag: startLog is set, stopLog is not.
  view = IOTriggerInputRules(edgeAndStart, true, "Edge");
  EXPECT_TRUE(view.enabled.type);
  EXPECT_TRUE(view.enabled.actions);
  EXPECT_TRUE(view.enabled.startLog);
  EXPECT_FALSE(view.enabled.stopLog);
  EXPECT_FALSE(view.enabled.sendTimestamp);
  EXPECT_FALSE(view.enabled.holdOff);
  // Default mode shows by capability alone.
  EXPECT_TRUE(view.shown.enable);
  EXPECT_TRUE(view.shown.startLog);
  EXPECT_FALSE(view.shown.stopLog);
  EXPECT_FALSE(view.shown.holdOff);
  // Checked without a type is no trigger.
  view = IOTriggerInputRules(edgeAndStart, true, "");
  EXPECT_FALSE(view.enabled.type);
  EXPECT_FALSE(view.enabled.startLog);
  // No capability: nothing enabled or shown.
  view = IOTriggerInputRules(IOCapabilityDescriptor(), true, "Level");
  EXPECT_FALSE(view.enabled.enable || view.shown.enable || view.shown.type || view.shown.actions);
  EXPECT_TRUE(view.enabled.type);  // the trigger is on: its type stays editable
}

TEST(IOVoltageRules, OutputTriggerControlsFollowTheType) {
  // StopLog is the one action flag given, so startLog has to stay disabled for each type below.
  const auto all = With({&C::capTriggerOutputPulse, &C::capTriggerOutputLevel,
                         &C::capTriggerOutputToggle, &C::capTriggerOutputStopLog});
  struct Case {
    const char* type;
    bool pulse;
    bool reset;
  };
  // The empty type stands for no trigger: although the box is checked, the pulse, reset and action
  // entries stay off.
  for (const Case& c : {Case{"Pulse", true, false}, Case{"Level", false, true},
                        Case{"Toggle", false, false}, Case{"", false, false}}) {
    SCOPED_TRACE(c.type);
    const auto view = IOTriggerOutputRules(all, true, c.type);
    EXPECT_EQ(view.enabled.pulse, c.pulse);
    EXPECT_EQ(view.enabled.reset, c.reset);
    // True for a type text that is not empty, since an action is available with each kind of
    // trigger but not without one.
    EXPECT_EQ(view.enabled.stopLog, *c.type != '\0');
    EXPECT_FALSE(view.enabled.startLog);
  }
  // Default mode hides the reset controls of a port without level triggers.
  const auto pulseOnly = IOTriggerOutputRules(With({&C::capTriggerOutputPulse}), false, "Pulse");
  EXPECT_TRUE(pulseOnly.shown.enable);
  EXPECT_TRUE(pulseOnly.shown.pulse);
  EXPECT_FALSE(pulseOnly.shown.reset);
  // The port has no action flag, so the whole group of actions is hidden and not merely disabled.
  EXPECT_FALSE(pulseOnly.shown.actions);
  EXPECT_FALSE(pulseOnly.enabled.pulse);  // unchecked
}

// What a view gives each control of its rows, by the control's name.
template <class View, class Row>
std::map<std::string_view, std::pair<bool, bool>> StatesByName(std::span<const Row> rows,
                                                               const View& view) {
  // The keys are views and own no characters, so the control names must outlive the map. A name
  // that occurs twice would silently overwrite its first state; the next test rules that out for
  // both row tables.
  std::map<std::string_view, std::pair<bool, bool>> states;
  for (const Row& row : rows)
    states[row.control->name] = {view.enabled.*row.entry, view.shown.*row.entry};
  return states;
}

// Guards what StatesByName depends on: unique names, and rows that belong to the expected side.
TEST(IOVoltageRules, TriggerViewRowsHoldEachControlOfTheirSideOnce) {
  const auto check = [](auto rows, std::string_view side, auto entries) {
    std::set<std::string_view> names;
    // Pointers to members can be compared for equality but have no order, so they are kept in a
    // vector and searched with std::find, where the names can use a set.
    std::vector<decltype(rows[0].entry)> used;
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(row.control->name));
      EXPECT_EQ(row.control->parent, side);
      // insert reports false in second when the name is already there, which exposes a control
      // listed twice.
      EXPECT_TRUE(names.insert(row.control->name).second);
      used.push_back(row.entry);
    }
    // Every entry of the view decides at least one control.
    for (auto entry : entries) EXPECT_NE(std::find(used.begin(), used.end(), entry), used.end());
  };
  using In = IOTriggerInputControls;
  using Out = IOTriggerOutputControls;
  // The entries are written out by hand because nothing here can enumerate the members of the
  // view. A new member has to be added to this list, or a missing row for it goes unnoticed.
  check(IOTriggerInputViewRows(), io_config_layout::kIn,
        std::initializer_list<bool In::*>{&In::enable, &In::type, &In::actions, &In::startLog,
                                          &In::stopLog, &In::resetFrame, &In::sendTimestamp,
                                          &In::holdOff});
  check(IOTriggerOutputViewRows(), io_config_layout::kOut,
        std::initializer_list<bool Out::*>{&Out::enable, &Out::type, &Out::actions, &Out::startLog,
                                           &Out::stopLog, &Out::resetFrame, &Out::pulse,
                                           &Out::reset});
}

// A caption and its control share one entry of the view, so they cannot differ in state. The
// lookups use at, which throws for an unknown name; a renamed control therefore fails the test
// instead of passing as {false, false}.
TEST(IOVoltageRules, ACaptionFollowsTheControlItNames) {
  // {enabled, shown} of a control in default mode.
  using State = std::pair<bool, bool>;
  const auto holdOff =
      StatesByName(IOTriggerInputViewRows(),
                   IOTriggerInputRules(With({&C::capTriggerInputEdge, &C::capTriggerInputHoldOff}),
                                       true, "Edge"));
  EXPECT_EQ(holdOff.at("ioconfig_input_trigger_holdoff_text"), State(true, true));
  EXPECT_EQ(holdOff.at("ioconfig_input_trigger_holdoff"), State(true, true));
  EXPECT_EQ(holdOff.at("ioconfig_input_trigger_type_text"), State(true, true));
  // No action of the port: the action caption goes with the actions.
  EXPECT_EQ(holdOff.at("ioconfig_input_trigger_action_text"), State(false, false));
  EXPECT_EQ(holdOff.at("ioconfig_input_trigger_action_sendtimestamp"), State(false, false));

  struct Case {
    const char* type;
    State pulse;  // caption and box
    State reset;  // caption and both boxes
  };
  // Both types are available, so both groups stay shown whichever is chosen, and only the enabled
  // half of the state moves between them.
  const auto level = With({&C::capTriggerOutputPulse, &C::capTriggerOutputLevel});
  for (const Case& c :
       {Case{"Pulse", {true, true}, {false, true}}, Case{"Level", {false, true}, {true, true}}}) {
    SCOPED_TRACE(c.type);
    const auto states =
        StatesByName(IOTriggerOutputViewRows(), IOTriggerOutputRules(level, true, c.type));
    EXPECT_EQ(states.at("ioconfig_output_trigger_pulse_text"), c.pulse);
    EXPECT_EQ(states.at("ioconfig_output_trigger_pulse"), c.pulse);
    // One entry, reset, drives three controls, so all of them must report the same pair.
    for (const char* reset :
         {"ioconfig_output_trigger_reset_text", "ioconfig_output_trigger_reset_stoplog",
          "ioconfig_output_trigger_reset_gpioreset"})
      EXPECT_EQ(states.at(reset), c.reset) << reset;
  }
}

TEST(IOVoltageRules, ModePagesTheCapabilitySupports) {
  struct Case {
    const char* what;
    IOCapabilityDescriptor capability;
    bool triggerInput;
    bool triggerOutput;
    bool sync;
  };
  // A voltage range flag is enough for the output trigger page. Sync input counts by itself, but
  // sync output needs a range as well, and that range also turns on triggerOutput in the same row.
  const Case cases[] = {
      {"nothing", {}, false, false, false},
      {"input polarity", With({&C::capInputPolarityInverse}), true, false, false},
      {"input 50 ohm", With({&C::capInput50imp}), true, false, false},
      {"low threshold", With({&C::capInputLowThreshold}), true, false, false},
      {"high threshold", With({&C::capInputHighThreshold}), true, false, false},
      {"output polarity", With({&C::capOutputPolarityInverse}), false, true, false},
      {"a high-impedance range", With({&C::capOutput5v}), false, true, false},
      {"a 50-ohm range", With({&C::capOutput5v50imp}), false, true, false},
      {"sync input alone", With({&C::capSyncInput}), false, false, true},
      {"sync output without a range", With({&C::capSyncOutput}), false, false, false},
      {"sync output with a range", With({&C::capSyncOutput, &C::capOutput3v3}), false, true, true},
      // Trigger flags alone give the trigger page nothing to set.
      {"trigger flags", With({&C::capTriggerInputEdge, &C::capTriggerOutputPulse}), false, false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IOTriggerInputSupported(c.capability), c.triggerInput);
    EXPECT_EQ(IOTriggerOutputSupported(c.capability), c.triggerOutput);
    EXPECT_EQ(IOSyncSupported(c.capability), c.sync);
  }
}

}  // namespace velmora::io_voltage_rules_test
