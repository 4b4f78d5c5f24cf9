// The GUI's process-wide registries: empty at start, emptied at program end,
// touched on the GUI thread only (so none is locked).
#pragma once

#include <wx/bitmap.h>
#include <wx/string.h>

#include <map>
#include <vector>

class mpWindow;

// The live plot windows: a plot window adds itself when constructed and
// removes itself when destroyed; the whole-program plot operations walk it.
std::vector<mpWindow*>& PlotWindows();

// Decoded resource images keyed on name, width and height: a name asked for
// at one width but two heights must not share an entry.
std::map<wxString, wxBitmap>& BitmapCache();
