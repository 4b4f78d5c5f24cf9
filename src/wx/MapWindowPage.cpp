// The map window's page: where it is found, the web view made at the first
// show, the page's events, the scripts run in it and its one message.
#include <wx/filename.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/webview.h>

#include "data/TextEscape.h"
#include "dll/DebugLog.h"
#include "wx/LayoutLookup.h"
#include "wx/MapPageHandler.h"
#include "wx/MapWindow.h"
#include "wx/ResourceImages.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/map/MapLayout.h"
#include "wx/map/MapPageTexts.h"

namespace map_controls = map_layout;

namespace {

// The scheme the page and image files are served under, through the
// program's file system (which reads the resource archive).
const wxString kMapScheme = "wxfs";
// Relative on purpose: InitializeMapURL appends it both to the resource folder, to look for the
// plain file, and to the finished address, so it has no leading slash.
const wxString kMapPage = "leaflet/mapview.html";

}  // namespace

// Builds mapUrl_, the exact text that OnPageLoaded and OnPageError later compare event addresses
// with. With the plain file present the result is the folder's address followed by
// "leaflet/mapview.html"; without it, "velmora.xrs;protocol=zip/" stands between the two, which
// makes the file system read the page out of the archive.
void MapWindow::InitializeMapURL() {
  wxFileName folder = wxFileName::DirName(GetResourceDirectory());
  folder.MakeAbsolute();
  // The trailing separator is needed because the page's name is joined to this text directly.
  const wxString base = folder.GetPath(wxPATH_GET_SEPARATOR);
  // The page as a plain file wins over the archive's.
  const bool plain = wxFileName::FileExists(base + kMapPage);
  mapUrl_ = wxString(map_page_texts::FileUrl(kMapScheme.ToStdWstring(), base.ToStdWstring())) +
            (plain ? "" : "velmora.xrs;protocol=zip/") + kMapPage;
}

// Only a source that names an existing file is turned into a scheme address. Empty text, or
// anything that is not a file on disk, comes back exactly as configured.
wxString MapWindow::ImageUrl() const {
  const wxString& source = frame_->GetSettings().mapImageSource;
  wxFileName file(source);
  if (source.empty() || !file.FileExists()) return source;
  file.MakeAbsolute();
  return wxString(
      map_page_texts::FileUrl(kMapScheme.ToStdWstring(), file.GetFullPath().ToStdWstring()));
}

// The web view is created here and not with the window, so webView_ stays null until the first
// show, and for good if the panel or a backend is missing. Methods that use it later test for
// null.
void MapWindow::OnShow(wxShowEvent& event) {
  event.Skip();
  if (!firstShow_ || !event.IsShown()) return;
  // Cleared before the checks below, so a failed first show is reported once and not tried again
  // at the next one.
  firstShow_ = false;
  // Deferred until the current event is done, so the fit measures the window with the web view
  // already in its sizer; that fitted size then becomes the smallest one allowed.
  CallAfter([this] {
    Fit();
    SetMinSize(GetSize());
  });
  auto* panel = FindLayoutControl<wxPanel>(this, map_controls::kWebViewPanel);
  if (!panel) {
    Unavailable("OnShow");
    return;
  }
  if (backend_ == MapBackend::None) {
    frame_->AddStatusMessage(0, "No web view to show the map.");
    return;
  }
  webView_ = wxWebView::New(panel, wxID_ANY, "about:blank", wxDefaultPosition, wxDefaultSize,
                            wxWebViewBackendDefault, 0, "wxWebView");
  // The handler has to be registered before LoadURL, since mapUrl_ uses its scheme and the engine
  // could not resolve the address otherwise.
  webView_->RegisterHandler(wxSharedPtr<wxWebViewHandler>(new MapPageHandler(kMapScheme)));
  webView_->LoadURL(mapUrl_);
  webView_->EnableContextMenu(false);
  webView_->Bind(wxEVT_WEBVIEW_NAVIGATING, &MapWindow::OnPageNavigating, this);
  webView_->Bind(wxEVT_WEBVIEW_LOADED, &MapWindow::OnPageLoaded, this);
  webView_->Bind(wxEVT_WEBVIEW_ERROR, &MapWindow::OnPageError, this);
  // The page posts its messages under this name; they arrive as the script message event bound
  // next.
  webView_->AddScriptMessageHandler("wx_msg");
  webView_->Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, &MapWindow::OnSetStartCoord, this);
  if (!panel->GetSizer()) panel->SetSizer(new wxBoxSizer(wxVERTICAL));
  panel->GetSizer()->Add(webView_, 1, wxEXPAND);
  panel->Layout();
}

