/*
 * Shows GNSS fixes and dead-reckoning steps as tracks in a web page or as plots over time. Live
 * samples and steps of the selected port go two ways: MapTracks turns them into page scripts, and
 * plot layers, one per node series, take their values. The main window's settings hold the chosen
 * view and options; handlers write them and OnMapSelection applies them. Scripts are dropped until
 * the page has loaded, and OnPageLoaded then redraws from what is stored. AddNodeLayers must have
 * made a node's layers before its values can be plotted.
 */
#include "wx/MapWindow.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/webview.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <limits>
#include <utility>

#include "calc/pdr/Step.h"
#include "data/SensorInfo.h"
#include "data/TextEscape.h"
#include "dll/DebugLog.h"
#include "wx/ControlLookup.h"
#include "wx/DialogFit.h"
#include "wx/DipScaling.h"
#include "wx/LayoutLookup.h"
#include "wx/MapPageHandler.h"
#include "wx/PlotAxisLocks.h"
#include "wx/Prompter.h"
#include "wx/ResourceImages.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/controls/MathPlot.h"
#include "wx/controls/mpFXYVector.h"
#include "wx/controls/mpScaleX.h"
#include "wx/controls/mpScaleY.h"
#include "wx/map/MapLayout.h"
#include "wx/map/MapPageTexts.h"
#include "wx/map/MapSettingsForm.h"
#include "wx/map/PdrCalls.h"
#include "wx/map/PdrSwitch.h"

namespace map_controls = map_layout;

namespace {

const wxColour kInvalidField(255, 0, 0);

// The field's background: red for a value that was not taken, else the
// default.
void MarkField(wxTextCtrl* field, bool valid) {
  // wxNullColour drops the custom background, so a corrected field goes back to the default colour
  // instead of a fixed one.
  field->SetBackgroundColour(valid ? wxNullColour : kInvalidField);
  field->Refresh();
}

// The scheme the page and image files are served under, through the
// program's file system (which reads the resource archive).
const wxString kMapScheme = "wxfs";
const wxString kMapPage = "leaflet/mapview.html";

// The x scale's labels: hours:minutes:seconds of the time of day.
constexpr int kMapTimeLabelMode = 5;

const XrcControl& PlotPanel(MapPlotKind kind) {
  return kind == MapPlotKind::Gnss ? map_controls::kPlotGpsPanel : map_controls::kPlotPdrPanel;
}

// Drops a layer's points but keeps the layer in its plot, so the indexes into the layer lists stay
// valid. The lock is held because drawing may run on another thread (UseThread in AddGraph).
void EmptyMapLayer(mpFXYVector* layer) {
  mpFXYLocker lock(layer);
  layer->KeepLast(0);
}

}  // namespace

// Builds in a fixed order: controls are checked, the track store is made, the settings fill the
// controls, handlers are bound, and plots and the step listener come last. If a control is missing
// it returns early with tracks_ and pdrSwitch_ empty and no handler bound, which is why methods
// such as UpdateTracks test the pointer first.
MapWindow::MapWindow(std::unique_ptr<MapFrame> frame, std::shared_ptr<PdrCalls> pdrCalls)
    : frame_(std::move(frame)) {
  // Fills this window from the resource, so the lookups below must come after it. A failed load
  // shows up as missing controls in the loop that follows.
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
  // The store keeps a reference to trackSettings_, not a copy, so SyncTrackSettings can change the
  // options in place. The callbacks ask the main window at the time of use, so a change of port,
  // colour or node visibility needs no new store.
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

  // Below user mode 2 the buttons of the image view (1) and the PDR plots (3) are hidden, so a
  // stored choice of either moves to its neighbour: 1 becomes 0, the world map, and 3 becomes 2,
  // the GNSS plots. This must precede OnReset, which checks the button of the stored view.
  if (frame_->GetUserMode() < 2) {
    HidePDRSettings();
    if (settings.mapSelection == 1) settings.mapSelection = 0;
    if (settings.mapSelection == 3) settings.mapSelection = 2;
    FindLayoutControl<wxRadioButton>(this, map_controls::kViewPlotGps)->SetLabel("Plot");
    if (wxSizer* sizer =
            FindLayoutControl<wxChoice>(this, map_controls::kGpsFilter)->GetContainingSizer())
      sizer->InsertStretchSpacer(1, 1);
  }
  // Without WebKit the window still opens: OnShow then makes no web view, and the plots do not
  // depend on one.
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

  // OnReset copies the settings into the controls. It runs before the handlers are bound, so
  // filling the controls cannot write half-finished values back to the settings.
  wxCommandEvent reset(wxEVT_BUTTON);
  OnReset(reset);
  wxCommandEvent show(wxEVT_CHECKBOX);
  // OnShowSettings reads the wanted state from the event's integer, so a made-up event is enough
  // to restore the panel.
  show.SetInt(settings.mapShowSettings ? 1 : 0);
  OnShowSettings(show);

  Bind(wxEVT_SHOW, &MapWindow::OnShow, this);
  Bind(wxEVT_CLOSE_WINDOW, &MapWindow::OnClose, this);
  Bind(wxEVT_SIZE, &MapWindow::OnSize, this);
  Bind(wxEVT_ICONIZE, &MapWindow::OnIconize, this);
  Bind(wxEVT_DPI_CHANGED, &MapWindow::OnDPIChanged, this);
  // XRCID gives the same number for the same name, so the ids bound here match those the resource
  // gave its controls. The events reach this window by propagating up from them.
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

  // Position is stored in plain pixels and size in display-independent units, matching
  // SaveGeometry. FitToScreen comes last because it works on the restored rectangle.
  Move(settings.mapX, settings.mapY);
  SetSize(ScaleSizeFromDIP(this, wxSize(settings.mapWidth, settings.mapHeight)));
  FitToScreen(this);

  // Both auto-update boxes start checked whenever the window is built; their state is not kept in
  // the settings.
  FindLayoutControl<wxCheckBox>(this, map_controls::kGpsAutoUpdate)->SetValue(true);
  FindLayoutControl<wxCheckBox>(this, map_controls::kPdrAutoUpdate)->SetValue(true);
  CreatePlots();
  // The listener only posts to this window's queue, which goes with it.
  pdrSwitch_ =
      std::make_unique<PdrSwitch>(pdrCalls ? std::move(pdrCalls) : PdrCalls::Library(), [this] {
        // The listener gets CallAfter as its way into the window: the work it posts runs later on
        // the GUI thread, where tracks and plots may be changed.
        return std::make_shared<MyPDRListener>(
            this, [this](std::function<void()> call) { CallAfter(std::move(call)); });
      });
  // Steps may start to arrive once this has run, so the track store and the plots have to exist
  // already.
  InitializePDR();
}

