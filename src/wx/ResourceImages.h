// The program's resources: the folder that holds them, and its images from
// the resource archive (or the "images" folder), decoded once per name and
// size and kept for the run. The main window offers the images as its static
// members. GUI thread only (so the cache is not locked).
#pragma once

#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/string.h>

#include <map>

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

// The folder holding "velmora.xrs", the "images" folder and the layouts,
// ending with "/": "resource/" under the working directory when it exists,
// else the program's folder or the toolkit's resources folder when it holds
// "velmora.xrs", else empty (searched again at the next call). A found folder
// stays for the run.
wxString GetResourceDirectory();

// Decoded resource images keyed on name, width and height (a name asked for
// at one width but two heights must not share an entry): empty at start,
// emptied at program end.
std::map<wxString, wxBitmap>& BitmapCache();
