/*
 * Turns a view mode into its name, checking the range before indexing.
 */
#include "wx/tracker/TrackerViewNames.h"

#include <cstddef>

const wchar_t* TrackerViewName(int mode) {
  if (mode < 0 || mode >= static_cast<int>(TrackerViewNames.size())) return L"Unknown";
  return TrackerViewNames[static_cast<size_t>(mode)];
}
