/*
 * Checks the conversions between channel settings and what the page shows, and the rebuilding of
 * boards after an edit. Mode switches, gain codes, stages and capacitances are first tested one by
 * one, with expected values written out in tables. Small builders then put channels on boards, and
 * ViewAnalogInputs is asked for one input or for all of them together. RebuildAnalogBoards is
 * tested last, with callbacks that record which channels they are called for. Inputs count from 1,
 * 0 stands for all inputs, and capacitances are looked up by a key that follows from the board's
 * stack position and the channel.
 */
#include "wx/sensor/AnalogFrontEnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/config/KRynBoardConfig.h"

namespace velmora::analog_front_end_test {

using Notices = std::vector<AnalogGainNotice>;

// The last flag tells the direction: false for a replacement below the entered gain, true for one
// above it.
AnalogGainNotice Lower(double value, bool tenths = false) { return {value, tenths, false}; }
AnalogGainNotice Higher(double value, bool tenths = false) { return {value, tenths, true}; }

// Four inputs share a board, so the position is (input - 1) / 4 + 1 and the channel (input - 1) %
// 4. Input 9 gives 8 / 4 + 1 = 3 and channel 0, and its key is (3 - 1) x 4 + 0 = 8, again the
// input less one.
TEST(AnalogFrontEnd, InputsSitOnTheirBoardAndKeyByStackPosition) {
  struct Row {
    unsigned input;
    unsigned stackPosition;
    unsigned channel;
  };
  for (const Row& row : std::vector<Row>{{1, 1, 0}, {4, 1, 3}, {5, 2, 0}, {9, 3, 0}, {12, 3, 3}}) {
    SCOPED_TRACE(row.input);
    const auto place = PlaceOfAnalogInput(row.input);
    EXPECT_EQ(place.stackPosition, row.stackPosition);
    EXPECT_EQ(place.channel, row.channel);
    EXPECT_EQ(AnalogCapacitanceKey(place.stackPosition, place.channel), row.input - 1);
  }
}

// The tables below head their switch columns with the same four letters in this order.
ChannelConfig Switches(bool r, bool c, bool i, bool p) {
  ChannelConfig channel;
  channel.resistiveFeedbackSelectEnable = r;
  channel.capacitiveFeedbackSelectEnable = c;
  channel.currentInjectEnable = i;
  channel.currentInjectPotEnable = p;
  return channel;
}

TEST(AnalogFrontEnd, SwitchesReadAsModeAndCoupling) {
  struct Row {
    bool r, c, i, p;
    AnalogMode mode;
    bool ac;
  };
  // Charge is recognised with the current pot on or off, the other modes by the patterns given.
  // With no capacitive feedback and no current injected, the resistive feedback tells the
  // couplings of Voltage apart: on is AC, off is DC. Combinations that fit no mode read as Custom,
  // and ac stays false outside Voltage.
  const std::vector<Row> rows{
      {true, false, true, true, AnalogMode::IEPE, false},
      {true, true, false, false, AnalogMode::Charge, false},
      {true, true, false, true, AnalogMode::Charge, false},
      {true, false, false, false, AnalogMode::Voltage, true},
      {false, false, false, true, AnalogMode::Voltage, false},
      {false, false, true, true, AnalogMode::Resistive, false},
      {true, false, true, false, AnalogMode::Custom, false},
      {false, true, false, false, AnalogMode::Custom, false},
      {true, true, true, true, AnalogMode::Custom, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.r << row.c << row.i << row.p);
    auto channel = Switches(row.r, row.c, row.i, row.p);
    // The input selection and the gain pot play no part.
    channel.inputSelectEnable = true;
    channel.gainPotEnable = true;
    const auto state = ReadAnalogFrontEnd(channel);
    EXPECT_EQ(state.mode, row.mode);
    EXPECT_EQ(state.ac, row.ac);
  }
}

TEST(AnalogFrontEnd, ModeSwitchesReadBackAsTheirMode) {
  struct Row {
    AnalogMode mode;
    bool ac;
    bool r, c, i, p;
    uint32_t inputSelect;
  };
  // Charge is the one mode whose input is fixed along with its switches, at 1. The other rows
  // expect 0; for IEPE and Voltage AC the gain decides the input afterwards, as EncodeWideGain
  // shows. DC is written with the current pot off, while the test above reads DC with it on, so
  // both patterns must be understood.
  const std::vector<Row> rows{
      {AnalogMode::IEPE, false, true, false, true, true, 0},
      {AnalogMode::Charge, false, true, true, false, false, 1},
      {AnalogMode::Voltage, true, true, false, false, false, 0},
      {AnalogMode::Voltage, false, false, false, false, false, 0},
      {AnalogMode::Resistive, false, false, false, true, true, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.mode));
    ChannelConfig channel;
    SetAnalogModeSwitches(channel, row.mode, row.ac);
    EXPECT_TRUE(channel.inputSelectEnable);
    EXPECT_FALSE(channel.gainPotEnable);
    EXPECT_EQ(channel.resistiveFeedbackSelectEnable, row.r);
    EXPECT_EQ(channel.capacitiveFeedbackSelectEnable, row.c);
    EXPECT_EQ(channel.currentInjectEnable, row.i);
    EXPECT_EQ(channel.currentInjectPotEnable, row.p);
    EXPECT_EQ(channel.inputSelect, row.inputSelect);
    // Reading back what was just written ties the two functions together: a switch pattern changed
    // in one of them alone fails here.
    const auto state = ReadAnalogFrontEnd(channel);
    EXPECT_EQ(state.mode, row.mode);
    EXPECT_EQ(state.ac, row.ac);
  }
  ChannelConfig custom;
  SetAnalogModeSwitches(custom, AnalogMode::Custom, true);
  // Custom has no switch pattern of its own to write. The input selection stays off and the new
  // channel reads as Voltage, so a caller can't make a channel Custom through this function.
  EXPECT_FALSE(custom.inputSelectEnable);
  EXPECT_EQ(ReadAnalogFrontEnd(custom).mode, AnalogMode::Voltage);
}

