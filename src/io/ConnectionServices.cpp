#include "io/ConnectionServices.h"

#include <mutex>
#include <utility>

namespace velmora {

namespace {

struct Hooks {
  std::mutex lock;
  ConnectionServices::FlashRemoveAll flashRemoveAll;
  ConnectionServices::PdrUpdateLogging pdrUpdateLogging;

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

ConnectionServices::PdrUpdateLogging ConnectionServices::SetPdrUpdateLogging(
    PdrUpdateLogging hook) {
  Hooks& hooks = Hooks::Get();
  std::lock_guard<std::mutex> guard(hooks.lock);
  return std::exchange(hooks.pdrUpdateLogging, std::move(hook));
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
  PdrUpdateLogging hook;
  {
    Hooks& hooks = Hooks::Get();
    std::lock_guard<std::mutex> guard(hooks.lock);
    hook = hooks.pdrUpdateLogging;
  }
  return hook ? hook(port, settings) : false;
}

}  // namespace velmora
