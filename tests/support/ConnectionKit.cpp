#include "support/ConnectionKit.h"

#include <boost/asio/post.hpp>
#include <future>

#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"

namespace velmora::test {

ConnectionSettings PipeSettings(const std::wstring& port,
                                std::shared_ptr<ExternalConnWriter> writer) {
  ConnectionSettings settings(port, ConnectionType::External);
  settings.externalConnSettings.writer = std::move(writer);
  settings.keepAliveInterval = 0;
  settings.reconnectInterval = 0;
  return settings;
}

void DrainIoThread(int32_t type) {
  std::promise<void> done;
  boost::asio::post(AsyncThread::GetIOContext(type), [&done] { done.set_value(); });
  done.get_future().wait();
}

RegistryGuard::~RegistryGuard() { ConnectionHandler::RemoveAll(); }

}  // namespace velmora::test
