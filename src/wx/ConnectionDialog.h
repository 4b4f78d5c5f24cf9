// The connection dialog as the main window reaches it: the operations the
// window calls, through the dialog registry's getter. The dialog's window
// implements them.
#pragma once

#include <wx/event.h>
#include <wx/string.h>

class ConnectionDialog {
public:
  virtual ~ConnectionDialog() = default;
  // Brings the dialog to the front.
  virtual void RaiseDialog() = 0;
  // The description of a known serial or Bluetooth LE port; empty otherwise.
  virtual wxString GetPortDescription(const wxString& port) = 0;
  virtual void ShowAvailableConnections(wxCommandEvent& event) = 0;
  virtual void StartConnection(const wxString& port) = 0;
  virtual void StopConnection(const wxString& port) = 0;
  // The port opened or closed (a failed open arrives as a closing with the
  // library's message): records its connection state and reports it.
  virtual void StatusUpdate(const wxString& port, bool open, const wxString& message) = 0;
};
