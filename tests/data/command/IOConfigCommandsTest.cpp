/*
 * Checks the IO configuration commands, whose class depends on the identity bytes at the start of
 * the payload and not on a type byte. The first byte is the port for the specific form, has its
 * top bit set for the common form and is FF for an unsupported answer; mode and message number
 * then pick the class, and the response bit chooses between request and response for message 0.
 * The tests follow this choice from frames and from container texts, then check the size limits,
 * the defaults and the error and log texts. Type 0, 1 or 255 stands for the three forms in the
 * container.
 */
#include "data/command/IOConfigCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

#include "support/CommandTables.h"
#include "support/LogCapture.h"
#include "support/LogSites.h"

namespace velmora::test {
namespace io_config_commands_test {

// Here the port byte belongs to the payload, so payload sizes are two less than the frame length.
// The third column gives the rewritten bytes where they differ. In an input read response FF means
// an error and also sets state; other nonzero values mean state on and are rewritten as 01. The
// trigger input event carries a four-byte frame number, 00 00 01 00 for 256, and a big-endian
// float, 3F 00 00 00 for 0.5.
const FrameRow kFrames[] = {
    {"06 C5 00 05 00 00", L"IOConfigInputReadRequest --modeID=5 --messageID=0 --ioID=0", ""},
    {"06 E5 03 05 00 01",
     L"IOConfigInputReadResponse --modeID=5 --messageID=0 --ioID=3 --state=true --error=false", ""},
    {"06 E5 01 05 00 FF",
     L"IOConfigInputReadResponse --modeID=5 --messageID=0 --ioID=1 --state=true --error=true", ""},
    {"06 E5 01 05 00 00",
     L"IOConfigInputReadResponse --modeID=5 --messageID=0 --ioID=1 --state=false --error=false",
     ""},
    {"06 E5 01 05 00 07",
     L"IOConfigInputReadResponse --modeID=5 --messageID=0 --ioID=1 --state=true --error=false",
     "06 E5 01 05 00 01"},
    {"03 C5 FF", L"IOCommandUnsupportedResponse", "03 E5 FF"},
    {"05 E5 FF 01 02", L"IOCommandUnsupportedResponse", "03 E5 FF"},
    {"06 C5 02 04 00 02",
     L"IOConfigTriggerOutputForceRequest --modeID=4 --messageID=0 --ioID=2 --forceState=true",
     "06 C5 02 04 00 01"},
    {"09 E5 02 04 00 00 00 01 00",
     L"IOConfigTriggerOutputForceResponse --modeID=4 --messageID=0 --ioID=2 --frameNumber=256", ""},
    // The trigger-output event is its identity alone, as this library writes it.
    {"05 E5 02 04 01", L"IOConfigTriggerOutputEvent --modeID=4 --messageID=1 --ioID=2", ""},
    {"06 C5 02 04 01 09", L"IOConfigTriggerOutputEvent --modeID=4 --messageID=1 --ioID=2",
     "05 E5 02 04 01"},
    {"0D E5 01 03 01 00 00 01 00 3F 00 00 00",
     L"IOConfigTriggerInputEvent --modeID=3 --messageID=1 --ioID=1 --frameNumber=256 "
     L"--phaseShift=0.5",
     ""},
    {"06 C5 7F 06 00 01",
     L"IOConfigOutputWriteRequest --modeID=6 --messageID=0 --ioID=127 --state=true", ""},
    {"06 E5 04 06 00 00",
     L"IOConfigOutputWriteResponse --modeID=6 --messageID=0 --ioID=4 --success=false", ""},
};

TEST(IOConfigCommands, FramesTextsAndRewrites) {
  LogCapture quiet(-2);
  ExpectFrameRows(kFrames, VelmoraCommandGroups::IOConfig);
}

TEST(IOConfigCommands, ContainerTypeComesFromTheForm) {
  // The byte after C5 is port 0 here, not a type. Port 3 would give type 0 as well, as the text of
  // the copied container shows.
  EXPECT_EQ(ParseFrame("06 C5 00 05 00 00").GetType(), 0u);
  EXPECT_EQ(ParseFrame("03 C5 FF").GetType(), 255u);
  // The frame came with the request code C5, but the flag follows the parsed class, which is a
  // response. That is also why it is written back as E5.
  EXPECT_TRUE(ParseFrame("03 C5 FF").GetIsResponse());
  EXPECT_EQ(
      VelmoraCommands(ParseFrame("06 E5 03 05 00 01")).ToString(),
      L"VelmoraCommands --group=5 --type=0 --response=true --command=\"IOConfigInputReadResponse "
      L"--modeID=5 --messageID=0 --ioID=3 --state=true --error=false\"");
}

// The response flag picks request or response for message 0 and has no
// effect on the two events.
TEST(IOConfigCommands, DispatchByModeMessageAndFlag) {
  struct Row {
    const char* frame;
    // std::type_info can't be copied, so the row keeps a reference; the object typeid refers to
    // lives until the program ends.
    const std::type_info& type;
  };
  const Row rows[] = {
      {"06 C5 00 04 00 01", typeid(IOConfigTriggerOutputForceRequest)},
      {"09 E5 00 04 00 00 00 00 01", typeid(IOConfigTriggerOutputForceResponse)},
      {"06 C5 00 05 00 00", typeid(IOConfigInputReadRequest)},
      {"06 E5 00 05 00 00", typeid(IOConfigInputReadResponse)},
      {"06 C5 00 06 00 00", typeid(IOConfigOutputWriteRequest)},
      {"06 E5 00 06 00 00", typeid(IOConfigOutputWriteResponse)},
      {"05 C5 00 04 01", typeid(IOConfigTriggerOutputEvent)},
      {"05 E5 00 04 01", typeid(IOConfigTriggerOutputEvent)},
      {"0D C5 00 03 01 00 00 00 00 00 00 00 00", typeid(IOConfigTriggerInputEvent)},
      {"0D E5 00 03 01 00 00 00 00 00 00 00 00", typeid(IOConfigTriggerInputEvent)},
  };
  for (const Row& r : rows) {
    // The container is a temporary that is gone after this statement; the shared pointer keeps the
    // command alive for the checks below.
    const CommandPtr c = ParseFrame(r.frame).GetCommand();
    ASSERT_TRUE(c) << r.frame;
    // typeid looks up the dynamic type through a reference to a polymorphic class. Comparing it is
    // stricter than a dynamic cast, which would also accept a class derived from the expected one.
    const VelmoraCommand& command = *c;
    EXPECT_EQ(typeid(command), r.type) << r.frame;
  }
}

TEST(IOConfigCommands, UnsupportedIdentitiesLogOneLine) {
  struct Row {
    const char* frame;
    const char* line;
  };
  // The mode is judged before the message number, so mode 255 with message 1 is reported as a
  // mode. Numbers are printed in decimal: C8 appears as 200. For the common form the top bit is
  // removed first, so 83 is common ID 3 and FE is 126, the highest one, since FF is taken by the
  // unsupported answer.
  const Row rows[] = {
      {"06 C5 00 02 00 00", "IO specific command, unsupported modeID= 2"},
      {"06 C5 00 00 00 00", "IO specific command, unsupported modeID= 0"},
      {"06 E5 00 07 00 00", "IO specific command, unsupported modeID= 7"},
      {"06 C5 00 FF 01 00", "IO specific command, unsupported modeID= 255"},
      {"06 C5 00 03 00 00",
       "IO specific command (IO_MODE_TRIGGER_INPUT), unsupported messageID= 0"},
      {"06 C5 00 04 02 00",
       "IO specific command (IO_MODE_TRIGGER_OUTPUT), unsupported messageID= 2"},
      {"06 E5 00 05 01 00", "IO specific command (IO_MODE_INPUT), unsupported messageID= 1"},
      {"06 C5 00 06 C8 00", "IO specific command (IO_MODE_OUTPUT), unsupported messageID= 200"},
      {"05 C5 80 00 00", "IO common command (IO_COMMON_MODE_SYNC), unsupported messageID= 0"},
      {"06 E5 80 07 00 00", "IO common command (IO_COMMON_MODE_SYNC), unsupported messageID= 7"},
      {"05 C5 83 00 00", "IO common command, unsupported commonID= 3"},
      {"05 C5 FE 00 00", "IO common command, unsupported commonID= 126"},
  };
  for (const Row& r : rows) {
    LogCapture log(0);
    // An unknown identity isn't an exception: the container is built without a command, so callers
    // must check for null before using it.
    EXPECT_FALSE(ParseFrame(r.frame).GetCommand()) << r.frame;
    ASSERT_EQ(log.Messages(), std::vector<std::string>{r.line}) << r.frame;
    EXPECT_NE(log.Lines()[0].text.find("velmora::IOConfigCommand::Parse: "), std::string::npos);
  }

  // A node's "unsupported" answer is a message, and logged as well.
  LogCapture log(0);
  EXPECT_TRUE(As<IOCommandUnsupportedResponse>(ParseFrame("03 C5 FF")));
  EXPECT_EQ(log.Messages(), std::vector<std::string>{"IO command, illegal or unsupported command"});
}

TEST(IOConfigCommands, ShortFramesAndPayloads) {
  // The parser first checks that identity and content can be there, and a frame that fails is both
  // logged and thrown, with slightly different texts. Longer frames reach the class, which checks
  // its own size: 08 leaves 6 payload bytes, but the force response needs 7, three for the
  // identity and four for the frame number. The trigger input event needs 3 + 4 + 4 = 11.
  const ErrorRow rows[] = {
      {"03 C5 00", "VelmoraCommands: IO specific command, not enough bytes.",
       "IO specific command, not enough bytes!"},
      {"04 C5 00 05", "VelmoraCommands: IO specific command, not enough bytes.",
       "IO specific command, not enough bytes!"},
      // The identity alone passes only for the trigger-output event.
      {"05 C5 00 05 00", "VelmoraCommands: IO specific command, not enough bytes.",
       "IO specific command, not enough bytes!"},
      {"05 E5 00 04 00", "VelmoraCommands: IO specific command, not enough bytes.",
       "IO specific command, not enough bytes!"},
      {"05 E5 00 03 01", "VelmoraCommands: IO specific command, not enough bytes.",
       "IO specific command, not enough bytes!"},
      {"03 C5 80", "VelmoraCommands: IO common command, not enough bytes.",
       "IO common command, not enough bytes!"},
      {"04 C5 80 00", "VelmoraCommands: IO common command, not enough bytes.",
       "IO common command, not enough bytes!"},
      {"08 E5 02 04 00 00 00 01",
       "IOConfigTriggerOutputForceResponse, unexpected size=6, required size=7", ""},
      {"0C E5 01 03 01 00 00 01 00 3F 00 00",
       "IOConfigTriggerInputEvent, unexpected size=10, required size=11", ""},
  };
  ExpectFrameErrors(rows, 0);

  struct PayloadRow {
    std::function<void()> build;
    const char* error;
  };
  // These payloads go straight to the byte constructors, without the parser's length check in
  // front. The classes must therefore reject short input themselves before reading the byte after
  // the identity.
  const PayloadRow payloads[] = {
      {[] { FromPayload<IOConfigInputReadRequest>("00 05"); },
       "IOConfigSpecificCommand, unexpected size=2, required size=3"},
      {[] { FromPayload<IOConfigTriggerOutputForceRequest>("00 04 00"); },
       "IOConfigTriggerOutputForceRequest, unexpected size=3, required size=4"},
      {[] { FromPayload<IOConfigInputReadResponse>("00 05 00"); },
       "IOConfigInputReadResponse, unexpected size=3, required size=4"},
      {[] { FromPayload<IOConfigOutputWriteRequest>("00 06 00"); },
       "IOConfigOutputWriteRequest, unexpected size=3, required size=4"},
      {[] { FromPayload<IOConfigOutputWriteResponse>("00 06 00"); },
       "IOConfigOutputWriteResponse, unexpected size=3, required size=4"},
  };
  for (const PayloadRow& p : payloads) {
    try {
      p.build();
      // Reached only if the constructor accepted the short payload; without this line such a row
      // would pass unnoticed.
      ADD_FAILURE() << p.error;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), p.error);
    }
  }
  // The read request and the event read their identity and nothing more.
  EXPECT_EQ(FromPayload<IOConfigInputReadRequest>("03 05 00").ioID, 3);
  // The request is read from three bytes but written with four: a zero follows the identity, and
  // the parser needs it, since it rejects a three-byte payload for this mode.
  EXPECT_EQ(ToHex(FromPayload<IOConfigInputReadRequest>("03 05 00").Encoded()), "03 05 00 00");
  EXPECT_EQ(ToHex(FromPayload<IOConfigTriggerOutputEvent>("03 04 01").Encoded()), "03 04 01");

