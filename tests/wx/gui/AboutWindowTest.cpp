// The About window on the display, from the program's layout and resources,
// on a frame of the test's own: its pages, and the update check against an
// HTTPS server on the loopback address whose certificates a test authority
// signed (no traffic leaves this machine). The check's clock, the browser and
// the authorities it trusts are the test's; its questions are answered by
// the test's script. Waits are for the window's events, never for time.

#include "wx/AboutWindow.h"

#include <gtest/gtest.h>
#include <wx/aui/auibar.h>
#include <wx/bookctrl.h>
#include <wx/filename.h>
#include <wx/hyperlink.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/DeviceInfo.h"
#include "data/ServiceMessage.h"
#include "data/Version.h"
#include "dll/Velmora.h"
#include "support/TempDir.h"
#include "wx/LayoutLookup.h"
#include "wx/Prompter.h"
#include "wx/UserManual.h"
#include "wx/VelmoraStudio.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/about/AboutFrame.h"
#include "wx/about/AboutLayout.h"
#include "wx/about/LoopbackHttpsServer.h"
#include "wx/about/UpdateDocument.h"
#include "wx/about/VersionNumber.h"
#include "wx/gui/GuiShellFixture.h"

namespace velmora::about_window_test {

using gui_shell_fixture::GuiShell;
using Lines = std::vector<std::string>;
namespace layout = about_layout;

constexpr int64_t kWeek = 604800;
constexpr int64_t kNow = 1800000000;

// The main window as the About window sees it: a test's settings, status
// list, ports and nodes.
class TestAboutFrame : public AboutFrame {
public:
  TestAboutFrame(wxWindow* parent, VelmoraStudioConfig& settings, Lines& statuses)
      : parent_(parent), settings_(settings), statuses_(statuses) {}

  wxWindow* Window() override { return parent_; }
  void AddStatusMessage(int level, const wxString& text) override {
    statuses_.push_back(std::to_string(level) + " " + text.utf8_string());
  }
  VelmoraStudioConfig& GetSettings() override { return settings_; }
  int GetUserMode() const override { return 0; }
  wxString GetSelectedPort() const override { return selectedPort; }
  // Names that tell the port apart: the same node is seen on two ports.
  wxString GetNodeName(uint32_t node, const wxString& port, bool) override {
    return wxString::Format("Node %u on %s", node, port);
  }
  DeviceInfo GetDeviceInfo(const wxString& port, uint32_t node) override {
    const auto found = devices.find({port, node});
    return found == devices.end() ? DeviceInfo() : found->second;
  }
  std::vector<uint32_t> GetNodeIDs(const wxString& port) override {
    const auto found = portNodes.find(port);
    if (found == portNodes.end()) return {};
    return {found->second.begin(), found->second.end()};
  }
  bool UpdateNodeChoice(wxItemContainer*, std::vector<uint32_t>&, int, const wxString&) override {
    ADD_FAILURE() << "the About window keeps no node choice";
    return false;
  }
  std::map<wxString, std::set<uint32_t>> GetPortNodes() const override { return portNodes; }

