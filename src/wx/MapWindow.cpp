#include "wx/MapWindow.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/display.h>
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

#include "wx/GuiHelpers.h"
#include "wx/GuiText.h"
#include "wx/LayoutLookup.h"
#include "wx/MapLayout.h"
#include "wx/MapPageTexts.h"
#include "wx/Prompter.h"
#include "wx/VelmoraStudio.h"

namespace layout = map_layout;

namespace {

const wxColour kInvalidField(255, 0, 0);

// The field's background: red for a value that was not taken, else the
// default.
void MarkField(wxTextCtrl* field, bool valid) {
  field->SetBackgroundColour(valid ? wxNullColour : kInvalidField);
  field->Refresh();
}

}  // namespace

MapWindow::MapWindow(VelmoraStudio* frame) : frame_(frame) {
  wxXmlResource::Get()->LoadDialog(this, frame, layout::kObject);
  for (const XrcControl& control :
       {layout::kToggleSettings1, layout::kToggleSettings2, layout::kToggleSettings3,
        layout::kToggleSettings4, layout::kViewMap,         layout::kViewImage,
        layout::kViewPlotGps,     layout::kViewPlotPdr,     layout::kShowPdr,
        layout::kShowGps,         layout::kShowPdrMarkers,  layout::kShowGpsMarkers,
        layout::kAutoFit,         layout::kGpsFilter,       layout::kGpsAutoUpdate,
        layout::kPdrAutoUpdate,   layout::kBrowseImage,     layout::kApply,
        layout::kReset,           layout::kClearTracks,     layout::kFitTracks,
        layout::kReload,          layout::kResetPdr,        layout::kClearGpsPlots,
        layout::kClearPdrPlots,   layout::kToggleGpsPlots,  layout::kTogglePdrPlots,
        layout::kPdrSettings}) {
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
    FindLayoutControl<wxRadioButton>(this, layout::kViewPlotGps)->SetLabel("Plot");
    if (wxSizer* sizer =
            FindLayoutControl<wxChoice>(this, layout::kGpsFilter)->GetContainingSizer())
      sizer->InsertStretchSpacer(1, 1);
  }
  backend_ =
      wxWebView::IsBackendAvailable(wxWebViewBackendWebKit) ? MapBackend::WebKit : MapBackend::None;
  InitializeMapURL();
  InitializeTooltips();

  auto* pdrSettings = FindLayoutControl<wxBitmapButton>(this, layout::kPdrSettings);
  const wxSize icon(16, 16);
  pdrSettings->SetBitmap(VelmoraStudio::GetBitmapBundle("preferences-system-4", icon, false));
  pdrSettings->SetBitmapDisabled(
      VelmoraStudio::GetBitmapBundle("preferences-system-4", icon, true));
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
  for (const XrcControl& c : {layout::kToggleSettings1, layout::kToggleSettings2,
                              layout::kToggleSettings3, layout::kToggleSettings4})
    bind(wxEVT_CHECKBOX, c, &MapWindow::OnShowSettings);
  for (const XrcControl& c :
       {layout::kViewMap, layout::kViewImage, layout::kViewPlotGps, layout::kViewPlotPdr})
    bind(wxEVT_RADIOBUTTON, c, &MapWindow::OnMapSelection);
  for (const XrcControl& c :
       {layout::kShowPdr, layout::kShowGps, layout::kShowPdrMarkers, layout::kShowGpsMarkers})
    bind(wxEVT_CHECKBOX, c, &MapWindow::OnPdrGpsCheckBox);
  bind(wxEVT_CHECKBOX, layout::kAutoFit, &MapWindow::OnAutoFitTrack);
  bind(wxEVT_CHOICE, layout::kGpsFilter, &MapWindow::OnShowGPSFilter);
  bind(wxEVT_CHECKBOX, layout::kGpsAutoUpdate, &MapWindow::OnCheckAutoUpdatePlot);
  bind(wxEVT_CHECKBOX, layout::kPdrAutoUpdate, &MapWindow::OnCheckAutoUpdatePlot);
  bind(wxEVT_BUTTON, layout::kBrowseImage, &MapWindow::OnBrowseImage);
  bind(wxEVT_BUTTON, layout::kApply, &MapWindow::OnApply);
  bind(wxEVT_BUTTON, layout::kReset, &MapWindow::OnReset);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { ClearTracks(); }, XRCID("map_clear_tracks"));
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { FitTracks(); }, XRCID("map_fit_tracks"));
  bind(wxEVT_BUTTON, layout::kReload, &MapWindow::OnReload);
  bind(wxEVT_BUTTON, layout::kResetPdr, &MapWindow::OnResetPDR);
  bind(wxEVT_BUTTON, layout::kClearGpsPlots, &MapWindow::OnClearPlots);
  bind(wxEVT_BUTTON, layout::kClearPdrPlots, &MapWindow::OnClearPlots);
  bind(wxEVT_BUTTON, layout::kToggleGpsPlots, &MapWindow::OnButtonGPSPlots);
  bind(wxEVT_BUTTON, layout::kTogglePdrPlots, &MapWindow::OnButtonPDRPlots);
  bind(wxEVT_BUTTON, layout::kPdrSettings, &MapWindow::OnPDRSettings);

  Move(settings.mapX, settings.mapY);
  SetSize(ScaleSizeFromDIP(this, wxSize(settings.mapWidth, settings.mapHeight)));
  int display = wxDisplay::GetFromWindow(this);
  if (display == wxNOT_FOUND) {
    Centre(wxBOTH);
    display = 0;
  }
  const wxRect area = wxDisplay(static_cast<unsigned>(display)).GetClientArea();
  const wxSize size = GetSize();
  if (size.x > area.width || size.y > area.height) SetSize(area);

  FindLayoutControl<wxCheckBox>(this, layout::kGpsAutoUpdate)->SetValue(true);
  FindLayoutControl<wxCheckBox>(this, layout::kPdrAutoUpdate)->SetValue(true);
  CreatePlots();
  InitializePDR();
}

