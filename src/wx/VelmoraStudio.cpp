/*
 * Builds the main window from its layout resource, wires its controls, opens the settings, and
 * saves geometry and splitter positions back when the window closes. Control passes through three
 * stages: the constructor makes the window and its child controls, Initialize sets the user mode
 * and makes the dialogs, and ShowMainWindow puts the result on screen and queues the work that
 * needs a visible window. The stages share settings_, which the constructor fills early and which
 * the toolbox, splitter and geometry methods read and write. Closing runs the other way: ask, cut
 * off library callbacks and the timer, store, then destroy.
 */
#include "wx/VelmoraStudio.h"
#include "wx/TrackerDialog.h"

#include <wx/aui/framemanager.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/icon.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/slider.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/stdpaths.h>
#include <wx/toolbar.h>

#include <optional>
#include <utility>

#include "calc/FFTWindow.h"
#include "data/Version.h"
#include "dll/DebugLog.h"
#include "dll/Velmora.h"
#include "dll/VelmoraLongOps.h"
#include "io/FFTHandler.h"
#include "wx/ConnectionDialog.h"
#include "wx/ControlLookup.h"
#include "wx/ConvertDialog.h"
#include "wx/DipScaling.h"
#include "wx/DownloadDialog.h"
#include "wx/FillLossDialog.h"
#include "wx/GuiListener.h"
#include "wx/LayoutLookup.h"
#include "wx/LoggingDialog.h"
#include "wx/MapDialog.h"
#include "wx/MyDockArtProvider.h"
#include "wx/Prompter.h"
#include "wx/RaiseWindow.h"
#include "wx/ResourceImages.h"
#include "wx/SashRepaint.h"
#include "wx/SocketDialog.h"
#include "wx/UploadDialog.h"
#include "wx/common/WindowGeometry.h"
#include "wx/controls/ConnectionWatcher.h"
#include "wx/controls/LegendListCtrl.h"
#include "wx/controls/StatusListCtrl.h"
#include "wx/shell/FileTypeRegistration.h"
#include "wx/shell/MainFrameLayout.h"
#include "wx/shell/PlotAreaState.h"
#include "wx/shell/StartupOptions.h"

namespace frame_controls = main_frame_layout;

