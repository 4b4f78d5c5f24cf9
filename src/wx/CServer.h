// The running instance's end of the single-instance channel: every
// conversation a later start opens is served for the main window.
#pragma once

#include <wx/ipc.h>

class VelmoraStudio;

class CServer : public wxServer {
public:
  explicit CServer(VelmoraStudio* mainWindow) : mainWindow_(mainWindow) {}

  wxConnectionBase* OnAcceptConnection(const wxString& topic) override;
  // Forgets the main window: later requests open nothing.
  void DetachMainWindow() { mainWindow_ = nullptr; }

private:
  VelmoraStudio* mainWindow_;  // not owned
};
