// One HTTPS GET whose state changes reach the GUI thread as events, in place
// of the toolkit's web request (Debian's wxWidgets 3.2 is built without
// one): idle until Start, then active, then one of completed (a status below
// 400), unauthorized (401, 407), failed (a transport error, a refused
// certificate or host, a status of 400 or more, a body of more than 1 MiB)
// or cancelled. The body is kept in memory.
//
// Only https: addresses, and redirects (at most 5) only to https:; the
// peer's certificate and host name are checked against the system's
// certificate authorities, or against the CA file given (then only those).
// Connecting may take 10 s, the whole transfer 30 s.
//
// Threads: the owner's thread (the GUI thread) makes, starts, cancels and
// destroys a request; Start runs the transfer (libcurl) on one worker thread
// of the request's own, "WebRequest". Every state change is handed to the
// poster, which runs it later on the owner's thread, where the handler gets
// it; the worker posts its end last and then returns. Cancel reaches the
// transfer through a flag the worker's wait and curl's progress callback
// look at. The destructor cancels, joins the worker (no event loop needed)
// and drops the events still queued: none reaches the handler after it.
// No lock is held while anything calls out.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class WebRequest {
public:
  enum class State { Idle, Active, Completed, Unauthorized, Failed, Cancelled };
  struct Event {
    State state = State::Idle;
    long status = 0;    // the last response's HTTP status, 0 without one
    std::string body;   // completed (and failed on a status): the body received
    std::string error;  // failed: why, for the log
  };
  // Queues a call to run later on the owner's thread, first in, first out.
  // Called from the worker thread.
  using Poster = std::function<void(std::function<void()>)>;
  using Handler = std::function<void(const Event&)>;

  static constexpr size_t kMostBodyBytes = size_t{1} << 20;
  static constexpr long kMostRedirects = 5;
  static constexpr long kConnectSeconds = 10;
  static constexpr long kTransferSeconds = 30;

  // caFile: a PEM file of the authorities to trust; empty: the system's.
  WebRequest(std::string url, Poster poster, Handler handler, std::string caFile = {});
  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  // Posts the active state and starts the transfer; only the first call
  // does anything.
  void Start();
  // Ends a transfer in progress as cancelled; nothing once it has ended.
  void Cancel();
  // The state of the last event handed to the handler.
  State GetState() const { return state_; }

private:
  struct Shared;
  void Run();
  void Deliver(Event event);

  std::string url_;
  std::string caFile_;
  Poster poster_;
  std::shared_ptr<Shared> shared_;
  State state_ = State::Idle;
  bool started_ = false;
  std::thread worker_;
};
