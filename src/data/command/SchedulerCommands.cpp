/*
 * Reads and writes the scheduler's timed events and channel actions, as frame bytes and as text.
 * Parse splits the identifier byte into type (top two bits) and subtype (low six), finds the row
 * in one of two tables and lets it build the request or response. A message reads the identifier
 * through SchedulerCommand first; its own Decode then starts at that same byte again and has to
 * step over it. Encode mirrors this: the identifier goes out before the payload. The records
 * TimedEvent and ChannelAction also convert on their own, and the message templates embed them.
 */
#include "data/command/SchedulerCommands.h"

#include <stdexcept>

#include "data/Fields.h"
#include "data/RecordText.h"
#include "data/Utils.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {

// The name in the errors of the frame reader.
constexpr const char* kSchedulerReaderName = "velmora::SchedulerCommand::Parse";

// The commands of both families; `type` of a row is its subtype.
const CommandFactory kTimedEventTypes[] = {
    Factory<SchedulerTimedEventAddItemRequest, SchedulerTimedEventAddItemResponse>(
        SchedulerTimedEventAddItem, L""),
    Factory<SchedulerTimedEventGetAllRequest, SchedulerTimedEventGetAllResponse>(
        SchedulerTimedEventGetAll, L""),
    Factory<SchedulerTimedEventGetLastRequest, SchedulerTimedEventGetLastResponse>(
        SchedulerTimedEventGetLast, L""),
    Factory<SchedulerTimedEventGetNextRequest, SchedulerTimedEventGetNextResponse>(
        SchedulerTimedEventGetNext, L""),
    Factory<SchedulerTimedEventClearRequest, SchedulerTimedEventClearResponse>(
        SchedulerTimedEventClear, L""),
};

// Subtypes are numbered per family, so a lookup needs the type first to choose the table. The
// names stay empty because this file finds rows by number alone.
const CommandFactory kActionTypes[] = {
    Factory<SchedulerActionAddChannelRequest, SchedulerActionAddChannelResponse>(
        SchedulerActionAddChannel, L""),
    Factory<SchedulerActionGetChannelRequest, SchedulerActionGetChannelResponse>(
        SchedulerActionGetChannel, L""),
    Factory<SchedulerActionGetActiveChannelRequest, SchedulerActionGetActiveChannelResponse>(
        SchedulerActionGetActiveChannel, L""),
    Factory<SchedulerActionDeleteChannelRequest, SchedulerActionDeleteChannelResponse>(
        SchedulerActionDeleteChannel, L""),
    Factory<SchedulerActionGetChannelListRequest, SchedulerActionGetChannelListResponse>(
        SchedulerActionGetChannelList, L""),
    Factory<SchedulerActionClearRequest, SchedulerActionClearResponse>(SchedulerActionClear, L""),
};

// The row of a scheduler type and subtype; unknown ones are logged as coming
// from `where`, the group's Parse.
const CommandFactory* FindCommand(uint32_t type, uint32_t subtype,
                                  std::source_location where = std::source_location::current()) {
  // A view of the chosen table, so the returned pointer refers to a row that lives as long as the
  // program and must not be freed.
  std::span<const CommandFactory> rows;
  const wchar_t* unknown = nullptr;
  if (type == 0) {
    rows = kTimedEventTypes;
    unknown = L"SchedulerTimedEventCommand type unknown, schedulerTimedEventType= ";
  } else if (type == 1) {
    rows = kActionTypes;
    unknown = L"SchedulerChannelActionCommand type unknown, schedulerChannelActionType= ";
  } else {
    VM_LOG_AT(where, 0, "SchedulerCommand type unknown, SchedulerCommands= " << type);
    return nullptr;
  }
  for (const CommandFactory& f : rows) {
    if (f.type == subtype) {
      return &f;
    }
  }
  // Callers get null for an unknown subtype as for an unknown type, and have to test for it before
  // they use the row.
  VM_LOG_AT(where, 0, unknown << subtype);
  return nullptr;
}

