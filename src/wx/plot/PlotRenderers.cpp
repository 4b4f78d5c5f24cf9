/*
 * Translates between renderer type numbers and their names, lists the types on offer and decides
 * on threaded drawing, each from its arguments alone.
 */
#include "wx/plot/PlotRenderers.h"

wxString PlotRenderers::Name(int type, const Found& found) {
  switch (type) {
    case Default:
      switch (found.defaultIs) {
        case Cairo: return "Cairo";
        case GdiPlus: return "GDI+";
        case Direct2D: return "Direct2D";
        default: return "Default";
      }
    case GdiPlus: return "GDI+";
    case Direct2D: return "Direct2D";
    case Cairo: return "Cairo";
    default: return "Disabled";
  }
}

int PlotRenderers::TypeOf(const wxString& name) {
  if (name == "Cairo") return Cairo;
  if (name == "GDI+") return GdiPlus;
  if (name == "Direct2D") return Direct2D;
  if (name == "Core Graphics" || name == "Default") return Default;
  return Disabled;
}

std::vector<int> PlotRenderers::Available(const Found& found) {
  std::vector<int> types{Disabled};
  if (found.cairo) types.push_back(Cairo);
  if (found.gdiPlus) types.push_back(GdiPlus);
  if (found.direct2D) types.push_back(Direct2D);
  // Name gives Default the name of the renderer behind it, so with defaultIs at Cairo an entry for
  // type 1 would read "Cairo" just like the one for type 4. It is added only when its name stays
  // "Default".
  if (found.defaultIs != Cairo && found.defaultIs != GdiPlus && found.defaultIs != Direct2D)
    types.push_back(Default);
  return types;
}

bool PlotRenderers::CanUseThread(bool hasDefault, int defaultMicroVersion) {
  return hasDefault && defaultMicroVersion == -1;
}
