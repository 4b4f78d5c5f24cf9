// The main window as each dialog's frame. A dialog keeps a constructor that
// takes the main window (the dialog registry and the tests make it so) and
// only turns it into the dialog's frame here: this header names the window by
// a forward declaration, so including it pulls in neither the window nor any
// other dialog.
//
// One section per frame, in the order of VelmoraStudioFrames.cpp.
#pragma once

#include <memory>

class ExportSettingsFrame;
class ReplayFrame;
class VelmoraStudio;
class wxWindow;

// The window as a parent, for dialogs that need no more of it.
wxWindow* AsParent(VelmoraStudio* window);

// Conversion and its settings dialogs.
std::unique_ptr<ExportSettingsFrame> MainWindowExportSettingsFrame(VelmoraStudio* window);

// Flash downloads.

// Lost-sample filling.

// Replay.
std::unique_ptr<ReplayFrame> MainWindowReplayFrame(VelmoraStudio* window);

// About.

// Preferences.

// Projects.
