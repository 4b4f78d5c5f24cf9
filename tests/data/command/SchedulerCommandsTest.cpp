/*
 * Checks the scheduler group's messages and the two records nested in them, TimedEvent with its
 * fixed size and ChannelAction with its own length field. The first payload byte is an identifier
 * whose top two bits choose between timed events and channel actions and whose low six bits are
 * the subtype. The tests follow that byte through the group's dispatch into the message classes,
 * then compare text, rewritten bytes, log lines and exceptions. The event and record constants
 * below serve as shared samples, so changing a byte in one means changing its text and the frame
 * lengths built on it.
 */
#include "data/command/SchedulerCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

#include "support/CommandTables.h"
#include "support/LogCapture.h"
#include "support/LogSites.h"
#include "support/Mutation.h"

namespace velmora::test {
namespace scheduler_commands_test {

// 1600000000 = 5F5E1000, 1600000060 = 5F5E103C.
const char* kEvent = "03 02 5F 5E 10 00 5F 5E 10 3C 07";
// The 11 bytes of the sample are the recurrence, the interval, two big-endian timestamps of four
// bytes each and the event channel.
const wchar_t* kEventText =
    L"TimedEvent --intervalRecurrence=3 --interval=2 --firstEventTimestamp=1600000000 "
    L"--lastEventTimestamp=1600000060 --eventChannel=7";
// The record opens with its own length, 00 0F = 15, which counts the length field too. Then come
// the channel 02, the preserve flag 01, four bytes of time offset, the address 0x1234 = 4660, the
// name 41 42 closed by a zero byte, and the action in whatever remains of the 15 bytes.
const char* kRecord = "00 0F 02 01 00 00 00 05 12 34 41 42 00 01 02";
const wchar_t* kRecordText =
    L"ChannelAction --preserveAction=true --channelNumber=2 --timeOffset=5 --address=4660 "
    L"--name='AB' --action='[0,2) 0102'";

// The single space between parts matters because the result is also compared as a string with the
// output of ToHex.
std::string Cat(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : " ") + p;
  return out;
}
// No separator is added here: the parts bring their own quotes and blanks, and an extra one would
// break the comparison with ToString.
std::wstring WCat(std::initializer_list<std::wstring> parts) {
  std::wstring out;
  for (const std::wstring& p : parts) out += p;
  return out;
}

// As in the logging table, an empty third column means that the frame is written back unchanged.
// Rows that differ show what reading forgives: bytes after the last whole event are dropped, a
// surplus byte after a request is ignored, and a next-event response with 10 data bytes counts as
// having no item and is rewritten without them.
TEST(SchedulerCommands, FramesTextsAndRewrites) {
  const FrameRow rows[] = {
      // Timed events (type 0).
      {Cat({"0E C6 00", kEvent}),
       WCat({L"SchedulerTimedEventAddItemRequest --subtype=0 --timedEvent=\"", kEventText, L"\""}),
       ""},
      {"04 E6 00 00", L"SchedulerTimedEventAddItemResponse --subtype=0 --result=true", ""},
      {"04 E6 00 01", L"SchedulerTimedEventAddItemResponse --subtype=0 --result=false",
       "04 E6 00 FF"},
      {"03 C6 01", L"SchedulerTimedEventGetAllRequest --subtype=1", ""},
      {"04 E6 01 07", L"SchedulerTimedEventGetAllResponse --subtype=1 --batchNumber=7", ""},
      {Cat({"1B E6 01 02", kEvent, kEvent, "AA BB"}),
       WCat({L"SchedulerTimedEventGetAllResponse --subtype=1 --batchNumber=2 --timedEvent=\"",
             kEventText, L"\" --timedEvent=\"", kEventText, L"\""}),
       Cat({"1A E6 01 02", kEvent, kEvent})},
      {"03 C6 02", L"SchedulerTimedEventGetLastRequest --subtype=2", ""},
      {Cat({"0E E6 02", kEvent}),
       WCat({L"SchedulerTimedEventGetLastResponse --subtype=2 --hasItem=true --timedEvent=\"",
             kEventText, L"\""}),
       ""},
      {"0D E6 03 01 02 03 04 05 06 07 08 09 0A",
       L"SchedulerTimedEventGetNextResponse --subtype=3 --hasItem=false", "03 E6 03"},
      {"04 C6 03 55", L"SchedulerTimedEventGetNextRequest --subtype=3", "03 C6 03"},
      {"03 C6 04", L"SchedulerTimedEventClearRequest --subtype=4", ""},
      {"04 E6 04 FF", L"SchedulerTimedEventClearResponse --subtype=4 --result=false", ""},
      // Channel actions (type 1).
      {Cat({"12 C6 40", kRecord}),
       WCat({L"SchedulerActionAddChannelRequest --subtype=0 --channelAction=\"", kRecordText,
             L"\""}),
       ""},
      {"04 E6 40 00", L"SchedulerActionAddChannelResponse --subtype=0 --result=true", ""},
      {"04 E6 40 05", L"SchedulerActionAddChannelResponse --subtype=0 --result=false",
       "04 E6 40 FF"},
      {"04 C6 41 03", L"SchedulerActionGetChannelRequest --subtype=1 --channelNumber=3", ""},
      {"04 E6 41 07", L"SchedulerActionGetChannelResponse --subtype=1 --batchNumber=7", ""},
      {"03 C6 42", L"SchedulerActionGetActiveChannelRequest --subtype=2", ""},
      {"04 E6 42 09",
       L"SchedulerActionGetActiveChannelResponse --subtype=2 --batchNumber=9 --channelData='[0,0) "
       L"'",
       ""},
      {"05 C6 43 09 00", L"SchedulerActionDeleteChannelRequest --subtype=3 --channelNumber=9",
       "04 C6 43 09"},
      {"04 E6 43 00", L"SchedulerActionDeleteChannelResponse --subtype=3 --result=true", ""},
      {"03 C6 44", L"SchedulerActionGetChannelListRequest --subtype=4", ""},
      {"03 E6 44", L"SchedulerActionGetChannelListResponse --subtype=4", ""},
      {"05 E6 44 01 05",
       L"SchedulerActionGetChannelListResponse --subtype=4 --channelNumber=1 --channelNumber=5",
       ""},
      {"03 C6 45", L"SchedulerActionClearRequest --subtype=5", ""},
      {"04 E6 45 00", L"SchedulerActionClearResponse --subtype=5 --result=true", ""},
  };
  LogCapture quiet(-2);
  ExpectFrameRows(rows, VelmoraCommandGroups::Scheduler,
                  [](const FrameRow& row, const VelmoraCommands& c) {
                    // The container's type is only the top two bits of the identifier: 0x43 >> 6 =
                    // 1, while the subtype 3 stays with the message.
                    EXPECT_EQ(c.GetType(), static_cast<uint32_t>(Hex(row.frame)[2] >> 6));
                  });
}

TEST(SchedulerCommands, DefaultRequests) {
  struct Row {
    std::shared_ptr<VelmoraCommand> request;
    std::string payload;
  };
  // The payload of a scheduler message includes the identifier, so a request without data still
  // encodes to one byte. The default channel action is 11 bytes long (00 0B): 10 fixed bytes, with
  // FF F8 as the address, and the zero that closes an empty name.
  const Row rows[] = {
      {std::make_shared<SchedulerTimedEventAddItemRequest>(),
       "00 00 00 00 00 00 00 00 00 00 00 00"},
      {std::make_shared<SchedulerTimedEventGetAllRequest>(), "01"},
      {std::make_shared<SchedulerTimedEventGetLastRequest>(), "02"},
      {std::make_shared<SchedulerTimedEventGetNextRequest>(), "03"},
      {std::make_shared<SchedulerTimedEventClearRequest>(), "04"},
      {std::make_shared<SchedulerActionAddChannelRequest>(), "40 00 0B 00 00 00 00 00 00 FF F8 00"},
      {std::make_shared<SchedulerActionGetChannelRequest>(), "41 00"},
      {std::make_shared<SchedulerActionGetActiveChannelRequest>(), "42"},
      {std::make_shared<SchedulerActionDeleteChannelRequest>(), "43 00"},
      {std::make_shared<SchedulerActionGetChannelListRequest>(), "44"},
      {std::make_shared<SchedulerActionClearRequest>(), "45"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ToHex(r.request->Encoded()), r.payload);
    EXPECT_FALSE(r.request->IsResponse());
    EXPECT_EQ(r.request->GetGroup(), VelmoraCommandGroups::Scheduler);
  }
  EXPECT_EQ(SchedulerTimedEventAddItemRequest().ToString(),
            WCat({L"SchedulerTimedEventAddItemRequest --subtype=0 --timedEvent=\"",
                  L"TimedEvent --intervalRecurrence=0 --interval=0 --firstEventTimestamp=0 "
                  L"--lastEventTimestamp=0 --eventChannel=0",
                  L"\""}));
  // Framing adds the length and the group byte in front: the 12-byte payload gives 2 + 12 = 14, or
  // 0E.
  EXPECT_EQ(ToHex(Frame(std::make_shared<SchedulerTimedEventAddItemRequest>())),
            "0E C6 00 00 00 00 00 00 00 00 00 00 00 00");
  EXPECT_EQ(ToHex(Frame(std::make_shared<SchedulerActionAddChannelRequest>())),
            "0E C6 40 00 0B 00 00 00 00 00 00 FF F8 00");
  EXPECT_EQ(SchedulerActionGetChannelRequest().ToString(),
            L"SchedulerActionGetChannelRequest --subtype=1 --channelNumber=0");
}

// These follow what nodes send and are kept as they are.
TEST(SchedulerCommands, ResultByteIsInverted) {
  struct Row {
    const char* payload;
    bool result;
    const char* written;
  };
  // A zero byte is success and the other values tried here are failure, but a failure is rewritten
  // as FF whatever value was read, so 01 doesn't survive a round trip. Bytes after the result are
  // ignored.
  const Row rows[] = {
      {"00 00", true, "00 00"},
      {"00 01", false, "00 FF"},
      {"00 FF", false, "00 FF"},
      {"00 00 01", true, "00 00"},
  };
  for (const Row& r : rows) {
    const auto add = FromPayload<SchedulerTimedEventAddItemResponse>(r.payload);
    EXPECT_EQ(add.result, r.result) << r.payload;
    EXPECT_EQ(ToHex(add.Encoded()), r.written);
  }
  // The text carries the sense of success; the byte is its opposite.
  EXPECT_EQ(ToHex(SchedulerActionClearResponse(L"--subtype=5 --result=true").Encoded()), "45 00");
  // A text that leaves out --result means failure, hence FF.
  EXPECT_EQ(ToHex(SchedulerActionDeleteChannelResponse(L"--subtype=3").Encoded()), "43 FF");
  // The 0xAA filling makes writes visible: out[1] must turn to 00, and out[2] must stay untouched
  // because the message is two bytes long.
  uint8_t out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  EXPECT_EQ(SchedulerTimedEventClearResponse(L"--subtype=4 --result=true").GetBytes(out), 2u);
  EXPECT_EQ(out[1], 0x00);
  EXPECT_EQ(out[2], 0xAA);
}

TEST(SchedulerCommands, BatchResponsesReadWithoutTheBatchByteTheyWrite) {
  // A lone byte after the identifier is taken as the batch number, as in the frame 04 E6 42 09.
  // With more bytes all of them are data and the batch number stays 0. Writing puts the batch
  // number in regardless, so reading and writing are not mirror images.
  const auto active = FromPayload<SchedulerActionGetActiveChannelResponse>("42 01 02 03");
  EXPECT_EQ(active.batchNumber, 0);
  EXPECT_EQ(active.channelData, Hex("01 02 03"));
  EXPECT_EQ(ToHex(active.Encoded()), "42 00 01 02 03");
  EXPECT_EQ(active.ToString(),
            L"SchedulerActionGetActiveChannelResponse --subtype=2 --batchNumber=0 "
            L"--channelData='[0,3) 010203'");
  // Read back, the written batch byte becomes the first data byte.
  const std::vector<uint8_t> written = active.Encoded();
  const SchedulerActionGetActiveChannelResponse again(written.data(),
                                                      static_cast<uint32_t>(written.size()));
  EXPECT_EQ(again.channelData, Hex("00 01 02 03"));

  // The trailing EE is too short to start another record and is dropped without an error.
  const auto channel = FromPayload<SchedulerActionGetChannelResponse>(Cat({"41", kRecord, "EE"}));
  EXPECT_EQ(channel.batchNumber, 0);
  ASSERT_EQ(channel.channelActions.size(), 1u);
  EXPECT_EQ(channel.channelActions[0].ToString(), kRecordText);
  EXPECT_EQ(ToHex(channel.Encoded()), Cat({"41 00", kRecord}));
  // Read back, the batch byte is taken as the first byte of the record's length.
  const std::vector<uint8_t> bytes = channel.Encoded();
  // The written payload is 41 00 00 0F and so on, so the length is read from 00 00 and gives 0,
  // which no record can have.
  EXPECT_THROW(SchedulerActionGetChannelResponse(bytes.data(), static_cast<uint32_t>(bytes.size())),
               std::runtime_error);

  const auto two = FromPayload<SchedulerActionGetChannelResponse>("41 07");
  EXPECT_EQ(two.batchNumber, 7);
  EXPECT_TRUE(two.channelActions.empty());

  // A missing --batchNumber gives 255 when the message comes from text, not the 0 used for a
  // payload. The second action is only the class name, so it takes the defaults and adds the 11
  // bytes of an empty record.
  const SchedulerActionGetChannelResponse fromText(WCat(
      {L"--subtype=1 --channelAction=\"", kRecordText, L"\" --channelAction=\"ChannelAction\""}));
  EXPECT_EQ(fromText.batchNumber, 255);
  ASSERT_EQ(fromText.channelActions.size(), 2u);
  EXPECT_EQ(ToHex(fromText.Encoded()), Cat({"41 FF", kRecord, "00 0B 00 00 00 00 00 00 FF F8 00"}));
  EXPECT_EQ(SchedulerActionGetActiveChannelResponse(L"--subtype=2").batchNumber, 255);
}

// Both batch responses stand on one template: an empty batch, whole records
// and a batch cut short inside a record, read from the payload, written back
// and rebuilt from their own text.
TEST(SchedulerCommands, BatchResponsesReadWriteAndRebuildFromText) {
  using All = SchedulerTimedEventGetAllResponse;
  using Channel = SchedulerActionGetChannelResponse;
  struct Row {
    const char* what;
    // Plain function pointers to instances of the shared templates let one table drive both
    // response classes through the common command type.
    CommandPtr (*fromBytes)(const uint8_t*, uint32_t);
    CommandPtr (*fromText)(const std::wstring&);
    std::string payload;
    std::wstring text;    // empty: the payload is refused, with `written` as the error
    std::string written;  // the payload the message writes
  };
  // The text stops after the first event so that the two-event row can append to it. It is also
  // the full expected text of the row whose second event is cut short.
  const std::wstring oneEvent =
      WCat({L"SchedulerTimedEventGetAllResponse --subtype=1 --batchNumber=2 --timedEvent=\"",
            kEventText, L"\""});
  // The two record kinds treat a cut differently. An event has a fixed size, so a remainder of 10
  // bytes is ignored and the first event is kept. A channel action announces its length, so 00 0F
  // with only 4 bytes present is a contradiction and the entire response is refused.
  const Row rows[] = {
      {"empty event batch", &MakeFromBytes<All>, &MakeFromText<All>, "01 07",
       L"SchedulerTimedEventGetAllResponse --subtype=1 --batchNumber=7", "01 07"},
      {"two events", &MakeFromBytes<All>, &MakeFromText<All>, Cat({"01 02", kEvent, kEvent}),
       WCat({oneEvent, L" --timedEvent=\"", kEventText, L"\""}), Cat({"01 02", kEvent, kEvent})},
      {"event cut short", &MakeFromBytes<All>, &MakeFromText<All>,
       Cat({"01 02", kEvent, "03 02 5F 5E 10 00 5F 5E 10 3C"}), oneEvent, Cat({"01 02", kEvent})},
      {"empty channel batch", &MakeFromBytes<Channel>, &MakeFromText<Channel>, "41 07",
       L"SchedulerActionGetChannelResponse --subtype=1 --batchNumber=7", "41 07"},
      {"one channel action", &MakeFromBytes<Channel>, &MakeFromText<Channel>, Cat({"41", kRecord}),
       WCat({L"SchedulerActionGetChannelResponse --subtype=1 --batchNumber=0 --channelAction=\"",
             kRecordText, L"\""}),
       Cat({"41 00", kRecord})},
      {"channel action cut short", &MakeFromBytes<Channel>, &MakeFromText<Channel>,
       "41 00 0F 02 01", L"", "ChannelAction, unexpected size=4, required size=15"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::vector<uint8_t> payload = Hex(r.payload);
    const auto size = static_cast<uint32_t>(payload.size());
    if (r.text.empty()) {
      // The exception is caught by hand so that its message can be compared; ADD_FAILURE covers
      // the case where nothing is thrown.
      try {
        r.fromBytes(payload.data(), size);
        ADD_FAILURE();
      } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), r.written);
      }
      continue;
    }
    const CommandPtr read = r.fromBytes(payload.data(), size);
    EXPECT_EQ(read->ToString(), r.text);
    EXPECT_EQ(ToHex(read->Encoded()), r.written);
    // Building from the text alone must give the same bytes again, which proves that the text
    // carries all that the message writes.
    const CommandPtr rebuilt = r.fromText(r.text);
    EXPECT_EQ(rebuilt->ToString(), r.text);
    EXPECT_EQ(ToHex(rebuilt->Encoded()), r.written);
  }
}

