/*
 * Turns each listener callback into an Event and appends it to one list that tests query or wait
 * on. All callbacks go through add(), which stamps the thread, runs the hook, stores the event and
 * wakes the waiters. Callbacks and test code may run on different threads, so mutex_ guards both
 * the list and the hook. Queries hand out copies, which stay valid while recording goes on.
 */
#include "support/RecordingListener.h"

#include <algorithm>

namespace velmora::test {

void RecordingListener::add(Event event) const {
  event.thread = std::this_thread::get_id();
  std::function<void(const Event&)> hook;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Copied under the lock but called without it, so a hook may block or use this listener's own
    // methods without a deadlock.
    hook = hook_;
  }
  if (hook) hook(event);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Events are stored in the order their hooks finish, which can differ from the order in which
    // concurrent callbacks began.
    events_.push_back(std::move(event));
  }
  changed_.notify_all();
}

void RecordingListener::StatusUpdate(const std::wstring& port, bool open,
                                     const std::wstring& message) const {
  add({.kind = Kind::Status, .port = port, .open = open, .text = message});
}

void RecordingListener::Received(const std::wstring& port,
                                 const std::vector<uint8_t>& bytes) const {
  add({.kind = Kind::Bytes, .port = port, .bytes = bytes});
}

void RecordingListener::Received(const std::wstring& port, uint32_t node,
                                 std::shared_ptr<std::vector<VelmoraConfig>> configs,
                                 std::shared_ptr<std::vector<VelmoraCommands>> commands,
                                 std::shared_ptr<std::vector<Sample>> samples) const {
  // Keeps the shared pointers, not copies of the vectors, so a recorded event keeps the decoded
  // data alive.
  add({.kind = Kind::Decoded,
       .port = port,
       .node = node,
       .configs = std::move(configs),
       .commands = std::move(commands),
       .samples = std::move(samples)});
}

void RecordingListener::SendConfig(const std::wstring& port, uint32_t node,
                                   std::shared_ptr<VelmoraConfig> config) const {
  add({.kind = Kind::SendConfig, .port = port, .node = node, .config = std::move(config)});
}

void RecordingListener::SendCommand(const std::wstring& port, uint32_t node,
                                    std::shared_ptr<VelmoraCommands> commands) const {
  add({.kind = Kind::SendCommand, .port = port, .node = node, .command = std::move(commands)});
}

void RecordingListener::ProgressUpdate(const std::wstring& port, uint32_t node,
                                       ProgressUpdateType type, int value,
                                       const std::wstring& text) const {
  add({.kind = Kind::Progress,
       .port = port,
       .node = node,
       .text = text,
       .value = value,
       .progressType = static_cast<int32_t>(type)});
}

void RecordingListener::ReceivedServiceResponse(const std::wstring& port, uint32_t node,
                                                std::shared_ptr<ServiceResponse> response) const {
  add({.kind = Kind::Service, .port = port, .node = node, .response = std::move(response)});
}

RecordingListener::Events RecordingListener::All() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}

RecordingListener::Events RecordingListener::Of(Kind kind) const {
  std::lock_guard<std::mutex> lock(mutex_);
  Events out;
  std::copy_if(events_.begin(), events_.end(), std::back_inserter(out),
               [&](const Event& e) { return e.kind == kind; });
  return out;
}

size_t RecordingListener::Count(Kind kind) const { return Of(kind).size(); }

bool RecordingListener::WaitFor(const std::function<bool(const Events&)>& done,
                                std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // The condition is tested before the first wait, so events that came earlier count. `done` runs
  // with mutex_ held: it must look at the events it is given and not call All, Of or Count, which
  // would lock the mutex again.
  return changed_.wait_for(lock, timeout, [&] { return done(events_); });
}

bool RecordingListener::WaitForCount(Kind kind, size_t n, std::chrono::milliseconds timeout) const {
  return WaitFor(
      [&](const Events& events) {
        // Counts in the passed list because Count() would take the mutex that WaitFor already
        // holds.
        return static_cast<size_t>(std::count_if(events.begin(), events.end(), [&](const Event& e) {
                 return e.kind == kind;
               })) >= n;
      },
      timeout);
}

void RecordingListener::OnEvent(std::function<void(const Event&)> hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Replaces the former hook; an empty function removes it. A callback that has already copied the
  // old hook still runs it.
  hook_ = std::move(hook);
}

void RecordingListener::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The hook stays in place, and a later WaitForCount counts from zero again.
  events_.clear();
}

bool OpenedBeforeFirstBytes(const RecordingListener::Events& events) {
  using Kind = RecordingListener::Kind;
  const auto opened = std::find_if(events.begin(), events.end(), [](const auto& e) {
    return e.kind == Kind::Status && e.open && e.text == L"opened";
  });
  const auto bytes = std::find_if(events.begin(), events.end(),
                                  [](const auto& e) { return e.kind == Kind::Bytes; });
  // Without received bytes, `bytes` is the end iterator and any opened status lies before it. With
  // bytes at index 0 and the status at index 1 the result is false.
  return opened != events.end() && opened < bytes;
}

}  // namespace velmora::test
