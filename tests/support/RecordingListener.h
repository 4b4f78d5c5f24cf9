#pragma once
// A listener that records every callback it gets (with the calling thread)
// and lets a test wait for what it expects, with a deadline as a watchdog.
// A hook runs inside each callback, before it is recorded: to throw, to
// block, or to call back into the library as a real listener might.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/SensorInfo.h"
#include "data/ServiceMessage.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "dll/StreamListener.h"

namespace velmora::test {

class RecordingListener : public StreamListener {
public:
  enum class Kind { Status, Bytes, Decoded, SendConfig, SendCommand, Progress, Service };
  // Every member has an initializer, so a callback names only what it sets.
  struct Event {
    Kind kind = Kind::Status;
    std::wstring port{};
    uint32_t node = 0;
    bool open = false;
    std::wstring text{};
    std::vector<uint8_t> bytes{};
    std::shared_ptr<std::vector<VelmoraConfig>> configs{};
    std::shared_ptr<std::vector<VelmoraCommands>> commands{};
    std::shared_ptr<std::vector<Sample>> samples{};
    std::shared_ptr<VelmoraConfig> config{};
    std::shared_ptr<VelmoraCommands> command{};
    std::shared_ptr<ServiceResponse> response{};
    int value = 0;
    int32_t progressType = -1;  // of a progress report
    std::thread::id thread{};
  };
  using Events = std::vector<Event>;

  void StatusUpdate(const std::wstring& port, bool open,
                    const std::wstring& message) const override;
  void Received(const std::wstring& port, const std::vector<uint8_t>& bytes) const override;
  void Received(const std::wstring& port, uint32_t node,
                std::shared_ptr<std::vector<VelmoraConfig>> configs,
                std::shared_ptr<std::vector<VelmoraCommands>> commands,
                std::shared_ptr<std::vector<Sample>> samples) const override;
  void SendConfig(const std::wstring& port, uint32_t node,
                  std::shared_ptr<VelmoraConfig> config) const override;
  void SendCommand(const std::wstring& port, uint32_t node,
                   std::shared_ptr<VelmoraCommands> commands) const override;
  void ProgressUpdate(const std::wstring& port, uint32_t node, ProgressUpdateType type, int value,
                      const std::wstring& text) const override;
  void ReceivedServiceResponse(const std::wstring& port, uint32_t node,
                               std::shared_ptr<ServiceResponse> response) const override;

  Events All() const;
  Events Of(Kind kind) const;
  size_t Count(Kind kind) const;
  // Waits until `done(events)` holds or the timeout passes; true when it holds.
  bool WaitFor(const std::function<bool(const Events&)>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
  bool WaitForCount(Kind kind, size_t n,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
  // Runs inside each callback before it is recorded; an exception it throws
  // leaves the callback unrecorded.
  void OnEvent(std::function<void(const Event&)> hook);
  void Clear();

private:
  void add(Event event) const;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  mutable Events events_;
  std::function<void(const Event&)> hook_;
};

// Whether the events hold an "opened" status and it comes before the first
// received bytes (none received counts as after).
bool OpenedBeforeFirstBytes(const RecordingListener::Events& events);

}  // namespace velmora::test
