#include "support/ManualClock.h"

#include <boost/asio/post.hpp>
#include <future>

#include "data/DeadlineTimer.h"
#include "io/AsyncThread.h"

namespace velmora::test {

ManualClock::ManualClock(int32_t loop) : loop_(loop) { TimerClock::SetManual(true); }

ManualClock::~ManualClock() { TimerClock::SetManual(false); }

std::chrono::milliseconds ManualClock::Now() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
      TimerClock::now().time_since_epoch());
}

void ManualClock::Advance(std::chrono::milliseconds by, std::chrono::milliseconds step) {
  while (by.count() > 0) {
    const std::chrono::milliseconds now = std::min(by, step);
    TimerClock::AdvanceManual(now);
    by -= now;
    Settle(loop_);
  }
}

void ManualClock::Settle() { Settle(AsyncThread::Serial); }

void ManualClock::Settle(int32_t loop) {
  boost::asio::io_context& io = AsyncThread::GetIOContext(loop);
  // A probe due before every other timer: arming the earliest timer wakes the
  // loop, which then collects every timer due by now in one pass, the probe
  // among them. The probe posts a marker behind the handlers of that pass;
  // when the marker runs, they have run.
  DeadlineTimer probe(io);
  probe.expires_at(TimerClock::time_point(TimerClock::duration(-1)));
  std::promise<void> done;
  probe.async_wait([&io, &done](const boost::system::error_code&) {
    boost::asio::post(io, [&done] { done.set_value(); });
  });
  done.get_future().wait();
}

IoThreadsGuard::~IoThreadsGuard() {
  AsyncThread::StopAllIOContexts();
  AsyncThread::DestroyAll();
}

}  // namespace velmora::test
