#pragma once
// Time and waiting of the flash transfers. Every wait of a transfer (the
// request polls, the retries, the worker's passes, the download time-out,
// the transmission checks) reads this clock and sleeps on it, so a test can
// run them on manual time.
//
// A thread sleeps up to an absolute deadline on its own FlashWakeup; another
// thread ends that sleep early with Interrupt (only while utils::useInterrupts
// is on). A deadline taken from Now() before the thread checks its
// conditions cannot miss time that passes between the check and the sleep.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace velmora {

class FlashWakeup {
public:
  // Ends the current (or the next) sleep of the owning thread early; nothing
  // while interruptions are off.
  void Interrupt();

private:
  friend class SystemFlashClock;
  friend class FlashClockAccess;
  std::mutex mutex;
  std::condition_variable changed;
  bool interrupted = false;  // mutex
};

class FlashClock {
public:
  virtual ~FlashClock() = default;
  // Milliseconds on a monotonic scale.
  virtual int64_t NowMs() = 0;
  // Returns when NowMs() reaches `deadlineMs` or `wake` is interrupted
  // (which is then consumed); at once when the deadline has passed.
  virtual void SleepUntil(int64_t deadlineMs, FlashWakeup& wake) = 0;

  // The clock of the transfers created from now on (the steady clock and
  // real sleeps unless replaced); an empty pointer restores it. Returns the
  // clock it replaces.
  static std::shared_ptr<FlashClock> Set(std::shared_ptr<FlashClock> clock);
  static std::shared_ptr<FlashClock> Get();
};

// The steady clock; sleeps on the wakeup's condition variable.
class SystemFlashClock : public FlashClock {
public:
  int64_t NowMs() override;
  void SleepUntil(int64_t deadlineMs, FlashWakeup& wake) override;
};

// What another clock needs of a wakeup: its lock, its condition and its flag.
class FlashClockAccess {
public:
  static std::mutex& Mutex(FlashWakeup& wake) { return wake.mutex; }
  static std::condition_variable& Changed(FlashWakeup& wake) { return wake.changed; }
  // Reads and clears the flag; the caller holds Mutex(wake).
  static bool TakeInterrupt(FlashWakeup& wake) {
    const bool was = wake.interrupted;
    wake.interrupted = false;
    return was;
  }
};

}  // namespace velmora
