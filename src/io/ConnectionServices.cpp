#include "io/ConnectionServices.h"

#include <mutex>
#include <utility>

#include "calc/pdr/PDRHandler.h"

namespace velmora {

namespace {

struct Hooks {
  std::mutex lock;
  ConnectionServices::FlashRemoveAll flashRemoveAll;

  static Hooks& Get() {
    static Hooks hooks;
    return hooks;
  }
};

}  // namespace

ConnectionServices::FlashRemoveAll ConnectionServices::SetFlashRemoveAll(FlashRemoveAll hook) {
  Hooks& hooks = Hooks::Get();
  std::lock_guard<std::mutex> guard(hooks.lock);
  return std::exchange(hooks.flashRemoveAll, std::move(hook));
}

void ConnectionServices::RemoveFlashTransfers(const std::wstring& port) {
  FlashRemoveAll hook;
  {
    Hooks& hooks = Hooks::Get();
    std::lock_guard<std::mutex> guard(hooks.lock);
    hook = hooks.flashRemoveAll;
  }
  if (hook) hook(port);
}

bool ConnectionServices::UpdatePdrLogging(const std::wstring& port,
                                          const LogWriterSettings& settings) {
  return pdr::PDRHandler::UpdateLogging(port, settings);
}

}  // namespace velmora
