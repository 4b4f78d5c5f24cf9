// The K-Ryn board block: boards, channels, the IEPE supply and their texts.

#include <gtest/gtest.h>

#include "data/config/KRynBoardConfig.h"
#include "support/Bytes.h"
#include "support/ErrorOf.h"
#include "support/LogCapture.h"
#include "support/Mutation.h"

namespace velmora::test {
namespace k_ryn_board_config_test {

// The block is a two-byte header ending in the total length, then entries that start with a type
// byte: 0 for a 26-byte board, 1 for the four-byte IEPE supply.
TEST(KrynBoard, BlockBytes) {
  const auto header = ByteList({0x00, 0x02});
  // The constructor gets a pointer and no size, so only the header's length tells it where to
  // stop; 2 means no entries.
  const KrynBoardConfig empty(header.data());
  EXPECT_TRUE(empty.nonDiffBoard.empty());
  EXPECT_EQ(empty.voltageIEPE.boardType, 1u);
  // The supply is written even when none was read, so two bytes come back as 2 + 4 = 6.
  EXPECT_EQ(BytesOf(empty), ByteList({0x00, 0x06, 0x01, 0x00, 0x00, 0x00}));

  KrynBoardConfig k;
  IndustrialBoardNonDiff board;
  board.stackPosition = 31;
  board.channelConfig[2].amplifierGain = 0x65;
  k.nonDiffBoard.push_back(board);
  k.voltageIEPE.enable = true;
  // Counted in tenths: 245 prints below as 24 V, with the half dropped.
  k.voltageIEPE.voltage = 245;
  const auto bytes = BytesOf(k);
  ASSERT_EQ(bytes.size(), 32u);
  EXPECT_EQ(bytes[0], 0x00);
  EXPECT_EQ(bytes[1], 0x20);
  EXPECT_EQ(bytes[3], 0x1F);
  const KrynBoardConfig back(bytes.data());
  EXPECT_EQ(back.ToString(), k.ToString());
  EXPECT_EQ(back.voltageIEPE.ToSimpleString(), L"  IEPE Voltage: Enabled: yes, Voltage: 24 V");

  // A later IEPE entry wins, and only one is written.
  auto twice = ByteList({0x00, 0x0A, 0x01, 0x01, 0x10, 0x00, 0x01, 0x00, 0x20, 0x07});
  // The supplies sit at offsets 2 and 6; the second sets voltage 0x20 and reserved 7, and
  // rewriting shrinks ten bytes to six.
  const KrynBoardConfig second(twice.data());
  EXPECT_EQ(second.voltageIEPE.voltage, 0x20);
  EXPECT_EQ(second.voltageIEPE.reserved, 7);
  EXPECT_EQ(BytesOf(second).size(), 6u);
}

TEST(KrynBoard, RefusedAndCutBlocks) {
  LogCapture log(0);
  // Only the upper half of the first byte differs from the accepted 0x00 header, and that alone
  // makes it another version.
  const auto revised = ByteList({0x10, 0x02});
  EXPECT_EQ(ErrorOf([&] { KrynBoardConfig{revised.data()}; }),
            "Unsupported KRynBoard configuration version");
  const auto unknown = ByteList({0x00, 0x06, 0x02, 0, 0, 0});
  EXPECT_EQ(ErrorOf([&] { KrynBoardConfig{unknown.data()}; }), "Unknown board type for KRyn");
  EXPECT_EQ(log.Messages().back(), "Unknown KRyn board type=2");

  std::vector<uint8_t> board(26, 0);
  // 0x25 is 001 00101 in bits: revision 1 above stack position 5. 0x1F below has the upper three
  // bits zero, so it is accepted with position 31.
  board[1] = 0x25;
  EXPECT_EQ(ErrorOf([&] { IndustrialBoardNonDiff{board.data()}; }),
            "Unsupported non-differential industrial board revision");
  board[1] = 0x1F;
  EXPECT_EQ(IndustrialBoardNonDiff(board.data()).stackPosition, 31);

  // An entry that runs past the stated length is not read.
  log.Clear();
  // The supply fills offsets 2 to 5. The board at offset 6 needs 26 bytes but only 12 - 6 = 6
  // remain, so it is logged and dropped without a throw.
  auto cut = ByteList({0x00, 0x0C, 0x01, 0x01, 0x10, 0x00, 0x00, 0x00, 0, 0, 0, 0});
  const KrynBoardConfig partial(cut.data());
  EXPECT_TRUE(partial.nonDiffBoard.empty());
  EXPECT_TRUE(partial.voltageIEPE.enable);
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0], "KRyn board entry does not fit: type=0, offset=6, totalLength=12");

