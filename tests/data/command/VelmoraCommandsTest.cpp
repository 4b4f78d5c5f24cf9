#include "data/VelmoraCommands.h"

#include <gtest/gtest.h>

#include <sstream>

#include "data/command/FlashCommands.h"
#include "data/command/ServiceCommands.h"
#include "support/CommandFrames.h"
#include "support/CommandTables.h"
#include "support/LogCapture.h"
#include "support/Mutation.h"

namespace velmora::test {
namespace velmora_commands_test {

// A message with a payload of a chosen size, for the container's framing.
struct SizedCommand final : VelmoraCommand {
  // Nothing is checked here, so a test can pair any group, type and size, including ones no real
  // message has.
  SizedCommand(VelmoraCommandGroups g, uint8_t t, bool r, size_t n)
      : group(g), type(t), response(r), size(n) {}
  VelmoraCommandGroups GetGroup() const override { return group; }
  uint8_t GetType() const override { return type; }
  bool IsResponse() const override { return response; }
  std::wstring ToString() const override { return L"SizedCommand"; }
  void Encode(ByteWriter& out) const override {
    // Bytes count up from 1, so a lost or shifted byte shows up in the frame; past 255 the cast
    // wraps to 0.
    for (size_t i = 0; i < size; ++i) out.U8(static_cast<uint8_t>(i + 1));
  }
  VelmoraCommandGroups group;
  uint8_t type;
  bool response;
  size_t size;
};

// The second byte is 0xC0 plus the group, plus 0x20 for a response, so a group 6 response gives
// E6. Groups 5 and 6 have a two-byte header without the type: 4 payload bytes make a frame of 6,
// whereas 2 bytes in group 1 make 5.
TEST(VelmoraCommands, FramingByGroup) {
  struct Row {
    VelmoraCommandGroups group;
    uint8_t type;
    bool response;
    size_t payload;
    std::string frame;
  };
  const Row rows[] = {
      {VelmoraCommandGroups::Service, 8, false, 2, "05 C1 08 01 02"},
      {VelmoraCommandGroups::Service, 8, true, 2, "05 E1 08 01 02"},
      {VelmoraCommandGroups::IOConfig, 0, false, 4, "06 C5 01 02 03 04"},
      {VelmoraCommandGroups::Scheduler, 0, true, 1, "03 E6 01"},
  };
  for (const Row& r : rows) {
    const auto cmd = std::make_shared<SizedCommand>(r.group, r.type, r.response, r.payload);
    EXPECT_EQ(ToHex(Frame(cmd)), r.frame);
    // The encoded size covers the whole frame, header included, not just the payload.
    EXPECT_EQ(VelmoraCommands(cmd).GetEncodedSize(), Hex(r.frame).size());
  }
}

// The length field is a single byte, so a total of 3 + 297 = 300 cannot be stored and 0 is sent in
// its place.
TEST(VelmoraCommands, LongMessagesCarryLengthZeroAndOversizeIsRefused) {
  auto cmd300 = std::make_shared<SizedCommand>(VelmoraCommandGroups::Flash, 13, false, 297);
  const std::vector<uint8_t> frame = Frame(cmd300);
  ASSERT_EQ(frame.size(), 300u);
  EXPECT_EQ(frame[0], 0);

  // The largest message that fits the connection's buffer passes...
  auto fits = std::make_shared<SizedCommand>(VelmoraCommandGroups::Flash, 13, false, 2045);
  EXPECT_EQ(Frame(fits).size(), 2048u);
  // ...one byte more is refused without writing anything.
  LogCapture log(0);
  auto tooLong = std::make_shared<SizedCommand>(VelmoraCommandGroups::Flash, 13, false, 2046);
  // GetBytes receives no buffer size, so the limit has to be enforced before the first write. The
  // 0xAA fill would reveal even a header byte written ahead of the check.
  std::vector<uint8_t> buffer(2048, 0xAA);
  EXPECT_EQ(VelmoraCommands(tooLong).GetBytes(buffer.data()), 0u);
  EXPECT_EQ(buffer, std::vector<uint8_t>(2048, 0xAA));
  EXPECT_TRUE(log.Contains("command too long=2049"));
}

// 2033 data bytes and 3 header bytes make 2036, too many for the length byte, so reading back
// depends on the size passed to the constructor.
TEST(VelmoraCommands, FlashWriteOfAFullBlockFits) {
  auto write = std::make_shared<FlashWriteRequest>();
  write->data.assign(2033, 0x5A);
  const std::vector<uint8_t> frame = Frame(write);
  ASSERT_EQ(frame.size(), 2036u);
  const VelmoraCommands back(frame.data(), static_cast<uint32_t>(frame.size()));
  ASSERT_TRUE(As<FlashWriteRequest>(back));
  EXPECT_EQ(As<FlashWriteRequest>(back)->data, write->data);
}

// 255 stands for "no group" and "no type" when there is no command. GetBytes reports 0 and leaves
// the buffer alone, so a caller can take 0 as nothing to send.
TEST(VelmoraCommands, EmptyContainer) {
  const VelmoraCommands c;
  uint8_t buffer[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  EXPECT_EQ(c.GetBytes(buffer), 0u);
  EXPECT_EQ(buffer[0], 0xAA);
  EXPECT_EQ(c.GetGroup(), VelmoraCommandGroups::None);
  EXPECT_EQ(c.GetType(), 255u);
  EXPECT_FALSE(c.GetIsResponse());
  EXPECT_EQ(c.ToString(),
            L"VelmoraCommands --group=255 --type=255 --response=false --command=\"\"");
}

TEST(VelmoraCommands, ShortAndMismatchedFrames) {
  {
    LogCapture log(0);
    // The inner catch checks the message and rethrows, so that EXPECT_THROW can still check the
    // type. Without the rethrow the outer check would fail.
    EXPECT_THROW(
        {
          try {
            ParseFrame("02 C1");
          } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "VelmoraCommands: packet too short");
            throw;
          }
        },
        std::runtime_error);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"packet too short=2, skipping"});
  }
  {
    LogCapture log(-1);
    const std::vector<uint8_t> frame = Hex("05 C1 07 01");
    // The length byte claims 5 but 4 bytes are passed. The passed size decides: the command is
    // still parsed and the difference is only logged.
    const VelmoraCommands c(frame.data(), 4);
    EXPECT_TRUE(As<ServiceRadioRequest>(c));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"size mismatch: qdpLength=5, packetSize=4"});
  }
  {
    LogCapture log(-1);
    // A length of 0 marks a long message, so it is not compared with the packet size even when the
    // packet is short.
    EXPECT_TRUE(As<ServiceGetRTCRequest>(ParseFrame("00 C1 02")));
    EXPECT_TRUE(log.Messages().empty());
  }
}

