#pragma once
// Two reliable-transport handlers joined by an in-memory link: a host end
// (address 1) and a node end (address 5), each a connection that owns one
// real TransportHandler for its peer. Frames written by a handler wait in its
// end's outbox; Pump hands them across, as each end's receiving thread would,
// after the link's scripted drops and its seeded loss, duplication and
// reordering. Time is the manual clock (its context current while the link
// lives; links alive at once share one, since a second clock would end the
// context whose loops the first link runs on; the trace counts from the
// link's start): Tick moves it by the handlers' 10 ms in one step, which runs
// one tick of each handler that has something in flight (on the "Serial" I/O
// thread, as in a connection), and pumps.
//
// Free of the test framework, so the benchmark uses it too.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "io/ReceivePipeline.h"
#include "io/TransportHandler.h"
#include "io/headers/APHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/RTFPHeader.h"
#include "support/ManualClock.h"

namespace velmora::test {

// One end of the link: the connection a transport handler writes through and
// delivers to.
class LinkEnd : public ProtocolConnection, public std::enable_shared_from_this<LinkEnd> {
public:
  struct Delivered {
    std::shared_ptr<HeaderMap> headers;
    std::vector<uint8_t> payload;  // the data payload behind the chain
  };

  LinkEnd(std::wstring name, uint32_t peer) : name_(std::move(name)), peer_(peer) {}

  // The handler for the peer, made on first use; empty after Close.
  std::shared_ptr<TransportHandler> Handler() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!handler_ && open_) {
      handler_ = TransportHandler::Make(shared_from_this(), peer_);
    }
    return handler_;
  }

  // Every frame reaches the one handler, whatever its source: the handler
  // itself refuses frames of another node.
  std::shared_ptr<TransportReceiver> getTransportHandler(const AddressingProtocolHeader&) override {
    return Handler();
  }
  std::pair<ServiceGroup, uint8_t> getServiceRequest(uint8_t) override {
    throw std::runtime_error("LinkEnd: no service requests");
  }
  void PostServiceResponse(uint32_t, std::shared_ptr<ServiceResponse>) override {}

  bool WriteMessage(const std::shared_ptr<HeaderMap>& headers,
                    const std::vector<uint8_t>& payload) override {
    std::vector<uint8_t> frame = GeneralProtocolHeader::serialize(*headers, false);
    frame.insert(frame.end(), payload.begin(), payload.end());
    {
      std::lock_guard<std::mutex> lock(mutex_);
      outbox_.push_back(std::move(frame));
      ++written_;
    }
    outboxReady_.notify_all();
    return true;
  }

  bool ParseFastMAC4Payload(const std::shared_ptr<HeaderMap>& headers,
                            const std::vector<uint8_t>& bytes, size_t start, size_t end) override {
    Delivered d{headers, std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                                              bytes.begin() + static_cast<std::ptrdiff_t>(end))};
    std::function<void(const Delivered&)> hook;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      delivered_.push_back(d);
      hook = onDeliver_;
    }
    if (hook) hook(d);
    return true;
  }

  std::wstring GetName() const override { return name_; }

  // One frame from the link, handed over as the link's receiving thread does.
  void Deliver(const std::vector<uint8_t>& frame) {
    std::shared_ptr<HeaderMap> map;
    ReceivePipeline::RunChain(this, frame, 0, frame.size(), map);
  }

  std::vector<std::vector<uint8_t>> TakeOutbox() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(outbox_, {});
  }
  // For a link thread: waits until a frame was written or `stop` is set, then
  // takes what was written.
  std::vector<std::vector<uint8_t>> WaitOutbox(const std::atomic<bool>& stop) {
    std::unique_lock<std::mutex> lock(mutex_);
    outboxReady_.wait(lock, [&] { return !outbox_.empty() || stop.load(); });
    return std::exchange(outbox_, {});
  }
  // Wakes WaitOutbox after its `stop` was set.
  void WakeWaiters() {
    { std::lock_guard<std::mutex> lock(mutex_); }
    outboxReady_.notify_all();
  }
  // Every frame the handler wrote since the end was made.
  uint64_t FramesWritten() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return written_;
  }
  size_t OutboxSize() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return outbox_.size();
  }
  std::vector<Delivered> DeliveredMessages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return delivered_;
  }
  size_t DeliveredCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return delivered_.size();
  }
  // Runs after each delivered message, on the delivering thread.
  void OnDeliver(std::function<void(const Delivered&)> hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    onDeliver_ = std::move(hook);
  }

  // Drops the handler (it holds this connection), as a connection's teardown
  // does; its ticks, if any run, end here.
  void Close() {
    std::shared_ptr<TransportHandler> handler;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = false;
      handler = std::move(handler_);
      onDeliver_ = nullptr;
    }
  }