// Runs in a fixed order: load the layout, find the controls, open the settings, then build
// whatever reads them. A missing required control ends it early with the later members still null,
// which is why other methods test pointers such as dockingManager_, statusList_ and config_ before
// use.
VelmoraStudio::VelmoraStudio(bool reset)
    : guiTimer_(this, wxID_ANY),
      plotArea_(std::make_unique<PlotAreaState>()),
      loggingCountdowns_([this] { return TrafficNowSeconds(); }) {
  // Fills this existing object from the resource, so the child controls can be looked up only
  // after this call.
  wxXmlResource::Get()->LoadFrame(this, nullptr, "MainFrame");
  // The frame's own font and colours, read from the theme once: without
  // them every redraw of the frame (twenty a second while the plots run)
  // asked the theme's style machinery for them anew, for each paint context
  // made on the frame (scripts/measure-cpu.sh --perf).
  const wxVisualAttributes theme = GetDefaultAttributes();
  // The SetOwn variants apply to the frame alone; children do not inherit the font or colours and
  // keep their own.
  SetOwnFont(theme.font);
  SetOwnForegroundColour(theme.colFg);
  SetOwnBackgroundColour(theme.colBg);

  auto* container = FindLayoutControl<wxPanel>(this, frame_controls::kPanelContainer);
  auto* toolbox = FindLayoutControl<wxPanel>(this, frame_controls::kPanelToolbox);
  auto* zoomSlider = FindLayoutControl<wxSlider>(this, frame_controls::kZoomSlider);
  auto* panSlider = FindLayoutControl<wxSlider>(this, frame_controls::kPanSlider);
  auto* statusPanel = FindLayoutControl<wxPanel>(this, frame_controls::kPanelStatusList);
  auto* legendPanel = FindLayoutControl<wxPanel>(this, frame_controls::kPanelLegend);
  auto* splitterMain = FindLayoutControl<wxSplitterWindow>(this, frame_controls::kSplitterMain);
  // Without these the window is not usable; the start-up reports it and ends
  // (the status list does not exist yet to take the report).
  if (!container || !toolbox || !zoomSlider || !panSlider || !statusPanel || !legendPanel ||
      !splitterMain || !statusPanel->GetSizer())
    return;

  RepaintSashOnlyWhereDamaged(splitterMain);
  RepaintSashOnlyWhereDamaged(
      FindLayoutControl<wxSplitterWindow>(this, frame_controls::kSplitterLogLegend));

  // Flags of 0 switch off the manager's optional features, such as floating panes. The main
  // splitter becomes its centre pane, so it takes all the room that docked panes leave.
  dockingManager_ = std::make_shared<wxAuiManager>(this, 0);
  dockingManager_->AddPane(
      splitterMain,
      wxAuiPaneInfo().Name("panel_content").CenterPane().PaneBorder(false).CaptionVisible(false));
  // The manager takes ownership of the art provider, so nothing here deletes it.
  dockingManager_->SetArtProvider(new MyDockArtProvider);
  dockingManager_->Update();

  Bind(wxEVT_CLOSE_WINDOW, &VelmoraStudio::OnCloseWindow, this);
  Bind(wxEVT_SIZE, &VelmoraStudio::OnSize, this);
  Bind(wxEVT_ICONIZE, &VelmoraStudio::OnIconize, this);
  Bind(wxEVT_DPI_CHANGED, &VelmoraStudio::OnDPIChanged, this);
  // Bound with the timer's own id, so that events of another timer on this window do not reach
  // OnTimer.
  Bind(wxEVT_TIMER, &VelmoraStudio::OnTimer, this, guiTimer_.GetId());
  BindMenuCommands();
  // The clock buttons of the toolbox.
  if (auto* rtcSet = FindLayoutControl<wxButton>(this, frame_controls::kButtonRtcSet))
    rtcSet->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRTCset(); });
  if (auto* rtcGet = FindLayoutControl<wxButton>(this, frame_controls::kButtonRtcGet))
    rtcGet->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRTCget(); });

  // Has to come before everything below that reads settings_: the legend, the FFT set-up, the zoom
  // range, the geometry and the timer period.
  OpenSettings(reset);
  InitDropdownMenus();

  // The status list is made as early as the settings allow, because later steps report missing
  // controls through AddStatusMessage. The panel owns the control as its parent; statusList_ only
  // points to it.
  statusList_ = new StatusListCtrl(*this, statusPanel);
  statusPanel->GetSizer()->Add(statusList_, 1, wxEXPAND);
  statusList_->InitColumns();
  // The legend asks the window for the selected port's node names, colours
  // and device information; it shows rows once the GUI timer feeds it.
  legend_ = new LegendListCtrl(settings_, legendPanel);
  if (legendPanel->GetSizer()) legendPanel->GetSizer()->Add(legend_, 1, wxEXPAND);
  LegendNodeSource legendSource;
  // The legend's callbacks look up the mode and the selected port at each call, so a change of
  // either shows without setting the source again. They capture this, so they must not be called
  // once the window is gone.
  legendSource.userMode = [this] { return userMode_; };
  legendSource.nodeName = [this](uint32_t node) {
    return GetNodeName(node, GetSelectedPort(), true);
  };
  legendSource.nodeColour = [this](uint32_t node) { return GetNodeColour(node); };
  legendSource.deviceInfo = [this](uint32_t node) -> std::optional<velmora::DeviceInfo> {
    return GetDeviceInfo(GetSelectedPort(), node);
  };
  legend_->SetNodeSource(std::move(legendSource));
  legend_->InitColumns();

  InitPlots();

  velmora::FFTInit(static_cast<uint32_t>(settings_.plotUpdateFFTpower),
                   static_cast<uint32_t>(settings_.plotUpdateFFTinterval),
                   static_cast<velmora::FFTWindowFunction>(settings_.plotUpdateFFTwindow),
                   settings_.plotUpdateFFTremoveDC);
  velmora::OrientationEnable(settings_.enableOrientation);
  velmora::OrientationUpdateSettings(settings_.orientationSettings);

  zoomWidth_ = settings_.zoomXms;
  zoomMaximum_ = settings_.zoomXmsMax;
  // The range is set before the value, since a slider holds only values within its range. The
  // width is then read back, so that zoomWidth_ and the slider agree even when the stored width
  // lay outside 1 to zoomMaximum_.
  zoomSlider->SetMax(zoomMaximum_);
  zoomSlider->SetMin(1);
  zoomSlider->SetValue(ClampZoomWidth(zoomWidth_, zoomMaximum_));
  zoomWidth_ = zoomSlider->GetValue();
  panSlider->SetMin(0);
  panSlider->SetMax(499);
  panSlider->SetValue(499);

  // The normal size and position are set before maximizing, so that leaving the maximized state
  // later returns to them.
  RestoreGeometry();
  if (settings_.windowMax) {
    Maximize();
  } else {
    Restore();
  }
  // One-shot: the timer does not repeat by itself, so each further tick needs a new start.
  guiTimer_.StartOnce(static_cast<int>(GuiTimerRule::TickPeriod(settings_.guiTimerInterval)));

  const wxBitmap iconBitmap = GetBitmap("Velmora_icon", FromDIP(wxSize(32, 32)));
  if (iconBitmap.IsOk()) {
    wxIcon icon;
    icon.CopyFromBitmap(iconBitmap);
    SetIcon(icon);
  }
  SetPlotBackgroundWhite(settings_.plotBackgroundWhite);

  // Applies a stored switch by calling the menu handler with a made-up event whose integer is 1
  // for shown and 0 for hidden. Start-up and the user's menu click thus share one path,
  // ToggleToolboxPart.
  const auto applyToolbox = [this](void (VelmoraStudio::*handler)(wxCommandEvent&), bool shown) {
    wxCommandEvent event(wxEVT_MENU);
    event.SetInt(shown ? 1 : 0);
    (this->*handler)(event);
  };
  applyToolbox(&VelmoraStudio::OnToolboxHideLegendAndLog, settings_.toolboxShowLegendAndLog);
  applyToolbox(&VelmoraStudio::OnToolboxHideRtc, settings_.toolboxShowRTC);
  applyToolbox(&VelmoraStudio::OnToolboxHideZoom, settings_.toolboxShowZoom);

  toolbox->Layout();
  container->Layout();
  Layout();
  InitializeTooltips();
  // Set as the very last step, so the early return above for a missing control never reaches it.
  constructed_ = true;
}

