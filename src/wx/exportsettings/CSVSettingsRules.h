// The CSV export settings dialog's rules without a window: the level of the
// information header the user mode allows.
//
// Window-free.
#pragma once

#include <cstdint>

// The information header's level for a checked (or unchecked) box: 0 when
// unchecked, else 1 in the default and advanced modes and 2 in expert mode.
uint32_t CsvIncludeInfoLevel(bool checked, int userMode);
// A stored level as the dialog keeps it: 0 stays 0, any other value becomes
// the level the user mode allows.
uint32_t NormalisedIncludeInfo(uint32_t stored, int userMode);
