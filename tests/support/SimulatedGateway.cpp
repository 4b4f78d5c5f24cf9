#include "support/SimulatedGateway.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <span>
#include <string>
#include <utility>

#include "data/ByteCodec.h"
#include "data/command/FlashCommands.h"
#include "data/command/LoggingCommands.h"
#include "data/command/ServiceCommands.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "io/TransportOutputHandler.h"
#include "io/headers/APHeader.h"
#include "io/headers/DataPayload.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/RRPHeader.h"
#include "io/headers/RTFPHeader.h"
#include "io/headers/SACPHeader.h"
#include "io/headers/SerialHeader.h"
#include "io/headers/SerialReceiveLoop.h"
#include "support/SimulatedFlash.h"
#include "support/SimulatedFlashLog.h"
#include "support/SimulatedReprogramming.h"

namespace velmora::test {

namespace {

using Bytes = std::vector<uint8_t>;
using T = TransportProtocolHeader;

constexpr uint32_t kBroadcast = 0xFFFF;
constexpr size_t kFramesPerWindow = 4;
// Caps what one stream may send in a pass, so that a stream without an interval cannot keep the
// thread from host frames. Messages beyond it stay due and go out in the next passes.
constexpr uint32_t kMaxStreamBatch = 64;

// Where the parts of one message begin: the chain read the way a node reads
// it (the library's chain parser rewrites the lengths of the headers that own
// the rest of the message).
struct Chain {
  HeaderMap headers;
  // This and the offsets below count from the start of the buffer, not of the message, and stay 0
  // when the walk meets no such header.
  size_t transportData = 0;  // bytes behind the transport header
  size_t payload = 0;        // after a data header
  size_t service = 0;        // the service header's first byte
  size_t reprogramming = 0;  // the reprogramming header's first byte
};

// Walks from one type field to the next and stops at a header that owns the rest of the message,
// at one it cannot parse or at the end. Headers found up to then are kept, so callers must check
// for the ones they need.
Chain readChain(const Bytes& bytes, size_t start, size_t end) {
  Chain chain;
  const std::span<const uint8_t> message(bytes.data(), end);
  size_t pos = start;
  while (pos < end) {
    // A field whose first byte has the low bit set needs a second byte; a message that ends
    // between the two stops the walk before the field is read.
    if ((message[pos] & 1) && pos + 1 >= end) break;
    const GeneralProtocolHeader field(message.subspan(pos));
    pos += field.length;
    const auto type = static_cast<VelmoraProtocol>(field.type);
    const auto header = SubProtocolHeader::parse(type, message.subspan(pos));
    if (!header) break;
    chain.headers[type] = header;
    if (type == VelmoraProtocol::RTFP) {
      chain.transportData = pos + static_cast<size_t>(header->length);
      break;
    }
    if (type == VelmoraProtocol::SACP) {
      // The offset is that of the header itself. deliver adds the header's length to reach the
      // payload.
      chain.service = pos;
      break;
    }
    if (type == VelmoraProtocol::RRP) {
      chain.reprogramming = pos;
      break;
    }
    pos += static_cast<size_t>(header->length);
    if (type == VelmoraProtocol::QDP) {
      chain.payload = pos;
      break;
    }
  }
  return chain;
}

Bytes containerBytes(const VelmoraCommands& commands) {
  // GetBytes writes into a buffer of the largest size and returns the length it used, to which the
  // buffer is then cut.
  Bytes out(VelmoraCommands::kMaxMessageSize);
  out.resize(commands.GetBytes(out.data()));
  return out;
}

Bytes versionPayload(const SimulatedNodeSpec& spec) {
  const auto hw = static_cast<uint32_t>(spec.hardware);
  Bytes out;
  ByteWriter w(out, "SimulatedGateway");
  // The short form has five bits for the hardware number, shifted above the low three: 5 becomes
  // 0x28. From 32 on the number no longer fits and takes the long form.
  if (hw < 32) {
    w.U8(0x00);  // short form, firmware ID 0
    w.U8(static_cast<uint8_t>(hw << 3));
  } else {
    w.U8(0x40);  // long form
    w.U32(hw);
    w.U8(0);
    w.U8(0);
    w.U8(0);
    w.U8(0);
    w.U8(0);
  }
  for (uint8_t n : spec.firmware) w.U8(n);
  return out;
}

Bytes serialPayload(uint64_t serialNr) {
  Bytes out;
  ByteWriter w(out, "SimulatedGateway");
  // The upper half goes first: 0x0000000100000002 is written as 1, then 2.
  w.U32(static_cast<uint32_t>(serialNr >> 32));
  w.U32(static_cast<uint32_t>(serialNr));
  return out;
}

// Whether a request set asks for a capability descriptor: an entry of the
// four-byte form whose kind byte is 1.
bool asksCapability(const VelmoraConfig& request) {
  const Bytes& area = request.GetRequestData();
  for (size_t pos = 0; pos + 1 < area.size();) {
    const size_t length = area[pos + 1];
    // Also keeps the loop moving, since a length of 0 would leave pos where it is.
    if (length < 3) break;
    // For an entry with the bytes 0, 4, 0, 1 the length at offset 1 is 4 and the kind at offset 3
    // is 1, so the answer is true. The bounds check covers an entry cut off by the end of the
    // area.
    if (length == 4 && pos + 3 < area.size() && area[pos + 3] == 1) return true;
    pos += length;
  }
  return false;
}

// The last window may be short: with 6 fragments, window 0 has 4 and window 1 has 2. The window
// must begin before fCount, as the unsigned subtraction would wrap otherwise.
uint32_t framesInWindow(uint32_t window, uint32_t fCount) {
  return std::min<uint32_t>(kFramesPerWindow, fCount - window * kFramesPerWindow);
}

}  // namespace

// One simulated node with its counters and its half-received transport message. After Attach the
// gateway thread works on it without a lock.
struct SimulatedGateway::Node {
  SimulatedNodeSpec spec;
  uint32_t sn = 0;         // running frame counter of the node's data messages
  uint8_t seqCounter = 0;  // the node's transport sequence IDs
  // The node's receiving side of the host's transport.
  struct Incoming {
    // False between messages. handleTransport replaces the whole struct when a message starts and
    // again when it is complete.
    bool active = false;
    uint8_t seq = 0;
    bool fragmented = false;
    bool reliable = false;
    uint32_t fCount = 1;
    // Size of the first fragment to arrive, by which the offsets of all fragments are worked out.
    size_t frmSize = 0;
    size_t packetSize = 0;
    Bytes bytes;
    // One flag per fragment, so a repeated fragment is not counted twice.
    std::vector<bool> got;
  } in;
  // Starts at -1, which matches no sequence ID, so the first message is not taken for a repeat.
  int lastCompletedSeq = -1;
  // Kept for repeated fragments, whose window acknowledgement depends on how many fragments the
  // message had.
  uint32_t lastCompletedFCount = 1;
};

SimulatedGateway::SimulatedGateway(uint32_t gatewayAddress, uint32_t hostAddress, uint32_t padding)
    : gatewayAddress_(gatewayAddress), hostAddress_(hostAddress), padding_(padding) {}

// The thread uses the members through this, so it has to be joined before they are destroyed.
SimulatedGateway::~SimulatedGateway() { Stop(); }

VelmoraConfig SimulatedGateway::DefaultConfig() {
  VelmoraConfig set;
  set.AddConfig(std::make_shared<RadioConfig>());
  set.AddConfig(std::make_shared<GlobalSamplingConfig>());
  return set;
}

void SimulatedGateway::AddNode(SimulatedNodeSpec spec) {
  // Own copies: what the host writes to the node changes the node's set only.
  spec.config = spec.config.HasConfigs() ? spec.config.GetDeepCopy() : DefaultConfig();
  spec.capabilities = spec.capabilities.GetDeepCopy();
  auto node = std::make_unique<Node>();
  // Read before the spec is moved from. Adding a second node with the same ID replaces the first.
  const uint32_t id = spec.id;
  node->spec = std::move(spec);
  nodes_[id] = std::move(node);
}

// Starts the gateway thread, with the reader in place before it runs. Call it once: assigning to a
// std::thread that is still joinable ends the program. Rebind exchanges the reader later.
void SimulatedGateway::Attach(std::shared_ptr<ExternalConnReader> reader) {
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    reader_ = std::move(reader);
  }
  thread_ = std::thread([this] { run(); });
}

