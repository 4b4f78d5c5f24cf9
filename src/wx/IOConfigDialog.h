// The digital I/O dialog as the main window and the sensor configuration
// dialog reach it: the operations they call, through the dialog registry's
// getter. The dialog's window implements them.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <memory>

#include "wx/DialogEvents.h"

namespace velmora {
class VelmoraConfig;
struct ServiceStoreConfigResponse;
}  // namespace velmora

class IOConfigDialog : public DialogEvents {
public:
  virtual ~IOConfigDialog() = default;
  virtual void SerialUpdate(const wxString& port, bool open) = 0;
  virtual void NodeUpdate(const wxString& port, int node, bool removed) = 0;
  // The node's answer to a store of its configuration.
  virtual void StoreConfigUpdate(const wxString& port, uint32_t node,
                                 const velmora::ServiceStoreConfigResponse& reply) = 0;
  // Forces a digital output of the node high or low and reports the outcome.
  virtual void SetOutput(const wxString& port, uint32_t node, uint32_t ioPort, bool high) = 0;
  // The output toggle button after a level was forced.
  virtual void UpdateIOToggleButton(bool enabled, bool high) = 0;
  // A received set that carries the node's I/O configuration or capability.
  virtual void ConfigUpdate(const wxString& port, uint32_t node,
                            std::shared_ptr<velmora::VelmoraConfig> config) = 0;
  // Shows or hides the dialog's output tools as "toolbarShowIOButtons" says.
  virtual void UpdateIOToolbar() = 0;
  // Rebuilds the dialog's toolbar for the toolbar settings.
  virtual void InitToolbar() = 0;
  // The events of the main window it follows.
  void PortUpdated(const wxString& port, bool open, bool) override { SerialUpdate(port, open); }
  void NodeListUpdated(const wxString& port, int node, bool removed) override {
    NodeUpdate(port, node, removed);
  }
  void ConfigurationStored(const wxString& port, uint32_t node,
                           const velmora::ServiceStoreConfigResponse& reply) override {
    StoreConfigUpdate(port, node, reply);
  }
  void ToolbarRebuilt() override { InitToolbar(); }
};