TEST(SchedulerCommands, TimedEventResponsesFromText) {
  // Each repeated --timedEvent adds one entry in the order of the text. Options missing from a
  // nested event take their defaults, and the absent batch number gives 255 again.
  const SchedulerTimedEventGetAllResponse all(
      WCat({L"--timedEvent=\"TimedEvent --eventChannel=1\" --timedEvent=\"", kEventText,
            L"\" --timedEvent=\"TimedEvent --eventChannel=3\""}));
  EXPECT_EQ(all.batchNumber, 255);
  ASSERT_EQ(all.timedEvents.size(), 3u);
  EXPECT_EQ(all.timedEvents[0].eventChannel, 1);
  EXPECT_EQ(all.timedEvents[1].firstEventTimestamp, 1600000000u);
  EXPECT_EQ(all.timedEvents[2].eventChannel, 3);

  const SchedulerTimedEventGetNextResponse none(
      L"SchedulerTimedEventGetNextResponse --subtype=3 --hasItem=false");
  EXPECT_FALSE(none.hasItem);
  EXPECT_EQ(ToHex(none.Encoded()), "03");

  // A needed nested record that the text leaves out fails without a log line.
  LogCapture log(-1);
  // Here hasItem=true makes the nested event mandatory, whereas the hasItem=false text above is
  // complete without one.
  EXPECT_THROW(SchedulerTimedEventGetNextResponse(L"--subtype=3 --hasItem=true"),
               std::runtime_error);
  EXPECT_THROW(SchedulerTimedEventAddItemRequest(L"SchedulerTimedEventAddItemRequest"),
               std::runtime_error);
  EXPECT_THROW(SchedulerActionAddChannelRequest(L"--subtype=0"), std::runtime_error);
  EXPECT_TRUE(log.Messages().empty());

  // A payload of 11 bytes holds no whole event.
  const auto short11 =
      FromPayload<SchedulerTimedEventGetLastResponse>("02 01 02 03 04 05 06 07 08 09 0A");
  // The identifier uses one of the 11 bytes, which leaves 10 for an event that needs 11. The
  // message then counts as having no item and is written back as its identifier alone.
  EXPECT_FALSE(short11.hasItem);
  EXPECT_EQ(ToHex(short11.Encoded()), "02");
  EXPECT_TRUE(FromPayload<SchedulerTimedEventGetLastResponse>(Cat({"02", kEvent})).hasItem);
}