// The length field holds 16 bits: a longer record would announce a wrong
// length and corrupt everything behind it, so it is never written.
void RefuseTooLong(size_t size) {
  if (size > ChannelAction::kMaxSize) {
    throw std::runtime_error("ChannelAction, record too long=" + std::to_string(size) +
                             ", max size=" + std::to_string(ChannelAction::kMaxSize));
  }
}

}  // namespace

// --- TimedEvent ---------------------------------------------------------------------

TimedEvent::TimedEvent(const uint8_t* data, uint32_t length) {
  // Longer input is fine: only the first 11 bytes are read (1 + 1 + 4 + 4 + 1), which lets callers
  // pass everything left in a payload.
  if (length < kSize) {
    command::ThrowClassSize("TimedEvent", length, kSize);
  }
  ByteReader in(data, length, "TimedEvent");
  // Only the low four bits carry the recurrence, so 0x13 is read as 3. Encode applies the same
  // mask, which keeps a larger value from the text form out of the upper bits.
  intervalRecurrence = in.U8() & 0x0F;
  interval = in.U8();
  firstEventTimestamp = in.U32();
  lastEventTimestamp = in.U32();
  eventChannel = in.U8();
}

TimedEvent::TimedEvent(const std::wstring& text) { FromText(text); }

const text::RecordText<TimedEvent>& TimedEvent::Text() {
  using R = TimedEvent;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("Allowed TimedEvent options");
    f.Add<uint32_t>("intervalRecurrence", &R::intervalRecurrence, 0,
                    "interval recurrence (0=single, 1=minute, 2=hour, 3=day, 4=week, 5=month "
                    "(day-n), 6=year");
    f.Add<uint32_t>("interval", &R::interval, 0, "interval");
    f.Add<uint32_t>("firstEventTimestamp", &R::firstEventTimestamp, 0,
                    "first event timestamp (Unix)");
    f.Add<uint32_t>("lastEventTimestamp", &R::lastEventTimestamp, 0, "last event timestamp (Unix)");
    f.Add<uint32_t>("eventChannel", &R::eventChannel, 0, "event channel");
    return f;
  }();
  return f;
}

// The caller provides at least kSize bytes at out; the result is the number of bytes written.
uint32_t TimedEvent::GetBytes(uint8_t* out) const {
  ByteWriter w(out, kSize, "TimedEvent");
  Encode(w);
  return kSize;
}

void TimedEvent::Encode(ByteWriter& out) const {
  out.U8(intervalRecurrence & 0x0F);
  out.U8(interval);
  out.U32(firstEventTimestamp);
  out.U32(lastEventTimestamp);
  out.U8(eventChannel);
}

// --- ChannelAction ------------------------------------------------------------------

ChannelAction::ChannelAction(const uint8_t* data, uint32_t length) {
  if (length < 2) {
    command::ThrowClassSize("ChannelAction", length, 2);
  }
  ByteReader all(data, length, "ChannelAction");
  // Peeking leaves the reader at the start, so the record cut out below still begins with its
  // length field.
  const uint16_t recordLength = all.PeekU16(0);
  // The announced length counts itself. It may not run past the input, and needs at least 10 bytes
  // for length (2), channel (1), flags (1), offset (4) and address (2); name, terminator and
  // action may be absent.
  if (recordLength > length || recordLength < 10) {
    command::ThrowClassSize("ChannelAction", length, recordLength);
  }
  // Limits reading to this record, so bytes behind it in the input do not end up in the name or
  // the action.
  ByteReader in = all.Sub(recordLength);
  in.Skip(2);
  channelNumber = in.U8();
  preserveAction = (in.U8() & 0x01) != 0;
  timeOffset = in.U32();
  address = in.U16();
  std::string nameBytes;
  // The first zero byte ends the name and the rest is the action: 41 42 00 05 gives the name "AB"
  // and the action 05. Without a zero byte everything is name and the action stays empty.
  while (!in.AtEnd()) {
    const uint8_t c = in.U8();
    if (c == 0) {
      action = in.Rest();
      break;
    }
    nameBytes.push_back(static_cast<char>(c));
  }
  // Converted as a whole after the loop, because one character of the name can span several bytes.
  name = utils::bytes2wstr(nameBytes);
}

