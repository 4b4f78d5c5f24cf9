// The flash upload dialog (expert mode) as the main window reaches it: the
// operations the window calls, through the dialog registry's getter. The
// dialog's window implements them.
#pragma once

#include <wx/string.h>

#include <cstdint>

class UploadDialog {
public:
  virtual ~UploadDialog() = default;
  // Whether the library has an upload queued or running on any port.
  static bool IsUploadActive();
  virtual void SerialUpdate(const wxString& port) = 0;
  virtual void NodeUpdate(const wxString& port, int node, bool removed) = 0;
  virtual void OnProgressUpdate(const wxString& port, uint32_t node, int value,
                                const wxString& text) = 0;
};
