// The fill jobs' subscriber of a connection's traffic: the nodes' logging
// answers of each received message, handed to the jobs that wait for them.

#include <memory>

#include "data/BinaryFiller.h"
#include "io/CommandAnswerListener.h"

namespace velmora {

std::shared_ptr<StreamListener> BinaryFiller::AnswerListener() {
  static const auto answers = std::make_shared<CommandAnswerListener>(
      VelmoraCommandGroups::Logging,
      [](const std::wstring& port, uint32_t node, const VelmoraCommands& answer) {
        OnLoggingResponse(port, node, answer);
      });
  return answers;
}

}  // namespace velmora