MapWindow::~MapWindow() = default;

void MapWindow::Unavailable(const wxString& operation) {
  frame_->AddStatusMessage(4, "MapDialog: " + operation + " resource unavailable");
}

void MapWindow::HidePDRSettings() {
  auto* image = FindLayoutControl<wxWindow>(this, layout::kViewImage);
  auto* pdrPanel = FindLayoutControl<wxWindow>(this, layout::kSettingsPdrPanel);
  auto* showPdr = FindLayoutControl<wxWindow>(this, layout::kShowPdr);
  auto* pdrMarkers = FindLayoutControl<wxWindow>(this, layout::kShowPdrMarkers);
  auto* resetPdr = FindLayoutControl<wxWindow>(this, layout::kResetPdr);
  auto* plotPdr = FindLayoutControl<wxWindow>(this, layout::kViewPlotPdr);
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
      {layout::kToggleSettings1, "Hide the settings panel."},
      {layout::kToggleSettings2, "Show the settings panel."},
      {layout::kToggleSettings3, "Show the settings panel."},
      {layout::kToggleSettings4, "Show the settings panel."},
      {layout::kViewMap, "Show the world map."},
      {layout::kViewImage, "Show the image."},
      {layout::kViewPlotGps, "Show the GNSS plots."},
      {layout::kViewPlotPdr, "Show the PDR plots."},
      {layout::kShowPdr, "Show the PDR track."},
      {layout::kShowGps, "Show the GNSS track."},
      {layout::kShowPdrMarkers, "Show PDR markers on the track."},
      {layout::kShowGpsMarkers, "Show GNSS markers on the track."},
      {layout::kAutoFit, "Automatically fit the track(s) on the screen (every 3s)."},
      {layout::kGpsFilter,
       "Show invalid GNSS data in map and plots.\nNote: GNSS does need a time fix."},
      {layout::kGpsAutoUpdate, "Automatically fit the plots to new data."},
      {layout::kPdrAutoUpdate, "Automatically fit the plots to new data."},
      {layout::kStartCoord, "The start-coordinate for the PDR track on the map (format x;y)."},
      {layout::kStartHeading,
       "The initial heading for the PDR track on the map (value in degrees)."},
      {layout::kImgStartCoord, "The start-coordinate for the PDR track on the image (format x;y)."},
      {layout::kImgStartHeading,
       "The initial heading for the PDR track on the image (value in degrees)."},
      {layout::kMarkerHeading,
       "Offset applied to the heading of the PDR markers (value in degrees)"},
      {layout::kImgSrc, "The source of the image."},
      {layout::kImgBounds,
       "The image boundaries in meters (format x;y;w;h).\nThe first two values are the "
       "bottom-left coordinates, then the width and height."},
      {layout::kBrowseImage, "Browse for an image."},
      {layout::kApply, "Apply the PDR settings."},
      {layout::kReset, "Revert the changed PDR settings."},
      {layout::kClearTracks, "Clear the track(s)."},
      {layout::kFitTracks, "Fit the track(s) on the screen."},
      {layout::kReload, "Reload the map."},
      {layout::kToggleGpsPlots, "Show or hide plots."},
      {layout::kTogglePdrPlots, "Show or hide plots."},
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
  auto* panel = FindLayoutControl<wxPanel>(this, layout::kSettingsPanel);
  wxCheckBox* toggles[] = {FindLayoutControl<wxCheckBox>(this, layout::kToggleSettings1),
                           FindLayoutControl<wxCheckBox>(this, layout::kToggleSettings2),
                           FindLayoutControl<wxCheckBox>(this, layout::kToggleSettings3),
                           FindLayoutControl<wxCheckBox>(this, layout::kToggleSettings4)};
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
  wxRadioButton* views[] = {FindLayoutControl<wxRadioButton>(this, layout::kViewMap),
                            FindLayoutControl<wxRadioButton>(this, layout::kViewImage),
                            FindLayoutControl<wxRadioButton>(this, layout::kViewPlotGps),
                            FindLayoutControl<wxRadioButton>(this, layout::kViewPlotPdr)};
  auto* book = FindLayoutControl<wxSimplebook>(this, layout::kPanels);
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
  auto* showPdr = FindLayoutControl<wxCheckBox>(this, layout::kShowPdr);
  auto* showGps = FindLayoutControl<wxCheckBox>(this, layout::kShowGps);
  auto* pdrMarkers = FindLayoutControl<wxCheckBox>(this, layout::kShowPdrMarkers);
  auto* gpsMarkers = FindLayoutControl<wxCheckBox>(this, layout::kShowGpsMarkers);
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
  auto* startCoord = FindLayoutControl<wxTextCtrl>(this, layout::kStartCoord);
  auto* startHeading = FindLayoutControl<wxTextCtrl>(this, layout::kStartHeading);
  auto* imgStartCoord = FindLayoutControl<wxTextCtrl>(this, layout::kImgStartCoord);
  auto* imgStartHeading = FindLayoutControl<wxTextCtrl>(this, layout::kImgStartHeading);
  auto* markerHeading = FindLayoutControl<wxTextCtrl>(this, layout::kMarkerHeading);
  auto* imgSrc = FindLayoutControl<wxTextCtrl>(this, layout::kImgSrc);
  auto* imgBounds = FindLayoutControl<wxTextCtrl>(this, layout::kImgBounds);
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
  wxRadioButton* views[] = {FindLayoutControl<wxRadioButton>(this, layout::kViewMap),
                            FindLayoutControl<wxRadioButton>(this, layout::kViewImage),
                            FindLayoutControl<wxRadioButton>(this, layout::kViewPlotGps),
                            FindLayoutControl<wxRadioButton>(this, layout::kViewPlotPdr)};
  auto* showPdr = FindLayoutControl<wxCheckBox>(this, layout::kShowPdr);
  auto* showGps = FindLayoutControl<wxCheckBox>(this, layout::kShowGps);
  auto* pdrMarkers = FindLayoutControl<wxCheckBox>(this, layout::kShowPdrMarkers);
  auto* gpsMarkers = FindLayoutControl<wxCheckBox>(this, layout::kShowGpsMarkers);
  auto* autoFit = FindLayoutControl<wxCheckBox>(this, layout::kAutoFit);
  auto* filter = FindLayoutControl<wxChoice>(this, layout::kGpsFilter);
  wxTextCtrl* fields[] = {FindLayoutControl<wxTextCtrl>(this, layout::kStartCoord),
                          FindLayoutControl<wxTextCtrl>(this, layout::kStartHeading),
                          FindLayoutControl<wxTextCtrl>(this, layout::kImgStartCoord),
                          FindLayoutControl<wxTextCtrl>(this, layout::kImgStartHeading),
                          FindLayoutControl<wxTextCtrl>(this, layout::kMarkerHeading),
                          FindLayoutControl<wxTextCtrl>(this, layout::kImgSrc),
                          FindLayoutControl<wxTextCtrl>(this, layout::kImgBounds)};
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
  auto* imgSrc = FindLayoutControl<wxTextCtrl>(this, layout::kImgSrc);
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
