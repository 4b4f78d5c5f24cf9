#pragma once
// What a lost-sample fill job needs of the layers above the log processing:
// progress reports to the stream listeners, the serial ports and open
// connections, a node's identity on a connection, the connection's
// transformer, commands to nodes and a subscription to a connection's
// traffic (through which the nodes' answers come back). The access is a seam
// of the current context (io/Context.h): the facade's is one of the
// library's seams (dll/FacadeWiring.cpp); a test builds a context with its
// own. Without an installed access the
// job reports nothing, finds no connection and sends nothing (every call
// answers its neutral value), so a fill on a library without connections ends
// after its analysis.
//
// No lock: Set runs only as a context becomes current or ends, with no other
// call into the library in flight, so the access stays as it is while jobs
// run. A job takes one copy when it is made and calls that copy with none of
// the job's locks held, except where the job's own documentation says
// otherwise.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "data/DeviceInfo.h"
#include "dll/StreamListener.h"

namespace velmora {

class TransformSample;
struct VelmoraCommands;

class FillNodeAccess {
public:
  virtual ~FillNodeAccess() = default;

  // (port, node, type, value, text): one progress report; port is the job's
  // log file name.
  virtual void ProgressUpdate(const std::wstring& port, uint32_t node, ProgressUpdateType type,
                              int value, const std::wstring& text) = 0;
  // Serial ports by exact device name -> description, in key order.
  virtual std::map<std::wstring, std::wstring> GetSerialPortList() = 0;
  virtual bool ConnectionFind(const std::wstring& port) = 0;
  virtual DeviceInfo GetDeviceInfo(const std::wstring& port, uint32_t node) = 0;
  // The transformer of an open connection; empty when there is none.
  virtual std::shared_ptr<TransformSample> GetTransformer(const std::wstring& port) = 0;
  virtual bool SendCommand(const std::wstring& port, const VelmoraCommands& commands,
                           uint32_t node) = 0;
  // Adds `listener` to the listeners of the open connection of `port`
  // (nothing without one; adding it again changes nothing).
  virtual void AddListener(const std::wstring& port,
                           const std::shared_ptr<StreamListener>& listener) = 0;

  // The current context's access (its seam's install and remove only); an
  // empty pointer puts the neutral one back.
  static void Set(std::shared_ptr<FillNodeAccess> access);
  static std::shared_ptr<FillNodeAccess> Get();
};

}  // namespace velmora
