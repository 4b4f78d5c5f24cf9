#include "wx/CConnection.h"

#include "dll/DebugLog.h"
#include "wx/RaiseWindow.h"
#include "wx/VelmoraStudio.h"

namespace {

// Once the main window is gone a conversation acts on nothing.
bool ConnectionWindowAlive(VelmoraStudio* window) {
  // Only a pointer the toolkit still lists may be used: a deleted window's
  // pointer is compared, never followed.
  for (wxWindow* top : wxTopLevelWindows) {
    if (window != nullptr && top == window) return window->IsBeingDeleted() ? false : true;
  }
  return false;
}

}  // namespace

bool CConnection::OnExec(const wxString& topic, const wxString& data) {
  if (!ConnectionWindowAlive(mainWindow_)) return false;
  VM_LOG(2, L"Forwarded " << topic.ToStdWstring() << L": " << data.ToStdWstring());
  RaiseWindow(mainWindow_);
  if (topic == "file") {
    mainWindow_->OpenLogFile(data);
  } else if (topic == "fwu") {
    mainWindow_->OpenFirmwareFile(data);
  }
  return true;
}
