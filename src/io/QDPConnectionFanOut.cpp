// The listener half of the node connection: every event reaches each
// registered listener in turn, on the thread that runs the pass (the
// "Listen" thread for everything the connection queues itself).

#include <exception>
#include <memory>
#include <source_location>
#include <vector>

#include "dll/DebugLog.h"
#include "io/QDPConnection.h"

namespace velmora {

template <class Call>
void QDPConnection::fanOut(const char* errorText, const Call& call,
                           std::source_location where) const {
  listeners.ForEach([&](const ListenerSet::Listener& listener) {
    try {
      call(*listener);
    } catch (const std::exception& e) {
      // One failing listener costs the others nothing.
      VM_LOG_AT(where, 0, errorText << e.what());
    }
  });
}

void QDPConnection::StatusUpdate(const std::wstring& port, bool open,
                                 const std::wstring& message) const {
  VM_LOG(1, "QDPConnection::StatusUpdate: source=" << port << ", isOpen=" << (open ? 1 : 0)
                                                   << ", feedback=" << message);
  fanOut("QDPConnection:StatusUpdate error=",
         [&](const StreamListener& l) { l.StatusUpdate(port, open, message); });
}

void QDPConnection::Received(const std::wstring& port, const std::vector<uint8_t>& bytes) const {
  fanOut("QDPConnection:Received error=",
         [&](const StreamListener& l) { l.Received(port, bytes); });
}

void QDPConnection::Received(const std::wstring& port, uint32_t node,
                             std::shared_ptr<std::vector<VelmoraConfig>> configs,
                             std::shared_ptr<std::vector<VelmoraCommands>> commands,
                             std::shared_ptr<std::vector<Sample>> samples) const {
  // Every listener gets the same shared vectors: nothing is copied per listener.
  fanOut("QDPConnection:Received error=",
         [&](const StreamListener& l) { l.Received(port, node, configs, commands, samples); });
}

void QDPConnection::deliverReceived(const std::shared_ptr<DecodedMessage>& message) const {
  // Views into the one message: each holds it, so it goes back to its pool
  // only once no listener keeps any part of it. Every listener gets the
  // same shared vectors: nothing is copied per listener.
  const std::shared_ptr<std::vector<VelmoraConfig>> configs(message, &message->configs);
  const std::shared_ptr<std::vector<VelmoraCommands>> commands(message, &message->commands);
  const std::shared_ptr<std::vector<Sample>> samples(message, &message->samples);
  // One pass for both calls (one per message on "Listen"): each listener
  // gets the decoded vectors, then the record, and one of them throwing
  // costs that listener's other call and the other listeners nothing.
  const std::source_location where = std::source_location::current();
  const auto guarded = [&](const auto& call) {
    try {
      call();
    } catch (const std::exception& e) {
      VM_LOG_AT(where, 0, "QDPConnection:Received error=" << e.what());
    }
  };
  listeners.ForEach(
      [&](const ListenerSet::Listener& listener) {
        guarded([&] { listener->Received(name, message->node, configs, commands, samples); });
      },
      [&](const ListenerSet::Listener& listener) {
        guarded([&] { listener->Received(name, message->record); });
      });
}

void QDPConnection::SendConfig(const std::wstring& port, uint32_t node,
                               std::shared_ptr<VelmoraConfig> config) const {
  fanOut("QDPConnection:SendConfig error=",
         [&](const StreamListener& l) { l.SendConfig(port, node, config); });
}

void QDPConnection::SendCommand(const std::wstring& port, uint32_t node,
                                std::shared_ptr<VelmoraCommands> commands) const {
  fanOut("QDPConnection:SendCommand error=",
         [&](const StreamListener& l) { l.SendCommand(port, node, commands); });
}

void QDPConnection::ProgressUpdate(const std::wstring& port, uint32_t node, ProgressUpdateType type,
                                   int value, const std::wstring& text) const {
  fanOut("QDPConnection:ProgressUpdate error=",
         [&](const StreamListener& l) { l.ProgressUpdate(port, node, type, value, text); });
}

void QDPConnection::ReceivedServiceResponse(const std::wstring& port, uint32_t node,
                                            std::shared_ptr<ServiceResponse> response) const {
  fanOut("QDPConnection:ServiceResponse error=",
         [&](const StreamListener& l) { l.ReceivedServiceResponse(port, node, response); });
}

}  // namespace velmora
