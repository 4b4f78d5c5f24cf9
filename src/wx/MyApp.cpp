#include "wx/MyApp.h"

#include <wx/debugrpt.h>
#include <wx/display.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/fs_arc.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/snglinst.h>
#include <wx/splash.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>
#include <wx/xrc/xh_all.h>
#include <wx/xrc/xmlres.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>
#include <utility>

#include "data/Version.h"
#include "dll/DebugLog.h"
#include "dll/Velmora.h"
#include "dll/VelmoraLongOps.h"
#include "wx/CServer.h"
#include "wx/ControlLookup.h"
#include "wx/ProjectManagerDialog.h"
#include "wx/ResourceImages.h"
#include "wx/VelmoraStudio.h"
#include "wx/common/WindowGeometry.h"
#include "wx/shell/CrashStaging.h"
#include "wx/shell/SingleInstanceSocket.h"
#include "wx/shell/StartupOptions.h"

namespace po = boost::program_options;

MyApp::MyApp() {
  // Assertions of the toolkit do not stop the program; its own log speaks
  // from the information level up.
  wxSetAssertHandler(nullptr);
  wxLog::SetLogLevel(wxLOG_Info);
  wxHandleFatalExceptions(true);
}

MyApp::~MyApp() {
  server_.reset();
  instanceChecker_.reset();
}

bool MyApp::OnInit() {
  std::vector<std::wstring> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(argv[i].ToStdWstring());
  return StartUp(arguments);
}

int MyApp::OnRun() {
  // A start that handed its paths over shows nothing: it ends at once, and
  // successfully (a false OnInit would end it with the toolkit's failure).
  if (handedOver_) return 0;
  return wxApp::OnRun();
}

int MyApp::OnExit() {
  velmora::Destruct();
  return 0;
}

namespace {

// The main window while the toolkit still holds it and it is not being
// deleted: after the window closed, the pointer the start-up kept is stale.
VelmoraStudio* MyAppLiveWindow(VelmoraStudio* window) {
  // Only a pointer the toolkit still lists may be used: a deleted window's
  // pointer is compared, never followed.
  for (wxWindow* top : wxTopLevelWindows) {
    if (window != nullptr && top == window) return window->IsBeingDeleted() ? nullptr : window;
  }
  return nullptr;
}

}  // namespace

namespace {

// The staged record's path, fixed before any crash: the signal handler may
// not allocate.
char gMyAppCrashPath[4096] = {};

void MyAppSetCrashPath(const wxString& path) {
  const wxScopedCharBuffer bytes = path.utf8_str();
  if (bytes.length() + 1 > sizeof gMyAppCrashPath) return;
  std::memcpy(gMyAppCrashPath, bytes.data(), bytes.length() + 1);
}

}  // namespace

wxString MyApp::CrashStagingPath() {
  return wxFileName(VelmoraStudioConfig::UserStorePath()).GetPath() + "/crash-staging.txt";
}

namespace {

MyApp::ReportPreview& MyAppReportPreview() {
  static MyApp::ReportPreview preview;
  return preview;
}

}  // namespace

MyApp::ReportPreview MyApp::SetReportPreview(ReportPreview preview) {
  return std::exchange(MyAppReportPreview(), std::move(preview));
}

