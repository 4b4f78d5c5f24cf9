/*
 * Turns library callbacks into closures queued for the GUI thread. A callback takes the lock,
 * tests the target and the port, and hands its closures to the poster while it still holds the
 * lock; each closure reads the target again when it runs. StatusUpdate keeps the list of open
 * ports, and Received uses that list as its gate, so traffic that comes before a port's open
 * report is dropped.
 */
#include "wx/GuiListener.h"

#include <algorithm>
#include <utility>

#include "data/SensorInfo.h"
#include "data/ServiceMessage.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "dll/DebugLog.h"
#include "wx/GuiListenerTarget.h"

GuiListener::GuiListener(GuiListenerTarget* target, Poster poster)
    : target_(target), poster_(std::move(poster)) {}

GuiListener::~GuiListener() = default;

// Waits for a callback that holds the lock to finish queueing; a later one finds no target and
// returns.
void GuiListener::DetachFrame() {
  std::lock_guard lock(mutex_);
  target_ = nullptr;
}

std::vector<std::wstring> GuiListener::OpenPorts() const {
  std::lock_guard lock(mutex_);
  return openPorts_;
}

GuiListenerTarget* GuiListener::CurrentTarget() const {
  std::lock_guard lock(mutex_);
  return target_;
}

// The poster must queue the closure, not run it at once: callers hold the mutex, which is not
// recursive and which CurrentTarget takes again. The closure keeps a bare `this`, so the listener
// has to outlive the queue.
void GuiListener::Post(std::function<void(GuiListenerTarget&)> handler) const {
  poster_([this, handler = std::move(handler)] {
    // The target is read under the lock and used after it: DetachFrame runs
    // on this same thread, so the target cannot go between the two.
    if (GuiListenerTarget* target = CurrentTarget()) handler(*target);
  });
}

void GuiListener::StatusUpdate(const std::wstring& port, bool open,
                               const std::wstring& message) const {
  VM_LOG(1, L"GuiListener::StatusUpdate " << port << L", state=" << (open ? L"open" : L"closed")
                                          << L", feedback=" << message);
  std::lock_guard lock(mutex_);
  if (!target_ || port.empty()) return;
  const auto it = std::find(openPorts_.begin(), openPorts_.end(), port);
  if (it != openPorts_.end()) {
    // A repeated open report changes nothing; one that says something new
    // of the open port (a log file that stopped) is shown as it is.
    if (open) {
      if (!message.empty() && message != L"opened") {
        Post([port, message](GuiListenerTarget& target) { target.PortMessage(port, message); });
      }
      return;
    }
    // A close report for a port that is not in the list skips both branches and is still posted
    // below.
    openPorts_.erase(it);
  } else if (open) {
    openPorts_.push_back(port);
  }
  Post([port, open, message](GuiListenerTarget& target) {
    // The nodes go first, so the status handler meets a port without nodes.
    if (!open) target.ClearPortNodes(port, false);
    target.StatusUpdate(port, open, message);
  });
}

void GuiListener::Received(const std::wstring& port, uint32_t node,
                           std::shared_ptr<std::vector<velmora::VelmoraConfig>> configs,
                           std::shared_ptr<std::vector<velmora::VelmoraCommands>> commands,
                           std::shared_ptr<std::vector<velmora::Sample>> samples) const {
  std::lock_guard lock(mutex_);
  if (!target_ || port.empty() ||
      std::find(openPorts_.begin(), openPorts_.end(), port) == openPorts_.end())
    return;
  // Queued before the items, so their handlers find the node already announced.
  Post(
      [port, node](GuiListenerTarget& target) { target.UpdateNodeList(port, node, false, false); });
  if (configs) {
    for (const auto& config : *configs) {
      // Each item gets a copy of its own, so the handler shares no object with the vector the
      // library passed in.
      Post([port, node, copy = std::make_shared<velmora::VelmoraConfig>(config)](
               GuiListenerTarget& target) { target.ReceivedConfig(port, node, copy); });
    }
  }
  if (commands) {
    for (const auto& container : *commands) {
      Post([port, node, copy = std::make_shared<velmora::VelmoraCommands>(container)](
               GuiListenerTarget& target) { target.ReceivedCommand(port, node, copy); });
    }
  }
  if (samples) {
    for (const auto& sample : *samples) {
      // A sample with neither a clock nor a GNSS part has no handler here and would only fill the
      // GUI queue.
      if (!sample.hasRtc && !sample.gps) continue;
      Post([port, node, sample](GuiListenerTarget& target) {
        // The clock first, so the GNSS part meets a synchronised node.
        if (sample.hasRtc) target.SyncRTC(port, node, sample.rtc);
        if (sample.gps) target.HandleGpsSample(port, node, sample);
      });
    }
  }
}

void GuiListener::ProgressUpdate(const std::wstring& port, uint32_t node,
                                 velmora::ProgressUpdateType type, int value,
                                 const std::wstring& text) const {
  std::lock_guard lock(mutex_);
  if (!target_ || port.empty()) return;
  Post([port, node, type, value, text](GuiListenerTarget& target) {
    target.ProgressUpdate(port, node, type, value, text);
  });
}

void GuiListener::ReceivedServiceResponse(
    const std::wstring& port, uint32_t node,
    std::shared_ptr<velmora::ServiceResponse> response) const {
  std::lock_guard lock(mutex_);
  if (!target_ || !response || port.empty()) return;
  Post([port, node, response](GuiListenerTarget& target) {
    target.ReceivedServiceResponse(port, node, response);
  });
}