VelmoraStudio::~VelmoraStudio() {
  // Its thread posts to this window: joined before anything else goes.
  if (connectionWatcher_) connectionWatcher_->Stop();
  // The library keeps the event bridge after the window has gone.
  if (guiListener_) guiListener_->DetachFrame();
  // The manager hooks itself into the frame's event handling and must be released while the frame
  // still exists. It is null when the constructor returned early.
  if (dockingManager_) dockingManager_->UnInit();
  // Repeated here because the window can be destroyed without passing through OnCloseWindow.
  SetClosing();
  VM_LOG(0, L"~VelmoraStudio");
}

// Second stage, run after construction with the parsed command line. The user mode comes first
// because some dialogs are made in expert mode only, and their getters are called further down.
// Mode 0 turns the automatic sampling rate update on (0 < 2), mode 2 turns it off.
void VelmoraStudio::Initialize(const boost::program_options::variables_map& options) {
  const int mode = UserModeFromOptions(options);
  velmora::SetAutoUpdateSensorSamplingRate(mode < kExpertUserMode);
  SetUserMode(mode);
  settings_.SetUserMode(mode);
  InitToolbar();

  ApplyShowSwitch();
  if (settings_.registerFileExt) RegisterFileTypes();

  // The event bridge hears every port (an empty port name); the socket
  // dialog then takes its options.
  velmora::ConnectionAddListener(GetGuiListener(), L"");

  GetConnectionWatcher();
  // These getters are called for their side effect: a dialog is made on first use, so calling them
  // here builds the dialogs at start-up instead of at the user's first click.
  GetConnectionDialog();
  GetSensorConfigDialog();
  GetCalibrationDialog();
  GetNodeConfirm();
  GetIOConfigDialog();
  GetReplayDialog();
  GetDownloadDialog();
  GetUploadDialog();
  GetConvertDialog();
  GetFillLossDialog();
  GetPreferencesDialog();
  GetLayoutWizardDialog();
  GetAboutDialog();
  GetTrackerDialog();
  GetStatusDialog();
  GetMapDialog();
  GetLoggingDialog();
  GetFirmwareDialog();
  GetCSVSettings();
  GetBVHSettings();
  GetMATSettings();
  GetV3DSettings();
  GetVmlogSettings();
  GetProjectManagerDialog();
  GetServiceDialog();
  GetSchedulerDialog();
  GetSocketDialog();

  // The getters can yield an empty pointer, as for the socket dialog outside expert mode, hence
  // the tests. The socket dialog comes after the connections are loaded, since its Initialize may
  // start forwarding at once when a port was given.
  if (auto& connection = GetConnectionDialog()) connection->LoadConnections();
  if (auto& socket = GetSocketDialog()) socket->Initialize(options);
  UpdateToolbar();
  // Cleared last, so code that runs during the steps above still sees the window as initialising.
  initialising_ = false;
}

