#include "calc/pdr/PDRstreamListener.h"

#include "calc/pdr/PDRHandler.h"

namespace velmora::pdr {

std::shared_ptr<PDRstreamListener> PDRstreamListener::Instance() {
  static const std::shared_ptr<PDRstreamListener> instance = std::make_shared<PDRstreamListener>();
  return instance;
}

void PDRstreamListener::StatusUpdate(const std::wstring& port, bool open,
                                     const std::wstring&) const {
  if (!open) {
    PDRHandler::Remove(port);
  }
}

// The commands are of no use to dead reckoning.
void PDRstreamListener::Received(const std::wstring& port, uint32_t node,
                                 std::shared_ptr<std::vector<VelmoraConfig>> configs,
                                 std::shared_ptr<std::vector<VelmoraCommands>>,
                                 std::shared_ptr<std::vector<Sample>> samples) const {
  PDRHandler::Receive(port, node, configs, samples);
}

PDRstreamListener::~PDRstreamListener() = default;

}  // namespace velmora::pdr
