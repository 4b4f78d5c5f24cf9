/*
 * Turns I/O port commands and events into message objects from raw frames or container text, and
 * writes them back as bytes and text. Both Parse functions sort the input into unsupported, common
 * or specific, then look up a specific message by mode and message id in one shared table, whose
 * factories build the request or response class. Each message is built in layers: the base class
 * reads the identity, then the message's own Decode or option list fills the remaining fields.
 * Encode follows the same order, base first, so field order and sizes must agree between a
 * message's Decode and Encode.
 */
#include "data/command/IOConfigCommands.h"

#include <span>
#include <stdexcept>

#include "data/RecordText.h"
#include "data/Utils.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {

// The name in the errors of the frame reader.
constexpr const char* kIOConfigReaderName = "velmora::IOConfigCommand::Parse";

// One message of the dispatch table: chosen by mode and message id; the
// response flag picks the request or the response class (events are the
// same class on both sides).
struct IORow {
  IOModeID mode;
  IOMessageID message;
  CommandFactory make;
};

// FindRow searches this table for both the byte and the text path, so a message class without a
// row here cannot come out of either Parse. Each mode and message pair appears once. The event
// rows name the same class twice, which makes the response flag irrelevant for them.
const IORow kIORows[] = {
    {IOModeID::TriggerInput, IOMessageID::Event,
     Factory<IOConfigTriggerInputEvent, IOConfigTriggerInputEvent>(1, L"")},
    {IOModeID::TriggerOutput, IOMessageID::Command,
     Factory<IOConfigTriggerOutputForceRequest, IOConfigTriggerOutputForceResponse>(0, L"")},
    {IOModeID::TriggerOutput, IOMessageID::Event,
     Factory<IOConfigTriggerOutputEvent, IOConfigTriggerOutputEvent>(1, L"")},
    {IOModeID::Input, IOMessageID::Command,
     Factory<IOConfigInputReadRequest, IOConfigInputReadResponse>(0, L"")},
    {IOModeID::Output, IOMessageID::Command,
     Factory<IOConfigOutputWriteRequest, IOConfigOutputWriteResponse>(0, L"")},
};

// Compares at full 32-bit width, so a text value such as modeID 256 plus a valid mode finds no row
// instead of wrapping round to that mode. The returned pointer refers to the static table and is
// not owned by the caller; null means that the pair has no message class.
const IORow* FindRow(uint32_t mode, uint32_t message) {
  for (const IORow& r : kIORows) {
    if (static_cast<uint32_t>(r.mode) == mode && static_cast<uint32_t>(r.message) == message) {
      return &r;
    }
  }
  return nullptr;
}

// The mode names of the modes that have messages.
const wchar_t* ModeName(uint32_t mode) {
  // The cast may yield a value that is no named enumerator, since the number comes straight from a
  // frame or text; the default case covers that, and LogUnsupportedSpecific takes null as "unknown
  // mode".
  switch (static_cast<IOModeID>(mode)) {
    case IOModeID::TriggerInput: return L"IO_MODE_TRIGGER_INPUT";
    case IOModeID::TriggerOutput: return L"IO_MODE_TRIGGER_OUTPUT";
    case IOModeID::Input: return L"IO_MODE_INPUT";
    case IOModeID::Output: return L"IO_MODE_OUTPUT";
    default: return nullptr;
  }
}

// The helpers below log as coming from `where`, the group's Parse.
void LogUnsupportedSpecific(uint32_t mode, uint32_t message,
                            std::source_location where = std::source_location::current()) {
  // A known mode means that only the message id failed to match: mode Input with message 1 logs
  // the mode's name and 1. For any other mode the message id is left out of the line, as it has no
  // meaning without its mode.
  const wchar_t* name = ModeName(mode);
  if (name) {
    VM_LOG_AT(where, 0,
              L"IO specific command (" << name << L"), unsupported messageID= " << message);
  } else {
    VM_LOG_AT(where, 0, L"IO specific command, unsupported modeID= " << mode);
  }
}

// Returns the line instead of logging it, because the text form of Parse appends the command
// string before logging while the byte form logs it as it is.
std::wstring UnsupportedCommonLine(uint32_t common, uint32_t message) {
  if (common != static_cast<uint32_t>(IOCommonModeID::AdvGWSync)) {
    return L"IO common command, unsupported commonID= " + std::to_wstring(common);
  }
  return L"IO common command (IO_COMMON_MODE_SYNC), unsupported messageID= " +
         std::to_wstring(message);
}