private:
  const std::wstring name_;
  const uint32_t peer_;
  mutable std::mutex mutex_;
  bool open_ = true;
  std::shared_ptr<TransportHandler> handler_;
  std::vector<std::vector<uint8_t>> outbox_;
  uint64_t written_ = 0;
  std::condition_variable outboxReady_;
  std::vector<Delivered> delivered_;
  std::function<void(const Delivered&)> onDeliver_;
};

enum class Direction { ToNode, ToHost };

// Chances per frame, in thousandths.
struct LinkProfile {
  uint32_t lossPermille = 0;
  uint32_t duplicatePermille = 0;
  uint32_t reorderPermille = 0;  // swapped with the frame behind it
  // Each tick carries only what was written before it (one hop per 10 ms)
  // instead of every frame until the link is quiet.
  bool hopPerTick = false;
};

struct TraceEntry {
  enum Fate { Delivered, Dropped, Duplicated };
  Direction direction;
  int64_t atMillis;
  TransportProtocolHeader header;
  std::vector<uint8_t> data;  // the frame's bytes behind the transport header
  Fate fate;
};

class TransportLink {
public:
  static constexpr uint32_t kHost = 1;
  static constexpr uint32_t kNode = 5;

  explicit TransportLink(uint32_t seed = 1, LinkProfile profile = {})
      : clock(SharedClock()),
        host(std::make_shared<LinkEnd>(L"host", kNode)),
        node(std::make_shared<LinkEnd>(L"node", kHost)),
        profile_(profile),
        random_(seed),
        startMillis_(clock->NowMillis()) {
    host->Handler();
    node->Handler();
    ManualClock::Settle();
  }
  ~TransportLink() {
    host->Close();
    node->Close();
  }
  TransportLink(const TransportLink&) = delete;
  TransportLink& operator=(const TransportLink&) = delete;

