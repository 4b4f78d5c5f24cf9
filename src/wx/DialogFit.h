// Fitting the dialogs to a screen: the largest size a dialog opens at, kept
// on its screen, fitted at the first show, and book pages that scroll what
// the screen cannot show.
#pragma once

#include <wx/string.h>

#include <functional>

class wxScrolledWindow;
class wxSize;
class wxWindow;

// The largest size a dialog opens at: the work area of the screen it is on,
// and never more than the smallest screen the program is made for (1280 x 800)
// leaves once a title bar and a panel took their room.
wxSize LargestOpeningSize(const wxWindow* dialog);
// Moves the dialog onto the work area of its screen where part of it is off.
void KeepOnScreen(wxWindow* dialog);
// A window placed at its stored place and size: centred on the first screen
// when that place is on none, and given exactly the work area of its screen
// when wider or taller than it.
void FitToScreen(wxWindow* window);
// Fits the dialog to its best size, shrunk to LargestOpeningSize (and, when
// shown, moved onto the screen): a dialog
// taller than that scrolls the part its layout puts in a scrolled window.
void FitWithinScreen(wxWindow* dialog);
// A page of a book that scrolls: a scrolled window (named as the page)
// holding the page loaded from the layout object `name`, or null
// when the layout lacks it. The page fills the window's width and height.
wxScrolledWindow* LoadScrolledPage(wxWindow* book, const wxString& name);
// Lays a book page out again, and the page inside it when it scrolls; a
// scrolling page grown wider than shown widens its dialog, within the
// screen.
void LayoutPage(wxWindow* page);

// At the dialog's first show, posts one step onto the GUI thread: fit within
// the screen (FitWithinScreen), make that the minimum size, then `then`.
void BindFirstShowFit(wxWindow* dialog, std::function<void()> then);
