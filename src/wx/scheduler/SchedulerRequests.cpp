/*
 * Builds the scheduler dialog's requests from its typed fields and formats the output lines for
 * traffic in both directions. Each table row pairs a button with a parameter page and a builder
 * function, so a caller can pick a row and call its builder without knowing the request type. The
 * builders share one signature, read their numbers through the three field helpers, and return a
 * fresh request on each call. The two Add builders delegate to the public functions that fill a
 * timed event or a channel action.
 */
#include "wx/scheduler/SchedulerRequests.h"

#include <vector>

#include "data/Fields.h"
#include "data/command/ServiceCommands.h"
#include "wx/BytesToHexString.h"
#include "wx/common/DecimalField.h"

namespace {

using velmora::VelmoraCommand;

// The cast keeps the low 8 bits and reports nothing: a value of 300 becomes 44.
uint8_t SchedulerByteField(const wxString& text) {
  return static_cast<uint8_t>(ReadDecimalField(text.ToStdWstring()));
}

// Same cut at 16 bits, so 70000 becomes 4464.
uint16_t SchedulerWordField(const wxString& text) {
  return static_cast<uint16_t>(ReadDecimalField(text.ToStdWstring()));
}

// A time after 2038-01-19 03:14:07 UTC is still a 32-bit unsigned number of
// seconds: the whole unsigned range may be typed.
uint32_t SchedulerTimeField(const wxString& text) {
  // The bounds are passed explicitly because the default range is the signed one, which ends at
  // 2147483647.
  return static_cast<uint32_t>(
      ReadDecimalField(text.ToStdWstring(), kDecimalFieldLow, kDecimalFieldHighUnsigned));
}

// For commands without parameters. The unused argument stays so that the function pointer fits the
// table's builder type.
template <class Request>
std::shared_ptr<VelmoraCommand> SchedulerPlain(const SchedulerFields&) {
  return std::make_shared<Request>();
}

std::shared_ptr<VelmoraCommand> SchedulerAddEvent(const SchedulerFields& fields) {
  auto request = std::make_shared<velmora::SchedulerTimedEventAddItemRequest>();
  request->timedEvent = SchedulerTimedEvent(fields);
  return request;
}

std::shared_ptr<VelmoraCommand> SchedulerAddChannel(const SchedulerFields& fields) {
  auto request = std::make_shared<velmora::SchedulerActionAddChannelRequest>();
  request->channelAction = SchedulerChannelAction(fields);
  return request;
}

// Serves requests whose one parameter is a channel number, taken from the field for getting or
// deleting and not from the one that SchedulerChannelAction reads.
template <class Request>
std::shared_ptr<VelmoraCommand> SchedulerChannelRequest(const SchedulerFields& fields) {
  auto request = std::make_shared<Request>();
  request->channelNumber = SchedulerByteField(fields.channel);
  return request;
}

std::shared_ptr<VelmoraCommand> SchedulerSetMode(const SchedulerFields& fields) {
  auto request = std::make_shared<velmora::ServiceSetOperatingModeRequest>();
  // The choice's index is itself the mode number sent, so the order of the choice's entries
  // matters. With nothing selected, -1 becomes 255.
  request->operatingMode = static_cast<uint8_t>(fields.operatingMode);
  return request;
}

std::shared_ptr<VelmoraCommand> SchedulerSetTimeZone(const SchedulerFields& fields) {
  auto request = std::make_shared<velmora::ServiceSetTimeZoneRequest>();
  request->timezone = fields.timezone.ToStdWstring();
  return request;
}

}  // namespace