void VelmoraStudio::ShowMainWindow() {
  if (IsIconized()) Restore();
  Show();
  Raise();
  SetFocus();
  // Both calls are deferred to the event loop, so they run after the show has been handled and the
  // window has its real size. They run in the order queued: the sashes are restored first, then
  // the plots are cleared.
  CallAfter([this] { UpdateSplitters(true); });
  CallAfter([this] { ClearPlots(true); });
}

// Without an open configuration the profile path is empty, which an expert mode title shows as
// "Default".
void VelmoraStudio::UpdateTitle() {
  const VersionTexts version{velmora::version::GetDescription(), velmora::GetLibraryVersion(),
                             velmora::GetLibraryVersionFull(), velmora::version::GetBuildSuffix()};
  SetTitle(MainWindowTitle(version, userMode_,
                           config_ ? VelmoraStudioConfig::GetProfilePath(*config_) : wxString()));
}

// Gives a lookup that reports missing controls in the status list under this window's name.
// Callers fetch all they need, then call Complete once and return if it is false.
ControlLookup VelmoraStudio::Lookup() {
  return ControlLookup(this, "VelmoraStudio",
                       [this](int level, const wxString& text) { AddStatusMessage(level, text); });
}

// All or nothing: if one of the four controls is missing, none gets a tooltip and the gap is
// reported. The constructor calls this after making the status list, which takes that report.
void VelmoraStudio::InitializeTooltips() {
  ControlLookup find = Lookup();
  auto* zoom = find.Find<wxSlider>(frame_controls::kZoomSlider);
  auto* pan = find.Find<wxSlider>(frame_controls::kPanSlider);
  auto* rtcSet = find.Find<wxButton>(frame_controls::kButtonRtcSet);
  auto* rtcGet = find.Find<wxButton>(frame_controls::kButtonRtcGet);
  if (!find.Complete("InitializeTooltips")) return;
  zoom->SetToolTip("Zoom the X-axis of the plots in or out.");
  pan->SetToolTip("Pan the X-axis of the plots.");
  rtcSet->SetToolTip(
      "Set the RTC time of the node to the computer time.\nNote: This is also done "
      "automatically.");
  rtcGet->SetToolTip("Get the RTC time of the node.");
}

// Keeps the configuration the settings were read from; OnCloseWindow writes back to the same one.
// It can be empty, so its users test it first.
void VelmoraStudio::OpenSettings(bool reset) {
  config_ = settings_.OpenSettings(GetResourceDirectory(), reset);
}

void VelmoraStudio::RegisterFileTypes() {
  RegisterFileTypesXdg(XdgDataHome(), wxStandardPaths::Get().GetExecutablePath(),
                       RunCommandQuietly);
}

void VelmoraStudio::RefreshNodeColours() {
  // Node colours reach the plots, the legend, the tracker and the map once
  // they exist.
}

// Returns true when closing may go on. Only the first active job is asked about: with file logging
// and an upload both running, the user sees the logging question alone, and Yes closes the window
// with the upload still running.
bool VelmoraStudio::AskToContinueClosing() {
  // Each long-running job's dialog adds its question here, in this order:
  // logging to file, fill-loss, download, upload, convert; a getter that
  // yields no dialog skips its question.
  const char* question = nullptr;
  if (auto& logging = GetLoggingDialog(); logging && logging->IsFileLogging(wxString()))
    question = "Logging to file is active!\nContinue?";
  if (auto& fillLoss = GetFillLossDialog();
      !question && fillLoss && fillLoss->IsFillLossActive(wxString()))
    question = "Fill-loss is active!\nContinue?";
  if (!question && GetDownloadDialog() && DownloadDialog::IsDownloadActive())
    question = "Download is active!\nContinue?";
  if (!question && GetUploadDialog() && UploadDialog::IsUploadActive())
    question = "Upload is active!\nContinue?";
  if (!question && GetConvertDialog() && GetConvertDialog()->IsConvertActive())
    question = "Convert is active!\nContinue?";
  if (!question && !loggingCountdowns_.FlashTimers().empty())
    question = "Flash logging countdown timer is active!\nContinue?";
  if (!question) return true;
  return Prompter::Ask(question, "Closing VelmoraStudio...", wxYES_NO | wxICON_QUESTION) == wxYES;
}

