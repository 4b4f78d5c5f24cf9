// What the firmware dialog uses of the main window: status rows, port states,
// the nodes of each port with their device information and names, the user
// mode, and dropping a node from a port's list. The dialog's device rules
// reach the window only through this, so they run without a window (tests
// hand in a frame of their own).
//
// GUI thread only, like the window it stands for.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "data/DeviceInfo.h"

class VelmoraStudioConfig;
class wxWindow;

class FirmwareFrame {
public:
  // The state a port has while it is open.
  static constexpr int kPortOpen = 2;

  virtual ~FirmwareFrame() = default;

  // 0 error, 1 warning, 2 success, 3 information, 4 missing control.
  virtual void AddStatusMessage(int level, const wxString& text) = 0;
  // The port's state; none for a port that is not one of the window's
  // connections.
  virtual std::optional<int> GetPortState(const wxString& port) const = 0;
  virtual velmora::DeviceInfo GetDeviceInfo(const wxString& port, uint32_t node) = 0;
  virtual wxString GetNodeName(uint32_t node, const wxString& port, bool shortForm) = 0;
  // The nodes the window has seen on the port, ascending.
  virtual std::vector<uint32_t> GetNodeIDs(const wxString& port) = 0;
  virtual std::map<wxString, std::set<uint32_t>> GetPortNodes() const = 0;
  // 0 default, 2 expert.
  virtual int GetUserMode() const = 0;
  // Adds or drops a node of a port; the node-listing dialogs hear of it.
  virtual void UpdateNodeList(const wxString& port, uint32_t node, bool removed, bool force) = 0;
};

// What the firmware dialog's window uses beyond its rules: its parent and
// the settings that keep the chosen file and the details pane's state.
class FirmwareWindowFrame : public FirmwareFrame {
public:
  virtual wxWindow* Window() = 0;
  virtual VelmoraStudioConfig& GetSettings() = 0;
};