// None of these frames throws; each gives an empty container and exactly one log line, whose
// function name shows whether the container or a group parser turned it down.
TEST(VelmoraCommands, UnknownGroupsAndTypes) {
  struct Row {
    std::string frame;
    std::string line;
    std::string function;
  };
  // The group is the low 5 bits of the second byte, so DF means group 31. Types are tried just
  // outside both ends of the known range: 0 and 0x10 = 16 for service, 0 and 0x0E = 14 for flash.
  const Row rows[] = {
      {"03 C0 01", "unknown command group=0", "velmora::VelmoraCommands::VelmoraCommands"},
      {"03 C7 01", "unknown command group=7", "velmora::VelmoraCommands::VelmoraCommands"},
      {"03 DF 01", "unknown command group=31", "velmora::VelmoraCommands::VelmoraCommands"},
      {"03 C1 00", "unknown service command, type=0", "velmora::ServiceCommand::Parse"},
      {"03 E1 10", "unknown service command, type=16", "velmora::ServiceCommand::Parse"},
      {"03 C2 0E", "unknown flash command, type=14", "velmora::FlashCommand::Parse"},
      {"03 C2 00", "unknown flash command, type=0", "velmora::FlashCommand::Parse"},
      // Groups 5 and 6 have no type byte: their own identity decides.
      {"06 C5 00 02 00 00", "IO specific command, unsupported modeID= 2",
       "velmora::IOConfigCommand::Parse"},
      {"05 E5 81 00 00", "IO common command, unsupported commonID= 1",
       "velmora::IOConfigCommand::Parse"},
      {"03 C6 85", "SchedulerCommand type unknown, SchedulerCommands= 2",
       "velmora::SchedulerCommand::Parse"},
      {"03 E6 46", "SchedulerChannelActionCommand type unknown, schedulerChannelActionType= 6",
       "velmora::SchedulerCommand::Parse"},
  };
  for (const Row& r : rows) {
    LogCapture log(0);
    const VelmoraCommands c = ParseFrame(r.frame);
    EXPECT_FALSE(c.GetCommand()) << r.frame;
    // Stops the test on a wrong count, since the next line reads the first log entry.
    ASSERT_EQ(log.Messages(), std::vector<std::string>{r.line}) << r.frame;
    EXPECT_NE(log.Lines()[0].text.find(r.function + ": "), std::string::npos) << r.frame;
  }
}

// The container throws on two bytes before a group parser runs, so this guard is reachable only by
// a direct call. The parsers then return null without logging.
TEST(VelmoraCommands, GroupParsersFromBytesDirectly) {
  LogCapture log(0);
  const std::vector<uint8_t> two = Hex("02 C2");
  EXPECT_FALSE(FlashCommand::Parse(two.data(), 2));
  EXPECT_FALSE(ServiceCommand::Parse(two.data(), 2));
  EXPECT_TRUE(log.Messages().empty());
}

