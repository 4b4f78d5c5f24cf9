// The replay dialog as the main window reaches it: the operations the window
// calls, through the dialog registry's getter. The dialog's window implements
// them.
#pragma once

#include <wx/event.h>
#include <wx/string.h>

#include <cstdint>

#include "data/DeviceInfo.h"
#include "wx/DialogEvents.h"
#include "wx/PortSwitch.h"

class ReplayDialog : public DialogEvents, public PortSwitch {
public:
  virtual ~ReplayDialog() = default;
  // "log:" and the path of the file the dialog replays.
  virtual wxString GetReplayPort() = 0;
  virtual bool IsRealTime() = 0;
  virtual bool IsPaused() = 0;
  // A replay or an analysis is started (running or paused).
  virtual bool IsReplaying() = 0;
  // The event's string names the file to replay.
  virtual void OnButtonStart(wxCommandEvent& event) = 0;
  virtual void OnButtonStop(wxCommandEvent& event) = 0;
  // The record of a node of the replayed file.
  virtual velmora::DeviceInfo GetDeviceInfo(uint32_t node) = 0;
  // A port opened or closed; the replay stops when its own port closed.
  virtual void OnSerialUpdate(const wxString& port, bool open) = 0;
  // Replay progress; acted on only for the dialog's own port.
  virtual void OnProgressUpdate(const wxString& port, int value) = 0;
  // The Connect tool on the replayed port: the replay's own start and stop.
  void StartPort(const wxString& port) override {
    wxCommandEvent start(wxEVT_BUTTON);
    start.SetString(port.AfterFirst(':'));
    OnButtonStart(start);
  }
  void StopPort(const wxString&) override {
    wxCommandEvent stop(wxEVT_BUTTON);
    OnButtonStop(stop);
  }
  // The events of the main window it follows.
  void PortUpdated(const wxString& port, bool open, bool) override { OnSerialUpdate(port, open); }
  void ProgressArrived(const wxString& port, uint32_t, velmora::ProgressUpdateType, int value,
                       const wxString&) override {
    OnProgressUpdate(port, value);
  }
};
