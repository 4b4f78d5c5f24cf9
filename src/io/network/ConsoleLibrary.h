#pragma once
// The library functions the text command console runs its commands against
// (opening, closing and addressing connections, listing serial ports,
// starting and stopping forwarding links): every effect a peer's line may
// have outside the console and its own link goes through here. They
// belong to the facade, a layer above the console, which installs its
// implementation when the library loads; without one every such command
// fails with an error the console answers.
//
// Process-wide state: the installed implementation, with no lock. It is a
// seam of the current context (io/Context.h): installed as the context
// becomes current and removed as it ends, with no other call into the
// library in flight, and unchanged in between; a program or test that needs
// another one builds a context with it.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace velmora {

struct ConnectionSettings;
struct SocketSettings;
struct StreamFilter;
struct StreamListener;
class VelmoraConfig;
struct VelmoraCommands;

class ConsoleLibrary {
public:
  virtual ~ConsoleLibrary() = default;

  virtual bool ConnectionUpdate(const ConnectionSettings& settings) = 0;
  virtual bool ConnectionRemove(const std::wstring& name) = 0;
  virtual void ConnectionAddListener(std::shared_ptr<StreamListener> listener,
                                     const std::wstring& name) = 0;
  virtual bool SendConfiguration(const std::wstring& name, const VelmoraConfig& config,
                                 uint32_t node) = 0;
  virtual bool SendCommand(const std::wstring& name, const VelmoraCommands& commands,
                           uint32_t node) = 0;
  // Serial ports: the name that opens a port -> its description.
  virtual std::map<std::wstring, std::wstring> GetSerialPortList() = 0;
  // The forwarding link registered for the settings' host name and port
  // (made when there is none), registered as listener of every port.
  virtual void StartForwarding(const SocketSettings& settings, const StreamFilter& filter) = 0;
  // Stops and removes the forwarding link registered for (hostname, port).
  virtual void StopForwarding(const std::wstring& hostname, uint32_t port) = 0;

  // Installs `library` and returns the one it replaces: only from a
  // context's seam.
  static std::shared_ptr<ConsoleLibrary> Install(std::shared_ptr<ConsoleLibrary> library);
  // The installed implementation; throws std::runtime_error when there is none.
  static std::shared_ptr<ConsoleLibrary> Get();
};

}  // namespace velmora