// The nested command is wrapped in double quotes so that its own options reach it as one value
// instead of being read as options of the container.
TEST(VelmoraCommands, TextForm) {
  const VelmoraCommands c(std::make_shared<ServiceRadioRequest>());
  const std::wstring text = c.ToString();
  EXPECT_EQ(text,
            L"VelmoraCommands --group=1 --type=7 --response=false "
            L"--command=\"ServiceRadioRequest --setting=0\"");
  const VelmoraCommands back(text);
  EXPECT_TRUE(As<ServiceRadioRequest>(back));

  // Without --group the value stays 255, so a text that gives only a type ends as an unknown group
  // rather than as an exception.
  LogCapture log(0);
  EXPECT_FALSE(VelmoraCommands(L"VelmoraCommands --group=9").GetCommand());
  EXPECT_FALSE(VelmoraCommands(L"VelmoraCommands --type=1").GetCommand());
  EXPECT_EQ(log.Messages(),
            (std::vector<std::string>{"unknown command group=9", "unknown command group=255"}));
}

// Together, the equal count and the lookup by name prove that the set holds these four options and
// no others.
TEST(VelmoraCommands, OptionSetTexts) {
  const auto desc = VelmoraCommands::GetOptionDescription();
  const std::pair<const char*, const char*> help[] = {
      {"group",
       "The command group (Service=1, Flash=2, Logging=3, RemoteIO=4, IOCOnfig=5, Scheduler=6)"},
      {"type", "The command type, depends on 'group'"},
      {"response", "Command is a request or response"},
      {"command", "The command description, surround its options with \"quotes\""},
  };
  ASSERT_EQ(desc.options().size(), std::size(help));
  for (const auto& [key, text] : help) {
    // Passing false asks for the full name, so an abbreviation does not match; a missing option
    // gives null, which the next line stops on before it is dereferenced.
    const auto* option = desc.find_nothrow(key, false);
    ASSERT_NE(option, nullptr) << key;
    EXPECT_EQ(option->description(), text) << key;
  }
  std::ostringstream shown;
  shown << desc;
  EXPECT_EQ(shown.str().rfind("Allowed VelmoraCommands options:\n", 0), 0u) << shown.str();
}

// An error from the nested command keeps its own prefix behind the container's, so the message
// reads from the outside in. The third text shows that a number outside its range is refused, not
// cut.
TEST(VelmoraCommands, TextErrorsArePrefixed) {
  const std::wstring texts[] = {
      L"VelmoraCommands --group=abc",
      L"VelmoraCommands --group=1 --type=6 --command=\"ServiceSendEventRequest --sampler=x\"",
      L"VelmoraCommands --group=2 --type=1 --response=true --command=\"--state=5\"",
      L"VelmoraCommands --group=2 --type=9 --command=\"FlashReadRequest\"",
  };
  // Paired with the texts by index, so both arrays must keep the same order and length. Entries
  // that end after the prefix leave the rest of the message open.
  const std::string reasons[] = {
      "VelmoraCommands exception: ",
      "VelmoraCommands exception: ServiceSendEventRequest exception: ",
      "VelmoraCommands exception: number=5 out of range[0,4]",
      "VelmoraCommands exception: ",
  };
  for (size_t i = 0; i < std::size(texts); ++i) {
    LogCapture log(0);
    try {
      VelmoraCommands c(texts[i]);
      ADD_FAILURE() << "no error for row " << i;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind(reasons[i], 0), 0u) << e.what();
    }
  }
}

// Frames of every kind built by the parsers, fed mutated and cut short.
TEST(VelmoraCommands, MutatedFramesNeverReadOutside) {
  for (const char* hex : kCommandFrames) {
    const MutationStats stats = MutateAndParse(Hex(hex), [](const uint8_t* data, size_t n) {
      const VelmoraCommands c(data, static_cast<uint32_t>(n));
      // An unknown group or type is a legal outcome for a changed frame and leaves no command to
      // write.
      if (c.GetCommand()) {
        // Sized to the largest message because GetBytes cannot be told how much room there is.
        std::vector<uint8_t> out(VelmoraCommands::kMaxMessageSize);
        const uint32_t written = c.GetBytes(out.data());
        // A changed frame may be rewritten at another length than it was read, so the size is
        // compared with the container's own figure, not with n.
        EXPECT_EQ(written, c.GetEncodedSize());
        (void)c.ToString();
      }
    });
    // Guards against a run in which each input was refused and the checks above proved nothing.
    EXPECT_GT(stats.accepted, 0u) << hex;
  }
}

}  // namespace velmora_commands_test
}  // namespace velmora::test
