/*
 * Fills the dialog's pages from version data, resources and settings, and runs the update check as
 * a chain of steps on the GUI thread. CheckForUpdates decides whether to send, OnWebRequestState
 * takes the request's end, ParseUpdateFile replaces the held document and ShowUpdateResult
 * compares and prompts. The last two are queued with CallAfter, so the request is already released
 * when a result prompt opens. automaticCheck_ carries the kind of check through the chain, and
 * frame_ gives access to the settings, the nodes and the status list.
 */
#include "wx/AboutWindow.h"

#include <wx/aui/auibar.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/filesys.h>
#include <wx/hyperlink.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/stream.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <ctime>
#include <utility>
#include <vector>

#include "data/Version.h"
#include "dll/DebugLog.h"
#include "dll/Velmora.h"
#include "wx/ControlLookup.h"
#include "wx/DialogFit.h"
#include "wx/Prompter.h"
#include "wx/ResourceImages.h"
#include "wx/UserManual.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/VelmoraStudioFrames.h"
#include "wx/about/AboutFrame.h"
#include "wx/about/AboutLayout.h"
#include "wx/about/UpdateDocument.h"
#include "wx/about/UpdateRules.h"
#include "wx/shell/PortStates.h"
#include "wx/shell/WebAddresses.h"

namespace {

namespace about_controls = about_layout;

// The name is passed with its length, so it needs no terminating zero.
int AboutControlId(const XrcControl& control) {
  return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
}

// Derived from the settings at each call, so a changed web host counts from the next use on.
WebAddresses AddressesOf(const VelmoraStudioConfig& settings) {
  return WebAddresses::ForHost(settings.webHost.utf8_string());
}

// A reply other than wxYES or wxCANCEL counts as No.
UpdateRules::Answer AnswerOf(int reply) {
  if (reply == wxYES) return UpdateRules::Answer::Yes;
  if (reply == wxCANCEL) return UpdateRules::Answer::Cancel;
  return UpdateRules::Answer::No;
}

}  // namespace

// One instance shared by all windows, built at first use and handed out by reference so that
// SetOutside can replace it in place.
AboutWindow::Outside& AboutWindow::CurrentOutside() {
  static Outside outside;
  return outside;
}

// Passing the returned value to a second call restores the earlier state.
AboutWindow::Outside AboutWindow::SetOutside(Outside outside) {
  return std::exchange(CurrentOutside(), std::move(outside));
}

int64_t AboutWindow::Now() {
  const Outside& outside = CurrentOutside();
  return outside.now ? outside.now() : static_cast<int64_t>(std::time(nullptr));
}

AboutWindow::AboutWindow(VelmoraStudio* window) : AboutWindow(MainWindowAboutFrame(window)) {}

AboutWindow::AboutWindow(std::unique_ptr<AboutFrame> frame) : frame_(std::move(frame)) {
  wxWindow* parent = frame_->Window();
  // When the layout cannot be loaded, a bare dialog is created instead, so the window exists but
  // has none of the controls looked up below.
  if (!wxXmlResource::Get()->LoadDialog(this, parent, about_controls::kObject))
    Create(parent, wxID_ANY, "About");
  ControlLookup look = Lookup();
  auto* product = look.Find<wxStaticText>(about_controls::kProduct);
  auto* version = look.Find<wxTextCtrl>(about_controls::kVersion);
  auto* date = look.Find<wxStaticText>(about_controls::kDate);
  auto* copyright = look.Find<wxStaticText>(about_controls::kCopyright);
  auto* bitmap = look.Find<wxStaticBitmap>(about_controls::kBitmap);
  auto* website = look.Find<wxHyperlinkCtrl>(about_controls::kWebsite);
  // Without them the dialog shows only what its layout holds: no pages, no
  // update document, no automatic check.
  if (!look.Complete("Constructor")) return;

  BindFirstShowFit(this, {});
  Bind(wxEVT_CLOSE_WINDOW, &AboutWindow::OnClose, this);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); }, AboutControlId(about_controls::kClose));

  product->SetLabel(velmora::version::GetProductName());
  // ChangeValue sets the text without sending a text event, which SetValue would do.
  version->ChangeValue(wxString::Format("Version: %s  (%s)",
                                        velmora::version::GetVersion(true, true),
                                        velmora::version::GetRevision()));
  version->SetBackgroundColour(product->GetBackgroundColour());
  date->SetLabel(velmora::version::GetBuildDate());
  // The library's text already begins with "Copyright (C)".
  copyright->SetLabel(velmora::version::GetCopyRight());
  bitmap->SetBitmap(ResourceImages::GetBitmapBundle("Velmora_splash", wxSize(500, 249), false));
  const WebAddresses addresses = AddressesOf(frame_->GetSettings());
  if (addresses.WebSiteAddress.empty()) {
    // No web host: nothing to link to.
    website->Hide();
  } else {
    website->SetLabel(wxString::FromUTF8(addresses.WebSiteHostName));
    website->SetURL(wxString::FromUTF8(addresses.WebSiteAddress));
  }
  InitToolbar();
  LoadLicense();
  // The stored document is read before a check can run, so GetFirmwareUpdateText can answer from
  // an earlier session's data without a request.
  updateInfo_ = UpdateRules::ReadStoredDocument(frame_->GetSettings().updateInformation);
  // Queued rather than called: the check starts from the event loop, after the constructor has
  // returned.
  if (frame_->GetSettings().autoUpdate) CallAfter([this] { CheckForUpdates(true); });
}