  wxString selectedPort;
  std::map<wxString, std::set<uint32_t>> portNodes;
  std::map<std::pair<wxString, uint32_t>, DeviceInfo> devices;

private:
  wxWindow* parent_;
  VelmoraStudioConfig& settings_;
  Lines& statuses_;
};

// A node of hardware type 6, firmware identifier 3, revision id 2, running
// v1.2.3+7.
DeviceInfo Node(uint32_t address) {
  ServiceResponseGetVersion version(ServiceHardwareTypeID::Tarsyn3D,
                                    static_cast<ServiceRevisionTypeID>(2));
  version.firmwareID = 3;
  version.version = {1, 2, 3};
  ServiceResponseGetVersionExtended application;
  application.type = 0;
  application.versionInfo = L"7-g0a1b2c";
  version.extended.push_back(application);
  return DeviceInfo(address, DeviceConnection::Routed, version, ServiceResponseGetSerialNr());
}

// The version this build reports, as the update document writes versions.
std::wstring InstalledVersion() { return version::GetVersion(true, false); }

// A document offering the program at `version` and, when `firmware` is
// given, that firmware for the nodes Node() makes.
std::string Document(const std::wstring& version, const std::wstring& firmware = L"") {
  UpdateInformation document;
  document.software.push_back({L"VelmoraStudio", version, L"https://127.0.0.1/velmora"});
  if (!firmware.empty()) {
    document.firmware.push_back({static_cast<uint32_t>(ServiceHardwareTypeID::Tarsyn3D), 1u << 2, 3,
                                 L"Tarsyn", firmware, L"https://127.0.0.1/fw"});
  }
  return UpdateDocument::Write(document);
}

struct Prompt {
  std::string message;
  std::string caption;
  long style = 0;
};

class AboutWindowShell : public GuiShell {
protected:
  AboutWindowShell()
      : authority_(dir_.Path(), "about-test-ca"),
        server_(authority_.Issue("loopback", "IP:127.0.0.1"),
                [this](const std::string& path) { return Serve(path); }) {}

  void SetUp() override {
    GuiShell::SetUp();
    previousObserver_ = VelmoraStudio::SetStatusObserver([this](int level, const wxString& text) {
      mainStatuses.push_back(std::to_string(level) + " " + text.utf8_string());
    });
    settings_.SetDefaults();
    settings_.autoUpdate = false;
    settings_.webHost = wxString::Format("127.0.0.1:%u", unsigned{server_.Port()});
    Prompter::SetScript([this](const wxString& message, const wxString& caption, long style) {
      prompts.push_back({message.utf8_string(), caption.utf8_string(), style});
      if (answers.empty()) return (style & wxYES_NO) ? wxYES : wxOK;
      const int answer = answers.front();
      answers.pop_front();
      return answer;
    });
    AboutWindow::SetOutside({[this] { return now; },
                             [this](const wxString& url) { opened.push_back(url.utf8_string()); },
                             authority_.CertificateFile().string()});
  }
  void TearDown() override {
    // The window is the test's: it goes before the main window, its parent.
    window_.reset();
    AboutWindow::SetOutside({});
    GuiShell::TearDown();
    VelmoraStudio::SetStatusObserver(previousObserver_);
  }
  // Starts the program on these resources (the build's when none given).
  bool StartWith(std::map<wxString, std::string> resources = gui_shell_fixture::StagedResources()) {
    MakeResources(&resources, nullptr);
    return Start({L"-n"});
  }

  test::HttpsReply Serve(const std::string& path) {
    std::lock_guard lock(replyMutex_);
    if (path != "/checkforupdate2") return test::HttpResponse(404, {}, "");
    return reply_;
  }
  void Reply(test::HttpsReply reply) {
    std::lock_guard lock(replyMutex_);
    reply_ = std::move(reply);
  }
  void ReplyDocument(const std::string& document) {
    Reply(test::HttpResponse(200, {"Content-Type: application/json"}, document));
  }

  AboutWindow& MakeWindow() {
    window_.reset();
    auto frame = std::make_unique<TestAboutFrame>(Window(), settings_, statuses);
    frame_ = frame.get();
    window_ = std::make_unique<AboutWindow>(std::move(frame));
    RunQueuedCalls();
    return *window_;
  }
  // Runs the window's events until the check asked its question.
  bool UntilPrompts(size_t count) {
    return gui_shell_fixture::RunUntil([&] { return prompts.size() >= count; });
  }
  size_t Requests() const { return server_.Paths().size(); }

