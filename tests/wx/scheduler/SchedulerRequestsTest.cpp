// The scheduler dialog's requests: each command button's request and page,
// how the parameter fields are read into the timed event and the channel
// action (widths, saturation, times past 2038), and the output's lines of
// what went out and came back.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/Fields.h"
#include "data/command/ServiceCommands.h"
#include "wx/scheduler/SchedulerRequests.h"

namespace velmora::scheduler_requests_test {

// The expectations below compare, search and cut std::string, so the wxString is turned into its
// UTF-8 bytes first.
std::string Text(const wxString& text) { return text.utf8_string(); }

// Rows are matched to the table by position, so a button that is added, removed or moved in the
// table needs the same change here. Each request is made from default fields, which means that
// every button must yield a request even when nothing has been typed.
TEST(SchedulerRequests, EachButtonBuildsItsRequestAndShowsItsPage) {
  const struct {
    int page;
    const char* request;
  } rows[] = {
      {1, "SchedulerTimedEventAddItemRequest"},    {0, "SchedulerTimedEventGetAllRequest"},
      {0, "SchedulerTimedEventGetLastRequest"},    {0, "SchedulerTimedEventGetNextRequest"},
      {0, "SchedulerTimedEventClearRequest"},      {3, "SchedulerActionAddChannelRequest"},
      {4, "SchedulerActionGetChannelRequest"},     {0, "SchedulerActionGetActiveChannelRequest"},
      {4, "SchedulerActionDeleteChannelRequest"},  {0, "SchedulerActionGetChannelListRequest"},
      {0, "SchedulerActionClearRequest"},          {0, "ServiceRebootRequest"},
      {2, "ServiceSetOperatingModeRequest"},       {0, "ServiceGetOperatingModeRequest"},
      {0, "ServiceGetOperatingModeLevelsRequest"}, {5, "ServiceSetTimeZoneRequest"},
  };
  const auto& table = SchedulerCommandTable();
  // The loop indexes rows by the table's size, so a longer table would read past the array; the
  // assertion ends the test before that.
  ASSERT_EQ(table.size(), std::size(rows));
  for (size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(table[i].button);
    EXPECT_EQ(table[i].page, rows[i].page);
    // A page number must stay below kSchedulerPages, since it stands for one of the dialog's
    // pages.
    EXPECT_LT(static_cast<size_t>(table[i].page), kSchedulerPages);
    const auto request = table[i].make(SchedulerFields{});
    ASSERT_TRUE(request);
    EXPECT_FALSE(request->IsResponse());
    const std::wstring text = request->ToString();
    // Widening char by char is enough because the request names are plain ASCII.
    const std::wstring name(rows[i].request, rows[i].request + std::strlen(rows[i].request));
    // A request's text starts with its name, followed by a blank and the parameters. Without a
    // blank, find gives npos and substr returns the whole text, so a bare name compares as well.
    EXPECT_EQ(text.substr(0, text.find(L' ')), name) << std::string(text.begin(), text.end());
  }
}

// Each case types text into the fields and compares the whole event. Byte fields keep the low 8
// bits, while times are held as unsigned 32-bit values.
TEST(SchedulerRequests, TimedEventFieldsKeepTheirWidthsAndTimesPast2038) {
  const struct {
    const char* what;
    int recurrence;
    const char* interval;
    const char* first;
    const char* last;
    const char* channel;
    TimedEvent expected;
  } cases[] = {
      {"empty fields send 0", 0, "", "", "", "", TimedEvent{}},
      {"300 in a byte is 44", 1, "300", "0", "0", "300",
       [] {
         TimedEvent e;
         e.intervalRecurrence = 1;
         // 300 - 256 = 44: the byte keeps the remainder and does not saturate at 255.
         e.interval = 44;
         e.eventChannel = 44;
         return e;
       }()},
      {"times beyond the signed range are sent as typed", 6, "1", "4000000000", "4294967295", "2",
       [] {
         TimedEvent e;
         e.intervalRecurrence = 6;
         e.interval = 1;
         // 4000000000 is above 2147483647, the largest signed 32-bit value, but fits an unsigned
         // one.
         e.firstEventTimestamp = 4000000000u;
         e.lastEventTimestamp = 4294967295u;
         e.eventChannel = 2;
         return e;
       }()},
      {"-1 fills the fields with ones, larger times saturate", 3, "-1", "-1", "99999999999", "-1",
       [] {
         TimedEvent e;
         e.intervalRecurrence = 3;
         e.interval = 255;
         e.firstEventTimestamp = 0xFFFFFFFFu;
         // 99999999999 is larger than 4294967295 and stops at that limit, unlike the byte fields,
         // which wrap.
         e.lastEventTimestamp = 0xFFFFFFFFu;
         e.eventChannel = 255;
         return e;
       }()},
      {"no recurrence chosen is 255", -1, "12ab", " 7", "-2147483648", "0x10",
       [] {
         TimedEvent e;
         e.intervalRecurrence = 255;
         // Reading stops at the first character that is no digit, so "12ab" gives 12. The channel
         // "0x10" gives 0 by the same rule, which is why eventChannel is not set here.
         e.interval = 12;
         e.firstEventTimestamp = 7;
         // -2147483648 taken modulo 2^32 is 2147483648, or 0x80000000.
         e.lastEventTimestamp = 0x80000000u;
         return e;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SchedulerFields fields;
    fields.recurrence = c.recurrence;
    fields.interval = c.interval;
    fields.firstTimestamp = c.first;
    fields.lastTimestamp = c.last;
    fields.eventChannel = c.channel;
    const TimedEvent event = SchedulerTimedEvent(fields);
    EXPECT_EQ(event.intervalRecurrence, c.expected.intervalRecurrence);
    EXPECT_EQ(event.interval, c.expected.interval);
    EXPECT_EQ(event.firstEventTimestamp, c.expected.firstEventTimestamp);
    EXPECT_EQ(event.lastEventTimestamp, c.expected.lastEventTimestamp);
    EXPECT_EQ(event.eventChannel, c.expected.eventChannel);
  }
}

TEST(SchedulerRequests, ChannelActionFieldsAndTheDumpPastedBack) {
  SchedulerFields fields;
  fields.preserveAction = true;
  fields.actionChannel = "300";
  fields.timeOffset = "4000000000";
  fields.address = "65528";
  fields.name = wxString::FromUTF8("t\u00e9st");
  // The output's dump of five bytes, pasted back: tag and blanks skipped.
  fields.action = "[0,5) 01020304 05";
  // The channel number wraps as in the timed event, 300 to 44. The address 65528 is 0xFFF8, the
  // local address. In the action text the digits inside the tag "[0,5)" must not become bytes, or
  // the pasted dump would grow.
  ChannelAction action = SchedulerChannelAction(fields);
  EXPECT_TRUE(action.preserveAction);
  EXPECT_EQ(action.channelNumber, 44);
  EXPECT_EQ(action.timeOffset, 4000000000u);
  EXPECT_EQ(action.address, ChannelAction::kLocalAddress);
  EXPECT_EQ(action.name, L"t\u00e9st");
  EXPECT_EQ(action.action, (std::vector<uint8_t>{1, 2, 3, 4, 5}));

  // The address typed as hexadecimal reads as 0; empty fields send 0; pairs
  // that are no hexadecimal digits are dropped.
  fields = SchedulerFields{};
  // The address is read as decimal, so reading ends at the "x" and only the leading 0 counts.
  fields.address = "0xFFF8";
  fields.timeOffset = "-1";
  fields.action = "0a zz 0B";
  action = SchedulerChannelAction(fields);
  EXPECT_EQ(action.address, 0);
  EXPECT_EQ(action.channelNumber, 0);
  EXPECT_EQ(action.timeOffset, 0xFFFFFFFFu);
  EXPECT_EQ(action.action, (std::vector<uint8_t>{0x0A, 0x0B}));
}

TEST(SchedulerRequests, SentAndReceivedLines) {
  SchedulerFields fields;
  fields.recurrence = 1;
  fields.interval = "300";
  fields.firstTimestamp = "4000000000";
  fields.lastTimestamp = "-1";
  // Entry 0 of the table is the button that adds a timed event; its fields are typed so that
  // wrapping, a large time and -1 all show up in the bytes.
  const VelmoraCommands event(SchedulerCommandTable()[0].make(fields));
  const std::string sent = Text(SchedulerSentText(event));
  // rfind with position 0 can match only at the start, which makes it a prefix check.
  EXPECT_EQ(sent.rfind("Sending: VelmoraCommands --group=6 ", 0), 0u) << sent;
  // Length 14, group byte, identifier, then the event: recurrence, interval,
  // both times big-endian, channel.
  const std::string dump = "\n    [0,14) 0EC60001 2CEE6B28 00FFFFFF FF00";
  // The dump is printed in groups of four bytes that cut across the fields: 2C is the interval 44,
  // EE6B2800 is 4000000000, FFFFFFFF is the -1 and the last 00 is the empty channel. The size is
  // asserted first because the subtraction below would wrap on a shorter text and substr would
  // throw.
  ASSERT_GE(sent.size(), dump.size());
  EXPECT_EQ(sent.substr(sent.size() - dump.size()), dump);

  // A request without parameters consists of its length, group byte and identifier alone. The
  // length byte counts itself, hence 3.
  const VelmoraCommands mode(std::make_shared<ServiceGetOperatingModeRequest>());
  const std::string modeText = Text(SchedulerSentText(mode));
  EXPECT_EQ(modeText.substr(modeText.find('\n')), "\n    [0,3) 03C10C");

  // An empty container (as when a record refuses to be written) dumps no
  // bytes.
  const std::string nothing = Text(SchedulerSentText(VelmoraCommands()));
  EXPECT_EQ(nothing.substr(nothing.find('\n')), "\n    [0,0) ");

  // A missing container and a container without a command must give the same line, so the text
  // function has to check both before it asks for the command.
  EXPECT_EQ(Text(SchedulerReceivedText(nullptr)), "Received: null\n\n");
  EXPECT_EQ(Text(SchedulerReceivedText(std::make_shared<VelmoraCommands>())), "Received: null\n\n");
  // The command's own text, not the container's.
  const uint8_t rebooted[] = {4, 0xE1, ServiceReboot, 1};
  // The 4 in the first byte is the length of the whole record and agrees with the size passed in.
  const auto reply = std::make_shared<VelmoraCommands>(rebooted, 4);
  EXPECT_EQ(Text(SchedulerReceivedText(reply)),
            "Received: " + wxString(reply->GetCommand()->ToString()).utf8_string() + "\n\n");
  // The comparison above takes its expected text from the same ToString, so the name is checked on
  // its own: the bytes must have been read as a response, not as a request.
  EXPECT_EQ(Text(SchedulerReceivedText(reply)).rfind("Received: ServiceRebootResponse", 0), 0u);
}

}  // namespace velmora::scheduler_requests_test