// May be called again, as the destructor does after an explicit Stop. It must not be called from a
// hook or source that runs on the gateway thread, which would then join itself.
void SimulatedGateway::Stop() {
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    stop_ = true;
  }
  queueCv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

// Only queues a copy and returns. Replies come later on the gateway thread, so the host may call
// this from within the reader's Read.
void SimulatedGateway::Write(const std::vector<uint8_t>& frame) {
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    inbox_.push_back(frame);
  }
  queueCv_.notify_all();
}

void SimulatedGateway::SetSilent(bool silent) {
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    if (silent_ && !silent) {
      // What fell due meanwhile was lost on the way.
      const auto now = std::chrono::steady_clock::now();
      // With a 10 ms period, silence lifted 125 ms after the start moves next to 12, which was due
      // at 120 ms; earlier unsent messages are skipped. The max keeps messages already sent from
      // being repeated. Streams from StreamSamples are not moved, so their backlog still goes out.
      for (SourceStream& s : sourceStreams_) s.next = std::max(s.next, s.DueAt(now));
    }
    silent_ = silent;
  }
  // Wakes run so that it works out its deadline anew, even though no work was queued.
  queueCv_.notify_all();
  record([silent](State& s) { s.silent = silent; });
}

void SimulatedGateway::SetSetRequestsUnanswered(bool unanswered) {
  // Requests are still counted in the state and written configurations still merged; only the
  // answer is held back in handleData.
  setRequestsUnanswered_ = unanswered;
}

void SimulatedGateway::StreamSamples(uint32_t node, double samplesPerSecond,
                                     uint32_t samplesPerMessage, uint32_t messages) {
  // Without a positive rate the interval stays zero, which makes all messages due at once, sent in
  // batches of kMaxStreamBatch.
  std::chrono::steady_clock::duration interval{0};
  if (samplesPerSecond > 0) {
    // At 200 samples per second and 4 samples per message, one message falls due every 20 ms.
    interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(samplesPerMessage / samplesPerSecond));
  }
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    streams_.push_back(
        Stream{node, interval, samplesPerMessage, messages, std::chrono::steady_clock::now()});
  }
  queueCv_.notify_all();
}

std::chrono::steady_clock::time_point SimulatedGateway::SourceStream::Due() const {
  // Counted from the start rather than from the previous message, so rounding of single periods
  // does not add up over a long stream.
  return start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                     period * static_cast<double>(next));
}

uint64_t SimulatedGateway::SourceStream::DueAt(std::chrono::steady_clock::time_point now) const {
  // A stream not yet begun has nothing due, and a period of zero would make the division below
  // meaningless.
  if (now <= start || period.count() <= 0) return 0;
  return static_cast<uint64_t>(std::floor(std::chrono::duration<double>(now - start) / period));
}

