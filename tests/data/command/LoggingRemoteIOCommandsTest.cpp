/*
 * Checks that logging, remote I/O and flash file walk messages keep their meaning between framed
 * bytes, text and rewritten bytes. Tables of frames go through shared helpers for the round trips
 * and the size errors, while the other tests build messages directly from a payload or a text to
 * pin down defaults, narrowing and log lines. A payload here starts after the length, group and
 * type bytes. LogCapture objects collect what is logged during their lifetime, so each is created
 * before the calls it observes.
 */
#include <gtest/gtest.h>

#include "data/command/FlashCommands.h"
#include "data/command/LoggingCommands.h"
#include "data/command/RemoteIOCommands.h"
#include "support/CommandTables.h"
#include "support/LogCapture.h"

namespace velmora::test {
namespace logging_remote_io_commands_test {

// Columns are the incoming frame, its text, the frame written back ("" when it equals the incoming
// one) and, where the rewrite changes the meaning, the text of the rewritten frame. Byte 0 is the
// total length including itself, byte 1 is C0 plus the group for requests and E0 plus the group
// for responses, byte 2 is the type; numbers are big-endian. Several rows fix tolerant reading:
// LoggingGetFirstRequest takes the condition from a 7-byte payload but falls back to 2 for 6 or 8
// bytes, and LoggingReadRangeRequest drops a trailing half range.
const FrameRow kFrames[] = {
    // Logging.
    {"03 C3 01", L"LoggingStartRequest", ""},
    {"04 E3 01 01", L"LoggingStartResponse --result=true", ""},
    {"05 C3 02 01 02", L"LoggingStopRequest", "03 C3 02"},
    {"04 E3 02 00", L"LoggingStopResponse --result=false", ""},
    {"09 C3 03 00 05 00 00 01 00",
     L"LoggingGetFirstRequest --searchType=0 --sequenceID=5 --searchParam=256 --condition=2",
     "0A C3 03 00 05 00 00 01 00 02"},
    {"0A C3 03 01 05 00 00 01 00 03",
     L"LoggingGetFirstRequest --searchType=1 --sequenceID=5 --searchParam=256 --condition=3", ""},
    {"0B C3 03 01 05 00 00 01 00 03 09",
     L"LoggingGetFirstRequest --searchType=1 --sequenceID=5 --searchParam=256 --condition=2",
     "0A C3 03 01 05 00 00 01 00 02"},
    {"04 E3 03 02", L"LoggingGetFirstResponse --result=true --sequenceID=255 --filePointer=0",
     "08 E3 03 FF 00 00 00 00"},
    {"04 E3 03 00", L"LoggingGetFirstResponse --result=false --sequenceID=255 --filePointer=0", ""},
    {"08 E3 03 07 00 00 10 00",
     L"LoggingGetFirstResponse --result=true --sequenceID=7 --filePointer=4096", ""},
    {"03 C3 04", L"LoggingStateRequest", ""},
    {"0B E3 04 01 00 00 00 00 00 00 00", L"LoggingStateResponse --loggingActive=true", ""},
    {"0B E3 04 02 FF FF FF FF FF FF FF", L"LoggingStateResponse --loggingActive=false",
     "0B E3 04 00 00 00 00 00 00 00 00"},
    {"13 C3 05 00 00 00 01 00 00 00 04 00 00 00 0A 00 00 00 0C",
     L"LoggingReadRangeRequest --frameRanges=1;4 --frameRanges=10;12", ""},
    {"0F C3 05 00 00 00 01 00 00 00 04 00 00 00 0A", L"LoggingReadRangeRequest --frameRanges=1;4",
     "0B C3 05 00 00 00 01 00 00 00 04"},
    {"0A C3 05 00 00 00 01 00 00 00", L"LoggingReadRangeRequest", "03 C3 05"},
    {"09 E3 05 00 01 02 03 04 05",
     L"LoggingReadRangeResponse --statusCode=0 --rawdata='[0,5) 01020304 05'", ""},
    {"03 E3 05", L"LoggingReadRangeResponse --statusCode=1 --rawdata='[0,0) '", "04 E3 05 01"},
    {"0A C3 06 61 62 63 00 64 65 66", L"LoggingOpenRequest --filename='abc'",
     "07 C3 06 61 62 63 00"},
    {"04 E3 06 01", L"LoggingOpenResponse --result=true", ""},
    {"03 C3 07", L"LoggingCloseRequest", ""},
    {"04 E3 07 01", L"LoggingCloseResponse --result=true", ""},
    // Remote I/O.
    {"05 C4 01 E4 1B",
     L"RemoteIOportRequest --setting=0 --setting=1 --setting=2 --setting=3 --setting=3 "
     L"--setting=2 --setting=1 --setting=0",
     ""},
    {"04 E4 01 01", L"RemoteIOportResponse --result=true", ""},
    {"04 C4 02 2C", L"RemoteIOsetRequest --setting=44", ""},
    {"04 E4 02 00", L"RemoteIOsetResponse --result=false", ""},
    {"05 C4 03 01 02", L"RemoteIOgetRequest", "03 C4 03"},
    {"04 E4 03 81", L"RemoteIOgetResponse --setting=129", ""},
    {"04 C4 04 09", L"RemoteIOgetADCRequest", "03 C4 04"},
    {"05 E4 04 FF 38", L"RemoteIOgetADCResponse --value=-200", ""},
    // Flash walk.
    {"04 C2 04 07", L"FlashGetFirstFileRequest --sequenceID=7", ""},
    {"04 E2 04 01", L"FlashGetFirstFileResponse --result=true --filePointer=0",
     "07 E2 04 00 00 00 00"},
    {"04 E2 04 00", L"FlashGetFirstFileResponse --result=false --filePointer=0", ""},
    {"07 E2 04 00 00 10 00", L"FlashGetFirstFileResponse --result=true --filePointer=4096", ""},
    {"0B C2 05 00 00 10 00 FF FF FF FF",
     L"FlashGetNextFileRequest --filePointer=4096 --fileCount=-1", ""},
    // Without data the response is written as the bare "no next file" answer.
    {"06 E2 05 02 01 05",
     L"FlashGetNextFileResponse --result=true --fileLength=2 --sequenceID=1 --displacement=5 "
     L"--rawdata='[0,0) '",
     "04 E2 05 00",
     L"FlashGetNextFileResponse --result=false --fileLength=0 --sequenceID=0 --displacement=0 "
     L"--rawdata='[0,0) '"},
    {"0A E2 05 03 07 00 41 42 43 44",
     L"FlashGetNextFileResponse --result=true --fileLength=3 --sequenceID=7 --displacement=0 "
     L"--rawdata='[0,3) 414243'",
     "09 E2 05 03 07 00 41 42 43"},
};

TEST(LoggingRemoteIOAndFlashWalk, FramesTextsAndRewrites) {
  LogCapture quiet(-2);
  // The table mixes groups 2, 3 and 4, so there is no single group to expect for all rows.
  ExpectFrameRows(kFrames, std::nullopt);
}

// The reported sizes leave out the three leading bytes: a frame of length 08 has a payload of 5. A
// response that consists of a bare result is refused under the name BoolValue, not under its own
// message name.
TEST(LoggingRemoteIOAndFlashWalk, PayloadErrors) {
  const ErrorRow rows[] = {
      {"03 E3 01", "BoolValue unexpected size=0, required size=1"},
      {"08 C3 03 01 02 03 04 05", "LoggingGetFirst request, unexpected size=5, required size=6"},
      {"09 E3 03 01 02 03 04 05 06",
       "LoggingGetFirst response, unexpected size=6, required size=(1 or 5)"},
      {"03 E3 04", "LoggingState response, unexpected size=0, required size=8"},
      {"04 C4 01 00", "RemoteIOport request, unexpected size=1, required size=2"},
      {"06 C4 01 00 00 00", "RemoteIOport request, unexpected size=3, required size=2"},
      {"05 C4 02 00 00", "RemoteIOset request, unexpected size=2, required size=1"},
      {"03 E4 03", "RemoteIOget response, unexpected size=0, required size=1"},
      {"04 E4 04 00", "RemoteIOgetADC response, unexpected size=1, required size=2"},
      {"05 C2 04 00 00", "FlashGetFirstFile request, unexpected size=2, required size=1"},
      {"05 E2 04 00 00", "FlashGetFirstFile response, unexpected size=2, required size=(1 or 4)"},
      {"0A C2 05 00 00 00 00 00 00 00",
       "FlashGetNextFile request, unexpected size=7, required size=8"},
      {"05 E2 05 00 00", "FlashGetNextFile response, unexpected size=2, required size=1 or >3"},
      {"03 E2 05", "FlashGetNextFile response, unexpected size=0, required size=1 or >3"},
  };
  ExpectFrameErrors(rows);
}

TEST(LoggingRemoteIOAndFlashWalk, UnknownTypesAndNames) {
  struct Row {
    const char* frame;
    const char* line;
  };
  // The rows sit just outside the known types, which run from 1 to 7 for logging and from 1 to 4
  // for remote I/O. An unknown type yields an empty command and one log line, not an exception.
  const Row rows[] = {
      {"03 C3 00", "unknown logging command, type=0"},
      {"03 E3 08", "unknown logging command, type=8"},
      {"03 C4 05", "unknown remoteIO command, type=5"},
      {"03 C4 00", "unknown remoteIO command, type=0"},
  };
  for (const Row& r : rows) {
    LogCapture log(0);
    EXPECT_FALSE(ParseFrame(r.frame).GetCommand());
    EXPECT_EQ(log.Messages(), std::vector<std::string>{r.line});
  }
  EXPECT_EQ(LoggingCommand::GetName(0), L"");
  EXPECT_EQ(LoggingCommand::GetName(8), L"");
  EXPECT_EQ(LoggingCommand::GetName(5), L"LoggingReadRange");
  EXPECT_EQ(RemoteIOCommand::GetName(4), L"RemoteIOgetADC");

  LogCapture log(0);
  // A container text of another group is no error for a group parser: it returns nothing and stays
  // silent, unlike an unknown type within its own group.
  EXPECT_FALSE(LoggingCommand::Parse(L"VelmoraCommands --group=2 --type=1"));
  EXPECT_TRUE(log.Messages().empty());
  // Type 257 is 0x0101 and acts as type 1, its low byte.
  EXPECT_TRUE(std::dynamic_pointer_cast<LoggingStartRequest>(
      LoggingCommand::Parse(L"VelmoraCommands --group=3 --type=257")));
  EXPECT_TRUE(std::dynamic_pointer_cast<RemoteIOportRequest>(
      VelmoraCommands(L"VelmoraCommands --group=4 --type=257").GetCommand()));
}

TEST(LoggingCommands, StateResponseOfOddSizeIsLogged) {
  LogCapture log(-1);
  const auto r = FromPayload<LoggingStateResponse>("03");
  // Bit 0 carries the state: 03 reads as active here, while 02 in the frame table reads as
  // inactive. A wrong size other than zero is only logged; an empty payload throws.
  EXPECT_TRUE(r.loggingActive);
  EXPECT_EQ(log.Messages(),
            std::vector<std::string>{"LoggingState response, incorrect size=1, required size=8"});
  EXPECT_NE(log.Lines()[0].text.find("velmora::LoggingStateResponse::LoggingStateResponse: "),
            std::string::npos);
  // Written in full: the state, then seven zero bytes.
  EXPECT_EQ(ToHex(r.Encoded()), "01 00 00 00 00 00 00 00");
}

TEST(LoggingCommands, TextForms) {
  // The condition is capped, 7 becoming 3, whereas the sequence ID keeps its low byte: 300 - 256 =
  // 44.
  const LoggingGetFirstRequest capped(L"--condition=7 --sequenceID=300");
  EXPECT_EQ(capped.condition, 3u);
  EXPECT_EQ(capped.sequenceID, 44);

  // A value without a semicolon, such as 7, is skipped. In the others a half without digits gives
  // 0, -1 wraps to 0xFFFFFFFF, a number too large saturates there, and ' 5z' gives 5 because
  // leading blanks and trailing letters are ignored.
  const LoggingReadRangeRequest ranges(
      L"LoggingReadRangeRequest --frameRanges=1;4 --frameRanges=7 --frameRanges=10;12 "
      L"--frameRanges=x;-1 --frameRanges=99999999999;' 5z'");
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {1, 4}, {10, 12}, {0, 0xFFFFFFFFu}, {0xFFFFFFFFu, 5}};
  EXPECT_EQ(ranges.frameRanges, expected);