  template <class T>
  T* Control(const XrcControl& control) {
    return FindLayoutControl<T>(window_.get(), control);
  }
  wxAuiToolBar* PageToolbar() {
    auto* panel = Control<wxWindow>(layout::kToolbarPanel);
    if (!panel) return nullptr;
    for (wxWindow* child : panel->GetChildren()) {
      if (auto* toolbar = dynamic_cast<wxAuiToolBar*>(child)) return toolbar;
    }
    return nullptr;
  }
  void PressTool(size_t index) {
    wxAuiToolBar* toolbar = PageToolbar();
    ASSERT_NE(toolbar, nullptr);
    const int id = toolbar->FindToolByIndex(static_cast<int>(index))->GetId();
    toolbar->ToggleTool(id, true);
    wxCommandEvent event(wxEVT_TOOL, id);
    event.SetEventObject(toolbar);
    toolbar->ProcessWindowEvent(event);
  }
  // Shows the window, lets it paint and saves what it shows.
  void Shoot(const std::string& name) {
    window_->Show();
    RunQueuedCalls();
    auto paints = std::make_shared<int>(0);
    wxWindow* book = Control<wxWindow>(layout::kBook);
    ASSERT_NE(book, nullptr);
    wxWindow* page = static_cast<wxBookCtrlBase*>(book)->GetCurrentPage();
    ASSERT_NE(page, nullptr);
    page->Bind(wxEVT_PAINT, [paints](wxPaintEvent& event) {
      ++*paints;
      event.Skip();
    });
    page->Refresh();
    EXPECT_TRUE(gui_shell_fixture::RunUntil([&] { return *paints > 0; }));
    const wxString path = gui_shell_fixture::ScreenshotFolder() + "/screenshot-" + name + ".png";
    EXPECT_TRUE(gui_shell_fixture::ClientImage(*window_).SaveFile(path, wxBITMAP_TYPE_PNG)) << path;
  }

