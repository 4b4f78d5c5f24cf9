#include "io/DecodedMessage.h"

#include <new>
#include <utility>

namespace velmora {

namespace {

// The size of the blocks the pool keeps: a shared pointer's control block
// with a deleter and an allocator of one pointer each is well below it.
constexpr size_t kDecodedMessageBlockBytes = 64;

}  // namespace

// The allocator of a handed-out message's control block: a block the pool
// keeps, or a new one; freed back to the pool (on whatever thread the last
// holder lets go). It holds the pool, so the pool outlives the block.
template <class T>
class DecodedMessageBlocks {
public:
  using value_type = T;

  // `taken`: a free block the pool handed out with the message (nullptr when
  // it had none), so that taking a message costs one lock, not two.
  DecodedMessageBlocks(std::shared_ptr<DecodedMessagePool> p, void* taken)
      : pool(std::move(p)), block(taken) {}
  template <class U>
  DecodedMessageBlocks(const DecodedMessageBlocks<U>& other)
      : pool(other.pool), block(other.block) {}

  // Called once, for the control block: the block taken with the message
  // serves it. The copy the control block keeps only ever deallocates.
  T* allocate(size_t n) {
    if (!pooled(n)) {
      if (void* unused = std::exchange(block, nullptr); unused && !pool->putBackBlock(unused)) {
        ::operator delete(unused);
      }
      return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void* taken = std::exchange(block, nullptr);
    if (taken == nullptr) taken = ::operator new(kDecodedMessageBlockBytes);
    return static_cast<T*>(taken);
  }

  void deallocate(T* p, size_t n) noexcept {
    if (!pooled(n) || !pool->putBackBlock(p)) ::operator delete(p);
  }

  template <class U>
  bool operator==(const DecodedMessageBlocks<U>& other) const {
    return pool == other.pool;
  }

private:
  template <class U>
  friend class DecodedMessageBlocks;

  static constexpr bool pooled(size_t n) {
    return n == 1 && sizeof(T) <= kDecodedMessageBlockBytes &&
           alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__;
  }

  std::shared_ptr<DecodedMessagePool> pool;
  void* block = nullptr;
};

// Room for every message and block kept, so putting one back (in a deleter
// or a control block's release) never allocates.
DecodedMessagePool::DecodedMessagePool() {
  kept_.reserve(kKept);
  freeBlocks_.reserve(kKept);
}

DecodedMessagePool::~DecodedMessagePool() {
  for (void* block : freeBlocks_) ::operator delete(block);
}

std::shared_ptr<DecodedMessage> DecodedMessagePool::Take() {
  std::unique_ptr<DecodedMessage> message;
  void* block = nullptr;
  {
    // The message and its control block's storage in one acquisition.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!kept_.empty()) {
      message = std::move(kept_.back());
      kept_.pop_back();
    }
    if (!freeBlocks_.empty()) {
      block = freeBlocks_.back();
      freeBlocks_.pop_back();
    }
  }
  if (message) {
    // Emptied here, on the taking thread: what the last use decoded was
    // made on this thread and is freed on it.
    message->node = 0;
    message->samples.clear();
    message->configs.clear();
    message->commands.clear();
    message->record.clear();
  } else {
    message = std::make_unique<DecodedMessage>();
  }
  // The control block's allocator holds the pool: a message out when the
  // connection goes still has somewhere to return to. The deleter runs
  // before the block is released, while the allocator still holds it.
  return std::shared_ptr<DecodedMessage>(
      message.release(), [pool = this](DecodedMessage* m) { pool->putBack(m); },
      DecodedMessageBlocks<DecodedMessage>(shared_from_this(), block));
}

size_t DecodedMessagePool::Kept() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return kept_.size();
}

void DecodedMessagePool::putBack(DecodedMessage* m) {
  std::unique_ptr<DecodedMessage> message(m);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (kept_.size() < kKept) {
      kept_.push_back(std::move(message));
      return;
    }
  }
  // One too many is freed outside the lock.
}

bool DecodedMessagePool::putBackBlock(void* block) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (freeBlocks_.size() >= kKept) return false;
  freeBlocks_.push_back(block);
  return true;
}

}  // namespace velmora