[[noreturn]] void ThrowNotEnough(const char* form,
                                 std::source_location where = std::source_location::current()) {
  // Logs before throwing, so the short frame leaves a trace even if the caller swallows the
  // exception. Parse relies on this function not returning: the code after its calls reads bytes
  // that a short frame does not have.
  VM_LOG_AT(where, 0, "IO " << form << " command, not enough bytes!");
  throw std::runtime_error(std::string("VelmoraCommands: IO ") + form +
                           " command, not enough bytes.");
}

}  // namespace

// --- IOConfigCommand ------------------------------------------------------------

const po::options_description IOConfigCommand::GetOptionDescription() {
  text::OptionSet set("Allowed IOConfigCommand options");
  set.Add<uint32_t>("modeID", 0, "The modeID / commonID of the IO Command");
  set.Add<uint32_t>("messageID", 0, "The message ID of the IO Command");
  return set.Description();
}

CommandPtr IOConfigCommand::Parse(const uint8_t* frame, uint32_t length) {
  // Length byte, group byte and one message byte are the least that can be classified. Anything
  // shorter gives null without a log line, unlike the truncated messages further down, which
  // throw.
  if (length < 3) {
    return nullptr;
  }
  ByteReader in(frame, length, kIOConfigReaderName);
  // The message classes count from the start of the message, two bytes into the frame, while the
  // peeks through the reader count from the start of the frame. Message byte 0 is therefore frame
  // byte 2.
  const uint8_t* message = frame + 2;
  const uint32_t messageLength = length - 2;
  const uint8_t first = in.PeekU8(2);
  // This test must come before the one for bit 7, because 0xFF has that bit set too and would
  // otherwise be taken for common id 0x7F.
  if (first == 0xFF) {
    CommandPtr unsupported = std::make_shared<IOCommandUnsupportedResponse>(message, messageLength);
    VM_LOG(0, "IO command, illegal or unsupported command");
    return unsupported;
  }
  if (first & 0x80) {
    // Three message bytes mean a frame of at least five, so the peek at frame byte 3 for the
    // message id stays inside the frame. A complete common message is then logged and answered
    // with null, as no class exists for it.
    if (messageLength < 3) {
      ThrowNotEnough("common");
    }
    VM_LOG(0, UnsupportedCommonLine(first & 0x7F, in.PeekU8(3)));
    return nullptr;
  }
  // A specific message carries at least one byte behind its identity, except
  // the trigger-output event, which is its identity alone (as this library
  // writes it).
  const bool identityOnly = messageLength == 3 &&
                            in.PeekU8(3) == static_cast<uint8_t>(IOModeID::TriggerOutput) &&
                            in.PeekU8(4) == static_cast<uint8_t>(IOMessageID::Event);
  // Example: a three-byte message for mode Input throws here, while three bytes holding the
  // trigger-output event pass. Messages of one or two bytes also throw, and the length test at the
  // front of identityOnly keeps its peeks from running past their end. Only the general minimum is
  // checked here; a class with larger fields checks its own size in Decode.
  if (messageLength < 4 && !identityOnly) {
    ThrowNotEnough("specific");
  }
  const uint8_t mode = in.PeekU8(3);
  const uint8_t messageID = in.PeekU8(4);
  const IORow* row = FindRow(mode, messageID);
  if (!row) {
    LogUnsupportedSpecific(mode, messageID);
    return nullptr;
  }
  // Bit 0x20 of the group byte marks a response: with group 5, 0x05 selects the request class and
  // 0x25 the response class.
  const bool response = (in.PeekU8(1) & 0x20) != 0;
  return response ? row->make.responseFromBytes(message, messageLength)
                  : row->make.requestFromBytes(message, messageLength);
}

CommandPtr IOConfigCommand::Parse(const std::wstring& containerText) {
  const ContainerText c = ReadContainerText(containerText, "IOConfigCommand::Parse exception: ");
  // Text of another group is not an error here: the caller gets null, with nothing logged by this
  // function.
  if (c.group != static_cast<uint32_t>(VelmoraCommandGroups::IOConfig)) {
    return nullptr;
  }
  // The type stands in for the first-byte test of the byte form and uses the numbers that GetType
  // returns: 0 specific, 1 common, 255 unsupported.
  const uint8_t type = static_cast<uint8_t>(c.type & 0xFF);
  // The identity of the message text; its errors reach the caller as they are.
  const text::ParsedText identity = text::Parse(c.command, GetOptionDescription());
  // Read before the type is examined, so text whose identity cannot be parsed fails for every
  // type, even an unknown one. For a common message, modeID holds the common id.
  const uint32_t mode = identity.Get<uint32_t>("modeID");
  const uint32_t message = identity.Get<uint32_t>("messageID");
  switch (type) {
    case 0: {
      const IORow* row = FindRow(mode, message);
      if (!row) {
        LogUnsupportedSpecific(mode, message);
        return nullptr;
      }
      // The whole command text goes to the factory, identity keys included, because the message's
      // base class parses them again for its own fields.
      return c.response ? row->make.responseFromText(c.command)
                        : row->make.requestFromText(c.command);
    }
    case 1:
      VM_LOG(0, UnsupportedCommonLine(mode, message)
                    << L"commandStr=" << utils::textForLog(c.command));
      return nullptr;
    case 255: return std::make_shared<IOCommandUnsupportedResponse>(c.command);
    default: VM_LOG(0, "Unknown IO type (no specific, common or error)"); return nullptr;
  }
}

