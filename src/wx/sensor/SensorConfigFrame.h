// What the sensor configuration dialogs use of the main window: status rows,
// the selected port and port states, nodes with their device information and
// names, the GUI settings, the store countdowns, the plot and spectrum
// bookkeeping that follows a new sampling rate, the I/O configuration dialog,
// and posting work behind the current event. The dialog reaches the window
// only through this, so its rules run without a window (tests hand in a frame
// of their own); SensorConfigMainFrame serves it from the main window.
//
// GUI thread only, like the window it stands for.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "data/DeviceInfo.h"

class VelmoraStudioConfig;
namespace velmora {
class VelmoraConfig;
}

class SensorConfigFrame {
public:
  // The state a started port has in the window's port states.
  static constexpr int kPortStarted = 2;

  virtual ~SensorConfigFrame() = default;

  // A status row: 0 error, 1 warning, 3 information, 4 missing control.
  virtual void AddStatusMessage(int level, const wxString& text) = 0;
  // Empty when no port is selected; replays begin with "log:".
  virtual wxString GetSelectedPort() const = 0;
  // The port's state; 0 for a port without one.
  virtual int GetPortState(const wxString& port) const = 0;
  virtual velmora::DeviceInfo GetDeviceInfo(const wxString& port, uint32_t node) = 0;
  virtual wxString GetNodeName(uint32_t node, const wxString& port, bool shortForm) = 0;
  // The nodes the window has seen on the port, in its order.
  virtual std::vector<uint32_t> GetNodeIDs(const wxString& port) = 0;
  virtual VelmoraStudioConfig& GetSettings() = 0;

  // Starts or restarts the countdown after which the node is told to store
  // its configuration.
  virtual void StartStoreConfigTimer(const wxString& port, uint32_t node, int seconds,
                                     bool announce) = 0;
  // Sends the node the request to store its configuration permanently; the
  // answer comes back as the dialog's StoreConfigUpdate.
  virtual void SendConfigStore(uint32_t node, const wxString& port) = 0;
  // Drops the node's pending store countdown.
  virtual void CancelStoreConfigTimer(const wxString& port, uint32_t node) = 0;
  // Whether the logging dialog logs the node to flash; false while there is
  // no logging dialog.
  virtual bool IsFlashLogging(const wxString& port, uint32_t node) = 0;
  // Forgets the node's spectrum sampling rate; the number of entries erased.
  virtual size_t RemoveFFTNode(uint32_t node) = 0;
  // Recomputes the plot buffers from the selected port's highest rate.
  virtual void UpdatePlotBufferSize() = 0;
  // Hands a received set that carries the node's I/O configuration to the
  // I/O configuration dialog, when there is one.
  virtual void IOConfigUpdate(const wxString& port, uint32_t node,
                              std::shared_ptr<velmora::VelmoraConfig> config) = 0;
  // Runs `call` on the GUI thread after the current event.
  virtual void Post(std::function<void()> call) = 0;
};
