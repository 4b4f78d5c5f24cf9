#include "support/RecordingListener.h"

#include <algorithm>

namespace velmora::test {

void RecordingListener::add(Event event) const {
  event.thread = std::this_thread::get_id();
  std::function<void(const Event&)> hook;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    hook = hook_;
  }
  if (hook) hook(event);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(event));
  }
  changed_.notify_all();
}

void RecordingListener::StatusUpdate(const std::wstring& port, bool open,
                                     const std::wstring& message) const {
  Event e;
  e.kind = Kind::Status;
  e.port = port;
  e.open = open;
  e.text = message;
  add(std::move(e));
}

void RecordingListener::Received(const std::wstring& port,
                                 const std::vector<uint8_t>& bytes) const {
  Event e;
  e.kind = Kind::Bytes;
  e.port = port;
  e.bytes = bytes;
  add(std::move(e));
}

void RecordingListener::Received(const std::wstring& port, uint32_t node,
                                 std::shared_ptr<std::vector<VelmoraConfig>> configs,
                                 std::shared_ptr<std::vector<VelmoraCommands>> commands,
                                 std::shared_ptr<std::vector<Sample>> samples) const {
  Event e;
  e.kind = Kind::Decoded;
  e.port = port;
  e.node = node;
  e.configs = std::move(configs);
  e.commands = std::move(commands);
  e.samples = std::move(samples);
  add(std::move(e));
}

void RecordingListener::SendConfig(const std::wstring& port, uint32_t node,
                                   std::shared_ptr<VelmoraConfig> config) const {
  Event e;
  e.kind = Kind::SendConfig;
  e.port = port;
  e.node = node;
  e.config = std::move(config);
  add(std::move(e));
}

void RecordingListener::SendCommand(const std::wstring& port, uint32_t node,
                                    std::shared_ptr<VelmoraCommands> commands) const {
  Event e;
  e.kind = Kind::SendCommand;
  e.port = port;
  e.node = node;
  e.command = std::move(commands);
  add(std::move(e));
}

void RecordingListener::ProgressUpdate(const std::wstring& port, uint32_t node,
                                       ProgressUpdateType type, int value,
                                       const std::wstring& text) const {
  Event e;
  e.kind = Kind::Progress;
  e.port = port;
  e.node = node;
  e.value = value;
  e.text = text;
  e.progressType = static_cast<int32_t>(type);
  add(std::move(e));
}

void RecordingListener::ReceivedServiceResponse(const std::wstring& port, uint32_t node,
                                                std::shared_ptr<ServiceResponse> response) const {
  Event e;
  e.kind = Kind::Service;
  e.port = port;
  e.node = node;
  e.response = std::move(response);
  add(std::move(e));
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
  return changed_.wait_for(lock, timeout, [&] { return done(events_); });
}

bool RecordingListener::WaitForCount(Kind kind, size_t n, std::chrono::milliseconds timeout) const {
  return WaitFor(
      [&](const Events& events) {
        return static_cast<size_t>(std::count_if(events.begin(), events.end(), [&](const Event& e) {
                 return e.kind == kind;
               })) >= n;
      },
      timeout);
}

void RecordingListener::OnEvent(std::function<void(const Event&)> hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  hook_ = std::move(hook);
}

void RecordingListener::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.clear();
}

}  // namespace velmora::test
