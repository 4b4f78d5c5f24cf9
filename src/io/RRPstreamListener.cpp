#include "io/RRPstreamListener.h"

#include <boost/asio/post.hpp>
#include <future>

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
  Post([value, text](RRPHandler& h) { h.OnUploadProgress(value, text); }, false);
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

void RRPstreamListener::Post(Event event, bool deliverNow) const {
  const std::shared_ptr<RRPHandler> handler = handler_.lock();
  if (!handler) return;  // nobody left to tell
  // The queue is the strand's: the handler (which owns this listener) is
  // looked up there again, and an event for a handler gone meanwhile is
  // dropped with it.
  boost::asio::post(handler->Strand(),
                    [this, weak = handler_, event = std::move(event), deliverNow]() mutable {
                      const std::shared_ptr<RRPHandler> owner = weak.lock();
                      if (!owner) return;
                      queue_.push_back(std::move(event));
                      if (deliverNow) Drain(*owner);
                    });
}

void RRPstreamListener::Drain(RRPHandler& handler) const {
  while (!queue_.empty()) {
    Event event = std::move(queue_.front());
    queue_.pop_front();
    event(handler);
  }
}

size_t RRPstreamListener::Queued() const {
  const std::shared_ptr<RRPHandler> handler = handler_.lock();
  if (!handler) return 0;
  // Read on the strand, behind every event handed over before.
  std::promise<size_t> count;
  std::future<size_t> counted = count.get_future();
  boost::asio::post(handler->Strand(), [this, &count] { count.set_value(queue_.size()); });
  return counted.get();
}

}  // namespace velmora