// The source is held by a shared pointer, so a pass can take it along and call it without
// queueMutex_, even after the stream itself was erased. It runs on the gateway thread and is given
// message numbers from 0.
void SimulatedGateway::StreamMessages(uint32_t node, std::chrono::duration<double> period,
                                      std::function<StreamMessage(uint64_t)> source,
                                      uint64_t messages) {
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    sourceStreams_.push_back(SourceStream{
        node, period, std::make_shared<std::function<StreamMessage(uint64_t)>>(std::move(source)),
        messages, std::chrono::steady_clock::now()});
  }
  queueCv_.notify_all();
}

void SimulatedGateway::SendData(uint32_t node, std::vector<uint8_t> payload) {
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    dataToSend_.emplace_back(node, std::move(payload));
  }
  queueCv_.notify_all();
}

void SimulatedGateway::SendReprogramming(uint32_t node, uint8_t msgType, uint8_t value) {
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    // run takes the two bytes apart again: the first goes into the reprogramming header, the
    // second becomes the payload.
    reprogrammingToSend_.emplace_back(node, Bytes{msgType, value});
  }
  queueCv_.notify_all();
}

// Takes effect with the next pass, as run copies the pointer once per pass. Replies of a pass
// under way still go to the old reader, which that copy keeps alive.
void SimulatedGateway::Rebind(std::shared_ptr<ExternalConnReader> reader) {
  std::lock_guard<std::mutex> lock(queueMutex_);
  reader_ = std::move(reader);
}

// Waits until the queues are empty and the current pass is over. Streams with messages still to
// come do not hold it up. It gives nothing on a timeout and returns at once after Stop. The count
// of handled items lets a caller see whether anything happened between two calls.
std::optional<uint64_t> SimulatedGateway::WaitIdle(std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(queueMutex_);
  const bool idle = queueCv_.wait_for(lock, timeout, [&] {
    return stop_ ||
           (!busy_ && inbox_.empty() && dataToSend_.empty() && reprogrammingToSend_.empty());
  });
  if (!idle) return std::nullopt;
  return handled_;
}

// The hook is called on the gateway thread, without queueMutex_, with the node and sequence number
// of a streamed message just before its frames reach the reader. It is not called for messages the
// flash log drops.
void SimulatedGateway::OnStreamSend(std::function<void(uint32_t, uint32_t)> hook) {
  std::lock_guard<std::mutex> lock(queueMutex_);
  onStreamSend_ = std::move(hook);
}

void SimulatedGateway::LoseConfigWrites(
    std::function<bool(uint32_t node, const VelmoraConfig& set)> lose) {
  std::lock_guard<std::mutex> lock(stateMutex_);
  // Shared so that handleData can copy the pointer under the lock and call the function outside
  // it. An empty function switches the loss off.
  loseConfig_ =
      lose ? std::make_shared<std::function<bool(uint32_t, const VelmoraConfig&)>>(std::move(lose))
           : nullptr;
}

SimulatedGateway::State SimulatedGateway::Snapshot() const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  return state_;
}

// The condition is tested with stateMutex_ held, so it must look at the state it is given and not
// call Snapshot. On a timeout the result is that of a last test.
bool SimulatedGateway::WaitFor(const std::function<bool(const State&)>& done,
                               std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(stateMutex_);
  return stateCv_.wait_for(lock, timeout, [&] { return done(state_); });
}

// The change runs under stateMutex_ and must not call record or Snapshot itself. Waiters are woken
// after the lock is released.
void SimulatedGateway::record(const std::function<void(State&)>& change) {
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    change(state_);
  }
  stateCv_.notify_all();
}

std::vector<uint8_t> SimulatedGateway::SamplePayload(uint32_t sn, uint32_t count) {
  Bytes out;
  ByteWriter w(out, "SimulatedGateway");
  // Two head bytes and three 16-bit values per sample: 4 samples give 26. The length is a single
  // byte, so count must not exceed 42, which gives 254.
  w.U8(static_cast<uint8_t>(2 + 6 * count));
  w.U8(0x02);  // channel 0, the accelerometer
  for (uint32_t i = 0; i < count; ++i) {
    // The lower 15 bits of the sequence number keep the value non-negative as a signed 16-bit
    // sample; 0x8001 gives 1. With the sample index in the second value, a test can tell where
    // each sample belongs.
    w.U16(static_cast<uint16_t>(sn & 0x7FFF));
    w.U16(static_cast<uint16_t>(i));
    w.U16(0);
  }
  return out;
}

// ---- the gateway thread ----

