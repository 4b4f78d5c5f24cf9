// The data decoder hands the nodes' logging responses to the fill jobs
// through the protocol stack's small interface, installed when the library
// loads.

#include <memory>

#include "data/BinaryFiller.h"
#include "io/headers/CommandResponseHandlers.h"

namespace velmora {

namespace {

class FillLoggingResponses : public LoggingResponseHandler {
public:
  void OnLoggingResponse(const std::wstring& source, uint32_t node,
                         const VelmoraCommands& response) override {
    BinaryFiller::OnLoggingResponse(source, node, response);
  }
};

[[maybe_unused]] const bool fillResponsesInstalled = [] {
  setLoggingResponseHandler(std::make_shared<FillLoggingResponses>());
  return true;
}();

}  // namespace

}  // namespace velmora