// The plot layers may go once no PDR step can reach AddPDRPlotStep any more. If the constructor
// gave up early, pdrSwitch_ and the plot lists are empty and both steps do nothing.
MapWindow::~MapWindow() {
  // First: once the listener is removed no step is in flight or posted.
  pdrSwitch_.reset();
  DeleteAllPlotLayers();
}

// Reports a missing control in the main window's status line. Callers return right after it,
// except UpdateAxisLabels, which goes on with the next plot.
void MapWindow::Unavailable(const wxString& operation) {
  frame_->AddStatusMessage(4, MissingControlText("MapDialog", operation));
}

// Looks up the six controls first and hides them once they are all found, so the layout is not
// left half hidden.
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
  // Works in two passes: tips are set after the whole table was found, so one missing control
  // leaves the window without these tooltips rather than with some of them.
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

// One state drives the panel and the four checkboxes. Toggle 1 is visible together with the panel,
// the other three while it is hidden, and all four get the same value, so the one seen next
// carries the right mark. For an integer of 0 the panel and toggle 1 vanish and toggles 2 to 4
// appear unchecked.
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

// Applies the chosen view, for a click as well as for the calls from OnApply and OnPageLoaded. The
// view is read from the radio buttons, not from the event. ChooseMapView turns the settings into a
// page of the book, scripts and two flags, which are carried out in that order.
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
  // The index of the checked button is the stored number: 0 map, 1 image, 2 GNSS plots, 3 PDR
  // plots. With none checked the stored selection stays.
  for (int v = 0; v < 4; ++v) {
    if (views[v]->GetValue()) {
      settings.mapSelection = v;
      break;
    }
  }
  map_page_texts::MapViewInputs inputs;
  inputs.selection = settings.mapSelection;
  inputs.expert = frame_->GetUserMode() >= 2;
  inputs.webKit = backend_ == MapBackend::WebKit;
  inputs.openStreetMapHDLayers = settings.mapShowOpenStreetMapHDLayers;
  inputs.googleMapsLayers = settings.mapShowGoogleMapsLayers;
  inputs.imageY1 = settings.mapImgBoundsY1;
  inputs.imageX1 = settings.mapImgBoundsX1;
  inputs.imageY2 = settings.mapImgBoundsY2;
  inputs.imageX2 = settings.mapImgBoundsX2;
  // ImageUrl looks at the disk, so it is asked just when the image view needs it.
  if (inputs.selection == 1) inputs.imageUrl = ImageUrl().ToStdWstring();
  const map_page_texts::MapView view = map_page_texts::ChooseMapView(inputs);
  book->ChangeSelection(static_cast<size_t>(view.page));
  for (const std::wstring& script : view.scripts) RunMapScript(wxString(script));
  // FitLayers picks the plot set by settings.mapSelection, so this has to come after the loop that
  // stores it.
  if (view.fitPlots) FitLayers();
  if (view.drawTracks) {
    RedrawTracks();
    // The first drawing of tracks is followed by one fit. Later view changes add none here, so
    // they do not move the map on this account.
    if (firstFit_) {
      FitTracks();
      firstFit_ = false;
    }
  }
}

// Stores the four boxes, then wipes the page and sends the stored tracks again, because what was
// just switched off is still drawn there.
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

// The options are synced before ForceNextFit so that the next update works with the new auto-fit
// choice. tracks_ needs no test, as the handler is bound after the constructor made it.
void MapWindow::OnAutoFitTrack(wxCommandEvent& event) {
  frame_->GetSettings().mapAutoFitTrack = event.IsChecked();
  SyncTrackSettings();
  tracks_->ForceNextFit();
}

// Stores the index of the choice, which serves as the filter number itself; MapTrackSettings lists
// what the numbers mean. The track store sees it at the next SyncTrackSettings.
void MapWindow::OnShowGPSFilter(wxCommandEvent& event) {
  frame_->GetSettings().mapShowGPSFilter = event.GetSelection();
}

// Returns the fields in the order of map_settings_form::kFields, so index f means the same field
// here, in the texts and in the result of Apply. A field that was not found is a null entry, which
// callers must check before use.
std::array<wxTextCtrl*, map_settings_form::kFieldCount> MapWindow::PdrFields() {
  std::array<wxTextCtrl*, map_settings_form::kFieldCount> fields{};
  for (size_t f = 0; f < fields.size(); ++f)
    fields[f] = FindLayoutControl<wxTextCtrl>(this, *map_settings_form::kFields[f]);
  return fields;
}