void SimulatedGateway::run() {
  // Declared outside the loop because the receive callback holds it by reference and so uses the
  // reader of the current pass.
  std::shared_ptr<ExternalConnReader> reader;  // taken under queueMutex_ for each pass
  SerialReceiveLoop frames(
      [this, &reader](const std::vector<uint8_t>& buffer, size_t start, size_t end, int32_t) {
        std::vector<Bytes> out;
        // Replies are gathered first and handed over once the message has been dealt with, so the
        // reader is not called in the middle of changing a node.
        handleMessage(buffer, start, end, out);
        for (const Bytes& bytes : out) reader->Read(bytes);
      });
  for (;;) {
    std::deque<Bytes> inbox;
    std::deque<std::pair<uint32_t, Bytes>> toSend;
    std::deque<std::pair<uint32_t, Bytes>> reprogramming;
    std::vector<std::pair<uint32_t, uint32_t>> streamed;  // node, samples per message
    struct SourceDue {
      uint32_t node;
      std::shared_ptr<std::function<StreamMessage(uint64_t)>> source;
      uint64_t k;
    };
    std::vector<SourceDue> sourced;
    bool silent = false;
    std::function<void(uint32_t, uint32_t)> hook;
    {
      std::unique_lock<std::mutex> lock(queueMutex_);
      const auto due = [&] {
        const auto now = std::chrono::steady_clock::now();
        // Silence makes nothing due; otherwise ready would stay true on overdue messages that the
        // pass does not take out, and the loop would spin.
        return !silent_ && (std::any_of(streams_.begin(), streams_.end(),
                                        [&](const Stream& s) { return s.due <= now; }) ||
                            std::any_of(sourceStreams_.begin(), sourceStreams_.end(),
                                        [&](const SourceStream& s) { return s.Due() <= now; }));
      };
      const auto ready = [&] {
        return stop_ || !inbox_.empty() || !dataToSend_.empty() || !reprogrammingToSend_.empty() ||
               due();
      };
      busy_ = false;
      queueCv_.notify_all();  // a WaitIdle may be waiting
      // The deadline is worked out again after every wake: silence lifted
      // before the next message is due must turn a wait without end back
      // into a wait for that message.
      while (!ready()) {
        // The maximum stands for no deadline and leads to the plain wait below.
        auto next = std::chrono::steady_clock::time_point::max();
        if (!silent_) {
          for (const Stream& s : streams_) next = std::min(next, s.due);
          for (const SourceStream& s : sourceStreams_) next = std::min(next, s.Due());
        }
        if (next == std::chrono::steady_clock::time_point::max()) {
          queueCv_.wait(lock);
        } else {
          queueCv_.wait_until(lock, next);
        }
      }
      // Work still queued at this point is discarded.
      if (stop_) return;
      // Swapping empties the shared queues in one step. The work is then done without queueMutex_,
      // so a host that calls Write from the reader's Read does not block on it.
      inbox.swap(inbox_);
      toSend.swap(dataToSend_);
      reprogramming.swap(reprogrammingToSend_);
      reader = reader_;
      silent = silent_;
      hook = onStreamSend_;
      // One time for the whole pass, so that messages falling due while it collects wait for the
      // next one.
      const auto now = std::chrono::steady_clock::now();
      for (Stream& s : streams_) {
        uint32_t batch = 0;
        while (!silent && s.left > 0 && s.due <= now && batch < kMaxStreamBatch) {
          streamed.emplace_back(s.node, s.samplesPerMessage);
          --s.left;
          // Advanced from the due time and not from now, so a late pass makes up for the messages
          // it missed and the average rate holds.
          s.due += s.interval;
          ++batch;
        }
      }
      // Finished streams must go, since due looks only at the time and would keep reporting them.
      std::erase_if(streams_, [](const Stream& s) { return s.left == 0; });
      for (SourceStream& s : sourceStreams_) {
        uint32_t batch = 0;
        while (!silent && s.next < s.count && s.Due() <= now && batch < kMaxStreamBatch) {
          sourced.push_back(SourceDue{s.node, s.source, s.next});
          ++s.next;
          ++batch;
        }
      }
      std::erase_if(sourceStreams_, [](const SourceStream& s) { return s.next >= s.count; });
      // Raised in the same locked section that sets busy_, so WaitIdle cannot see empty queues and
      // miss the work just taken.
      handled_ +=
          inbox.size() + toSend.size() + reprogramming.size() + streamed.size() + sourced.size();
      busy_ = true;
    }

    for (const Bytes& frame : inbox) {
      // Recorded during silence too: the test sees what the host sent, but the frame is neither
      // parsed nor answered.
      record([&](State& s) { s.framesFromHost.push_back(frame); });
      if (!silent) frames.Receive(frame);
    }
    for (auto& [node, payload] : toSend) {
      const auto it = nodes_.find(node);
      // Payloads for an unknown node, or taken out during silence, are dropped and not kept for
      // later.
      if (it == nodes_.end() || silent) continue;
      std::vector<Bytes> out;
      sendData(*it->second, payload, out);
      for (const Bytes& bytes : out) reader->Read(bytes);
    }
    for (const auto& [node, answer] : reprogramming) {
      const auto it = nodes_.find(node);
      if (it == nodes_.end() || silent) continue;
      auto inner = std::make_shared<HeaderMap>();
      (*inner)[VelmoraProtocol::RRP] =
          std::make_shared<RemoteReprogrammingProtocolHeader>(answer[0]);
      std::vector<Bytes> out;
      sendFromNode(*it->second, inner, Bytes{answer[1]}, out);
      for (const Bytes& bytes : out) reader->Read(bytes);
    }
    for (const auto& [node, count] : streamed) {
      const auto it = nodes_.find(node);
      if (it == nodes_.end()) continue;
      Node& n = *it->second;
      std::vector<Bytes> out;
      // sendData will give the message the number sn + 1, so the payload and the flash log have to
      // be made with that same number.
      const Bytes payload = SamplePayload(n.sn + 1, count);
      // Streamed both logs the message and decides whether it goes out, so it has to be called
      // exactly once per message.
      if (n.spec.flashLog && !n.spec.flashLog->Streamed(n.sn + 1, payload)) {
        ++n.sn;  // logged on the node, lost on the way
        continue;
      }
      sendData(n, payload, out);
      // Called before the frames reach the reader, so a test can note the send before the host can
      // react to it. n.sn is the number just used.
      if (hook) hook(node, n.sn);
      for (const Bytes& bytes : out) reader->Read(bytes);
    }
    for (const SourceDue& due : sourced) {
      const auto it = nodes_.find(due.node);
      if (it == nodes_.end()) continue;
      Node& n = *it->second;
      const StreamMessage message = (*due.source)(due.k);
      // The source sets the sequence number itself, so a dropped message leaves n.sn alone; the
      // gap shows when the source's next number arrives.
      if (n.spec.flashLog && !n.spec.flashLog->Streamed(message.sn, message.payload)) continue;
      std::vector<Bytes> out;
      sendDataAs(n, message.sn, message.payload, out);
      if (hook) hook(due.node, message.sn);
      for (const Bytes& bytes : out) reader->Read(bytes);
    }
  }
}

