// The connection state table and what each change means: 0 closed,
// 1 disconnecting, 2 connected, 3 connecting, per port name. The table
// itself lives in the GUI settings (the main window reads it too and saves
// "opened" for state 2); this class is the one place that changes it.
//
// Window-free (wxBase only); GUI thread only, like the settings it edits.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <map>

class PortStates {
public:
  enum State : int32_t { kClosed = 0, kDisconnecting = 1, kConnected = 2, kConnecting = 3 };

  explicit PortStates(std::map<wxString, int32_t>& table) : table_(table) {}

  // An absent port is closed.
  int32_t Get(const wxString& port) const;
  // The Connected column's mark: disconnecting or connected.
  bool ConnectedMark(const wxString& port) const;
  // Whether any port is not closed (what keeps the computer awake).
  bool AnyActive() const;

  // A connect: empty when the library may be called, else the refusal's
  // verb ("connecting to", "disconnecting from") of "Already %s %s".
  wxString BusyVerb(const wxString& port) const;
  void SetConnecting(const wxString& port) { table_[port] = kConnecting; }
  void SetDisconnecting(const wxString& port) { table_[port] = kDisconnecting; }
  // A port the GUI opens and closes itself (a replay's pseudo-port).
  void SetConnected(const wxString& port) { table_[port] = kConnected; }
  void SetClosed(const wxString& port) { table_[port] = kClosed; }
  // Removing a port forgets its state; only a closed port may be removed.
  bool MayRemove(const wxString& port) const { return Get(port) == kClosed; }
  void Erase(const wxString& port) { table_.erase(port); }

  // The library's report on a live port: the state it leaves and the status
  // line to post ("%s" is the display name in the texts below).
  struct Report {
    int level = 0;
    wxString message;
    bool removeConnection = false;  // ConnectionRemove follows a close
    bool opened = false;            // lastOpened is set
  };
  Report Apply(const wxString& port, bool opened, const wxString& libraryMessage,
               const wxString& displayName);

private:
  std::map<wxString, int32_t>& table_;
};

// The buttons of the connection dialog for the selected port's state.
struct ConnectionButtons {
  bool connectEnabled = false;
  wxString connectLabel;
  wxString connectTooltip;
  bool showEnabled = false;
  bool removeEnabled = false;  // also the advanced settings
};
ConnectionButtons ButtonsFor(bool selected, int32_t state);

// Whether the keep-awake request changes: take it while a port is active
// and it is not held, release it when none is and it is held.
enum class KeepAwakeStep { None, Take, Release };
KeepAwakeStep KeepAwakeStepFor(bool anyActive, bool held);