  LogCapture log(0);
  const std::vector<uint8_t> two = Hex("02 C5");
  // Two bytes end before the port byte, so there is no form to choose; the parser returns null and
  // logs nothing.
  EXPECT_FALSE(IOConfigCommand::Parse(two.data(), 2));
  EXPECT_TRUE(log.Messages().empty());
}

TEST(IOConfigCommands, RequestsFromFields) {
  // The field constructors take the port and the value and fill in mode and message number
  // themselves, 4 and 0 here. The text constructors don't do this.
  const IOConfigTriggerOutputForceRequest force(2, true);
  EXPECT_EQ(
      force.ToString(),
      L"IOConfigTriggerOutputForceRequest --modeID=4 --messageID=0 --ioID=2 --forceState=true");
  EXPECT_EQ(ToHex(force.Encoded()), "02 04 00 01");
  const IOConfigInputReadRequest read(0);
  EXPECT_EQ(read.ToString(), L"IOConfigInputReadRequest --modeID=5 --messageID=0 --ioID=0");
  EXPECT_EQ(ToHex(read.Encoded()), "00 05 00 00");
  const IOConfigOutputWriteRequest write(9, false);
  EXPECT_EQ(ToHex(write.Encoded()), "09 06 00 00");
  EXPECT_FALSE(write.IsResponse());
  EXPECT_EQ(write.GetType(), 0);
  EXPECT_EQ(write.GetGroup(), VelmoraCommandGroups::IOConfig);
  // The container adds the length and the group byte in front: four payload bytes become a frame
  // of six.
  EXPECT_EQ(ToHex(Frame(std::make_shared<IOConfigOutputWriteRequest>(write))), "06 C5 09 06 00 00");
}

