/*
 * Turns a port name and its connection state into a refusal text, where an empty string means the
 * command may go, and recognises a flash format by group and type together.
 */
#include "wx/shell/CommandRefusal.h"

#include "data/VelmoraCommands.h"
#include "data/command/FlashCommands.h"

wxString CommandRefusal(const wxString& port, int connectionState) {
  if (port.empty()) return "Unable to send command: no serial port selected.";
  // Tested before the state, so a "log:" port gets the replay text even when its state is 2.
  if (port.StartsWith("log:")) return "Unable to send command: replay selected.";
  if (connectionState != kPortStateOpen)
    return "Unable to send command: " + port + " is not opened.";
  return {};
}

wxString LibraryRefusal(const wxString& port) { return "Unable to send command to " + port + "."; }

bool IsFlashFormat(const velmora::VelmoraCommands& commands) {
  return commands.GetGroup() == velmora::VelmoraCommandGroups::Flash &&
         commands.GetType() == velmora::FlashFormat;
}
