// A thread that listens to the device manager's announcements of tty devices
// (the udev monitor, through libsystemd's sd-device) and hands every one to
// a handler on that thread. A stop eventfd ends its loop; Stop (and the
// destructor) signal it and join the thread, so no handler call runs or
// starts once Stop returns.
//
// Without a device manager (a container without udev) no announcement comes;
// when the monitor cannot be set up at all, one diagnostics line says why and
// the thread ends at once. The handler runs on the monitor thread: it must
// return quickly and may only post work elsewhere; it is never called under
// a lock of this class.
//
// Window-free (wxBase only). Construction, Stop and destruction from one
// thread (the GUI thread).
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "wx/connection/DeviceChangeRule.h"

class DeviceMonitor {
public:
  using Handler = std::function<void(const DeviceEvent& event)>;

  // Starts the thread and returns once it listens (or gave up).
  explicit DeviceMonitor(Handler handler);
  ~DeviceMonitor();
  DeviceMonitor(const DeviceMonitor&) = delete;
  DeviceMonitor& operator=(const DeviceMonitor&) = delete;

  // Ends and joins the thread; again: nothing.
  void Stop();
  // True when the monitor was set up and listens until Stop.
  bool IsListening() const;

private:
  void Run();

  Handler handler_;
  int stopFd_ = -1;
  mutable std::mutex mutex_;
  std::condition_variable started_;
  bool ready_ = false;
  bool listening_ = false;
  std::thread thread_;
};