// Takes the typed values into the settings field by field, so one unreadable field does not keep
// the others from being stored. It then runs OnMapSelection, which brings the page in line with
// the new values.
void MapWindow::OnApply(wxCommandEvent&) {
  namespace form = map_settings_form;
  const std::array<wxTextCtrl*, form::kFieldCount> fields = PdrFields();
  if (std::find(fields.begin(), fields.end(), nullptr) != fields.end()) {
    Unavailable("OnApply");
    return;
  }
  VelmoraStudioConfig& settings = frame_->GetSettings();
  form::FieldTexts texts;
  for (size_t f = 0; f < form::kFieldCount; ++f) texts[f] = fields[f]->GetValue();
  // Each field's numbers stored when they read, else the field turns red.
  const auto taken = form::Apply(texts, settings);
  for (size_t f = 0; f < form::kFieldCount; ++f)
    if (f != form::kImgSrc) MarkField(fields[f], taken[f]);
  Refresh();
  wxCommandEvent selection(wxEVT_RADIOBUTTON);
  selection.SetInt(settings.mapSelection);
  OnMapSelection(selection);
}

// Fills the controls from the settings and so throws away typed values that were not applied. It
// changes no setting, and checking a radio button here does not switch the view; OnMapSelection
// does that.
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
  const std::array<wxTextCtrl*, map_settings_form::kFieldCount> fields = PdrFields();
  bool missing = !views[0] || !views[1] || !views[2] || !views[3] || !showPdr || !showGps ||
                 !pdrMarkers || !gpsMarkers || !autoFit || !filter;
  for (wxTextCtrl* field : fields) missing = missing || !field;
  if (missing) {
    Unavailable("OnReset");
    return;
  }
  const VelmoraStudioConfig& settings = frame_->GetSettings();
  // A stored selection outside 0 to 3 would index past the array, so the radio buttons are then
  // left as they are.
  if (settings.mapSelection >= 0 && settings.mapSelection < 4)
    views[settings.mapSelection]->SetValue(true);
  showPdr->SetValue(settings.mapShowPDRtracks);
  showGps->SetValue(settings.mapShowGPStracks);
  pdrMarkers->SetValue(settings.mapShowPDRmarkers);
  gpsMarkers->SetValue(settings.mapShowGPSmarkers);
  autoFit->SetValue(settings.mapAutoFitTrack);
  filter->SetSelection(settings.mapShowGPSFilter);
  const map_settings_form::FieldTexts texts = map_settings_form::TextsOf(settings);
  for (size_t f = 0; f < map_settings_form::kFieldCount; ++f) {
    // ChangeValue sends no text event, unlike SetValue, so filling the form does not look like
    // typing.
    fields[f]->ChangeValue(texts[f]);
    if (f != map_settings_form::kImgSrc) MarkField(fields[f], true);
  }
  Refresh();
}

// Puts the picked path into the field and stops there; the setting changes when OnApply reads the
// field.
void MapWindow::OnBrowseImage(wxCommandEvent&) {
  auto* imgSrc = FindLayoutControl<wxTextCtrl>(this, map_controls::kImgSrc);
  if (!imgSrc) {
    Unavailable("OnBrowseImage");
    return;
  }
  const wxFileName start(imgSrc->GetValue());
  // The dialog starts at the current image if it is on disk: for "/maps/hall.png" the folder is
  // "/maps" and the name "hall.png". For a source not found there, such as a web address, both are
  // empty.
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

// The size is stored free of the display's scale so that it suits another display later: 1200 by
// 900 pixels at 150 percent become 800 by 600. The position stays in pixels, as the constructor
// expects.
void MapWindow::SaveGeometry() {
  VelmoraStudioConfig& settings = frame_->GetSettings();
  const wxPoint position = GetPosition();
  const wxSize size = ScaleSizeToDIP(this, GetSize());
  settings.mapX = position.x;
  settings.mapY = position.y;
  settings.mapWidth = size.x;
  settings.mapHeight = size.y;
}

// Closing hides the window and does not destroy it, as the event is not skipped. Tracks, plots and
// the loaded page live on, and new data can still be added while it is hidden.
void MapWindow::OnClose(wxCloseEvent&) {
  SaveGeometry();
  Hide();
}

// A maximized or full-screen size is not stored here, so the normal size is kept for later. A size
// event is also taken as a sign that the window is no longer iconized, which lets FitLayers and
// track updates run again.
void MapWindow::OnSize(wxSizeEvent& event) {
  if (!IsMaximized() && !IsFullScreen()) {
    const wxSize size = ScaleSizeToDIP(this, GetSize());
    frame_->GetSettings().mapWidth = size.x;
    frame_->GetSettings().mapHeight = size.y;
  }
  iconized_ = false;
  SetPlotsMinimized(false);
  // The fit waits until this event is done, because Skip lets the default handler lay out the
  // children first and the fit should see their new sizes.
  CallAfter([this] { FitLayers(); });
  event.Skip();
}

// While the flag is set, FitLayers returns at once and UpdateTracks tells the store that nothing
// is shown.
void MapWindow::OnIconize(wxIconizeEvent& event) {
  iconized_ = event.IsIconized();
  SetPlotsMinimized(iconized_);
}

void MapWindow::OnDPIChanged(wxDPIChangedEvent& event) {
  SetBrowserZoom();
  event.Skip();
}

// The page: where it is found, the web view made at the first show, the
// page's events, the scripts run in it and its one message.

void MapWindow::InitializeMapURL() {
  // The folder is made absolute so that the URL does not depend on the working directory at the
  // time of loading.
  wxFileName folder = wxFileName::DirName(GetResourceDirectory());
  folder.MakeAbsolute();
  const wxString base = folder.GetPath(wxPATH_GET_SEPARATOR);
  // The page as a plain file wins over the archive's.
  const bool plain = wxFileName::FileExists(base + kMapPage);
  // For a plain file the folder's URL is followed by "leaflet/mapview.html", for the archive by
  // "velmora.xrs;protocol=zip/leaflet/mapview.html", where the part after "zip/" is the path
  // inside the archive. The page events compare their URL with this exact text, so it must not
  // change while the page is in use.
  mapUrl_ = wxString(map_page_texts::FileUrl(kMapScheme.ToStdWstring(), base.ToStdWstring())) +
            (plain ? "" : "velmora.xrs;protocol=zip/") + kMapPage;
}

// A source that names a file on disk becomes a URL of the page's own scheme, so the page can load
// it through the same handler. Empty text, or text that is not an existing file, goes back
// unchanged, which lets a web address through.
wxString MapWindow::ImageUrl() const {
  const wxString& source = frame_->GetSettings().mapImageSource;
  wxFileName file(source);
  if (source.empty() || !file.FileExists()) return source;
  file.MakeAbsolute();
  return wxString(
      map_page_texts::FileUrl(kMapScheme.ToStdWstring(), file.GetFullPath().ToStdWstring()));
}

// The web view is made at the first show. The flag is cleared before the checks, so a missing
// panel or web view is reported once and not tried again at the next show.
void MapWindow::OnShow(wxShowEvent& event) {
  event.Skip();
  if (!firstShow_ || !event.IsShown()) return;
  firstShow_ = false;
  // This waits until the show event is done. The fitted size then becomes the lower limit for
  // resizing.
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
  // The view starts on a blank page because the handler must be registered before a URL of its
  // scheme is loaded. The blank page's own loaded event does not match mapUrl_, so OnPageLoaded
  // passes over it.
  webView_ = wxWebView::New(panel, wxID_ANY, "about:blank", wxDefaultPosition, wxDefaultSize,
                            wxWebViewBackendDefault, 0, "wxWebView");
  webView_->RegisterHandler(wxSharedPtr<wxWebViewHandler>(new MapPageHandler(kMapScheme)));
  webView_->LoadURL(mapUrl_);
  webView_->EnableContextMenu(false);
  webView_->Bind(wxEVT_WEBVIEW_NAVIGATING, &MapWindow::OnPageNavigating, this);
  webView_->Bind(wxEVT_WEBVIEW_LOADED, &MapWindow::OnPageLoaded, this);
  webView_->Bind(wxEVT_WEBVIEW_ERROR, &MapWindow::OnPageError, this);
  // Gives the page an object named wx_msg to post text through; what it posts arrives in
  // OnSetStartCoord.
  webView_->AddScriptMessageHandler("wx_msg");
  webView_->Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, &MapWindow::OnSetStartCoord, this);
  // The view joins a panel that was already laid out, so the panel needs a sizer and a Layout of
  // its own to give the view its full area.
  if (!panel->GetSizer()) panel->SetSizer(new wxBoxSizer(wxVERTICAL));
  panel->GetSizer()->Add(webView_, 1, wxEXPAND);
  panel->Layout();
}