AboutWindow::~AboutWindow() {
  // Cancels a pending request and joins its worker; its queued events are
  // dropped, so none reaches the window while it goes.
  request_.reset();
}

// Each method makes its own lookup, calls Find for what it needs and then tests the results with a
// single Complete before it uses a pointer.
ControlLookup AboutWindow::Lookup() {
  return ControlLookup(this, "AboutDialog", [this](int level, const wxString& text) {
    frame_->AddStatusMessage(level, text);
  });
}

void AboutWindow::OnClose(wxCloseEvent&) {
  // Not passed on: the dialog is never destroyed by closing.
  Hide();
}

void AboutWindow::InitToolbar() {
  ControlLookup look = Lookup();
  auto* book = look.Find<wxBookCtrlBase>(about_controls::kBook);
  auto* panel = look.Find<wxPanel>(about_controls::kToolbarPanel);
  // The toolbar is placed by the panel's sizer, so without one there is nowhere to put it and
  // toolbar_ stays null.
  if (!look.Complete("InitToolbar") || !panel->GetSizer()) return;
  // The panel owns the toolbar as its child window; toolbar_ only points to it.
  toolbar_ = new wxAuiToolBar(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxAUI_TB_TEXT | wxAUI_TB_HORZ_LAYOUT | wxAUI_TB_PLAIN_BACKGROUND);
  panel->GetSizer()->Add(toolbar_, 0, wxEXPAND, 0);
  for (const auto& [label, image] :
       {std::pair{"Info", "node_info"}, {"Licenses", "licenses-copyright"}}) {
    const wxAuiToolBarItem* tool = toolbar_->AddTool(
        wxID_ANY, label, ResourceImages::GetBitmapBundle(image, wxSize(16, 16), false),
        wxBitmapBundle(), wxITEM_RADIO, wxString(), wxString(), nullptr);
    // wxID_ANY makes the toolbar choose the id, so the handler is bound to the id read back from
    // the tool.
    toolbar_->Bind(wxEVT_TOOL, &AboutWindow::OnToolbar, this, tool->GetId());
  }
  // Selection 0 marks the first tool; any other value, including -1 for no selection, marks the
  // second.
  const int shown = book->GetSelection() != 0 ? 1 : 0;
  toolbar_->ToggleTool(toolbar_->FindToolByIndex(shown)->GetId(), true);
  // Realize works out the toolbar's size from its tools, so it follows the last AddTool and comes
  // before Layout.
  toolbar_->Realize();
  Layout();
}

void AboutWindow::OnToolbar(wxCommandEvent& event) {
  ControlLookup look = Lookup();
  auto* book = look.Find<wxBookCtrlBase>(about_controls::kBook);
  if (!look.Complete("OnToolbar") || !toolbar_) return;
  // The tool's position selects the page, so the tools added in InitToolbar must keep the order of
  // the book's pages.
  const size_t page = event.GetId() == toolbar_->FindToolByIndex(0)->GetId() ? 0 : 1;
  if (page >= book->GetPageCount()) return;
  // No page-change events: nothing listens to the book but this toolbar.
  book->ChangeSelection(page);
  if (wxWindow* current = book->GetCurrentPage()) current->Layout();
}

