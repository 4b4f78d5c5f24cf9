/*
 * Reads and changes the caller's table of port states and derives from a state what the window
 * shows and does. A connection attempt is marked with SetConnecting before the library reports,
 * because Apply judges a report by the state it finds. ButtonsFor and KeepAwakeStepFor touch no
 * table and work only from their arguments.
 */
#include "wx/shell/PortStates.h"

#include <algorithm>

int32_t PortStates::Get(const wxString& port) const {
  // Looking up with find leaves an absent port absent, where operator[] would add an entry.
  const auto it = table_.find(port);
  return it == table_.end() ? kClosed : it->second;
}

bool PortStates::ConnectedMark(const wxString& port) const {
  const int32_t state = Get(port);
  return state == kDisconnecting || state == kConnected;
}

bool PortStates::AnyActive() const {
  // Closed ports can stay in the table with the value kClosed, so the values are tested and not
  // whether the table is empty.
  return std::any_of(table_.begin(), table_.end(),
                     [](const auto& entry) { return entry.second != kClosed; });
}

wxString PortStates::BusyVerb(const wxString& port) const {
  switch (Get(port)) {
    case kConnecting: return "connecting to";
    case kDisconnecting: return "disconnecting from";
    default: return wxString();
  }
}

PortStates::Report PortStates::Apply(const wxString& port, bool opened,
                                     const wxString& libraryMessage, const wxString& displayName) {
  // Must be read before the next line overwrites it: the earlier state alone tells a failed
  // attempt ("Unable to connect") from the end of a connection ("Disconnected").
  const int32_t before = Get(port);
  table_[port] = opened ? kConnected : kClosed;
  Report report;
  if (opened) {
    report.level = 2;
    report.message = wxString::Format("Connected to %s.", displayName);
    report.opened = true;
  } else if (before == kConnecting) {
    report.level = 0;
    report.message = wxString::Format("Unable to connect to %s: %s", displayName, libraryMessage);
    report.removeConnection = true;
  } else {
    // The exact text "stopped" gives the same level as a successful connect; other messages give
    // level 0.
    report.level = libraryMessage == "stopped" ? 2 : 0;
    report.message = wxString::Format("Disconnected from %s.", displayName);
    report.removeConnection = true;
  }
  return report;
}

ConnectionButtons ButtonsFor(bool selected, int32_t state) {
  ConnectionButtons buttons;
  // While a port is connecting or disconnecting the button is disabled and its label only shows
  // the progress.
  buttons.connectEnabled =
      selected && (state == PortStates::kClosed || state == PortStates::kConnected);
  switch (state) {
    case PortStates::kConnected: buttons.connectLabel = "Disconnect"; break;
    case PortStates::kConnecting: buttons.connectLabel = "Connecting"; break;
    case PortStates::kDisconnecting: buttons.connectLabel = "Disconnecting"; break;
    default: buttons.connectLabel = "Connect"; break;
  }
  buttons.connectTooltip = state == PortStates::kDisconnecting || state == PortStates::kConnected
                               ? "Disconnect from the selected connection."
                               : "Connect to, and show, the selected connection.";
  buttons.showEnabled = selected;
  buttons.removeEnabled = selected && state == PortStates::kClosed;
  return buttons;
}

KeepAwakeStep KeepAwakeStepFor(bool anyActive, bool held) {
  // Repeated calls neither take nor release twice, provided the caller keeps `held` up to date.
  if (anyActive && !held) return KeepAwakeStep::Take;
  if (!anyActive && held) return KeepAwakeStep::Release;
  return KeepAwakeStep::None;
}
