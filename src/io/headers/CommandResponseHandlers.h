#pragma once
// Where the data decoder hands command responses it does not act on itself:
// flash responses (group 2) to the flash file service, logging responses
// (group 3) to the native log's lost-sample filler. Both live above the
// protocol stack, so the stack only knows these two small interfaces; the
// owner installs its handler at start-up. Without a handler a response is
// left in the decoder's command vector and nothing else happens.
//
// The installed handlers are process-wide. Installing, replacing and clearing
// take a short lock of their own (commandResponseHandlersMutex); a handler is
// called after that lock is released, on the thread that decodes the message
// (an I/O thread, the reliable transport's completion, or a log reader), so it
// may install or clear handlers itself. A handler that was replaced may still
// be finishing a call on another thread: it is held by shared pointer until
// that call returns.

#include <cstdint>
#include <memory>
#include <string>

namespace velmora {

struct VelmoraCommands;

class FlashResponseHandler {
public:
  virtual ~FlashResponseHandler() = default;
  // `source`: the data source's name; `node`: the responding node.
  virtual void OnFlashResponse(const std::wstring& source, uint32_t node,
                               const VelmoraCommands& response) = 0;
};

class LoggingResponseHandler {
public:
  virtual ~LoggingResponseHandler() = default;
  virtual void OnLoggingResponse(const std::wstring& source, uint32_t node,
                                 const VelmoraCommands& response) = 0;
};

// An empty pointer clears the handler.
void setFlashResponseHandler(std::shared_ptr<FlashResponseHandler> handler);
std::shared_ptr<FlashResponseHandler> getFlashResponseHandler();
void setLoggingResponseHandler(std::shared_ptr<LoggingResponseHandler> handler);
std::shared_ptr<LoggingResponseHandler> getLoggingResponseHandler();

}  // namespace velmora
