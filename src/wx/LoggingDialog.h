// The logging dialog as the main window reaches it: the operations the window
// calls, through the dialog registry's getter. The dialog's window implements
// them.
#pragma once

#include <wx/string.h>

#include <cstdint>

#include "wx/DialogEvents.h"

class LoggingDialog : public DialogEvents {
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
  // For an empty port: whether any port logs to file.
  virtual bool IsFileLogging(const wxString& port) = 0;
  virtual bool IsFileTimerActive(const wxString& port) = 0;
  // Starts or stops logging to file; false when it did not happen. Reasons:
  // 0 the user, 1 the port closed, 2 the file timer finished, 3 only store
  // the settings.
  virtual bool StartStopFileLogging(const wxString& port, bool start, int32_t reason) = 0;
  // Page 0 logging to file, 1 logging to flash; shows and raises the dialog.
  virtual void ShowTab(unsigned page) = 0;
  // The node's remaining flash-logging time; 0 or less clears it.
  virtual void UpdateFlashTimer(const wxString& port, uint32_t node, int64_t seconds) = 0;
  // The file-logging controls from the settings; ends with the main window's
  // OnRecordMenu with an event of no dropdown item.
  virtual void LoadLoggingSettings() = 0;
  virtual void InitToolbarAndBitmaps() = 0;
  // The events of the main window it follows.
  void PortUpdated(const wxString& port, bool open, bool statusChange) override {
    SerialUpdate(port, open, statusChange);
  }
  void NodeListUpdated(const wxString& port, int node, bool removed) override {
    NodeUpdate(port, node, removed);
  }
  void ConfigurationArrived(const wxString& port, uint32_t node,
                            const std::shared_ptr<velmora::VelmoraConfig>&) override {
    UpdateFlashNode(port, node);
  }
  void ToolbarRebuilt() override { InitToolbarAndBitmaps(); }
};
