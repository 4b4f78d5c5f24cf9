#pragma once
// A subscriber of a source's traffic that takes the nodes' answers of one
// command group out of each received message and hands them, one by one, to
// the part of the library that asked (flash answers to the flash transfers,
// logging answers to the lost-sample fill jobs). It is an ordinary listener:
// whoever sends the requests adds it to the source's listener set before the
// first request goes out, and the source's pass calls it like any other.
//
// Threads: called on the thread that runs the source's listener pass (the
// "Listen" thread for a live connection), in the order the messages were
// received; the answers of one message in their order in the message. It
// keeps no state and takes no lock; the routing function takes its own and
// must not wait for the "Listen" thread.
//
// An answer the routing function throws on is logged ("command response not
// handled") and costs neither the message's other answers nor the other
// listeners anything.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/command/VelmoraCommand.h"
#include "dll/StreamListener.h"

namespace velmora {

class CommandAnswerListener : public StreamListener {
public:
  // (source, node, answer): one answer of `group`, as the node sent it.
  using Route =
      std::function<void(const std::wstring& source, uint32_t node, const VelmoraCommands&)>;

  CommandAnswerListener(VelmoraCommandGroups group, Route route);

  using StreamListener::Received;
  void Received(const std::wstring& port, uint32_t node,
                std::shared_ptr<std::vector<VelmoraConfig>> configs,
                std::shared_ptr<std::vector<VelmoraCommands>> commands,
                std::shared_ptr<std::vector<Sample>> samples) const override;

  VelmoraCommandGroups Group() const { return group; }

private:
  const VelmoraCommandGroups group;
  const Route route;
};

}  // namespace velmora
