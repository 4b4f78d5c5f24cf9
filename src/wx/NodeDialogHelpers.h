// What the node dialogs share around their layouts: looking controls up with
// one report of what is missing, the info bar in a placeholder's place, and
// the fit to the best size posted at the first show, kept within the screen.
#pragma once

#include <wx/string.h>

#include <functional>

#include "wx/LayoutLookup.h"
#include "wx/XrcControl.h"

class wxInfoBarGeneric;
class wxScrolledWindow;
class wxSize;
class wxWindow;

// Posts a status line (level, text); the dialogs pass the main window's.
using StatusPost = std::function<void(int level, const wxString& text)>;

// Looks controls of one dialog up by their layout table rows. Complete()
// tells whether every one asked for since the last Complete() was found;
// when one was not, it posts "<prefix>: <operation> resource unavailable" at
// level 4 (missing layout control).
class NodeDialogLookup {
public:
  NodeDialogLookup(const wxWindow* dialog, wxString prefix, StatusPost post);

  template <class T>
  T* Find(const XrcControl& control) {
    T* found = FindLayoutControl<T>(dialog_, control);
    missing_ = missing_ || !found;
    return found;
  }
  bool Complete(const wxString& operation);

private:
  const wxWindow* dialog_;
  wxString prefix_;
  StatusPost post_;
  bool missing_ = false;
};

// Puts a generic info bar in the place of one of the two placeholders (the
// top one when onTop) in the dialog's top-level sizer: no show or hide
// effect, one button "Hide" (wxID_CLOSE) that runs onHide, or dismisses the
// bar without one. Null when the placeholder is missing or not a direct item
// of that sizer.
wxInfoBarGeneric* CreateInfoBar(wxWindow* dialog, wxWindow* topPlaceholder,
                                wxWindow* bottomPlaceholder, bool onTop,
                                std::function<void()> onHide = {});
// Shows a message (flags: wxICON_ERROR, wxICON_WARNING, wxICON_INFORMATION)
// after one trailing line break is cut; an empty message shows nothing. The
// dialog is fitted to its best size after it.
void ShowInfoMessage(wxInfoBarGeneric* bar, wxWindow* dialog, const wxString& message, int flags);

// The largest size a dialog opens at: the work area of the screen it is on,
// and never more than the smallest screen the program is made for (1280 x 800)
// leaves once a title bar and a panel took their room.
wxSize LargestOpeningSize(const wxWindow* dialog);
// Moves the dialog onto the work area of its screen where part of it is off.
void KeepOnScreen(wxWindow* dialog);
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
