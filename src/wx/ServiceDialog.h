// The service dialog (expert mode) as the main window reaches it: the
// operations the window calls, through the dialog registry's getter. The
// dialog's window implements them.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <memory>

#include "wx/DialogEvents.h"

namespace velmora {
struct ServiceResponse;
}

class ServiceDialog : public DialogEvents {
public:
  virtual ~ServiceDialog() = default;
  virtual void SerialUpdate() = 0;
  virtual void NodeUpdate(const wxString& port, int node, bool removed) = 0;
  virtual void ReceivedServiceResponse(const wxString& port, uint32_t node,
                                       std::shared_ptr<velmora::ServiceResponse> response) = 0;
  // The events of the main window it follows.
  void PortUpdated(const wxString&, bool, bool) override { SerialUpdate(); }
  void NodeListUpdated(const wxString& port, int node, bool removed) override {
    NodeUpdate(port, node, removed);
  }
  void ServiceResponseArrived(const wxString& port, uint32_t node,
                              const std::shared_ptr<velmora::ServiceResponse>& response) override {
    ReceivedServiceResponse(port, node, response);
  }
};
