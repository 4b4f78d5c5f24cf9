#include "wx/CServer.h"

#include "wx/CConnection.h"

wxConnectionBase* CServer::OnAcceptConnection(const wxString& /*topic*/) {
  // The topic is looked at per request.
  return new CConnection(mainWindow_);
}