ChannelAction::ChannelAction(const std::wstring& text) {
  const text::ParsedText parsed =
      command::ParseMessageText(text, Text().Description(), "ChannelAction");
  Text().Read(parsed, *this);
  // The limit applies to the encoded form, so it can be checked only once all fields are read.
  // Failing here reports an oversized text at once and not later, when the record is sent.
  const uint32_t size = GetEncodedSize();
  if (size > kMaxSize) {
    const std::string message = "ChannelAction exception: record too long=" + std::to_string(size) +
                                ", max size=" + std::to_string(kMaxSize);
    VM_LOG(-1, message);
    throw std::runtime_error(message);
  }
}

const text::RecordText<ChannelAction>& ChannelAction::Text() {
  using R = ChannelAction;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("Allowed ChannelAction options");
    f.Add<bool>("preserveAction", &R::preserveAction, false, "Preserve action");
    f.Add<uint32_t>("channelNumber", &R::channelNumber, 0, "Event channel number");
    f.Add<uint32_t>("timeOffset", &R::timeOffset, 0,
                    "Time offset in seconds to execute action on. Relative to previous action "
                    "or event");
    f.Add<uint32_t>("address", &R::address, kLocalAddress,
                    "Address to send action to (0xFFF8 for local)");
    f.AddText("name", &R::name, L"", "Name string");
    f.AddBytes("action", &R::action, "Action data in hex format");
    return f;
  }();
  return f;
}

uint32_t ChannelAction::GetEncodedSize() const {
  // The name counts with its converted bytes, not its wide characters. This sum must match what
  // Encode writes: 2 + 1 + 1 + 4 + 2 bytes in front of the name and 1 terminator behind it, so 11
  // plus name and action.
  const size_t size = kFixedSize + utils::wstr2str(name).size() + action.size();
  // Saturates because a plain cast would wrap: 0x100000005 would turn into 5 and pass the size
  // checks that use this value.
  return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
}

// The caller provides GetEncodedSize() bytes at out. The size is checked before the writer exists,
// so a refused record leaves the buffer untouched.
uint32_t ChannelAction::GetBytes(uint8_t* out) const {
  const uint32_t size = GetEncodedSize();
  RefuseTooLong(size);
  ByteWriter w(out, size, "ChannelAction");
  Encode(w);
  return size;
}

// The writer appends to the vector, so no buffer has to be sized beforehand; the length limit is
// still enforced inside Encode.
std::vector<uint8_t> ChannelAction::Encoded() const {
  std::vector<uint8_t> bytes;
  ByteWriter out(bytes, "ChannelAction");
  Encode(out);
  return bytes;
}

void ChannelAction::Encode(ByteWriter& out) const {
  const std::string utf8 = utils::wstr2str(name);
  const size_t size = kFixedSize + utf8.size() + action.size();
  // Repeated here because messages call Encode directly, without GetBytes. It has to precede the
  // first write, or a refused record would leave a partial one in the output.
  RefuseTooLong(size);
  out.U16(static_cast<uint16_t>(size));
  out.U8(channelNumber);
  out.U8(preserveAction ? 0x01 : 0x00);
  out.U32(timeOffset);
  out.U16(address);
  out.Write(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size());
  // Written even for an empty name, since it is what separates the name from the action when the
  // record is read.
  out.U8(0);
  out.Write(action);
}

// --- SchedulerCommand -------------------------------------------------------------

SchedulerCommand::SchedulerCommand(const uint8_t* data, uint32_t length) {
  if (length < 1) {
    command::ThrowClassSize("SchedulerCommand", length, 1);
  }
  ByteReader in(data, length, "SchedulerCommand");
  // Drops the two type bits. The type is not stored, because the class of the object fixes it and
  // GetType() returns it.
  subtype = in.U8() & 0x3F;
}

SchedulerCommand::SchedulerCommand(const std::wstring& text) {
  const text::ParsedText parsed =
      command::ParseMessageText(text, GetOptionDescription(), "SchedulerCommand");
  subtype = static_cast<uint8_t>(parsed.Get<uint32_t>("subtype"));
}

