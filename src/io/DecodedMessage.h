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
// The pool keeps at most kKept messages; one more is freed. The shared
// pointers' own bookkeeping (their control blocks) comes from the pool too,
// up to kKept free blocks, so a steady stream of messages allocates nothing.
// Its one mutex is a leaf, held only to take or put back a message or a
// block. Each message holds its pool (its control block's allocator does),
// so a pool outlives its connection while messages are still out.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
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
  static constexpr size_t kKept = 128;

  DecodedMessagePool();

  // An empty message: one that came back (its storage kept), or a new one.
  std::shared_ptr<DecodedMessage> Take();
  // Messages waiting to be taken again.
  size_t Kept() const;

  ~DecodedMessagePool();
  DecodedMessagePool(const DecodedMessagePool&) = delete;
  DecodedMessagePool& operator=(const DecodedMessagePool&) = delete;

private:
  template <class T>
  friend class DecodedMessageBlocks;

  void putBack(DecodedMessage* message);
  // A block back; false when kKept are free already (the caller frees it).
  bool putBackBlock(void* block);

  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<DecodedMessage>> kept_;  // mutex_
  std::vector<void*> freeBlocks_;                      // mutex_
};

}  // namespace velmora
