#include "dll/FillNodeAccessFacade.h"

#include "data/TransformSample.h"
#include "dll/Velmora.h"
#include "io/ConnectionHandler.h"
#include "io/QDPConnection.h"

namespace velmora {

namespace {

// Every call goes to the facade or the connection registry as it is; each
// takes its own locks for its own call only.
class FacadeFillAccess : public FillNodeAccess {
public:
  void ProgressUpdate(const std::wstring& port, uint32_t node, ProgressUpdateType type, int value,
                      const std::wstring& text) override {
    ConnectionHandler::ProgressUpdate(port, node, type, value, text);
  }
  std::map<std::wstring, std::wstring> GetSerialPortList() override {
    return velmora::GetSerialPortList();
  }
  bool ConnectionFind(const std::wstring& port) override { return velmora::ConnectionFind(port); }
  DeviceInfo GetDeviceInfo(const std::wstring& port, uint32_t node) override {
    return velmora::GetDeviceInfo(port, node);
  }
  std::shared_ptr<TransformSample> GetTransformer(const std::wstring& port) override {
    return ConnectionHandler::getTransformer(port);
  }
  bool SendCommand(const std::wstring& port, const VelmoraCommands& commands,
                   uint32_t node) override {
    return velmora::SendCommand(port, commands, node);
  }
  void AddListener(const std::wstring& port,
                   const std::shared_ptr<StreamListener>& listener) override {
    if (const auto connection = ConnectionHandler::GetConnection(port)) {
      connection->AddListener(listener);
    }
  }
};

}  // namespace

std::shared_ptr<FillNodeAccess> MakeFacadeFillAccess() {
  return std::make_shared<FacadeFillAccess>();
}

}  // namespace velmora