  // The text keeps the full status code, but the wire has one byte for it: 258 is 0x0102 and is
  // sent as 02.
  const LoggingReadRangeResponse wide(L"--statusCode=258");
  EXPECT_EQ(wide.ToString(), L"LoggingReadRangeResponse --statusCode=258 --rawdata='[0,0) '");
  EXPECT_EQ(ToHex(wide.Encoded()), "02");

  LogCapture log(-1);
  EXPECT_THROW(LoggingStateResponse(L"--loggingActive=perhaps"), std::runtime_error);
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0].rfind("LoggingStateResponse exception: ", 0), 0u);
}

TEST(RemoteIO, PortRequestNeverWritesBeyondItsTwoBytes) {
  // Each pin takes two bits, the first pin lowest: 1 + (2 << 2) = 9. Pins without a setting are
  // sent as 0.
  EXPECT_EQ(ToHex(RemoteIOportRequest(L"RemoteIOportRequest --setting=1 --setting=2").Encoded()),
            "09 00");
  EXPECT_EQ(ToHex(RemoteIOportRequest(L"RemoteIOportRequest").Encoded()), "00 00");
  // Settings above 3 keep their two bits and leave the neighbouring pins alone;
  // entries beyond the eighth pin are not sent.
  RemoteIOportRequest r;
  r.setting = {7, 0, 0, 0, 0, 0, 0, 1, 3, 3, 3};
  EXPECT_EQ(ToHex(r.Encoded()), "03 40");
  EXPECT_EQ(RemoteIOgetADCResponse(L"--value=70000").value, 4464);
  EXPECT_EQ(RemoteIOsetRequest(L"RemoteIOsetRequest --setting=300").setting, 44);
  EXPECT_THROW(RemoteIOportRequest(L"--setting=x"), std::runtime_error);
}

TEST(FlashWalk, NextFileLogLines) {
  struct Row {
    const char* payload;
    const char* line;
    uint8_t displacement;
  };
  const Row rows[] = {
      {"01", "FlashGetNextFileResponse result=1", 255},
      {"00", "FlashGetNextFileResponse result=0", 0},
      {"03 07 00 41 42 43 44", "Displacement=0, fileLength=3, sequenceID=7", 0},
  };
  for (const Row& r : rows) {
    LogCapture log(0);
    const auto m = FromPayload<FlashGetNextFileResponse>(r.payload);
    EXPECT_EQ(m.displacement, r.displacement);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{r.line});
    // Only the third row carries data and is written starting with its length, 03. The other two
    // are written as 00, even the one whose result was 1.
    EXPECT_EQ(ToHex(m.Encoded()).substr(0, 2),
              r.payload[0] == '0' && r.payload[1] == '3' ? "03" : "00");
  }
  EXPECT_EQ(FlashGetFirstFileRequest(L"--sequenceID=300").sequenceID, 44);
}

}  // namespace logging_remote_io_commands_test
}  // namespace velmora::test
