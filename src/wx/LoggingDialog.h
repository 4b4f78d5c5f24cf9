// The logging dialog as the main window reaches it: the operations the window
// calls, through the dialog registry's getter. The dialog's window implements
// them.
#pragma once

#include <wx/string.h>

#include <cstdint>

class LoggingDialog {
public:
  virtual ~LoggingDialog() = default;
  virtual void SerialUpdate(const wxString& port, bool open, bool statusChange) = 0;
  virtual void NodeUpdate(const wxString& port, int node, bool removed) = 0;
  // A node's flash-logging reply: start, stop or (stateReply) its state.
  virtual void FlashLoggingUpdate(const wxString& port, uint32_t node, bool success, bool logging,
                                  bool stateReply) = 0;
  // A configuration of the node arrived: its row in the flash list.
  virtual void UpdateFlashNode(const wxString& port, uint32_t node) = 0;
  virtual bool IsFlashLogging(const wxString& port, uint32_t node) = 0;
};