// The decision rests on the target, the page's own URL and whether the page has loaded. A link
// meant for the browser is vetoed as well as launched, so the map page stays in the view.
void MapWindow::OnPageNavigating(wxWebViewEvent& event) {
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
  // The URL test passes over pages other than the map. The pageFailed_ test keeps a loaded event
  // that follows an error from counting as a success.
  if (event.GetURL() != mapUrl_ || pageFailed_) return;
  pageLoaded_ = true;
  // Scripts sent before this point were dropped, so the current view is applied again:
  // OnMapSelection sends its scripts and, where the view asks for it, redraws the stored tracks.
  // The work is put off until the web view's event handler has returned.
  CallAfter([this] {
    SetBrowserZoom();
    wxCommandEvent selection(wxEVT_RADIOBUTTON);
    OnMapSelection(selection);
  });
}

void MapWindow::OnPageError(wxWebViewEvent& event) {
  // An error for another URL, such as a picture within the page, is reported but leaves the map
  // running. An error for the page itself holds back scripts until OnReload.
  if (event.GetURL() == mapUrl_) {
    pageFailed_ = true;
    pageLoaded_ = false;
  }
  frame_->AddStatusMessage(
      0,
      wxString::Format("Error; url='%s', error='%s (%s)'", event.GetURL(),
                       wxString(map_page_texts::ErrorKindName(event.GetInt())), event.GetString()));
}

// Both flags are cleared before loading: pageLoaded_ to hold scripts back from a half-loaded page,
// and pageFailed_ because OnPageLoaded would otherwise ignore the new page. Before the first show
// there is no view, and just the flags change.
void MapWindow::OnReload(wxCommandEvent&) {
  pageLoaded_ = false;
  pageFailed_ = false;
  if (webView_) webView_->LoadURL(mapUrl_);
}

void MapWindow::SetBrowserZoom() {
  // The web engine follows the display's scale itself: no zoom command.
}

// The scripts of this window pass through here. Dropped ones are not queued, so the page depends
// on the later redraw that OnPageLoaded starts. The call returns without waiting, and no result is
// read.
void MapWindow::RunMapScript(const wxString& script) {
  if (script.empty() || !pageLoaded_ || !webView_) return;
  webView_->RunScriptAsync(script);
}

// Puts a coordinate posted by the page into the start field, the map's for selection 0 and the
// image's otherwise, and applies it as if it had been typed. OnApply reads the whole form, so
// other edited fields are stored along with it.
void MapWindow::OnSetStartCoord(wxWebViewEvent& event) {
  auto* startCoord = FindLayoutControl<wxTextCtrl>(this, map_controls::kStartCoord);
  auto* imgStartCoord = FindLayoutControl<wxTextCtrl>(this, map_controls::kImgStartCoord);
  if (!startCoord || !imgStartCoord) {
    Unavailable("OnSetStartCoord");
    return;
  }
  const int selection = frame_->GetSettings().mapSelection;
  const auto text = map_page_texts::StartCoordText(event.GetString().ToStdWstring(), selection);
  if (!text) {
    VM_LOG(1, L"Map page: no start coordinate in "
                  << velmora::utils::textForLog(event.GetString().ToStdWstring()));
    return;
  }
  (selection == 0 ? startCoord : imgStartCoord)->ChangeValue(wxString(*text));
  wxCommandEvent apply(wxEVT_BUTTON);
  OnApply(apply);
}

