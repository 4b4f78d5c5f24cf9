#include "wx/MapWindow.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/webview.h>
#include <wx/xrc/xmlres.h>

#include <ctime>
#include <utility>

#include "wx/ControlLookup.h"
#include "wx/DialogFit.h"
#include "wx/DipScaling.h"
#include "wx/LayoutLookup.h"
#include "wx/Prompter.h"
#include "wx/ResourceImages.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/common/NumberTexts.h"
#include "wx/map/MapLayout.h"
#include "wx/map/MapPageTexts.h"
#include "wx/map/PdrCalls.h"
#include "wx/map/PdrSwitch.h"

namespace map_controls = map_layout;

namespace {

const wxColour kInvalidField(255, 0, 0);

// The field's background: red for a value that was not taken, else the
// default.
void MarkField(wxTextCtrl* field, bool valid) {
  field->SetBackgroundColour(valid ? wxNullColour : kInvalidField);
  field->Refresh();
}

}  // namespace

MapWindow::MapWindow(std::unique_ptr<MapFrame> frame, std::shared_ptr<PdrCalls> pdrCalls)
    : frame_(std::move(frame)) {
  wxXmlResource::Get()->LoadDialog(this, frame_->Window(), map_controls::kObject);
  for (const XrcControl& control : {map_controls::kToggleSettings1, map_controls::kToggleSettings2,
                                    map_controls::kToggleSettings3, map_controls::kToggleSettings4,
                                    map_controls::kViewMap,         map_controls::kViewImage,
                                    map_controls::kViewPlotGps,     map_controls::kViewPlotPdr,
                                    map_controls::kShowPdr,         map_controls::kShowGps,
                                    map_controls::kShowPdrMarkers,  map_controls::kShowGpsMarkers,
                                    map_controls::kAutoFit,         map_controls::kGpsFilter,
                                    map_controls::kGpsAutoUpdate,   map_controls::kPdrAutoUpdate,
                                    map_controls::kBrowseImage,     map_controls::kApply,
                                    map_controls::kReset,           map_controls::kClearTracks,
                                    map_controls::kFitTracks,       map_controls::kReload,
                                    map_controls::kResetPdr,        map_controls::kClearGpsPlots,
                                    map_controls::kClearPdrPlots,   map_controls::kToggleGpsPlots,
                                    map_controls::kTogglePdrPlots,  map_controls::kPdrSettings}) {
    if (!FindLayoutControl<wxWindow>(this, control)) {
      Unavailable("Constructor");
      return;
    }
  }
  VelmoraStudioConfig& settings = frame_->GetSettings();
  tracks_ = std::make_unique<MapTracks>(
      MapTrackHost{[this] { return frame_->GetSelectedPort(); },
                   [this](uint32_t node) {
                     return frame_->GetDeviceInfo(frame_->GetSelectedPort(), node).GetNodeID();
                   },
                   [this](uint32_t node) -> std::optional<MapNodeColour> {
                     const wxColour colour = frame_->GetNodeColour(node);
                     if (!colour.IsOk()) return std::nullopt;
                     return MapNodeColour{colour.Red(), colour.Green(), colour.Blue()};
                   },
                   [this](uint32_t node) { return frame_->IsNodeShown(node); },
                   [] { return static_cast<int64_t>(std::time(nullptr)); }},
      trackSettings_);

  if (frame_->GetUserMode() < 2) {
    HidePDRSettings();
    if (settings.mapSelection == 1) settings.mapSelection = 0;
    if (settings.mapSelection == 3) settings.mapSelection = 2;
    FindLayoutControl<wxRadioButton>(this, map_controls::kViewPlotGps)->SetLabel("Plot");
    if (wxSizer* sizer =
            FindLayoutControl<wxChoice>(this, map_controls::kGpsFilter)->GetContainingSizer())
      sizer->InsertStretchSpacer(1, 1);
  }
  backend_ =
      wxWebView::IsBackendAvailable(wxWebViewBackendWebKit) ? MapBackend::WebKit : MapBackend::None;
  InitializeMapURL();
  InitializeTooltips();

  auto* pdrSettings = FindLayoutControl<wxBitmapButton>(this, map_controls::kPdrSettings);
  const wxSize icon(16, 16);
  pdrSettings->SetBitmap(ResourceImages::GetBitmapBundle("preferences-system-4", icon, false));
  pdrSettings->SetBitmapDisabled(
      ResourceImages::GetBitmapBundle("preferences-system-4", icon, true));
  pdrSettings->SetBitmapPosition(wxLEFT);

  wxCommandEvent reset(wxEVT_BUTTON);
  OnReset(reset);
  wxCommandEvent show(wxEVT_CHECKBOX);
  show.SetInt(settings.mapShowSettings ? 1 : 0);
  OnShowSettings(show);

  Bind(wxEVT_SHOW, &MapWindow::OnShow, this);
  Bind(wxEVT_CLOSE_WINDOW, &MapWindow::OnClose, this);
  Bind(wxEVT_SIZE, &MapWindow::OnSize, this);
  Bind(wxEVT_ICONIZE, &MapWindow::OnIconize, this);
  Bind(wxEVT_DPI_CHANGED, &MapWindow::OnDPIChanged, this);
  const auto bind = [this](const wxEventTypeTag<wxCommandEvent>& type, const XrcControl& control,
                           void (MapWindow::*handler)(wxCommandEvent&)) {
    Bind(type, handler, this, XRCID(control.name.data()));
  };
  for (const XrcControl& c : {map_controls::kToggleSettings1, map_controls::kToggleSettings2,
                              map_controls::kToggleSettings3, map_controls::kToggleSettings4})
    bind(wxEVT_CHECKBOX, c, &MapWindow::OnShowSettings);
  for (const XrcControl& c : {map_controls::kViewMap, map_controls::kViewImage,
                              map_controls::kViewPlotGps, map_controls::kViewPlotPdr})
    bind(wxEVT_RADIOBUTTON, c, &MapWindow::OnMapSelection);
  for (const XrcControl& c : {map_controls::kShowPdr, map_controls::kShowGps,
                              map_controls::kShowPdrMarkers, map_controls::kShowGpsMarkers})
    bind(wxEVT_CHECKBOX, c, &MapWindow::OnPdrGpsCheckBox);
  bind(wxEVT_CHECKBOX, map_controls::kAutoFit, &MapWindow::OnAutoFitTrack);
  bind(wxEVT_CHOICE, map_controls::kGpsFilter, &MapWindow::OnShowGPSFilter);
  bind(wxEVT_CHECKBOX, map_controls::kGpsAutoUpdate, &MapWindow::OnCheckAutoUpdatePlot);
  bind(wxEVT_CHECKBOX, map_controls::kPdrAutoUpdate, &MapWindow::OnCheckAutoUpdatePlot);
  bind(wxEVT_BUTTON, map_controls::kBrowseImage, &MapWindow::OnBrowseImage);
  bind(wxEVT_BUTTON, map_controls::kApply, &MapWindow::OnApply);
  bind(wxEVT_BUTTON, map_controls::kReset, &MapWindow::OnReset);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { ClearTracks(); }, XRCID("map_clear_tracks"));
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { FitTracks(); }, XRCID("map_fit_tracks"));
  bind(wxEVT_BUTTON, map_controls::kReload, &MapWindow::OnReload);
  bind(wxEVT_BUTTON, map_controls::kResetPdr, &MapWindow::OnResetPDR);
  bind(wxEVT_BUTTON, map_controls::kClearGpsPlots, &MapWindow::OnClearPlots);
  bind(wxEVT_BUTTON, map_controls::kClearPdrPlots, &MapWindow::OnClearPlots);
  bind(wxEVT_BUTTON, map_controls::kToggleGpsPlots, &MapWindow::OnButtonGPSPlots);
  bind(wxEVT_BUTTON, map_controls::kTogglePdrPlots, &MapWindow::OnButtonPDRPlots);
  bind(wxEVT_BUTTON, map_controls::kPdrSettings, &MapWindow::OnPDRSettings);

  Move(settings.mapX, settings.mapY);
  SetSize(ScaleSizeFromDIP(this, wxSize(settings.mapWidth, settings.mapHeight)));
  FitToScreen(this);

  FindLayoutControl<wxCheckBox>(this, map_controls::kGpsAutoUpdate)->SetValue(true);
  FindLayoutControl<wxCheckBox>(this, map_controls::kPdrAutoUpdate)->SetValue(true);
  CreatePlots();
  // The listener only posts to this window's queue, which goes with it.
  pdrSwitch_ =
      std::make_unique<PdrSwitch>(pdrCalls ? std::move(pdrCalls) : PdrCalls::Library(), [this] {
        return std::make_shared<MyPDRListener>(
            this, [this](std::function<void()> call) { CallAfter(std::move(call)); });
      });
  InitializePDR();
}

