// The rules of exporting one plot to a file: the file name proposed from the
// plot's y title and the format the chosen path asks for. Window-free.
#pragma once

#include <wx/string.h>

class PlotExportPath {
public:
  // The save dialog's choices.
  static constexpr const char* kWildcard =
      "SVG Image (*.svg)|*.svg;*.SVG|PNG Image (*.png)|*.png;*.PNG";
  // The width the SVG document declares, in centimetres.
  static constexpr double kSvgWidthCm = 25.0;

  // The y title with every character a file name may not hold (and every
  // path separator) replaced by "_".
  static wxString ProposedName(const wxString& yTitle);
  // The path's extension in lower case ("" without one).
  static wxString Extension(const wxString& path);
  // Whether the path is written as SVG (its extension is "svg" in any case);
  // every other path is written as an image of its extension's type.
  static bool IsSvg(const wxString& path);
  // The resolution, in dots per inch, at which a document of this many
  // pixels across declares kSvgWidthCm.
  static double SvgResolution(int widthPixels);
};