TEST(IOConfigCommands, MessageTexts) {
  // The port keeps its 8 bits in the field and the text, 7 on the wire.
  const IOConfigInputReadRequest wide(L"IOConfigInputReadRequest --modeID=5 --ioID=200");
  EXPECT_EQ(wide.ioID, 200);
  EXPECT_EQ(wide.ToString(), L"IOConfigInputReadRequest --modeID=5 --messageID=0 --ioID=200");
  // 200 is C8; without its top bit it is 48, which is port 72. Left in place, that bit would turn
  // the message into the common form.
  EXPECT_EQ(ToHex(wide.Encoded()), "48 05 00 00");

  // The class does not impose its identity: a text without it writes zeros.
  const IOConfigOutputWriteRequest bare(L"IOConfigOutputWriteRequest --ioID=1 --state=true");
  EXPECT_EQ(bare.modeID, IOModeID::ADC);
  EXPECT_EQ(static_cast<uint32_t>(bare.messageID), 0u);
  EXPECT_EQ(ToHex(bare.Encoded()), "01 00 00 01");

  // The text may start directly with the options; the class name in front isn't required. The
  // small phase shift comes back in exponent form, so a reader of these texts must accept that
  // notation too.
  const IOConfigTriggerInputEvent small(L"--modeID=3 --messageID=1 --phaseShift=0.000015");
  EXPECT_EQ(small.ToString(),
            L"IOConfigTriggerInputEvent --modeID=3 --messageID=1 --ioID=0 --frameNumber=0 "
            L"--phaseShift=1.5e-05");
  const IOConfigTriggerInputEvent full(L"--frameNumber=4294967295 --phaseShift=-2.25");
  EXPECT_EQ(full.frameNumber, 4294967295u);
  // The first three zeros are the identity this text leaves out. The largest frame number fills
  // its four bytes, and -2.25 is C0 10 00 00 as a big-endian float.
  EXPECT_EQ(ToHex(full.Encoded()), "00 00 00 FF FF FF FF C0 10 00 00");

  // The prefix names the class whose options failed: state and phaseShift belong to the message
  // itself, while ioID is parsed by the shared base class, so its error carries the base's name.
  const TextErrorRow errors[] = {
      {[] { IOConfigOutputWriteRequest(L"--state=maybe"); },
       "IOConfigOutputWriteRequest exception: ",
       "velmora::IOConfigOutputWriteRequest::IOConfigOutputWriteRequest: "},
      {[] { IOConfigTriggerInputEvent(L"--phaseShift=x"); },
       "IOConfigTriggerInputEvent exception: ",
       "velmora::IOConfigTriggerInputEvent::IOConfigTriggerInputEvent: "},
      {[] { IOConfigInputReadResponse(L"--ioID=port"); }, "IOConfigSpecificCommand exception: ",
       "velmora::IOConfigSpecificCommand::IOConfigSpecificCommand: "},
  };
  ExpectTextErrorsLoggedOnce(errors);
}

