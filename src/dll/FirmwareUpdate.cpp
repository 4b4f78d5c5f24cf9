#include "dll/FirmwareUpdate.h"

#include <utility>

#include "data/NodeValidator.h"
#include "data/TransformSample.h"
#include "dll/DebugLog.h"
#include "dll/Velmora.h"
#include "io/ConnectionHandler.h"
#include "io/RRPHandler.h"
#include "io/RRPNodeAccess.h"
#include "io/headers/RRPHeader.h"

namespace velmora {

namespace {

// No lock: the upload is a seam of the current context (io/Context.h), set
// only as that context becomes current or ends, with no other call into the
// library in flight, and unchanged in between; the handlers read it on their
// strand of the context's "Serial" loop. Function-local, so the library's
// first context may set it while the library loads.
FirmwareDataUpload& uploadSlot() {
  static FirmwareDataUpload upload;
  return upload;
}

// The handlers' way to the nodes: the facade and the connection registry.
class FacadeAccess : public RRPNodeAccess {
public:
  bool SendServiceRequest(const std::wstring& port, const ServiceRequest& request,
                          uint32_t node) override {
    return velmora::SendServiceRequest(port, request, node);
  }
  bool SendCommand(const std::wstring& port, const VelmoraCommands& commands,
                   uint32_t node) override {
    return velmora::SendCommand(port, commands, node);
  }
  bool WriteRRP(const std::wstring& port, uint8_t msgType, const std::vector<uint8_t>& payload,
                uint32_t node) override {
    return ConnectionHandler::WriteRRP(port, RemoteReprogrammingProtocolHeader(msgType), payload,
                                       node);
  }
  bool ConnectionFind(const std::wstring& port) override { return velmora::ConnectionFind(port); }
  DeviceConnection GetDeviceConnection(const std::wstring& port, uint32_t node) override {
    return velmora::GetDeviceInfo(port, node).GetConnectionType();
  }
  ConnectionSettings GetSettings(const std::wstring& port) override {
    return ConnectionHandler::GetSettings(port);
  }
  bool ConnectionRemove(const std::wstring& port) override {
    return velmora::ConnectionRemove(port);
  }
  bool AddConnection(const ConnectionSettings& settings) override {
    return ConnectionHandler::AddConnection(settings);
  }
  void ClearNode(const std::wstring& port, uint32_t node) override {
    velmora::ClearNodeIDs(port, {node}, false);
  }
  void IgnoreNode(const std::wstring& port, uint32_t node) override {
    if (auto transformer = ConnectionHandler::getTransformer(port)) {
      if (auto validator = transformer->getNodeValidator()) validator->ignoreNode(node);
    }
  }
  bool UploadStart(const std::wstring& port, uint32_t node, const std::wstring& remoteName,
                   const std::vector<uint8_t>& data) override {
    const FirmwareDataUpload& start = uploadSlot();
    if (!start) {
      VM_LOG(0,
             "FirmwareUpdate: no flash upload available for " << remoteName << " to node " << node);
      return false;
    }
    return start(port, node, remoteName, data);
  }
  void Deliver(const std::wstring& port, uint32_t node,
               std::shared_ptr<RRPProgress> report) override {
    ConnectionHandler::ReceivedServiceResponse(port, node, std::move(report));
  }
  void AddListener(std::shared_ptr<StreamListener> listener) override {
    ConnectionAddListener(std::move(listener), L"");
  }
  void RemoveListener(std::shared_ptr<StreamListener> listener) override {
    ConnectionRemoveListener(std::move(listener), L"");
  }
};

}  // namespace

void FirmwareValidate(const std::wstring& port, uint32_t node, const FirmwareSettings& settings) {
  RRPHandler::Run(port.empty() ? std::wstring(RRPHandler::kNoPort) : port, node, settings, true,
                  std::make_shared<FacadeAccess>());
}

void FirmwareReprogram(const std::wstring& port, uint32_t node, const FirmwareSettings& settings) {
  RRPHandler::Run(port, node, settings, false, std::make_shared<FacadeAccess>());
}

void FirmwareRemoveAll() { RRPHandler::RemoveAll(); }

FirmwareDataUpload SetFirmwareDataUpload(FirmwareDataUpload next) {
  std::swap(uploadSlot(), next);
  return next;
}

}  // namespace velmora