MapWindow::~MapWindow() {
  // First: once the listener is removed no step is in flight or posted.
  pdrSwitch_.reset();
  DeleteAllPlotLayers();
}

void MapWindow::Unavailable(const wxString& operation) {
  frame_->AddStatusMessage(4, MissingControlText("MapDialog", operation));
}

void MapWindow::HidePDRSettings() {
  auto* image = FindLayoutControl<wxWindow>(this, map_controls::kViewImage);
  auto* pdrPanel = FindLayoutControl<wxWindow>(this, map_controls::kSettingsPdrPanel);
  auto* showPdr = FindLayoutControl<wxWindow>(this, map_controls::kShowPdr);
  auto* pdrMarkers = FindLayoutControl<wxWindow>(this, map_controls::kShowPdrMarkers);
  auto* resetPdr = FindLayoutControl<wxWindow>(this, map_controls::kResetPdr);
  auto* plotPdr = FindLayoutControl<wxWindow>(this, map_controls::kViewPlotPdr);
  if (!image || !pdrPanel || !showPdr || !pdrMarkers || !resetPdr || !plotPdr) {
    Unavailable("HidePDRSettings");
    return;
  }
  for (wxWindow* window : {image, pdrPanel, showPdr, pdrMarkers, resetPdr, plotPdr}) window->Hide();
}

