#include "io/DecodedMessage.h"

#include <utility>

namespace velmora {

// Room for every message kept, so putting one back (in a deleter) never
// allocates.
DecodedMessagePool::DecodedMessagePool() { kept_.reserve(kKept); }

std::shared_ptr<DecodedMessage> DecodedMessagePool::Take() {
  std::unique_ptr<DecodedMessage> message;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!kept_.empty()) {
      message = std::move(kept_.back());
      kept_.pop_back();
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
  // The deleter holds the pool: a message out when the connection goes
  // still has somewhere to return to.
  return std::shared_ptr<DecodedMessage>(
      message.release(), [pool = shared_from_this()](DecodedMessage* m) { pool->putBack(m); });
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

}  // namespace velmora