TEST(AnalogFrontEnd, CodesAndStagesDecode) {
  struct Row {
    uint8_t code;
    unsigned gain;
  };
  // The low hex digit counts from 1 to 15 and the high digit scales it: 0x5F is 15 x 10 = 150 and
  // 0x6A is 10 x 100 = 1000. High digits other than 5 and 6 scale by 1, so 0x35, 0x05 and 0x75
  // decode to 5 just as 0x45 does.
  for (const Row& row : std::vector<Row>{{0x41, 1},
                                         {0x45, 5},
                                         {0x4F, 15},
                                         {0x52, 20},
                                         {0x5A, 100},
                                         {0x5F, 150},
                                         {0x62, 200},
                                         {0x6A, 1000},
                                         {0x35, 5},
                                         {0x05, 5},
                                         {0x75, 5}}) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(AmplifierGainOfCode(row.code), row.gain);
  }
  // Of the pairs tested, input 1 with feedback 0 divides by ten and input 1 with feedback 2
  // multiplies by 40; the others leave the amplifier's gain as it is.
  EXPECT_DOUBLE_EQ(AnalogStageFactor(1, 0), 0.1);
  EXPECT_DOUBLE_EQ(AnalogStageFactor(1, 2), 40);
  EXPECT_DOUBLE_EQ(AnalogStageFactor(2, 0), 1);
  EXPECT_DOUBLE_EQ(AnalogStageFactor(1, 1), 1);
  EXPECT_DOUBLE_EQ(AnalogStageFactor(0, 2), 1);
  EXPECT_DOUBLE_EQ(FeedbackCapacitance(0), 10);
  EXPECT_DOUBLE_EQ(FeedbackCapacitance(1), 100);
  EXPECT_DOUBLE_EQ(FeedbackCapacitance(2), 1000);
  // Each index is ten times the one before, in pF, up to index 3. Higher values such as 7 are held
  // at 10000 instead of growing further.
  EXPECT_DOUBLE_EQ(FeedbackCapacitance(3), 10000);
  EXPECT_DOUBLE_EQ(FeedbackCapacitance(7), 10000);
}