// The tracks: what the main window and the step listener hand in goes to
// the track store, and the scripts it returns run in the page.

void MapWindow::SyncTrackSettings() {
  // Assigns over the very object tracks_ refers to, which is how new options reach the store. It
  // must therefore run before store calls that depend on them.
  trackSettings_ = map_settings_form::TrackSettingsOf(frame_->GetSettings());
}

void MapWindow::RunMapScripts(const MapScripts& scripts) {
  for (const wxString& script : scripts) RunMapScript(script);
}

// Tests the port here although the store does so too, because AddGPSPlotSample is not told the
// port and would plot a sample of another one.
void MapWindow::AddGPSSample(const wxString& port, uint32_t node, const velmora::Sample& sample) {
  if (!tracks_ || !sample.gps || port != frame_->GetSelectedPort()) return;
  SyncTrackSettings();
  RunMapScripts(tracks_->AddGPSSample(port, node, *sample.gps));
  AddGPSPlotSample(node, sample);
}

// Takes a replayed set: GNSS parts are collected per node for the track store while their values
// go to the plots. A node without GNSS parts gets no entry in parts. The set carries no port, so
// it is taken to belong to the selected one.
void MapWindow::AddGPSSamples(const std::map<uint32_t, std::vector<velmora::Sample>>& samples) {
  if (!tracks_) return;
  SyncTrackSettings();
  std::map<uint32_t, std::vector<velmora::GPSsample>> parts;
  for (const auto& [node, list] : samples) {
    for (const velmora::Sample& sample : list) {
      if (!sample.gps) continue;
      AddGPSPlotSample(node, sample);
      parts[node].push_back(*sample.gps);
    }
  }
  const MapScripts scripts = tracks_->AddGPSSamples(parts);
  FitLayers();
  RunMapScripts(scripts);
}

void MapWindow::OnPDRStep(const wxString& source, uint32_t node,
                          const std::shared_ptr<velmora::pdr::PDRStep>& step) {
  if (step) OnPDRStep(source, node, *step);
}

void MapWindow::OnPDRStep(const wxString& source, uint32_t node,
                          const velmora::pdr::PDRStep& step) {
  if (!tracks_ || source != frame_->GetSelectedPort()) return;
  SyncTrackSettings();
  AddPDRPlotStep(node, step);
  RunMapScripts(tracks_->OnPDRStep(source, node, step));
}

// The store is told whether the window can be seen. If not, its change flags stay set, so the
// changes go out with the first update after the window is back.
void MapWindow::UpdateTracks() {
  if (!tracks_) return;
  SyncTrackSettings();
  RunMapScripts(tracks_->UpdateTracks(IsShown() && !iconized_));
}

void MapWindow::RedrawTracks() {
  if (!tracks_) return;
  SyncTrackSettings();
  RunMapScripts(tracks_->RedrawTracks());
}

// Empties the tracks but leaves the plots; OnClearPlots handles those.
void MapWindow::ClearTracks() {
  if (!tracks_) return;
  RunMapScripts(tracks_->ClearTracks());
}

void MapWindow::FitTracks() {
  if (!tracks_) return;
  RunMapScripts(tracks_->FitTracks());
}

// The plots: one plot window per value, one layer per node, the menus that
// show and hide plots, fitting a view's plots to one time span, the axis
// locks of the GNSS plots, and the PDR label, reset and settings buttons.

void MapWindow::CreatePlots() {
  CreatePlotSet(MapPlotKind::Gnss);
  CreatePlotSet(MapPlotKind::Pdr);
}

// Builds the lists in step: position i in specs, plots, layers, the menu and the mask stands for
// the same graph. Other methods rely on that position, so reordering map_plots::Specs would also
// shift the meaning of the stored masks.
void MapWindow::CreatePlotSet(MapPlotKind kind) {
  VelmoraStudioConfig& settings = frame_->GetSettings();
  PlotSet& set = Plots(kind);
  const int32_t mask = kind == MapPlotKind::Gnss ? settings.mapShowPlots : settings.mapShowPDRPlots;
  set.menu = std::make_shared<wxMenu>();
  const std::vector<GraphSpec> specs = map_plots::Specs(kind);
  for (unsigned i = 0; i < specs.size(); ++i) {
    const GraphSpec& spec = specs[i];
    set.specs.push_back(spec);
    // Registered so that the label converts back to its graph.
    settings.SetGraphLabel(spec, settings.GetGraphLabel(spec, false));
    // AddGraph adds nothing when its panel is missing. Comparing the sizes keeps back() from being
    // called on an empty list or returning an earlier plot.
    const size_t before = set.plots.size();
    AddGraph(kind, spec, map_plots::WindowName(kind, i));
    if (set.plots.size() > before) set.plots.back()->Show(map_plots::IsShown(mask, i));
    const wxString text = map_plots::MenuText(settings.GetGraphLabel(spec, true));
    wxMenuItem* item = set.menu->AppendCheckItem(wxID_ANY, text);
    item->Check(map_plots::IsShown(mask, i));
    // wxID_ANY gave the item an id of its own, and the handler is bound to that id. kind is
    // captured because the event does not say which menu it came from.
    Bind(
        wxEVT_MENU, [this, kind](wxCommandEvent& event) { OnCheckShowPlot(kind, event); },
        item->GetId());
  }
}

