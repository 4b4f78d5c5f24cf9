// The main window's watcher of serial ports coming and going. A device
// monitor thread hears the device manager announce tty devices; an arrival
// or removal of a serial port (DeviceChangeRule) is posted to the main
// window's event queue, where OnDeviceChange has the connection dialog
// rescan the ports and writes one information line. Until the first such
// event the main window rescans the ports itself whenever the Connect
// drop-down opens (HasDeviceChanged).
//
// Created by the main window's registry getter and held by the window for
// its whole life. The window stops the watcher first in its destructor: once
// Stop returns nothing more is posted; calls already posted go with the
// window's event queue. OnDeviceChange and HasDeviceChanged run on the GUI
// thread; only the monitor thread posts.
#pragma once

#include <wx/string.h>

#include <memory>

#include "wx/VelmoraStudioFrames.h"
#include "wx/connection/WatcherFrame.h"

class DeviceMonitor;
class VelmoraStudio;
struct DeviceEvent;

class ConnectionWatcher {
public:
  // Starts the monitor thread.
  explicit ConnectionWatcher(std::unique_ptr<WatcherFrame> frame);
  explicit ConnectionWatcher(VelmoraStudio* window)
      : ConnectionWatcher(MainWindowWatcherFrame(window)) {}
  ~ConnectionWatcher();
  ConnectionWatcher(const ConnectionWatcher&) = delete;
  ConnectionWatcher& operator=(const ConnectionWatcher&) = delete;

  // Any thread (the monitor's): an announcement that DeviceChangeRule counts
  // posts OnDeviceChange to the main window; any other is ignored.
  void OnDeviceEvent(const DeviceEvent& event);
  // Ends and joins the monitor thread; again: nothing.
  void Stop();
  bool IsListening() const;

  // A port arrived or was removed: rescan, then "Device available: ..." or
  // "Device removed: ..." (level 3) with the port's display text.
  void OnDeviceChange(const wxString& port, bool arrived);
  // Whether any arrival or removal was handled; never reset.
  bool HasDeviceChanged() const { return deviceChanged_; }

private:
  std::unique_ptr<WatcherFrame> frame_;
  bool deviceChanged_ = false;
  std::unique_ptr<DeviceMonitor> monitor_;
};