TEST(IOConfigCommands, ContainerTextParser) {
  {
    LogCapture log(0);
    // A text for another group is declined with null and no log line, so that group's own parser
    // can still take it.
    EXPECT_FALSE(IOConfigCommand::Parse(L"VelmoraCommands --group=3 --type=0"));
    EXPECT_TRUE(log.Messages().empty());
  }
  // Type 256 acts as type 0.
  EXPECT_TRUE(As<IOConfigInputReadRequest>(
      VelmoraCommands(L"VelmoraCommands --group=5 --type=256 --command=\"--modeID=5 --ioID=3\"")));
  // The inner text has no class name; the container's type and response flag together with the
  // mode decide that this is an input read response.
  EXPECT_TRUE(As<IOConfigInputReadResponse>(VelmoraCommands(
      L"VelmoraCommands --group=5 --type=0 --response=true --command=\"--modeID=5\"")));
  EXPECT_TRUE(
      As<IOCommandUnsupportedResponse>(VelmoraCommands(L"VelmoraCommands --group=5 --type=255")));

  // In the first row the command text names a class but has no mode. The name doesn't count, so
  // the missing mode is read as 0 and rejected. For type 1 the modeID key holds the common ID, and
  // the log line gets the command text appended directly, without a space in between. Types other
  // than 0, 1 and 255 match no form.
  const UnknownTextRow rows[] = {
      {L"VelmoraCommands --group=5 --type=0 --command=\"IOConfigInputReadRequest\"",
       "IO specific command, unsupported modeID= 0"},
      {L"VelmoraCommands --group=5 --type=0 --command=\"--modeID=3\"",
       "IO specific command (IO_MODE_TRIGGER_INPUT), unsupported messageID= 0"},
      {L"VelmoraCommands --group=5 --type=1 --command=\"--modeID=0 --messageID=3\"",
       "IO common command (IO_COMMON_MODE_SYNC), unsupported messageID= 3"
       "commandStr=--modeID=0 --messageID=3"},
      {L"VelmoraCommands --group=5 --type=1 --command=\"--modeID=2\"",
       "IO common command, unsupported commonID= 2commandStr=--modeID=2"},
      {L"VelmoraCommands --group=5 --type=7", "Unknown IO type (no specific, common or error)"},
  };
  ExpectUnknownTexts(rows);

  // A rejected container text is logged and thrown with the group's prefix.
  LogCapture log(0);
  try {
    IOConfigCommand::Parse(L"VelmoraCommands --group=five");
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("IOConfigCommand::Parse exception: ", 0), 0u);
  }
  // Exactly one entry: the error must not be logged a second time on its way to the caller.
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0].rfind("IOConfigCommand::Parse exception: ", 0), 0u);
}

