#pragma once
// Reliable transport of one node of one connection: a reliable, ordered
// exchange of whole messages of up to 2047 bytes over a link that may lose,
// duplicate or delay frames. A message travels as one data frame or as up to
// 32 fragments in windows of four; the receiver acknowledges whole messages
// and complete windows, the sender resends what stays unacknowledged, and both
// sides answer out-of-order traffic with transport errors.
//
// Wire form of every frame: addressing header, transport header, the frame's
// bytes. A message's bytes are its inner header chain followed by its payload;
// fragment n carries bytes [n * frmSize, (n + 1) * frmSize), the last one
// filled up with zero bytes.
//
// Threads and locks:
// - `Receive` runs on the link's receiving thread (one at a time: messages
//   are handed on in the order they complete). A completed message is handed
//   on (chain parse, then the connection's data path) on that thread, after
//   the handler's lock is released, so the data path may send through this
//   handler; the receive road thus stays on its own thread and is not handed
//   to the strand.
// - `Write` runs on any thread.
// - While the handler has something a tick acts on (a queued or
//   unacknowledged outgoing message, a partial reassembly), a tick every
//   10 ms on the handler's strand (of the "Serial" I/O loop unless the maker
//   gives another) runs one sending pass, then the receiving side's periodic
//   check, both under one holding of the lock. A handler with nothing in
//   flight has no ticks: the first write, data frame or acknowledgement that
//   leaves something pending starts them again, the first one 10 ms later,
//   and the tick that finds nothing left ends them. Which of the two happens
//   is decided under the lock (`ticking_`), so work added while a tick ends
//   is never left without ticks. No handler has a thread of its own, so a
//   connection's threads do not grow with its nodes, and an idle node wakes
//   no thread. A tick holds the handler only weakly (it locks the weak
//   reference for the pass), so nothing runs on a destroyed handler; the
//   last owner may thus be a tick, and the destructor may run on the I/O
//   thread.
// - One lock guards both sides (the sending queue and plan, the reassembly,
//   the abort state): a tick works on both, every other holder on one side
//   only briefly. Received data frames, acknowledgements and errors, writes,
//   aborts and ticks take it; it is never held while a completed message is
//   handed on. The connection's WriteMessage is called with it held (the
//   link's write locks come after it); a link is still written from several
//   threads at once (other nodes' handlers, unreliable sends). The ticks are
//   started (and the ended ones released) with it held: the clock's list of
//   ticks and the loop's timer come after it, and neither is held while a
//   tick runs.
// - The destructor ends the ticks without waiting for one in progress (that
//   one holds the handler, so the destructor cannot run meanwhile).

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "data/Clock.h"
#include "io/StrandTicks.h"
#include "io/TransportInputHandler.h"
#include "io/TransportOutputHandler.h"
#include "io/headers/ProtocolConnection.h"

namespace velmora {

class AddressingProtocolHeader;
class TransportProtocolHeader;

class TransportHandler : public TransportReceiver,
                         public std::enable_shared_from_this<TransportHandler> {
  struct MadeByMake {
    explicit MadeByMake() = default;
  };

public:
  static constexpr uint8_t kNoSeqID = 0xFF;
  static constexpr std::chrono::milliseconds kTick{10};

  // A handler whose ticks run on `strand`, or on a strand of its own of the
  // "Serial" I/O loop when none is given (made then, and its thread with it).
  // Its durations are measured on the clock installed when it is made.
  static std::shared_ptr<TransportHandler> Make(
      std::shared_ptr<ProtocolConnection> connection, uint32_t nodeID,
      std::optional<StrandTicks::Strand> strand = std::nullopt);

  // Only through Make: the ticks hold the handler through a weak reference,
  // so it must have a shared owner.
  TransportHandler(MadeByMake, std::shared_ptr<ProtocolConnection> connection, uint32_t nodeID,
                   StrandTicks::Strand strand);
  ~TransportHandler() override;
  TransportHandler(const TransportHandler&) = delete;
  TransportHandler& operator=(const TransportHandler&) = delete;

  // One received frame: `headers` holds its addressing and transport header,
  // `bytes` what follows the transport header. False when refused (no map, no
  // transport or addressing header, a source other than this node).
  bool Receive(const std::shared_ptr<HeaderMap>& headers, std::vector<uint8_t> bytes) override;
  // Queues a message to the node (`headers` holds the addressing header and
  // the inner headers) and sends what can go at once. False when refused.
  bool Write(const std::shared_ptr<HeaderMap>& headers, const std::vector<uint8_t>& payload,
             bool reliable);
  // Arms the abort of the node's current transmission: every reply to that
  // sequence becomes the error "Aborted" and its partial message is dropped,
  // until a reply for another sequence disarms the abort.
  void AbortTransmission();

  uint32_t GetNodeID() const { return nodeID_; }

private:
  friend class TransportInputHandler;
  friend class TransportOutputHandler;

  // Writes one frame through the connection.
  void ScheduleMessage(const std::shared_ptr<HeaderMap>& headers,
                       const std::vector<uint8_t>& payload);
  // Hands a reassembled message on; runs without the lock.
  void ProcessMessage(const AddressingProtocolHeader& addressing,
                      const std::vector<uint8_t>& bytes);
  // Sends an acknowledgement or error answering a frame that carried
  // `addressing`; runs under the lock (it guards the abort state).
  void SendReply(const TransportProtocolHeader& reply, const AddressingProtocolHeader& addressing);
  // One tick: the sending pass, then the receiving side's check; the time to
  // the next tick, or 0 when nothing is left for one.
  std::chrono::milliseconds tick();
  // Runs `work` under the lock, then starts the ticks when it left something
  // for them, also when it throws.
  template <class Work>
  auto underLock(Work&& work);
  // Under the lock: starts the ticks when something is pending and none run.
  void keepTicking();

  const std::shared_ptr<Clock>& clock() const { return clock_; }

  std::shared_ptr<ProtocolConnection> connection_;
  const std::wstring name_;
  const uint32_t nodeID_;
  const std::shared_ptr<Clock> clock_;

  std::mutex lock_;
  TransportInputHandler input_;    // guarded by lock_
  bool abortArmed_ = false;        // guarded by lock_
  uint8_t abortSeqID_ = kNoSeqID;  // guarded by lock_
  TransportOutputHandler output_;  // guarded by lock_

  const StrandTicks::Strand strand_;
  // A chain of ticks is running (its last tick has not ended it). The chain
  // that ended stays in ticks_ until the next one replaces it.
  bool ticking_ = false;                // guarded by lock_
  std::unique_ptr<StrandTicks> ticks_;  // guarded by lock_
};

}  // namespace velmora