void MyApp::GenerateReport() {
  const wxString staged = CrashStagingPath();
  if (!wxFileName::FileExists(staged)) return;
  wxString record;
  {
    wxFFile file(staged, "rb");
    if (!file.IsOpened() || !file.ReadAll(&record, wxConvUTF8)) record.clear();
  }
  // Removed before the preview: a report that fails in turn must not come
  // back at every start.
  if (!wxRemoveFile(staged)) VM_LOG(1, L"Crash report: could not remove " << staged.ToStdWstring());
  const std::optional<std::time_t> when = CrashStagingTime(record);
  if (!when) {
    VM_LOG(1, L"Crash report: the staged record does not read");
    return;
  }
  wxDebugReportCompress report;
  if (!report.IsOk()) {
    VM_LOG(1, L"Crash report: no working folder for the report");
    return;
  }
  report.AddText("stack.txt", record.AfterFirst('\n'), "Call stack of the crash");
  // The version file is formatted now, from the crash's own time: the
  // crashed process could not safely format anything.
  const wxString info =
      CrashVersionInfo(*when, velmora::version::GetDescription(), velmora::GetLibraryVersionFull());
  const wxString infoPath = wxFileName(report.GetDirectory(), "info.txt").GetFullPath();
  if (std::FILE* out = std::fopen(infoPath.utf8_str(), "w")) {
    const wxScopedCharBuffer bytes = info.utf8_str();
    std::fwrite(bytes.data(), 1, bytes.length(), out);
    std::fclose(out);
  }
  // Listed also when it could not be written: the report is still offered.
  report.AddFile("info.txt", "Velmora Studio version info");
  const wxString documents = wxStandardPaths::Get().GetDocumentsDir();
  wxFileName::Mkdir(documents, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  report.SetCompressedFileDirectory(documents);
  const ReportPreview& preview = MyAppReportPreview();
  const bool accepted = preview ? preview(report) : wxDebugReportPreviewStd().Show(report);
  if (!accepted) return;
  if (!report.Process()) {
    VM_LOG(0, L"Crash report: could not write " << report.GetCompressedFileName().ToStdWstring());
  }
}

bool MyApp::ProcessIdle() {
  // The application's own idle handling (it deletes the windows destroyed
  // since), then each shown top-level window's pass.
  bool needMore = wxAppConsoleBase::ProcessIdle();
  wxIdleEvent event;
  for (wxWindow* window : wxTopLevelWindows) {
    if (window->IsShown() && !wxPendingDelete.Member(window) && window->SendIdleEvents(event))
      needMore = true;
  }
  wxUpdateUIEvent::ResetUpdateTime();
  return needMore;
}

void MyApp::OnFatalException() {
  if (gMyAppCrashPath[0] == '\0') return;
  const int fd = open(gMyAppCrashPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  WriteCrashStaging(fd, std::time(nullptr));
  close(fd);
}

bool MyApp::OnExceptionInMainLoop() {
  wxString text;
  try {
    throw;
  } catch (const std::exception& e) {
    text = wxString::FromUTF8(e.what());
  } catch (...) {
    text = "Unknown error.";
  }
  if (VelmoraStudio* window = MyAppLiveWindow(mainWindow_)) {
    window->AddStatusMessage(0, "Exception: " + text);
  }
  return true;
}

std::vector<std::pair<wxString, wxString>> MyApp::ForwardToRunningInstance(
    const std::vector<std::pair<wxString, wxString>>& paths) {
  std::vector<std::pair<wxString, wxString>> unsent;
  wxString service;
  try {
    service = SingleInstanceSocketPath();
  } catch (const std::exception& e) {
    VM_LOG(1, L"Single-instance channel: " << e);
    return paths;
  }
  wxClient client;
  for (const auto& [topic, path] : paths) {
    std::unique_ptr<wxConnectionBase> connection(
        client.MakeConnection("localhost", service, topic));
    if (!connection || !connection->Execute(path)) {
      VM_LOG(1, L"Could not hand " << path.ToStdWstring() << L" to the running instance");
      unsent.emplace_back(topic, path);
      continue;
    }
    connection->Disconnect();
    // Said where the user started it: this start opens no window.
    std::cout << "Handed " << topic.utf8_str() << " " << path.utf8_str()
              << " to the running instance." << std::endl;
  }
  return unsent;
}

void MyApp::Report(const wxString& message) {
  wxLogMessage("%s", message);
  VM_LOG(0, message.ToStdWstring());
}

bool MyApp::StartUp(const std::vector<std::wstring>& arguments) {
  mainWindow_ = nullptr;
  handedOver_ = false;
  const bool expertKeys =
      wxGetKeyState(WXK_CONTROL) && wxGetKeyState(WXK_SHIFT) && wxGetKeyState(wxKeyCode('M'));
  const int defaultMode = expertKeys ? kExpertUserMode : kDefaultUserMode;

  const ParsedCommandLine parsed =
      ParseStartupCommandLine(arguments, defaultMode, [](const std::string& error) {
        std::cout << "Command-line parser: " << error << std::endl;
        wxLogMessage("Invalid command-line argument: %s", error);
      });
  const po::variables_map& options = parsed.options;
  // A value no start-up can use (its reason printed by the parser's report)
  // ends the program as help does: the usage and exit code 1, before any
  // window or library work.
  if (options.count("help") || !parsed.malformedError.empty()) {
    std::cout << StartupOptionDescriptions(defaultMode) << "\n" << std::flush;
    std::fflush(stdout);
    std::_Exit(1);
  }

  const int userMode = UserModeFromOptions(options);
  const DiagnosticsSettings diagnostics =
      DiagnosticsFromOptions(options, velmora::debug::GetLevel());
  velmora::debug::SetLevel(diagnostics.level);
  velmora::debug::SetDest(diagnostics.toConsole, diagnostics.toFile, diagnostics.toDebugger);

  {
    const wxString crashPath = CrashStagingPath();
    wxFileName::Mkdir(wxFileName(crashPath).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    MyAppSetCrashPath(crashPath);
  }

  // A server of an earlier start-up in this process gives up its socket
  // before the checker is asked again.
  server_.reset();
  instanceChecker_.reset();
  instanceChecker_ = std::make_shared<wxSingleInstanceChecker>();
  // One name for every start of the program, whatever its file is called.
  const bool anotherRunning = instanceChecker_->Create("velmorastudio-" + wxGetUserId()) &&
                              instanceChecker_->IsAnotherRunning();
  std::vector<std::pair<wxString, wxString>> paths;
  if (options.count("file")) paths.emplace_back("file", options["file"].as<std::wstring>());
  if (options.count("fwu")) paths.emplace_back("fwu", options["fwu"].as<std::wstring>());
  if (!paths.empty() && anotherRunning) {
    paths = ForwardToRunningInstance(paths);
    // All handed over: the running instance shows them, and this start has
    // done its work (OnRun ends it with 0). A path that could not be sent is
    // opened here rather than lost.
    if (paths.empty()) {
      handedOver_ = true;
      return true;
    }
  }

  if (!RegisterLayoutHandlers()) return false;

  const wxString dir = GetResourceDirectory();
  if (!wxFileName::FileExists(dir + "velmora.xrs") && !wxFileName::DirExists(dir + "images")) {
    Report(wxString::Format("%s is not found in the executable directory!", "velmora.xrs"));
    return false;
  }
  if (!LoadLayouts(userMode)) return false;

  double scale = 1.0;
  for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
    const wxDisplay display(i);
    if (display.IsPrimary()) scale = display.GetScaleFactor();
  }

  wxSplashScreen* splash = nullptr;
  if (!options.count("nosplash")) {
    const wxBitmap image = VelmoraStudio::GetBitmap("Velmora_splash", SplashSize(scale));
    if (image.IsOk()) {
      splash = new wxSplashScreen(image, wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_NO_TIMEOUT, 0,
                                  nullptr, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxBORDER_NONE | wxFRAME_NO_TASKBAR);
      wxYield();
    }
  }
  const auto endSplash = [&splash] {
    if (splash) splash->Destroy();
    splash = nullptr;
  };

  auto* window = new VelmoraStudio(options.count("reset") > 0);
  if (!window->IsConstructed()) {
    // The layout lacks a control the window cannot do without: end as for a
    // missing layout, without a window.
    Report(MissingControlText("VelmoraStudio", "Constructor"));
    window->Destroy();
    endSplash();
    return false;
  }
  mainWindow_ = window;
  SetTopWindow(window);
  wxYield();

  // Only the instance holding the checker serves: starting a server removes
  // a socket left at its path, which would cut off the running instance.
  if (!anotherRunning) {
    try {
      auto server = std::make_shared<CServer>(window);
      if (server->Create(SingleInstanceSocketPath())) {
        server_ = std::move(server);
      } else {
        VM_LOG(1, L"Single-instance server could not start");
      }
    } catch (const std::exception& e) {
      VM_LOG(1, L"Single-instance server: " << e);
    }
  }

  window->Initialize(options);
  window->ShowMainWindow();
  window->UpdateTitle();
  // A crash of an earlier run left its record: its report is offered now,
  // over the shown main window.
  GenerateReport();

  // Without a path to open, the project manager is shown here when the
  // settings ask for it and it exists.
  if (!options.count("file") && !options.count("fwu") &&
      window->GetSettings().showProjectManagerOnStartup) {
    window->CallAfter([window] {
      if (auto& manager = window->GetProjectManagerDialog()) manager->ShowManager();
    });
  }
  for (const auto& [topic, path] : paths) {
    if (topic == "file") {
      window->OpenLogFile(path);
    } else {
      window->OpenFirmwareFile(path);
    }
  }

  endSplash();
  return true;
}

void MyApp::RegisterImageAndArchiveHandlers() {
  static bool archivesReadable = false;
  if (!archivesReadable) {
    wxFileSystem::AddHandler(new wxArchiveFSHandler);
    archivesReadable = true;
  }
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
}

bool MyApp::RegisterLayoutHandlers() {
  RegisterImageAndArchiveHandlers();
  // A fresh loader each start-up: only these handlers and only the layouts
  // loaded below.
  delete wxXmlResource::Set(new wxXmlResource(wxXRC_USE_LOCALE | wxXRC_USE_ENVVARS));
  wxXmlResource* xrc = wxXmlResource::Get();
  xrc->AddHandler(new wxDialogXmlHandler);
  xrc->AddHandler(new wxPanelXmlHandler);
  xrc->AddHandler(new wxSizerXmlHandler);
  xrc->AddHandler(new wxFrameXmlHandler);
  xrc->AddHandler(new wxScrolledWindowXmlHandler);
  xrc->AddHandler(new wxBitmapButtonXmlHandler);
  xrc->AddHandler(new wxButtonXmlHandler);
  xrc->AddHandler(new wxCheckBoxXmlHandler);
  xrc->AddHandler(new wxChoiceXmlHandler);
  xrc->AddHandler(new wxCollapsiblePaneXmlHandler);
  xrc->AddHandler(new wxColourPickerCtrlXmlHandler);
  xrc->AddHandler(new wxComboBoxXmlHandler);
  xrc->AddHandler(new wxCommandLinkButtonXmlHandler);
  xrc->AddHandler(new wxGaugeXmlHandler);
  xrc->AddHandler(new wxHyperlinkCtrlXmlHandler);
  xrc->AddHandler(new wxListBoxXmlHandler);
  xrc->AddHandler(new wxListCtrlXmlHandler);
  xrc->AddHandler(new wxMenuXmlHandler);
  xrc->AddHandler(new wxMenuBarXmlHandler);
  xrc->AddHandler(new wxNotebookXmlHandler);
  xrc->AddHandler(new wxRadioBoxXmlHandler);
  xrc->AddHandler(new wxRadioButtonXmlHandler);
  xrc->AddHandler(new wxSimplebookXmlHandler);
  xrc->AddHandler(new wxSliderXmlHandler);
  xrc->AddHandler(new wxSpinCtrlXmlHandler);
  xrc->AddHandler(new wxSplitterWindowXmlHandler);
  xrc->AddHandler(new wxStaticBitmapXmlHandler);
  xrc->AddHandler(new wxStaticLineXmlHandler);
  xrc->AddHandler(new wxStaticTextXmlHandler);
  xrc->AddHandler(new wxTextCtrlXmlHandler);
  xrc->AddHandler(new wxTreeCtrlXmlHandler);
  return true;
}

bool MyApp::LoadLayouts(int userMode) {
  const wxString dir = GetResourceDirectory();
  const bool expert = userMode > 1;
  std::vector<wxString> layouts{"VelmoraStudio.xrc",
                                expert ? "ConfigExpert.xrc" : "ConfigNovice.xrc"};
  if (expert) layouts.push_back("VelmoraStudioExpert.xrc");
  wxLog::EnableLogging(false);
  for (const wxString& layout : layouts) {
    if (wxXmlResource::Get()->Load(dir + "velmora.xrs#zip:/" + layout)) continue;
    if (wxFileName::FileExists(dir + layout) && wxXmlResource::Get()->Load(dir + layout)) continue;
    wxLog::EnableLogging(true);
    Report(wxString::Format("%s not found in %s!", layout, "velmora.xrs"));
    return false;
  }
  wxLog::EnableLogging(true);
  wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
  wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
  return true;
}
