// Helpers the main window and the dialogs share around controls: a file
// dialog's filter from a path, a choice control's existing-file rule, pixel
// scaling for the window's display, and where the resources are.
#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

class wxChoice;
class wxFileDialog;
class wxWindow;

// Selects the filter of the dialog's wildcard that suits the path (filter 0
// for an empty path); no matching filter leaves the selection alone.
void SetFilterIndexFromPath(wxFileDialog* dialog, const wxString& path);

// The existing-file rule a choice shows (2, auto-number, without a control or
// for an unknown text); SetExistBehaviour selects the entry of a rule.
int GetExistBehaviour(const wxChoice* choice);
void SetExistBehaviour(wxChoice* choice, int value);

// Device-independent pixels to the window's pixels and back; -1 stays -1, and
// without a window the value is returned as it is.
wxSize ScaleSizeFromDIP(const wxWindow* window, const wxSize& size);
wxSize ScaleSizeToDIP(const wxWindow* window, const wxSize& size);
int ScaleFromDIP(const wxWindow* window, int length);
int ScaleToDIP(const wxWindow* window, int length);

// The folder holding "velmora.xrs", the "images" folder and the layouts,
// ending with "/": "resource/" under the working directory when it exists,
// else the program's folder or the toolkit's resources folder when it holds
// "velmora.xrs", else empty (searched again at the next call). A found folder
// stays for the run.
wxString GetResourceDirectory();
