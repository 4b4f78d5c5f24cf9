// Every log line of the command layer names the file and line of the function
// it names: the message's constructor for its own text and payload errors, the
// group's Parse for what the group parsers report, the container's constructor
// for the container's text. The lines are looked up in the sources, so moving
// code keeps the test true while a line that names one function from inside
// another fails it.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "data/VelmoraCommands.h"
#include "data/command/FlashCommands.h"
#include "data/command/LoggingCommands.h"
#include "data/command/SchedulerCommands.h"
#include "data/command/ServiceCommands.h"
#include "support/CommandTables.h"
#include "support/LogSites.h"

namespace velmora {
namespace log_sites_test {

using test::FromPayload;
using test::ParseFrame;

// Each row provokes a log line from a different place in the command layer: text constructors,
// payload constructors, the group parsers and the container. Some calls end in an exception, as
// ChannelAction does for an oversized record, while others return normally after logging, as
// LoggingStateResponse does for the one-byte payload 03, so a row implies neither outcome. Frames
// start with a length that counts itself: 03 C1 C8 is three bytes, for group 1 and type 0xC8,
// which is the 200 in the expected message.
TEST(CommandLogSites, EveryLineNamesTheFileAndLineOfTheFunctionItNames) {
  // A row gives a label, the call, the source file, a fragment of that file marking the expected
  // line, the qualified function name and the message text. The fragment has to match the source
  // as written there, so renaming or rewrapping that statement means changing the row too. Where a
  // helper makes the report, the fragment is the call inside the named function, such as the
  // FindCommand call for SchedulerCommand::Parse, not the helper's own logging statement. Message
  // texts may stop early: the LoggingState row ends at size=1, though the full line goes on with
  // the required size.
  const test::SiteRow rows[] = {
      {"a message's text error",
       [] { ServiceSetOperatingModeRequest(L"ServiceSetOperatingModeRequest --operatingMode=x"); },
       "src/data/command/ServiceCommands.h", "VM_COMMAND_FACES(ServiceSetOperatingModeRequest,",
       "velmora::ServiceSetOperatingModeRequest::ServiceSetOperatingModeRequest",
       "ServiceSetOperatingModeRequest exception: the argument ('x') for option "
       "'--operatingMode' is invalid"},
      {"a hand-written record constructor's text error",
       [] { ChannelAction(L"ChannelAction --channelNumber=x"); },
       "src/data/command/SchedulerCommands.cpp",
       "command::ParseMessageText(text, Text().Description(), \"ChannelAction\")",
       "velmora::ChannelAction::ChannelAction", "ChannelAction exception: "},
      {"a hand-written record constructor's own report",
       [] {
         // The record is one byte over the limit of 65535: 10 fixed bytes, 65520 bytes of name,
         // the zero after the name and 5 action bytes make 65536. Both options are well formed on
         // their own, so the refusal has to come from the constructor's own size check, which is
         // why this row expects another source line than the --channelNumber=x row. With a name
         // one letter shorter the record would fit and there would be nothing to log.
         ChannelAction(L"ChannelAction --name=" + std::wstring(65520, L'n') +
                       L" --action=0x0102030405");
       },
       "src/data/command/SchedulerCommands.cpp", "VM_LOG(-1, message);",
       "velmora::ChannelAction::ChannelAction", "ChannelAction exception: record too long"},
      {"a carried record's text error", [] { TimedEvent(L"TimedEvent --interval=x"); },
       "src/data/command/SchedulerCommands.cpp",
       "TimedEvent::TimedEvent(const std::wstring& text) { FromText(text); }",
       "velmora::TimedEvent::TimedEvent", "TimedEvent exception: "},
      {"a message on a shared template, defined in the source",
       [] { SchedulerActionGetChannelRequest(L"X --channelNumber=x"); },
       "src/data/command/SchedulerCommands.cpp",
       "VM_SCHEDULER_SOURCE_CONSTRUCTORS(SchedulerActionGetChannelRequest,",
       "velmora::SchedulerActionGetChannelRequest::SchedulerActionGetChannelRequest",
       "SchedulerActionGetChannelRequest exception: "},
      {"a message on a shared template, defined in the header",
       [] { SchedulerActionAddChannelRequest(L"X --subtype=0 --channelAction"); },
       "src/data/command/SchedulerCommands.h",
       "VM_SCHEDULER_CONSTRUCTORS(SchedulerActionAddChannelRequest,",
       "velmora::SchedulerActionAddChannelRequest::SchedulerActionAddChannelRequest",
       "SchedulerActionAddChannelRequest exception: "},
      {"a message's payload report", [] { FromPayload<FlashReadResponse>("00 01"); },
       "src/data/command/FlashCommands.h", "VM_COMMAND_FACES_WITHOUT_DECODE(FlashReadResponse,",
       "velmora::FlashReadResponse::FlashReadResponse",
       "FlashReadResponse: packet too small to have bytes"},
      {"another message's payload report", [] { FromPayload<LoggingStateResponse>("03"); },
       "src/data/command/LoggingCommands.h",
       "VM_COMMAND_FACES_WITHOUT_DECODE(LoggingStateResponse,",
       "velmora::LoggingStateResponse::LoggingStateResponse",
       "LoggingState response, incorrect size=1"},
      {"a group's unknown type in a frame", [] { ParseFrame("03 C1 C8"); },
       "src/data/command/ServiceCommands.cpp", "return kServiceGroup.Parse(frame, length);",
       "velmora::ServiceCommand::Parse", "unknown service command, type=200"},
      {"a group's unknown type in a text",
       [] { VelmoraCommands(L"VelmoraCommands --group=2 --type=200"); },
       "src/data/command/FlashCommands.cpp", "return kFlashGroup.Parse(containerText);",
       "velmora::FlashCommand::Parse", "unknown flash command, type=200"},
      {"an I/O group helper's report", [] { ParseFrame("06 C5 00 02 00 00"); },
       "src/data/command/IOConfigCommands.cpp", "LogUnsupportedSpecific(mode, messageID);",
       "velmora::IOConfigCommand::Parse", "IO specific command, unsupported modeID= 2"},
      {"the scheduler group helper's report", [] { ParseFrame("03 C6 46"); },
       "src/data/command/SchedulerCommands.cpp", "FindCommand(identifier >> 6, identifier & 0x3F)",
       "velmora::SchedulerCommand::Parse", "SchedulerChannelActionCommand type unknown"},
      {"a group's container text error",
       [] { SchedulerCommand::Parse(L"VelmoraCommands --group=six"); },
       "src/data/command/SchedulerCommands.cpp",
       "ReadContainerText(containerText, \"SchedulerCommand::Parse exception: \")",
       "velmora::SchedulerCommand::Parse", "SchedulerCommand::Parse exception: "},
      {"the container's text error", [] { VelmoraCommands(L"VelmoraCommands --type=x"); },
       "src/data/VelmoraCommands.cpp",
       "text::ParseRecord(text, GetOptionDescription(), kPrefix, 0)",
       "velmora::VelmoraCommands::VelmoraCommands", "VelmoraCommands exception: "},
  };
  test::ExpectLogSites(rows);
}

}  // namespace log_sites_test
}  // namespace velmora