// The table is created on the first call and lives until the program ends, so callers may keep the
// reference. Page 0 goes with the rows whose builder reads no field, and the highest page must
// stay below kSchedulerPages. The array size is fixed here and in the header: a row too many does
// not compile, but a row too few does, and leaves an entry with a null name and a null builder.
const std::array<SchedulerCommandRow, 16>& SchedulerCommandTable() {
  using namespace velmora;
  static const std::array<SchedulerCommandRow, 16> commands{{
      {"m_radioButton10372", 1, &SchedulerAddEvent},
      {"m_radioButton10374", 0, &SchedulerPlain<SchedulerTimedEventGetAllRequest>},
      {"m_radioButton10376", 0, &SchedulerPlain<SchedulerTimedEventGetLastRequest>},
      {"m_radioButton10378", 0, &SchedulerPlain<SchedulerTimedEventGetNextRequest>},
      {"m_radioButton10380", 0, &SchedulerPlain<SchedulerTimedEventClearRequest>},
      {"m_radioButton9682", 3, &SchedulerAddChannel},
      {"m_radioButton9684", 4, &SchedulerChannelRequest<SchedulerActionGetChannelRequest>},
      {"m_radioButton9686", 0, &SchedulerPlain<SchedulerActionGetActiveChannelRequest>},
      {"m_radioButton9688", 4, &SchedulerChannelRequest<SchedulerActionDeleteChannelRequest>},
      {"m_radioButton9690", 0, &SchedulerPlain<SchedulerActionGetChannelListRequest>},
      {"m_radioButton9692", 0, &SchedulerPlain<SchedulerActionClearRequest>},
      {"m_radioButton10382", 0, &SchedulerPlain<ServiceRebootRequest>},
      {"m_radioButton10384", 2, &SchedulerSetMode},
      {"m_radioButton10386", 0, &SchedulerPlain<ServiceGetOperatingModeRequest>},
      {"m_radioButton10388", 0, &SchedulerPlain<ServiceGetOperatingModeLevelsRequest>},
      {"m_radioButton9734", 5, &SchedulerSetTimeZone},
  }};
  return commands;
}

velmora::TimedEvent SchedulerTimedEvent(const SchedulerFields& fields) {
  velmora::TimedEvent event;
  // Like the operating mode, this is the selected index itself, and no selection is sent as 255.
  event.intervalRecurrence = static_cast<uint8_t>(fields.recurrence);
  event.interval = SchedulerByteField(fields.interval);
  event.firstEventTimestamp = SchedulerTimeField(fields.firstTimestamp);
  event.lastEventTimestamp = SchedulerTimeField(fields.lastTimestamp);
  event.eventChannel = SchedulerByteField(fields.eventChannel);
  return event;
}

velmora::ChannelAction SchedulerChannelAction(const SchedulerFields& fields) {
  velmora::ChannelAction action;
  action.preserveAction = fields.preserveAction;
  action.channelNumber = SchedulerByteField(fields.actionChannel);
  action.timeOffset = SchedulerTimeField(fields.timeOffset);
  // The address is the one 16-bit field here; the channel number is cut to 8 bits and the offset
  // uses the full unsigned 32-bit range.
  action.address = SchedulerWordField(fields.address);
  action.name = fields.name.ToStdWstring();
  // The typed hexadecimal text is converted to raw bytes, so the request carries the bytes and not
  // the characters.
  action.action = velmora::utils::fromHex(fields.action.ToStdWstring());
  return action;
}

wxString SchedulerSentText(const velmora::VelmoraCommands& commands) {
  // GetBytes receives only a pointer and no size, so the buffer has to be as large as the biggest
  // message.
  std::vector<uint8_t> bytes(velmora::VelmoraCommands::kMaxMessageSize, 0);
  const uint32_t length = commands.GetBytes(bytes.data());
  // Only what was written: a container that wrote nothing dumps nothing
  // rather than its whole zeroed buffer.
  bytes.resize(length);
  return "Sending: " + wxString(commands.ToString()) + "\n    " + BytesToHexString(bytes, length);
}

wxString SchedulerReceivedText(const std::shared_ptr<velmora::VelmoraCommands>& commands) {
  // The pointer is tested first, because the second test dereferences it. A missing container and
  // one without a command both print "null".
  const bool held = commands && commands->GetCommand();
  return "Received: " + (held ? wxString(commands->GetCommand()->ToString()) : wxString("null")) +
         "\n\n";
}