void SchedulerCommand::Encode(ByteWriter& out) const {
  // Puts both parts back into one byte: type 1 with subtype 3 gives 0x40 + 0x03 = 0x43. The mask
  // keeps a large subtype from the text form out of the type bits.
  out.U8(static_cast<uint8_t>((subtype & 0x3F) | (GetType() << 6)));
}

std::wstring SchedulerCommand::ToString() const {
  text::TextBuilder b;
  b.Add("subtype", static_cast<uint32_t>(subtype));
  return b.Str();
}

// Used by the text constructor and by Parse, so both read "subtype" by the same rule, with 0 when
// it is absent.
const po::options_description SchedulerCommand::GetOptionDescription() {
  text::OptionSet set("Allowed SchedulerCommand options");
  set.Add<uint32_t>("subtype", 0,
                    "The sub-type of the Timed Event or Event-Channel Action Command");
  return set.Description();
}

CommandPtr SchedulerCommand::Parse(const uint8_t* frame, uint32_t length) {
  // Bytes 1 and 2 are needed for the direction and the identifier. A shorter frame gives null
  // rather than an exception.
  if (length < 3) {
    return nullptr;
  }
  ByteReader in(frame, length, kSchedulerReaderName);
  const bool response = (in.PeekU8(1) & 0x20) != 0;
  const uint8_t identifier = in.PeekU8(2);
  // For example, 0x43 splits into type 1 and subtype 3, so the row comes from the channel-action
  // table.
  const CommandFactory* f = FindCommand(identifier >> 6, identifier & 0x3F);
  if (!f) {
    return nullptr;
  }
  // The message starts at the identifier, not behind it: the constructors take the subtype from
  // that byte, and the Decode methods skip it themselves.
  return response ? f->responseFromBytes(frame + 2, length - 2)
                  : f->requestFromBytes(frame + 2, length - 2);
}

CommandPtr SchedulerCommand::Parse(const std::wstring& containerText) {
  const ContainerText c = ReadContainerText(containerText, "SchedulerCommand::Parse exception: ");
  // Text of another command group is not an error here; null tells the caller that this group does
  // not handle it.
  if (c.group != static_cast<uint32_t>(VelmoraCommandGroups::Scheduler)) {
    return nullptr;
  }
  // The subtype of the message text decides, not the class name in front of it.
  const text::ParsedText own = text::Parse(c.command, GetOptionDescription());
  const uint8_t subtype = static_cast<uint8_t>(own.Get<uint32_t>("subtype"));
  // In the container text the type is the scheduler type, 0 for timed events and 1 for channel
  // actions, and the subtype comes from the message text.
  const CommandFactory* f = FindCommand(c.type & 0xFF, subtype);
  if (!f) {
    return nullptr;
  }
  return c.response ? f->responseFromText(c.command) : f->requestFromText(c.command);
}

// The constructors of a message built on a shared template: the template's
// (identifier byte, "subtype"), then the message's own fields.
#define VM_SCHEDULER_SOURCE_CONSTRUCTORS(Class, Base)                       \
  Class::Class(const uint8_t* data, uint32_t length) : Base(data, length) { \
    FromBytes(data, length);                                                \
  }                                                                         \
  Class::Class(const std::wstring& text) : Base(text) { FromText(text); }

// --- timed-event messages ------------------------------------------------------------

namespace {
// A text option without default that a message needs: absent, it fails
// without a log line, as reading an absent option always has.
std::wstring Required(const text::ParsedText& p, const char* key) {
  return p.Get<std::wstring>(key);
}
}  // namespace

