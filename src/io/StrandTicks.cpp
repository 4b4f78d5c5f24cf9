#include "io/StrandTicks.h"

#include <atomic>
#include <boost/asio/post.hpp>
#include <boost/system/error_code.hpp>
#include <utility>

#include "data/DeadlineTimer.h"

namespace velmora {

// The timer's waits and the first post hold the state only weakly; the
// StrandTicks object is its one owner, so destroying it destroys the timer
// (its pending wait ends as aborted) unless a tick is running on the strand
// right now, in which case the state goes when that tick returns and the stop
// flag keeps it from arming again.
struct StrandTicks::State {
  State(const Strand& strand, std::chrono::milliseconds p, std::function<void()> t)
      : timer(strand), period(p), tick(std::move(t)) {}
  // Used on the strand only, destroyed by the last owner.
  boost::asio::basic_waitable_timer<TimerClock, TimerWaitTraits> timer;
  const std::chrono::milliseconds period;
  const std::function<void()> tick;
  std::atomic<bool> stopped{false};

  static void run(const std::weak_ptr<State>& weak) {
    const std::shared_ptr<State> state = weak.lock();
    if (!state || state->stopped) return;
    state->tick();
    if (state->stopped) return;
    state->timer.expires_after(state->period);
    state->timer.async_wait([weak](const boost::system::error_code& error) {
      if (!error) run(weak);
    });
  }
};

StrandTicks::StrandTicks(const Strand& strand, std::chrono::milliseconds period,
                         std::function<void()> tick)
    : clocked_(Clock::Get()->StartTicks(Clock::Strand{strand}, period, tick)) {
  if (clocked_) return;
  state_ = std::make_shared<State>(strand, period, std::move(tick));
  boost::asio::post(strand, [weak = std::weak_ptr<State>(state_)] { State::run(weak); });
}

StrandTicks::~StrandTicks() {
  if (state_) state_->stopped = true;
}

}  // namespace velmora
