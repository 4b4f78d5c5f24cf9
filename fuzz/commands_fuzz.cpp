// The command container and its six groups from a node's bytes, and the
// scheduler's records that travel inside them.
//
// Input: a selector byte (0 the container, 1 a timed event, 2 a channel
// action), then the bytes.
//
// Properties: a message the container reads writes back (GetBytes matches
// GetEncodedSize); the written message reads back and writes the same bytes;
// its text reads back to the same text and bytes. The same for the two
// scheduler records.
// Differences the formats specify, and so left out of the comparison:
// - the first write may differ from the input (the length byte is written
//   afresh, bytes past the command's fields are not kept): the message read
//   back from it is the reference;
// - the scheduler's GetChannel and GetActiveChannel responses carrying a
//   record or data are read without the batch byte that their writer puts in
//   front: their bytes are not read back, only their text round trip checked;
// - numbers print with six significant digits (the text form's format), so
//   a value read from bytes can come back from its text rounded: bytes are
//   compared between text round trips, not with the bytes first read (the
//   channel action holds no such number: its bytes come back exactly);
// - the logging search condition is capped at 3 in text while its byte
//   carries any value, and a clock value of 0 in text means the current
//   time: such messages are not compared with their text;
// - a message holding a value outside the range its text option accepts is
//   refused from its text with the range check's error (see IsRangeRefusal
//   in support/FuzzSupport.h).

#include <stdexcept>
#include <string>

#include "data/VelmoraCommands.h"
#include "data/command/LoggingCommands.h"
#include "data/command/SchedulerCommands.h"
#include "data/command/ServiceCommands.h"
#include "support/FuzzSupport.h"
#include "support/Samples.h"

using namespace velmora;
using namespace velmora::fuzz;

namespace {

Bytes Write(const VelmoraCommands& c) {
  Bytes out(VelmoraCommands::kMaxMessageSize);
  const uint32_t n = c.GetBytes(out.data());
  Check(n == c.GetEncodedSize(), "container writes the length it encodes");
  out.resize(n);
  return out;
}

// Fields whose text reads differently from their bytes, as specified: the
// logging search condition is capped at 3 in text; a clock value of 0 in
// text means the current time.
bool TextReadsAFieldOtherwise(const VelmoraCommand& c) {
  if (const auto* r = dynamic_cast<const LoggingGetFirstRequest*>(&c)) return r->condition > 3;
  if (const auto* r = dynamic_cast<const RTCValue*>(&c)) return r->timestamp == 0;
  return false;
}

bool WrittenBatchReadsAsData(const VelmoraCommand& c) {
  if (const auto* r = dynamic_cast<const SchedulerActionGetChannelResponse*>(&c))
    return !r->channelActions.empty();
  if (const auto* r = dynamic_cast<const SchedulerActionGetActiveChannelResponse*>(&c))
    return !r->channelData.empty();
  return false;
}

void Container(const Bytes& input) {
  std::unique_ptr<VelmoraCommands> first;
  try {
    first = std::make_unique<VelmoraCommands>(input.data(), static_cast<uint32_t>(input.size()));
  } catch (const std::runtime_error&) {
    return;
  }
  if (!first->GetCommand()) return;
  (void)first->GetGroup();
  (void)first->GetType();
  (void)first->GetIsResponse();
  const Bytes written = Write(*first);
  if (written.empty()) return;  // refused to be written (logged): nothing to compare
  std::wstring text = first->ToString();
  if (!WrittenBatchReadsAsData(*first->GetCommand())) {
    const VelmoraCommands second(written.data(), static_cast<uint32_t>(written.size()));
    Check(second.GetCommand() != nullptr, "written message reads back as a command");
    const Bytes again = Write(second);
    SameBytes(written, again, "message read back from its bytes");
    text = second.ToString();
    SameText(text, VelmoraCommands(again.data(), static_cast<uint32_t>(again.size())).ToString(),
             "text of the message read back from its bytes");
  }
  std::unique_ptr<VelmoraCommands> read;
  try {
    read = std::make_unique<VelmoraCommands>(text);
  } catch (const std::runtime_error& e) {
    Check(IsRangeRefusal(e), "text of a message read from bytes refused", e.what());
    return;
  }
  const VelmoraCommands& fromText = *read;
  if (!TextReadsAFieldOtherwise(*first->GetCommand()))
    SameText(text, fromText.ToString(), "message read back from its text");
  const VelmoraCommands again(fromText.ToString());
  SameBytes(Write(fromText), Write(again), "bytes of the message stable after a text round trip");
}

void Event(const Bytes& input) {
  std::unique_ptr<TimedEvent> first;
  try {
    first = std::make_unique<TimedEvent>(input.data(), static_cast<uint32_t>(input.size()));
  } catch (const std::runtime_error&) {
    return;
  }
  Bytes written(TimedEvent::kSize);
  written.resize(first->GetBytes(written.data()));
  const TimedEvent second(written.data(), static_cast<uint32_t>(written.size()));
  Bytes again(TimedEvent::kSize);
  again.resize(second.GetBytes(again.data()));
  SameBytes(written, again, "timed event read back from its bytes");
  const std::wstring text = first->ToString();
  const TimedEvent fromText(text);
  SameText(text, fromText.ToString(), "timed event read back from its text");
}

void Action(const Bytes& input) {
  std::unique_ptr<ChannelAction> first;
  try {
    first = std::make_unique<ChannelAction>(input.data(), static_cast<uint32_t>(input.size()));
  } catch (const std::runtime_error&) {
    return;
  }
  Check(first->GetEncodedSize() <= ChannelAction::kMaxSize,
        "channel action within its maximum size");
  const Bytes written = first->Encoded();
  const ChannelAction second(written.data(), static_cast<uint32_t>(written.size()));
  SameBytes(written, second.Encoded(), "channel action read back from its bytes");
  const std::wstring text = first->ToString();
  const ChannelAction fromText(text);
  SameText(text, fromText.ToString(), "channel action read back from its text");
  SameBytes(written, fromText.Encoded(), "bytes of the channel action read back from its text");
}

SeedList Seeds() {
  SeedList seeds;
  for (const VelmoraCommands& c : SampleCommands()) {
    const Bytes message = Write(c);
    seeds.push_back(WithSelector(0, message));
  }
  TimedEvent event;
  event.eventChannel = 3;
  event.intervalRecurrence = 2;
  event.interval = 5;
  event.firstEventTimestamp = 1600000000;
  event.lastEventTimestamp = 1600086400;
  Bytes eventBytes(TimedEvent::kSize);
  eventBytes.resize(event.GetBytes(eventBytes.data()));
  seeds.push_back(WithSelector(1, eventBytes));
  ChannelAction action;
  action.channelNumber = 3;
  action.timeOffset = 60;
  action.name = L"LOG.TXT";
  action.action = {1, 2, 3, 4, 5};
  seeds.push_back(WithSelector(2, action.Encoded()));
  return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return Setup(argc, argv, Seeds); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const Bytes input(data + 1, data + size);
  switch (data[0] % 3) {
    case 0: Container(input); break;
    case 1: Event(input); break;
    default: Action(input); break;
  }
  return 0;
}
