#pragma once
// The listener of one firmware-update handler, registered for all ports: it
// passes the node's answers, the link's loss, the reset answer and the
// flash-upload progress of its handler's port and node to the handler.
//
// A callback takes no lock and never waits: every event goes to this
// listener's queue, which lives on the handler's strand (posted there, so it
// has no lock), and the queue is delivered there at once; the flash upload's
// progress waits there for the handler's next tick. Drains run on that
// strand only, so the events reach the handler in the order they came, and
// none is lost while the handler lives.

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "dll/StreamListener.h"

namespace velmora {

class RRPHandler;

class RRPstreamListener : public StreamListener {
public:
  RRPstreamListener(std::weak_ptr<RRPHandler> handler, std::wstring port, uint32_t node);

  void StatusUpdate(const std::wstring& port, bool open,
                    const std::wstring& message) const override;
  void Received(const std::wstring& port, uint32_t node,
                std::shared_ptr<std::vector<VelmoraConfig>> configs,
                std::shared_ptr<std::vector<VelmoraCommands>> commands,
                std::shared_ptr<std::vector<Sample>> samples) const override;
  void ProgressUpdate(const std::wstring& port, uint32_t node, ProgressUpdateType type, int value,
                      const std::wstring& text) const override;
  void ReceivedServiceResponse(const std::wstring& port, uint32_t node,
                               std::shared_ptr<ServiceResponse> response) const override;

  // Hands every queued event to `handler`, in order; on the handler's strand.
  void Drain(RRPHandler& handler) const;
  // The events waiting (read on the strand; not from the strand itself).
  size_t Queued() const;

private:
  using Event = std::function<void(RRPHandler&)>;
  // Queues the event on the handler's strand, delivering the queue there
  // when `deliverNow`.
  void Post(Event event, bool deliverNow = true) const;

  const std::weak_ptr<RRPHandler> handler_;
  const std::wstring port_;
  const uint32_t node_;
  mutable std::deque<Event> queue_;  // on the handler's strand only
};

}  // namespace velmora