// --- IOConfigSpecificCommand ----------------------------------------------------

IOConfigSpecificCommand::IOConfigSpecificCommand(const uint8_t& ioID, const IOModeID& modeID,
                                                 const IOMessageID& messageID)
    : ioID(ioID), modeID(modeID), messageID(messageID) {}

IOConfigSpecificCommand::IOConfigSpecificCommand(const uint8_t* data, uint32_t length) {
  // Parse has already checked the length, but the message constructors are public and can be
  // called with bytes directly.
  if (length < 3) {
    command::ThrowClassSize("IOConfigSpecificCommand", length, 3);
  }
  ByteReader in(data, length, "IOConfigSpecificCommand");
  ioID = in.U8() & 0x7F;
  modeID = static_cast<IOModeID>(in.U8());
  messageID = static_cast<IOMessageID>(in.U8());
}

IOConfigSpecificCommand::IOConfigSpecificCommand(const std::wstring& text) {
  const text::ParsedText parsed =
      command::ParseMessageText(text, GetOptionDescription(), "IOConfigSpecificCommand");
  // The option is read as a 32-bit number and then narrowed to a byte, so 256 would become port 0;
  // no range check happens here.
  ioID = static_cast<uint8_t>(parsed.Get<uint32_t>("ioID"));
  modeID = static_cast<IOModeID>(parsed.Get<uint32_t>("modeID"));
  messageID = static_cast<IOMessageID>(parsed.Get<uint32_t>("messageID"));
}

void IOConfigSpecificCommand::Encode(ByteWriter& out) const {
  // Bit 7 has to stay clear, since Parse reads a set bit as a common or unsupported message. Port
  // 5 goes out as 0x05, while 130 would go out as 2.
  out.U8(ioID & 0x7F);
  out.U8(static_cast<uint8_t>(modeID));
  out.U8(static_cast<uint8_t>(messageID));
}

std::wstring IOConfigSpecificCommand::ToString() const {
  // The text order differs from the wire order, where the port comes first. The keys must match
  // those in GetOptionDescription, through which the text constructor reads them back.
  text::TextBuilder b;
  b.Add("modeID", static_cast<uint32_t>(modeID));
  b.Add("messageID", static_cast<uint32_t>(messageID));
  b.Add("ioID", static_cast<uint32_t>(ioID));
  return b.Str();
}

const po::options_description IOConfigSpecificCommand::GetOptionDescription() {
  text::OptionSet set("Allowed IOConfigSpecificCommand options");
  // Takes over the group's modeID and messageID options, so that the text Parse and the message
  // classes read the identity under the same keys.
  set.AddAll(IOConfigCommand::GetOptionDescription());
  set.Add<uint32_t>("ioID", 0, "IO port ID");
  return set.Description();
}

// --- IOConfigCommonCommand ------------------------------------------------------

IOConfigCommonCommand::IOConfigCommonCommand(const IOCommonModeID& commonID,
                                             const IOCommonMessageID& messageID)
    : commonID(commonID), messageID(messageID) {}

IOConfigCommonCommand::IOConfigCommonCommand(const uint8_t* data, uint32_t length) {
  if (length < 2) {
    command::ThrowClassSize("IOConfigCommonCommand", length, 2);
  }
  ByteReader in(data, length, "IOConfigCommonCommand");
  // Removes the marker bit that Encode sets: common id 5 travels as 0x85 and is read back as 5.
  commonID = static_cast<IOCommonModeID>(in.U8() & 0x7F);
  messageID = static_cast<IOCommonMessageID>(in.U8());
}