void SimulatedGateway::handleMessage(const std::vector<uint8_t>& buffer, size_t start, size_t end,
                                     std::vector<std::vector<uint8_t>>& out) {
  const Chain chain = readChain(buffer, start, end);
  const auto ap = FindHeader<AddressingProtocolHeader>(chain.headers, VelmoraProtocol::AP);
  // Without an address header there is no target and nobody to reply to, so the message is
  // ignored.
  if (!ap) return;
  std::vector<Node*> targets;
  // An address that is neither broadcast nor a known node leaves the list empty. The gateway's own
  // address still has its ping answered below.
  if (ap->dest == kBroadcast) {
    for (auto& [id, node] : nodes_) targets.push_back(node.get());
  } else if (const auto it = nodes_.find(ap->dest); it != nodes_.end()) {
    targets.push_back(it->second.get());
  }

  if (chain.headers.count(VelmoraProtocol::RTFP)) {
    // The broadcast test is needed as well as the count, because with a single node a broadcast
    // also has exactly one target. Broadcast transport frames are ignored.
    if (targets.size() == 1 && ap->dest != kBroadcast) {
      const Bytes data(buffer.begin() + static_cast<std::ptrdiff_t>(chain.transportData),
                       buffer.begin() + static_cast<std::ptrdiff_t>(end));
      handleTransport(*targets.front(), chain.headers, data, out);
    }
    return;
  }
  const auto service = FindHeader<ServiceProtocolHeader>(chain.headers, VelmoraProtocol::SACP);
  if (service && service->msgGroup == ServiceGroup::General && service->msgType == 0) {
    // The keep-alive ping: the gateway itself answers.
    record([](State& s) { ++s.echoRequests; });
    // A ping to a node's address is counted but gets no reply. The reply carries the request ID of
    // the ping so that the host can match the two.
    if (ap->dest == kBroadcast || ap->dest == gatewayAddress_) {
      HeaderMap reply;
      reply[VelmoraProtocol::AP] =
          std::make_shared<AddressingProtocolHeader>(gatewayAddress_, ap->source, false);
      reply[VelmoraProtocol::SACP] = std::make_shared<ServiceProtocolHeader>(
          ServiceGroup::General, 1, Bytes{}, service->requestID,
          static_cast<ServiceVersion>(service->version));
      out.push_back(frameOf(std::make_shared<HeaderMap>(reply), {}));
    }
    return;
  }
  for (Node* node : targets) {
    Delivery d;
    d.node = node->spec.id;
    d.source = ap->source;
    // The copy begins at the start of the buffer, not of the message, so that start keeps its
    // meaning in deliver.
    deliver(*node, Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(end)), start,
            d, out);
  }
}

// Takes a message that came directly or was put together by handleTransport. It reads the header
// chain again, because a reassembled message brings inner headers of its own. The delivery is
// recorded before the handling that answers it.
void SimulatedGateway::deliver(Node& node, const std::vector<uint8_t>& message, size_t start,
                               Delivery delivery, std::vector<std::vector<uint8_t>>& out) {
  const Chain chain = readChain(message, start, message.size());
  if (chain.headers.count(VelmoraProtocol::QDP)) {
    delivery.content = VelmoraProtocol::QDP;
    delivery.payload.assign(message.begin() + static_cast<std::ptrdiff_t>(chain.payload),
                            message.end());
    record([&](State& s) { s.deliveries.push_back(delivery); });
    handleData(node, message, chain.payload, message.size(), out);
  } else if (chain.headers.count(VelmoraProtocol::SACP)) {
    delivery.content = VelmoraProtocol::SACP;
    const auto service = FindHeader<ServiceProtocolHeader>(chain.headers, VelmoraProtocol::SACP);
    const size_t payloadStart = chain.service + static_cast<size_t>(service->length);
    delivery.payload.assign(message.begin() + static_cast<std::ptrdiff_t>(payloadStart),
                            message.end());
    record([&](State& s) { s.deliveries.push_back(delivery); });
    handleService(node, chain.headers, out);
  } else if (chain.headers.count(VelmoraProtocol::RRP)) {
    delivery.content = VelmoraProtocol::RRP;
    // Unlike the two cases above, the recorded payload includes the protocol's own header, so a
    // test can check the message type.
    delivery.payload.assign(message.begin() + static_cast<std::ptrdiff_t>(chain.reprogramming),
                            message.end());
    record([&](State& s) { s.deliveries.push_back(delivery); });
    std::vector<SimulatedReprogramming::Answer> answers{
        {RemoteReprogrammingProtocolHeader::RETURN, 1}};  // without a side: success
    if (node.spec.reprogramming) {
      const auto rrp =
          FindHeader<RemoteReprogrammingProtocolHeader>(chain.headers, VelmoraProtocol::RRP);
      // Limited to the message size below, so a header reaching past the end yields an empty
      // payload instead of an invalid range.
      const size_t payloadStart = chain.reprogramming + static_cast<size_t>(rrp->length);
      answers = node.spec.reprogramming->Handle(
          rrp->msgType, Bytes(message.begin() + static_cast<std::ptrdiff_t>(
                                                    std::min(payloadStart, message.size())),
                              message.end()));
    }
    for (const auto& answer : answers) {
      auto inner = std::make_shared<HeaderMap>();
      (*inner)[VelmoraProtocol::RRP] =
          std::make_shared<RemoteReprogrammingProtocolHeader>(answer.msgType);
      sendFromNode(node, inner, Bytes{answer.value}, out);
    }
  }
}

