// What the GUI keeps about one node between runs: its node ID, the colour of
// its curves, the user's name for it, the sensor capacities of a K-Ryn
// board's inputs, the conversion factors of a data-acquisition node's
// channels and its custom channel layouts.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <map>

#include "data/config/ConfigChannel.h"
#include "wx/settings/RgbaColour.h"

struct NodeInfo {
  uint32_t nodeID = 0;  // 0: none
  // Unset until the settings give the node its default colour.
  RgbaColour colour;
  wxString description;
  // Analog input number -> sensor capacity; only non-zero capacities.
  std::map<uint32_t, int32_t> krynCapacity;
  // Acquisition channel number -> conversion factor.
  std::map<uint32_t, double> zuvoConversion;
  // Custom channel number -> its layout.
  std::map<uint32_t, velmora::Channel> customChannel;
};