void MapWindow::InitializeTooltips() {
  struct Tip {
    const XrcControl& control;
    const char* text;
  };
  const Tip tips[] = {
      {map_controls::kToggleSettings1, "Hide the settings panel."},
      {map_controls::kToggleSettings2, "Show the settings panel."},
      {map_controls::kToggleSettings3, "Show the settings panel."},
      {map_controls::kToggleSettings4, "Show the settings panel."},
      {map_controls::kViewMap, "Show the world map."},
      {map_controls::kViewImage, "Show the image."},
      {map_controls::kViewPlotGps, "Show the GNSS plots."},
      {map_controls::kViewPlotPdr, "Show the PDR plots."},
      {map_controls::kShowPdr, "Show the PDR track."},
      {map_controls::kShowGps, "Show the GNSS track."},
      {map_controls::kShowPdrMarkers, "Show PDR markers on the track."},
      {map_controls::kShowGpsMarkers, "Show GNSS markers on the track."},
      {map_controls::kAutoFit, "Automatically fit the track(s) on the screen (every 3s)."},
      {map_controls::kGpsFilter,
       "Show invalid GNSS data in map and plots.\nNote: GNSS does need a time fix."},
      {map_controls::kGpsAutoUpdate, "Automatically fit the plots to new data."},
      {map_controls::kPdrAutoUpdate, "Automatically fit the plots to new data."},
      {map_controls::kStartCoord,
       "The start-coordinate for the PDR track on the map (format x;y)."},
      {map_controls::kStartHeading,
       "The initial heading for the PDR track on the map (value in degrees)."},
      {map_controls::kImgStartCoord,
       "The start-coordinate for the PDR track on the image (format x;y)."},
      {map_controls::kImgStartHeading,
       "The initial heading for the PDR track on the image (value in degrees)."},
      {map_controls::kMarkerHeading,
       "Offset applied to the heading of the PDR markers (value in degrees)"},
      {map_controls::kImgSrc, "The source of the image."},
      {map_controls::kImgBounds,
       "The image boundaries in meters (format x;y;w;h).\nThe first two values are the "
       "bottom-left coordinates, then the width and height."},
      {map_controls::kBrowseImage, "Browse for an image."},
      {map_controls::kApply, "Apply the PDR settings."},
      {map_controls::kReset, "Revert the changed PDR settings."},
      {map_controls::kClearTracks, "Clear the track(s)."},
      {map_controls::kFitTracks, "Fit the track(s) on the screen."},
      {map_controls::kReload, "Reload the map."},
      {map_controls::kToggleGpsPlots, "Show or hide plots."},
      {map_controls::kTogglePdrPlots, "Show or hide plots."},
  };
  std::vector<std::pair<wxWindow*, const char*>> found;
  for (const Tip& tip : tips) {
    wxWindow* window = FindLayoutControl<wxWindow>(this, tip.control);
    if (!window) {
      Unavailable("InitializeTooltips");
      return;
    }
    found.emplace_back(window, tip.text);
  }
  for (const auto& [window, text] : found) window->SetToolTip(wxString::FromUTF8(text));
}