  KrynBoardConfig huge;
  huge.nonDiffBoard.resize(157);  // 2 + 4082 + 4 bytes: fits
  EXPECT_EQ(BytesOf(huge).size(), 4088u);
  // 2 + 158 * 26 + 4 = 4114 no longer fits a 12-bit length, at most 4095. The 8192-byte buffer has
  // room for it, so the throw is not about space.
  huge.nonDiffBoard.resize(158);
  std::vector<uint8_t> room(8192);
  ByteWriter w(room.data(), room.size(), "test");
  EXPECT_THROW(huge.Encode(w), std::runtime_error);
}

TEST(KrynBoard, ChannelModes) {
  struct Row {
    bool r, c, i, p;
    uint32_t inputSelect, feedback;
    uint8_t gain, current;
    std::wstring text;
  };
  // The four switches pick the mode, and r also picks the coupling: AC when set, DC when not. The
  // gain byte depends on the mode: 0x05 prints 5 for IEPE but 0.5 for Voltage, and 0x55 prints 5
  // for AC Voltage but 50 for Resistive.
  const Row rows[] = {
      {true, false, true, true, 0, 0, 0x05, 45,
       L", Mode: IEPE, Current Inject: 4 mA, Coupling: AC, Gain: 5, Low Pass Filter: 100 Hz"},
      {true, true, false, false, 0, 0, 0, 0, L", Mode: Charge, <Unable to show settings>"},
      {false, false, false, false, 1, 0, 0x65, 0,
       L", Mode: Voltage, Coupling: DC, Gain: 500, Low Pass Filter: 100 Hz"},
      {true, false, false, false, 1, 0, 0x05, 0,
       L", Mode: Voltage, Coupling: AC, Gain: 0.5, Low Pass Filter: 100 Hz"},
      {true, false, false, false, 1, 0, 0x55, 0,
       L", Mode: Voltage, Coupling: AC, Gain: 5, Low Pass Filter: 100 Hz"},
      {true, false, false, false, 1, 2, 0x45, 0,
       L", Mode: Voltage, Coupling: AC, Gain: 200, Low Pass Filter: 100 Hz"},
      {false, false, true, true, 0, 0, 0x55, 45,
       L", Mode: Resistive, Current Inject: 4, Coupling: DC, Gain: 50, Low Pass Filter: 100 Hz"},
      {false, true, true, false, 0, 0, 0, 0, L", Mode: Custom"},
  };
  for (const Row& row : rows) {
    ChannelConfig ch;
    ch.resistiveFeedbackSelectEnable = row.r;
    ch.capacitiveFeedbackSelectEnable = row.c;
    ch.currentInjectEnable = row.i;
    ch.currentInjectPotEnable = row.p;
    ch.inputSelect = row.inputSelect;
    ch.resistiveFeedback = row.feedback;
    ch.amplifierGain = row.gain;
    ch.injectCurrent = row.current;
    EXPECT_EQ(ch.ToSimpleString(), row.text);
  }
  ChannelConfig wide(L"ChannelConfig --inputSelect=7 --gainPotEnable=true");
  // A channel read from text gets 0 for a left-out cutoff, unlike the 100 of a default-constructed
  // one.
  EXPECT_EQ(wide.lowPassCutoffFrequency, 0);
  EXPECT_EQ(wide.inputSelect, 7u);  // masked when written
  uint8_t bytes[6];
  wide.GetBytes(bytes);
  EXPECT_EQ(bytes[0], 0x10);
  // 7 is 111 in bits and only the low two are written, giving 3.
  EXPECT_EQ(bytes[1], 0x03);
}

