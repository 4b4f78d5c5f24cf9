// The sensor configuration dialog (default-mode or expert variant) as the main
// window reaches it: the operations the window calls, through the dialog
// registry's getter. The dialog's window implements them.
#pragma once

#include <wx/string.h>

#include <cstdint>

#include "data/ConfigType.h"

class SensorConfigDialog {
public:
  virtual ~SensorConfigDialog() = default;
  // A port was chosen (status change false) or opened or closed (true);
  // reload asks for the received configurations again.
  virtual void SerialUpdate(const wxString& port, bool open, bool reload, bool statusChange) = 0;
  virtual void NodeUpdate(const wxString& port, int node, bool removed) = 0;
  // The highest global sampling rate of the port's known configurations;
  // 10240 when none is known.
  virtual uint32_t GetMaxSamplingRate(const wxString& port) = 0;
  // Whether the configuration received from the node of the selected port
  // holds a record of that type and instance.
  virtual bool HasConfig(uint32_t node, velmora::ConfigType type, uint32_t instance) = 0;
};
