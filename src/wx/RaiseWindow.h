// Brings a dialog or the main window to the user's attention.
#pragma once

class wxTopLevelWindow;

// Restores a minimised window, shows it, brings it to the foreground and
// gives it the keyboard focus; nothing for null.
void RaiseWindow(wxTopLevelWindow* window);
