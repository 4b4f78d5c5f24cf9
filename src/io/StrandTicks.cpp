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
  State(const Strand& strand, Clock::Tick t) : timer(strand), tick(std::move(t)) {}
  // Used on the strand only (and by the constructor before the first wait),
  // destroyed by the last owner.
  boost::asio::basic_waitable_timer<TimerClock, TimerWaitTraits> timer;
  const Clock::Tick tick;
  std::atomic<bool> stopped{false};

  static void arm(const std::weak_ptr<State>& weak, State& state, std::chrono::milliseconds after) {
    state.timer.expires_after(after);
    state.timer.async_wait([weak](const boost::system::error_code& error) {
      if (!error) run(weak);
    });
  }

  static void run(const std::weak_ptr<State>& weak) {
    const std::shared_ptr<State> state = weak.lock();
    if (!state || state->stopped) return;
    const std::chrono::milliseconds next = state->tick();
    if (state->stopped || next.count() <= 0) return;
    arm(weak, *state, next);
  }
};

StrandTicks::StrandTicks(const Strand& strand, std::chrono::milliseconds period,
                         std::function<void()> tick)
    : StrandTicks(
          strand, std::chrono::milliseconds(0),
          [period, tick = std::move(tick)] {
            tick();
            return period;
          },
          false) {}

std::unique_ptr<StrandTicks> StrandTicks::Paced(const Strand& strand,
                                                std::chrono::milliseconds first, Clock::Tick tick) {
  return std::unique_ptr<StrandTicks>(new StrandTicks(strand, first, std::move(tick), true));
}

StrandTicks::StrandTicks(const Strand& strand, std::chrono::milliseconds first, Clock::Tick tick,
                         bool /*paced*/)
    : clocked_(Clock::Get()->StartTicks(Clock::Strand{strand}, first, tick)) {
  if (clocked_) return;
  state_ = std::make_shared<State>(strand, std::move(tick));
  const std::weak_ptr<State> weak(state_);
  if (first.count() > 0) {
    // Nothing else knows the timer yet: its first wait is armed here.
    State::arm(weak, *state_, first);
  } else {
    boost::asio::post(strand, [weak] { State::run(weak); });
  }
}

StrandTicks::~StrandTicks() {
  if (state_) state_->stopped = true;
}

}  // namespace velmora