// Makes one plot with its two scales; the node curves come later through AddNodeLayers. The panel
// is the plot's parent and destroys it, so set.plots holds plain pointers.
void MapWindow::AddGraph(MapPlotKind kind, const GraphSpec& spec, const wxString& name) {
  const bool gnss = kind == MapPlotKind::Gnss;
  auto* panel = FindLayoutControl<wxPanel>(this, PlotPanel(kind));
  if (!panel || !panel->GetSizer()) {
    Unavailable(gnss ? "AddGPSGraph" : "AddPDRGraph");
    return;
  }
  VelmoraStudioConfig& settings = frame_->GetSettings();
  auto* plot = new mpWindow(panel, name);
  if (gnss)
    panel->GetSizer()->Add(plot, 1, wxEXPAND | wxTOP, ScaleToDIP(this, 2));
  else
    panel->GetSizer()->Add(plot, 1, wxEXPAND);
  if (settings.plotBackgroundWhite)
    plot->SetColourTheme(wxColour(255, 255, 255), wxColour(0, 0, 0), wxColour(235, 235, 235));
  else
    plot->SetColourTheme(wxColour(0, 0, 0), wxColour(255, 255, 255), wxColour(80, 80, 80));
  plot->SetRenderer(settings.graphicsRenderer, settings.antiAliasing);
  plot->SetRenderInterval(settings.plotUpdateInterval);
  plot->UseThread(settings.multithreadRendering);
  auto* scaleX = new mpScaleX("Time (h:m:s)", settings.xAxisGrid);
  scaleX->SetLabelMode(kMapTimeLabelMode);
  plot->AddLayer(scaleX);
  auto* scaleY = new mpScaleY(settings.GetGraphLabel(spec, false), settings.yAxisGrid);
  plot->AddLayer(scaleY);
  if (gnss) {
    scaleY->SetIntegerTicks(HasIntegerValues(spec));
    ApplyAxisLocks(plot, spec);
  }
  PlotSet& set = Plots(kind);
  // Both lists grow together so that layers[i] holds the curves of plots[i].
  set.plots.push_back(plot);
  set.layers.emplace_back();
}

void MapWindow::ApplyAxisLocks(mpWindow* plot, const GraphSpec& spec) {
  ApplyPlotAxisLocks(*plot, frame_->GetSettings(), spec);
}

// The counterpart of ApplyAxisLocks: it reads the locks off the GNSS plots into the settings. The
// index is held inside both lists because specs is longer than plots when AddGraph could not add a
// plot.
void MapWindow::SaveAxisLocks() {
  VelmoraStudioConfig& settings = frame_->GetSettings();
  const PlotSet& set = gnss_;
  for (size_t i = 0; i < set.plots.size() && i < set.specs.size(); ++i)
    StorePlotAxisLocks(*set.plots[i], settings, set.specs[i]);
}

// Brings names, tick kind and axis locks of the GNSS plots in line with the settings. A plot
// without a y scale is reported and passed over while the others are still updated.
void MapWindow::UpdateAxisLabels() {
  VelmoraStudioConfig& settings = frame_->GetSettings();
  for (size_t i = 0; i < gnss_.plots.size() && i < gnss_.specs.size(); ++i) {
    mpScaleY* scale = gnss_.plots[i]->GetScaleY();
    if (!scale) {
      Unavailable("UpdateAxisLabels");
      continue;
    }
    scale->SetName(settings.GetGraphLabel(gnss_.specs[i], false));
    scale->SetIntegerTicks(HasIntegerValues(gnss_.specs[i]));
    ApplyAxisLocks(gnss_.plots[i], gnss_.specs[i]);
    gnss_.plots[i]->SetDirty();
  }
}

const std::vector<mpWindow*>& MapWindow::GetPlots(MapPlotKind kind) const {
  return Plots(kind).plots;
}

// Returns null for a plot or series that has no layer, for example series 2 when just series 0 and
// 1 were added.
mpFXYVector* MapWindow::GetNodeLayer(MapPlotKind kind, unsigned plot, size_t seriesIndex) const {
  const PlotSet& set = Plots(kind);
  if (plot >= set.layers.size() || seriesIndex >= set.layers[plot].size()) return nullptr;
  return set.layers[plot][seriesIndex];
}

wxMenu* MapWindow::GetPlotMenu(MapPlotKind kind) const { return Plots(kind).menu.get(); }

// Makes sure the plots of both sets have a layer at seriesIndex. With two layers present and an
// index of 2 the loop adds one, and a repeated call adds none. A negative index means the node has
// no series.
void MapWindow::AddNodeLayers(int seriesIndex, uint32_t node) {
  if (seriesIndex < 0) return;
  // UpdateNodeVisibility reads the node number back from this name, so it must stay a plain
  // decimal number.
  const wxString name = wxString::Format("%u", node);
  const bool shown = frame_->IsNodeShown(node);
  for (PlotSet* set : {&gnss_, &pdr_}) {
    for (size_t i = 0; i < set->plots.size(); ++i) {
      auto& layers = set->layers[i];
      while (layers.size() <= static_cast<size_t>(seriesIndex)) {
        auto* layer = new mpFXYVector(name);
        layer->SetVisible(shown);
        set->plots[i]->AddLayer(layer);
        layers.push_back(layer);
      }
    }
  }
}