IOConfigCommonCommand::IOConfigCommonCommand(const std::wstring& text) {
  const text::ParsedText parsed =
      command::ParseMessageText(text, GetOptionDescription(), "IOConfigCommonCommand");
  commonID = static_cast<IOCommonModeID>(parsed.Get<uint32_t>("modeID"));
  messageID = static_cast<IOCommonMessageID>(parsed.Get<uint32_t>("messageID"));
}

void IOConfigCommonCommand::Encode(ByteWriter& out) const {
  out.U8(static_cast<uint8_t>(static_cast<uint32_t>(commonID) | 0x80));
  out.U8(static_cast<uint8_t>(messageID));
}

std::wstring IOConfigCommonCommand::ToString() const {
  text::TextBuilder b;
  b.Add("modeID", static_cast<uint32_t>(commonID));
  b.Add("messageID", static_cast<uint32_t>(messageID));
  return b.Str();
}

const po::options_description IOConfigCommonCommand::GetOptionDescription() {
  text::OptionSet set("Allowed IOConfigCommonCommand options");
  set.AddAll(IOConfigCommand::GetOptionDescription());
  return set.Description();
}

const po::options_description IOCommandUnsupportedResponse::GetOptionDescription() {
  text::OptionSet set("Allowed IOCommandUnsupportedResponse options");
  set.AddAll(IOConfigCommand::GetOptionDescription());
  return set.Description();
}

// --- messages -----------------------------------------------------------------------

namespace {
// The payload behind the identity bytes, at least `required` bytes in all.
void SkipIdentity(ByteReader& in, const char* className, size_t required) {
  // The required size includes the three identity bytes, so a message with one 32-bit field asks
  // for 7. The base constructor has read the identity with a reader of its own, hence the seek
  // past it here. Extra bytes at the end are accepted and ignored.
  if (in.Size() < required) {
    command::ThrowClassSize(className, in.Size(), required);
  }
  in.Seek(3);
}
}  // namespace

IOConfigTriggerOutputForceRequest::IOConfigTriggerOutputForceRequest(const uint8_t& ioID,
                                                                     bool forceState)
    : CommandFaces(ioID, IOModeID::TriggerOutput, IOMessageID::Command), forceState(forceState) {}

const text::RecordText<IOConfigTriggerOutputForceRequest>&
IOConfigTriggerOutputForceRequest::Text() {
  using R = IOConfigTriggerOutputForceRequest;
  // A function-local static is built once, on first use, and initialised safely under concurrent
  // calls; returning a reference to it is valid for the rest of the program. The other Text
  // functions work the same way.
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f = command::MessageText<R, IOConfigSpecificCommand>();
    f.Add<bool>("forceState", &R::forceState, false, "state to set");
    return f;
  }();
  return f;
}
void IOConfigTriggerOutputForceRequest::Decode(ByteReader& in) {
  SkipIdentity(in, kName, 4);
  // Any nonzero byte counts as high, but Encode writes only 0 or 1, so a received 2 is sent on as
  // 1.
  forceState = in.U8() != 0;
}
void IOConfigTriggerOutputForceRequest::Encode(ByteWriter& out) const {
  IOConfigSpecificCommand::Encode(out);
  out.U8(forceState ? 1 : 0);
}

const text::RecordText<IOConfigTriggerOutputForceResponse>&
IOConfigTriggerOutputForceResponse::Text() {
  using R = IOConfigTriggerOutputForceResponse;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f = command::MessageText<R, IOConfigSpecificCommand>();
    f.Add<uint32_t>("frameNumber", &R::frameNumber, 0, "framenumber when IO was set");
    return f;
  }();
  return f;
}
void IOConfigTriggerOutputForceResponse::Decode(ByteReader& in) {
  // Three identity bytes plus four for the frame number. Parse lets messages of four bytes
  // through, so this check is what stops a truncated response.
  SkipIdentity(in, kName, 7);
  frameNumber = in.U32();
}
void IOConfigTriggerOutputForceResponse::Encode(ByteWriter& out) const {
  IOConfigSpecificCommand::Encode(out);
  out.U32(frameNumber);
}

const text::RecordText<IOConfigTriggerOutputEvent>& IOConfigTriggerOutputEvent::Text() {
  static const text::RecordText<IOConfigTriggerOutputEvent> f =
      command::MessageText<IOConfigTriggerOutputEvent, IOConfigSpecificCommand>();
  return f;
}
// Nothing to read: the identity is the whole message and the base constructor has taken it. This
// is the one message that Parse accepts with three bytes.
void IOConfigTriggerOutputEvent::Decode(ByteReader& /*in*/) {}
void IOConfigTriggerOutputEvent::Encode(ByteWriter& out) const {
  IOConfigSpecificCommand::Encode(out);
}

