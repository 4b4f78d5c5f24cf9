// The service dialog (expert mode) as the main window reaches it: the
// operations the window calls, through the dialog registry's getter. The
// dialog's window implements them.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <memory>

namespace velmora {
struct ServiceResponse;
}

class ServiceDialog {
public:
  virtual ~ServiceDialog() = default;
  virtual void SerialUpdate() = 0;
  virtual void NodeUpdate(const wxString& port, int node, bool removed) = 0;
  virtual void ReceivedServiceResponse(const wxString& port, uint32_t node,
                                       std::shared_ptr<velmora::ServiceResponse> response) = 0;
};