TEST(SchedulerCommands, SubtypeAndNumbersFromText) {
  // Without "--subtype" every class writes subtype 0.
  EXPECT_EQ(ToHex(SchedulerActionClearRequest(L"SchedulerActionClearRequest").Encoded()), "40");
  EXPECT_EQ(ToHex(SchedulerTimedEventClearRequest(L"SchedulerTimedEventClearRequest").Encoded()),
            "00");
  // The text keeps the subtype as given, but only its low six bits are written: 65 is 0x41, and
  // 0x41 & 0x3F = 1. The type bits come from the class, so the result is 01 and doesn't turn into
  // the channel action identifier 41.
  const SchedulerTimedEventGetAllRequest wide(L"--subtype=65");
  EXPECT_EQ(wide.subtype, 65);
  EXPECT_EQ(wide.ToString(), L"SchedulerTimedEventGetAllRequest --subtype=65");
  EXPECT_EQ(ToHex(wide.Encoded()), "01");

  EXPECT_EQ(SchedulerActionGetChannelRequest(L"--channelNumber=300").channelNumber, 44);
  EXPECT_EQ(SchedulerActionGetChannelListResponse(L"--channelNumber=300 --channelNumber=2")
                .channelNumbers,
            (std::vector<uint8_t>{44, 2}));

  // The prefix names the class that parses the faulty option, which need not be the message being
  // built: the subtype is reported as SchedulerCommand, the result as BoolValue and an option
  // inside the nested event as TimedEvent.
  const TextErrorRow errors[] = {
      {[] { SchedulerActionGetChannelRequest(L"--channelNumber=x"); },
       "SchedulerActionGetChannelRequest exception: "},
      {[] { SchedulerTimedEventGetAllRequest(L"--subtype=y"); }, "SchedulerCommand exception: "},
      {[] { SchedulerTimedEventGetAllResponse(L"--batchNumber=z"); },
       "SchedulerTimedEventGetAllResponse exception: "},
      {[] { SchedulerActionClearResponse(L"--result=maybe"); }, "BoolValue exception: "},
      {[] { SchedulerTimedEventAddItemRequest(L"--timedEvent=\"--interval=q\""); },
       "TimedEvent exception: "},
  };
  ExpectTextErrorsLoggedOnce(errors);
}

