/*
 * Checks the flash command messages in both directions: frame bytes are parsed into messages,
 * printed as option text and encoded again. Tables cover the accepted and the rejected frames; the
 * later tests build messages straight from payload bytes or text to reach rules such as masking on
 * write, cut-short file lists and the validity flag. In a frame the first byte is the total
 * length, the second holds the group and the response bit (C2 asks, E2 answers) and the third is
 * the command type, so a payload is three bytes shorter than its frame.
 */
#include "data/command/FlashCommands.h"

#include <gtest/gtest.h>

#include "data/command/ServiceCommands.h"
#include "support/CommandTables.h"
#include "support/LogCapture.h"

namespace velmora::test {
namespace flash_commands_test {

// A row holds a frame, the text of its message and, where they differ from the bytes read, the
// bytes written back. Rewriting normalises: format flags FF keep their three known bits and become
// 07, a file name without its zero byte gains one, and surplus bytes are dropped. Status byte 0x21
// splits into data state 2 and state 1, while 0x40 marks version 1, whose memory size takes eight
// bytes: 00 00 00 01 00 00 00 00 is 4294967296.
const FrameRow kFlashFrames[] = {
    {"03 C2 01", L"FlashStatusRequest", ""},
    {"04 C2 01 55", L"FlashStatusRequest", "03 C2 01"},
    {"13 E2 01 21 03 01 02 03 04 00 00 10 00 00 00 08 00 05 00",
     L"FlashStatusResponse --state=1 --dataState=2 --version=0 --code=3 --hardwareRevision=1 "
     L"--softwareMajorRevision=2 --softwareMinorRevision=3 --softwareHotFix=4 --memorySize=4096 "
     L"--freeMemorySize=2048 --nFileSequences=5 --reserved1=0",
     ""},
    {"19 E2 01 40 02 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 02",
     L"FlashStatusResponse --state=0 --dataState=0 --version=1 --code=2 --hardwareRevision=0 "
     L"--softwareMajorRevision=0 --softwareMinorRevision=0 --softwareHotFix=0 "
     L"--memorySize=4294967296 --freeMemorySize=0 --nFileSequences=258 --reserved1=0",
     ""},
    {"03 C2 02", L"FlashCheckRequest", ""},
    {"04 E2 02 01", L"FlashCheckResponse --result=true", ""},
    {"04 C2 03 FF",
     L"FlashFormatRequest --formatData=true --formatConfig=true --formatAsFAT16=true",
     "04 C2 03 07"},
    {"04 C2 03 02",
     L"FlashFormatRequest --formatData=false --formatConfig=true --formatAsFAT16=false", ""},
    {"04 E2 03 00", L"FlashFormatResponse --result=false", ""},
    {"03 C2 06", L"FlashListRequest", ""},
    {"11 E2 06 61 62 00 00 00 01 00 63 00 00 00 00 02 00",
     L"FlashListResponse --flashFile=\"FlashFileItem --filename='ab' --filesize=256 "
     L"--createTime=0 --accessTime=0 --modifyTime=0 --hasExtendedInfo=false\" "
     L"--flashFile=\"FlashFileItem --filename='c' --filesize=2 --createTime=0 --accessTime=0 "
     L"--modifyTime=0 --hasExtendedInfo=false\"",
     ""},
    {"03 E2 06", L"FlashListResponse", "04 E2 06 00"},
    {"04 E2 06 00", L"FlashListResponse", ""},
    {"07 C2 07 61 62 63 00", L"FlashOpenRequest --filename='abc'", ""},
    {"08 C2 07 61 62 00 63 64", L"FlashOpenRequest --filename='ab'", "06 C2 07 61 62 00"},
    {"05 C2 07 61 62", L"FlashOpenRequest --filename='ab'", "06 C2 07 61 62 00"},
    {"03 C2 07", L"FlashOpenRequest --filename=''", "04 C2 07 00"},
    {"04 E2 07 01", L"FlashOpenResponse --result=true", ""},
    {"05 C2 08 01 02", L"FlashCloseRequest", "03 C2 08"},
    {"04 E2 08 01", L"FlashCloseResponse --result=true", ""},
    {"07 C2 09 00 00 01 00", L"FlashReadRequest --readSize=256", ""},
    {"0C E2 09 00 00 02 00 01 02 03 04 05",
     L"FlashReadResponse --filePointer=512 --rawdata='[0,5) 01020304 05'", ""},
    {"0B E2 09 00 00 02 00 01 02 03 04",
     L"FlashReadResponse --filePointer=512 --rawdata='[0,4) 01020304 '", ""},
    {"07 E2 09 00 00 00 07", L"FlashReadResponse --filePointer=7 --rawdata='[0,0) '", ""},
    {"07 C2 0A 00 00 10 00", L"FlashSeekRequest --filePointer=4096", ""},
    {"04 E2 0A 00", L"FlashSeekResponse --result=false", ""},
    {"03 C2 0B", L"FlashListExRequest --fromTime=0", ""},
    {"07 C2 0B 5F 5E 10 00", L"FlashListExRequest --fromTime=1600000000", ""},
    {"1B E2 0B 01 5F 5E 10 00 5F 5E 10 0A 5F 5E 10 14 00 00 04 00 41 2E 4C 4F 47 00 00",
     L"FlashListExResponse --listExVersion=0 --chunkIndex=1 --flashFile=\"FlashFileItem "
     L"--filename='A.LOG' --filesize=1024 --createTime=1600000000 --accessTime=1600000010 "
     L"--modifyTime=1600000020 --hasExtendedInfo=true\"",
     ""},
    {"04 E2 0B 05", L"FlashListExResponse --listExVersion=0 --chunkIndex=5", "05 E2 0B 05 00"},
    {"07 C2 0C 61 62 63 00", L"FlashCreateRequest --filename='abc'", ""},
    {"04 E2 0C 01", L"FlashCreateResponse --result=true", ""},
    {"06 C2 0D 01 02 03", L"FlashWriteRequest --data='[0,3) 010203'", ""},
    {"03 C2 0D", L"FlashWriteRequest --data='[0,0) '", ""},
    {"04 E2 0D 01", L"FlashWriteResponse --result=true", ""},
};

TEST(FlashCommands, FramesTextsAndRewrites) {
  ExpectFrameRows(kFlashFrames, VelmoraCommandGroups::Flash);
}

TEST(FlashCommands, PayloadErrors) {
  // The sizes in the messages count the payload alone: frame 13 is 19 bytes long and leaves 16.
  // That is enough for a version 0 status, but with 0x40 set in the first payload byte the same
  // length is rejected, because version 1 needs 22. In the ListEx response the high half of the
  // header byte is the version, so 0x10 asks for version 1 and chunk 0.
  const ErrorRow rows[] = {
      {"03 E2 01", "FlashStatus response, unexpected size=0, required size>0"},
      {"13 E2 01 40 03 01 02 03 04 00 00 10 00 00 00 08 00 05 00",
       "FlashStatus response, unexpected size=16, required size=22"},
      {"05 E2 01 21 03", "FlashStatus response, unexpected size=2, required size=16"},
      {"05 C2 03 FF FF", "FlashFormat request, unexpected size=2, required size=1"},
      {"03 C2 03", "FlashFormat request, unexpected size=0, required size=1"},
      {"04 E2 0B 10", "FlashListEx response, unsupported listExVersion=1, required<=0"},
      {"03 E2 0B", "FlashListEx response, unexpected size=0, required size minimum 1 for header"},
      {"05 C2 0B 00 00", "FlashListEx request, unexpected size=2, required size=(0 or 4)"},
      {"06 C2 09 00 00 01", "FlashRead request, unexpected size=3, required size=4"},
      {"08 C2 09 00 00 01 00 00", "FlashRead request, unexpected size=5, required size=4"},
      {"08 C2 0A 00 00 00 01 02", "FlashSeek request, unexpected size=5, required size=4"},
      {"03 E2 07", "BoolValue unexpected size=0, required size=1"},
  };
  ExpectFrameErrors(rows);
}

TEST(FlashCommands, Names) {
  EXPECT_EQ(FlashCommand::GetName(0), L"");
  // Named types run from 1 to 13; the values just outside that range give an empty name instead of
  // an error.
  EXPECT_EQ(FlashCommand::GetName(14), L"");
  EXPECT_EQ(FlashCommand::GetName(4), L"FlashGetFirstFile");
  EXPECT_EQ(FlashCommand::GetName(13), L"FlashWrite");
  EXPECT_EQ(FlashStatusResponse::FlashStateToString(FLASH_STATE_NOT_FOUND),
            L"File system not found");
  EXPECT_EQ(FlashStatusResponse::FlashStateToString(static_cast<FlashStateType>(5)),
            L"Unknown state");
  const auto nine =
      FromPayload<FlashStatusResponse>("09 03 01 02 03 04 00 00 10 00 00 00 08 00 05 00");
  // The byte constructor keeps a state it doesn't know, here 9, and leaves it to the text lookup
  // to report it. The text constructor is stricter and throws for 5.
  EXPECT_EQ(FlashStatusResponse::FlashStateToString(nine.state), L"Unknown state");
}

TEST(FlashCommands, ContainerTextSelection) {
  LogCapture log(0);
  // A container text of another group yields null without a log line, so a caller can offer the
  // same text to one group parser after another.
  EXPECT_FALSE(FlashCommand::Parse(L"VelmoraCommands --group=3 --type=1"));
  EXPECT_FALSE(ServiceCommand::Parse(L"VelmoraCommands --group=2 --type=1"));
  EXPECT_TRUE(log.Messages().empty());
  // The type is cut to eight bits: 257 is 0x101, which leaves 1, the status request.
  EXPECT_TRUE(std::dynamic_pointer_cast<FlashStatusRequest>(
      FlashCommand::Parse(L"VelmoraCommands --group=2 --type=257")));
  EXPECT_FALSE(FlashCommand::Parse(L"VelmoraCommands --group=2"));
  // Without a type key the parser sees 255, which no flash command uses. The exact comparison also
  // proves that the successful parse of type 257 logged nothing.
  EXPECT_EQ(log.Messages(), std::vector<std::string>{"unknown flash command, type=255"});
  log.Clear();
  // A value that can't be converted throws, unlike an unknown type, which only logs and returns
  // null. The error is logged once, with the parser's name in front.
  EXPECT_THROW(FlashCommand::Parse(L"VelmoraCommands --group=2 --response=maybe"),
               std::runtime_error);
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0].rfind("FlashCommand::Parse exception: ", 0), 0u);
}

