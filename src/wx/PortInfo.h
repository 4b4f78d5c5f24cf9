// A port as the connection dialog's port table describes it, as far as the
// Connect dropdown needs: its name, description, connection type (0 serial,
// 1 Ethernet, 2 external link, 3 Bluetooth LE, 4 a port outside the table,
// replays among them) and kind (2: a serial port that is a Bluetooth link).
#pragma once

#include <wx/string.h>

struct PortInfo {
  wxString name;
  wxString description;
  int connectionType = 4;
  int portKind = 0;
};
