#include "io/ConnectionServices.h"

#include "calc/pdr/PDRHandler.h"

namespace velmora {

bool ConnectionServices::UpdatePdrLogging(const std::wstring& port,
                                          const LogWriterSettings& settings) {
  return pdr::PDRHandler::UpdateLogging(port, settings);
}

}  // namespace velmora
