#pragma once
// What one received data message became: its node, its decoded samples,
// configuration sets and commands, and its native-log record; and the pool
// a connection takes them from, so that a steady stream of messages reuses
// the same storage instead of allocating and freeing it on two threads.
//
// A message is handed out by Take as a shared pointer: its listeners get
// aliasing pointers into it (the vectors the listener interface names), and
// when the last of them goes, on whatever thread, the message goes back to
// its pool with its storage. Take empties it on the taking thread (the
// link's receive thread), so the samples of the last use are freed where
// they were made. A message a listener keeps is simply not back yet.
//
// Each message lives in a slot with room for its shared pointer's control
// block, so a message and its bookkeeping come back together, when the
// control block is released, and a steady stream of messages allocates
// nothing. The pool keeps at most kKept free slots; one more is freed. A
// burst that "Listen" lags behind holds that many messages out at once, and
// a slot freed there is allocated again by the reader, on the other thread:
// kKept covers a burst of 512 messages. The queue held their storage
// anyway; keeping it costs, per connection, about 0.3 MB after a burst of
// one-sample messages and about 4.5 MB after one of sixteen-sample ones.
//
// Threads: Take is called by one thread at a time (the receive road of the
// pool's connection, one message at a time inside the link's receive gate);
// slots come back on any thread. So the pool needs no lock: the slots that
// come back are pushed onto one atomic list, which only the taking side
// empties, all at once, to the front of a list of its own (the slots let go
// of last are taken first, while still in the caches). A
// slot is pushed only by the thread that let go of it, and only the taker
// removes slots, so a slot never leaves the shared list while a push is
// reading its head. Each message out holds its pool (its slot does, one
// reference a message), so a pool outlives its connection while messages
// are still out.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "data/SensorInfo.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"

namespace velmora {

struct DecodedMessage {
  uint32_t node = 0;
  std::vector<Sample> samples;
  std::vector<VelmoraConfig> configs;
  std::vector<VelmoraCommands> commands;
  std::vector<uint8_t> record;
};

class DecodedMessagePool : public std::enable_shared_from_this<DecodedMessagePool> {
public:
  static constexpr size_t kKept = 512;

  DecodedMessagePool() = default;

  // An empty message: one that came back (its storage kept), or a new one.
  // One thread at a time (see above).
  std::shared_ptr<DecodedMessage> Take();
  // Messages waiting to be taken again.
  size_t Kept() const;

  ~DecodedMessagePool();
  DecodedMessagePool(const DecodedMessagePool&) = delete;
  DecodedMessagePool& operator=(const DecodedMessagePool&) = delete;

private:
  template <class T>
  friend class DecodedMessageBlocks;

  // A message with room for its control block, and its place in a list.
  struct Slot;

  // A slot back, on the thread that let go of it: kept, or freed when kKept
  // are free already.
  void putBack(Slot* slot) noexcept;

  // Slots that came back, newest first (pushed by any thread).
  std::atomic<Slot*> returned_{nullptr};
  // Slots taken over from returned_, the taker's own.
  Slot* free_ = nullptr;
  // Free slots in both lists.
  std::atomic<size_t> kept_{0};
};

}  // namespace velmora
