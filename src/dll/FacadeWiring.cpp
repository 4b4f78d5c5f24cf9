// What the facade installs in the layers below it when the library loads:
// the process-wide source lookup of the log writers and dead reckoning,
// and the way dead reckoning registers its stream listener with every
// connection and every replay. Both sides keep their state in statics that
// are constant-initialised or function-local, so the order of static
// initialisation does not matter.

#include "calc/pdr/PDR_API.h"
#include "dll/SourceLookup.h"
#include "dll/Velmora.h"
#include "dll/VelmoraReplay.h"

namespace velmora {

namespace {

[[maybe_unused]] const bool facadeWired = [] {
  LogColumnsSource::SetDefault(std::make_shared<FacadeColumnsSource>());
  pdr::internal::setListenerRegistration(
      [](const std::shared_ptr<StreamListener>& listener, bool add) {
        if (add) {
          ConnectionAddListener(listener, L"");
          ReplayAddListener(listener, L"");
        } else {
          ConnectionRemoveListener(listener, L"");
          ReplayRemoveListener(listener, L"");
        }
      });
  return true;
}();

}  // namespace

}  // namespace velmora
