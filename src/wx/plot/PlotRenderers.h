// The renderer choices of the plot windows as the settings show them:
// numbers, names and which are on offer, given which graphics renderers the
// toolkit has. Window-free; the plot window feeds it what it finds.
#pragma once

#include <wx/string.h>

#include <vector>

class PlotRenderers {
public:
  // The renderer types the settings store: 0 plain drawing without a
  // graphics renderer, 1 the toolkit's default, 2 GDI+, 3 Direct2D, 4 Cairo.
  enum Type { Disabled = 0, Default = 1, GdiPlus = 2, Direct2D = 3, Cairo = 4 };

  // What the toolkit has: which renderers exist and which one the default
  // renderer is (Default: none of the three named ones, or absent).
  struct Found {
    bool cairo = false;
    bool gdiPlus = false;
    bool direct2D = false;
    Type defaultIs = Default;
  };

  // The name of a type; for 1 the name of what the default really is.
  static wxString Name(int type, const Found& found);
  // The type of a name (exact, case-sensitive); unknown names give 0.
  static int TypeOf(const wxString& name);
  // The types on offer, plain drawing first.
  static std::vector<int> Available(const Found& found);
  // Whether rendering off the GUI thread is safe: only with a default
  // renderer that reports micro version -1 (its drawing into bitmaps is
  // thread-safe).
  static bool CanUseThread(bool hasDefault, int defaultMicroVersion);
};
