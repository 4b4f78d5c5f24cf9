// What the replay rules use of their window and of the main window: status
// rows, the pseudo-port's open state and selection, the cached identities
// of its nodes, the listeners of replayed data, the plots, the results area
// and gauge, and the window's queue of calls. The replay window implements
// it by forwarding (tests hand in a host of their own), so the replay rules
// run without a window.
//
// GUI thread only, except Post.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "data/SensorInfo.h"
#include "wx/PortInfo.h"

namespace velmora {
struct StreamListener;
}

class ReplayHost {
public:
  virtual ~ReplayHost() = default;

  // 0 error, 1 warning, 2 success, 3 information, 4 missing control.
  virtual void AddStatusMessage(int level, const wxString& text) = 0;
  // The main window's state of the pseudo-port: open (2) or closed (0).
  virtual void SetPortOpen(const wxString& port, bool open) = 0;
  // Selects the port in the main window and runs its selection handler.
  virtual void SelectPort(const PortInfo& port) = 0;
  // Drops the main window's cached identities of the port's nodes.
  virtual void RemovePortDeviceInfo(const wxString& port) = 0;
  // The main window's listeners of replayed data (its event bridge, the TCP
  // forwarding, which is empty in default mode).
  virtual std::vector<std::shared_ptr<velmora::StreamListener>> FrameListeners() = 0;
  virtual void PlotReplaySamples(
      const wxString& port, const std::map<uint32_t, std::vector<velmora::Sample>>& samples) = 0;
  // The results area: appends the text, or with `clear` empties it.
  virtual void PrintLine(const wxString& text, bool clear) = 0;
  virtual void UpdateProgress(int percent) = 0;
  // Queues a call on the GUI thread, behind what is queued; any thread. A
  // call still queued when the window goes is dropped.
  virtual void Post(std::function<void()> call) = 0;
  // The analysis ended by itself (posted): the window stops it as a click
  // of Stop would, and updates its controls.
  virtual void AnalysisEnded() = 0;
};
