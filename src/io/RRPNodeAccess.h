#pragma once
// What a firmware-update handler needs of the rest of the library: sending to
// the node, the connection registry, the node's source and the delivery of
// its reports. The facade supplies the real one (the I/O layer cannot reach
// the facade itself); tests supply a simulated node.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/DeviceInfo.h"
#include "data/ServiceMessage.h"
#include "dll/ConnectionSettings.h"

namespace velmora {

struct StreamListener;
struct VelmoraCommands;

class RRPNodeAccess {
public:
  virtual ~RRPNodeAccess() = default;

  virtual bool SendServiceRequest(const std::wstring& port, const ServiceRequest& request,
                                  uint32_t node) = 0;
  virtual bool SendCommand(const std::wstring& port, const VelmoraCommands& commands,
                           uint32_t node) = 0;
  // One reprogramming message of type `msgType` with its payload.
  virtual bool WriteRRP(const std::wstring& port, uint8_t msgType,
                        const std::vector<uint8_t>& payload, uint32_t node) = 0;
  virtual bool ConnectionFind(const std::wstring& port) = 0;
  virtual DeviceConnection GetDeviceConnection(const std::wstring& port, uint32_t node) = 0;
  virtual ConnectionSettings GetSettings(const std::wstring& port) = 0;
  virtual bool ConnectionRemove(const std::wstring& port) = 0;
  virtual bool AddConnection(const ConnectionSettings& settings) = 0;
  // Forgets the node on the port (its validation starts afresh).
  virtual void ClearNode(const std::wstring& port, uint32_t node) = 0;
  // No more node-validation requests to the node while it is reprogrammed.
  virtual void IgnoreNode(const std::wstring& port, uint32_t node) = 0;
  // Starts the upload of a data file to the node's flash; its progress comes
  // back as flash-upload progress reports.
  virtual bool UploadStart(const std::wstring& port, uint32_t node, const std::wstring& remoteName,
                           const std::vector<uint8_t>& data) = 0;
  // A report to every listener of the port.
  virtual void Deliver(const std::wstring& port, uint32_t node,
                       std::shared_ptr<RRPProgress> report) = 0;
  // Registers (or removes) a listener for all ports.
  virtual void AddListener(std::shared_ptr<StreamListener> listener) = 0;
  virtual void RemoveListener(std::shared_ptr<StreamListener> listener) = 0;
};

}  // namespace velmora
