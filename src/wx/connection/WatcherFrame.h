// What the watcher of serial ports coming and going uses of the window that
// made it: the base services, a posted call on the GUI thread, and the
// connection manager that rescans the ports.
#pragma once

#include <functional>

#include "wx/DialogFrame.h"

class ConnectionDialog;

class WatcherFrame : public DialogFrame {
public:
  // Any thread: runs the call later on the GUI thread, in the window's event
  // queue (calls still queued when the window goes go with it).
  virtual void Post(std::function<void()> call) = 0;
  // GUI thread; null while there is no connection manager.
  virtual ConnectionDialog* Connections() = 0;
};
