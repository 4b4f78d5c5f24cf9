#pragma once
// Command group 6 (Scheduler): a node's table of timed events and, per event
// channel, the actions the node carries out when the channel fires.
//
// The group has no type byte: every payload begins with one identifier byte,
// the scheduler type in bits 7-6 (0 timed events, 1 channel actions) and the
// subtype (the command within the family) in bits 5-0.
//
// Two things follow what nodes send and are kept on purpose:
// - the result byte of the result responses is 0x00 for success (written 0x00
//   for true, 0xFF for false), the opposite of the plain one-byte result;
// - the GetChannel and GetActiveChannel responses always write a batch byte,
//   but a payload longer than two bytes is read without one.

#include <cstdint>
#include <string>
#include <vector>

#include "data/command/VelmoraCommand.h"

namespace velmora {

// One timed event: fires `eventChannel` first at `firstEventTimestamp`, then
// at the recurrence until `lastEventTimestamp` (Unix seconds). 11 bytes.
struct TimedEvent : CommandRecord<TimedEvent> {
  static constexpr const char* kName = "TimedEvent";
  static constexpr uint32_t kSize = 11;

  uint8_t intervalRecurrence = 0;  // 0 single, 1 minute, 2 hour, 3 day, 4 week, 5 month, 6 year
  uint8_t interval = 0;
  uint32_t firstEventTimestamp = 0;
  uint32_t lastEventTimestamp = 0;
  uint8_t eventChannel = 0;

  TimedEvent() = default;
  // Reads the first 11 bytes; fewer throw.
  TimedEvent(const uint8_t* data, uint32_t length);
  explicit TimedEvent(const std::wstring& text);

  // Writes the 11 bytes (the recurrence cut to its 4 bits); returns 11.
  uint32_t GetBytes(uint8_t* out) const;
  void Encode(ByteWriter& out) const;

  static const text::RecordText<TimedEvent>& Text();
};

// One action of an event channel. On the wire: a 16-bit total length, the
// channel, the flags, the time offset, the address, the name (UTF-8, ended by
// a zero byte) and the action bytes.
struct ChannelAction : CommandRecord<ChannelAction> {
  static constexpr const char* kName = "ChannelAction";
  static constexpr uint32_t kFixedSize = 11;    // everything but the name and action bytes
  static constexpr uint32_t kMaxSize = 0xFFFF;  // what the length field can say
  static constexpr uint16_t kLocalAddress = 0xFFF8;

  bool preserveAction = false;
  uint8_t channelNumber = 0;
  uint32_t timeOffset = 0;  // seconds after the previous action or the event
  uint16_t address = kLocalAddress;
  std::wstring name;
  std::vector<uint8_t> action;  // opaque here

  ChannelAction() = default;
  // Reads one record of `length` bytes at most; bytes behind its own length
  // are not read. A name that is not valid UTF-8 reads one character per byte.
  ChannelAction(const uint8_t* data, uint32_t length);
  // Refuses a record longer than kMaxSize (logged at -1, like a parse error).
  explicit ChannelAction(const std::wstring& text);

  // The record's length: kFixedSize + the name's UTF-8 bytes + the action's.
  uint32_t GetEncodedSize() const;
  // Writes GetEncodedSize() bytes and returns their count; a record longer
  // than kMaxSize throws std::runtime_error and writes nothing.
  uint32_t GetBytes(uint8_t* out) const;
  // The record in a vector of its own size (throws as GetBytes does).
  std::vector<uint8_t> Encoded() const;
  void Encode(ByteWriter& out) const;

  static const text::RecordText<ChannelAction>& Text();
};

struct SchedulerCommand : GroupCommand<VelmoraCommandGroups::Scheduler> {
  uint8_t subtype = 0;  // the command within the family; 6 bits on the wire

  // From the whole frame (length byte, group byte, the message's bytes).
  static CommandPtr Parse(const uint8_t* frame, uint32_t length);
  // From the container's text form.
  static CommandPtr Parse(const std::wstring& containerText);

protected:
  explicit SchedulerCommand(uint8_t subtype) : subtype(subtype) {}
  // Reads the identifier byte; an empty payload throws.
  SchedulerCommand(const uint8_t* data, uint32_t length);
  explicit SchedulerCommand(const std::wstring& text);

  // The identifier byte; a message writes its fields behind it.
  void Encode(ByteWriter& out) const override;
  // " --subtype=<n>", without a class name.
  std::wstring ToString() const override;
  static const po::options_description GetOptionDescription();