void MapWindow::OnShowSettings(wxCommandEvent& event) {
  auto* panel = FindLayoutControl<wxPanel>(this, map_controls::kSettingsPanel);
  wxCheckBox* toggles[] = {FindLayoutControl<wxCheckBox>(this, map_controls::kToggleSettings1),
                           FindLayoutControl<wxCheckBox>(this, map_controls::kToggleSettings2),
                           FindLayoutControl<wxCheckBox>(this, map_controls::kToggleSettings3),
                           FindLayoutControl<wxCheckBox>(this, map_controls::kToggleSettings4)};
  if (!panel || !toggles[0] || !toggles[1] || !toggles[2] || !toggles[3]) {
    Unavailable("OnShowSettings");
    return;
  }
  const bool shown = event.GetInt() != 0;
  panel->Show(shown);
  toggles[0]->Show(shown);
  for (wxCheckBox* toggle : {toggles[1], toggles[2], toggles[3]}) toggle->Show(!shown);
  for (wxCheckBox* toggle : toggles) toggle->SetValue(shown);
  frame_->GetSettings().mapShowSettings = shown;
  Layout();
}

void MapWindow::OnMapSelection(wxCommandEvent&) {
  wxRadioButton* views[] = {FindLayoutControl<wxRadioButton>(this, map_controls::kViewMap),
                            FindLayoutControl<wxRadioButton>(this, map_controls::kViewImage),
                            FindLayoutControl<wxRadioButton>(this, map_controls::kViewPlotGps),
                            FindLayoutControl<wxRadioButton>(this, map_controls::kViewPlotPdr)};
  auto* book = FindLayoutControl<wxSimplebook>(this, map_controls::kPanels);
  if (!views[0] || !views[1] || !views[2] || !views[3] || !book) {
    Unavailable("OnMapSelection");
    return;
  }
  VelmoraStudioConfig& settings = frame_->GetSettings();
  for (int v = 0; v < 4; ++v) {
    if (views[v]->GetValue()) {
      settings.mapSelection = v;
      break;
    }
  }
  const int selection = settings.mapSelection;
  const bool expert = frame_->GetUserMode() >= 2;
  if (selection == 0 || selection == 1)
    RunMapScript(wxString::Format("enableContextMenu(%s);",
                                  expert && backend_ == MapBackend::WebKit ? "true" : "false"));
  switch (selection) {
    case 0:
      book->ChangeSelection(0);
      RunMapScript(
          wxString::Format("enableLayers(%s, %s);",
                           expert || settings.mapShowOpenStreetMapHDLayers ? "true" : "false",
                           expert || settings.mapShowGoogleMapsLayers ? "true" : "false"));
      RunMapScript("initMap();");
      break;
    case 1:
      book->ChangeSelection(0);
      RunMapScript(map_page_texts::InitImageScript(settings.mapImgBoundsY1, settings.mapImgBoundsX1,
                                                   settings.mapImgBoundsY2, settings.mapImgBoundsX2,
                                                   ImageUrl().ToStdWstring()));
      break;
    case 2:
      book->ChangeSelection(1);
      FitLayers();
      break;
    case 3:
      book->ChangeSelection(2);
      FitLayers();
      break;
    default: book->ChangeSelection(3); break;
  }
  if (selection == 0 || selection == 1) {
    RedrawTracks();
    if (firstFit_) {
      FitTracks();
      firstFit_ = false;
    }
  }
}

void MapWindow::OnPdrGpsCheckBox(wxCommandEvent&) {
  auto* showPdr = FindLayoutControl<wxCheckBox>(this, map_controls::kShowPdr);
  auto* showGps = FindLayoutControl<wxCheckBox>(this, map_controls::kShowGps);
  auto* pdrMarkers = FindLayoutControl<wxCheckBox>(this, map_controls::kShowPdrMarkers);
  auto* gpsMarkers = FindLayoutControl<wxCheckBox>(this, map_controls::kShowGpsMarkers);
  if (!showPdr || !showGps || !pdrMarkers || !gpsMarkers) {
    Unavailable("OnPdrGpsCheckBox");
    return;
  }
  VelmoraStudioConfig& settings = frame_->GetSettings();
  settings.mapShowPDRtracks = showPdr->GetValue();
  settings.mapShowGPStracks = showGps->GetValue();
  settings.mapShowPDRmarkers = pdrMarkers->GetValue();
  settings.mapShowGPSmarkers = gpsMarkers->GetValue();
  RunMapScript("clearTracks();");
  RedrawTracks();
}

