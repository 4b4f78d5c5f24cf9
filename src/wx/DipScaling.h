// Device-independent pixels to a window's pixels and back, for the main
// window and the dialogs; -1 stays -1, and without a window the value is
// returned as it is.
#pragma once

#include <wx/gdicmn.h>

class wxWindow;

wxSize ScaleSizeFromDIP(const wxWindow* window, const wxSize& size);
wxSize ScaleSizeToDIP(const wxWindow* window, const wxSize& size);
int ScaleFromDIP(const wxWindow* window, int length);
int ScaleToDIP(const wxWindow* window, int length);