// Returns whether some window wants more idle time. A hidden dialog gets no idle events, so work
// that depends on them waits until it is shown.
bool VelmoraStudio::SendIdleEvents(wxIdleEvent& event) {
  // As the frame's own pass (the window, its children, its bars), with the
  // hidden top-level children left out.
  bool needMore = false;
  OnInternalIdle();
  if (wxIdleEvent::GetMode() == wxIDLE_PROCESS_ALL || HasExtraStyle(wxWS_EX_PROCESS_IDLE)) {
    event.SetEventObject(this);
    HandleWindowEvent(event);
    needMore = event.MoreRequested();
  }
  for (wxWindow* child : GetChildren()) {
    if (child->IsTopLevel() && !child->IsShown()) continue;
    // The call stands alone in the condition, so each visited child gets its event even after an
    // earlier one asked for more.
    if (child->SendIdleEvents(event)) needMore = true;
  }
  for (wxWindow* bar : {static_cast<wxWindow*>(GetMenuBar()), static_cast<wxWindow*>(GetToolBar()),
                        static_cast<wxWindow*>(GetStatusBar())}) {
    if (bar && bar->SendIdleEvents(event)) needMore = true;
  }
  return needMore;
}

// Answering No returns without destroying anything, so the window simply stays open. After Yes the
// order matters: callbacks and timer stop first, so that nothing changes the settings while they
// are gathered and saved, and Destroy comes last.
void VelmoraStudio::OnCloseWindow(wxCloseEvent&) {
  if (!AskToContinueClosing()) return;
  VM_LOG(1, L"VelmoraStudio::OnCloseWindow");
  SetClosing();
  // No library callback reaches a closing window, queued or not.
  if (guiListener_) guiListener_->DetachFrame();
  guiTimer_.Stop();
  StoreGeometry();
  auto* splitterMain = FindLayoutControl<wxSplitterWindow>(this, frame_controls::kSplitterMain);
  auto* splitterLogLegend =
      FindLayoutControl<wxSplitterWindow>(this, frame_controls::kSplitterLogLegend);
  if (splitterMain && splitterLogLegend) {
    settings_.splitterPosMain = ScaleToDIP(this, splitterMain->GetSashPosition());
    settings_.splitterPosLogLegend = ScaleToDIP(this, splitterLogLegend->GetSashPosition());
  }
  StorePlotAxisLimits();
  if (config_) settings_.SaveToConfig(*config_, wxString());
  Destroy();
}

// Goes through OnCloseWindow, so the menu command asks the same question and saves the same
// settings as the window's close button.
void VelmoraStudio::OnMenuExit(wxCommandEvent&) { Close(true); }

// A stored coordinate of -1 means none is known and keeps the toolkit's choice for that axis: with
// windowX -1 and windowY 200 only y changes. The size is stored in DIP, the position in plain
// screen units. The final fit works on the displays present now, which may differ from those at
// the last run.
void VelmoraStudio::RestoreGeometry() {
  wxPoint position = GetPosition();
  if (settings_.windowX != -1) position.x = settings_.windowX;
  if (settings_.windowY != -1) position.y = settings_.windowY;
  Move(position);
  SetSize(FromDIP(wxSize(settings_.windowWidth, settings_.windowHeight)));
  std::vector<DisplayArea> displays;
  for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
    const wxDisplay display(i);
    displays.push_back({display.GetGeometry(), display.GetClientArea()});
  }
  SetSize(FitWindowToDisplays(GetRect(), displays, wxGetDisplaySize()));
}

// While maximized only the flag is stored, so the last normal size and position survive for
// RestoreGeometry. At a DIP scale of 150% a size of 1500 by 900 is stored as 1000 by 600.
void VelmoraStudio::StoreGeometry() {
  settings_.windowMax = IsMaximized();
  if (settings_.windowMax) return;
  const wxSize size = ToDIP(GetSize());
  settings_.windowWidth = size.x;
  settings_.windowHeight = size.y;
  settings_.windowX = GetPosition().x;
  settings_.windowY = GetPosition().y;
}

