#pragma once
// Periodic ticks of one owner on a strand of an I/O loop, timed by the
// library's clock, so the passes of many owners share the named I/O threads
// instead of each running a thread of its own. On the steady clock a
// DeadlineTimer on the strand times them; a clock that times ticks itself (a
// test's manual clock, Clock::StartTicks) runs each due tick on the strand
// when it moves the time, with no timer for the loop to wake on.
//
// The first tick runs at once (posted to the strand), each later one
// `period` after the end of the one before. Paced ticks instead start
// `first` from now and each gives the time to the next (0 ends them), for an
// owner whose pace follows its state. A tick that throws is the owner's
// fault: the tick must catch what it expects. A stopped loop runs no tick
// until it is run again.
//
// Destroying the ticks ends them: no tick is started once the destructor has
// returned, except one that had already been taken off the loop, so a tick
// holds only a weak reference to its owner. The destructor never waits for a
// tick, so it may run inside one.

#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <chrono>
#include <functional>
#include <memory>

#include "data/Clock.h"

namespace velmora {

struct Clock::Strand {
  boost::asio::strand<boost::asio::io_context::executor_type> strand;
};

class StrandTicks {
public:
  using Strand = boost::asio::strand<boost::asio::io_context::executor_type>;

  StrandTicks(const Strand& strand, std::chrono::milliseconds period, std::function<void()> tick);
  static std::unique_ptr<StrandTicks> Paced(const Strand& strand, std::chrono::milliseconds first,
                                            Clock::Tick tick);
  ~StrandTicks();
  StrandTicks(const StrandTicks&) = delete;
  StrandTicks& operator=(const StrandTicks&) = delete;

private:
  StrandTicks(const Strand& strand, std::chrono::milliseconds first, Clock::Tick tick, bool paced);

  struct State;
  // One of the two: the clock's own ticks, or the timer's state.
  std::unique_ptr<Clock::Ticks> clocked_;
  std::shared_ptr<State> state_;
};

}  // namespace velmora