// Shared by the requests that carry one record. D names the option (kRecordKey) and the member
// that holds the record (kRecord, a pointer to member); Record brings its constructors from text
// and bytes, ToString and Encode. A further record type needs all of these.
template <class D, class Family, class Record, uint8_t Subtype>
const text::RecordText<D>& SchedulerRecordRequest<D, Family, Record, Subtype>::Text() {
  static const text::RecordText<D> f = [] {
    text::RecordText<D> f = command::MessageText<D, SchedulerCommand>();
    f.AddCustom(
        [](text::OptionSet& o) {
          static const std::string help = std::string(Record::kName) + " item";
          o.AddOptional<std::wstring>(D::kRecordKey, help.c_str());
        },
        [](const text::ParsedText& p, D& r) { r.*D::kRecord = Record(Required(p, D::kRecordKey)); },
        [](text::TextBuilder& b, const D& r) {
          b.AddNested(D::kRecordKey, (r.*D::kRecord).ToString());
        });
    return f;
  }();
  return f;
}
template <class D, class Family, class Record, uint8_t Subtype>
void SchedulerRecordRequest<D, Family, Record, Subtype>::Decode(ByteReader& in) {
  in.Skip(1);
  // The record gets all bytes behind the identifier and checks their length itself.
  static_cast<D&>(*this).*D::kRecord = Record(in.Current(), static_cast<uint32_t>(in.Remaining()));
}
template <class D, class Family, class Record, uint8_t Subtype>
void SchedulerRecordRequest<D, Family, Record, Subtype>::Encode(ByteWriter& out) const {
  SchedulerCommand::Encode(out);
  (static_cast<const D&>(*this).*D::kRecord).Encode(out);
}

// The template bodies exist only in this source file, so each message built on them needs its
// explicit instantiation here; without it other source files fail to link.
template struct SchedulerRecordRequest<SchedulerTimedEventAddItemRequest,
                                       SchedulerTimedEventRequest, TimedEvent,
                                       SchedulerTimedEventAddItem>;
template struct SchedulerRecordRequest<SchedulerActionAddChannelRequest, SchedulerActionRequest,
                                       ChannelAction, SchedulerActionAddChannel>;

template <class D>
const text::RecordText<D>& SchedulerTimedEventItemResponse<D>::Text() {
  using R = SchedulerTimedEventItemResponse<D>;
  static const text::RecordText<D> f = [] {
    text::RecordText<D> f = command::MessageText<D, SchedulerCommand>();
    f.AddCustom(
        [](text::OptionSet& o) {
          o.Add<bool>("hasItem", false, "the timedEvent is valid");
          o.AddOptional<std::wstring>("timedEvent", "TimedEvent item");
        },
        [](const text::ParsedText& p, D& r) {
          r.hasItem = p.Get<bool>("hasItem");
          // The event is required only when hasItem is true. With false, a missing "timedEvent" is
          // accepted and one that is given is ignored.
          if (r.hasItem) {
            r.timedEvent = TimedEvent(Required(p, "timedEvent"));
          }
        },
        [](text::TextBuilder& b, const D& r) {
          const R& item = r;
          b.Add("hasItem", item.hasItem);
          if (item.hasItem) {
            b.AddNested("timedEvent", item.timedEvent.ToString());
          }
        });
    return f;
  }();
  return f;
}

template <class D>
void SchedulerTimedEventItemResponse<D>::Decode(ByteReader& in) {
  // One event when the payload holds all of it; a shorter one answers "none".
  if (in.Size() >= 1 + TimedEvent::kSize) {
    in.Skip(1);
    hasItem = true;
    timedEvent = TimedEvent(in.Current(), static_cast<uint32_t>(in.Remaining()));
  }
}

template <class D>
void SchedulerTimedEventItemResponse<D>::Encode(ByteWriter& out) const {
  SchedulerCommand::Encode(out);
  // hasItem has no byte of its own. Leaving the event out is what says "none", and Decode infers
  // the flag from the size.
  if (hasItem) {
    timedEvent.Encode(out);
  }
}

template struct SchedulerTimedEventItemResponse<SchedulerTimedEventGetLastResponse>;
template struct SchedulerTimedEventItemResponse<SchedulerTimedEventGetNextResponse>;

// FromBytes and FromText run in the constructor body, after the base and all member initialisers.
// Run from the base, their results in members of the derived class would be overwritten by those
// initialisers.
VM_SCHEDULER_SOURCE_CONSTRUCTORS(SchedulerTimedEventGetLastResponse,
                                 SchedulerTimedEventItemResponse)