  // Addressing (from -> to) and a data header: the map a connection hands
  // its transport handler for a data message.
  static std::shared_ptr<HeaderMap> DataHeaders(uint32_t from, uint32_t to) {
    auto map = std::make_shared<HeaderMap>();
    (*map)[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(from, to, false);
    (*map)[VelmoraProtocol::QDP] = std::make_shared<DataProtocolHeader>();
    return map;
  }
  // A data message from host to node; true when queued.
  bool HostSends(const std::vector<uint8_t>& payload, bool reliable = true) {
    return host->Handler()->Write(DataHeaders(kHost, kNode), payload, reliable);
  }
  bool NodeSends(const std::vector<uint8_t>& payload, bool reliable = true) {
    return node->Handler()->Write(DataHeaders(kNode, kHost), payload, reliable);
  }

  // Hands frames across until none is in flight.
  void Pump() {
    while (true) {
      auto toNode = host->TakeOutbox();
      auto toHost = node->TakeOutbox();
      if (toNode.empty() && toHost.empty()) return;
      pass(std::move(toNode), Direction::ToNode, *node);
      pass(std::move(toHost), Direction::ToHost, *host);
    }
  }
  // Hands across only the frames written so far; what they cause waits.
  void PumpOnce() {
    auto toNode = host->TakeOutbox();
    auto toHost = node->TakeOutbox();
    pass(std::move(toNode), Direction::ToNode, *node);
    pass(std::move(toHost), Direction::ToHost, *host);
  }
  // One tick of both handlers, 10 ms later, then a pump.
  void Tick() {
    clock->Advance(TransportHandler::kTick, TransportHandler::kTick);
    if (profile_.hopPerTick) {
      PumpOnce();
    } else {
      Pump();
    }
  }
  void Run(std::chrono::milliseconds d) {
    for (auto t = std::chrono::milliseconds(0); t < d; t += TransportHandler::kTick) Tick();
  }
  // Ticks until `done` holds (checked after each tick) or `limit` has passed.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    for (auto t = std::chrono::milliseconds(0); t < limit; t += TransportHandler::kTick) {
      if (done()) return true;
      Tick();
    }
    return done();
  }

  std::vector<TraceEntry> Trace() const {
    std::lock_guard<std::mutex> lock(traceMutex_);
    return trace_;
  }
  std::vector<TraceEntry> Trace(Direction d) const {
    std::vector<TraceEntry> out;
    for (const auto& e : Trace()) {
      if (e.direction == d) out.push_back(e);
    }
    return out;
  }
  size_t TraceSize() const {
    std::lock_guard<std::mutex> lock(traceMutex_);
    return trace_.size();
  }
  void ClearTrace() {
    std::lock_guard<std::mutex> lock(traceMutex_);
    trace_.clear();
  }

  // Scripted drops: asked for every frame before the seeded chances; true
  // drops the frame.
  std::function<bool(Direction, const TransportProtocolHeader&)> drop;

  const std::shared_ptr<ManualClock> clock;
  const std::shared_ptr<LinkEnd> host;
  const std::shared_ptr<LinkEnd> node;

private:
  bool chance(uint32_t permille) { return permille != 0 && random_() % 1000 < permille; }

  void pass(std::vector<std::vector<uint8_t>> batch, Direction direction, LinkEnd& to) {
    for (size_t i = 0; i + 1 < batch.size(); ++i) {
      if (chance(profile_.reorderPermille)) std::swap(batch[i], batch[i + 1]);
    }
    for (const auto& frame : batch) {
      std::shared_ptr<HeaderMap> map;
      GeneralProtocolHeader::parse(frame, 0, frame.size(), map);
      const auto t = FindHeader<TransportProtocolHeader>(*map, VelmoraProtocol::RTFP);
      if (!t) throw std::logic_error("TransportLink: a frame without a transport header");
      // The chain parser gives the transport header the rest of the frame.
      const size_t rest = static_cast<size_t>(t->length);
      const size_t behind =
          rest - TransportProtocolHeader::WireLength(
                     std::span<const uint8_t>(frame).subspan(frame.size() - rest));
      TraceEntry::Fate fate = TraceEntry::Delivered;
      if ((drop && drop(direction, *t)) || chance(profile_.lossPermille)) {
        fate = TraceEntry::Dropped;
      } else if (chance(profile_.duplicatePermille)) {
        fate = TraceEntry::Duplicated;
      }
      {
        std::lock_guard<std::mutex> lock(traceMutex_);
        trace_.push_back(
            {direction, clock->NowMillis() - startMillis_, *t,
             std::vector<uint8_t>(frame.end() - static_cast<std::ptrdiff_t>(behind), frame.end()),
             fate});
      }
      if (fate != TraceEntry::Dropped) to.Deliver(frame);
      if (fate == TraceEntry::Duplicated) to.Deliver(frame);
    }
  }

  // The manual clock of the links alive now, made by the first of them.
  static std::shared_ptr<ManualClock> SharedClock() {
    static std::weak_ptr<ManualClock> living;
    std::shared_ptr<ManualClock> shared = living.lock();
    if (!shared) {
      shared = std::make_shared<ManualClock>();
      living = shared;
    }
    return shared;
  }

  LinkProfile profile_;
  std::mt19937 random_;
  const int64_t startMillis_;
  mutable std::mutex traceMutex_;
  std::vector<TraceEntry> trace_;
};

}  // namespace velmora::test
