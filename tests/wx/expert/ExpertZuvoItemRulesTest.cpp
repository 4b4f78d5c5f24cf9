/*
 * Exercises the rules that link the items of a Zuvo channel to the controls of a settings page,
 * using plain control states instead of real widgets. The central path is a round trip: a row of
 * the field table gets a number from an item, turns it into a control state, reads that state back
 * and sets it on the item. Reading has three outcomes, a value, a refusal, or neither, and the
 * last one means the item keeps what it has. Writing a whole channel reads the fields first and
 * changes items only if none was refused. The last test feeds mutated texts through the same
 * functions to check ranges and finiteness.
 */
#include "wx/expert/ExpertZuvoItemRules.h"

#include <gtest/gtest.h>
#include <wx/arrstr.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "data/config/ZuvoDAQCapabilities.h"
#include "data/config/ZuvoDAQChannelCapability.h"
#include "data/config/ZuvoDAQChannelConfig.h"
#include "support/Mutation.h"

namespace velmora::expert_zuvo_item_rules_test {

// One item of every kind, in kind order.
ZuvoChannelItems EveryKind() {
  // The position of each item equals its numeric kind, 0 for the input stage up to 13 for the ADC.
  // Tests index this list with the kind of a field, so a new item must go in at its own number, or
  // fields would be tried on items of another class.
  return {std::make_shared<ZuvoDAQChannelConfigInputStage>(),
          std::make_shared<ZuvoDAQChannelConfigSEHVFrontEnd>(),
          std::make_shared<ZuvoDAQChannelConfigDLVFrontEnd>(),
          std::make_shared<ZuvoDAQChannelConfigDCAFrontEnd>(),
          std::make_shared<ZuvoDAQChannelConfigHardwareGain>(),
          std::make_shared<ZuvoDAQChannelConfigHardwareBias>(),
          std::make_shared<ZuvoDAQChannelConfigCurrentSource>(),
          std::make_shared<ZuvoDAQChannelConfigUserPower>(),
          std::make_shared<ZuvoDAQChannelConfigTEDS>(),
          std::make_shared<ZuvoDAQChannelConfigAutoRail>(),
          std::make_shared<ZuvoDAQChannelConfigWakeupSource>(),
          std::make_shared<ZuvoDAQChannelConfigTriggerSource>(),
          std::make_shared<ZuvoDAQChannelConfigLedBehavior>(),
          std::make_shared<ZuvoDAQChannelConfigADC>()};
}

// Finds a table row by the part of its control name after the common prefix. An unknown stem
// records a failure without stopping the test and returns the first row, because a reference has
// to refer to something; the checks that follow then run on the wrong field.
const ZuvoItemField& Field(const std::string& stem) {
  for (const ZuvoItemField& field : ZuvoItemFields()) {
    if (std::string(field.control) == "sensor_settings_zuvo_channel_" + stem) return field;
  }
  ADD_FAILURE() << stem;
  return ZuvoItemFields()[0];
}

TEST(ExpertZuvoItemRules, RowsNameTheKnownKindsAndARefillKeepsTheSelectedLabel) {
  EXPECT_EQ(ZuvoItemLabel(ZuvoDAQDescriptorID::InputStage), wxString("Input Stage"));
  EXPECT_EQ(ZuvoItemLabel(ZuvoDAQDescriptorID::TEDS), wxString("TEDS"));
  EXPECT_EQ(ZuvoItemLabel(ZuvoDAQDescriptorID::ADC), wxString("ADC"));
  // A kind without a name gives no label at all, which differs from an empty label and lets the
  // row list leave the item out.
  EXPECT_EQ(ZuvoItemLabel(ZuvoDAQDescriptorID::None), std::nullopt);

  // An item whose kind byte names no kind (and an empty slot) gets no row.
  ZuvoChannelItems items{std::make_shared<ZuvoDAQChannelConfigInputStage>(), nullptr,
                         std::make_shared<ZuvoDAQChannelConfigADC>()};
  // The object is of the TEDS class, a known kind, but its kind byte is set to 40. Getting no row
  // for it shows that the byte decides, not the class.
  auto stray = std::make_shared<ZuvoDAQChannelConfigTEDS>();
  stray->descrID = static_cast<ZuvoDAQDescriptorID>(40);
  // The list is now input stage, stray, empty slot, ADC: the two entries to be skipped lie between
  // two good ones.
  items.insert(items.begin() + 1, stray);
  const std::vector<ZuvoItemRow> rows = ZuvoItemRows(items);
  // Must stop the test on failure, as the next lines index both rows.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].label, "Input Stage");
  EXPECT_EQ(rows[0].kind, 0);
  EXPECT_EQ(rows[1].label, "ADC");
  // A row carries the kind number, not its position: the ADC is row 1 but kind 13.
  EXPECT_EQ(rows[1].kind, 13);

  struct Case {
    const char* kept;
    std::optional<size_t> row;
  };
  // A label that is among the rows gives its row; one that is absent, or empty, falls back to row
  // 0.
  for (const Case& c :
       {Case{"ADC", 1}, Case{"Input Stage", 0}, Case{"Hardware Gain", 0}, Case{"", 0}}) {
    SCOPED_TRACE(c.kept);
    EXPECT_EQ(ZuvoKeptRow(rows, c.kept), c.row);
  }
  // Without rows there is no row 0 to fall back to, so the result is empty.
  EXPECT_EQ(ZuvoKeptRow({}, "ADC"), std::nullopt);
}

TEST(ExpertZuvoItemRules, EveryFieldShowsAndReadsBackItsOwnItemsValue) {
  // Each kind's fields in the table order; TEDS and trigger items have none.
  std::map<int, size_t> perKind;
  // Only kinds that occur in the table get a map entry, so 8 and 11 are absent from the expected
  // map instead of standing there with a count of 0.
  for (const ZuvoItemField& field : ZuvoItemFields()) ++perKind[static_cast<int>(field.kind)];
  EXPECT_EQ(perKind, (std::map<int, size_t>{{0, 2},
                                            {1, 2},
                                            {2, 3},
                                            {3, 3},
                                            {4, 1},
                                            {5, 1},
                                            {6, 2},
                                            {7, 3},
                                            {9, 4},
                                            {10, 6},
                                            {12, 1},
                                            {13, 3}}));
  const ZuvoChannelItems items = EveryKind();
  for (const ZuvoItemField& field : ZuvoItemFields()) {
    SCOPED_TRACE(field.control);
    // Relies on EveryKind() being in kind order.
    auto& item = *items[static_cast<size_t>(field.kind)];
    // A value away from the default: the top code of a choice, a number
    // that is not 0.
    double value = 1;
    // For a choice the highest value is itself a valid code, so the top item must be selectable.
    if (field.form == ZuvoFieldForm::Choice) value = field.highest;
    if (field.form == ZuvoFieldForm::Integer) value = field.highest - 1;
    // -0.5 has an exact binary form, so the equality checks below hold even if the item stores a
    // float.
    if (field.form == ZuvoFieldForm::Decimal) value = -0.5;
    ASSERT_TRUE(field.set(item, value));
    EXPECT_EQ(field.get(item), value);
    // The value goes out to a control state and back in. Comparing both ends catches a field whose
    // two directions disagree, for example one that inverts a check box only when showing it.
    const ZuvoControlState shown = ZuvoFieldShown(field, item);
    const ZuvoFieldReading read = ReadZuvoField(field, shown);
    EXPECT_FALSE(read.refused);
    EXPECT_EQ(read.value, value);
    // An item of another class is neither read nor written.
    auto& other = *items[static_cast<size_t>(field.kind) == 0 ? 1 : 0];
    // The other item is the input stage, except for the input stage's own fields, which are tried
    // on the item of kind 1. A mismatch has to come back as an empty value or false.
    EXPECT_EQ(field.get(other), std::nullopt);
    EXPECT_FALSE(field.set(other, value));
  }
  // The shown forms.
  ZuvoDAQChannelConfigDLVFrontEnd dlv;
  // The item stores "disable" while the control says "enable", so the box shows the opposite of
  // the stored flag.
  dlv.disableDrivenGuard = true;
  EXPECT_FALSE(ZuvoFieldShown(Field("dlv_front_end_enable_driven_guard"), dlv).checked);
  ZuvoDAQChannelConfigHardwareGain gain;
  gain.gain = 7;
  EXPECT_EQ(ZuvoFieldShown(Field("hardware_gain_gain"), gain).text, "7");
  ZuvoDAQChannelConfigHardwareBias bias;
  bias.bias = 0.5f;
  EXPECT_EQ(ZuvoFieldShown(Field("hardware_bias_bias"), bias).text, "0.5");
  // Large decimals appear in exponent form, which the number reader accepts as well.
  bias.bias = 1.5e7f;
  EXPECT_EQ(ZuvoFieldShown(Field("hardware_bias_bias"), bias).text, "1.5e+07");
  // A code the choice has no item for shows none.
  ZuvoDAQChannelConfigADC adc;
  // -1 is the selection of a choice with nothing chosen. Reading it back keeps the item's value,
  // so an unknown code survives being shown and saved.
  adc.osrSelect = 4;
  EXPECT_EQ(ZuvoFieldShown(Field("adc_osr"), adc).selection, -1);
  ZuvoDAQChannelConfigWakeupSource wake;
  wake.detectorMode = 15;
  EXPECT_EQ(ZuvoFieldShown(Field("wakeup_source_detector_mode"), wake).selection, 15);
}

TEST(ExpertZuvoItemRules, TextsStartingWithANumberWithinTheFieldAreTakenOthersRefused) {
  struct IntegerCase {
    const char* text;
    std::optional<int64_t> value;
  };
  // Leading blanks are skipped, a sign must touch its digit, and reading stops at the first
  // character that does not fit. Too many digits give the largest int64_t rather than nothing, so
  // it is left to the field's range to refuse them.
  for (const IntegerCase& c : {IntegerCase{"7", 7},
                               {"  12abc", 12},
                               {"-3", -3},
                               {"+4", 4},
                               {"\t5 6", 5},
                               {"abc", std::nullopt},
                               {"", std::nullopt},
                               {"-", std::nullopt},
                               {"- 3", std::nullopt},
                               {"99999999999999999999999", std::numeric_limits<int64_t>::max()}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LeadingDecimalInteger(c.text), c.value);
  }
  struct DecimalCase {
    const char* text;
    std::optional<double> value;
  };
  // An exponent counts only with digits after it, so "1e" reads as 1, and a comma ends the number,
  // so "3,5" reads as 3. Unlike the integer reader, this one gives nothing when the number is too
  // large, as with "1e400".
  for (const DecimalCase& c : {DecimalCase{"0.5", 0.5},
                               {" -1.25e2x", -125.0},
                               {".5", 0.5},
                               {"5.", 5.0},
                               {"+2E-1", 0.2},
                               {"1e", 1.0},
                               {"3,5", 3.0},
                               {"e5", std::nullopt},
                               {".", std::nullopt},
                               {"abc", std::nullopt},
                               {"nan", std::nullopt},
                               {"inf", std::nullopt},
                               {"1e400", std::nullopt}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LeadingDecimalNumber(c.text), c.value);
  }

  struct ReadCase {
    const char* stem;
    ZuvoControlState state;
    std::optional<double> value;
    // Tells the two empty results apart: refused means the entry is wrong, not refused means there
    // was nothing to take and the item keeps its value.
    bool refused;
  };
  // Each state lists checked, selection and text, and a field looks only at the part its form
  // uses. The limits are tested on both sides: 65535 passes and 70000 fails for the gain, 255
  // passes and 256 fails for the front end, 3.4e38 passes and 1e39 fails for the bias, which must
  // fit a float. The guard's box reads inverted: ticked gives 0.
  const ReadCase cases[] = {
      {"hardware_gain_gain", {false, -1, "65535"}, 65535, false},
      {"hardware_gain_gain", {false, -1, "70000"}, std::nullopt, true},
      {"hardware_gain_gain", {false, -1, "abc"}, std::nullopt, true},
      {"hardware_gain_gain", {false, -1, "-1"}, std::nullopt, true},
      {"input_stage_active_fontend", {false, -1, "255"}, 255, false},
      {"input_stage_active_fontend", {false, -1, "256"}, std::nullopt, true},
      {"wakeup_source_event_channel", {false, -1, "300"}, std::nullopt, true},
      {"wakeup_source_event_channel", {false, -1, "3 channels"}, 3, false},
      {"hardware_bias_bias", {false, -1, "abc"}, std::nullopt, true},
      {"hardware_bias_bias", {false, -1, "3.4e38"}, 3.4e38, false},
      {"hardware_bias_bias", {false, -1, "1e39"}, std::nullopt, true},
      // Nothing chosen keeps the item's value.
      {"adc_filter", {false, -1, ""}, std::nullopt, false},
      {"adc_filter", {false, 3, ""}, 3, false},
      {"adc_filter", {false, 4, ""}, std::nullopt, true},
      {"wakeup_source_wakeup_mode", {false, 15, ""}, 15, false},
      {"dlv_front_end_enable_driven_guard", {true, -1, ""}, 0, false},
      {"dlv_front_end_enable_driven_guard", {false, -1, ""}, 1, false},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(std::string(c.stem) + " " + c.state.text.utf8_string() + " " +
                 std::to_string(c.state.selection));
    const ZuvoFieldReading read = ReadZuvoField(Field(c.stem), c.state);
    EXPECT_EQ(read.value, c.value);
    EXPECT_EQ(read.refused, c.refused);
  }
}

TEST(ExpertZuvoItemRules, ItemsAreWrittenOnlyWhenEveryFieldOfTheirKindsReads) {
  auto firstGain = std::make_shared<ZuvoDAQChannelConfigHardwareGain>();
  auto secondGain = std::make_shared<ZuvoDAQChannelConfigHardwareGain>();
  auto stage = std::make_shared<ZuvoDAQChannelConfigInputStage>();
  auto adc = std::make_shared<ZuvoDAQChannelConfigADC>();
  // Starts away from 0 so that a kept value can be told from one overwritten with a default.
  adc->osrSelect = 2;
  adc->filterSelect = 1;
  // The list holds shared pointers, so although it is const, writes reach the objects that the
  // test still holds and checks.
  const ZuvoChannelItems items{stage, firstGain, secondGain, adc};
  // The controls as the page holds them; the wake-up source's text is
  // nonsense, but the channel has no such item.
  std::map<std::string, ZuvoControlState> controls{
      {"input_stage_acdc_coupling", {true, -1, ""}},
      {"input_stage_active_fontend", {false, -1, "2"}},
      {"hardware_gain_gain", {false, -1, "9"}},
      {"adc_override", {true, -1, ""}},
      {"adc_osr", {false, -1, ""}},
      {"adc_filter", {false, 3, ""}},
      {"wakeup_source_event_channel", {false, -1, "nonsense"}},
  };
  std::set<std::string> asked;
  const auto control = [&](const ZuvoItemField& field) {
    // 29 is the length of "sensor_settings_zuvo_channel_", the same prefix that Field() puts in
    // front of a stem.
    const std::string stem = std::string(field.control).substr(29);
    asked.insert(stem);
    // The lambda captures the map by reference, so the later edits to the controls are seen by the
    // second call.
    return controls[stem];
  };
  ZuvoItemsReading reading = WriteZuvoItems(items, control);
  EXPECT_TRUE(reading.refused.empty());
  // Counts fields, not items: two for the input stage, one for both gains together and three for
  // the ADC. The unselected adc_osr is among them although it changes nothing.
  EXPECT_EQ(reading.accepted.size(), 6u);
  EXPECT_EQ(asked,
            (std::set<std::string>{"input_stage_acdc_coupling", "input_stage_active_fontend",
                                   "hardware_gain_gain", "adc_override", "adc_osr", "adc_filter"}));
  EXPECT_TRUE(stage->selectACDC);
  EXPECT_EQ(stage->activeFrontEndSelect, 2);
  // Both items of a kind take the one control's value.
  EXPECT_EQ(firstGain->gain, 9);
  EXPECT_EQ(secondGain->gain, 9);
  EXPECT_TRUE(adc->enableAdcOverride);
  EXPECT_EQ(adc->osrSelect, 2);  // no selection: kept
  EXPECT_EQ(adc->filterSelect, 3);

  // One refused text: it is named, and no item changes, whatever the others say.
  controls["hardware_gain_gain"].text = "70000";
  // These three entries are valid and differ from what the items hold, so a write made before the
  // refusal was found would show up below.
  controls["input_stage_active_fontend"].text = "1";
  controls["input_stage_acdc_coupling"].checked = false;
  controls["adc_filter"].selection = 0;
  reading = WriteZuvoItems(items, control);
  ASSERT_EQ(reading.refused.size(), 1u);
  EXPECT_EQ(std::string(reading.refused[0]->control),
            "sensor_settings_zuvo_channel_hardware_gain_gain");
  // Still the values of the first call: reading must finish for all fields before the first item
  // is set.
  EXPECT_TRUE(stage->selectACDC);
  EXPECT_EQ(stage->activeFrontEndSelect, 2);
  EXPECT_EQ(firstGain->gain, 9);
  EXPECT_EQ(adc->filterSelect, 3);
  // No items: nothing is asked.
  asked.clear();
  EXPECT_TRUE(WriteZuvoItems({}, control).accepted.empty());
  EXPECT_TRUE(asked.empty());
}

TEST(ExpertZuvoItemRules, TheCapabilityTextPutsEachItemOnALineOfItsOwn) {
  ZuvoDAQCapabilities capabilities;
  auto gain = std::make_shared<ZuvoDAQChannelCapabilityHardwareGain>();
  gain->gainBits = 4;
  capabilities.channelCapabilities = {std::make_shared<ZuvoDAQChannelCapabilityInputStage>(), gain};
  const wxString text = ZuvoCapabilityText(capabilities.ToString());
  // The '\0' turns off wxSplit's escape character, so a backslash in the text cannot hide a line
  // break.
  const wxArrayString lines = wxSplit(text, '\n', '\0');
  ASSERT_EQ(lines.size(), 3u) << text;
  EXPECT_EQ(lines[0], "ZuvoDAQCapabilities");
  EXPECT_TRUE(lines[1].StartsWith("--channelCapability=\"")) << lines[1];
  EXPECT_TRUE(lines[2].StartsWith("--channelCapability=\"")) << lines[2];
  EXPECT_NE(lines[2].Find("gainBits=4"), wxNOT_FOUND) << lines[2];
  // Without channels the text is the bare name, with no line break after it.
  EXPECT_EQ(ZuvoCapabilityText(ZuvoDAQCapabilities().ToString()), "ZuvoDAQCapabilities");
}

TEST(ExpertZuvoItemRules, MutatedTextsAreReadWithinTheirFieldsOrRefused) {
  const ZuvoChannelItems items = EveryKind();
  // The seeds cover a blank, both signs, a fraction, exponents in both cases and trailing text;
  // unmutated they read as -1.2345, 65535 and 25.
  for (const std::string valid : {" -1234.5e-3x", "65535", "+0.25E+2 dB"}) {
    const auto stats = test::MutateAndParse(
        std::vector<uint8_t>(valid.begin(), valid.end()), [&](const uint8_t* data, size_t size) {
          // ISO 8859-1 maps each byte to one character, so no mutated byte makes the conversion
          // fail, and the explicit size keeps zero bytes inside the text.
          const wxString text(reinterpret_cast<const char*>(data), wxConvISO8859_1, size);
          const auto whole = LeadingDecimalInteger(text);
          const auto real = LeadingDecimalNumber(text);
          if (real) {
            ASSERT_TRUE(std::isfinite(*real));
          }
          // An exponent may take the number beyond a double; it keeps the
          // sign of the integer it starts with.
          if (whole && real && *whole != 0 && *real != 0) {
            ASSERT_EQ(*whole < 0, *real < 0);
          }
          // Blanks in front change nothing.
          ASSERT_EQ(LeadingDecimalInteger(" \t" + text), whole);
          ASSERT_EQ(LeadingDecimalNumber("  " + text), real);
          for (const ZuvoItemField& field : ZuvoItemFields()) {
            if (field.form != ZuvoFieldForm::Integer && field.form != ZuvoFieldForm::Decimal)
              continue;
            const ZuvoFieldReading read = ReadZuvoField(field, {false, -1, text});
            // For number fields exactly one of the two holds. The third outcome, neither value nor
            // refusal, belongs to a choice with nothing selected.
            ASSERT_NE(read.value.has_value(), read.refused);
            if (!read.value) continue;
            auto& item = *items[static_cast<size_t>(field.kind)];
            ASSERT_TRUE(field.set(item, *read.value));
            if (field.form == ZuvoFieldForm::Integer) {
              ASSERT_GE(*read.value, 0);
              ASSERT_LE(*read.value, field.highest);
              // An integer must be stored exactly. A decimal may be rounded when it is narrowed to
              // a float, so for those only finiteness is required.
              ASSERT_EQ(field.get(item), read.value);
            } else {
              ASSERT_TRUE(std::isfinite(*field.get(item)));
            }
          }
        });
    EXPECT_GT(stats.accepted, 0u);
  }
}

}  // namespace velmora::expert_zuvo_item_rules_test