  // A message's option list: "subtype" first, in the options and in the
  // text form, then the message's own keys.
  template <class D, class B>
  friend text::RecordText<D> command::MessageText();
};

// The four family bases: scheduler type and direction.
template <uint8_t Type, bool Response>
struct SchedulerFamily : SchedulerCommand {
  uint8_t GetType() const override { return Type; }
  bool IsResponse() const override { return Response; }

protected:
  using SchedulerCommand::SchedulerCommand;
};

struct SchedulerTimedEventRequest : SchedulerFamily<0, false> {
protected:
  using SchedulerFamily::SchedulerFamily;
};
struct SchedulerTimedEventResponse : SchedulerFamily<0, true> {
protected:
  SchedulerTimedEventResponse(const uint8_t* data, uint32_t length)
      : SchedulerFamily(data, length) {}
  explicit SchedulerTimedEventResponse(const std::wstring& text) : SchedulerFamily(text) {}
};
struct SchedulerActionRequest : SchedulerFamily<1, false> {
protected:
  using SchedulerFamily::SchedulerFamily;
};
struct SchedulerActionResponse : SchedulerFamily<1, true> {
protected:
  SchedulerActionResponse(const uint8_t* data, uint32_t length) : SchedulerFamily(data, length) {}
  explicit SchedulerActionResponse(const std::wstring& text) : SchedulerFamily(text) {}
};

// Constructors from bytes and text of a message: the family base first
// (identifier byte, "subtype"), then the message's own fields.
#define VM_SCHEDULER_FACES(Class)                          \
  VM_SCHEDULER_CONSTRUCTORS(Class, CommandFaces);          \
  static const ::velmora::text::RecordText<Class>& Text(); \
  void Decode(::velmora::ByteReader& in);                  \
  void Encode(::velmora::ByteWriter& out) const override
// The same constructors on the direct base `Base`.
#define VM_SCHEDULER_CONSTRUCTORS(Class, Base)                       \
  static constexpr const char* kName = #Class;                       \
  Class(const uint8_t* data, uint32_t length) : Base(data, length) { \
    this->FromBytes(data, length);                                   \
  }                                                                  \
  explicit Class(const std::wstring& text) : Base(text) { this->FromText(text); }

// A request that carries one record (the event to add, the channel action to
// add) behind its identifier byte. D holds the record as D::kRecord under the
// key D::kRecordKey.
template <class D, class Family, class Record, uint8_t Subtype>
struct SchedulerRecordRequest : CommandFaces<D, Family> {
  SchedulerRecordRequest() : CommandFaces<D, Family>(Subtype) {}
  static const text::RecordText<D>& Text();
  void Decode(ByteReader& in);
  void Encode(ByteWriter& out) const override;

protected:
  using CommandFaces<D, Family>::CommandFaces;
};

// How a batch response's payload is read; it is always written as the
// identifier, the batch byte and the records.
enum class SchedulerBatchRead : uint8_t {
  // The batch byte, then whole records back to back; a record cut short at
  // the end is left out.
  BatchThenRecords,
  // The batch byte alone, or one record without a batch byte in front of it
  // (what nodes send).
  BatchOrOneRecord,
};

// A response that answers one batch: its number and a list of records of one
// type. D holds the list as D::kRecords under the key D::kRecordKey.
template <class D, class Family, class Record, SchedulerBatchRead Read>
struct SchedulerBatchResponse : CommandFaces<D, Family> {
  uint8_t batchNumber = 0;
  static const text::RecordText<D>& Text();
  void Decode(ByteReader& in);
  void Encode(ByteWriter& out) const override;

protected:
  using CommandFaces<D, Family>::CommandFaces;
};

// A request that is its identifier byte alone.
template <class D, class Family, uint8_t Subtype>
struct SchedulerIdentifierRequest : Family {
  SchedulerIdentifierRequest() : Family(Subtype) {}
  SchedulerIdentifierRequest(const uint8_t* data, uint32_t length) : Family(data, length) {}
  explicit SchedulerIdentifierRequest(const std::wstring& text) : Family(text) {}
  void Encode(ByteWriter& out) const override { SchedulerCommand::Encode(out); }
  std::wstring ToString() const override {
    return command::ClassName<D>() + SchedulerCommand::ToString();
  }
  static const po::options_description GetOptionDescription() {
    return command::OptionsOf<D>(SchedulerCommand::GetOptionDescription());
  }
};

// A response that carries one result byte, 0x00 for success.
template <class D, class Family>
struct SchedulerResultResponse : Family, BoolValue {
  SchedulerResultResponse(const uint8_t* data, uint32_t length)
      : Family(data, length), BoolValue(data + 1, length - 1) {
    ByteReader in(data, length, D::kName);
    result = in.PeekU8(1) == 0x00;
  }
  explicit SchedulerResultResponse(const std::wstring& text) : Family(text), BoolValue(text) {}
  uint32_t GetBytes(uint8_t* out) const override { return Family::GetBytes(out); }
  void Encode(ByteWriter& out) const override {
    SchedulerCommand::Encode(out);
    out.U8(result ? 0x00 : 0xFF);
  }
  std::wstring ToString() const override {
    return command::ClassName<D>() + SchedulerCommand::ToString() + BoolValue::ToString();
  }
  static const po::options_description GetOptionDescription() {
    return command::OptionsOf<D>(SchedulerCommand::GetOptionDescription(),
                                 BoolValue::GetOptionDescription());
  }
};

// The name and constructors of a message built on a shared template; they are
// defined in the source (VM_SCHEDULER_CONSTRUCTORS), where its log lines name
// the message's constructor.
#define VM_SCHEDULER_SHARED_FACES(Class)       \
  static constexpr const char* kName = #Class; \
  Class(const uint8_t* data, uint32_t length); \
  explicit Class(const std::wstring& text)

#define VM_SCHEDULER_REQUEST(Class, Family, Subtype)                        \
  struct Class final : SchedulerIdentifierRequest<Class, Family, Subtype> { \
    static constexpr const char* kName = #Class;                            \
    using SchedulerIdentifierRequest::SchedulerIdentifierRequest;           \
  }
#define VM_SCHEDULER_RESULT(Class, Family)                      \
  struct Class final : SchedulerResultResponse<Class, Family> { \
    static constexpr const char* kName = #Class;                \
    using SchedulerResultResponse::SchedulerResultResponse;     \
  }

// --- timed events (type 0) ----------------------------------------------------------

enum SchedulerTimedEventCommands : uint8_t {
  SchedulerTimedEventAddItem = 0,
  SchedulerTimedEventGetAll = 1,
  SchedulerTimedEventGetLast = 2,
  SchedulerTimedEventGetNext = 3,
  SchedulerTimedEventClear = 4,
};

struct SchedulerTimedEventAddItemRequest final
    : SchedulerRecordRequest<SchedulerTimedEventAddItemRequest, SchedulerTimedEventRequest,
                             TimedEvent, SchedulerTimedEventAddItem> {
  TimedEvent timedEvent;
  static constexpr auto kRecord = &SchedulerTimedEventAddItemRequest::timedEvent;
  static constexpr const char* kRecordKey = "timedEvent";
  SchedulerTimedEventAddItemRequest() = default;
  VM_SCHEDULER_CONSTRUCTORS(SchedulerTimedEventAddItemRequest, SchedulerRecordRequest);
};
VM_SCHEDULER_RESULT(SchedulerTimedEventAddItemResponse, SchedulerTimedEventResponse);

VM_SCHEDULER_REQUEST(SchedulerTimedEventGetAllRequest, SchedulerTimedEventRequest,
                     SchedulerTimedEventGetAll);
struct SchedulerTimedEventGetAllResponse final
    : SchedulerBatchResponse<SchedulerTimedEventGetAllResponse, SchedulerTimedEventResponse,
                             TimedEvent, SchedulerBatchRead::BatchThenRecords> {
  std::vector<TimedEvent> timedEvents;
  static constexpr auto kRecords = &SchedulerTimedEventGetAllResponse::timedEvents;
  static constexpr const char* kRecordKey = "timedEvent";
  VM_SCHEDULER_CONSTRUCTORS(SchedulerTimedEventGetAllResponse, SchedulerBatchResponse);
};

VM_SCHEDULER_REQUEST(SchedulerTimedEventGetLastRequest, SchedulerTimedEventRequest,
                     SchedulerTimedEventGetLast);
VM_SCHEDULER_REQUEST(SchedulerTimedEventGetNextRequest, SchedulerTimedEventRequest,
                     SchedulerTimedEventGetNext);

// GetLast and GetNext answer one event, or none.
template <class D>
struct SchedulerTimedEventItemResponse : CommandFaces<D, SchedulerTimedEventResponse> {
  bool hasItem = false;
  TimedEvent timedEvent;
  static const text::RecordText<D>& Text();
  void Decode(ByteReader& in);
  void Encode(ByteWriter& out) const override;

protected:
  using CommandFaces<D, SchedulerTimedEventResponse>::CommandFaces;
};

struct SchedulerTimedEventGetLastResponse final
    : SchedulerTimedEventItemResponse<SchedulerTimedEventGetLastResponse> {
  VM_SCHEDULER_SHARED_FACES(SchedulerTimedEventGetLastResponse);
};
struct SchedulerTimedEventGetNextResponse final
    : SchedulerTimedEventItemResponse<SchedulerTimedEventGetNextResponse> {
  VM_SCHEDULER_SHARED_FACES(SchedulerTimedEventGetNextResponse);
};

VM_SCHEDULER_REQUEST(SchedulerTimedEventClearRequest, SchedulerTimedEventRequest,
                     SchedulerTimedEventClear);
VM_SCHEDULER_RESULT(SchedulerTimedEventClearResponse, SchedulerTimedEventResponse);

// --- channel actions (type 1) ---------------------------------------------------

enum SchedulerActionCommands : uint8_t {
  SchedulerActionAddChannel = 0,
  SchedulerActionGetChannel = 1,
  SchedulerActionGetActiveChannel = 2,
  SchedulerActionDeleteChannel = 3,
  SchedulerActionGetChannelList = 4,
  SchedulerActionClear = 5,
};

struct SchedulerActionAddChannelRequest final
    : SchedulerRecordRequest<SchedulerActionAddChannelRequest, SchedulerActionRequest,
                             ChannelAction, SchedulerActionAddChannel> {
  ChannelAction channelAction;
  static constexpr auto kRecord = &SchedulerActionAddChannelRequest::channelAction;
  static constexpr const char* kRecordKey = "channelAction";
  SchedulerActionAddChannelRequest() = default;
  VM_SCHEDULER_CONSTRUCTORS(SchedulerActionAddChannelRequest, SchedulerRecordRequest);
};
VM_SCHEDULER_RESULT(SchedulerActionAddChannelResponse, SchedulerActionResponse);

// GetChannel and DeleteChannel name one channel.
template <class D, uint8_t Subtype>
struct SchedulerActionChannelRequest : CommandFaces<D, SchedulerActionRequest> {
  uint8_t channelNumber = 0;
  SchedulerActionChannelRequest() : CommandFaces<D, SchedulerActionRequest>(Subtype) {}
  static const text::RecordText<D>& Text();
  void Decode(ByteReader& in);
  void Encode(ByteWriter& out) const override;

protected:
  using CommandFaces<D, SchedulerActionRequest>::CommandFaces;
};

struct SchedulerActionGetChannelRequest final
    : SchedulerActionChannelRequest<SchedulerActionGetChannelRequest, SchedulerActionGetChannel> {
  VM_SCHEDULER_SHARED_FACES(SchedulerActionGetChannelRequest);
  SchedulerActionGetChannelRequest() = default;
};
struct SchedulerActionGetChannelResponse final
    : SchedulerBatchResponse<SchedulerActionGetChannelResponse, SchedulerActionResponse,
                             ChannelAction, SchedulerBatchRead::BatchOrOneRecord> {
  std::vector<ChannelAction> channelActions;
  static constexpr auto kRecords = &SchedulerActionGetChannelResponse::channelActions;
  static constexpr const char* kRecordKey = "channelAction";
  VM_SCHEDULER_CONSTRUCTORS(SchedulerActionGetChannelResponse, SchedulerBatchResponse);
};

VM_SCHEDULER_REQUEST(SchedulerActionGetActiveChannelRequest, SchedulerActionRequest,
                     SchedulerActionGetActiveChannel);
struct SchedulerActionGetActiveChannelResponse final
    : CommandFaces<SchedulerActionGetActiveChannelResponse, SchedulerActionResponse> {
  uint8_t batchNumber = 0;
  std::vector<uint8_t> channelData;
  VM_SCHEDULER_FACES(SchedulerActionGetActiveChannelResponse);
};

struct SchedulerActionDeleteChannelRequest final
    : SchedulerActionChannelRequest<SchedulerActionDeleteChannelRequest,
                                    SchedulerActionDeleteChannel> {
  VM_SCHEDULER_SHARED_FACES(SchedulerActionDeleteChannelRequest);
  SchedulerActionDeleteChannelRequest() = default;
};
VM_SCHEDULER_RESULT(SchedulerActionDeleteChannelResponse, SchedulerActionResponse);

VM_SCHEDULER_REQUEST(SchedulerActionGetChannelListRequest, SchedulerActionRequest,
                     SchedulerActionGetChannelList);
struct SchedulerActionGetChannelListResponse final
    : CommandFaces<SchedulerActionGetChannelListResponse, SchedulerActionResponse> {
  std::vector<uint8_t> channelNumbers;
  VM_SCHEDULER_FACES(SchedulerActionGetChannelListResponse);
};

VM_SCHEDULER_REQUEST(SchedulerActionClearRequest, SchedulerActionRequest, SchedulerActionClear);
VM_SCHEDULER_RESULT(SchedulerActionClearResponse, SchedulerActionResponse);

#undef VM_SCHEDULER_FACES
#undef VM_SCHEDULER_CONSTRUCTORS
#undef VM_SCHEDULER_SHARED_FACES
#undef VM_SCHEDULER_REQUEST
#undef VM_SCHEDULER_RESULT

}  // namespace velmora