void MapWindow::UpdateNodeVisibility() {
  for (PlotSet* set : {&gnss_, &pdr_}) {
    for (size_t i = 0; i < set->plots.size(); ++i) {
      for (mpFXYVector* layer : set->layers[i]) {
        unsigned long node = 0;
        // A layer whose name is not a number keeps its visibility. The limit matters where
        // unsigned long has 64 bits: 4294967296 would otherwise be cut to node 0.
        if (layer->GetName().ToULong(&node) && node <= std::numeric_limits<uint32_t>::max())
          layer->SetVisible(frame_->IsNodeShown(static_cast<uint32_t>(node)));
      }
      set->plots[i]->SetDirty();
    }
  }
  // The page keeps what was drawn, so the nodes now hidden leave it by a wipe and a resend of the
  // stored tracks.
  RunMapScript("clearTracks();");
  RedrawTracks();
}

// Takes off the node curves but leaves the scales and the plots, so AddNodeLayers can start again
// at series 0. The lists are emptied too, or later samples would go to layers that are no longer
// in a plot.
void MapWindow::RemoveNodeLayers() {
  for (PlotSet* set : {&gnss_, &pdr_}) {
    for (size_t i = 0; i < set->plots.size(); ++i) {
      for (mpFXYVector* layer : set->layers[i]) set->plots[i]->DelLayer(layer);
      set->layers[i].clear();
    }
  }
  FitLayers();
}

// Takes off the scales along with the curves and makes no fit, which suits the destructor.
void MapWindow::DeleteAllPlotLayers() {
  for (PlotSet* set : {&gnss_, &pdr_}) {
    for (size_t i = 0; i < set->plots.size(); ++i) {
      set->plots[i]->DelAllLayers();
      set->layers[i].clear();
    }
  }
}

void MapWindow::SetPlotsMinimized(bool minimized) {
  for (const PlotSet* set : {&gnss_, &pdr_})
    for (mpWindow* plot : set->plots) plot->SetMinimized(minimized);
}

// Adds the values of one sample to the node's curves, one per plot. A node without a series or a
// sample without a usable time adds nothing.
void MapWindow::AddGPSPlotSample(uint32_t node, const velmora::Sample& sample) {
  const int series = frame_->GetNodeSeriesIndex(node);
  if (series < 0) return;
  const auto t = map_plots::GnssTime(sample);
  if (!t) return;
  for (const auto& [plot, value] : map_plots::GnssValues(sample)) {
    // A plot or layer missing ends the update: the lists are out of step.
    if (plot >= gnss_.layers.size() || static_cast<size_t>(series) >= gnss_.layers[plot].size())
      return;
    mpFXYVector* layer = gnss_.layers[plot][static_cast<size_t>(series)];
    // Held from reading the last point to adding the new one, so drawing does not see a curve that
    // is cleared but not yet refilled. It ends with each pass, before FitLayers runs.
    mpFXYLocker lock(layer);
    const size_t size = layer->GetSize();
    // GnssLayerAppend compares this last time with the new one and answers whether to empty the
    // curve first and whether to add the point. An empty layer passes 0.
    const double last = size == 0 ? 0 : layer->GetX(size - 1);
    const map_plots::LayerAppend append = map_plots::GnssLayerAppend(last, *t);
    if (append.clearFirst) layer->KeepLast(0);
    if (append.append) {
      layer->AddData(*t, value, false);
      // The fit that follows reads the bounds: the new point joins them.
      layer->UpdateBounds(false);
    }
  }
  FitLayers();
}

// Appends at the step's own timestamp and does not fit the plots; AutoFitPDRPlot is the separate
// call for that.
void MapWindow::AddPDRPlotStep(uint32_t node, const velmora::pdr::PDRStep& step) {
  const int series = frame_->GetNodeSeriesIndex(node);
  if (series < 0) return;
  for (const auto& [plot, value] : map_plots::PdrValues(step)) {
    if (plot >= pdr_.layers.size() || static_cast<size_t>(series) >= pdr_.layers[plot].size())
      return;
    mpFXYVector* layer = pdr_.layers[plot][static_cast<size_t>(series)];
    mpFXYLocker lock(layer);
    layer->AddData(step.timestamp, value, false);
    layer->UpdateBounds(false);
  }
}

// Fits the plots of the current view, GNSS for selection 2 and PDR for 3; views 0 and 1 have none.
// Calls while the window is hidden or iconized do nothing, and OnSize and OnMapSelection ask for a
// fit again later.
void MapWindow::FitLayers() {
  if (!IsShown() || iconized_) return;
  auto* gnssAuto = FindLayoutControl<wxCheckBox>(this, map_controls::kGpsAutoUpdate);
  auto* pdrAuto = FindLayoutControl<wxCheckBox>(this, map_controls::kPdrAutoUpdate);
  if (!gnssAuto || !pdrAuto) {
    Unavailable("FitLayers");
    return;
  }
  const int selection = frame_->GetSettings().mapSelection;
  if (selection == 2) FitPlotSet(MapPlotKind::Gnss, gnssAuto->GetValue());
  if (selection == 3) FitPlotSet(MapPlotKind::Pdr, pdrAuto->GetValue());
}

// With auto-update off the plots keep the range the user has set.
void MapWindow::FitPlotSet(MapPlotKind kind, bool autoUpdate) {
  if (autoUpdate) FitPlotsToSharedTimeSpan(Plots(kind).plots);
}

void MapWindow::AutoFitPDRPlot() {
  if (frame_->GetSettings().mapSelection == 3) FitLayers();
}

// The two boxes act as one switch: whichever was clicked, both take the new value. SetValue sends
// no event, so the handler does not call itself.
void MapWindow::OnCheckAutoUpdatePlot(wxCommandEvent& event) {
  auto* gnssAuto = FindLayoutControl<wxCheckBox>(this, map_controls::kGpsAutoUpdate);
  auto* pdrAuto = FindLayoutControl<wxCheckBox>(this, map_controls::kPdrAutoUpdate);
  if (!gnssAuto || !pdrAuto) {
    Unavailable("OnCheckAutoUpdatePlot");
    return;
  }
  const bool on = event.IsChecked();
  gnssAuto->SetValue(on);
  pdrAuto->SetValue(on);
  if (on) FitLayers();
}

