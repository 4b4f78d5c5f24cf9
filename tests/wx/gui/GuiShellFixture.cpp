#include "wx/gui/GuiShellFixture.h"

#include <unistd.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dir.h>
#include <wx/evtloop.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <atomic>
#include <memory>
#include <optional>
#include <utility>

#include "dll/DebugLog.h"
#include "dll/FirmwareUpdate.h"
#include "wx/LayoutLookup.h"
#include "wx/MyApp.h"
#include "wx/Prompter.h"
#include "wx/ResourceImages.h"
#include "wx/UserManual.h"
#include "wx/VelmoraStudio.h"
#include "wx/VelmoraStudioConfig.h"

namespace velmora::gui_shell_fixture {

std::string& StartFolder() {
  static std::string folder;
  return folder;
}

std::string& ScreenshotFolder() {
  static std::string folder = VELMORA_SCREENSHOT_DIR;
  return folder;
}

namespace {

// A file of the build's resource stage, by its path there.
std::string ReadStaged(const wxString& name) {
  wxFFile file(wxString(VELMORA_RESOURCE_STAGE_DIR) + "/" + name, "rb");
  std::string bytes(static_cast<size_t>(file.Length()), '\0');
  file.Read(bytes.data(), bytes.size());
  return bytes;
}

}  // namespace

std::map<wxString, std::string> StagedResources() {
  std::map<wxString, std::string> files;
  wxDir dir(VELMORA_RESOURCE_STAGE_DIR);
  wxString name;
  for (bool more = dir.GetFirst(&name, "", wxDIR_FILES); more; more = dir.GetNext(&name))
    files[name] = ReadStaged(name);
  return files;
}

std::map<wxString, std::string> BuiltModels() {
  std::map<wxString, std::string> files;
  for (const wxString name : {"TarsynMini.obj", "Tarsyn-V.obj"})
    files[name] = ReadStaged("models/" + name);
  return files;
}

std::map<wxString, std::string> WithReplacedText(std::map<wxString, std::string> files,
                                                 const wxString& file, const std::string& from,
                                                 const std::string& to) {
  std::string& text = files.at(file);
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return files;
}

std::map<wxString, std::string> WithOfflineMapPage(std::map<wxString, std::string> files) {
  for (const wxString name : {"mapview.html", "mapview.js", "mapview.css", "leaflet.js",
                              "leaflet.css", "images/marker-icon.png"})
    files["leaflet/" + name] = ReadStaged("leaflet/" + name);
  return WithReplacedText(std::move(files), "leaflet/mapview.html",
                          "img-src 'self' wxfs: https: data:;", "img-src 'self' wxfs: data:;");
}

wxImage ClientImage(wxWindow& window) {
  window.Update();
  const wxSize size = window.GetClientSize();
  wxBitmap shot(size);
  {
    wxClientDC screen(&window);
    wxMemoryDC memory(shot);
    memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
  }
  return shot.ConvertToImage();
}

void SaveScreenshot(wxWindow& window, const std::string& name) {
  const wxString path = ScreenshotFolder() + "/screenshot-" + name + ".png";
  EXPECT_TRUE(ClientImage(window).SaveFile(path, wxBITMAP_TYPE_PNG)) << path;
}

namespace {

struct PaintCount {
  void OnPaint(wxPaintEvent& event) {
    ++paints;
    event.Skip();
  }
  int paints = 0;
};

}  // namespace

bool Repainted(wxWindow* window, wxWindow* watched) {
  PaintCount count;
  watched->Bind(wxEVT_PAINT, &PaintCount::OnPaint, &count);
  window->Raise();
  // No Update: it paints at once, before the toolkit placed and sized what
  // changed; the frame clock's paint comes after.
  window->Refresh();
  const bool painted = RunUntil([&] { return count.paints > 0; }, std::chrono::seconds(10));
  watched->Unbind(wxEVT_PAINT, &PaintCount::OnPaint, &count);
  return painted;
}

void ShootWindow(wxWindow* window, wxWindow* watched, const std::string& name) {
  EXPECT_TRUE(Repainted(window, watched)) << name;
  SaveScreenshot(*window, name);
}

std::vector<wxString> CapturedToolkitLog::Messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

void CapturedToolkitLog::DoLogRecord(wxLogLevel, const wxString& text, const wxLogRecordInfo&) {
  std::lock_guard lock(mutex_);
  messages_.push_back(text);
}

namespace {

void WriteFixtureFiles(const wxString& folder, const std::map<wxString, std::string>& files) {
  wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  for (const auto& [name, bytes] : files) {
    wxFFile file(folder + "/" + name, "wb");
    file.Write(bytes.data(), bytes.size());
  }
}

}  // namespace

void GuiShell::SetUp() {
  static std::atomic<int> count{0};
  wxString home;
  wxGetEnv("HOME", &home);
  workFolder_ = (home + wxString::Format("/work-%d", count++)).ToStdString();
  ASSERT_TRUE(wxFileName::Mkdir(workFolder_, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
  ASSERT_EQ(chdir(workFolder_.c_str()), 0);
  // Each test starts from an empty settings store; a test that restarts the
  // program keeps what the first start saved.
  if (wxFileExists(VelmoraStudioConfig::UserStorePath())) {
    ASSERT_TRUE(wxRemoveFile(VelmoraStudioConfig::UserStorePath()));
  }
  ResourceImages::Forget();
  // No test starts a browser: the manual's address goes nowhere unless a
  // test records it.
  UserManual::SetOpener([](const wxString&) { return true; });
  MyApp::RegisterImageAndArchiveHandlers();

  toolkitLog_ = new CapturedToolkitLog;
  previousLog_ = wxLog::SetActiveTarget(toolkitLog_);
  velmora::debug::SetSink([this](velmora::debug::Destination, const std::string& line) {
    std::lock_guard lock(diagnosticsMutex_);
    diagnostics_.push_back(line);
  });
  // A crash report is offered only where a test stages one; any other is
  // declined, so no test waits on the toolkit's preview.
  MyApp::SetReportPreview([](wxDebugReport&) { return false; });
  // No question is expected unless a test scripts one: each is recorded and
  // answered Yes.
  Prompter::SetScript([this](const wxString& message, const wxString&, long) {
    prompts_.push_back(message);
    return wxYES;
  });
}

void GuiShell::TearDown() {
  if (VelmoraStudio* window = Window()) {
    window->Close(true);
    RunQueuedCalls();
  }
  // The program's exit ends the firmware updates its windows started (the
  // firmware dialog validates at once) before the I/O threads go.
  FirmwareRemoveAll();
  // No test's answers reach the next test.
  Prompter::SetScript({});
  Prompter::SetPathScript({});
  Prompter::SetModalScript({});
  Prompter::SetTextScript({});
  Prompter::SetCheckedTextScript({});
  Prompter::SetRearrangeScript({});
  UserManual::SetOpener({});
  MyApp::SetReportPreview({});
  velmora::debug::SetSink({});
  velmora::debug::SetDest(false, false, false);
  delete wxLog::SetActiveTarget(previousLog_);
  ASSERT_EQ(chdir(StartFolder().c_str()), 0);
}

void GuiShell::MakeResources(const std::map<wxString, std::string>* archive,
                             const std::map<wxString, std::string>* imagesFolder,
                             const std::map<wxString, std::string>* plainFiles) {
  const wxString folder = "resource";
  ASSERT_TRUE(wxFileName::Mkdir(folder));
  if (archive) {
    wxFFileOutputStream out(folder + "/velmora.xrs");
    wxZipOutputStream zip(out);
    for (const auto& [name, bytes] : *archive) {
      zip.PutNextEntry(name);
      zip.Write(bytes.data(), bytes.size());
    }
    ASSERT_TRUE(zip.Close());
  }
  if (imagesFolder) WriteFixtureFiles(folder + "/images", *imagesFolder);
  if (plainFiles) WriteFixtureFiles(folder, *plainFiles);
}

MyApp& GuiShell::App() const { return *static_cast<MyApp*>(wxTheApp); }

bool GuiShell::Start(const std::vector<std::wstring>& arguments) {
  const bool started = App().StartUp(arguments);
  RunQueuedCalls();
  return started;
}

VelmoraStudio* GuiShell::Window() const {
  // The window the start-up made, while the toolkit still holds it.
  VelmoraStudio* window = App().GetMainWindow();
  for (wxWindow* top : wxTopLevelWindows) {
    if (top == window) return window;
  }
  return nullptr;
}

void GuiShell::CloseWindow() {
  VelmoraStudio* window = Window();
  ASSERT_NE(window, nullptr);
  window->Close();
  RunQueuedCalls();
}

void GuiShell::RunQueuedCalls() {
  // Queued calls, then the deletion of destroyed windows (at idle time).
  wxTheApp->ProcessPendingEvents();
  wxTheApp->ProcessIdle();
  wxTheApp->ProcessPendingEvents();
}

void GuiShell::Settle() {
  for (int round = 0; round < 10 && wxTheApp->HasPendingEvents(); ++round) RunQueuedCalls();
  RunQueuedCalls();
}

void PressButton(wxWindow* window, const XrcControl& control) {
  auto* button = FindLayoutControl<wxButton>(window, control);
  if (!button) {
    ADD_FAILURE() << "no button " << control.name;
    return;
  }
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
}

StatusLines::StatusLines(std::vector<std::string>& into)
    : previous_(VelmoraStudio::SetStatusObserver([&into](int level, const wxString& text) {
        into.push_back(std::to_string(level) + " " + text.utf8_string());
      })) {}

StatusLines::~StatusLines() { VelmoraStudio::SetStatusObserver(previous_); }

bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The tests run outside the toolkit's main loop: a loop of their own
  // dispatches, active unless another one is.
  wxGUIEventLoop loop;
  std::optional<wxEventLoopActivator> active;
  if (!wxEventLoopBase::GetActive()) active.emplace(&loop);
  for (;;) {
    // Queued calls, then the deletion of destroyed windows (at idle time).
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    wxTheApp->ProcessPendingEvents();
    if (done()) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // Returns once an event was handled, or after the time left.
    loop.DispatchTimeout(static_cast<unsigned long>(left.count()));
  }
}

bool GuiShell::StartExpertWithout(const std::map<wxString, std::string>& staged,
                                  const std::string& name) {
  const auto resources = WithReplacedText(staged, "VelmoraStudioExpert.xrc",
                                          "name=\"" + name + "\"", "name=\"" + name + "_gone\"");
  MakeResources(&resources, nullptr);
  return !HasFatalFailure() && Start({L"-n", L"-m", L"2"});
}

bool GuiShell::StartStagedIn(int mode) {
  if (!stagedMade_) {
    const auto resources = StagedResources();
    MakeResources(&resources, nullptr);
    stagedMade_ = true;
  }
  return !HasFatalFailure() && Start({L"-n", L"-m", std::to_wstring(mode)});
}

std::vector<std::string> GuiShell::TakeAfterQueuedCalls(std::vector<std::string>& lines) {
  RunQueuedCalls();
  return std::exchange(lines, {});
}

void GuiShell::Screenshot(const std::string& name) {
  VelmoraStudio* window = Window();
  ASSERT_NE(window, nullptr);
  SaveScreenshot(*window, name);
}

std::vector<std::string> GuiShell::DiagnosticsLines() const {
  std::lock_guard lock(diagnosticsMutex_);
  return diagnostics_;
}

}  // namespace velmora::gui_shell_fixture
