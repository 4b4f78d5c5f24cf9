// What the GUI tests share: a resource folder made for each test, the
// program's start-up run in process, the toolkit's log and the diagnostics
// log captured, modal questions answered by a script, screenshots.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <wx/colour.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/string.h>
#include <wx/window.h>

#include "wx/common/XrcControl.h"

class MyApp;
class VelmoraStudio;

namespace velmora::gui_shell_fixture {

// The folder the test program started in: each test goes back to it.
std::string& StartFolder();
// Where the tests' screenshots go: a folder of the build tree, never the
// folder the program was started in (a run from the source tree left its
// pictures there).
std::string& ScreenshotFolder();

// The backgrounds the dialogs mark a field with: red an error, orange a
// warning.
inline const wxColour kRed{255, 0, 0};
inline const wxColour kOrange{255, 128, 0};
// Whether the field carries neither mark.
inline bool Unmarked(const wxWindow* field) {
  const wxColour colour = field->GetBackgroundColour();
  return colour != kRed && colour != kOrange;
}

// The drawn images and layouts of the build, by file name.
std::map<wxString, std::string> StagedResources();
// The node models the build drew (the 3D view reads them as plain files of
// the resource folder), by file name.
std::map<wxString, std::string> BuiltModels();
// The drawn images and layouts with one layout's text changed.
std::map<wxString, std::string> WithReplacedText(std::map<wxString, std::string> files,
                                                 const wxString& file, const std::string& from,
                                                 const std::string& to);
// The files with the shipped map page and Leaflet added, as the archive holds
// them, the page's policy without the tile servers: a test reaches no
// address outside this machine, and the world map draws its tracks on an
// empty map, as it does offline.
std::map<wxString, std::string> WithOfflineMapPage(std::map<wxString, std::string> files);

// What a window shows in its client area, children and all. (Read through
// the window: a screen context's copy of it lags behind.)
wxImage ClientImage(wxWindow& window);
// Saves what the window shows now (ClientImage) in the screenshot folder as
// "screenshot-" and the name; a file that cannot be written fails the test.
void SaveScreenshot(wxWindow& window, const std::string& name);

// Raises the window, asks it to paint all of itself and runs the toolkit's
// loop until `watched` (the window or a child) painted; false when no paint
// came in ten seconds. GTK paints on its frame clock, after it placed and
// sized what changed, and draws a window's native controls right after the
// window's own paint; the test program turns the toolkit's animations off,
// so what they draw is their final look: a changed size, check mark or
// enabled state, or a control just made, is on the screen once this returns
// true.
bool Repainted(wxWindow* window, wxWindow* watched);
// Repainted, then saves what the window shows in the screenshot folder as
// "screenshot-" and the name.
void ShootWindow(wxWindow* window, wxWindow* watched, const std::string& name);

// Runs the toolkit's loop until `done` holds: what is queued runs, then the
// loop waits for the next event (a call that a library thread posts wakes
// it; so does a paint the frame clock brings). False when `limit` passed
// first (a watchdog, not a pace).
bool RunUntil(const std::function<bool()>& done,
              std::chrono::milliseconds limit = std::chrono::seconds(20));

// Presses the button of the window's layout row as the user would (a test
// failure when the window has none); what the press queues has not run yet.
void PressButton(wxWindow* window, const XrcControl& control);

// Keeps the main window's status lines, as "level text", while it lives;
// then the observer before it is back.
class StatusLines {
public:
  explicit StatusLines(std::vector<std::string>& into);
  ~StatusLines();
  StatusLines(const StatusLines&) = delete;
  StatusLines& operator=(const StatusLines&) = delete;

private:
  std::function<void(int, const wxString&)> previous_;
};

// Messages the toolkit's log received.
class CapturedToolkitLog : public wxLog {
public:
  std::vector<wxString> Messages() const;

protected:
  void DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo& info) override;

private:
  mutable std::mutex mutex_;
  std::vector<wxString> messages_;
};

class GuiShell : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Makes ./resource in a fresh working folder: the archive "velmora.xrs"
  // with the files (none: no archive), and the folder "images" with the
  // files of imagesFolder (none: no folder).
  void MakeResources(const std::map<wxString, std::string>* archive,
                     const std::map<wxString, std::string>* imagesFolder,
                     const std::map<wxString, std::string>* plainFiles = nullptr);

  // Runs the program's start-up and lets queued calls run.
  bool Start(const std::vector<std::wstring>& arguments);
  // Starts the program in this user mode (0 default, 2 expert) on the
  // staged resources, which a test's first start makes: a later start finds
  // the folder as the program left it.
  bool StartStagedIn(int mode);
  // Starts the program in expert mode on `staged` with the control `name` of
  // the expert layout renamed away, as a layout that lacks it (in the
  // working folder of the fixture's last SetUp).
  bool StartExpertWithout(const std::map<wxString, std::string>& staged, const std::string& name);
  // The lines gathered since the last take, queued calls run first.
  static std::vector<std::string> TakeAfterQueuedCalls(std::vector<std::string>& lines);
  VelmoraStudio* Window() const;
  // Closes the main window as the user would and lets the toolkit delete it.
  void CloseWindow();
  void Screenshot(const std::string& name);
  static void RunQueuedCalls();
  // Runs queued calls, and those they queue, for at most ten rounds (a call
  // that queues itself again does not hold the test).
  static void Settle();

  // Lines the diagnostics log wrote while the test ran.
  std::vector<std::string> DiagnosticsLines() const;
  std::vector<wxString> ToolkitMessages() const { return toolkitLog_->Messages(); }
  std::vector<wxString> Prompts() const { return prompts_; }

private:
  MyApp& App() const;

  std::string workFolder_;
  bool stagedMade_ = false;
  CapturedToolkitLog* toolkitLog_ = nullptr;
  wxLog* previousLog_ = nullptr;
  mutable std::mutex diagnosticsMutex_;
  std::vector<std::string> diagnostics_;
  std::vector<wxString> prompts_;
};

}  // namespace velmora::gui_shell_fixture
