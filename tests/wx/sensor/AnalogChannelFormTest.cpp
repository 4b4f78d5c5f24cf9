/*
 * Checks the rules that turn a page entry of texts and item numbers into a channel configuration.
 * AnalogModeViewOf is tested by itself, as it only maps a mode text to the fields, couplings and
 * clearing the page applies. The other tests fill an AnalogChannelEntry through Entry, hand it to
 * ReadAnalogChannel and look at the channel, the error and notice texts and the field marks.
 * Channels of the gain test then go on through ReadAnalogFrontEnd, which must find the mode that
 * was entered.
 */
#include "wx/sensor/AnalogChannelForm.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "data/config/KRynBoardConfig.h"

namespace velmora::analog_channel_form_test {

// The two prefixes are the exact wording expected from ReadAnalogChannel, so a notice reworded
// there has to be reworded here too.
const char* const kLower = "This gain value is not supported. Using nearest lower value: ";
const char* const kHigher = "This gain value is not supported. Using nearest higher value: ";

// The newline belongs to the notice: Lower("200") is one complete line of text.
std::string Lower(const char* value) { return std::string(kLower) + value + "\n"; }
std::string Higher(const char* value) { return std::string(kHigher) + value + "\n"; }

// A page entry with valid low-pass and current texts, a capacitance of
// 1000 pF and the second charge-gain item (100 pF, steps of 10).
AnalogChannelEntry Entry(AnalogMode mode, const char* coupling, const char* gain) {
  AnalogChannelEntry entry;
  entry.mode = mode;
  entry.coupling = coupling;
  entry.gain = gain;
  // The Charge values are filled in whatever the mode. Entries of other modes can carry them,
  // since ReadAnalogChannel leaves the capacitance mark unset for IEPE and Voltage.
  entry.capacitance = "1000";
  entry.chargeGain = 1;
  entry.cornerFrequency = 0;
  entry.lowPass = "1000";
  entry.current = "4";
  return entry;
}

// The fields a view enables, named in one line.
std::string EnabledFields(const AnalogModeView& view) {
  std::string names;
  // The names come out in the order of this array, so the expected strings must keep to it:
  // "current gain lowPass" can match, "gain lowPass current" cannot.
  const std::pair<bool, const char*> fields[] = {
      {view.capacitance, "capacitance"}, {view.chargeGain, "chargeGain"},
      {view.cornerFrequency, "corner"},  {view.current, "current"},
      {view.coupling, "coupling"},       {view.gain, "gain"},
      {view.lowPass, "lowPass"}};
  for (const auto& [on, name] : fields)
    if (on) names += names.empty() ? name : std::string(" ") + name;
  return names;
}

// Texts as plain strings, so that a failure prints them.
std::vector<std::string> Texts(const std::vector<wxString>& items) {
  std::vector<std::string> texts;
  for (const wxString& item : items) texts.push_back(item.ToStdString());
  return texts;
}

// Each mode text, with either Voltage coupling last chosen and with an empty
// or filled capacitance: the fields it opens, the couplings it offers and
// selects, and what it clears.
TEST(AnalogChannelForm, TheModeChoiceSetsWhatThePageTakes) {
  struct Row {
    const char* mode;
    bool voltageAC;
    bool capacitanceEmpty;
    std::string enabled;
    std::vector<std::string> couplings;
    std::string selected;
    bool clearChargeLists;
    bool dropUndefined;
  };
  const std::vector<std::string> all{"dQ", "AC", "DC"};
  const std::vector<std::string> voltage{"AC", "DC"};
  const std::string named = "gain lowPass";
  const std::string charge = "capacitance chargeGain corner " + named;
  // The last Voltage coupling matters only to the Voltage rows, where true selects "AC" and false
  // "DC"; IEPE, Charge and Resistive select "AC", "dQ" and "DC" whatever it was. An empty
  // capacitance matters only to Charge. The last column is true for the four named modes and for
  // both spellings of Custom; other texts enable nothing and leave "<undefined>" in the list.
  const std::vector<Row> rows{
      {"IEPE", false, true, "current " + named, all, "AC", false, true},
      {"IEPE", true, false, "current " + named, all, "AC", false, true},
      {"Charge", false, false, charge, all, "dQ", false, true},
      {"Charge", true, false, charge, all, "dQ", false, true},
      // Without a capacitance there are no charge gains to offer yet.
      {"Charge", false, true, charge, all, "dQ", true, true},
      {"Voltage", true, true, "coupling " + named, voltage, "AC", false, true},
      {"Voltage", false, true, "coupling " + named, voltage, "DC", false, true},
      {"Voltage", false, false, "coupling " + named, voltage, "DC", false, true},
      {"Resistive", true, true, "current " + named, all, "DC", false, true},
      {"Resistive", false, false, "current " + named, all, "DC", false, true},
      {"Custom", true, true, "", all, "", false, true},
      {"custom", false, false, "", all, "", false, true},
      // Inputs of mixed modes, and no selection: "<undefined>" stays.
      {"<undefined>", true, true, "", all, "", false, false},
      {"", false, true, "", all, "", false, false},
      // The named modes are matched as the layout spells them.
      {"iepe", true, false, "", all, "", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message()
                 << row.mode << " AC " << row.voltageAC << " empty " << row.capacitanceEmpty);
    const AnalogModeView view = AnalogModeViewOf(row.mode, row.voltageAC, row.capacitanceEmpty);
    EXPECT_EQ(EnabledFields(view), row.enabled);
    EXPECT_EQ(Texts(view.couplingItems), row.couplings);
    EXPECT_EQ(view.couplingSelection.ToStdString(), row.selected);
    EXPECT_EQ(view.clearChargeLists, row.clearChargeLists);
    EXPECT_EQ(view.dropUndefinedMode, row.dropUndefined);
  }
}

// Every gain a mode takes, coded with the stage it selects, and the
// replacement named when the hardware has no such gain.
TEST(AnalogChannelForm, GainsAreCodedWithTheirStageAndReplacements) {
  struct Row {
    AnalogMode mode;
    const char* coupling;
    const char* gain;
    uint8_t amplifierGain;
    uint32_t inputSelect;
    uint32_t resistiveFeedback;
    std::string notices;
  };
  using M = AnalogMode;
  // In the codes the low hex digit is a factor and the high digit its scale: 4 for 1, 5 for 10, 6
  // for 100. The stage multiplies that: input 1 with feedback 0 by 0.1, input 1 with feedback 2 by
  // 40. So 2020 on Voltage AC is 2020 / 40 = 50.5, coded 0x55 for 50, and 50 x 40 gives the 2000
  // of the notice. On Voltage DC, 155 is coded 0x5F, 15 x 10 = 150.
  const std::vector<Row> rows{
      {M::IEPE, "AC", "250", 0x62, 2, 0, Lower("200")},
      {M::IEPE, "AC", "17", 0x4F, 2, 0, Lower("15")},
      {M::IEPE, "AC", "0.35", 0x43, 1, 0, Lower("0.3")},
      {M::IEPE, "AC", "0.05", 0x41, 1, 0, Higher("0.1")},
      {M::IEPE, "AC", "0.5", 0x45, 1, 0, ""},
      {M::Voltage, "AC", "2000", 0x55, 1, 2, ""},
      {M::Voltage, "AC", "50000", 0x6A, 1, 2, Lower("40000")},
      {M::Voltage, "AC", "2020", 0x55, 1, 2, Lower("2000")},
      {M::Voltage, "AC", "12.5", 0x4C, 2, 0, Lower("12")},
      {M::Voltage, "DC", "155", 0x5F, 0, 0, Lower("150")},
      {M::Voltage, "DC", "1001", 0x6A, 0, 0, Lower("1000")},
      {M::Voltage, "DC", "0", 0x41, 0, 0, Higher("1")},
      {M::Resistive, "DC", "100", 0x5A, 0, 0, ""},
      // Charge: steps of Cs / Cf = 1000 / 100; the corner item 0 is
      // feedback 1, the input stage fixed.
      {M::Charge, "dQ", "1600", 0x5F, 1, 1, Lower("1500")},
      {M::Charge, "dQ", "25", 0x42, 1, 1, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message()
                 << static_cast<int>(row.mode) << " " << row.coupling << " " << row.gain);
    const AnalogChannelRead read = ReadAnalogChannel(Entry(row.mode, row.coupling, row.gain));
    // Ends the test on an empty channel, because the checks below dereference it.
    ASSERT_TRUE(read.channel);
    EXPECT_EQ(read.errors, "");
    EXPECT_EQ(read.channel->amplifierGain, row.amplifierGain);
    EXPECT_EQ(read.channel->inputSelect, row.inputSelect);
    EXPECT_EQ(read.channel->resistiveFeedback, row.resistiveFeedback);
    EXPECT_EQ(read.notices.utf8_string(), row.notices);
    // A replaced gain is still an accepted one: the channel is built and the errors stay empty, so
    // only this mark and the notice tell of the change.
    EXPECT_EQ(read.gain, row.notices.empty() ? FieldMark::Default : FieldMark::Adjusted);
    // The switches are those the mode reads back as.
    const AnalogFrontEndState state = ReadAnalogFrontEnd(*read.channel);
    EXPECT_EQ(state.mode, row.mode);
    // The IEPE rows enter "AC" too, but ReadAnalogFrontEnd reports ac as false outside Voltage, so
    // the flag can be compared for Voltage alone. The std::string makes this a comparison of texts
    // and not of pointers.
    if (row.mode == M::Voltage) {
      EXPECT_EQ(state.ac, std::string(row.coupling) == "AC");
    }
  }
}

// The low-pass text is cut to whole hertz and the current to tenths of a milliamp: "150.9" gives
// 150 and "2.75" gives 27. The limits apply before the cut, so "10000.5" and "5.45" are refused
// although 10000 and 54 would be allowed.
TEST(AnalogChannelForm, LowPassAndCurrentTakeWholeUnits) {
  struct Row {
    AnalogMode mode;
    const char* lowPass;
    const char* current;
    bool valid;
    uint16_t cutoff;
    uint8_t injected;
    std::string errors;
  };
  using M = AnalogMode;
  const char* const lowPassError = "Invalid low-pass filter value! (100Hz <= frequency <= 10kHz)\n";
  const char* const currentError = "Invalid current value! (0mA <= current <= 5.4mA)\n";
  const std::vector<Row> rows{
      {M::IEPE, "150.9", "2.75", true, 150, 27, ""},
      {M::Resistive, "10000", "5.4", true, 10000, 54, ""},
      {M::IEPE, "100", "0", true, 100, 0, ""},
      {M::IEPE, "99", "5.45", false, 0, 0, std::string(lowPassError) + currentError},
      {M::Resistive, "10000.5", "-0.1", false, 0, 0, std::string(lowPassError) + currentError},
      // Decimals are the C locale's whatever the user's.
      {M::IEPE, "150,5", "1", false, 0, 0, lowPassError},
      // Voltage and Charge inject no current: the field is not read.
      {M::Voltage, "200", "no number", true, 200, 0, ""},
      {M::Charge, "200", "9", true, 200, 0, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message()
                 << static_cast<int>(row.mode) << " " << row.lowPass << " " << row.current);
    // Gain and coupling are valid in each row, so the errors can only come from the two fields
    // under test. Charge needs "dQ" and gets a gain of 10, one step of 1000 / 100.
    AnalogChannelEntry entry =
        Entry(row.mode, row.mode == M::Charge ? "dQ" : "DC", row.mode == M::Charge ? "10" : "5");
    entry.lowPass = row.lowPass;
    entry.current = row.current;
    const AnalogChannelRead read = ReadAnalogChannel(entry);
    EXPECT_EQ(read.errors.utf8_string(), row.errors);
    ASSERT_EQ(read.channel.has_value(), row.valid);
    const bool injects = row.mode == M::IEPE || row.mode == M::Resistive;
    // The mark is set whenever the field was read, even if it was refused, so this check has to
    // stand before invalid rows are skipped.
    EXPECT_EQ(read.current.has_value(), injects);
    // A refused entry has no channel, and the lines below would dereference an empty optional.
    if (!row.valid) continue;
    EXPECT_EQ(read.channel->lowPassCutoffFrequency, row.cutoff);
    EXPECT_EQ(read.channel->injectCurrent, row.injected);
    EXPECT_EQ(read.lowPass, FieldMark::Default);
  }
}

TEST(AnalogChannelForm, RefusedFieldsBuildNothingAndSayWhy) {
  struct Row {
    const char* name;
    AnalogChannelEntry entry;
    std::string errors;
    std::optional<FieldMark> gain;
    std::optional<FieldMark> capacitance;
  };
  using M = AnalogMode;
  // Takes the entry by value, so that a temporary from Entry can be changed and returned within a
  // table row.
  const auto with = [](AnalogChannelEntry entry, const char* capacitance) {
    entry.capacitance = capacitance;
    return entry;
  };
  // The fraction in "12.5" is refused for Voltage with "DC", while the gain test takes the same
  // text with "AC" and rounds it down. The backslashes in the zero gain row keep the question
  // marks and the bracket from forming a trigraph; the text compared has three plain question
  // marks. 2147483648 is one more than the largest signed 32-bit number.
  const std::vector<Row> rows{
      {"wide gain no number", Entry(M::IEPE, "AC", "ten"),
       "Invalid gain value! (0.1 <= gain <=1.0, 1 <= gain <= 40000)\n", FieldMark::Rejected,
       std::nullopt},
      {"whole gain with a fraction", Entry(M::Voltage, "DC", "12.5"),
       "Invalid gain value! (1 <= gain <= 1000)\n", FieldMark::Rejected, std::nullopt},
      {"charge gain of zero", Entry(M::Charge, "dQ", "0"),
       "Invalid gain value! (1 <= gain <= ?\?\?)\n", FieldMark::Rejected, FieldMark::Default},
      {"no capacitance", with(Entry(M::Charge, "dQ", "20"), ""), "Invalid sensor capacitance!\n",
       FieldMark::Default, FieldMark::Rejected},
      {"capacitance beyond 31 bits", with(Entry(M::Charge, "dQ", "20"), "2147483648"),
       "Invalid sensor capacitance!\n", FieldMark::Default, FieldMark::Rejected},
      {"voltage without a coupling", Entry(M::Voltage, "<undefined>", "10"),
       "Invalid coupling method!\n", FieldMark::Default, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const AnalogChannelRead read = ReadAnalogChannel(row.entry);
    EXPECT_FALSE(read.channel);
    EXPECT_EQ(read.errors.utf8_string(), row.errors);
    // Gain and capacitance are judged apart: a gain of "20" keeps its Default mark beside a
    // refused capacitance. An unset mark means that the mode does not read the field.
    EXPECT_EQ(read.gain, row.gain);
    EXPECT_EQ(read.capacitance, row.capacitance);
    // Nothing is kept of a refused Charge channel's capacitance, and no
    // gain is coded in steps of a capacitance that was refused.
    EXPECT_FALSE(read.capacitanceToKeep);
    EXPECT_EQ(read.notices, "");
  }
}

TEST(AnalogChannelForm, ChargeKeepsItsCapacitanceAndFeedbackChoices) {
  AnalogChannelEntry entry = Entry(AnalogMode::Charge, "dQ", "0.5");
  entry.capacitance = "5";
  entry.chargeGain = 0;
  entry.cornerFrequency = 2;
  const AnalogChannelRead read = ReadAnalogChannel(entry);
  ASSERT_TRUE(read.channel);
  EXPECT_EQ(read.capacitanceToKeep, 5);
  // The charge-gain item is stored as it is, while the corner item is stored plus one: item 2
  // becomes feedback 3.
  EXPECT_EQ(read.channel->capacitiveFeedback, 0u);
  EXPECT_EQ(read.channel->resistiveFeedback, 3u);
  // 5 pF / 10 pF: a gain of 0.5 is one step.
  EXPECT_EQ(read.channel->amplifierGain, 0x41);
  EXPECT_EQ(read.notices, "");
  // Choices without a selection count as their first item.
  entry.chargeGain = -1;
  entry.cornerFrequency = -1;
  const AnalogChannelRead unselected = ReadAnalogChannel(entry);
  ASSERT_TRUE(unselected.channel);
  // The missing selection has to be replaced before the corner's offset is added: item 0 gives
  // feedback 1, whereas -1 + 1 would give 0.
  EXPECT_EQ(unselected.channel->capacitiveFeedback, 0u);
  EXPECT_EQ(unselected.channel->resistiveFeedback, 1u);
}

TEST(AnalogChannelForm, ACustomChannelIsLeftToTheDialog) {
  const AnalogChannelRead read = ReadAnalogChannel(Entry(AnalogMode::Custom, "", "no number"));
  // Neither a channel nor an error comes back, although the gain is no number. A caller therefore
  // can't take empty errors as proof of a channel and has to test the channel itself.
  EXPECT_FALSE(read.channel);
  EXPECT_EQ(read.errors, "");
  EXPECT_FALSE(read.gain);
  EXPECT_FALSE(read.lowPass);
}

}  // namespace velmora::analog_channel_form_test
