// The flash download dialog as the main window reaches it: the operations the
// window calls, through the dialog registry's getter. The dialog's window
// implements them.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <memory>

#include "wx/DialogEvents.h"

namespace velmora {
struct VelmoraCommands;
}

class DownloadDialog : public DialogEvents {
public:
  virtual ~DownloadDialog() = default;
  // Whether any node of any port has a queued or running download.
  static bool IsDownloadActive();
  virtual void OnSerialUpdate(const wxString& port, bool open, bool statusChange) = 0;
  virtual void OnNodeUpdate(const wxString& port, int node, bool removed) = 0;
  // A flash reply (status, file list, format).
  virtual void OnCommandUpdate(const wxString& port, uint32_t node,
                               std::shared_ptr<velmora::VelmoraCommands> commands) = 0;
  virtual void OnProgressUpdate(const wxString& port, uint32_t node, int value,
                                const wxString& text) = 0;
  // Advances the transfers' time-outs (once a second).
  virtual void UpdateTimeouts() = 0;
  // The events of the main window it follows.
  void PortUpdated(const wxString& port, bool open, bool statusChange) override {
    OnSerialUpdate(port, open, statusChange);
  }
  void NodeListUpdated(const wxString& port, int node, bool removed) override {
    OnNodeUpdate(port, node, removed);
  }
  void CommandAnswered(const wxString& port, uint32_t node,
                       const std::shared_ptr<velmora::VelmoraCommands>& commands) override {
    OnCommandUpdate(port, node, commands);
  }
  void ProgressArrived(const wxString& port, uint32_t node, velmora::ProgressUpdateType, int value,
                       const wxString& text) override {
    OnProgressUpdate(port, node, value, text);
  }
};