// The common form has no message class; its identity still reads and writes.
struct CommonProbe final : IOConfigCommonCommand {
  // The constructors only forward to the base class, so what the tests see through the probe is
  // the base's own reading and writing.
  CommonProbe(const uint8_t* data, uint32_t length) : IOConfigCommonCommand(data, length) {}
  explicit CommonProbe(const std::wstring& text) : IOConfigCommonCommand(text) {}
  bool IsResponse() const override { return false; }
  using IOConfigCommonCommand::Encode;
  using IOConfigCommonCommand::GetOptionDescription;
  using IOConfigCommonCommand::ToString;
};

TEST(IOConfigCommands, CommonIdentity) {
  // The third byte is surplus: the common identity takes two bytes, so 55 is neither read nor
  // written back. 83 without its top bit is common ID 3, and writing puts the bit back.
  const std::vector<uint8_t> bytes = Hex("83 09 55");
  const CommonProbe probe(bytes.data(), 3);
  EXPECT_EQ(static_cast<uint32_t>(probe.commonID), 3u);
  EXPECT_EQ(static_cast<uint32_t>(probe.messageID), 9u);
  EXPECT_EQ(probe.GetType(), 1);
  EXPECT_EQ(ToHex(probe.Encoded()), "83 09");
  // The text begins with a space because no message name stands in front of the options. The
  // common ID is printed under the key modeID.
  EXPECT_EQ(probe.ToString(), L" --modeID=3 --messageID=9");
  const CommonProbe fromText(L"--modeID=5 --messageID=2");
  // From text, 5 is the plain common ID; the encoder adds the top bit and writes 85.
  EXPECT_EQ(ToHex(fromText.Encoded()), "85 02");
  try {
    // One byte holds the common ID but not the message number, so construction has to fail before
    // the second byte is read.
    CommonProbe(bytes.data(), 1);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "IOConfigCommonCommand, unexpected size=1, required size=2");
  }
  // The second argument turns off matching by abbreviated key, so only the full name counts; a
  // missing key gives null.
  EXPECT_TRUE(CommonProbe::GetOptionDescription().find_nothrow("modeID", false));
  EXPECT_FALSE(CommonProbe::GetOptionDescription().find_nothrow("ioID", false));
}

TEST(IOConfigCommands, OptionSetsHoldTheIdentity) {
  const po::options_description d = IOConfigInputReadResponse::GetOptionDescription();
  // The response's set has to include the inherited identity keys beside its own state and error,
  // or its own text could not be parsed again.
  for (const char* key : {"modeID", "messageID", "ioID", "state", "error"}) {
    EXPECT_TRUE(d.find_nothrow(key, false)) << key;
  }
  EXPECT_TRUE(IOCommandUnsupportedResponse::GetOptionDescription().find_nothrow("modeID", false));
  // The port is an option of the inner command text, not of the container text, so it must not
  // show up at this level.
  EXPECT_FALSE(IOConfigCommand::GetOptionDescription().find_nothrow("ioID", false));
}

}  // namespace io_config_commands_test
}  // namespace velmora::test