// The node's receiving side: it acknowledges frames, collects fragments and passes a complete
// message to deliver. One message is under way at a time, and a frame with another sequence ID
// discards an unfinished one.
void SimulatedGateway::handleTransport(Node& node, const HeaderMap& headers,
                                       const std::vector<uint8_t>& data,
                                       std::vector<std::vector<uint8_t>>& out) {
  const auto t = FindHeader<T>(headers, VelmoraProtocol::RTFP);
  const auto ap = FindHeader<AddressingProtocolHeader>(headers, VelmoraProtocol::AP);
  const uint32_t id = node.spec.id;
  if (t->msgType == T::Ack) {
    // Just counted: sendFromNode does not wait for acknowledgements and resends nothing.
    record([&](State& s) { ++s.acksFromHost[id]; });
    return;
  }
  if (t->msgType != T::Data) return;

  const auto reply = [&](const T& header) {
    auto map = std::make_shared<HeaderMap>();
    (*map)[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(id, ap->source, false);
    (*map)[VelmoraProtocol::RTFP] = std::make_shared<T>(header);
    out.push_back(frameOf(map, {}));
  };

  Node::Incoming& in = node.in;
  // Happens when the host repeats a frame because the acknowledgement did not reach it in time.
  // Without this branch the message would be delivered twice; without the answer the host would go
  // on repeating.
  if (!in.active && t->seqID == node.lastCompletedSeq) {
    // A copy of a message already delivered: answered again, not delivered.
    if (t->reliable) {
      if (!t->fragmented) {
        reply(T::MakeAck(t->seqID));
      } else {
        const uint32_t n = framesInWindow(t->wnd, node.lastCompletedFCount);
        // Sets one bit per fragment of the window: four fragments give 15, two in a short last
        // window give 3.
        reply(T::MakeWindowAck(t->seqID, t->wnd, static_cast<uint8_t>((1u << n) - 1)));
      }
    }
    return;
  }
  if (!in.active || t->seqID != in.seq) {
    in = Node::Incoming();
    in.active = true;
    in.seq = t->seqID;
    in.fragmented = t->fragmented;
    in.reliable = t->reliable;
    in.fCount = t->fragmented ? t->fCount : 1;
    // The first fragment to arrive sets the size, whichever place it has, so the host must send
    // all fragments of a message equally long, the last one filled up.
    in.frmSize = data.size();
    in.packetSize = t->packetSize;
    // At least packetSize bytes, so that the cut to that length at the end stays inside the buffer
    // even when the fragments add up to less.
    in.bytes.assign(std::max(in.frmSize * in.fCount, in.packetSize), 0);
    in.got.assign(in.fCount, false);
  }
  Bytes message;
  if (!t->fragmented) {
    message = data;
    if (t->reliable) reply(T::MakeAck(t->seqID));
  } else {
    // Window 1, frame 2 is fragment 6 of the message, counted from 0. An index beyond the
    // announced count is ignored.
    const uint32_t index = static_cast<uint32_t>(t->wnd) * kFramesPerWindow + t->frm;
    if (index >= in.fCount) return;
    const size_t offset = index * in.frmSize;
    for (size_t i = 0; i < data.size() && offset + i < in.bytes.size(); ++i) {
      in.bytes[offset + i] = data[i];
    }
    in.got[index] = true;
    const uint32_t n = framesInWindow(t->wnd, in.fCount);
    // With 6 fragments, window 1 covers fragments 4 and 5. After fragment 5 alone bits is 2, which
    // is not yet complete; with fragment 4 it becomes 3 and equals (1 << 2) - 1.
    uint8_t bits = 0;
    for (uint32_t i = 0; i < n; ++i) {
      if (in.got[t->wnd * kFramesPerWindow + i]) bits = static_cast<uint8_t>(bits | (1u << i));
    }
    // Sent once the window is complete, and again for a repeated fragment of a complete window
    // while other windows are still open.
    if (in.reliable && bits == (1u << n) - 1) reply(T::MakeWindowAck(t->seqID, t->wnd, bits));
    if (!std::all_of(in.got.begin(), in.got.end(), [](bool b) { return b; })) return;
    // Cuts off the filling of the last fragment: 6 fragments of 40 bytes hold 240, of which a
    // message of 230 keeps the first 230.
    message.assign(in.bytes.begin(), in.bytes.begin() + static_cast<std::ptrdiff_t>(in.packetSize));
  }
  Delivery d;
  d.node = id;
  d.source = ap->source;
  d.viaTransport = true;
  d.reliable = in.reliable;
  d.fragments = in.fragmented ? in.fCount : 0;
  // Remembered before the receiving state is cleared below, so that a late copy is recognised by
  // the branch at the top.
  node.lastCompletedSeq = in.seq;
  node.lastCompletedFCount = in.fCount;
  in = Node::Incoming();
  // The message starts with its first inner header, hence offset 0. The address came with the
  // outer frame and travels in d.
  deliver(node, message, 0, d, out);
}

void SimulatedGateway::handleData(Node& node, const std::vector<uint8_t>& bytes, size_t start,
                                  size_t end, std::vector<std::vector<uint8_t>>& out) {
  // The sub-messages read as a node reads them: a request set holds no
  // record, so it is taken here where the host's decoder would drop it.
  std::vector<VelmoraConfig> configs;
  std::vector<VelmoraCommands> commands;
  for (size_t pos = start; pos + 1 < end;) {
    const size_t len = DataPayload::SubMessageLength(bytes, pos, end);
    if (len < 2 || len > end - pos) break;
    try {
      switch (DataPayload::KindOf(bytes[pos + 1])) {
        case DataPayload::Kind::Configuration:
          configs.emplace_back(bytes.data() + pos, static_cast<uint32_t>(len), 5);
          break;
        case DataPayload::Kind::Command:
          commands.emplace_back(bytes.data() + pos, static_cast<uint32_t>(len));
          break;
        case DataPayload::Kind::Sample: break;
      }
    } catch (const std::exception&) {
      // A sub-message the node cannot read is ignored, as a node would.
    }
    pos += len;
  }
  const uint32_t id = node.spec.id;
  for (const VelmoraConfig& set : configs) {
    if (set.GetIsRequest()) {
      const bool capability = asksCapability(set);
      record([&](State& s) { ++(capability ? s.capabilityRequests : s.configRequests)[id]; });
      // A node answers every configuration request with its whole set.
      const VelmoraConfig& answer = capability ? node.spec.capabilities : node.spec.config;
      if (answer.HasConfigs() && !setRequestsUnanswered_) {
        record([&](State& s) { ++s.setsAnswered[id]; });
        sendData(node, answer.GetBytes(), out);
      }
    } else {
      std::shared_ptr<std::function<bool(uint32_t, const VelmoraConfig&)>> lose;
      {
        std::lock_guard<std::mutex> lock(stateMutex_);
        lose = loseConfig_;
      }
      if (lose && (*lose)(id, set)) {
        record([&](State& s) { s.configsLost[id].push_back(set); });
        continue;
      }
      record([&](State& s) { s.configsWritten[id].push_back(set); });
      node.spec.config.Merge(set);  // asked for again, the node answers what it now has
    }
  }
  for (const VelmoraCommands& command : commands) {
    record([&](State& s) { s.commands[id].push_back(command); });
    if (node.spec.answers && command.GetCommand() && !command.GetIsResponse()) {
      if (const auto own = node.spec.answers(command)) {
        sendData(node, containerBytes(*own), out);
        continue;
      }
    }
    if (node.spec.flash && command.GetGroup() == VelmoraCommandGroups::Flash &&
        !command.GetIsResponse()) {
      const uint32_t type = command.GetType();
      // The flash log lists its own file when the node has one.
      const bool ownListing = type == FlashListEx && !node.spec.flashLog;
      if (type == FlashOpen || type == FlashClose || type == FlashRead || type == FlashCreate ||
          type == FlashWrite || type == FlashStatus || type == FlashFormat || ownListing) {
        for (const Bytes& reply : node.spec.flash->Answer(command)) sendData(node, reply, out);
        continue;
      }
    }
    if (node.spec.flashLog && command.GetGroup() == VelmoraCommandGroups::Logging &&
        !command.GetIsResponse()) {
      const uint32_t type = command.GetType();
      if (type == LoggingOpen || type == LoggingClose || type == LoggingReadRange) {
        for (const Bytes& reply : node.spec.flashLog->Answer(command)) sendData(node, reply, out);
        continue;
      }
    }
    if (node.spec.flashLog && command.GetGroup() == VelmoraCommandGroups::Flash &&
        command.GetType() == FlashListEx) {
      // The flash log's listing when it names a file; else the plain answer.
      const std::vector<Bytes> listing = node.spec.flashLog->Answer(command);
      for (const Bytes& reply : listing) sendData(node, reply, out);
      if (!listing.empty()) continue;
    }
    if (const auto response = answer(node.spec, command))
      sendData(node, containerBytes(*response), out);
  }
}

// The plain answers of a node without special behaviour: fixed or computed responses for a few
// queries and a true result for other commands. Responses and empty containers get nothing, so two
// sides cannot keep answering each other.
std::optional<VelmoraCommands> SimulatedGateway::answer(const SimulatedNodeSpec& spec,
                                                        const VelmoraCommands& request) const {
  if (!request.GetCommand() || request.GetIsResponse()) return std::nullopt;
  const auto group = request.GetGroup();
  const uint32_t type = request.GetType();
  const uint8_t yes = 1;
  if (group == VelmoraCommandGroups::Service) {
    if (type == ServiceSetRTC) {
      return VelmoraCommands(std::make_shared<ServiceSetRTCResponse>(&yes, 1));
    }
    if (type == ServiceGetRTC) {
      const auto now =
          static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count());
      // Seconds since 1970, most significant byte first.
      const uint8_t t[4] = {uint8_t(now >> 24), uint8_t(now >> 16), uint8_t(now >> 8),
                            uint8_t(now)};
      return VelmoraCommands(std::make_shared<ServiceGetRTCResponse>(t, 4));
    }
    if (type == ServiceStatus) {
      // The response is built from three readings, so statusReadings must hold at least that many.
      return VelmoraCommands(
          std::make_shared<ServiceStatusResponse>(spec.statusReadings.data(), 3, ServiceStatus));
    }
  } else if (group == VelmoraCommandGroups::Logging && type == LoggingState) {
    const Bytes idle(8, 0);  // not logging
    return VelmoraCommands(std::make_shared<LoggingStateResponse>(idle.data(), 8));
  } else if (group == VelmoraCommandGroups::Flash && type == FlashStatus) {
    const Bytes status(16, 0);
    return VelmoraCommands(std::make_shared<FlashStatusResponse>(status.data(), 16));
  }
  if (static_cast<uint8_t>(group) > static_cast<uint8_t>(VelmoraCommandGroups::RemoteIO)) {
    return std::nullopt;  // only the groups with a type byte get the plain acknowledgement
  }
  // Any other command: a response of its group and type with a true result.
  const Bytes ack{4, static_cast<uint8_t>(0xE0 | static_cast<uint8_t>(group)),
                  static_cast<uint8_t>(type), 1};
  try {
    // Parsing the bytes picks the response class from group and type, which saves a case for each
    // command here.
    VelmoraCommands response(ack.data(), static_cast<uint32_t>(ack.size()));
    if (response.GetCommand()) return response;
  } catch (const std::exception&) {
    // A response class that needs more than a result byte: no answer.
  }
  return std::nullopt;
}

