#pragma once
// A source's one queue of work for the "Listen" thread: its received
// messages and every other listener call it makes (status, sent commands and
// configurations, service answers), run there in the order they were queued.
//
// Waking "Listen" costs more than handling a message, so the queue posts a
// run there only when none of its runs is waiting there yet (posting to a
// busy "Listen" wakes nobody), and a read of the link (a Batch on the
// receiving thread) gathers what that thread queues during the read on the
// side, with no lock, and hands it over in one step when the read ends,
// posting at most once: one lock and one wake a read, not a message. A
// queue that is idle posts for its first item at once: no work waits for a
// later read. A run takes what is queued at its start; what comes meanwhile
// goes in the next run, posted when the first of it came, so it keeps its
// place among the other sources' work and everything queued before a later
// post to "Listen" has run before that post does. The items of one thread
// keep their order; a read's items take their place as the read ends, after
// what other threads queued while it ran (what its link's lock orders, such
// as a Disconnect's report, still comes after: the read ends under that
// lock).
//
// Threads: any thread queues; "Listen" runs. The one mutex is a leaf, never
// held while work runs. The read's side list is its thread's alone: one
// read at a time per queue (a link's receive gate lets one through). A
// scheduled run holds the owner given with the work
// (the connection) until it has run; the thread's loop dropping its queued
// handlers at shutdown drops the run unrun, and with it the work queued for
// it (which may hold the owner too, and the owner holds this queue) before
// the owner: nothing is left holding the connection in a cycle.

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

  // What posting the run throws (no memory) passes on; the item stays
  // queued and goes with the run the next item posts. `owner` is read only
  // when this call posts, which it never does inside a read of this queue
  // (InRead): there it may be empty, the read's batch holds its own.
  void Queue(std::shared_ptr<DecodedMessage> message, const std::shared_ptr<const void>& owner);
  void Queue(std::function<void()> work, const std::shared_ptr<const void>& owner);

  // Whether the calling thread is in a read (a Batch) of this queue.
  bool InRead() const;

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

  // The handler posted to "Listen" (in the .cpp).
  class PostedRun;

  void queue(Entry entry, const std::shared_ptr<const void>& owner);
  // Moves what the read gathered to the queue (mutex_ held).
  void takeReadLocked();
  // Schedules a run unless one is waiting or nothing is queued (mutex_
  // held); true when the caller is to post it.
  bool scheduleLocked();
  void post(std::shared_ptr<const void> owner);
  void run();
  // A posted run was dropped unrun: the queued work goes (not run) and the
  // next item posts again.
  void dropUnrun();

  boost::asio::io_context& listen;
  const Deliver deliver;

  std::mutex mutex_;
  std::vector<Entry> queued_;  // mutex_
  std::vector<Entry> spare_;   // mutex_: the last run's storage, kept
  bool scheduled_ = false;     // mutex_: a run is posted and has not begun
  // What the thread in a read of this queue queued meanwhile (that thread
  // only; its storage kept from read to read).
  std::vector<Entry> inRead_;
};

}  // namespace velmora
