// What the library event bridge hands to the main window on the GUI thread:
// one handler per kind of item. The main window implements it; tests put a
// recorder in its place to see the calls and their order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace velmora {
class VelmoraConfig;
struct VelmoraCommands;
struct Sample;
struct ServiceResponse;
enum class ProgressUpdateType : int32_t;
}  // namespace velmora

class GuiListenerTarget {
public:
  virtual ~GuiListenerTarget() = default;

  // A port closed: forget its nodes (keepGateway false from the bridge).
  virtual void ClearPortNodes(const std::wstring& port, bool keepGateway) = 0;
  virtual void StatusUpdate(const std::wstring& port, bool open, const std::wstring& message) = 0;
  // What the library says of a port that stays open (a log file that
  // stopped on a failed write): a line of the status list, no port change;
  // a stopped log file also ends the port's recording in the logging dialog.
  virtual void PortMessage(const std::wstring& port, const std::wstring& message) = 0;
  // Traffic of a node: the node joins its port's list (node -1 with removed
  // set asks for a relist).
  virtual void UpdateNodeList(const std::wstring& port, uint32_t node, bool removed,
                              bool force) = 0;
  virtual void ReceivedConfig(const std::wstring& port, uint32_t node,
                              std::shared_ptr<velmora::VelmoraConfig> config) = 0;
  virtual void ReceivedCommand(const std::wstring& port, uint32_t node,
                               std::shared_ptr<velmora::VelmoraCommands> commands) = 0;
  // The node's real-time clock, seconds since 1970.
  virtual void SyncRTC(const std::wstring& port, uint32_t node, uint32_t secondsSince1970) = 0;
  virtual void HandleGpsSample(const std::wstring& port, uint32_t node,
                               const velmora::Sample& sample) = 0;
  virtual void ProgressUpdate(const std::wstring& port, uint32_t node,
                              velmora::ProgressUpdateType type, int value,
                              const std::wstring& text) = 0;
  virtual void ReceivedServiceResponse(const std::wstring& port, uint32_t node,
                                       std::shared_ptr<velmora::ServiceResponse> response) = 0;
};
