// The dialogs' info bar: put in a placeholder's place, with its "Hide"
// button and message rules.
#pragma once

#include <wx/string.h>

#include <functional>

class wxInfoBarGeneric;
class wxWindow;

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
