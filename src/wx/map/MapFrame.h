// What the map window uses of the window that made it: the plot services of
// its base, the nodes' device records (their ids name the tracks) and the
// preferences dialog opened at a tab (the dead-reckoning settings button).
//
// GUI thread only.
#pragma once

#include <wx/string.h>

#include <cstdint>

#include "data/DeviceInfo.h"
#include "wx/DialogFrame.h"

class MapFrame : public PlotWindowFrame {
public:
  virtual velmora::DeviceInfo GetDeviceInfo(const wxString& port, uint32_t node) = 0;
  // Raises the preferences dialog showing the tab of that name.
  virtual void ShowPreferences(const wxString& tab) = 0;
};