const text::RecordText<IOConfigTriggerInputEvent>& IOConfigTriggerInputEvent::Text() {
  using R = IOConfigTriggerInputEvent;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f = command::MessageText<R, IOConfigSpecificCommand>();
    f.Add<uint32_t>("frameNumber", &R::frameNumber, 0, "framenumber when IO was set");
    f.Add<float>("phaseShift", &R::phaseShift, 0.0f, "offset from framenumber in s");
    return f;
  }();
  return f;
}
void IOConfigTriggerInputEvent::Decode(ByteReader& in) {
  // Three identity bytes, four for the frame number and four for the float make 11. The two reads
  // below must keep the order in which Encode writes them.
  SkipIdentity(in, kName, 11);
  frameNumber = in.U32();
  phaseShift = in.F32();
}
void IOConfigTriggerInputEvent::Encode(ByteWriter& out) const {
  IOConfigSpecificCommand::Encode(out);
  out.U32(frameNumber);
  out.F32(phaseShift);
}

IOConfigInputReadRequest::IOConfigInputReadRequest(const uint8_t& ioID)
    : CommandFaces(ioID, IOModeID::Input, IOMessageID::Command) {}

const text::RecordText<IOConfigInputReadRequest>& IOConfigInputReadRequest::Text() {
  static const text::RecordText<IOConfigInputReadRequest> f =
      command::MessageText<IOConfigInputReadRequest, IOConfigSpecificCommand>();
  return f;
}
// The reserved byte is not looked at, whatever its value.
void IOConfigInputReadRequest::Decode(ByteReader& /*in*/) {}
void IOConfigInputReadRequest::Encode(ByteWriter& out) const {
  IOConfigSpecificCommand::Encode(out);
  // It also brings the message to four bytes, the minimum that Parse demands of a specific
  // message.
  out.U8(0);  // reserved; nodes expect the byte
}

const text::RecordText<IOConfigInputReadResponse>& IOConfigInputReadResponse::Text() {
  using R = IOConfigInputReadResponse;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f = command::MessageText<R, IOConfigSpecificCommand>();
    f.Add<bool>("state", &R::state, false, "state of IO");
    f.Add<bool>("error", &R::error, false, "IO is in error state");
    return f;
  }();
  return f;
}
void IOConfigInputReadResponse::Decode(ByteReader& in) {
  SkipIdentity(in, kName, 4);
  const uint8_t value = in.U8();
  // 0xFF is an error marker, yet it is nonzero as well, so an error always arrives with state
  // true. Check error before relying on state.
  error = value == 0xFF;
  state = value != 0;
}
void IOConfigInputReadResponse::Encode(ByteWriter& out) const {
  IOConfigSpecificCommand::Encode(out);
  // Error takes precedence and the state is then not sent: error with state false goes out as 0xFF
  // and decodes with state true.
  out.U8(error ? 0xFF : (state ? 1 : 0));
}

IOConfigOutputWriteRequest::IOConfigOutputWriteRequest(const uint8_t& ioID, bool state)
    : CommandFaces(ioID, IOModeID::Output, IOMessageID::Command), state(state) {}

const text::RecordText<IOConfigOutputWriteRequest>& IOConfigOutputWriteRequest::Text() {
  using R = IOConfigOutputWriteRequest;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f = command::MessageText<R, IOConfigSpecificCommand>();
    f.Add<bool>("state", &R::state, false, "state to set");
    return f;
  }();
  return f;
}
void IOConfigOutputWriteRequest::Decode(ByteReader& in) {
  SkipIdentity(in, kName, 4);
  // Nonzero means on, and Encode reduces it to 1 again.
  state = in.U8() != 0;
}
void IOConfigOutputWriteRequest::Encode(ByteWriter& out) const {
  IOConfigSpecificCommand::Encode(out);
  out.U8(state ? 1 : 0);
}

const text::RecordText<IOConfigOutputWriteResponse>& IOConfigOutputWriteResponse::Text() {
  using R = IOConfigOutputWriteResponse;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f = command::MessageText<R, IOConfigSpecificCommand>();
    f.Add<bool>("success", &R::success, false, "sucess response");
    return f;
  }();
  return f;
}
void IOConfigOutputWriteResponse::Decode(ByteReader& in) {
  SkipIdentity(in, kName, 4);
  // Zero is the only value that reports failure; any other byte counts as success.
  success = in.U8() != 0;
}
void IOConfigOutputWriteResponse::Encode(ByteWriter& out) const {
  IOConfigSpecificCommand::Encode(out);
  out.U8(success ? 1 : 0);
}

}  // namespace velmora
