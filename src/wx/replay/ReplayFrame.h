// What the replay dialog uses of the main window beyond a dialog's base: the
// listeners that take replayed data as live data (the window's event
// bridge; the TCP forwarding, empty in default mode), the selection of the
// pseudo-port, the plots of an analysis's samples, the cached identities of
// the pseudo-port's nodes and the toolbar, whose replay tools follow the
// dialog's state.
//
// GUI thread only.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "data/SensorInfo.h"
#include "wx/DialogFrame.h"
#include "wx/PortInfo.h"

namespace velmora {
struct StreamListener;
}

class ReplayFrame : public DialogFrame {
public:
  virtual std::shared_ptr<velmora::StreamListener> GetGuiListener() = 0;
  // Empty without the socket dialog (default mode).
  virtual std::shared_ptr<velmora::StreamListener> GetSocketListener() = 0;
  // Selects the port (adding it to the port list when missing); with
  // `runHandler` the window's port selection runs as for a user's choice.
  virtual bool SelectPort(const PortInfo& port, bool runHandler) = 0;
  virtual void PlotReplaySamples(
      const wxString& port, const std::map<uint32_t, std::vector<velmora::Sample>>& samples) = 0;
  virtual void RemovePortDeviceInfo(const wxString& port) = 0;
  virtual void UpdateToolbar() = 0;
};
