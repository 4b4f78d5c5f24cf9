#include "wx/GuiRegistries.h"

std::vector<mpWindow*>& PlotWindows() {
  static std::vector<mpWindow*> windows;
  return windows;
}

std::map<wxString, wxBitmap>& BitmapCache() {
  static std::map<wxString, wxBitmap> cache;
  return cache;
}
