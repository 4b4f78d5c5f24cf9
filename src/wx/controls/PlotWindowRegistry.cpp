/*
 * Builds the shared vector on the first call, whatever the initialisation order.
 */
#include "wx/controls/PlotWindowRegistry.h"

std::vector<mpWindow*>& PlotWindows() {
  static std::vector<mpWindow*> windows;
  return windows;
}
