// What a dialog may use of the window that made it, and nothing more: the
// dialog names its own frame interface (`XFrame.h` in its folder, deriving
// from one of these bases) and the main window serves it
// (VelmoraStudioFrames.h). A dialog never includes the main window's header;
// its rules and tests run against a frame of their own.
//
// GUI thread only, like the windows they stand for.
#pragma once

#include <wx/colour.h>
#include <wx/string.h>

#include <cstdint>
#include <vector>

#include "data/DeviceInfo.h"

class VelmoraStudioConfig;
class wxItemContainer;
class wxWindow;

class DialogFrame {
public:
  virtual ~DialogFrame() = default;

  // The parent of the dialog's own window and of its prompts.
  virtual wxWindow* Window() = 0;
  // A status row (any thread): 0 error, 1 warning, 2 success, 3 information,
  // 4 missing layout control.
  virtual void AddStatusMessage(int level, const wxString& text) = 0;
  virtual VelmoraStudioConfig& GetSettings() = 0;
  // 0 default, 1 advanced, 2 expert; fixed for the program's run.
  virtual int GetUserMode() const = 0;
};

// A dialog that works on the selected port's nodes.
class NodeDialogFrame : public DialogFrame {
public:
  // Empty when no port is selected; a replayed log's begins with "log:".
  virtual wxString GetSelectedPort() const = 0;
  virtual wxString GetNodeName(uint32_t node, const wxString& port, bool shortForm) = 0;
  virtual velmora::DeviceInfo GetDeviceInfo(const wxString& port, uint32_t node) = 0;
  // The nodes the window has seen on the port, in its order.
  virtual std::vector<uint32_t> GetNodeIDs(const wxString& port) = 0;
  // Keeps a node choice and its node list in step with the port's nodes;
  // true when the selected node changed.
  virtual bool UpdateNodeChoice(wxItemContainer* choice, std::vector<uint32_t>& nodes, int node,
                                const wxString& port) = 0;
};

// A window that plots the nodes the main window's legend shows.
class PlotWindowFrame : public DialogFrame {
public:
  virtual wxString GetSelectedPort() const = 0;
  virtual wxColour GetNodeColour(uint32_t node) = 0;
  // The node's series in the plots; -1 for a node without one.
  virtual int GetNodeSeriesIndex(uint32_t node) = 0;
  virtual bool IsNodeShown(uint32_t node) const = 0;
};
