#include "io/DecodedMessage.h"

#include <cstddef>
#include <utility>

namespace velmora {

namespace {

// Room for a handed-out message's control block: one with a deleter and an
// allocator of one pointer each is well below it.
constexpr size_t kDecodedMessageBlockBytes = 64;

}  // namespace

struct DecodedMessagePool::Slot {
  DecodedMessage message;
  alignas(std::max_align_t) unsigned char block[kDecodedMessageBlockBytes];
  Slot* next = nullptr;
  // While the message is out: its pool, so the pool outlives the slot's
  // return. One reference a message, set by Take and let go after the
  // return, instead of one in every copy of the control block's allocator.
  std::shared_ptr<DecodedMessagePool> pool;
};

// The allocator of a handed-out message's control block: the block is the
// message's slot's room, and releasing it (on whatever thread the last holder
// lets go) brings the whole slot back. Its slot holds the pool (above), so
// copying the allocator moves no reference count.
template <class T>
class DecodedMessageBlocks {
public:
  using value_type = T;

  explicit DecodedMessageBlocks(DecodedMessagePool::Slot* s) : slot(s) {}
  template <class U>
  DecodedMessageBlocks(const DecodedMessageBlocks<U>& other) : slot(other.slot) {}

  // Called once, for one control block, which the slot's room serves.
  T* allocate(size_t) noexcept {
    static_assert(sizeof(T) <= kDecodedMessageBlockBytes && alignof(T) <= alignof(std::max_align_t),
                  "a message's control block fits its slot");
    return reinterpret_cast<T*>(slot->block);
  }

  // The control block's release: the last thing of the message, after its
  // deleter ran, so the slot goes back whole. The pool's reference leaves
  // the slot first (once back, the taker may hand the slot out again) and
  // goes last: this may be the pool's end.
  void deallocate(T*, size_t) noexcept {
    const std::shared_ptr<DecodedMessagePool> pool = std::move(slot->pool);
    pool->putBack(slot);
  }

  template <class U>
  bool operator==(const DecodedMessageBlocks<U>& other) const {
    return slot == other.slot;
  }

private:
  template <class U>
  friend class DecodedMessageBlocks;

  DecodedMessagePool::Slot* slot;
};

DecodedMessagePool::~DecodedMessagePool() {
  // Every slot is back: a message out holds its pool.
  for (Slot* list : {free_, returned_.exchange(nullptr, std::memory_order_acquire)}) {
    while (list != nullptr) delete std::exchange(list, list->next);
  }
}

std::shared_ptr<DecodedMessage> DecodedMessagePool::Take() {
  // First, so that nothing below throws once a slot is taken: the one
  // allocation, of the control block, never fails (its slot serves it).
  std::shared_ptr<DecodedMessagePool> owner = shared_from_this();
  // What came back since, taken whole (what a push published is seen with
  // the slot: acquire on the pushes' release) and put first: the slots let
  // go of last are the ones still in the caches. Each slot is walked once
  // per return, so the walk costs nothing per message on average.
  if (returned_.load(std::memory_order_relaxed) != nullptr) {
    Slot* back = returned_.exchange(nullptr, std::memory_order_acquire);
    Slot* last = back;
    while (last->next != nullptr) last = last->next;
    last->next = free_;
    free_ = back;
  }
  Slot* slot = free_;
  if (slot != nullptr) {
    free_ = slot->next;
    kept_.fetch_sub(1, std::memory_order_relaxed);
    // Emptied here, on the taking thread: what the last use decoded was
    // made on this thread and is freed on it.
    DecodedMessage& message = slot->message;
    message.node = 0;
    message.samples.clear();
    message.configs.clear();
    message.commands.clear();
    message.record.clear();
  } else {
    slot = new Slot;
  }
  // The message stays in its slot when its last holder goes (the deleter
  // does nothing): the control block's release brings the slot back, with
  // the slot holding the pool until then.
  slot->pool = std::move(owner);
  return std::shared_ptr<DecodedMessage>(
      &slot->message, [](DecodedMessage*) {}, DecodedMessageBlocks<DecodedMessage>(slot));
}

size_t DecodedMessagePool::Kept() const { return kept_.load(std::memory_order_relaxed); }

void DecodedMessagePool::putBack(Slot* slot) noexcept {
  if (kept_.fetch_add(1, std::memory_order_relaxed) >= kKept) {
    kept_.fetch_sub(1, std::memory_order_relaxed);
    delete slot;  // one too many
    return;
  }
  // Pushed with release, so the taker that empties the list sees what the
  // message's last holders did with it.
  slot->next = returned_.load(std::memory_order_relaxed);
  while (!returned_.compare_exchange_weak(slot->next, slot, std::memory_order_release,
                                          std::memory_order_relaxed)) {
  }
}

}  // namespace velmora
