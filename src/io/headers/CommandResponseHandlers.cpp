#include "io/headers/CommandResponseHandlers.h"

#include <mutex>
#include <utility>

namespace velmora {

namespace {

// Guards the two handler pointers only; never held while a handler runs.
std::mutex commandResponseHandlersMutex;
std::shared_ptr<FlashResponseHandler> flashHandler;
std::shared_ptr<LoggingResponseHandler> loggingHandler;

}  // namespace

void setFlashResponseHandler(std::shared_ptr<FlashResponseHandler> handler) {
  std::shared_ptr<FlashResponseHandler> old;
  {
    std::lock_guard<std::mutex> lock(commandResponseHandlersMutex);
    old = std::exchange(flashHandler, std::move(handler));
  }
  // `old` is released here, outside the lock: its destructor may do anything.
}

std::shared_ptr<FlashResponseHandler> getFlashResponseHandler() {
  std::lock_guard<std::mutex> lock(commandResponseHandlersMutex);
  return flashHandler;
}

void setLoggingResponseHandler(std::shared_ptr<LoggingResponseHandler> handler) {
  std::shared_ptr<LoggingResponseHandler> old;
  {
    std::lock_guard<std::mutex> lock(commandResponseHandlersMutex);
    old = std::exchange(loggingHandler, std::move(handler));
  }
}

std::shared_ptr<LoggingResponseHandler> getLoggingResponseHandler() {
  std::lock_guard<std::mutex> lock(commandResponseHandlersMutex);
  return loggingHandler;
}

}  // namespace velmora
