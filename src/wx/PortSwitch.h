// Who opens and closes a port when the main window's Connect tool is clicked
// on the selected port: the connection dialog for a node's port, the replay
// dialog for a replayed log ("log:" and its path). The main window picks the
// owner once and calls it.
#pragma once

#include <wx/string.h>

class PortSwitch {
public:
  virtual ~PortSwitch() = default;
  virtual void StartPort(const wxString& port) = 0;
  virtual void StopPort(const wxString& port) = 0;
};
