/*
 * Parks callers on a shared future; atomic flags keep each promise from being set twice, which
 * would throw.
 */
#include "support/ListenerHold.h"

#include <chrono>

namespace velmora::test {

void ListenerHold::Wait() {
  if (!reachedOnce_.exchange(true)) reached_.set_value();
  released_.wait();
}

bool ListenerHold::Reached() {
  // Works once per hold: a second get_future throws.
  return reached_.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
}

void ListenerHold::Release() {
  if (!releasedOnce_.exchange(true)) release_.set_value();
}

}  // namespace velmora::test
