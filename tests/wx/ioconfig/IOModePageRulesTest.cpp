/*
 * Checks both directions between the mode pages and the descriptors: what a page shows for
 * received descriptors, and what is built from the values entered on it. A page reading returns
 * settings, error lines and field marks together, and one refused value leaves the settings null.
 * The helpers look into a reading by position. The port descriptor comes first and the gateway
 * sync, when there is one, second; inside the port, the input or output comes before the trigger
 * or sync. Several tests change one page object step by step, so a later check can depend on
 * values left by an earlier one.
 */
#include "wx/ioconfig/IOModePageRules.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "wx/ioconfig/IOVoltageRules.h"

namespace velmora::io_mode_page_rules_test {

using Texts = std::vector<wxString>;
using C = IOCapabilityDescriptor;

// Flags not listed keep their default values, so a test names just the capabilities it is about.
IOCapabilityDescriptor With(std::initializer_list<bool IOCapabilityDescriptor::*> flags) {
  IOCapabilityDescriptor capability;
  for (auto flag : flags) capability.*flag = true;
  return capability;
}

// Takes finished descriptors, so a test can set their values first and choose their order, which
// decides the port's direction.
std::shared_ptr<IOConfigurationDescriptor> Port(
    uint8_t ioID, std::vector<std::shared_ptr<IOModeDescriptor>> modes) {
  auto port = std::make_shared<IOConfigurationDescriptorSpecific>(ioID);
  port->ioSpecificDescriptors = std::move(modes);
  return port;
}

// The threshold doubles as a marker: with 10, 20 and 99 in one list, the result shows which
// descriptor was taken.
std::shared_ptr<IOModeDescriptorInput> Input(int16_t low) {
  auto input = std::make_shared<IOModeDescriptorInput>();
  input->lowLevelThreshold = low;
  return input;
}

// The voltage is in thousandths of a volt: 3300 belongs to the range text "0.0 - 3.3".
std::shared_ptr<IOModeDescriptorOutput> Output(int16_t high) {
  auto output = std::make_shared<IOModeDescriptorOutput>();
  output->highlevelVoltage = high;
  return output;
}

// The modes of the reading's port descriptor, and the descriptor count.
const IOConfigurationDescriptorSpecific& PortOf(const IOPageReading& reading) {
  // Static, so the returned reference stays valid after the call. It has no modes, so a lookup in
  // a refused reading finds nothing instead of following a null pointer.
  static const IOConfigurationDescriptorSpecific none(255);
  if (!reading.settings || reading.settings->ioConfigs.empty()) return none;
  const auto* port =
      dynamic_cast<const IOConfigurationDescriptorSpecific*>(reading.settings->ioConfigs[0].get());
  return port ? *port : none;
}

// Null means either that the index is past the end or that the mode there has another type, so one
// null check covers both position and kind. The pointer leads into the reading's settings; fetch
// it again after the reading is replaced.
template <class Mode>
const Mode* ModeAt(const IOPageReading& reading, size_t index) {
  const auto& modes = PortOf(reading).ioSpecificDescriptors;
  return index < modes.size() ? dynamic_cast<const Mode*>(modes[index].get()) : nullptr;
}

// An empty result means there is no gateway sync in second place. It does not compare equal to
// false, so expecting false also proves that the descriptor exists.
std::optional<bool> Select6v6(const IOPageReading& reading) {
  if (!reading.settings || reading.settings->ioConfigs.size() < 2) return std::nullopt;
  const auto* common =
      dynamic_cast<const IOConfigurationDescriptorCommon*>(reading.settings->ioConfigs[1].get());
  const auto* sync =
      common ? dynamic_cast<const IOCommonDescriptorAdvGWSync*>(common->ioCommonDescriptor.get())
             : nullptr;
  if (!sync) return std::nullopt;
  return sync->select6v6Over5v;
}

TEST(IOModePageRules, ReceivedModesAreTheLastOfEachKindOrTheDefaults) {
  // With nothing received, a page still needs values to show: thresholds of 0, a 5000 output level
  // and an edge input trigger that sends a timestamp message.
  const IOReceivedModes none = GetIOReceivedModes({}, 0);
  EXPECT_EQ(none.input.lowLevelThreshold, 0);
  EXPECT_EQ(none.input.highLevelThreshold, 0);
  EXPECT_EQ(none.output.highlevelVoltage, 5000);
  EXPECT_EQ(none.triggerInput.triggerType, 0u);
  EXPECT_TRUE(none.triggerInput.sendTimestampMessage);
  EXPECT_FALSE(none.triggerInput.startLogging || none.triggerInput.stopLogging ||
               none.triggerInput.resetFrameCounter);
  EXPECT_EQ(none.triggerOutput.triggerType, 1u);
  EXPECT_FALSE(none.hasTriggerInput || none.hasTriggerOutput || none.inputDirection);

  auto trigger = std::make_shared<IOModeDescriptorTriggerInput>();
  trigger->triggerType = 1;
  // Port 0 is split over two entries. Its later input, 20, replaces 10, the output from the first
  // entry survives, and the 99 of port 1 must not leak in.
  const IOConfigDescriptors node{Port(0, {Input(10), Output(3300)}), Port(1, {Input(99)}), nullptr,
                                 Port(0, {Input(20), trigger})};
  const IOReceivedModes port1 = GetIOReceivedModes(node, 0);
  EXPECT_EQ(port1.input.lowLevelThreshold, 20);
  EXPECT_EQ(port1.output.highlevelVoltage, 3300);
  EXPECT_TRUE(port1.hasTriggerInput);
  EXPECT_EQ(port1.triggerInput.triggerType, 1u);
  EXPECT_TRUE(port1.inputDirection);  // the input came last
  // The same two kinds in the opposite order give the other direction, so the order decides and
  // not the mere presence of an input.
  EXPECT_FALSE(GetIOReceivedModes({Port(0, {Input(0), Output(0)})}, 0).inputDirection);
}

TEST(IOModePageRules, FieldTextsTheRecordsTake) {
  struct Threshold {
    const char* text;
    std::optional<int16_t> value;
  };
  // The whole text must be an integer that fits in 16 signed bits. The limits are tried together
  // with their neighbours one step outside, which must be refused rather than wrapped or clamped.
  for (const Threshold& c : {Threshold{"32767", 32767},
                             {"-32768", -32768},
                             {"0", 0},
                             {"32768", std::nullopt},
                             {"-32769", std::nullopt},
                             {"1.5", std::nullopt},
                             {"12abc", std::nullopt},
                             {"", std::nullopt}})
    EXPECT_EQ(IOReadThreshold(c.text), c.value) << c.text;
  struct Real {
    const char* text;
    std::optional<float> value;
  };
  // The value must be finite as a float: 1e39 is a valid number but exceeds the float range of
  // about 3.4e38, so it is refused like "inf".
  for (const Real& c : {Real{"0.5", 0.5f},
                        {"-1", -1.0f},
                        {"1e3", 1000.0f},
                        {"0", 0.0f},
                        {"nan", std::nullopt},
                        {"inf", std::nullopt},
                        {"-inf", std::nullopt},
                        {"1e39", std::nullopt},
                        {"", std::nullopt},
                        {"0.5s", std::nullopt}})
    EXPECT_EQ(IOReadReal(c.text), c.value) << c.text;
  // A sync frequency must lie above 0 and at most at 2000; the upper limit itself is accepted.
  for (const Real& c : {Real{"2000", 2000.0f},
                        {"0.001", 0.001f},
                        {"2000.5", std::nullopt},
                        {"0", std::nullopt},
                        {"-5", std::nullopt},
                        {"inf", std::nullopt},
                        {"nan", std::nullopt}})
    EXPECT_EQ(IOReadSyncFrequency(c.text), c.value) << c.text;
  EXPECT_EQ(IOThresholdText(-32768), "-32768");
  EXPECT_EQ(IORealText(0.0005f), "0.0005");
  EXPECT_EQ(IORealText(2000.0f), "2000");
  // Compared exactly: a value written to a field and read back unchanged must give the same float.
  EXPECT_EQ(IOReadReal(IORealText(0.1f)), 0.1f);
  // Each text goes to both functions, although some belong to one of them. A text a function does
  // not know falls back to 0 for inputs and 1 for outputs, as "Toggle" does for the input and
  // "Edge" for the output.
  for (auto [text, input, output] : {std::tuple{"Edge", 0u, 1u},
                                     {"Level", 1u, 1u},
                                     {"Pulse", 0u, 0u},
                                     {"Toggle", 0u, 2u},
                                     {"", 0u, 1u}}) {
    EXPECT_EQ(IOTriggerInputType(text), input) << text;
    EXPECT_EQ(IOTriggerOutputType(text), output) << text;
  }
}

TEST(IOModePageRules, TypeAndVoltageChoices) {
  // Every type offered, in the choices' order.
  EXPECT_EQ(IOTriggerInputTypeItems(With({&C::capTriggerInputEdge, &C::capTriggerInputLevel}),
                                    std::nullopt)
                .items,
            (Texts{"Edge", "Level"}));
  EXPECT_EQ(IOTriggerOutputTypeItems(With({&C::capTriggerOutputPulse, &C::capTriggerOutputLevel,
                                           &C::capTriggerOutputToggle}),
                                     std::nullopt)
                .items,
            (Texts{"Pulse", "Level", "Toggle"}));
  // A level-only input trigger, none received: "Level" alone, selected.
  auto choice = IOTriggerInputTypeItems(With({&C::capTriggerInputLevel}), std::nullopt);
  EXPECT_EQ(choice.items, Texts{"Level"});
  // Must stop the test here, since the next line dereferences the selection.
  ASSERT_TRUE(choice.selection);
  // The list index is not the type number: "Level" sits at index 0 here but is type 1. The type
  // therefore has to be read from the selected text.
  EXPECT_EQ(IOTriggerInputType(choice.items[*choice.selection]), 1u);
  // A received type the capability lacks is offered and selected.
  choice = IOTriggerInputTypeItems(With({&C::capTriggerInputLevel}), 0u);
  // The added type takes its usual place in the order, ahead of "Level", instead of being
  // appended.
  EXPECT_EQ(choice.items, (Texts{"Edge", "Level"}));
  EXPECT_EQ(choice.selection, 0u);
  // A received type without text ("Disabled") selects nothing.
  choice = IOTriggerOutputTypeItems(With({&C::capTriggerOutputToggle}), 0xFFFFFFFFu);
  EXPECT_EQ(choice.items, Texts{"Toggle"});
  EXPECT_EQ(choice.selection, std::nullopt);
  // Without flags or a received type the list is empty, so there is nothing to select and callers
  // must handle an empty selection.
  choice = IOTriggerOutputTypeItems(C(), std::nullopt);
  EXPECT_TRUE(choice.items.empty());
  EXPECT_EQ(choice.selection, std::nullopt);

  struct Case {
    const char* what;
    IOCapabilityDescriptor capability;
    int16_t high;
    bool fiftyOhm;
    Texts items;
    bool offered;
  };
  // The offered flag tells whether the capability supplied any range, not whether it includes the
  // node's. In the second row 5000 is missing from the capability, so its text is put in front of
  // 3.3 and 6.6, yet the flag is true.
  const Case cases[] = {
      {"no capability: the node's own range", C(), 5000, false, {"0.0 - 5.0"}, false},
      {"the node's range first when not offered",
       With({&C::capOutput6v6, &C::capOutput3v3}),
       5000,
       false,
       {"0.0 - 5.0", "0.0 - 3.3", "0.0 - 6.6"},
       true},
      {"offered in place",
       With({&C::capOutput5v, &C::capOutput3v3}),
       5000,
       false,
       {"0.0 - 3.3", "0.0 - 5.0"},
       true},
      {"50 ohm list",
       With({&C::capOutput3v3, &C::capOutput3v350imp}),
       3300,
       true,
       {"0.0 - 3.3"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IOModeDescriptorOutput output;
    output.highlevelVoltage = c.high;
    // This setting chooses which capability flags count, so the last row takes its 3.3 range from
    // the 50 ohm flag and lists it once.
    output.enable50OhmImp = c.fiftyOhm;
    const auto voltages = IOVoltageItems(c.capability, output);
    EXPECT_EQ(voltages.items, c.items);
    EXPECT_EQ(voltages.offered, c.offered);
    ASSERT_TRUE(voltages.selection);
    // Whatever the capability offers, the selected text must be the node's current range, so
    // showing the page does not change the setting.
    EXPECT_EQ(voltages.items[*voltages.selection],
              IOVoltageRangeText(output.lowLevelVoltage, output.highlevelVoltage));
  }
}

TEST(IOModePageRules, TriggerInputReading) {
  IOTriggerInputValues page;
  page.input = {true, false, true, false, "-100", "32767"};
  page.trigger = true;
  page.type = "Level";
  page.stopLog = true;
  page.holdOff = "-0.25";  // any real number
  IOPageReading reading = ReadIOTriggerInput(3, page);
  ASSERT_NE(reading.settings, nullptr) << reading.errors;
  // An input page yields the port descriptor alone; a gateway sync is added only where an output
  // voltage is chosen.
  EXPECT_EQ(reading.settings->ioConfigs.size(), 1u);
  EXPECT_EQ(PortOf(reading).ioID, 3);
  const auto* input = ModeAt<IOModeDescriptorInput>(reading, 0);
  ASSERT_NE(input, nullptr);
  EXPECT_TRUE(input->invertPolarity);
  EXPECT_TRUE(input->setLowLevelThreshold);
  EXPECT_EQ(input->lowLevelThreshold, -100);
  EXPECT_EQ(input->highLevelThreshold, 32767);
  const auto* trigger = ModeAt<IOModeDescriptorTriggerInput>(reading, 1);
  ASSERT_NE(trigger, nullptr);
  EXPECT_EQ(trigger->triggerType, 1u);
  EXPECT_TRUE(trigger->stopLogging);
  EXPECT_FALSE(trigger->sendTimestampMessage);
  EXPECT_FLOAT_EQ(trigger->holdOffTime, -0.25f);
  // A mark is returned for each number field that was read, accepted or not: both thresholds and
  // the hold-off.
  EXPECT_EQ(reading.marks.size(), 3u);

  // Every field refused: the lines in page order, each field marked.
  for (const char* holdOff : {"nan", "inf", "1e39", "x"}) {
    SCOPED_TRACE(holdOff);
    page.input.low = "32768";
    page.input.high = "1.5";
    page.holdOff = holdOff;
    reading = ReadIOTriggerInput(3, page);
    EXPECT_EQ(reading.settings, nullptr);
    // The errors accumulate instead of stopping at the first, and each line ends with a newline,
    // including the last.
    EXPECT_EQ(reading.errors,
              "Invalid low threshold.\nInvalid high threshold.\nInvalid hold-off time.\n");
    ASSERT_EQ(reading.marks.size(), 3u);
    for (const IOFieldMark& mark : reading.marks) EXPECT_TRUE(mark.invalid);
  }
  // Without the trigger the hold-off is neither read nor checked.
  page.input.low = page.input.high = "0";
  // The hold-off still holds the "x" of the last round, so getting settings back shows that the
  // field is ignored. The trigger descriptor and the third mark go with it.
  page.trigger = false;
  reading = ReadIOTriggerInput(3, page);
  ASSERT_NE(reading.settings, nullptr);
  EXPECT_EQ(PortOf(reading).ioSpecificDescriptors.size(), 1u);
  EXPECT_EQ(reading.marks.size(), 2u);
}

TEST(IOModePageRules, TriggerOutputReading) {
  IOTriggerOutputValues page;
  page.output = {false, false, "0.0 - 6.6"};
  page.trigger = true;
  page.type = "Level";
  // This text would be refused as a number, so a successful reading proves the pulse was skipped.
  page.pulse = "not read";
  page.resetGpio = true;
  IOPageReading reading = ReadIOTriggerOutput(1, page);
  // A level output skips the pulse.
  ASSERT_NE(reading.settings, nullptr) << reading.errors;
  EXPECT_TRUE(reading.marks.empty());
  const auto* output = ModeAt<IOModeDescriptorOutput>(reading, 0);
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->lowLevelVoltage, 0);
  EXPECT_EQ(output->highlevelVoltage, 6600);
  EXPECT_TRUE(output->setLowLevelVoltage && output->setHighLevelVoltage);
  const auto* trigger = ModeAt<IOModeDescriptorTriggerOutput>(reading, 1);
  ASSERT_NE(trigger, nullptr);
  EXPECT_EQ(trigger->triggerType, 1u);
  EXPECT_TRUE(trigger->levelResetGPIOReset);
  // An output reading also carries the gateway's voltage selection, derived from the chosen range:
  // a high level of 6.6 selects 6.6 V.
  EXPECT_EQ(Select6v6(reading), true);

  struct Case {
    const char* voltage;
    bool fiftyOhm;
    int16_t high;
    bool select6v6;
  };
  // The 3.3 range with 50 ohm needs the 6.6 V supply, while a 5.0 high level does not, with or
  // without 50 ohm. An empty choice is not an error: it reads as 0 and leaves 6.6 V off.
  for (const Case& c : {Case{"0.0 - 3.3", true, 3300, true}, Case{"0.0 - 5.0", false, 5000, false},
                        Case{"-5.0 - 5.0", true, 5000, false}, Case{"", false, 0, false}}) {
    SCOPED_TRACE(c.voltage);
    page.output = {false, c.fiftyOhm, c.voltage};
    page.trigger = false;
    reading = ReadIOTriggerOutput(1, page);
    ASSERT_NE(reading.settings, nullptr);
    EXPECT_EQ(ModeAt<IOModeDescriptorOutput>(reading, 0)->highlevelVoltage, c.high);
    EXPECT_EQ(PortOf(reading).ioSpecificDescriptors.size(), 1u);
    EXPECT_EQ(Select6v6(reading), c.select6v6);
  }
  // A pulse is read, and refused when it is no finite number.
  page.trigger = true;
  page.type = "Pulse";
  page.pulse = "0.002";
  reading = ReadIOTriggerOutput(1, page);
  ASSERT_NE(reading.settings, nullptr);
  EXPECT_FLOAT_EQ(ModeAt<IOModeDescriptorTriggerOutput>(reading, 1)->pulseDuration, 0.002f);
  // The page object is never given this value, so the expected true comes from a default.
  EXPECT_TRUE(ModeAt<IOModeDescriptorTriggerOutput>(reading, 1)->levelResetStopLogging);
  for (const char* pulse : {"nan", "inf", "1e39", "-inf"}) {
    SCOPED_TRACE(pulse);
    page.pulse = pulse;
    reading = ReadIOTriggerOutput(1, page);
    EXPECT_EQ(reading.settings, nullptr);
    EXPECT_EQ(reading.errors, "Invalid pulse duration.\n");
    ASSERT_EQ(reading.marks.size(), 1u);
    // The voltage comes from a choice and gets no mark, which leaves the pulse as the single
    // marked field.
    EXPECT_EQ(reading.marks[0].field, IOPageField::Pulse);
    EXPECT_TRUE(reading.marks[0].invalid);
  }
}

TEST(IOModePageRules, SyncReading) {
  // Both lists describe port 0 while the page belongs to port 2, so any conflict comes from
  // another port.
  const IOConfigDescriptors otherSyncInput{
      Port(0, {Input(0), std::make_shared<IOModeDescriptorSync>()})};
  const IOConfigDescriptors otherSyncOutput{
      Port(0, {Output(5000), std::make_shared<IOModeDescriptorSync>()})};
  IOSyncValues page;
  page.input = true;
  page.inputs = {false, true, false, false, "0", "0"};
  // At 2000 the period is 1 / 2000 = 0.0005, the limit the phase shifts below are measured
  // against.
  page.frequency = "2000";
  struct Case {
    const char* phase;
    const IOConfigDescriptors* node;
    const char* errors;
    bool phaseMarked;
  };
  const IOConfigDescriptors none;
  // A shift of 0.0004 is below the period and passes, and so does its negative. An existing sync
  // output on another port is no conflict; an existing sync input is, even with a phase of 0.
  const Case cases[] = {
      {"0.0004", &none, "", false},
      {"-0.0004", &otherSyncOutput, "", false},
      // One period: refused, the field keeps its colour.
      {"0.0005", &none, "Phase shift should be smaller than sync period.\n", false},
      {"nan", &none, "Invalid phase shift.\n", true},
      {"inf", &none, "Invalid phase shift.\n", true},
      {"1e39", &none, "Invalid phase shift.\n", true},
      {"0", &otherSyncInput, "Only 1 input can be configured as Sync Input.\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    page.phase = c.phase;
    const IOPageReading reading = ReadIOSync(2, page, *c.node);
    EXPECT_EQ(reading.errors, c.errors);
    // Settings must be missing exactly when an error line is expected.
    EXPECT_EQ(reading.settings == nullptr, *c.errors != '\0');
    ASSERT_EQ(reading.marks.size(), 4u);
    EXPECT_EQ(reading.marks[3].field, IOPageField::Phase);
    // The mark shows unreadable text only. A shift that is too long or a second sync input adds an
    // error line but leaves the field unmarked.
    EXPECT_EQ(reading.marks[3].invalid, c.phaseMarked);
  }
  // The loop left the phase at "0", so a distinct value is set to see it arrive in the descriptor.
  page.phase = "0.0001";
  IOPageReading reading = ReadIOSync(2, page, none);
  ASSERT_NE(reading.settings, nullptr);
  EXPECT_EQ(reading.settings->ioConfigs.size(), 1u);
  EXPECT_TRUE(ModeAt<IOModeDescriptorInput>(reading, 0)->enable50OhmImp);
  const auto* sync = ModeAt<IOModeDescriptorSync>(reading, 1);
  ASSERT_NE(sync, nullptr);
  EXPECT_FLOAT_EQ(sync->syncFreq, 2000.0f);
  EXPECT_FLOAT_EQ(sync->phaseShift, 0.0001f);

  // Every input field refused: the lines in page order; a refused frequency
  // leaves no period to compare with.
  page.inputs.low = "";
  page.inputs.high = "12abc";
  page.frequency = "-5";
  page.phase = "x";
  reading = ReadIOSync(2, page, otherSyncInput);
  EXPECT_EQ(reading.errors,
            "Invalid low threshold.\nInvalid high threshold.\nInvalid sync frequency.\n"
            "Invalid phase shift.\nOnly 1 input can be configured as Sync Input.\n");
  // A phase of 5 is a readable number and far longer than a valid period would allow at most
  // frequencies, yet it adds no line here because the frequency "-5" was refused.
  page.phase = "5";
  EXPECT_EQ(ReadIOSync(2, page, none).errors,
            "Invalid low threshold.\nInvalid high threshold.\nInvalid sync frequency.\n");

  // The output: no thresholds read, the gateway sync from its level, and
  // another sync input does not matter.
  page.input = false;
  page.outputs = {true, false, "0.0 - 6.6"};
  // The period is now 1 / 100 = 0.01, so a shift of 0.001 fits. At 2000 the same shift would have
  // been refused.
  page.frequency = "100";
  page.phase = "0.001";
  reading = ReadIOSync(2, page, otherSyncInput);
  ASSERT_NE(reading.settings, nullptr) << reading.errors;
  // Just the frequency and the phase are marked, so the phase moves from index 3 to the end of a
  // shorter list; look marks up by field, not by a fixed index.
  EXPECT_EQ(reading.marks.size(), 2u);
  EXPECT_TRUE(ModeAt<IOModeDescriptorOutput>(reading, 0)->invertPolarity);
  EXPECT_EQ(Select6v6(reading), true);
}

}  // namespace velmora::io_mode_page_rules_test