  VelmoraStudioConfig settings_;
  int64_t now = kNow;
  Lines statuses;
  std::vector<Prompt> prompts;
  std::deque<int> answers;
  Lines opened;
  TestAboutFrame* frame_ = nullptr;
  Lines mainStatuses;
  std::unique_ptr<AboutWindow> window_;

private:
  VelmoraStudio::StatusObserver previousObserver_;
  test::TempDir dir_;
  test::TestAuthority authority_;
  std::mutex replyMutex_;
  test::HttpsReply reply_ = test::HttpResponse(404, {}, "");

protected:
  test::LoopbackHttpsServer server_;
};

// The registry makes this window for the main window, hidden, from its
// layout, without any missing control.
TEST_F(AboutWindowShell, TheMainWindowHasItFromStartUp) {
  ASSERT_TRUE(StartWith());
  auto* about = dynamic_cast<AboutWindow*>(Window()->GetAboutDialog().get());
  ASSERT_NE(about, nullptr);
  EXPECT_FALSE(about->IsShown());
  EXPECT_NE(FindLayoutControl<wxTextCtrl>(about, layout::kLicenseText), nullptr);
  for (const auto& line : mainStatuses)
    EXPECT_EQ(line.find("resource unavailable"), std::string::npos) << line;
  // The build has no web host: the start-up's automatic check asked nobody.
  EXPECT_FALSE(about->IsRequestPending());
  EXPECT_EQ(Requests(), 0u);

  // The Help menu reaches it: About raises it, a check without a web host
  // is refused, the download page and the manual without one open nothing.
  const auto menu = [&](const char* item) {
    wxCommandEvent event(wxEVT_MENU, wxXmlResource::GetXRCID(item));
    Window()->ProcessWindowEvent(event);
    RunQueuedCalls();
  };
  mainStatuses.clear();
  menu("menu_help_about");
  EXPECT_TRUE(about->IsShown());
  menu("menu_help_update");
  menu("menu_help_software");
  EXPECT_EQ(mainStatuses, Lines{"1 Unable to check for updates."});
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(Requests(), 0u);
  // Its close button only hides it.
  wxCommandEvent close(wxEVT_BUTTON, wxXmlResource::GetXRCID("about_dialog_close"));
  about->ProcessWindowEvent(close);
  EXPECT_FALSE(about->IsShown());
  EXPECT_EQ(dynamic_cast<AboutWindow*>(Window()->GetAboutDialog().get()), about);
}

TEST_F(AboutWindowShell, InfoPageShowsTheVersionAndTheLicensesPageTheShippedTexts) {
  ASSERT_TRUE(StartWith());
  MakeWindow();
  EXPECT_TRUE(statuses.empty()) << ::testing::PrintToString(statuses);
  auto* product = Control<wxStaticText>(layout::kProduct);
  auto* version = Control<wxTextCtrl>(layout::kVersion);
  auto* copyright = Control<wxStaticText>(layout::kCopyright);
  auto* date = Control<wxStaticText>(layout::kDate);
  auto* website = Control<wxHyperlinkCtrl>(layout::kWebsite);
  auto* licenses = Control<wxTextCtrl>(layout::kLicenseText);
  auto* book = Control<wxBookCtrlBase>(layout::kBook);
  ASSERT_TRUE(product && version && copyright && date && website && licenses && book);
  EXPECT_EQ(product->GetLabel(), "Velmora Studio");
  EXPECT_EQ(version->GetValue(), wxString("Version: ") + version::GetVersion(true, true) + "  (" +
                                     version::GetRevision() + ")");
  EXPECT_TRUE(version->GetValue().StartsWith(wxString::Format(
      "Version: %d.%d.%d.%d", version::GetMajorVersion(), version::GetMinorVersion(),
      version::GetUpdateVersion(), version::GetBuildVersion())))
      << version->GetValue();
  EXPECT_EQ(copyright->GetLabel(), wxString(version::GetCopyRight()));
  EXPECT_TRUE(copyright->GetLabel().StartsWith("Copyright (C)")) << copyright->GetLabel();
  EXPECT_EQ(date->GetLabel(), wxString(version::GetBuildDate()));
  EXPECT_EQ(website->GetLabel(), settings_.webHost);
  EXPECT_EQ(website->GetURL(), "https://" + settings_.webHost + "/");

  // The licence texts the archive holds, the program's first, three line
  // breaks apart.
  const auto staged = gui_shell_fixture::StagedResources();
  ASSERT_EQ(staged.count("licenses-gui.txt"), 1u);
  ASSERT_EQ(staged.count("licenses-sdk.txt"), 1u);
  const wxString gui = wxString::FromUTF8(staged.at("licenses-gui.txt"));
  const wxString sdk = wxString::FromUTF8(staged.at("licenses-sdk.txt"));
  EXPECT_EQ(licenses->GetValue(), gui + "\n\n\n" + sdk);
  for (const char* component : {"wxWidgets", "libcurl", "OpenSSL", "Boost", "zlib", "matio"})
    EXPECT_TRUE(licenses->GetValue().Contains(component)) << component;
  EXPECT_EQ(licenses->GetInsertionPoint(), 0);

  // The tools switch the pages, and the book raises no page events.
  int pageEvents = 0;
  book->Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, [&](wxBookCtrlEvent&) { ++pageEvents; });
  book->Bind(wxEVT_BOOKCTRL_PAGE_CHANGING, [&](wxBookCtrlEvent&) { ++pageEvents; });
  ASSERT_NE(PageToolbar(), nullptr);
  ASSERT_EQ(PageToolbar()->GetToolCount(), 2u);
  EXPECT_EQ(PageToolbar()->FindToolByIndex(0)->GetLabel(), "Info");
  EXPECT_EQ(PageToolbar()->FindToolByIndex(1)->GetLabel(), "Licenses");
  EXPECT_EQ(book->GetSelection(), 0);
  Shoot("about-info");
  PressTool(1);
  EXPECT_EQ(book->GetSelection(), 1);
  Shoot("about-licenses");
  PressTool(0);
  EXPECT_EQ(book->GetSelection(), 0);
  EXPECT_EQ(pageEvents, 0);
}

