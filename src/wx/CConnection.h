// One conversation of a later start with the running instance: each execute
// request carries one path, its topic says which opener takes it ("file" a
// log file, "fwu" a firmware package).
#pragma once

#include <wx/ipc.h>

class VelmoraStudio;

class CConnection : public wxConnection {
public:
  explicit CConnection(VelmoraStudio* mainWindow) : mainWindow_(mainWindow) {}

  bool OnExec(const wxString& topic, const wxString& data) override;

private:
  VelmoraStudio* mainWindow_;  // not owned
};
