// The program's images from the resource archive (or the "images" folder),
// decoded once per name and size and kept for the run. The main window offers
// these as its static members.
#pragma once

#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/string.h>

class wxImageList;

class ResourceImages {
public:
  // The image at the size (-1 x -1: its own size), scaled when it differs;
  // an invalid bitmap when it cannot be read. Never throws.
  static wxBitmap GetBitmap(const wxString& name, wxSize size);
  // The image at 1, 1.25, 1.5, 1.75 and 2 times the size, optionally greyed.
  static wxBitmapBundle GetBitmapBundle(const wxString& name, wxSize size, bool disabled);
  // A bitmap of the size whose every pixel is transparent; none (not Ok)
  // for a size of no area.
  static wxBitmap CreateTransparentBitmap(wxSize size);
  // Replaces an image list's entry with the image, optionally greyed.
  static void ReplaceImageListBitmap(wxImageList* list, const wxString& name, wxSize size,
                                     int index, bool disabled);
  // Forgets every decoded image (the resources changed under a running test).
  static void Forget();

private:
  static wxBitmap Greyed(const wxBitmap& bitmap);
};
