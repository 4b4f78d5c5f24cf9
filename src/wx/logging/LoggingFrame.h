// What the logging dialog uses of the window that made it: the node services
// of its base, the flash-logging commands, the file-logging and flash-logging
// timers with the Record dropdown and toolbar that show them, and the dialogs
// it asks (the sensor configuration for the nodes' sampling, the connection
// manager for a port's description) or hands a finished log on to.
//
// GUI thread only.
#pragma once

#include <wx/string.h>

#include <cstdint>

#include "wx/DialogFrame.h"

class ConvertDialog;
class FillLossDialog;
class SensorConfigDialog;

class LoggingFrame : public NodeDialogFrame {
public:
  // Flash logging of a node of a port (0xffff: every node).
  virtual void SendLoggingStart(uint32_t node, const wxString& port) = 0;
  virtual void SendLoggingStop(uint32_t node, const wxString& port) = 0;
  virtual void SendLoggingState(uint32_t node, const wxString& port) = 0;

  // The file-logging end time of a port; stopping tells whether a timer
  // ran, and forgets it when asked.
  virtual void StartFileLogTimer(const wxString& port, int64_t seconds) = 0;
  virtual bool StopFileLogTimer(const wxString& port, bool forget) = 0;
  // The flash-logging timers; node -1: every node of the port.
  virtual void StartFlashLogTimer(const wxString& port, uint32_t node, int64_t seconds) = 0;
  virtual void CancelFlashLogTimer(const wxString& port, int64_t node) = 0;
  // The Record dropdown's timer choices follow the logging settings.
  virtual void RecordMenuChanged() = 0;
  // The toolbar follows the logging state.
  virtual void UpdateToolbar() = 0;
  // Shows the conversion dialog (its settings are the recording's).
  virtual void ShowConvertDialog() = 0;

  // Null while the window has no such dialog.
  virtual SensorConfigDialog* SensorDialog() = 0;
  virtual FillLossDialog* FillLoss() = 0;
  virtual ConvertDialog* Convert() = 0;
  // The connection manager's description of a serial or BLE port; empty
  // else, and without a connection manager.
  virtual wxString PortDescription(const wxString& port) = 0;
};
