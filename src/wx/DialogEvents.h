// What happens in the library that the dialogs hear of, as the main window
// raises it on them: every dialog interface of the registry derives from this
// one, and overrides the events it follows with a call of its own operation.
// Every event does nothing unless overridden. The main window raises each
// event once, over a route that lists its receivers in order
// (VelmoraStudio::PostToDialogs); the events run on the GUI thread.
//
// The user mode has no event: it is set before any dialog exists and stays
// for the program's run, so dialogs read it from their frame.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <memory>

namespace velmora {
class VelmoraConfig;
struct ServiceResponse;
struct ServiceStoreConfigResponse;
struct VelmoraCommands;
enum class ProgressUpdateType : int32_t;
}  // namespace velmora

class DialogEvents {
public:
  virtual ~DialogEvents() = default;

  // A port was selected (statusChange false), or opened or closed (true).
  virtual void PortUpdated(const wxString& /*port*/, bool /*open*/, bool /*statusChange*/) {}
  // A node appeared (removed false) or vanished on a port; node -1 with
  // removed set: the port's node list was cleared.
  virtual void NodeListUpdated(const wxString& /*port*/, int /*node*/, bool /*removed*/) {}
  // A configuration set arrived from a node.
  virtual void ConfigurationArrived(const wxString& /*port*/, uint32_t /*node*/,
                                    const std::shared_ptr<velmora::VelmoraConfig>& /*config*/) {}
  // A node answered a service request (version, serial number, ...).
  virtual void ServiceResponseArrived(
      const wxString& /*port*/, uint32_t /*node*/,
      const std::shared_ptr<velmora::ServiceResponse>& /*response*/) {}
  // A node answered a store of its configuration.
  virtual void ConfigurationStored(const wxString& /*port*/, uint32_t /*node*/,
                                   const velmora::ServiceStoreConfigResponse& /*reply*/) {}
  // A node restored its stored configuration.
  virtual void ConfigurationRestored(const wxString& /*port*/, uint32_t /*node*/) {}
  // A scheduler or flash reply of a node.
  virtual void CommandAnswered(const wxString& /*port*/, uint32_t /*node*/,
                               const std::shared_ptr<velmora::VelmoraCommands>& /*commands*/) {}
  // Progress of a long operation of the library.
  virtual void ProgressArrived(const wxString& /*port*/, uint32_t /*node*/,
                               velmora::ProgressUpdateType /*type*/, int /*value*/,
                               const wxString& /*text*/) {}
  // The main window rebuilt its toolbar for new toolbar settings.
  virtual void ToolbarRebuilt() {}
};
