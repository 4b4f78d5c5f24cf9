#include "io/CommandAnswerListener.h"

#include <exception>
#include <utility>

#include "data/VelmoraCommands.h"
#include "dll/DebugLog.h"

namespace velmora {

CommandAnswerListener::CommandAnswerListener(VelmoraCommandGroups g, Route r)
    : group(g), route(std::move(r)) {}

void CommandAnswerListener::Received(const std::wstring& port, uint32_t node,
                                     std::shared_ptr<std::vector<VelmoraConfig>>,
                                     std::shared_ptr<std::vector<VelmoraCommands>> commands,
                                     std::shared_ptr<std::vector<Sample>>) const {
  if (!commands || !route) return;
  for (const VelmoraCommands& container : *commands) {
    const std::shared_ptr<VelmoraCommand> command = container.GetCommand();
    if (!command || !command->IsResponse() || command->GetGroup() != group) continue;
    try {
      route(port, node, container);
    } catch (const std::exception& e) {
      // One answer the receiver could not take costs neither the others of
      // the message nor the listeners after this one.
      VM_LOG(0, "Node " << node << ", command response not handled: " << e);
    }
  }
}

}  // namespace velmora