TEST(KrynBoard, TextForm) {
  // Quotes nest here: the closing pair ends the channel text first, then the board text around it.
  const KrynBoardConfig k(
      L"KrynBoardConfig --nonDiffBoard=\"IndustrialBoardNonDiff --stackPosition=2 "
      L"--channelConfig=\"ChannelConfig --amplifierGain=5\"\" --voltageIEPE=\"IEPEVoltage "
      L"--voltage=50\"");
  ASSERT_EQ(k.nonDiffBoard.size(), 1u);
  EXPECT_EQ(k.nonDiffBoard[0].stackPosition, 2);
  EXPECT_EQ(k.nonDiffBoard[0].channelConfig[0].amplifierGain, 5);
  EXPECT_EQ(k.voltageIEPE.voltage, 50);
  EXPECT_EQ(KrynBoardConfig(k.ToString()).ToString(), k.ToString());
  EXPECT_EQ(KrynBoardConfig(L"KrynBoardConfig").voltageIEPE.boardType, 1u);
  EXPECT_EQ(IEPE_voltage().ToString(),
            L"IEPEVoltage --enable=false --potEnable=false --voltage=0 --reserved=0");

  LogCapture log(0);
  // A fifth channel text has no channel to go to.
  const IndustrialBoardNonDiff five(
      L"x --channelConfig=\"--injectCurrent=1\" --channelConfig=\"--injectCurrent=2\" "
      L"--channelConfig=\"--injectCurrent=3\""
      L" --channelConfig=\"--injectCurrent=4\" --channelConfig=\"--injectCurrent=5\"");
  EXPECT_EQ(five.channelConfig[3].injectCurrent, 4);
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0].rfind("ChannelConfig beyond the board's 4 channels ignored", 0), 0u);

  log.Clear();
  const IndustrialBoardNonDiff badChannel(
      L"x --channelConfig=\"--injectCurrent=q\" --channelConfig=\"--injectCurrent=9\"");
  // A text that parsed would have left 0 here. The bad text still uses up its place, so the next
  // one lands in channel 1.
  EXPECT_EQ(badChannel.channelConfig[0].lowPassCutoffFrequency, 100);  // kept its defaults
  EXPECT_EQ(badChannel.channelConfig[1].injectCurrent, 9);
  EXPECT_EQ(log.Messages().back().rfind(
                "ChannelConfig descriptor exception=ChannelConfig exception: ", 0),
            0u);

  const std::string error = ErrorOf([] {
    KrynBoardConfig(L"x --nonDiffBoard=\"--stackPosition=a\" --nonDiffBoard=\"--stackPosition=b\"");
  });
  // Each board's error is taken on its own, so the joined error is checked without fixing the
  // parser's wording. Unlike a bad channel, a bad board fails the whole block, but only after the
  // later boards were tried.
  const std::string one = ErrorOf([] { IndustrialBoardNonDiff(L"--stackPosition=a"); });
  const std::string two = ErrorOf([] { IndustrialBoardNonDiff(L"--stackPosition=b"); });
  EXPECT_EQ(one.rfind("IndustrialBoardNonDiff exception: ", 0), 0u);
  EXPECT_EQ(error, one + two);
}

TEST(KrynBoard, MutatedBlocksStayInBounds) {
  KrynBoardConfig k;
  k.nonDiffBoard.resize(2);
  const auto valid = BytesOf(k);
  LogCapture quiet(-3);
  const auto stats = MutateAndParse(valid, [](const uint8_t* p, size_t n) {
    // ByteReader carries the real size n, which matters because a changed length byte may claim
    // more bytes than exist.
    KrynBoardConfig r{ByteReader(p, n, "test")};
    (void)r;
  });
  // Both counts must be above zero, or the mutations would have reached just one of the two
  // outcomes.
  EXPECT_GT(stats.rejected, 0u);
  EXPECT_GT(stats.accepted, 0u);
}

}  // namespace k_ryn_board_config_test
}  // namespace velmora::test