void MapWindow::OnAutoFitTrack(wxCommandEvent& event) {
  frame_->GetSettings().mapAutoFitTrack = event.IsChecked();
  SyncTrackSettings();
  tracks_->ForceNextFit();
}

void MapWindow::OnShowGPSFilter(wxCommandEvent& event) {
  frame_->GetSettings().mapShowGPSFilter = event.GetSelection();
}

void MapWindow::OnApply(wxCommandEvent&) {
  auto* startCoord = FindLayoutControl<wxTextCtrl>(this, map_controls::kStartCoord);
  auto* startHeading = FindLayoutControl<wxTextCtrl>(this, map_controls::kStartHeading);
  auto* imgStartCoord = FindLayoutControl<wxTextCtrl>(this, map_controls::kImgStartCoord);
  auto* imgStartHeading = FindLayoutControl<wxTextCtrl>(this, map_controls::kImgStartHeading);
  auto* markerHeading = FindLayoutControl<wxTextCtrl>(this, map_controls::kMarkerHeading);
  auto* imgSrc = FindLayoutControl<wxTextCtrl>(this, map_controls::kImgSrc);
  auto* imgBounds = FindLayoutControl<wxTextCtrl>(this, map_controls::kImgBounds);
  if (!startCoord || !startHeading || !imgStartCoord || !imgStartHeading || !markerHeading ||
      !imgSrc || !imgBounds) {
    Unavailable("OnApply");
    return;
  }
  VelmoraStudioConfig& settings = frame_->GetSettings();
  // Each field: its numbers stored when they read, else the field turns red.
  const auto apply = [](wxTextCtrl* field, std::initializer_list<double*> targets) {
    const auto numbers =
        map_page_texts::ParseNumberList(field->GetValue().ToStdWstring(), targets.size());
    if (numbers) {
      size_t i = 0;
      for (double* target : targets) *target = (*numbers)[i++];
    }
    MarkField(field, numbers.has_value());
  };
  apply(startCoord, {&settings.mapPDRstartCoordX, &settings.mapPDRstartCoordY});
  apply(startHeading, {&settings.mapPDRstartHeading});
  apply(imgStartCoord, {&settings.mapImgPDRstartCoordX, &settings.mapImgPDRstartCoordY});
  apply(imgStartHeading, {&settings.mapImgPDRstartHeading});
  apply(markerHeading, {&settings.mapPDRmarkerHeadingOffset});
  settings.mapImageSource = imgSrc->GetValue();
  apply(imgBounds, {&settings.mapImgBoundsX1, &settings.mapImgBoundsY1, &settings.mapImgBoundsX2,
                    &settings.mapImgBoundsY2});
  Refresh();
  wxCommandEvent selection(wxEVT_RADIOBUTTON);
  selection.SetInt(settings.mapSelection);
  OnMapSelection(selection);
}

