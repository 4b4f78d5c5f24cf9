// The GUI program's application: start-up from the command line to the shown
// main window, and the library's shutdown at exit.
#pragma once

#include <wx/app.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CServer;
class VelmoraStudio;
class wxDebugReport;
class wxSingleInstanceChecker;

class MyApp : public wxApp {
public:
  MyApp();
  ~MyApp() override;

  bool OnInit() override;
  // The event loop, unless the start handed its paths to the running
  // instance: then nothing runs and the exit code is 0.
  int OnRun() override;
  int OnExit() override;
  // An error escaped an event handler: it becomes an error row of the
  // status list (none before the main window exists) and the event loop
  // goes on. Call only while an error is being handled.
  bool OnExceptionInMainLoop() override;
  // Runs in the signal handler of a crash: leaves only the staged record
  // (time and stack) for the next start; no close handler, no settings
  // saved from damaged state.
  void OnFatalException() override;
  // Where a crash leaves its staged record: beside the user's settings.
  static wxString CrashStagingPath();
  // Shows the report of a staged crash, if any, and removes the record: the
  // compressed report (the stack file and "info.txt") goes to the user's
  // documents folder when the preview is accepted, nowhere when cancelled.
  void GenerateReport();
  // The report preview: the toolkit's standard one by default; tests install
  // one that answers (true accepts). Returns the previous one.
  using ReportPreview = std::function<bool(wxDebugReport& report)>;
  static ReportPreview SetReportPreview(ReportPreview preview);

  // The start-up sequence with the given arguments (without the program
  // name): true leaves the main window shown (or, with HandedOver, nothing
  // to run), false ends without a window.
  bool StartUp(const std::vector<std::wstring>& arguments);

  // The archive file system ("#zip:" paths) and the PNG decoder, once.
  static void RegisterImageAndArchiveHandlers();

  // The main window, or null before it exists or after start-up failed.
  VelmoraStudio* GetMainWindow() const { return mainWindow_; }
  // The last start-up handed every path to a running instance and made no
  // window.
  bool HandedOver() const { return handedOver_; }

private:
  bool RegisterLayoutHandlers();
  bool LoadLayouts(int userMode);
  void Report(const wxString& message);
  // Hands each (topic, path) to the running instance; returns those that
  // could not be sent.
  static std::vector<std::pair<wxString, wxString>> ForwardToRunningInstance(
      const std::vector<std::pair<wxString, wxString>>& paths);

  VelmoraStudio* mainWindow_ = nullptr;  // owned by the toolkit
  bool handedOver_ = false;
  std::shared_ptr<wxSingleInstanceChecker> instanceChecker_;
  std::shared_ptr<CServer> server_;
};

wxDECLARE_APP(MyApp);