TEST(FlashStatus, WriteRules) {
  FlashStatusResponse r(L"FlashStatusResponse");
  // A text without any options is accepted, and the code then starts at 2, not 0.
  EXPECT_EQ(r.code, 2u);
  // Data state 4 would set the version flag of byte 0; version 0 never sends it.
  r.dataState = 4;
  const std::vector<uint8_t> bytes = r.Encoded();
  ASSERT_EQ(bytes.size(), 16u);
  EXPECT_EQ(bytes[0], 0x00);
  EXPECT_EQ(FlashStatusResponse(bytes.data(), 16).version, 0);
  r.dataState = 0x0F;
  r.state = FLASH_STATE_ERROR;
  // Data state 15 fills the high half with F and state 3 the low half, giving F3; clearing the
  // version bit 0x40 leaves B3.
  EXPECT_EQ(r.Encoded()[0], 0xB3);
  r.dataState = 16;
  // 16 shifted left by four is 0x100, which falls outside the byte, so just the state 3 remains.
  EXPECT_EQ(r.Encoded()[0], 0x03);

  r.version = 2;
  // Only version 1 selects the long layout; version 2 is written in the 16-byte form.
  EXPECT_EQ(r.Encoded().size(), 16u);
  r.memorySize = 0x100000001ULL;
  // In the short layout the memory size starts at byte 6, which is character 18 at three
  // characters a byte. Its four bytes hold the low half of 0x100000001, so the upper 1 is lost.
  EXPECT_EQ(ToHex(r.Encoded()).substr(18, 11), "00 00 00 01");
  r.version = 1;
  const std::vector<uint8_t> v1 = r.Encoded();
  ASSERT_EQ(v1.size(), 22u);
  // The long layout carries all 64 bits, so the same size survives the round trip.
  EXPECT_EQ(FlashStatusResponse(v1.data(), 22).memorySize, 0x100000001ULL);

  try {
    FlashStatusResponse bad(L"FlashStatusResponse --state=5");
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "number=5 out of range[0,4]");
  }
}

