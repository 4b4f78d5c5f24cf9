/*
 * Proposes a file name from a plot's y title, tells the format from a path's extension and
 * computes the SVG resolution.
 */
#include "wx/plot/PlotExportPath.h"

#include <wx/filename.h>

wxString PlotExportPath::ProposedName(const wxString& yTitle) {
  const wxString forbidden = wxFileName::GetForbiddenChars() + wxFileName::GetPathSeparators();
  wxString name;
  for (const wxUniChar c : yTitle) name += forbidden.Find(c) != wxNOT_FOUND ? wxUniChar('_') : c;
  return name;
}

wxString PlotExportPath::Extension(const wxString& path) {
  return wxFileName(path).GetExt().Lower();
}

bool PlotExportPath::IsSvg(const wxString& path) { return Extension(path) == "svg"; }

// For 1000 pixels: 1000 * 2.54 / 25 = 101.6 dots per inch.
double PlotExportPath::SvgResolution(int widthPixels) { return widthPixels * 2.54 / kSvgWidthCm; }
