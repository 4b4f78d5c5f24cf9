#pragma once
// A source's one queue of work for the "Listen" thread: its received
// messages and every other listener call it makes (status, sent commands and
// configurations, service answers), run there in the order they were queued.
//
// Waking "Listen" costs more than handling a message, so the queue wakes it
// only when nothing of this queue is scheduled there yet, and a read of the
// link (a Batch on the receiving thread) queues its messages without waking
// anyone and schedules them once, when the read ends. A queue that is idle
// schedules its first item at once: no work waits for a later read. A run
// takes what is queued at its start; work queued meanwhile is scheduled
// again behind the other sources' work, so one busy source does not hold
// "Listen" for itself.
//
// Threads: any thread queues; "Listen" runs. The one mutex is a leaf, never
// held while work runs. A scheduled run holds the owner given with the work
// (the connection) until it has run; the thread's loop dropping its queued
// handlers at shutdown drops the run, and with it the owner, unrun.

#include <boost/asio/io_context.hpp>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "io/DecodedMessage.h"

namespace velmora {

class ListenHandOver {
public:
  using Deliver = std::function<void(const std::shared_ptr<DecodedMessage>&)>;

  // `deliver` runs each received message on "Listen".
  ListenHandOver(boost::asio::io_context& listen, Deliver deliver);
  ListenHandOver(const ListenHandOver&) = delete;
  ListenHandOver& operator=(const ListenHandOver&) = delete;

  void Queue(std::shared_ptr<DecodedMessage> message, const std::shared_ptr<const void>& owner);
  void Queue(std::function<void()> work, const std::shared_ptr<const void>& owner);

  // A read of the link on the calling thread: what this queue gets on the
  // thread meanwhile is scheduled once, when the batch ends.
  class Batch {
  public:
    Batch(ListenHandOver& queue, std::shared_ptr<const void> owner);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

  private:
    ListenHandOver& queue;
    const std::shared_ptr<const void> owner;
    const ListenHandOver* outer;
  };

private:
  struct Entry {
    std::shared_ptr<DecodedMessage> message;
    std::function<void()> work;
  };

  void queue(Entry entry, const std::shared_ptr<const void>& owner);
  // Schedules a run unless one is scheduled or nothing is queued (mutex_
  // held); true when the caller is to post it.
  bool scheduleLocked();
  void post(std::shared_ptr<const void> owner);
  void run(const std::shared_ptr<const void>& owner);

  boost::asio::io_context& listen;
  const Deliver deliver;

  std::mutex mutex_;
  std::vector<Entry> queued_;  // mutex_
  std::vector<Entry> spare_;   // mutex_: the last run's storage, kept
  bool scheduled_ = false;     // mutex_
};

}  // namespace velmora
