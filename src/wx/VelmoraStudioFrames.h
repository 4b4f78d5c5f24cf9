// The main window as each dialog's frame. A dialog keeps a constructor that
// takes the main window (the dialog registry and the tests make it so) and
// only turns it into the dialog's frame here: this header names the window by
// a forward declaration, so including it pulls in neither the window nor any
// other dialog.
//
// One section per frame, in the order of VelmoraStudioFrames.cpp.
#pragma once

#include <memory>

class ConnectionFrame;
class DialogFrame;
class ExportSettingsFrame;
class NodeConfirmFrame;
class NodeDialogFrame;
class SchedulerFrame;
class VelmoraStudio;
class WatcherFrame;
class wxWindow;

// The window as a parent, for dialogs that need no more of it.
wxWindow* AsParent(VelmoraStudio* window);

// Dialogs that use no more of the window than a base: the TCP forwarding
// (DialogFrame), the service and upload dialogs (NodeDialogFrame).
std::unique_ptr<DialogFrame> MainWindowDialogFrame(VelmoraStudio* window);
std::unique_ptr<NodeDialogFrame> MainWindowNodeDialogFrame(VelmoraStudio* window);

// Connections: the connection manager and the watcher of serial ports.
std::unique_ptr<ConnectionFrame> MainWindowConnectionFrame(VelmoraStudio* window);
std::unique_ptr<WatcherFrame> MainWindowWatcherFrame(VelmoraStudio* window);

// The scheduler.
std::unique_ptr<SchedulerFrame> MainWindowSchedulerFrame(VelmoraStudio* window);

// The node confirmation.
std::unique_ptr<NodeConfirmFrame> MainWindowNodeConfirmFrame(VelmoraStudio* window);

// Conversion and its settings dialogs.
std::unique_ptr<ExportSettingsFrame> MainWindowExportSettingsFrame(VelmoraStudio* window);

// Flash downloads.

// Lost-sample filling.

// Replay.

// About.

// Preferences.

// Projects.