void AboutWindow::LoadLicense() {
  ControlLookup look = Lookup();
  auto* text = look.Find<wxTextCtrl>(about_controls::kLicenseText);
  if (!look.Complete("LoadLicense")) return;
  wxString all;
  for (const char* file : about_controls::kLicenseFiles) {
    // The gap goes before each file but the first. A file that cannot be read adds no text, though
    // its gap remains.
    if (file != about_controls::kLicenseFiles.front()) all += "\n\n\n";
    all += ReadResourceText(file);
  }
  text->ChangeValue(all);
  text->SetInsertionPoint(0);
  text->ShowPosition(0);
}

wxString AboutWindow::ReadResourceText(const wxString& name) {
  const wxString dir = GetResourceDirectory();
  // Without a resource folder there is nowhere to read from (not the working
  // folder's files).
  if (dir.empty()) return {};
  wxFileSystem files;
  // The archive's member is tried first, then a loose file of the same name. Both paths are joined
  // without a separator, so the directory has to end with one.
  std::unique_ptr<wxFSFile> file(files.OpenFile(dir + "velmora.xrs#zip:/" + name, wxFS_READ));
  if (!file || !file->GetStream()) file.reset(files.OpenFile(dir + name, wxFS_READ));
  if (!file || !file->GetStream() || !file->GetStream()->IsOk()) return {};
  wxInputStream& in = *file->GetStream();
  std::string bytes;
  char buffer[16384];
  while (true) {
    in.Read(buffer, sizeof buffer);
    const size_t got = in.LastRead();
    // Only an empty read ends the loop, so a short last block is kept: 20000 bytes can arrive as
    // 16384, 3616 and then 0.
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  // Decoded once all bytes are together, since a block boundary may split a multi-byte character.
  // Invalid UTF-8 gives an empty string.
  return wxString::FromUTF8(bytes.data(), bytes.size());
}

void AboutWindow::OpenDownloadSite() {
  const std::string page = AddressesOf(frame_->GetSettings()).DownloadPageAddress;
  if (page.empty()) {
    VM_LOG(1, "No download page: the web host setting is empty");
    return;
  }
  const Outside& outside = CurrentOutside();
  // What the browser makes of it is not examined.
  if (outside.open) {
    outside.open(wxString::FromUTF8(page));
  } else {
    wxLaunchDefaultBrowser(wxString::FromUTF8(page));
  }
}

void AboutWindow::OpenManual() {
  wxString error;
  // The reason for a failure goes to the log only; the user gets the status message and the
  // download page.
  if (UserManual::Open(error)) return;
  VM_LOG(1, "No user manual opened: " << error.ToStdWstring());
  frame_->AddStatusMessage(0, "No manual found in VelmoraStudio (sub)directory.");
  OpenDownloadSite();
}

void AboutWindow::CheckForUpdates(bool automatic) {
  automaticCheck_ = automatic;
  const VelmoraStudioConfig& settings = frame_->GetSettings();
  const std::string address = AddressesOf(settings).UpdateCheckAddress;
  // Skip ends silently, Refuse leaves a status message. The last argument tells the rules whether
  // a request is already under way.
  switch (UpdateRules::StartOfCheck(automatic, Now(), settings.autoUpdateLastCheck, address,
                                    request_ != nullptr)) {
    case UpdateRules::CheckStart::Skip: return;
    case UpdateRules::CheckStart::Refuse:
      frame_->AddStatusMessage(1, UpdateRules::kRefusedText);
      return;
    case UpdateRules::CheckStart::Send:
      if (!StartUpdateRequest(address)) frame_->AddStatusMessage(1, UpdateRules::kRefusedText);
      return;
  }
}

bool AboutWindow::StartUpdateRequest(const std::string& address) {
  if (request_) return false;
  // The worker posts through this window's queue; the request drops what
  // is still queued when it goes.
  request_ = std::make_unique<WebRequest>(
      address, [this](std::function<void()> call) { CallAfter(std::move(call)); },
      [this](const WebRequest::Event& event) { OnWebRequestState(event); },
      CurrentOutside().certificateAuthorities);
  // Started only after request_ is set, so the event handler finds the request that it resets.
  request_->Start();
  return true;
}

void AboutWindow::OnWebRequestState(const WebRequest::Event& event) {
  switch (UpdateRules::EndOfRequest(event.state)) {
    // The request goes on, so request_ must survive this event; the other cases fall through to
    // the reset below.
    case UpdateRules::RequestEnd::Pending: return;
    case UpdateRules::RequestEnd::RetrievalFailure:
      VM_LOG(1, "Update check failed: status=" << event.status << " error=" << event.error);
      // Shown for automatic checks too.
      Prompter::Ask(UpdateRules::kRetrievalFailedText, "Message", wxOK | wxCENTRE);
      break;
    case UpdateRules::RequestEnd::ReadBody:
      // The body is copied into the queued call because the event and the request are gone by the
      // time it runs.
      CallAfter([this, body = event.body] { ParseUpdateFile(body); });
      break;
    case UpdateRules::RequestEnd::Drop: break;
  }
  // The handler runs on the request's own copy, so it may go now.
  request_.reset();
}

void AboutWindow::ParseUpdateFile(const std::string& text) {
  UpdateRules::ResponseOutcome outcome =
      UpdateRules::ReadResponse(text, updateInfo_, automaticCheck_, Now());
  updateInfo_ = std::move(outcome.held);
  VelmoraStudioConfig& settings = frame_->GetSettings();
  // Both settings are optional results: one that the rules leave unset keeps its previous value.
  if (outcome.storedDocument) settings.updateInformation = *outcome.storedDocument;
  if (outcome.lastCheck) settings.autoUpdateLastCheck = *outcome.lastCheck;
  CallAfter([this] { ShowUpdateResult(); });
}

void AboutWindow::ShowUpdateResult() {
  // With neither a stored document nor a readable response there is nothing to compare.
  if (!updateInfo_) return;
  VelmoraStudioConfig& settings = frame_->GetSettings();
  std::vector<UpdateRules::PortNode> nodes;
  const PortStates states(settings.portStates);
  // One entry per node, so a port with three nodes gives three. Nodes of a port that is not
  // connected carry an empty DeviceInfo.
  for (const auto& [port, ids] : frame_->GetPortNodes()) {
    const int32_t state = states.Get(port);
    for (const uint32_t node : ids) {
      // Only an open port's nodes are named; the others are not looked up.
      nodes.push_back({port, state, node,
                       state == PortStates::kConnected ? frame_->GetDeviceInfo(port, node)
                                                       : velmora::DeviceInfo()});
    }
  }
  UpdateRules::CheckInputs in;
  // A borrowed pointer: updateInfo_ has to keep the document until ResultOfCheck has returned.
  in.document = updateInfo_.get();
  in.libraryVersion = velmora::GetLibraryVersionFull();
  in.driverVersion = velmora::GetSerialDriverVersion();
  in.firmwareText = UpdateRules::FirmwareText(
      updateInfo_.get(), std::move(nodes),
      [this](const wxString& port, uint32_t id) { return frame_->GetNodeName(id, port, false); });
  in.automatic = automaticCheck_;
  // The setting is signed and the version unsigned. The casts here and below undo each other, so a
  // version of 4294967295 is stored as -1 and read back unchanged.
  in.ignoredVersion = static_cast<uint32_t>(settings.autoUpdateIgnoredVersion);
  const UpdateRules::CheckResult result = UpdateRules::ResultOfCheck(in);
  // The status lines are added before the switch, so they appear even when no prompt follows.
  for (const wxString& line : result.statusLines) frame_->AddStatusMessage(3, line);
  switch (result.show) {
    case UpdateRules::CheckResult::Show::Nothing: return;
    case UpdateRules::CheckResult::Show::NoUpdates:
      Prompter::Ask(result.message, UpdateRules::kUpdateCaption, wxOK | wxCENTRE);
      return;
    case UpdateRules::CheckResult::Show::FirmwarePrompt:
    case UpdateRules::CheckResult::Show::SoftwarePrompt: break;
  }
  const long buttons = result.withCancel ? wxYES_NO | wxCANCEL : wxYES_NO;
  const int reply =
      Prompter::Ask(result.message, UpdateRules::kUpdateCaption, buttons | wxICON_QUESTION);
  const UpdateRules::AnswerOutcome outcome = UpdateRules::OutcomeOfAnswer(result, AnswerOf(reply));
  // Written only when the answer yields a version to ignore; otherwise the earlier choice stands.
  if (outcome.ignoredVersion) {
    settings.autoUpdateIgnoredVersion = static_cast<int32_t>(*outcome.ignoredVersion);
  }
  if (outcome.openDownloadPage) OpenDownloadSite();
}

wxString AboutWindow::GetFirmwareUpdateText(const wxString& port, const velmora::DeviceInfo& info) {
  return UpdateRules::FirmwareLine(
      updateInfo_.get(), port, info,
      [this](const wxString& on, uint32_t id) { return frame_->GetNodeName(id, on, false); });
}