// Answers the two device queries with the version or the serial number. Other service requests are
// recorded and left unanswered.
void SimulatedGateway::handleService(Node& node, const HeaderMap& headers,
                                     std::vector<std::vector<uint8_t>>& out) {
  const auto service = FindHeader<ServiceProtocolHeader>(headers, VelmoraProtocol::SACP);
  const uint32_t id = node.spec.id;
  // Recorded before the type is looked at, so unanswered requests show up as well.
  record([&](State& s) {
    s.serviceRequests[id].emplace_back(service->msgGroup, service->msgType);
    s.requestIDs.push_back(service->requestID);
  });
  Bytes payload;
  if (service->msgGroup == ServiceGroup::Device && service->msgType == 3) {
    payload = versionPayload(node.spec);
  } else if (service->msgGroup == ServiceGroup::Device && service->msgType == 2) {
    payload = serialPayload(node.spec.serialNr);
  } else {
    return;
  }
  auto inner = std::make_shared<HeaderMap>();
  (*inner)[VelmoraProtocol::SACP] =
      std::make_shared<ServiceProtocolHeader>(ServiceGroup::General, 1, payload, service->requestID,
                                              static_cast<ServiceVersion>(service->version));
  // The reply repeats the request ID and version of the request. Its payload is inside the service
  // header, so none is passed here.
  sendFromNode(node, inner, {}, out);
}