VM_SCHEDULER_SOURCE_CONSTRUCTORS(SchedulerTimedEventGetNextResponse,
                                 SchedulerTimedEventItemResponse)

// --- batch responses ------------------------------------------------------------------

namespace {
// Checks the size of a batch response and reads past its identifier.
void SkipBatchIdentifier(ByteReader& in, const char* className) {
  // One byte for the identifier and at least one behind it, so the callers can rely on Remaining()
  // being 1 or more afterwards.
  if (in.Size() < 2) {
    command::ThrowClassSize(className, in.Size(), 2);
  }
  in.Skip(1);
}
}  // namespace

template <class D, class Family, class Record, SchedulerBatchRead Read>
const text::RecordText<D>& SchedulerBatchResponse<D, Family, Record, Read>::Text() {
  using R = SchedulerBatchResponse<D, Family, Record, Read>;
  static const text::RecordText<D> f = [] {
    text::RecordText<D> f = command::MessageText<D, SchedulerCommand>();
    // The word "template" is needed because the type of f depends on D; without it the compiler
    // would take the "<" for a comparison.
    f.template Add<uint32_t, uint8_t>("batchNumber", &R::batchNumber, 255, "batch number");
    const std::string help = std::string("list of ") + Record::kName + " items";
    f.template AddNestedList<Record>(D::kRecordKey, D::kRecords, help.c_str(),
                                     [](const std::wstring& t) { return Record(t); });
    return f;
  }();
  return f;
}
template <class D, class Family, class Record, SchedulerBatchRead Read>
void SchedulerBatchResponse<D, Family, Record, Read>::Decode(ByteReader& in) {
  SkipBatchIdentifier(in, D::kName);
  // The list is a member of the derived message, reached through the pointer to member that D
  // supplies. Records are appended to it.
  std::vector<Record>& records = static_cast<D&>(*this).*D::kRecords;
  // Chosen at compile time, so a Record used in this mode does not need the fixed kSize that the
  // loop further down depends on.
  if constexpr (Read == SchedulerBatchRead::BatchOrOneRecord) {
    // A single byte is a batch number alone, as a record has at least 10 bytes. Anything longer is
    // taken as one record, and batchNumber keeps its initial value.
    if (in.Remaining() != 1) {
      // Nodes send a record without a batch byte in front of it.
      records.emplace_back(in.Current(), static_cast<uint32_t>(in.Remaining()));
      return;
    }
  }
  batchNumber = in.U8();
  if constexpr (Read == SchedulerBatchRead::BatchThenRecords) {
    // Steps through records of equal size: 25 bytes behind the batch number give two events of 11
    // bytes, and the last 3 bytes are ignored.
    while (in.Remaining() >= Record::kSize) {
      records.emplace_back(in.Current(), Record::kSize);
      // The record reads through its own reader, so this one has to be moved on by hand or the
      // loop would never end.
      in.Skip(Record::kSize);
    }
  }
}
template <class D, class Family, class Record, SchedulerBatchRead Read>
void SchedulerBatchResponse<D, Family, Record, Read>::Encode(ByteWriter& out) const {
  SchedulerCommand::Encode(out);
  out.U8(batchNumber);
  for (const Record& r : static_cast<const D&>(*this).*D::kRecords) {
    r.Encode(out);
  }
}

template struct SchedulerBatchResponse<SchedulerTimedEventGetAllResponse,
                                       SchedulerTimedEventResponse, TimedEvent,
                                       SchedulerBatchRead::BatchThenRecords>;
// Channel actions vary in length, so this response uses the mode that reads at most one record.
template struct SchedulerBatchResponse<SchedulerActionGetChannelResponse, SchedulerActionResponse,
                                       ChannelAction, SchedulerBatchRead::BatchOrOneRecord>;

// --- channel-action messages ------------------------------------------------------------

