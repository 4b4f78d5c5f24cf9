// The checks a node command passes before the main window hands it to the
// library, and the texts of its refusals. A port is named as it is, never by
// its display name. Window-free (wxBase only).
#pragma once

#include <wx/string.h>

namespace velmora {
struct VelmoraCommands;
}

// The port connection state that allows sending: 0 closed, 1 closing,
// 2 open, 3 opening (a port without a state is closed).
inline constexpr int kPortStateOpen = 2;

// Empty when a command may go to `port` in `connectionState`; otherwise the
// refusal, checked in this order: no port, a replayed log ("log:" port), a
// port that is not open.
wxString CommandRefusal(const wxString& port, int connectionState);
// The refusal when the library did not take the command.
wxString LibraryRefusal(const wxString& port);
// A flash format (command group 2, type 3), of the data or of the stored
// configuration alike.
bool IsFlashFormat(const velmora::VelmoraCommands& commands);