TEST(SchedulerCommands, PayloadErrors) {
  // What a size counts depends on who reports it. The scheduler messages include the identifier,
  // so 03 E6 01 has size 1, while BoolValue and the nested records count only the bytes after it.
  // In the last two rows the record is 11 bytes long: an announced length of 12 goes past the end,
  // and 9 is refused although enough bytes are there, because the fixed part alone takes 10.
  const ErrorRow rows[] = {
      {"03 E6 00", "BoolValue unexpected size=0, required size=1"},
      {"03 E6 40", "BoolValue unexpected size=0, required size=1"},
      {"0D C6 00 00 00 00 00 00 00 00 00 00 00",
       "TimedEvent, unexpected size=10, required size=11"},
      {"03 E6 01", "SchedulerTimedEventGetAllResponse, unexpected size=1, required size=2"},
      {"03 C6 41", "SchedulerActionGetChannelRequest, unexpected size=1, required size=2"},
      {"03 C6 43", "SchedulerActionDeleteChannelRequest, unexpected size=1, required size=2"},
      {"03 E6 41", "SchedulerActionGetChannelResponse, unexpected size=1, required size=2"},
      {"03 E6 42", "SchedulerActionGetActiveChannelResponse, unexpected size=1, required size=2"},
      {"03 C6 40", "ChannelAction, unexpected size=0, required size=2"},
      {"0E C6 40 00 0C 00 00 00 00 00 00 FF F8 00",
       "ChannelAction, unexpected size=11, required size=12"},
      {"0E C6 40 00 09 00 00 00 00 00 00 FF F8 00",
       "ChannelAction, unexpected size=11, required size=9"},
  };
  ExpectFrameErrors(rows);
  try {
    // The empty payload is given to the class directly, since the group's Parse returns nothing
    // for a frame without an identifier and would never reach this check.
    FromPayload<SchedulerTimedEventGetAllRequest>("");
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "SchedulerCommand, unexpected size=0, required size=1");
  }
}