void MapWindow::OnPageNavigating(wxWebViewEvent& event) {
  // The decision needs the target, the map page's own address and whether that page has loaded.
  // Proceed leaves the event alone, while both other outcomes veto it, so an address opened in the
  // browser never also replaces the map.
  const wxString url = event.GetURL();
  switch (
      map_page_texts::DecideNavigation(url.ToStdWstring(), mapUrl_.ToStdWstring(), pageLoaded_)) {
    case map_page_texts::Navigation::Proceed: break;
    case map_page_texts::Navigation::OpenInBrowser:
      event.Veto();
      wxLaunchDefaultBrowser(url);
      break;
    case map_page_texts::Navigation::Veto:
      event.Veto();
      VM_LOG(1,
             L"Map page: navigation refused: " << velmora::utils::textForLog(url.ToStdWstring()));
      break;
  }
}

void MapWindow::OnPageLoaded(wxWebViewEvent& event) {
  // Load events for other addresses are ignored, and so is one that follows an error for the map
  // page: pageFailed_ holds until OnReload clears it.
  if (event.GetURL() != mapUrl_ || pageFailed_) return;
  pageLoaded_ = true;
  // Runs after the web view's event has returned. The made-up radio button event sends the page
  // through the same path as a user's choice of map, now that pageLoaded_ lets scripts run.
  CallAfter([this] {
    SetBrowserZoom();
    wxCommandEvent selection(wxEVT_RADIOBUTTON);
    OnMapSelection(selection);
  });
}

void MapWindow::OnPageError(wxWebViewEvent& event) {
  // Only an error of the map page itself changes the state. A failure at another address is
  // reported in the status line, and scripts go on running.
  if (event.GetURL() == mapUrl_) {
    pageFailed_ = true;
    pageLoaded_ = false;
  }
  frame_->AddStatusMessage(
      0,
      wxString::Format("Error; url='%s', error='%s (%s)'", event.GetURL(),
                       wxString(map_page_texts::ErrorKindName(event.GetInt())), event.GetString()));
}

void MapWindow::OnReload(wxCommandEvent&) {
  // Both flags are reset before loading, so scripts are dropped until OnPageLoaded accepts the new
  // page.
  pageLoaded_ = false;
  pageFailed_ = false;
  if (webView_) webView_->LoadURL(mapUrl_);
}

void MapWindow::SetBrowserZoom() {
  // The web engine follows the display's scale itself: no zoom command.
}

// A script that comes before the page has loaded is dropped, not queued. The call does not wait
// for the script to finish, and its result is not used.
void MapWindow::RunMapScript(const wxString& script) {
  if (script.empty() || !pageLoaded_ || !webView_) return;
  webView_->RunScriptAsync(script);
}

void MapWindow::OnSetStartCoord(wxWebViewEvent& event) {
  auto* startCoord = FindLayoutControl<wxTextCtrl>(this, map_controls::kStartCoord);
  auto* imgStartCoord = FindLayoutControl<wxTextCtrl>(this, map_controls::kImgStartCoord);
  if (!startCoord || !imgStartCoord) {
    Unavailable("OnSetStartCoord");
    return;
  }
  // The selection picks the field: 0 fills the start coordinate, any other value fills the image
  // start coordinate. If the message yields no text, both fields keep their content and nothing is
  // applied.
  const int selection = frame_->GetSettings().mapSelection;
  const auto text = map_page_texts::StartCoordText(event.GetString().ToStdWstring(), selection);
  if (!text) {
    VM_LOG(1, L"Map page: no start coordinate in "
                  << velmora::utils::textForLog(event.GetString().ToStdWstring()));
    return;
  }
  (selection == 0 ? startCoord : imgStartCoord)->ChangeValue(wxString(*text));
  // ChangeValue sends no text event, so the new coordinate is put into effect by calling OnApply
  // as if its button had been pressed.
  wxCommandEvent apply(wxEVT_BUTTON);
  OnApply(apply);
}