// The gains of IEPE and Voltage with AC coupling, split and coded.
TEST(AnalogFrontEnd, WideGainsTakeTheirStageAndCode) {
  struct Row {
    double gain;
    unsigned inputSelect;
    unsigned resistiveFeedback;
    uint8_t amplifierGain;
    Notices notices;
  };
  // The stage is chosen by the size of the gain before the code is: below 1 the factor is 0.1,
  // from 1 to below 1000 it is 1, from 1000 on it is 40. So 999 becomes 9 x 100 = 900, while 1000
  // is 1000 / 40 = 25, coded as 20, which is a gain of 800. Gains under 0.1 and negative ones are
  // raised to 0.1. Beyond 40000 the code stays at 0x6A, and 1e30 checks that a huge number ends
  // there too.
  const std::vector<Row> rows{
      {0.05, 1, 0, 0x41, {Higher(0.1, true)}},
      {-3, 1, 0, 0x41, {Higher(0.1, true)}},
      {0.3, 1, 0, 0x43, {}},
      {0.35, 1, 0, 0x43, {Lower(0.3, true)}},
      {0.5, 1, 0, 0x45, {}},
      {1, 2, 0, 0x41, {}},
      {12.5, 2, 0, 0x4C, {Lower(12)}},
      {17, 2, 0, 0x4F, {Lower(15)}},
      {250, 2, 0, 0x62, {Lower(200)}},
      {999, 2, 0, 0x69, {Lower(900)}},
      {1000, 1, 2, 0x52, {Lower(800)}},
      {2000, 1, 2, 0x55, {}},
      {2020, 1, 2, 0x55, {Lower(2000)}},
      {40000, 1, 2, 0x6A, {}},
      {45000, 1, 2, 0x6A, {Lower(40000)}},
      {45001, 1, 2, 0x6A, {Lower(40000)}},
      {50000, 1, 2, 0x6A, {Lower(40000)}},
      {1e30, 1, 2, 0x6A, {Lower(40000)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.gain);
    const auto coded = EncodeWideGain(row.gain);
    EXPECT_EQ(coded.inputSelect, row.inputSelect);
    EXPECT_EQ(coded.resistiveFeedback, row.resistiveFeedback);
    EXPECT_EQ(coded.amplifierGain, row.amplifierGain);
    // The sizes must agree before the loop indexes both lists by the expected one's length.
    ASSERT_EQ(coded.notices.size(), row.notices.size());
    for (size_t i = 0; i < row.notices.size(); ++i) {
      // A replacement such as 0.3 may be computed from tenths in floating point and miss the
      // literal by a rounding error, so the values are not compared exactly.
      EXPECT_NEAR(coded.notices[i].value, row.notices[i].value, 1e-9);
      EXPECT_EQ(coded.notices[i].tenths, row.notices[i].tenths);
      EXPECT_EQ(coded.notices[i].higher, row.notices[i].higher);
    }
  }
}

TEST(AnalogFrontEnd, EveryWholeTenthIsTakenWithoutNotice) {
  for (int tenths = 1; tenths <= 9; ++tenths) {
    SCOPED_TRACE(tenths);
    // Tenths have no exact binary form: in doubles 0.3 / 0.1 comes out just below 3, and a plain
    // cut would code 2 and report a replacement. All nine values are tried because the error
    // differs from one to the next.
    const auto coded = EncodeWideGain(tenths / 10.0);
    EXPECT_EQ(coded.amplifierGain, 0x40 + tenths);
    EXPECT_TRUE(coded.notices.empty());
  }
}

// The code table with the notice's value in steps of `unit`: Charge (Cs / Cf),
// Voltage DC and Resistive (1).
TEST(AnalogFrontEnd, ScaledGainsFollowTheCodeTable) {
  struct Row {
    double gain;
    double unit;
    uint8_t amplifierGain;
    std::optional<AnalogGainNotice> notice;
  };
  // The gain is divided by the unit and then lowered to a value the code can hold: 1 to 15 in
  // ones, up to 150 in tens, up to 1000 in hundreds. That is why 16 to 19 become 15 and 155 to 199
  // become 150. With a unit of 10, 1600 is 160 steps, coded as 150, and the notice names 150 x 10
  // = 1500. A fraction of a step is cut without a notice, as 25 / 10 = 2.5 shows. In the last row
  // 9 / 0.5 is 18 steps, lowered to 15, and 15 x 0.5 = 7.5 is named as 7.
  const std::vector<Row> rows{
      {0, 1, 0x41, Higher(1)},
      {-7, 1, 0x41, Higher(1)},
      {1, 1, 0x41, std::nullopt},
      {15, 1, 0x4F, std::nullopt},
      {16, 1, 0x4F, Lower(15)},
      {17, 1, 0x4F, Lower(15)},
      {19, 1, 0x4F, Lower(15)},
      {20, 1, 0x52, std::nullopt},
      {155, 1, 0x5F, Lower(150)},
      {150, 1, 0x5F, std::nullopt},
      {199, 1, 0x5F, Lower(150)},
      {200, 1, 0x62, std::nullopt},
      {250, 1, 0x62, Lower(200)},
      {1000, 1, 0x6A, std::nullopt},
      {1001, 1, 0x6A, Lower(1000)},
      {2000, 1, 0x6A, Lower(1000)},
      {9e18, 1, 0x6A, Lower(1000)},
      // Charge: 1000 pF on 100 pF, a step of 10.
      {50, 10, 0x45, std::nullopt},
      {25, 10, 0x42, std::nullopt},
      {1600, 10, 0x5F, Lower(1500)},
      {1e30, 10, 0x6A, Lower(10000)},
      // 5 pF on 10 pF: the replacement's gain is truncated.
      {9, 0.5, 0x4F, Lower(7)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.gain << " / " << row.unit);
    const auto coded = EncodeScaledGain(row.gain, row.unit);
    EXPECT_EQ(coded.amplifierGain, row.amplifierGain);
    // Compares the optional as a whole, so an unexpected notice fails as well as a missing or
    // different one.
    EXPECT_EQ(coded.notice, row.notice);
  }
}

TEST(AnalogFrontEnd, ChargeGainItemsAndCornersFollowTheCapacitor) {
  // The gain in front is the sensor capacitance over the feedback capacitor in brackets: 1000 / 10
  // = 100 for the first item, and 5 / 10000 = 0.0005 for the last item below.
  EXPECT_EQ(ChargeGainItems(1000),
            (std::array<std::string, 4>{"100 (10pF)", "10 (100pF)", "1 (1nF)", "0.1 (10nF)"}));
  EXPECT_EQ(ChargeGainItems(5), (std::array<std::string, 4>{"0.5 (10pF)", "0.05 (100pF)",
                                                            "0.005 (1nF)", "0.0005 (10nF)"}));
  // The largest 32-bit capacitance must still print in plain digits: 214748364.7 is rounded to a
  // whole number.
  EXPECT_EQ(ChargeGainItems(2147483647)[0], "214748365 (10pF)");
  const std::vector<std::array<std::string, 3>> corners{
      {"16 kHz", "1.6 kHz", "160 Hz"}, {"1.6 kHz", "160 Hz", "16 Hz"},
      {"160 Hz", "16 Hz", "1.6 Hz"},   {"16 Hz", "1.6 Hz", "0.16 Hz"},
      {"16 Hz", "1.6 Hz", "0.16 Hz"},
  };
  // The item is the charge-gain choice, and each larger capacitor lowers its three corners by ten.
  // Item 4 lies past the four capacitors and must give the list of item 3.
  for (unsigned item = 0; item < corners.size(); ++item) {
    SCOPED_TRACE(item);
    const auto& shown = CornerFrequencyItems(item);
    for (unsigned k = 0; k < 3; ++k) EXPECT_EQ(shown[k], corners[item][k]);
  }
}

// Gains below 1 keep their decimals, larger ones are cut and not rounded, so 12.9 shows as 12. The
// last value is beyond 32 bits and must appear neither wrapped nor with an exponent.
TEST(AnalogFrontEnd, GainsShowWholeFromOneUp) {
  EXPECT_EQ(FormatAnalogGain(0.5), "0.5");
  EXPECT_EQ(FormatAnalogGain(0.1), "0.1");
  EXPECT_EQ(FormatAnalogGain(1), "1");
  EXPECT_EQ(FormatAnalogGain(12.9), "12");
  EXPECT_EQ(FormatAnalogGain(40000), "40000");
  EXPECT_EQ(FormatAnalogGain(1e11), "100000000000");
}

// Channel builders for the boards.
ChannelConfig Iepe(unsigned inputSelect, unsigned feedback, uint8_t code) {
  ChannelConfig channel;
  // The switches go first because they set the input selection as well; the stage given by the
  // caller has to be written over it.
  SetAnalogModeSwitches(channel, AnalogMode::IEPE, false);
  channel.inputSelect = inputSelect;
  channel.resistiveFeedback = feedback;
  channel.amplifierGain = code;
  // The current is held in tenths of a milliamp, so the view is expected to show 40 as "4.0".
  channel.injectCurrent = 40;
  channel.lowPassCutoffFrequency = 1000;
  return channel;
}

ChannelConfig Voltage(bool ac, uint8_t code) {
  ChannelConfig channel;
  SetAnalogModeSwitches(channel, AnalogMode::Voltage, ac);
  // Input 2 is the AC stage with a factor of 1, so the code alone gives the gain: 0x5A shows as
  // 100.
  channel.inputSelect = ac ? 2 : 0;
  channel.amplifierGain = code;
  channel.lowPassCutoffFrequency = 1000;
  return channel;
}

ChannelConfig Charge(unsigned capacitor, unsigned feedback, uint8_t code) {
  ChannelConfig channel;
  SetAnalogModeSwitches(channel, AnalogMode::Charge, false);
  // The input selection is left at the 1 that the Charge switches give. The feedback is one more
  // than the corner item: feedback 1 shows as item 0.
  channel.capacitiveFeedback = capacitor;
  channel.resistiveFeedback = feedback;
  channel.amplifierGain = code;
  channel.lowPassCutoffFrequency = 1000;
  return channel;
}

IndustrialBoardNonDiff Board(uint8_t stackPosition, const ChannelConfig& channel) {
  IndustrialBoardNonDiff board;
  board.stackPosition = stackPosition;
  // The four channels start out equal, so that a test can change one of them and know it is the
  // only difference.
  board.channelConfig.fill(channel);
  return board;
}

KrynBoardConfig Boards(const std::vector<IndustrialBoardNonDiff>& boards) {
  KrynBoardConfig config;
  // The boards stay in the order given, and their stack positions may have gaps; input numbers
  // follow the positions, not the places in this list.
  config.nonDiffBoard = boards;
  return config;
}

TEST(AnalogFrontEnd, OneInputShowsItsChannel) {
  struct Row {
    const char* name;
    ChannelConfig channel;
    std::map<uint32_t, int32_t> capacitances;
    AnalogMode mode;
    std::string coupling, gain, capacitance, current;
    int chargeGain, corner;
  };
  // The gain shown is the decoded amplifier gain times the stage: 5 x 0.1 = 0.5 for the first row
  // and 1000 x 40 = 40000 for the second. For Charge it is 1000 / 100 x 2 = 20, with the
  // capacitance found under key 4, which is input 5. If that key is missing or holds 0,
  // capacitance and gain are empty and both choices have no selection. The coupling is filled for
  // Voltage alone.
  const std::vector<Row> rows{
      {"tenths", Iepe(1, 0, 0x45), {}, AnalogMode::IEPE, "", "0.5", "", "4.0", -1, -1},
      {"highest", Iepe(1, 2, 0x6A), {}, AnalogMode::IEPE, "", "40000", "", "4.0", -1, -1},
      {"DC", Voltage(false, 0x5A), {}, AnalogMode::Voltage, "DC", "100", "", "0.0", -1, -1},
      {"AC", Voltage(true, 0x5A), {}, AnalogMode::Voltage, "AC", "100", "", "0.0", -1, -1},
      {"charge",
       Charge(1, 1, 0x42),
       {{4, 1000}},
       AnalogMode::Charge,
       "",
       "20",
       "1000",
       "0.0",
       1,
       0},
      {"charge unknown",
       Charge(1, 1, 0x42),
       {{3, 1000}},
       AnalogMode::Charge,
       "",
       "",
       "",
       "0.0",
       -1,
       -1},
      {"charge zero", Charge(1, 1, 0x42), {{4, 0}}, AnalogMode::Charge, "", "", "", "0.0", -1, -1},
      {"custom",
       Switches(true, false, true, false),
       {},
       AnalogMode::Custom,
       "",
       "0.0",
       "",
       "0.0",
       -1,
       -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Input 5: channel 0 of the board at stack position 2.
    auto second = Board(2, Iepe(2, 0, 0x41));
    second.channelConfig[0] = row.channel;
    // The first board and the rest of the second hold other settings, so a view that took in more
    // than the one channel would show a different count or a mixed flag.
    const auto view =
        ViewAnalogInputs(Boards({Board(1, Voltage(true, 0x41)), second}), 5, row.capacitances);
    EXPECT_EQ(view.shown, 1);
    EXPECT_EQ(view.mode, row.mode);
    EXPECT_EQ(view.coupling, row.coupling);
    EXPECT_EQ(view.gain, row.gain);
    EXPECT_EQ(view.capacitance, row.capacitance);
    EXPECT_EQ(view.current, row.current);
    // The row from Switches sets no cutoff and is expected to show "100"; the builders set 1000.
    EXPECT_EQ(view.lowPass, row.channel.lowPassCutoffFrequency == 1000 ? "1000" : "100");
    EXPECT_EQ(view.chargeGain, row.chargeGain);
    EXPECT_EQ(view.cornerFrequency, row.corner);
    EXPECT_FALSE(view.modeMixed || view.gainMixed || view.couplingMixed);
  }
  // Input 5 needs a board at stack position 2, and -1 names no input. Both give an empty view and
  // not that of another input.
  EXPECT_EQ(ViewAnalogInputs(Boards({Board(1, Iepe(2, 0, 0x41))}), 5, {}).shown, 0);
  EXPECT_EQ(ViewAnalogInputs(Boards({Board(1, Iepe(2, 0, 0x41))}), -1, {}).shown, 0);
}

TEST(AnalogFrontEnd, CombinedViewMarksWhatDiffers) {
  struct Row {
    const char* name;
    KrynBoardConfig boards;
    std::map<uint32_t, int32_t> capacitances;
    bool mode, coupling, gain, capacitance;
  };
  // The odd channel sits at index 2 here and at index 3 below, so a comparison that stopped after
  // the first channels would miss it.
  auto mixedCoupling = Board(1, Voltage(true, 0x45));
  mixedCoupling.channelConfig[2] = Voltage(false, 0x45);
  auto mixedGain = Board(1, Iepe(2, 0, 0x45));
  mixedGain.channelConfig[3] = Iepe(2, 0, 0x46);
  // In the second row both boards have a gain of 5, so mode and coupling differ but the gain does
  // not. In the last row the keys 0 to 3 serve the first board only; the board at position 3 needs
  // 8 to 11. Its unknown capacitance counts as a difference, yet the gain is not marked as mixed.
  const std::vector<Row> rows{
      {"same", Boards({Board(1, Iepe(2, 0, 0x45))}), {}, false, false, false, false},
      {"IEPE then Voltage",
       Boards({Board(1, Iepe(2, 0, 0x45)), Board(2, Voltage(true, 0x45))}),
       {},
       true,
       true,
       false,
       false},
      {"couplings", Boards({mixedCoupling}), {}, false, true, false, false},
      {"gains", Boards({mixedGain}), {}, false, false, true, false},
      {"capacitance on one board",
       Boards({Board(1, Charge(1, 1, 0x42)), Board(3, Charge(1, 1, 0x42))}),
       {{0, 1000}, {1, 1000}, {2, 1000}, {3, 1000}},
       false,
       false,
       false,
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto view = ViewAnalogInputs(row.boards, 0, row.capacitances);
    EXPECT_EQ(view.shown, static_cast<int>(4 * row.boards.nonDiffBoard.size()));
    EXPECT_EQ(view.modeMixed, row.mode);
    EXPECT_EQ(view.couplingMixed, row.coupling);
    EXPECT_EQ(view.gainMixed, row.gain);
    EXPECT_EQ(view.capacitanceMixed, row.capacitance);
    EXPECT_FALSE(view.lowPassMixed);
    if (row.capacitance) {
      // Without a common capacitance there is no list of gains that fits all the channels, so
      // neither choice may keep a selection.
      EXPECT_EQ(view.chargeGain, -1);
      EXPECT_EQ(view.cornerFrequency, -1);
    }
  }
}

// Boards at stack positions 1 and 3: input 9 is channel 0 of the second
// board, and the combined view reads its capacitance under key 8.
TEST(AnalogFrontEnd, CombinedViewReadsEachBoardsOwnCapacitances) {
  const auto boards = Boards({Board(1, Charge(1, 1, 0x42)), Board(3, Charge(1, 1, 0x42))});
  std::map<uint32_t, int32_t> capacitances;
  // Keys 4 to 7 are left out on purpose: they belong to stack position 2, which has no board. A
  // view that counted boards by their place in the list would look there and find nothing.
  for (uint32_t key : {0u, 1u, 2u, 3u, 8u, 9u, 10u, 11u}) capacitances[key] = 1000;
  const auto view = ViewAnalogInputs(boards, 0, capacitances);
  EXPECT_FALSE(view.capacitanceMixed);
  EXPECT_FALSE(view.gainMixed);
  EXPECT_EQ(view.capacitance, "1000");
  EXPECT_EQ(view.gain, "20");
  EXPECT_EQ(ViewAnalogInputs(boards, 9, capacitances).capacitance, "1000");
}

TEST(AnalogFrontEnd, CouplingMixesByNeighbouringModes) {
  using M = AnalogMode;
  struct Row {
    M previous, mode;
    const char* before;
    const char* coupling;
    bool mixed;
  };
  // Two Voltage channels are mixed when their texts differ. Going from one mode to a different one
  // is mixed, except when leaving Voltage: those rows pass the same text before and after and
  // expect false. The order therefore matters, as IEPE to Voltage is mixed and Voltage to IEPE is
  // not.
  const std::vector<Row> rows{
      {M::IEPE, M::IEPE, "", "", false},           {M::IEPE, M::Voltage, "", "AC", true},
      {M::Charge, M::Charge, "", "", false},       {M::Charge, M::Resistive, "", "", true},
      {M::Resistive, M::Resistive, "", "", false}, {M::Resistive, M::IEPE, "", "", true},
      {M::Custom, M::Voltage, "", "DC", true},     {M::Custom, M::Custom, "", "", false},
      {M::Voltage, M::Voltage, "AC", "AC", false}, {M::Voltage, M::Voltage, "AC", "DC", true},
      {M::IEPE, M::Voltage, "", "DC", true},       {M::Voltage, M::Resistive, "AC", "AC", false},
      {M::Voltage, M::IEPE, "DC", "DC", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(row.previous) << "->"
                                    << static_cast<int>(row.mode) << " " << row.before);
    EXPECT_EQ(AnalogCouplingMixed(row.previous, row.mode, row.before, row.coupling), row.mixed);
  }
}

TEST(AnalogFrontEnd, RebuildEditsOnlyTheSelectedChannels) {
  auto first = Board(1, Iepe(2, 0, 0x41));
  // Revision, position and type differ between the two boards, so a value lost or taken from the
  // wrong board shows up.
  first.ibndRevision = 0;
  auto third = Board(3, Voltage(true, 0x45));
  third.ibndRevision = 2;
  third.boardType = 7;
  const auto boards = Boards({first, third});
  ChannelConfig edited;
  // Resistive is used by neither board, so an edited channel can't be mistaken for one that was
  // kept.
  SetAnalogModeSwitches(edited, AnalogMode::Resistive, false);
  edited.amplifierGain = 0x4A;

  struct Row {
    int channel;
    std::vector<std::pair<unsigned, uint32_t>> visited;  // stack position, key
  };
  // Selected channels are visited board by board and in channel order. Input 9 finds the board at
  // position 3, the second in the list, under key 8. Input 5 has no board and -1 selects nothing;
  // both still return a full copy of the boards and not a failure. 0 visits all eight channels.
  const std::vector<Row> rows{
      {1, {{1, 0}}},
      {4, {{1, 3}}},
      {9, {{3, 8}}},
      {12, {{3, 11}}},
      {5, {}},
      {-1, {}},
      {0, {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {3, 8}, {3, 9}, {3, 10}, {3, 11}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.channel);
    std::vector<std::pair<unsigned, uint32_t>> visited;
    const auto rebuilt =
        RebuildAnalogBoards(boards, row.channel,
                            [&](const IndustrialBoardNonDiff& board, unsigned index, uint32_t key) {
                              EXPECT_EQ(AnalogCapacitanceKey(board.stackPosition, index), key);
                              visited.emplace_back(board.stackPosition, key);
                              return std::optional<ChannelConfig>(edited);
                            });
    ASSERT_TRUE(rebuilt);
    // Compares the order of the visits along with their number, and so also catches a channel
    // visited twice.
    EXPECT_EQ(visited, row.visited);
    ASSERT_EQ(rebuilt->size(), 2u);
    for (size_t b = 0; b < 2; ++b) {
      const auto& before = boards.nonDiffBoard[b];
      const auto& after = (*rebuilt)[b];
      EXPECT_EQ(after.stackPosition, before.stackPosition);
      EXPECT_EQ(after.ibndRevision, before.ibndRevision);
      bool touched = false;
      for (unsigned i = 0; i < 4; ++i) {
        // The recorded visits decide which channels should have changed, so the same checks serve
        // each selection, the empty ones included.
        const bool edit = std::count(visited.begin(), visited.end(),
                                     std::make_pair(unsigned{before.stackPosition},
                                                    AnalogCapacitanceKey(before.stackPosition, i)));
        touched |= edit;
        // Comparing the printed form covers the fields that ToString writes and shows them when
        // the check fails.
        EXPECT_EQ(after.channelConfig[i].ToString(),
                  (edit ? edited : before.channelConfig[i]).ToString());
      }
      // A rebuilt board is a non-differential one; an untouched one is a copy.
      EXPECT_EQ(after.boardType, touched ? 0u : before.boardType);
    }
  }
}

// Input 5 of boards at stack positions 1 and 2 is channel 0 of the second.
TEST(AnalogFrontEnd, RebuildFindsAnInputOnTheNextBoard) {
  const auto boards = Boards({Board(1, Iepe(2, 0, 0x41)), Board(2, Iepe(2, 0, 0x41))});
  std::vector<std::pair<unsigned, unsigned>> visited;
  ChannelConfig edited;
  SetAnalogModeSwitches(edited, AnalogMode::Voltage, false);
  const auto rebuilt = RebuildAnalogBoards(
      boards, 5, [&](const IndustrialBoardNonDiff& board, unsigned index, uint32_t key) {
        visited.emplace_back(board.stackPosition, index);
        EXPECT_EQ(key, 4u);
        return std::optional<ChannelConfig>(edited);
      });
  ASSERT_TRUE(rebuilt);
  EXPECT_EQ(visited, (std::vector<std::pair<unsigned, unsigned>>{{2, 0}}));
  // The edit must land on channel 0 of the second board alone; its neighbour and the same channel
  // of the first board are checked because a wrong index would most likely hit one of them.
  EXPECT_EQ((*rebuilt)[1].channelConfig[0].ToString(), edited.ToString());
  EXPECT_EQ((*rebuilt)[1].channelConfig[1].ToString(), Iepe(2, 0, 0x41).ToString());
  EXPECT_EQ((*rebuilt)[0].channelConfig[0].ToString(), Iepe(2, 0, 0x41).ToString());
}

TEST(AnalogFrontEnd, RebuildStopsAtTheFirstFailedChannel) {
  const auto boards = Boards({Board(1, Iepe(2, 0, 0x41)), Board(2, Iepe(2, 0, 0x41))});
  int calls = 0;
  const auto rebuilt =
      RebuildAnalogBoards(boards, 0, [&](const IndustrialBoardNonDiff&, unsigned index, uint32_t) {
        ++calls;
        // Channels 0 and 1 succeed first, so the failure comes when part of the rebuilding is
        // already done.
        return index == 2 ? std::nullopt : std::optional<ChannelConfig>(ChannelConfig());
      });
  // One failed channel discards the whole result, so a caller never receives boards that are only
  // partly edited. The three calls are those for channels 0, 1 and 2: neither channel 3 nor the
  // second board is asked.
  EXPECT_FALSE(rebuilt);
  EXPECT_EQ(calls, 3);
}

}  // namespace velmora::analog_front_end_test