TEST(SchedulerCommands, DispatchAndUnknownIdentifiers) {
  struct Row {
    const char* frame;
    const std::type_info* type;  // null: empty result
    const char* line;            // "" when nothing is logged
  };
  // The identifiers split at bit 6: C1 is type 3 with subtype 1, 85 is type 2 with subtype 5, and
  // 46 is type 1 with subtype 6. An unknown type is reported before the subtype is considered, so
  // the first two of these name the type and the last names the subtype.
  const Row rows[] = {
      {"03 C6 01", &typeid(SchedulerTimedEventGetAllRequest), ""},
      {"04 C6 41 03", &typeid(SchedulerActionGetChannelRequest), ""},
      {"04 C6 C1 03", nullptr, "SchedulerCommand type unknown, SchedulerCommands= 3"},
      {"03 C6 85", nullptr, "SchedulerCommand type unknown, SchedulerCommands= 2"},
      {"03 E6 05", nullptr, "SchedulerTimedEventCommand type unknown, schedulerTimedEventType= 5"},
      {"03 C6 3F", nullptr, "SchedulerTimedEventCommand type unknown, schedulerTimedEventType= 63"},
      {"03 C6 46", nullptr,
       "SchedulerChannelActionCommand type unknown, schedulerChannelActionType= 6"},
  };
  for (const Row& r : rows) {
    LogCapture log(0);
    const CommandPtr c = ParseFrame(r.frame).GetCommand();
    if (r.type) {
      ASSERT_TRUE(c) << r.frame;
      // Applied to a reference to the polymorphic base, typeid gives the class of the object;
      // applied to the pointer it would give the pointer's own type for each row.
      const VelmoraCommand& command = *c;
      EXPECT_EQ(typeid(command), *r.type) << r.frame;
    } else {
      EXPECT_FALSE(c) << r.frame;
    }
    const std::vector<std::string> lines =
        *r.line ? std::vector<std::string>{r.line} : std::vector<std::string>{};
    // This has to be an ASSERT, because the next check reads the first captured line and must not
    // run when there is none.
    ASSERT_EQ(log.Messages(), lines) << r.frame;
    if (*r.line) {
      EXPECT_NE(log.Lines()[0].text.find("velmora::SchedulerCommand::Parse: "), std::string::npos);
    }
  }
  LogCapture log(0);
  // The frame ends before the identifier. That gives an empty result without a log line, unlike an
  // identifier that is present but unknown.
  const std::vector<uint8_t> two = Hex("02 C6");
  EXPECT_FALSE(SchedulerCommand::Parse(two.data(), 2));
  EXPECT_TRUE(log.Messages().empty());
}