TEST_F(AboutWindowShell, OneLicenceFileIsFollowedByThreeLineBreaks) {
  auto resources = gui_shell_fixture::StagedResources();
  resources.erase("licenses-sdk.txt");
  ASSERT_TRUE(StartWith(resources));
  MakeWindow();
  auto* licenses = Control<wxTextCtrl>(layout::kLicenseText);
  ASSERT_NE(licenses, nullptr);
  EXPECT_EQ(licenses->GetValue(), wxString::FromUTF8(resources.at("licenses-gui.txt")) + "\n\n\n");
}

// A layout without the web site's link: the window reports it, shows what
// its layout holds and, though a check is due, sends nothing.
TEST_F(AboutWindowShell, WithoutTheWebsiteLinkTheConstructorStops) {
  const auto resources =
      gui_shell_fixture::WithReplacedText(gui_shell_fixture::StagedResources(), "VelmoraStudio.xrc",
                                          "name=\"about_website\"", "name=\"about_website_gone\"");
  ASSERT_TRUE(StartWith(resources));
  settings_.autoUpdate = true;
  settings_.autoUpdateLastCheck = 0;
  ReplyDocument(Document(L"99.0.0"));
  AboutWindow& about = MakeWindow();
  EXPECT_EQ(statuses, Lines{"4 AboutDialog: Constructor resource unavailable"});
  auto* licenses = Control<wxTextCtrl>(layout::kLicenseText);
  ASSERT_NE(licenses, nullptr);
  EXPECT_TRUE(licenses->GetValue().empty());
  EXPECT_EQ(PageToolbar(), nullptr);
  EXPECT_FALSE(about.IsRequestPending());
  EXPECT_EQ(Requests(), 0u);
}

// The user's checks against the server: each tells its own outcome.
TEST_F(AboutWindowShell, AManualCheckTellsWhatTheServerOffers) {
  ASSERT_TRUE(StartWith());
  const std::wstring installed = InstalledVersion();
  const std::string newer =
      "A software update is available\n\nVelmora Studio: v99.0.0\n\n"
      "Visit download site?";
  const std::string download = "https://" + settings_.webHost.utf8_string() + "/downloads/";
  const struct {
    const char* what;
    test::HttpsReply reply;
    int answer;
    Lines statuses;
    Prompt prompt;
    Lines opened;
    int32_t ignored;
  } cases[] = {
      {"a newer version, answered Yes",
       test::HttpResponse(200, {}, Document(L"99.0.0")),
       wxYES,
       {"3 A new version of Velmora Studio is available: v99.0.0"},
       {newer, "Update", wxYES_NO | wxICON_QUESTION},
       {download},
       99000000},
      {"a newer version, answered No",
       test::HttpResponse(200, {}, Document(L"99.0.1")),
       wxNO,
       {"3 A new version of Velmora Studio is available: v99.0.1"},
       {"A software update is available\n\nVelmora Studio: v99.0.1\n\nVisit download site?",
        "Update", wxYES_NO | wxICON_QUESTION},
       {},
       99000100},
      {"the installed version",
       test::HttpResponse(200, {}, Document(installed)),
       wxOK,
       {},
       {"No updates available.", "Update", wxOK | wxCENTRE},
       {},
       0},
      {"a server that fails",
       test::HttpResponse(500, {}, "busy"),
       wxOK,
       {},
       {"Unable to check for updates!\nError retrieving data.", "Message", wxOK | wxCENTRE},
       {},
       0},
      {"a server without the address",
       test::HttpResponse(404, {}, ""),
       wxOK,
       {},
       {"Unable to check for updates!\nError retrieving data.", "Message", wxOK | wxCENTRE},
       {},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    settings_.SetDefaults();
    settings_.autoUpdate = false;
    settings_.webHost = wxString::Format("127.0.0.1:%u", unsigned{server_.Port()});
    settings_.autoUpdateLastCheck = kNow - 10;
    Reply(c.reply);
    AboutWindow& about = MakeWindow();
    statuses.clear();
    prompts.clear();
    opened.clear();
    answers = {c.answer};
    const size_t before = Requests();
    about.CheckForUpdates(false);
    ASSERT_TRUE(UntilPrompts(1));
    RunQueuedCalls();
    EXPECT_EQ(Requests(), before + 1);
    EXPECT_EQ(statuses, c.statuses);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].message, c.prompt.message);
    EXPECT_EQ(prompts[0].caption, c.prompt.caption);
    EXPECT_EQ(prompts[0].style, c.prompt.style);
    EXPECT_EQ(opened, c.opened);
    EXPECT_EQ(settings_.autoUpdateIgnoredVersion, c.ignored);
    // A manual check never stamps the automatic checks' time.
    EXPECT_EQ(settings_.autoUpdateLastCheck, kNow - 10);
    EXPECT_FALSE(about.IsRequestPending());
  }
}

