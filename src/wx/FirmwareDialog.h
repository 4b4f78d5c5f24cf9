// The firmware update dialog as the main window reaches it: the operations the
// window calls, through the dialog registry's getter. The dialog's window
// implements them.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <memory>

namespace velmora {
struct ServiceResponse;
}

class FirmwareDialog {
public:
  virtual ~FirmwareDialog() = default;
  virtual void SerialUpdate(const wxString& port, bool open, bool statusChange) = 0;
  virtual void NodeUpdate(const wxString& port, int node, bool removed) = 0;
  virtual void ReceivedServiceResponse(const wxString& port, uint32_t node,
                                       std::shared_ptr<velmora::ServiceResponse> response) = 0;
  // A package path from the command line or another instance: shown,
  // validated against the selected device, and the dialog raised.
  virtual void LoadFile(const wxString& path) = 0;
};