TEST(SchedulerCommands, ContainerTextParser) {
  {
    LogCapture log(0);
    EXPECT_FALSE(SchedulerCommand::Parse(L"VelmoraCommands --group=5 --type=0"));
    EXPECT_TRUE(log.Messages().empty());
  }
  // The subtype decides, not the class name.
  EXPECT_TRUE(As<SchedulerTimedEventGetLastRequest>(
      VelmoraCommands(L"VelmoraCommands --group=6 --type=0 "
                      L"--command=\"SchedulerTimedEventGetAllRequest --subtype=2\"")));
  // The nested text has no class name at all: the type (257 acts as 1), the response flag and the
  // subtype are enough to select the class.
  EXPECT_TRUE(As<SchedulerActionClearResponse>(VelmoraCommands(
      L"VelmoraCommands --group=6 --type=257 --response=true --command=\"--subtype=5\"")));

  // Dispatch from text uses the full subtype. 65 would be 1 if cut to six bits and would then name
  // a known request, but it is reported as the unknown subtype 65.
  const UnknownTextRow rows[] = {
      {L"VelmoraCommands --group=6 --type=2 --command=\"--subtype=1\"",
       "SchedulerCommand type unknown, SchedulerCommands= 2"},
      {L"VelmoraCommands --group=6 --type=1 --command=\"--subtype=9\"",
       "SchedulerChannelActionCommand type unknown, schedulerChannelActionType= 9"},
      {L"VelmoraCommands --group=6 --type=0 --command=\"--subtype=65\"",
       "SchedulerTimedEventCommand type unknown, schedulerTimedEventType= 65"},
  };
  ExpectUnknownTexts(rows);

  LogCapture log(0);
  try {
    SchedulerCommand::Parse(L"VelmoraCommands --group=six");
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("SchedulerCommand::Parse exception: ", 0), 0u);
  }
  // The failure is both thrown and logged, and the single entry shows that it isn't logged a
  // second time on the way out.
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_NE(log.Lines()[0].text.find("velmora::SchedulerCommand::Parse: "), std::string::npos);
}

