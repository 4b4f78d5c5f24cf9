// The text command console of the TCP forwarding links runs its commands
// against the facade; the console sits below the facade, so the facade
// installs itself as a seam of each context.

#include "dll/ConsoleWiring.h"

#include "dll/Velmora.h"
#include "io/network/ConsoleLibrary.h"
#include "io/network/SocketConnection.h"

namespace velmora {

namespace {

class FacadeConsoleLibrary : public ConsoleLibrary {
public:
  bool ConnectionUpdate(const ConnectionSettings& settings) override {
    return velmora::ConnectionUpdate(settings);
  }
  bool ConnectionRemove(const std::wstring& name) override {
    return velmora::ConnectionRemove(name);
  }
  void ConnectionAddListener(std::shared_ptr<StreamListener> listener,
                             const std::wstring& name) override {
    velmora::ConnectionAddListener(std::move(listener), name);
  }
  bool SendConfiguration(const std::wstring& name, const VelmoraConfig& config,
                         uint32_t node) override {
    return velmora::SendConfiguration(name, config, node);
  }
  bool SendCommand(const std::wstring& name, const VelmoraCommands& commands,
                   uint32_t node) override {
    return velmora::SendCommand(name, commands, node);
  }
  std::map<std::wstring, std::wstring> GetSerialPortList() override {
    return velmora::GetSerialPortList();
  }
  void StartForwarding(const SocketSettings& settings, const StreamFilter& filter) override {
    velmora::ConnectionAddListener(SocketConnection::UpdateConnection(settings, filter), L"");
  }
  void StopForwarding(const std::wstring& hostname, uint32_t port) override {
    SocketConnection::RemoveConnection(hostname, port);
  }
};

}  // namespace

Context::Seam FacadeConsoleSeam() {
  return {
      [library = std::make_shared<FacadeConsoleLibrary>()] { ConsoleLibrary::Install(library); },
      [] { ConsoleLibrary::Install(nullptr); }};
}

}  // namespace velmora