TEST(FlashList, CutShortEntriesAreDroppedNotOverread) {
  struct Row {
    const char* payload;
    size_t items;
  };
  // An entry is a name, a zero byte and a four-byte size, and an empty name ends the list. In the
  // fifth row, a is complete with size 1, but b has one size byte left and is dropped while a is
  // kept. In the last row the zero after a's size ends the list, so the well-formed b behind it is
  // ignored.
  const Row rows[] = {
      {"", 0},
      {"00", 0},
      {"61 62", 0},              // name without zero byte
      {"61 62 00 00 00 01", 0},  // only two size bytes
      {"61 00 00 00 00 01 62 00 00", 1},
      {"61 00 00 00 00 01 00 62 00 00 00 00 01", 1},  // after an empty name nothing is read
  };
  for (const Row& r : rows) {
    const auto list = FromPayload<FlashListResponse>(r.payload);
    EXPECT_EQ(list.flashFile.size(), r.items) << r.payload;
  }
}

TEST(FlashList, ExtendedTailsAndItems) {
  // A header followed by exactly 16 bytes: no room for a name.
  EXPECT_TRUE(FromPayload<FlashListExResponse>("00 5F 5E 10 00 5F 5E 10 0A 5F 5E 10 14 00 00 04 00")
                  .flashFile.empty());
  // The same with a one-letter name and no zero byte: the name runs to the end.
  EXPECT_EQ(
      FromPayload<FlashListExResponse>("00 5F 5E 10 00 5F 5E 10 0A 5F 5E 10 14 00 00 04 00 41")
          .flashFile.size(),
      1u);
  // A List item written into a ListEx response gets times 0.
  FlashListExResponse ex = FromPayload<FlashListExResponse>("00");
  // This constructor sets no extended info, but the ListEx layout has fixed places for the three
  // times, so they must still be written. After reading back, the item therefore counts as
  // extended.
  ex.flashFile.push_back(FlashFileItem(L"a", 5));
  const std::vector<uint8_t> bytes = ex.Encoded();
  const FlashListExResponse back(bytes.data(), static_cast<uint32_t>(bytes.size()));
  ASSERT_EQ(back.flashFile.size(), 1u);
  EXPECT_TRUE(back.flashFile[0].hasExtendedInfo);
  EXPECT_EQ(back.flashFile[0].createTime, 0u);

  FlashFileItem item(L"A.LOG", 1024);
  EXPECT_EQ(item.ToString(),
            L"FlashFileItem --filename='A.LOG' --filesize=1024 --createTime=0 --accessTime=0 "
            L"--modifyTime=0 --hasExtendedInfo=false");
  EXPECT_EQ(FlashFileItem(item.ToString()), item);
  // The quote and the backslash have to be escaped by ToString, because the name is printed
  // between single quotes; otherwise the parser would end the name early.
  item.filename = L"it's a \\ name";
  EXPECT_EQ(FlashFileItem(item.ToString()), item);

  const FlashListExRequest req(L"FlashListExRequest");
  EXPECT_EQ(req.fromTime, 0u);
  EXPECT_EQ(req.ToString(), L"FlashListExRequest --fromTime=0");
}

