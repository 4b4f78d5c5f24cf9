// What the About dialog uses of the window that made it: the node services
// of its base, for the firmware lines of the update check, and every port's
// nodes, which a check goes through.
//
// GUI thread only.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <map>
#include <set>

#include "wx/DialogFrame.h"

class AboutFrame : public NodeDialogFrame {
public:
  // The nodes (addressing IDs) seen on each port, both in ascending order.
  virtual std::map<wxString, std::set<uint32_t>> GetPortNodes() const = 0;
};
