#pragma once
// The named I/O threads. Each thread type has one event loop (an io_context)
// run by one thread; the context's registry creates the pair on first use and
// hands out the loop by reference. Work posted to the loop of a type runs on
// that type's thread, one handler after another.
//
// Thread types: 0 "Listen" (listener calls), 1 "Logging" (log-file writes),
// 2 "Serial" (links, link timers, node validation timers), 3 "Network" (TCP),
// 4 "Replay" (replay pacing), 5 "FFT" (spectra); any other number is accepted
// and named "Unknown".
//
// Ownership: the registry, a part of the current context (io/Context.h),
// alone holds each AsyncThread and destroys it only in DestroyAll, after
// joining its thread; the context is destroyed only after that. No thread is
// detached. A replaced object (its loop had stopped) is kept by the registry
// until DestroyAll joins its thread, so neither the loop nor the object goes
// away under a thread that is still finishing, and a loop reference handed
// out stays valid until DestroyAll. Loops still running when the process
// ends without a DestroyAll end with it.

#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace velmora {

class AsyncThread {
public:
  enum Type : int32_t { Listen = 0, Logging = 1, Serial = 2, Network = 3, Replay = 4, FFT = 5 };

  // The event loop of `type`, creating its thread when there is none or when
  // the loop of the one held has stopped. Holds the registry lock meanwhile;
  // the thread library's resource error passes out when a thread cannot start.
  // While DestroyAll joins, a registered loop is returned as it is, stopped
  // or not: work posted to it then is dropped with it, and no thread starts
  // that would outlive the shutdown. The reference stays valid until DestroyAll.
  static boost::asio::io_context& GetIOContext(int32_t type);
  // Stops the loop of `type` (the handler in progress finishes, queued
  // handlers stay queued); the thread is not joined.
  static void StopIOContext(int32_t type);
  // StopIOContext for every registered type, in ascending order.
  static void StopAllIOContexts();
  // Joins (at most 5 s each) and releases every registered AsyncThread. A
  // thread that does not end in time has its loop stopped and is kept for the
  // next DestroyAll instead of being detached. The joins run without the
  // registry lock, so a handler still running may ask for a loop meanwhile.
  // The queued handlers of every joined loop are dropped before any joined
  // loop is destroyed, with the registry lock released: a dropped handler's
  // destructor may ask for a loop (a new one, as on first use). It runs on
  // the thread that ends the context: a call while another one joins throws
  // std::logic_error and changes nothing; on a loop's own thread it throws
  // std::system_error and leaves the registry as a later call needs it.
  static void DestroyAll();

  // Joins a thread whose owner let go of it on that very thread (the owner's
  // destructor runs there and cannot join it): the join is posted to the
  // "Serial" thread, where it waits only for the thread to return. A join
  // that a stopped loop never runs is done by DestroyAll when it drops the
  // loop's handlers. Another thread is joined here at once.
  static void JoinOnSerial(std::thread&& thread);
  static void JoinOnSerial(std::jthread&& thread);

  // "Listen", "Logging", "Serial", "Network", "Replay", "FFT" or "Unknown".
  static std::wstring GetTypeName(int32_t type);

  ~AsyncThread();
  AsyncThread(const AsyncThread&) = delete;
  AsyncThread& operator=(const AsyncThread&) = delete;

private:
  using WorkGuard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;

  explicit AsyncThread(int32_t type);
  // Constructs and starts the thread.
  static std::shared_ptr<AsyncThread> Create(int32_t type);
  void Start();
  // The thread's body: runs the loop until it stops, logging and resuming
  // after every exception a handler throws.
  void Enter();
  // Joins the thread with a deadline of 5 s: waits for its body to return,
  // then joins. True when no thread is held or the join succeeded; false when
  // the thread still runs (it is kept). Throws std::system_error
  // (resource_deadlock_would_occur) when called on the thread itself.
  bool Stop();

  friend struct AsyncThreadRegistry;

  // An event loop whose queued handlers can be dropped ahead of its
  // destruction. A handler queued on one loop may hold the last reference to
  // an object with timers or sockets on another loop (a TCP read holding a
  // console whose node-connection timers run on "Serial"); DestroyAll drops
  // every loop's handlers while every loop still exists, then destroys them.
  class Loop : public boost::asio::io_context {
  public:
    // The loop's services drop their queued handlers (destroyed, not run).
    // Idempotent; the destructor does it again and then finds nothing.
    void DropQueuedHandlers() { shutdown(); }
  };

  const int32_t type;
  std::thread thread;
  std::future<void> returned;  // ready once the thread's body has returned
  Loop io;
  std::unique_ptr<WorkGuard> work;
  // True from construction until the loop returns or a stop is issued; read
  // and written on the I/O thread and by the registry's callers.
  std::atomic<bool> running{true};
};

namespace utils {
// The numeric system thread ID of a thread identifier: its hexadecimal text
// read back as a number; 0 for the identifier of no thread.
uint32_t getThreadId(const std::thread::id& id);
}  // namespace utils

}  // namespace velmora