TEST(TimedEvent, BytesAndText) {
  try {
    FromPayload<TimedEvent>("00 00 00 00 00 00 00 00 00 00");
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "TimedEvent, unexpected size=10, required size=11");
  }
  // The recurrence comes from the low half of the first byte, so F3 reads as 3, and the twelfth
  // byte is ignored.
  EXPECT_EQ(FromPayload<TimedEvent>("F3 00 00 00 00 00 00 00 00 00 00 99").intervalRecurrence, 3);

  // From text the recurrence is kept whole, and 19 (0x13) is reduced to 03 only when written. The
  // channel is narrowed at once: 258 - 256 = 2.
  const TimedEvent odd(L"TimedEvent --intervalRecurrence=19 --eventChannel=258");
  EXPECT_EQ(odd.intervalRecurrence, 19);
  EXPECT_EQ(odd.eventChannel, 2);
  EXPECT_NE(odd.ToString().find(L" --intervalRecurrence=19 "), std::wstring::npos);
  uint8_t out[TimedEvent::kSize] = {};
  EXPECT_EQ(odd.GetBytes(out), 11u);
  EXPECT_EQ(out[0], 0x03);

  const TimedEvent event = FromPayload<TimedEvent>(kEvent);
  EXPECT_EQ(event.ToString(), kEventText);
  const TimedEvent back(event.ToString());
  // The buffer is reused safely in one expression: GetBytes fills it while the arguments are
  // evaluated, before the vector copies the range.
  EXPECT_EQ(ToHex(std::vector<uint8_t>(out, out + back.GetBytes(out))), kEvent);
}

TEST(ChannelAction, BytesAndText) {
  const ChannelAction def;
  // GetBytes receives a bare pointer and no size, so the caller must allocate GetEncodedSize bytes
  // first.
  std::vector<uint8_t> out(def.GetEncodedSize());
  EXPECT_EQ(def.GetBytes(out.data()), 11u);
  EXPECT_EQ(ToHex(out), "00 0B 00 00 00 00 00 00 FF F8 00");
  EXPECT_EQ(def.ToString(),
            L"ChannelAction --preserveAction=false --channelNumber=0 --timeOffset=0 "
            L"--address=65528 --name='' --action='[0,0) '");
  EXPECT_EQ(ChannelAction(def.ToString()).ToString(), def.ToString());

  // The record's length field, 15, decides where the action ends, so the extra 77 88 do not become
  // part of it.
  const ChannelAction golden = FromPayload<ChannelAction>(Cat({kRecord, "77 88"}));
  EXPECT_EQ(golden.channelNumber, 2);
  EXPECT_TRUE(golden.preserveAction);
  EXPECT_EQ(golden.timeOffset, 5u);
  EXPECT_EQ(golden.address, 0x1234);
  EXPECT_EQ(golden.name, L"AB");
  EXPECT_EQ(golden.action, Hex("01 02"));
  out.resize(golden.GetEncodedSize());
  EXPECT_EQ(golden.GetBytes(out.data()), 15u);
  EXPECT_EQ(ToHex(out), kRecord);
  EXPECT_EQ(ToHex(ChannelAction(golden.ToString()).Encoded()), kRecord);

  // Ten bytes is the shortest record that is accepted: the fixed part without even the zero after
  // the name. The flag byte FE reads as false although it isn't zero.
  const ChannelAction tight = FromPayload<ChannelAction>("00 0A 01 FE 00 00 00 01 00 02");
  EXPECT_TRUE(tight.name.empty());
  EXPECT_TRUE(tight.action.empty());
  EXPECT_FALSE(tight.preserveAction);
  // No zero byte: everything is the name.
  EXPECT_EQ(FromPayload<ChannelAction>("00 0C 00 00 00 00 00 00 00 00 41 42").name, L"AB");

  EXPECT_EQ(ChannelAction(L"ChannelAction --action='[0,2) 0102'").action, Hex("01 02"));
  EXPECT_EQ(ChannelAction(L"ChannelAction --action=0x0102").action, Hex("01 02"));
  // The address keeps 16 bits, 65537 - 65536 = 1.
  EXPECT_EQ(ChannelAction(L"--address=65537 --channelNumber=257").address, 1);

  try {
    FromPayload<ChannelAction>("00");
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "ChannelAction, unexpected size=1, required size=2");
  }
}

