// The main window as each dialog's frame. A dialog keeps a constructor that
// takes the main window (the dialog registry and the tests make it so) and
// only turns it into the dialog's frame here: this header names the window by
// a forward declaration, so including it pulls in neither the window nor any
// other dialog.
//
// One section per frame, in the order of VelmoraStudioFrames.cpp.
#pragma once

#include <memory>

class AboutFrame;
class ConvertFrame;
class DownloadFrame;
class ExportSettingsFrame;
class FillLossFrame;
class PreferencesFrame;
class ReplayFrame;
class VelmoraStudio;
class wxWindow;

// The window as a parent, for dialogs that need no more of it.
wxWindow* AsParent(VelmoraStudio* window);

// Conversion and its settings dialogs.
std::unique_ptr<ExportSettingsFrame> MainWindowExportSettingsFrame(VelmoraStudio* window);
std::unique_ptr<ConvertFrame> MainWindowConvertFrame(VelmoraStudio* window);

// Flash downloads.
std::unique_ptr<DownloadFrame> MainWindowDownloadFrame(VelmoraStudio* window);

// Lost-sample filling.
std::unique_ptr<FillLossFrame> MainWindowFillLossFrame(VelmoraStudio* window);

// Replay.
std::unique_ptr<ReplayFrame> MainWindowReplayFrame(VelmoraStudio* window);

// About.
std::unique_ptr<AboutFrame> MainWindowAboutFrame(VelmoraStudio* window);

// Preferences.
std::unique_ptr<PreferencesFrame> MainWindowPreferencesFrame(VelmoraStudio* window);

// Projects.