TEST_F(AboutWindowShell, ASecondCheckWhileOneIsPendingIsRefused) {
  ASSERT_TRUE(StartWith());
  Reply({"", true});
  AboutWindow& about = MakeWindow();
  about.CheckForUpdates(false);
  ASSERT_TRUE(server_.WaitForStalls(1));
  about.CheckForUpdates(false);
  EXPECT_EQ(statuses, Lines{"1 Unable to check for updates."});
  EXPECT_EQ(Requests(), 1u);
  EXPECT_TRUE(about.IsRequestPending());
  // Going while the request waits: it is cancelled and its connection
  // closed before the window is gone, without an event loop.
  window_.reset();
  EXPECT_TRUE(server_.WaitForStallsClosed(1));
  RunQueuedCalls();
  EXPECT_TRUE(prompts.empty());
}

TEST_F(AboutWindowShell, WithoutAWebHostNothingIsAsked) {
  ASSERT_TRUE(StartWith());
  settings_.webHost = "";
  settings_.autoUpdate = true;
  ReplyDocument(Document(L"99.0.0"));
  AboutWindow& about = MakeWindow();
  // The automatic check at construction: nothing, not even a line.
  EXPECT_TRUE(statuses.empty()) << ::testing::PrintToString(statuses);
  auto* website = Control<wxHyperlinkCtrl>(layout::kWebsite);
  ASSERT_NE(website, nullptr);
  EXPECT_FALSE(website->IsShown());
  about.CheckForUpdates(false);
  EXPECT_EQ(statuses, Lines{"1 Unable to check for updates."});
  about.OpenDownloadSite();
  EXPECT_TRUE(opened.empty());
  RunQueuedCalls();
  EXPECT_FALSE(about.IsRequestPending());
  EXPECT_EQ(Requests(), 0u);
  EXPECT_TRUE(prompts.empty());
}

// The weekly run the window queues when it is made: only when a week has
// passed since the last automatic check that got an answer; a version the
// user answered is not offered again by it.
TEST_F(AboutWindowShell, TheAutomaticCheckRunsOnlyWhenAWeekHasPassed) {
  ASSERT_TRUE(StartWith());
  ReplyDocument(Document(L"99.0.0"));
  settings_.autoUpdate = true;
  settings_.autoUpdateLastCheck = kNow - kWeek + 1;
  AboutWindow* about = &MakeWindow();
  EXPECT_FALSE(about->IsRequestPending());
  EXPECT_EQ(Requests(), 0u);

  // Due, but switched off.
  settings_.autoUpdate = false;
  settings_.autoUpdateLastCheck = kNow - kWeek;
  about = &MakeWindow();
  EXPECT_FALSE(about->IsRequestPending());
  EXPECT_EQ(Requests(), 0u);

  // Due: the status line, the question with Cancel, answered No.
  settings_.autoUpdate = true;
  answers = {wxNO};
  about = &MakeWindow();
  ASSERT_TRUE(UntilPrompts(1));
  EXPECT_EQ(Requests(), 1u);
  EXPECT_EQ(statuses, Lines{"3 A new version of Velmora Studio is available: v99.0.0"});
  EXPECT_EQ(prompts[0].style, wxYES_NO | wxCANCEL | wxICON_QUESTION);
  EXPECT_EQ(settings_.autoUpdateIgnoredVersion, 99000000);
  EXPECT_EQ(settings_.autoUpdateLastCheck, kNow);
  EXPECT_TRUE(opened.empty());
  // The document is kept for the next start.
  EXPECT_EQ(settings_.updateInformation.utf8_string(), Document(L"99.0.0"));

  // A week later: asked again, but the answered version is not offered.
  now = kNow + kWeek;
  about->CheckForUpdates(true);
  ASSERT_TRUE(gui_shell_fixture::RunUntil([&] { return settings_.autoUpdateLastCheck == now; }));
  RunQueuedCalls();
  EXPECT_EQ(Requests(), 2u);
  EXPECT_EQ(prompts.size(), 1u);
  EXPECT_EQ(statuses.size(), 1u);
  EXPECT_FALSE(about->IsRequestPending());

  // Another week: a newer one is, and Cancel leaves the answer as it was.
  ReplyDocument(Document(L"99.1.0"));
  now = kNow + 2 * kWeek;
  answers = {wxCANCEL};
  about->CheckForUpdates(true);
  ASSERT_TRUE(UntilPrompts(2));
  EXPECT_EQ(statuses.back(), "3 A new version of Velmora Studio is available: v99.1.0");
  EXPECT_EQ(settings_.autoUpdateIgnoredVersion, 99000000);
  EXPECT_EQ(settings_.autoUpdateLastCheck, now);
}

