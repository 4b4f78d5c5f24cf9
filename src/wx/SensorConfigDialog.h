// The sensor configuration dialog (default-mode or expert variant) as the main
// window reaches it: the operations the window calls, through the dialog
// registry's getter. The dialog's window implements them.
#pragma once

#include <wx/event.h>
#include <wx/string.h>

#include <cstdint>
#include <memory>

namespace velmora {
class VelmoraConfig;
struct ServiceResponse;
struct ServiceStoreConfigResponse;
}  // namespace velmora

class SensorConfigDialog {
public:
  virtual ~SensorConfigDialog() = default;
  // A port was chosen (status change false) or opened or closed (true);
  // reload asks for the received configurations again.
  virtual void SerialUpdate(const wxString& port, bool open, bool reload, bool statusChange) = 0;
  virtual void NodeUpdate(const wxString& port, int node, bool removed) = 0;
  // A configuration of the node arrived.
  virtual void ConfigUpdate(const wxString& port, uint32_t node,
                            std::shared_ptr<velmora::VelmoraConfig> config) = 0;
  // The node's answer to a store of its configuration.
  virtual void StoreConfigUpdate(const wxString& port, uint32_t node,
                                 const velmora::ServiceStoreConfigResponse& reply) = 0;
  // The request-all button: the event's integer is the node.
  virtual void OnButtonGetAll(wxCommandEvent& event) = 0;
  // A node's service response.
  virtual void OnCommandUpdate(const wxString& port, uint32_t node,
                               std::shared_ptr<velmora::ServiceResponse> response) = 0;
};
