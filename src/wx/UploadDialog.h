// The flash upload dialog (expert mode) as the main window reaches it: the
// operations the window calls, through the dialog registry's getter. The
// dialog's window implements them.
#pragma once

#include <wx/string.h>

#include <cstdint>

#include "wx/DialogEvents.h"

class UploadDialog : public DialogEvents {
public:
  virtual ~UploadDialog() = default;
  // Whether the library has an upload queued or running on any port.
  static bool IsUploadActive();
  virtual void SerialUpdate(const wxString& port) = 0;
  virtual void NodeUpdate(const wxString& port, int node, bool removed) = 0;
  virtual void OnProgressUpdate(const wxString& port, uint32_t node, int value,
                                const wxString& text) = 0;
  // The events of the main window it follows.
  void PortUpdated(const wxString& port, bool, bool) override { SerialUpdate(port); }
  void NodeListUpdated(const wxString& port, int node, bool removed) override {
    NodeUpdate(port, node, removed);
  }
  void ProgressArrived(const wxString& port, uint32_t node, velmora::ProgressUpdateType, int value,
                       const wxString& text) override {
    OnProgressUpdate(port, node, value, text);
  }
};