// The main window asks for a node it has just identified on a port: the
// line names the node as that port knows it, also with another selected.
TEST_F(AboutWindowShell, AFirmwareLineNamesTheNodeOnItsOwnPort) {
  ASSERT_TRUE(StartWith());
  ReplyDocument(Document(InstalledVersion(), L"1.2.3+8"));
  AboutWindow& about = MakeWindow();
  EXPECT_TRUE(about.GetFirmwareUpdateText("/dev/ttyA", Node(5)).empty()) << "no document yet";
  frame_->selectedPort = "/dev/ttyB";
  frame_->portNodes = {{"/dev/ttyA", {5}}, {"/dev/ttyB", {5}}, {"log:/tmp/x.vmlog", {5}}};
  for (const auto& port : frame_->portNodes) frame_->devices[{port.first, 5}] = Node(5);
  settings_.portStates = {{"/dev/ttyA", 2}, {"/dev/ttyB", 0}, {"log:/tmp/x.vmlog", 2}};
  // A manual check: only the node of the open port is listed; Yes opens the
  // download page.
  about.CheckForUpdates(false);
  ASSERT_TRUE(UntilPrompts(1));
  const wxString hardware = Node(5).GetHardwareString();
  EXPECT_EQ(prompts[0].message, "Firmware updates available\n\nNode 5 on /dev/ttyA (" +
                                    hardware.utf8_string() + "): v1.2.3+8\n\nVisit download site?");
  EXPECT_EQ(prompts[0].style, wxYES_NO | wxICON_QUESTION);
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(about.GetFirmwareUpdateText("/dev/ttyB", Node(5)),
            "Node 5 on /dev/ttyB (" + hardware + "): v1.2.3+8");

  // The stored document serves the next start without a request.
  AboutWindow& next = MakeWindow();
  EXPECT_EQ(next.GetFirmwareUpdateText("/dev/ttyC", Node(5)),
            "Node 5 on /dev/ttyC (" + hardware + "): v1.2.3+8");
  EXPECT_EQ(Requests(), 1u);
}

TEST_F(AboutWindowShell, WithoutAManualTheDownloadPageOpens) {
  auto resources = gui_shell_fixture::StagedResources();
  resources.erase(UserManual::kFileName);
  ASSERT_TRUE(StartWith(resources));
  AboutWindow& about = MakeWindow();
  about.OpenManual();
  EXPECT_EQ(statuses, Lines{"0 No manual found in VelmoraStudio (sub)directory."});
  EXPECT_EQ(opened, Lines{"https://" + settings_.webHost.utf8_string() + "/downloads/"});
}

}  // namespace velmora::about_window_test
