// The firmware update dialog as the main window reaches it: the operations the
// window calls, through the dialog registry's getter. The dialog's window
// implements them.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <memory>

#include "wx/DialogEvents.h"

namespace velmora {
struct ServiceResponse;
}

class FirmwareDialog : public DialogEvents {
public:
  virtual ~FirmwareDialog() = default;
  virtual void SerialUpdate(const wxString& port, bool open, bool statusChange) = 0;
  virtual void NodeUpdate(const wxString& port, int node, bool removed) = 0;
  virtual void ReceivedServiceResponse(const wxString& port, uint32_t node,
                                       std::shared_ptr<velmora::ServiceResponse> response) = 0;
  // A package path from the command line or another instance: shown,
  // validated against the selected device, and the dialog raised.
  virtual void LoadFile(const wxString& path) = 0;
  // The events of the main window it follows.
  void PortUpdated(const wxString& port, bool open, bool statusChange) override {
    SerialUpdate(port, open, statusChange);
  }
  void NodeListUpdated(const wxString& port, int node, bool removed) override {
    NodeUpdate(port, node, removed);
  }
  void ServiceResponseArrived(const wxString& port, uint32_t node,
                              const std::shared_ptr<velmora::ServiceResponse>& response) override {
    ReceivedServiceResponse(port, node, response);
  }
};