TEST(ChannelAction, NamesReadBackAsWrittenAndByByteValue) {
  // Written as UTF-8, read back as UTF-8.
  ChannelAction accented;
  accented.name = L"Caf\u00E9 \u20AC";
  const std::vector<uint8_t> bytes = accented.Encoded();
  // The length counts encoded bytes, not characters: the six characters take 9 bytes in UTF-8, and
  // 10 + 9 + 1 = 20 = 0x14.
  EXPECT_EQ(ToHex(bytes), "00 14 00 00 00 00 00 00 FF F8 43 61 66 C3 A9 20 E2 82 AC 00");
  EXPECT_EQ(ChannelAction(bytes.data(), static_cast<uint32_t>(bytes.size())).name, accented.name);
  // Bytes that are not UTF-8 (a name stored by other tools) keep their values.
  const ChannelAction latin =
      FromPayload<ChannelAction>("00 0E 00 00 00 00 00 00 FF F8 43 E9 FF 00");
  ASSERT_EQ(latin.name.size(), 3u);
  // The cast makes the comparison independent of whether wchar_t is signed and how wide it is on
  // the platform.
  EXPECT_EQ(static_cast<uint32_t>(latin.name[1]), 0xE9u);
  EXPECT_EQ(static_cast<uint32_t>(latin.name[2]), 0xFFu);
}

TEST(ChannelAction, RecordsTooLongForTheLengthFieldAreRefused) {
  ChannelAction largest;
  // With the 11 bytes of an empty record, zero byte included, the name gets 65535 - 11 - 1 = 65523
  // letters; the last byte is left for the action, so the total is exactly the limit.
  largest.name.assign(ChannelAction::kMaxSize - ChannelAction::kFixedSize - 1, L'a');
  largest.action = {0x01};
  EXPECT_EQ(largest.GetEncodedSize(), 65535u);
  const std::vector<uint8_t> bytes = largest.Encoded();
  ASSERT_EQ(bytes.size(), 65535u);
  EXPECT_EQ(ToHex({bytes[0], bytes[1]}), "FF FF");
  EXPECT_EQ(ChannelAction(bytes.data(), 65535).action, Hex("01"));

  // One byte more (here a two-byte character) would wrap the length to 0.
  ChannelAction tooLong = largest;
  // The number of characters stays the same, but this one takes two bytes in UTF-8, which is why
  // the size has to be computed from the encoded name.
  tooLong.name.back() = L'\u00E9';
  EXPECT_EQ(tooLong.GetEncodedSize(), 65536u);
  // The buffer is larger than the 65536 bytes in question, so the comparison after the refusal can
  // show that the size is checked before the first byte is written.
  std::vector<uint8_t> buffer(70000, 0xAA);
  try {
    tooLong.GetBytes(buffer.data());
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "ChannelAction, record too long=65536, max size=65535");
  }
  EXPECT_EQ(buffer, std::vector<uint8_t>(70000, 0xAA));

  // The container sends nothing for such a message.
  auto add = std::make_shared<SchedulerActionAddChannelRequest>();
  add->channelAction = tooLong;
  {
    LogCapture log(0);
    const VelmoraCommands c(add);
    // The exception doesn't leave the container: both calls return 0, the buffer keeps its
    // filling, and a single log line gives the reason for the two calls together.
    EXPECT_EQ(c.GetBytes(buffer.data()), 0u);
    EXPECT_EQ(c.GetEncodedSize(), 0u);
    EXPECT_EQ(buffer[0], 0xAA);
    EXPECT_EQ(log.Messages(),
              std::vector<std::string>{"command not written: ChannelAction, record too long=65536, "
                                       "max size=65535"});
  }

  // Nor is such a record made from text.
  LogCapture log(-1);
  // 65520 name bytes and 5 action bytes on top of the 11 of an empty record make 65536, one too
  // many.
  const std::wstring text =
      L"ChannelAction --name=" + std::wstring(65520, L'n') + L" --action=0x0102030405";
  try {
    ChannelAction t(text);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "ChannelAction exception: record too long=65536, max size=65535");
  }
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_NE(log.Lines()[0].text.find("velmora::ChannelAction::ChannelAction: "), std::string::npos);
}

TEST(SchedulerRecords, MutatedBytesNeverReadOutside) {
  const MutationStats events = MutateAndParse(Hex(kEvent), [](const uint8_t* d, size_t n) {
    const TimedEvent e(d, static_cast<uint32_t>(n));
    (void)e.ToString();
  });
  // Without an accepted input the lambda would never get past the constructor, and the test would
  // pass without exercising ToString.
  EXPECT_GT(events.accepted, 0u);
  const MutationStats actions =
      MutateAndParse(Hex(Cat({kRecord, "99"})), [](const uint8_t* d, size_t n) {
        const ChannelAction a(d, static_cast<uint32_t>(n));
        // A byte that isn't UTF-8 becomes a character that can take two bytes when written, so a
        // record may grow on rewriting. It must still stay within the limit, or Encoded below
        // would throw.
        EXPECT_LE(a.GetEncodedSize(), ChannelAction::kMaxSize);
        (void)a.Encoded();
        (void)a.ToString();
      });
  EXPECT_GT(actions.accepted, 0u);
  EXPECT_GT(actions.rejected, 0u);
}

}  // namespace scheduler_commands_test
}  // namespace velmora::test