void MapWindow::OnReset(wxCommandEvent&) {
  wxRadioButton* views[] = {FindLayoutControl<wxRadioButton>(this, map_controls::kViewMap),
                            FindLayoutControl<wxRadioButton>(this, map_controls::kViewImage),
                            FindLayoutControl<wxRadioButton>(this, map_controls::kViewPlotGps),
                            FindLayoutControl<wxRadioButton>(this, map_controls::kViewPlotPdr)};
  auto* showPdr = FindLayoutControl<wxCheckBox>(this, map_controls::kShowPdr);
  auto* showGps = FindLayoutControl<wxCheckBox>(this, map_controls::kShowGps);
  auto* pdrMarkers = FindLayoutControl<wxCheckBox>(this, map_controls::kShowPdrMarkers);
  auto* gpsMarkers = FindLayoutControl<wxCheckBox>(this, map_controls::kShowGpsMarkers);
  auto* autoFit = FindLayoutControl<wxCheckBox>(this, map_controls::kAutoFit);
  auto* filter = FindLayoutControl<wxChoice>(this, map_controls::kGpsFilter);
  wxTextCtrl* fields[] = {FindLayoutControl<wxTextCtrl>(this, map_controls::kStartCoord),
                          FindLayoutControl<wxTextCtrl>(this, map_controls::kStartHeading),
                          FindLayoutControl<wxTextCtrl>(this, map_controls::kImgStartCoord),
                          FindLayoutControl<wxTextCtrl>(this, map_controls::kImgStartHeading),
                          FindLayoutControl<wxTextCtrl>(this, map_controls::kMarkerHeading),
                          FindLayoutControl<wxTextCtrl>(this, map_controls::kImgSrc),
                          FindLayoutControl<wxTextCtrl>(this, map_controls::kImgBounds)};
  bool missing = !views[0] || !views[1] || !views[2] || !views[3] || !showPdr || !showGps ||
                 !pdrMarkers || !gpsMarkers || !autoFit || !filter;
  for (wxTextCtrl* field : fields) missing = missing || !field;
  if (missing) {
    Unavailable("OnReset");
    return;
  }
  const VelmoraStudioConfig& settings = frame_->GetSettings();
  if (settings.mapSelection >= 0 && settings.mapSelection < 4)
    views[settings.mapSelection]->SetValue(true);
  showPdr->SetValue(settings.mapShowPDRtracks);
  showGps->SetValue(settings.mapShowGPStracks);
  pdrMarkers->SetValue(settings.mapShowPDRmarkers);
  gpsMarkers->SetValue(settings.mapShowGPSmarkers);
  autoFit->SetValue(settings.mapAutoFitTrack);
  filter->SetSelection(settings.mapShowGPSFilter);
  const auto pair = [](double a, double b) { return DoubleToString(a) + ";" + DoubleToString(b); };
  fields[0]->ChangeValue(pair(settings.mapPDRstartCoordX, settings.mapPDRstartCoordY));
  fields[1]->ChangeValue(DoubleToString(settings.mapPDRstartHeading));
  fields[2]->ChangeValue(pair(settings.mapImgPDRstartCoordX, settings.mapImgPDRstartCoordY));
  fields[3]->ChangeValue(DoubleToString(settings.mapImgPDRstartHeading));
  fields[4]->ChangeValue(DoubleToString(settings.mapPDRmarkerHeadingOffset));
  fields[5]->ChangeValue(settings.mapImageSource);
  fields[6]->ChangeValue(pair(settings.mapImgBoundsX1, settings.mapImgBoundsY1) + ";" +
                         pair(settings.mapImgBoundsX2, settings.mapImgBoundsY2));
  for (wxTextCtrl* field : {fields[0], fields[1], fields[2], fields[3], fields[4], fields[6]})
    MarkField(field, true);
  Refresh();
}

void MapWindow::OnBrowseImage(wxCommandEvent&) {
  auto* imgSrc = FindLayoutControl<wxTextCtrl>(this, map_controls::kImgSrc);
  if (!imgSrc) {
    Unavailable("OnBrowseImage");
    return;
  }
  const wxFileName start(imgSrc->GetValue());
  const bool exists = start.FileExists() || start.DirExists();
  const wxString path =
      Prompter::AskOpenPath(this, "Open file...", exists ? start.GetPath() : wxString(),
                            exists ? start.GetFullName() : wxString(), "All Files (*.*)|*.*",
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (path.empty()) return;
  imgSrc->ChangeValue(path);
  MarkField(imgSrc, true);
  Refresh();
}

void MapWindow::SaveGeometry() {
  VelmoraStudioConfig& settings = frame_->GetSettings();
  const wxPoint position = GetPosition();
  const wxSize size = ScaleSizeToDIP(this, GetSize());
  settings.mapX = position.x;
  settings.mapY = position.y;
  settings.mapWidth = size.x;
  settings.mapHeight = size.y;
}

void MapWindow::OnClose(wxCloseEvent&) {
  SaveGeometry();
  Hide();
}

void MapWindow::OnSize(wxSizeEvent& event) {
  if (!IsMaximized() && !IsFullScreen()) {
    const wxSize size = ScaleSizeToDIP(this, GetSize());
    frame_->GetSettings().mapWidth = size.x;
    frame_->GetSettings().mapHeight = size.y;
  }
  iconized_ = false;
  SetPlotsMinimized(false);
  CallAfter([this] { FitLayers(); });
  event.Skip();
}

void MapWindow::OnIconize(wxIconizeEvent& event) {
  iconized_ = event.IsIconized();
  SetPlotsMinimized(iconized_);
}

void MapWindow::OnDPIChanged(wxDPIChangedEvent& event) {
  SetBrowserZoom();
  event.Skip();
}