template <class D, uint8_t Subtype>
const text::RecordText<D>& SchedulerActionChannelRequest<D, Subtype>::Text() {
  using R = SchedulerActionChannelRequest<D, Subtype>;
  static const text::RecordText<D> f = [] {
    text::RecordText<D> f = command::MessageText<D, SchedulerCommand>();
    f.template Add<uint32_t, uint8_t>("channelNumber", &R::channelNumber, 0,
                                      "Event channel number");
    return f;
  }();
  return f;
}
template <class D, uint8_t Subtype>
void SchedulerActionChannelRequest<D, Subtype>::Decode(ByteReader& in) {
  // Needs the identifier and the channel number; further bytes are ignored.
  if (in.Size() < 2) {
    command::ThrowClassSize(D::kName, in.Size(), 2);
  }
  in.Skip(1);
  channelNumber = in.U8();
}
template <class D, uint8_t Subtype>
void SchedulerActionChannelRequest<D, Subtype>::Encode(ByteWriter& out) const {
  SchedulerCommand::Encode(out);
  out.U8(channelNumber);
}

template struct SchedulerActionChannelRequest<SchedulerActionGetChannelRequest,
                                              SchedulerActionGetChannel>;
template struct SchedulerActionChannelRequest<SchedulerActionDeleteChannelRequest,
                                              SchedulerActionDeleteChannel>;

// These constructors read the subtype in the base first and the channel number after it, both from
// the same data.
VM_SCHEDULER_SOURCE_CONSTRUCTORS(SchedulerActionGetChannelRequest, SchedulerActionChannelRequest)
VM_SCHEDULER_SOURCE_CONSTRUCTORS(SchedulerActionDeleteChannelRequest, SchedulerActionChannelRequest)

const text::RecordText<SchedulerActionGetActiveChannelResponse>&
SchedulerActionGetActiveChannelResponse::Text() {
  using R = SchedulerActionGetActiveChannelResponse;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f = command::MessageText<R, SchedulerCommand>();
    f.Add<uint32_t>("batchNumber", &R::batchNumber, 255, "batch number");
    f.AddBytes("channelData", &R::channelData, "channelData in hex format");
    return f;
  }();
  return f;
}
void SchedulerActionGetActiveChannelResponse::Decode(ByteReader& in) {
  SkipBatchIdentifier(in, kName);
  // Exactly one byte behind the identifier is the batch number, and channelData stays as it is.
  // With more bytes batchNumber is the field left alone.
  if (in.Remaining() == 1) {
    batchNumber = in.U8();
    return;
  }
  // Nodes send the data without a batch byte in front of it.
  channelData = in.Rest();
}
void SchedulerActionGetActiveChannelResponse::Encode(ByteWriter& out) const {
  SchedulerCommand::Encode(out);
  out.U8(batchNumber);
  out.Write(channelData);
}

const text::RecordText<SchedulerActionGetChannelListResponse>&
SchedulerActionGetChannelListResponse::Text() {
  using R = SchedulerActionGetChannelListResponse;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f = command::MessageText<R, SchedulerCommand>();
    f.AddCustom(
        [](text::OptionSet& o) {
          o.AddNumberList<uint32_t>("channelNumber", "list of channel numbers");
        },
        [](const text::ParsedText& p, R& r) {
          for (uint32_t n : p.NumberList<uint32_t>("channelNumber")) {
            // A channel number is one byte in the payload, so only 0 to 255 come through this cast
            // unchanged.
            r.channelNumbers.push_back(static_cast<uint8_t>(n));
          }
        },
        [](text::TextBuilder& b, const R& r) {
          for (uint8_t n : r.channelNumbers) {
            b.Add("channelNumber", static_cast<uint32_t>(n));
          }
        });
    return f;
  }();
  return f;
}
void SchedulerActionGetChannelListResponse::Decode(ByteReader& in) {
  in.Skip(1);
  // The list has no count byte; its length is the payload size less the identifier. The bytes 45
  // 01 07 give the channels 1 and 7, and an identifier alone gives an empty list.
  channelNumbers = in.Rest();
}
void SchedulerActionGetChannelListResponse::Encode(ByteWriter& out) const {
  // The identifier has to come first, as Parse picks the message class from it; the channel
  // numbers follow without a separator.
  SchedulerCommand::Encode(out);
  out.Write(channelNumbers);
}

#undef VM_SCHEDULER_SOURCE_CONSTRUCTORS

}  // namespace velmora