void VelmoraStudio::OnSize(wxSizeEvent& event) {
  // Size events that arrive while the window is still hidden, as during construction, must not
  // overwrite the stored geometry.
  if (IsShown()) StoreGeometry();
  UpdateToolbarOverflow();
  // Passes the event on, so the toolkit's own size handling still lays out the frame.
  event.Skip();
}

// The switch is a reference into settings_, so it must be assigned before UpdateSplitters, which
// reads all three switches to decide on the split. When the part is missing, the switch keeps its
// value and the gap is reported under the handler's name.
void VelmoraStudio::ToggleToolboxPart(wxCommandEvent& event, const char* windowName,
                                      const char* handler, bool& setting) {
  wxWindow* part = FindWindow(wxXmlResource::GetXRCID(windowName));
  if (!part) {
    AddStatusMessage(4, MissingControlText("VelmoraStudio", handler));
    return;
  }
  setting = event.GetInt() != 0;
  part->Show(setting);
  // The parent is laid out again so that the other parts take up or give back the room.
  if (part->GetParent()) part->GetParent()->Layout();
  UpdateSplitters(false);
}

void VelmoraStudio::OnToolboxHideZoom(wxCommandEvent& event) {
  ToggleToolboxPart(event, "panel_toolbox_zoom", "OnToolboxHideZoom", settings_.toolboxShowZoom);
}

void VelmoraStudio::OnToolboxHideRtc(wxCommandEvent& event) {
  ToggleToolboxPart(event, "panel_toolbox_rtc", "OnToolboxHideRtc", settings_.toolboxShowRTC);
}

void VelmoraStudio::OnToolboxHideLegendAndLog(wxCommandEvent& event) {
  ToggleToolboxPart(event, "splitter_log_legend", "OnToolboxHideLegendAndLog",
                    settings_.toolboxShowLegendAndLog);
}

wxBitmap VelmoraStudio::GetBitmap(const wxString& name, wxSize size) {
  return ResourceImages::GetBitmap(name, size);
}

wxBitmapBundle VelmoraStudio::GetBitmapBundle(const wxString& name, wxSize size, bool disabled) {
  return ResourceImages::GetBitmapBundle(name, size, disabled);
}

wxBitmap VelmoraStudio::CreateTransparentBitmap(wxSize size) {
  return ResourceImages::CreateTransparentBitmap(size);
}

void VelmoraStudio::ReplaceImageListBitmap(wxImageList* list, const wxString& name, wxSize size,
                                           int index, bool disabled) {
  ResourceImages::ReplaceImageListBitmap(list, name, size, index, disabled);
}

// With restore true it puts both sashes at their stored positions. With false it matches the main
// split to the toolbox switches: it unsplits when all three parts are hidden, splits again when
// one is shown, and otherwise leaves the sash alone.
void VelmoraStudio::UpdateSplitters(bool restore) {
  ControlLookup find = Lookup();
  auto* splitterMain = find.Find<wxSplitterWindow>(frame_controls::kSplitterMain);
  auto* splitterLogLegend = find.Find<wxSplitterWindow>(frame_controls::kSplitterLogLegend);
  auto* container = find.Find<wxPanel>(frame_controls::kPanelContainer);
  auto* toolbox = find.Find<wxPanel>(frame_controls::kPanelToolbox);
  if (!find.Complete("UpdateSplitters")) return;
  if (restore) {
    // Positions are stored in DIP and scaled to this window: a stored 400 becomes 600 at a scale
    // of 150%.
    splitterMain->SetSashPosition(ScaleFromDIP(this, settings_.splitterPosMain), true);
    splitterLogLegend->SetSashPosition(ScaleFromDIP(this, settings_.splitterPosLogLegend), true);
  } else {
    const bool any =
        settings_.toolboxShowZoom || settings_.toolboxShowRTC || settings_.toolboxShowLegendAndLog;
    if (splitterMain->IsSplit() && !any) {
      // The position is kept before the split goes, because the branch below places the sash from
      // it when a part is shown again.
      settings_.splitterPosMain = ScaleToDIP(this, splitterMain->GetSashPosition());
      splitterMain->Unsplit(toolbox);
    } else if (!splitterMain->IsSplit() && any) {
      splitterMain->SplitHorizontally(container, toolbox,
                                      ScaleFromDIP(this, settings_.splitterPosMain));
    }
  }
  toolbox->Layout();
  container->Layout();
  if (statusList_) statusList_->FitColumns();
}
