#include "io/TransportClock.h"

#include <atomic>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/system/error_code.hpp>
#include <utility>

namespace velmora {

namespace {

// The ticks of the steady clock: a steady_timer on the owner's strand, armed
// again after each tick. The timer's waits and the first post hold the state
// only weakly; the Ticks object is its one owner, so destroying it destroys
// the timer (its pending wait ends as aborted) unless a tick is running on
// the strand right now, in which case the state goes when that tick returns
// and the stop flag keeps it from arming again.
class SteadyTicks : public TransportClock::Ticks {
public:
  SteadyTicks(const TransportClock::Strand& strand, std::chrono::milliseconds period,
              std::function<void()> tick)
      : state_(std::make_shared<State>(strand, period, std::move(tick))) {
    boost::asio::post(strand, [weak = std::weak_ptr<State>(state_)] { run(weak); });
  }
  ~SteadyTicks() override { state_->stopped = true; }
  SteadyTicks(const SteadyTicks&) = delete;
  SteadyTicks& operator=(const SteadyTicks&) = delete;

private:
  struct State {
    State(const TransportClock::Strand& strand, std::chrono::milliseconds p,
          std::function<void()> t)
        : timer(strand), period(p), tick(std::move(t)) {}
    boost::asio::steady_timer timer;  // used on the strand only, destroyed by the last owner
    const std::chrono::milliseconds period;
    const std::function<void()> tick;
    std::atomic<bool> stopped{false};
  };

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

  const std::shared_ptr<State> state_;
};

class SteadyTransportClock : public TransportClock {
public:
  TimePoint Now() const override { return std::chrono::steady_clock::now(); }

  int64_t WallSeconds(TimePoint t) const override {
    // The wall clock now, moved by how far `t` lies from the steady now.
    const auto offset = t - std::chrono::steady_clock::now();
    const auto wall = std::chrono::system_clock::now() +
                      std::chrono::duration_cast<std::chrono::system_clock::duration>(offset);
    return std::chrono::duration_cast<std::chrono::seconds>(wall.time_since_epoch()).count();
  }

  std::unique_ptr<Ticks> StartTicks(const Strand& strand, std::chrono::milliseconds period,
                                    std::function<void()> tick) override {
    return std::make_unique<SteadyTicks>(strand, period, std::move(tick));
  }
};

}  // namespace

std::shared_ptr<TransportClock> TransportClock::Steady() {
  static const std::shared_ptr<TransportClock> clock = std::make_shared<SteadyTransportClock>();
  return clock;
}

int64_t ElapsedMillis(TransportClock::TimePoint from, TransportClock::TimePoint to) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

}  // namespace velmora
