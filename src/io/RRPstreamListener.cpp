#include "io/RRPstreamListener.h"

#include "data/VelmoraCommands.h"
#include "data/command/FlashCommands.h"
#include "io/RRPHandler.h"

namespace velmora {

RRPstreamListener::RRPstreamListener(std::weak_ptr<RRPHandler> handler, std::wstring port,
                                     uint32_t node)
    : handler_(std::move(handler)), port_(std::move(port)), node_(node) {}

void RRPstreamListener::StatusUpdate(const std::wstring& port, bool open,
                                     const std::wstring& /*message*/) const {
  if (open || port != port_) return;
  Post([](RRPHandler& h) { h.OnDisconnected(); });
}

void RRPstreamListener::Received(const std::wstring& port, uint32_t node,
                                 std::shared_ptr<std::vector<VelmoraConfig>> /*configs*/,
                                 std::shared_ptr<std::vector<VelmoraCommands>> commands,
                                 std::shared_ptr<std::vector<Sample>> /*samples*/) const {
  if (port != port_ || node != node_ || !commands) return;
  for (const auto& c : *commands) {
    const auto format = std::dynamic_pointer_cast<const FlashFormatResponse>(c.GetCommand());
    if (!format) continue;
    const bool result = format->result;
    Post([result](RRPHandler& h) { h.OnFormatResponse(result); });
  }
}

void RRPstreamListener::ProgressUpdate(const std::wstring& port, uint32_t node,
                                       ProgressUpdateType type, int value,
                                       const std::wstring& text) const {
  if (port != port_ || node != node_ || type != ProgressUpdateType::FlashUpload) return;
  // Only queued, for the next tick: the report comes from the flash
  // transfer's own threads, and the tick takes it with the rest of the
  // upload's wait, which counts in ticks.
  std::lock_guard<std::mutex> lock(queueMutex_);
  queue_.push_back([value, text](RRPHandler& h) { h.OnUploadProgress(value, text); });
}

void RRPstreamListener::ReceivedServiceResponse(const std::wstring& port, uint32_t node,
                                                std::shared_ptr<ServiceResponse> response) const {
  if (port != port_ || node != node_ || !response) return;
  if (response->GetGroup() == ServiceGroup::Device && response->GetType() == 3) {
    auto version = std::dynamic_pointer_cast<ServiceResponseGetVersion>(response);
    if (version) Post([version](RRPHandler& h) { h.OnVersionResponse(*version); });
  } else if (response->GetGroup() == ServiceGroup::Reprogramming && response->GetType() == 0) {
    auto answer = std::dynamic_pointer_cast<RRPResponse>(response);
    if (answer) Post([answer](RRPHandler& h) { h.OnRRPResponse(*answer); });
  }
}

void RRPstreamListener::Post(Event event) const {
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.push_back(std::move(event));
  }
  // Never wait for the outer lock: its holder may be waiting for this very
  // thread. What cannot be delivered now stays queued for the next tick.
  // Declared first, so a last reference taken here drops after the locks.
  std::shared_ptr<RRPHandler> handler;
  auto outer = RRPHandler::TryRegistry();
  if (!outer.owns_lock()) return;
  handler = handler_.lock();
  if (handler) handler->DeliverEvents();
}

void RRPstreamListener::Drain(RRPHandler& handler) const {
  for (;;) {
    Event event;
    {
      std::lock_guard<std::mutex> lock(queueMutex_);
      if (queue_.empty()) return;
      event = std::move(queue_.front());
      queue_.pop_front();
    }
    event(handler);
  }
}

size_t RRPstreamListener::Queued() const {
  std::lock_guard<std::mutex> lock(queueMutex_);
  return queue_.size();
}

}  // namespace velmora