// ---- sending as a node ----

std::vector<uint8_t> SimulatedGateway::frameOf(const std::shared_ptr<HeaderMap>& headers,
                                               const std::vector<uint8_t>& payload) const {
  return SerialHeader::Create(headers, payload, padding_, 4);
}

void SimulatedGateway::sendData(Node& node, const std::vector<uint8_t>& payload,
                                std::vector<std::vector<uint8_t>>& out) {
  // sendDataAs stores the number, which is what moves the counter on.
  sendDataAs(node, node.sn + 1, payload, out);
}

void SimulatedGateway::sendDataAs(Node& node, uint32_t sn, const std::vector<uint8_t>& payload,
                                  std::vector<std::vector<uint8_t>>& out) {
  // Also makes a number chosen by a source the new base: after a message 50 the node's next reply
  // is sent as 51.
  node.sn = sn;
  auto inner = std::make_shared<HeaderMap>();
  auto framing = std::make_shared<FrameEncapsulationHeader>(sn);
  if (node.spec.rssiField) {
    framing->hasRSSI = true;
    framing->rssi = *node.spec.rssiField;
  }
  (*inner)[VelmoraProtocol::FEP] = framing;
  (*inner)[VelmoraProtocol::QDP] = std::make_shared<DataProtocolHeader>();
  sendFromNode(node, inner, payload, out);
  // Counts messages, not frames: a routed message sent in six fragments adds one.
  record([&](State& s) { ++s.dataMessagesSent[node.spec.id]; });
}

// Adds the address and sends the message either as one frame or, for a routed node, inside the
// transport protocol. There the inner headers become part of the transported data, and only
// address and transport header stay outside.
void SimulatedGateway::sendFromNode(Node& node, const std::shared_ptr<HeaderMap>& inner,
                                    const std::vector<uint8_t>& payload,
                                    std::vector<std::vector<uint8_t>>& out) {
  const auto addressing =
      std::make_shared<AddressingProtocolHeader>(node.spec.id, hostAddress_, node.spec.routed);
  if (!node.spec.routed) {
    // A copy, so the caller's header map does not gain an address.
    auto map = std::make_shared<HeaderMap>(*inner);
    (*map)[VelmoraProtocol::AP] = addressing;
    out.push_back(frameOf(map, payload));
    return;
  }
  // Routed: the message travels as reliable transport frames. The link is
  // lossless, so every fragment goes out at once and nothing is resent.
  Bytes message = GeneralProtocolHeader::serialize(*inner, false);
  message.insert(message.end(), payload.begin(), payload.end());
  // Sequence IDs have four bits: the first message uses 1, and 15 is followed by 0.
  node.seqCounter = static_cast<uint8_t>((node.seqCounter + 1) & 0x0F);
  const uint8_t seq = node.seqCounter;
  const auto plan = TransportOutputHandler::PlanFragments(message.size());
  const auto frame = [&](const T& t, Bytes data) {
    auto map = std::make_shared<HeaderMap>();
    (*map)[VelmoraProtocol::AP] = addressing;
    (*map)[VelmoraProtocol::RTFP] = std::make_shared<T>(t);
    out.push_back(frameOf(map, data));
  };
  // The transport header carries the size in 16 bits, so a message must stay below 65536 bytes.
  const auto size = static_cast<uint16_t>(message.size());
  if (plan.fCount <= 1) {
    frame(T::MakeData(false, true, seq, size, 1, 0, 0), message);
    return;
  }
  for (uint32_t i = 0; i < plan.fCount; ++i) {
    // Fragments are equally long, the last one filled with zeros. The size sent in each header
    // tells the receiver where the message ends.
    Bytes data(plan.frmSize, 0);
    for (size_t k = 0; k < plan.frmSize && i * plan.frmSize + k < message.size(); ++k) {
      data[k] = message[i * plan.frmSize + k];
    }
    // Fragment 5 goes out as window 1, frame 1, the same split handleTransport undoes for the
    // host's fragments.
    frame(
        T::MakeData(true, true, seq, size, plan.fCount, static_cast<uint8_t>(i / kFramesPerWindow),
                    static_cast<uint8_t>(i % kFramesPerWindow)),
        std::move(data));
  }
}

}  // namespace velmora::test
