// The digital I/O dialog as the main window and the sensor configuration
// dialog reach it: the operations they call, through the dialog registry's
// getter. The dialog's window implements them.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <memory>

namespace velmora {
class VelmoraConfig;
}

class IOConfigDialog {
public:
  virtual ~IOConfigDialog() = default;
  virtual void SerialUpdate(const wxString& port, bool open) = 0;
  virtual void NodeUpdate(const wxString& port, int node, bool removed) = 0;
  // A received set that carries the node's I/O configuration or capability.
  virtual void ConfigUpdate(const wxString& port, uint32_t node,
                            std::shared_ptr<velmora::VelmoraConfig> config) = 0;
};