// Serves both clear buttons; the event's id picks the set. The points go but the layers stay, so
// new samples continue in the same curves, and the tracks are not touched.
void MapWindow::OnClearPlots(wxCommandEvent& event) {
  auto* clearGnss = FindLayoutControl<wxButton>(this, map_controls::kClearGpsPlots);
  auto* clearPdr = FindLayoutControl<wxButton>(this, map_controls::kClearPdrPlots);
  if (!clearGnss || !clearPdr) {
    Unavailable("OnClearPlots");
    return;
  }
  PlotSet* set = nullptr;
  if (event.GetId() == clearGnss->GetId()) set = &gnss_;
  if (event.GetId() == clearPdr->GetId()) set = &pdr_;
  if (set) {
    for (const auto& layers : set->layers)
      for (mpFXYVector* layer : layers) EmptyMapLayer(layer);
    for (mpWindow* plot : set->plots) plot->SetDirty();
  }
  FitLayers();
}

void MapWindow::ShowPlotMenu(MapPlotKind kind, const char* operation) {
  const XrcControl& control =
      kind == MapPlotKind::Gnss ? map_controls::kToggleGpsPlots : map_controls::kTogglePdrPlots;
  auto* button = FindLayoutControl<wxButton>(this, control);
  if (!button) {
    Unavailable(operation);
    return;
  }
  const PlotSet& set = Plots(kind);
  if (!set.menu) return;
  const VelmoraStudioConfig& settings = frame_->GetSettings();
  const int32_t mask = kind == MapPlotKind::Gnss ? settings.mapShowPlots : settings.mapShowPDRPlots;
  // The check marks are renewed from the stored mask before the menu opens, so they do not depend
  // on what an earlier click left behind.
  for (size_t i = 0; i < set.menu->GetMenuItemCount(); ++i)
    set.menu->FindItemByPosition(i)->Check(map_plots::IsShown(mask, static_cast<unsigned>(i)));
  // At the button's left edge, just below it.
  const wxRect rect = button->GetRect();
  // GetRect is in the coordinates of the button's parent, while the menu needs this window's. A
  // button at (10, 200), 80 by 24 in size, has its bottom at 223; with the parent at (300, 50) in
  // this window the menu opens at (310, 273).
  const wxPoint at = ScreenToClient(
      button->GetParent()->ClientToScreen(wxPoint(rect.GetLeft(), rect.GetBottom())));
  if (menuPopup_)
    menuPopup_(*set.menu, at);
  else
    PopupMenu(set.menu.get(), at);
}

void MapWindow::OnButtonGPSPlots(wxCommandEvent&) {
  ShowPlotMenu(MapPlotKind::Gnss, "OnButtonGPSPlots");
}

void MapWindow::OnButtonPDRPlots(wxCommandEvent&) {
  ShowPlotMenu(MapPlotKind::Pdr, "OnButtonPDRPlots");
}

void MapWindow::OnCheckShowPlot(MapPlotKind kind, wxCommandEvent& event) {
  const bool gnss = kind == MapPlotKind::Gnss;
  auto* panel = FindLayoutControl<wxPanel>(this, PlotPanel(kind));
  if (!panel) {
    Unavailable(gnss ? "OnCheckShowGPSPlot" : "OnCheckShowPDRPlot");
    return;
  }
  PlotSet& set = Plots(kind);
  if (!set.menu) return;
  // The item's menu position is also the index of its plot and its mask entry, so the event's id
  // is turned into a position. An unknown id runs past the last item and nothing changes; the test
  // against plots covers a plot that AddGraph did not make.
  size_t position = 0;
  while (position < set.menu->GetMenuItemCount() &&
         set.menu->FindItemByPosition(position)->GetId() != event.GetId())
    ++position;
  if (position >= set.menu->GetMenuItemCount() || position >= set.plots.size()) return;
  const bool shown = event.IsChecked();
  set.plots[position]->Show(shown);
  VelmoraStudioConfig& settings = frame_->GetSettings();
  // This is a reference into the settings, so the assignment below stores the choice.
  int32_t& mask = gnss ? settings.mapShowPlots : settings.mapShowPDRPlots;
  mask = map_plots::WithShown(mask, static_cast<unsigned>(position), shown);
  // A hidden plot gives up its place in the sizer, and Layout shares that space among the others.
  panel->Layout();
  FitLayers();
}

// Hands the user mode and PDR settings to the switch and shows the text it returns; without a text
// the label stays as it was. The parent is laid out again because a new text may need another
// width.
void MapWindow::InitializePDR() {
  auto* label = FindLayoutControl<wxStaticText>(this, map_controls::kPdrInfo);
  if (!label || !pdrSwitch_) {
    Unavailable("InitializePDR");
    return;
  }
  const VelmoraStudioConfig& settings = frame_->GetSettings();
  const auto text =
      pdrSwitch_->Apply(frame_->GetUserMode(), settings.pdrEnabled, settings.pdrSettings);
  if (!text) return;
  label->SetLabel(*text);
  if (label->GetParent()) label->GetParent()->Layout();
}

bool MapWindow::IsPdrListening() const { return pdrSwitch_ && pdrSwitch_->IsListening(); }

// Resets the calculation for the selected port; the tracks and plots stored here are left alone.
void MapWindow::OnResetPDR(wxCommandEvent&) {
  if (pdrSwitch_) pdrSwitch_->Reset(frame_->GetSelectedPort());
}

void MapWindow::OnPDRSettings(wxCommandEvent&) { frame_->ShowPreferences("Advanced"); }