TEST(FlashList, BadItemTextFailsWithTheItemsPrefix) {
  LogCapture log(-1);
  try {
    FlashListResponse r(L"FlashListResponse --flashFile=\"FlashFileItem --filesize=x\"");
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    // The nested item's error has to reach the caller with the item's own prefix in first place,
    // so the list must not put another in front.
    EXPECT_EQ(std::string(e.what()).rfind("FlashFileItem exception: ", 0), 0u);
  }
}

TEST(FlashTransferCommands, ShortReadResponseIsFlaggedInvalid) {
  LogCapture log(0);
  const auto r = FromPayload<FlashReadResponse>("00 01");
  // Two bytes can't hold the four-byte file pointer. Unlike the size errors of the other messages
  // this doesn't throw, so a caller has to ask IsValid before using position 0 and the empty data.
  EXPECT_FALSE(r.IsValid());
  EXPECT_EQ(r.filePointer, 0u);
  EXPECT_TRUE(r.rawdata.empty());
  EXPECT_EQ(log.Messages(), std::vector<std::string>{
                                "FlashReadResponse: packet too small to have bytes, max_size=2"});
  EXPECT_NE(log.Lines()[0].text.find("velmora::FlashReadResponse::FlashReadResponse: "),
            std::string::npos);
  // Its bytes and text stay as they are for a real response at position 0.
  EXPECT_EQ(ToHex(r.Encoded()), "00 00 00 00");
  EXPECT_TRUE(FromPayload<FlashReadResponse>("00 00 00 00").IsValid());
  // The flag isn't part of the text, so a message rebuilt from an invalid one's text counts as
  // valid.
  EXPECT_TRUE(FlashReadResponse(r.ToString()).IsValid());
}

TEST(FlashTransferCommands, TextsWithoutOptionalKeys) {
  EXPECT_EQ(FlashSeekRequest(L"FlashSeekRequest").filePointer, 0u);
  // The read size has no default, whereas a seek without a position goes to 0.
  EXPECT_THROW(FlashReadRequest(L"FlashReadRequest"), std::exception);
  FlashOpenRequest open;
  open.filename = L"o'k\\";
  EXPECT_EQ(FlashOpenRequest(open.ToString()).filename, open.filename);
  // An empty name is still written with its terminating zero byte.
  EXPECT_EQ(ToHex(FlashOpenRequest().Encoded()), "00");
}

}  // namespace flash_commands_test
}  // namespace velmora::test
