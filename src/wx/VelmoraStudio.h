// The main window: the frame of the layout object "MainFrame", its docking
// pane, status list, timer, settings and the handles of every dialog.
#pragma once

#include <wx/bmpbndl.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <boost/program_options/variables_map.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "wx/GuiListenerTarget.h"
#include "wx/PortInfo.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/shell/DeviceInfoCache.h"
#include "wx/shell/GuiTimerRule.h"
#include "wx/shell/LoggingCountdowns.h"
#include "wx/shell/StoreConfigCountdowns.h"
#include "wx/shell/TriggerInputThrottle.h"

class wxAuiManager;
class wxAuiToolBar;
class wxAuiToolBarEvent;
class wxIconizeEvent;
class wxDPIChangedEvent;
class wxTextCtrl;
class wxItemContainer;
class wxMenu;
class wxMenuItem;
class mpWindow;
class mpFXYVector;
class wxConfigBase;
class wxImageList;
class LegendListCtrl;
enum class CommandRequest;
class wxScrollEvent;
class mpScaleY;
class GraphSpec;
struct PlotAreaState;
class StatusListCtrl;
class ControlLookup;

class AboutDialog;
class BVHSettings;
class CalibrationDialog;
class ConnectionDialog;
class ConnectionWatcher;
class ConvertDialog;
class CSVSettings;
class DialogEvents;
class DownloadDialog;
class FillLossDialog;
class FirmwareDialog;
class GuiListener;
class IOConfigDialog;
class LayoutWizardDialog;
class LoggingDialog;
class MapDialog;
class MATSettings;
class NodeConfirm;
class PreferencesDialog;
class ProjectManagerDialog;
class ReplayDialog;
class SchedulerDialog;
class SensorConfigDialog;
class ServiceDialog;
class SocketDialog;
class StatusDialog;
class TrackerDialog;
class UploadDialog;
class V3DSettings;
class VmlogSettings;
namespace velmora {
struct StreamListener;
struct VelmoraCommand;
}  // namespace velmora

class VelmoraStudio : public wxFrame, public GuiListenerTarget {
public:
  // Builds the window from the loaded layouts; reset discards the stored
  // settings. IsConstructed tells whether the layout held every control the
  // window needs; when it did not, the window is an empty frame to destroy.
  explicit VelmoraStudio(bool reset);
  ~VelmoraStudio() override;
  bool IsConstructed() const { return constructed_; }
  // The toolkit's idle pass over the window and its children, less the
  // dialogs it keeps made but hidden: they hold most of its windows, and
  // the pass walked every one of them at every wake-up of the event loop,
  // forty times a second and more while data streams (a fifth of the GUI
  // thread with one node, scripts/measure-cpu.sh --perf). A dialog shown
  // again takes part in the next pass.
  bool SendIdleEvents(wxIdleEvent& event) override;

  // The steps after construction: user mode, toolbar, listener, dialogs.
  void Initialize(const boost::program_options::variables_map& options);
  void ShowMainWindow();
  void UpdateTitle();
  void InitializeTooltips();

  // Status list: any thread; the row is appended on the GUI thread with the
  // time of posting. Levels: 0 error, 1 warning, 2 success, 3 information,
  // 4 missing layout control.
  void AddStatusMessage(int level, const wxString& text);
  void AppendStatusList(int level, const wxString& text, const wxString& time, bool clear);
  StatusListCtrl* GetStatusList() const { return statusList_; }
  // The node legend in "panel_legend".
  LegendListCtrl* GetLegend() const { return legend_; }
  // Sees every status message as it is posted, on the posting thread; for
  // tests. Returns the previous observer.
  using StatusObserver = std::function<void(int level, const wxString& text)>;
  static StatusObserver SetStatusObserver(StatusObserver observer);

  void OnCloseWindow(wxCloseEvent& event);
  void OnMenuExit(wxCommandEvent& event);
  void SetClosing() { closing_ = true; }
  bool IsClosing() const { return closing_; }
  bool IsInitialising() const { return initialising_; }
  bool IsGuiTimerRunning() const { return guiTimer_.IsRunning(); }
  void RegisterFileTypes();
  void RefreshNodeColours();

  // Settings.
  void OpenSettings(bool reset);
  VelmoraStudioConfig& GetSettings() { return settings_; }
  std::shared_ptr<wxConfigBase> GetConfig() const { return config_; }
  int GetUserMode() const { return userMode_; }
  void SetUserMode(int mode);
  const wxString& GetSelectedPort() const { return selectedPort_; }

  // Images of the resources.
  static wxBitmap GetBitmap(const wxString& name, wxSize size);
  static wxBitmapBundle GetBitmapBundle(const wxString& name, wxSize size, bool disabled);
  static wxBitmap CreateTransparentBitmap(wxSize size);
  static void ReplaceImageListBitmap(wxImageList* list, const wxString& name, wxSize size,
                                     int index, bool disabled);

  // Dialog registry: each getter creates its dialog on first use (the expert
  // ones only in expert mode) and returns the window's handle on it.
  std::shared_ptr<ConnectionDialog>& GetConnectionDialog();
  std::shared_ptr<LoggingDialog>& GetLoggingDialog();
  std::shared_ptr<SensorConfigDialog>& GetSensorConfigDialog();
  std::shared_ptr<IOConfigDialog>& GetIOConfigDialog();
  std::shared_ptr<PreferencesDialog>& GetPreferencesDialog();
  std::shared_ptr<LayoutWizardDialog>& GetLayoutWizardDialog();
  std::shared_ptr<ReplayDialog>& GetReplayDialog();
  std::shared_ptr<SocketDialog>& GetSocketDialog();
  std::shared_ptr<DownloadDialog>& GetDownloadDialog();
  std::shared_ptr<UploadDialog>& GetUploadDialog();
  std::shared_ptr<ConvertDialog>& GetConvertDialog();
  std::shared_ptr<FillLossDialog>& GetFillLossDialog();
  std::shared_ptr<CalibrationDialog>& GetCalibrationDialog();
  std::shared_ptr<ProjectManagerDialog>& GetProjectManagerDialog();
  std::shared_ptr<AboutDialog>& GetAboutDialog();
  std::shared_ptr<TrackerDialog>& GetTrackerDialog();
  std::shared_ptr<NodeConfirm>& GetNodeConfirm();
  std::shared_ptr<StatusDialog>& GetStatusDialog();
  std::shared_ptr<MapDialog>& GetMapDialog();
  std::shared_ptr<ServiceDialog>& GetServiceDialog();
  std::shared_ptr<SchedulerDialog>& GetSchedulerDialog();
  std::shared_ptr<FirmwareDialog>& GetFirmwareDialog();
  // A log file for the convert dialog's source list, a firmware package for
  // the firmware dialog; dropped when the dialog does not exist.
  void OpenLogFile(const wxString& path);
  void OpenFirmwareFile(const wxString& path);
  std::shared_ptr<CSVSettings>& GetCSVSettings();
  std::shared_ptr<BVHSettings>& GetBVHSettings();
  std::shared_ptr<MATSettings>& GetMATSettings();
  std::shared_ptr<V3DSettings>& GetV3DSettings();
  std::shared_ptr<VmlogSettings>& GetVmlogSettings();
  std::shared_ptr<ConnectionWatcher>& GetConnectionWatcher();
  std::shared_ptr<velmora::StreamListener> GetSocketListener();
  // The library event bridge of this window, created on first use.
  std::shared_ptr<GuiListener>& GetGuiListener();
  // How the registry creates one kind of dialog (tests put recording dialogs
  // in); returns the creator it replaces. An empty creator makes none.
  template <class Dialog>
  using DialogCreator = std::function<std::shared_ptr<Dialog>(VelmoraStudio*)>;
  template <class Dialog>
  static DialogCreator<Dialog> SetDialogCreator(DialogCreator<Dialog> creator);
  // The routes of the dialog events: each names the dialogs that hear one
  // happening, in the order they hear it (VelmoraStudioDialogs.cpp).
  enum class DialogRoute {
    PortSelection,
    PortStatus,
    NodeList,
    Configuration,
    ServiceResponse,
    StoreReply,
    RestoreReply,
    SchedulerReply,
    DownloadReply,
    DownloadProgress,
    FillLossProgress,
    ConvertProgress,
    ReplayProgress,
    UploadProgress,
    ToolbarLook,
  };
  // A receiver of a route: its dialog through the registry's getter (null
  // when there is none, as for the expert dialogs in default mode).
  using DialogReceiver = DialogEvents* (*)(VelmoraStudio& window);
  static std::span<const DialogReceiver> ReceiversOf(DialogRoute route);
  // Raises the event on the route's dialogs: one posted call per receiver,
  // in the route's order, each looking its dialog up when it runs (so a
  // dialog made meanwhile hears it).
  void PostToDialogs(DialogRoute route, std::function<void(DialogEvents&)> event);
  // The same at once.
  void RaiseOnDialogs(DialogRoute route, const std::function<void(DialogEvents&)>& event);

  // Ports and the Connect dropdown: positions 0-2 hold "Connect...",
  // "Available..." and a separator, every later one a port item.
  wxMenu* GetConnectMenu() const { return connectMenu_.get(); }
  // Adds or relabels the port's item; selects it when asked, when it is the
  // first port item or when none is ticked. 0 for an empty name.
  int AddPortMenuItem(const PortInfo& info, bool select);
  // Ticks (or adds) the port's item and selects it, again when forced.
  bool SelectPort(const PortInfo& info, bool force);
  // Handler of every Connect dropdown item; the event's integer 1 forces a
  // re-selection of the selected port.
  void OnSelectPort(wxCommandEvent& event);
  void OnToolbarConnect(wxCommandEvent& event);
  // Before the Connect drop-down opens: the ports are rescanned until the
  // device-change watcher has seen a port come or go (its rescans keep the
  // list current from then on).
  void RescanBeforeConnectMenu();
  void OnConnectionDialog(wxCommandEvent& event);
  // Drops the replay items that are not being replayed.
  void PruneReplayPorts();
  // Drops the port items of ports neither listed nor replays, except a
  // ticked one while other port items exist.
  void UpdateConnectMenu(const std::vector<PortInfo>& ports);
  void UpdateToolbar();
  // The menu position where a new port label goes.
  size_t GetPortMenuPosition(const wxString& label) const;

  // The toolbars: the main one (pane "tb"), the one that leaves full screen
  // ("tb2") and the countdown of timed file logging ("tb3"). Tool keys name
  // the main toolbar's tools; each keeps one id across rebuilds.
  enum ToolKey : int {
    kToolSensorSettings = 0,
    kToolPreferences = 1,
    kToolConnect = 2,
    kToolRecord = 3,
    kToolPause = 4,
    kToolShow = 5,
    kToolClear = 6,
    kToolLayout = 7,
    kToolZoomIn = 8,
    kToolZoomOut = 9,
    kToolWorkspace = 10,
    kToolExitFullScreen = 11,
    kToolTracker = 12,
    kToolOutputHigh = 13,
    kToolOutputLow = 14,
  };
  // Rebuilds the main toolbar for the user mode and the toolbar settings.
  void InitToolbar();
  // Shows the toolbar's overflow button only while some tool does not fit.
  void UpdateToolbarOverflow();
  // wxID_NONE while no toolbar has been built.
  int GetToolId(int key) const;
  wxAuiToolBar* GetToolbar() const { return toolbar_; }
  wxAuiToolBar* GetFullScreenToolbar() const { return fullScreenToolbar_; }
  wxAuiToolBar* GetCountdownToolbar() const { return countdownToolbar_; }
  wxTextCtrl* GetCountdownText() const { return countdownText_; }
  // The tool's image (grey when disabled) and enabling.
  void SetToolState(int id, bool enabled, const wxString& name, wxSize size);
  void UpdateFullScreenToolbar();
  // Positive: shows "hh:mm:ss" on the countdown toolbar; else removes it.
  void ShowCountdown(int32_t seconds);
  // A click on a dropdown tool's arrow pops its menu up under the tool; a
  // click on its body goes on as the tool's click.
  void OnToolbarDropdown(wxAuiToolBarEvent& event);
  // How a dropdown pops up (the toolkit's modal popup unless set; tests
  // record instead); returns the previous one.
  using MenuPopper = std::function<void(wxMenu* menu, const wxPoint& position)>;
  MenuPopper SetMenuPopper(MenuPopper popper) {
    std::swap(menuPopper_, popper);
    return popper;
  }
  wxMenu* GetRecordMenu() const { return recordMenu_.get(); }
  wxMenu* GetLayoutMenu() const { return layoutMenu_.get(); }
  wxMenu* GetOutputMenu(bool high) const {
    return high ? outputHighMenu_.get() : outputLowMenu_.get();
  }
  void OnLayoutMenu(wxCommandEvent& event);
  void OnRecordTool(wxCommandEvent& event);
  void OnPauseTool(wxCommandEvent& event);
  // The output list, (node, I/O port) pairs in dropdown order.
  const std::vector<std::pair<uint32_t, uint32_t>>& GetOutputPorts() const { return outputs_; }
  // Enters a node's output ports into the list and both Output dropdowns,
  // new ones ticked.
  void AddOutputPorts(uint32_t node, const std::vector<uint32_t>& ioPorts);

  // The menu bar (menus by title, items by layout name); each does nothing
  // when the menu or item is missing. An empty item name: the whole menu
  // (RemoveMenuEntry) or the sub-item wherever it is (CheckMenuEntry).
  void RemoveMenuEntry(const wxString& menu, const wxString& item);
  void InsertMenuSeparator(const wxString& menu, const wxString& item);
  void CheckMenuEntry(const wxString& menu, const wxString& item, const wxString& subItem,
                      bool state);
  void FillFileTypeMenu(const wxString& menu, const wxString& item);
  // Menu commands.
  void OnLoggingConfig(wxCommandEvent& event);
  void OnLoggingDownload(wxCommandEvent& event);
  void OnLoggingUpload(wxCommandEvent& event);
  void OnLoggingConvert(wxCommandEvent& event);
  void OnLoggingFillLoss(wxCommandEvent& event);
  void OnReplay(wxCommandEvent& event);
  void OnSocketDialog(wxCommandEvent& event);
  void OnSessionManager(wxCommandEvent& event);
  void OnSensorConfig(wxCommandEvent& event);
  void OnIOConfig(wxCommandEvent& event);
  void OnPreferences(wxCommandEvent& event);
  void OnCalibration(wxCommandEvent& event);
  void OnConfigFormat(wxCommandEvent& event);
  void OnConfigStore(wxCommandEvent& event);
  void OnConfigRestore(wxCommandEvent& event);
  void OnStatusRequest(wxCommandEvent& event);
  void OnPowerDownRequest(wxCommandEvent& event);
  void OnService(wxCommandEvent& event);
  void OnScheduler(wxCommandEvent& event);
  void OnLayoutWizard(wxCommandEvent& event);
  void OnTracker(wxCommandEvent& event);
  void OnMapDialog(wxCommandEvent& event);
  void OnDetailedStatus(wxCommandEvent& event);
  void OnToolbarIconSize(wxCommandEvent& event);
  void ToggleToolbarIOButtons(wxCommandEvent& event);
  void OnClear(wxCommandEvent& event);
  void OnFullScreen(wxCommandEvent& event);
  void OnAbout(wxCommandEvent& event);
  void OnManual(wxCommandEvent& event);
  void OnFirmware(wxCommandEvent& event);
  void OnCheckUpdates(wxCommandEvent& event);
  void OnSoftwareWebsite(wxCommandEvent& event);
  void OnBVHSettings(wxCommandEvent& event);
  void OnCSVSettings(wxCommandEvent& event);
  void OnMATSettings(wxCommandEvent& event);
  void OnV3DSettings(wxCommandEvent& event);
  void OnVmlogSettings(wxCommandEvent& event);
  void OnIconize(wxIconizeEvent& event);
  void OnDPIChanged(wxDPIChangedEvent& event);

  // Logging controls: the Record dropdown's items (an event of no item only
  // brings its timer choices in line with the settings), the file-logging
  // end times and the flash-logging timers, advanced once a second on the
  // window's calendar clock (SetTrafficClock).
  void OnRecordMenu(wxCommandEvent& event);
  void StartFileLogTimer(const wxString& port, int64_t seconds);
  bool StopFileLogTimer(const wxString& port, bool forget);
  void StartFlashLogTimer(const wxString& port, uint32_t node, int64_t seconds);
  // node -1: every node; an empty port: every port.
  void CancelFlashLogTimer(const wxString& port, int64_t node);
  std::vector<FlashTimerKey> GetFlashTimers() const { return loggingCountdowns_.FlashTimers(); }

  // Nodes of the ports and their device information.
  velmora::DeviceInfo GetDeviceInfo(const wxString& port, uint32_t node);
  void RefreshDeviceInfo(const wxString& port, uint32_t node);
  void RemovePortDeviceInfo(const wxString& port);
  wxString GetNodeName(uint32_t node, const wxString& port, bool shortForm);
  wxColour GetNodeColour(uint32_t node);
  // Keeps a dialog's node choice and its node list in step; true when the
  // selected node changed.
  bool UpdateNodeChoice(wxItemContainer* choice, std::vector<uint32_t>& nodes, int node,
                        const wxString& port);
  bool IsNodeShown(uint32_t node) const;
  std::vector<uint32_t> GetNodeIDs(const wxString& port);
  std::map<wxString, std::set<uint32_t>> GetPortNodes() const { return portNodes_; }

  // The library's events, on the GUI thread (the event bridge's target).
  void ClearPortNodes(const std::wstring& port, bool keepGateway) override;
  void StatusUpdate(const std::wstring& port, bool open, const std::wstring& message) override;
  void PortMessage(const std::wstring& port, const std::wstring& message) override;
  void UpdateNodeList(const std::wstring& port, uint32_t node, bool removed, bool force) override;
  void ReceivedConfig(const std::wstring& port, uint32_t node,
                      std::shared_ptr<velmora::VelmoraConfig> config) override;
  void ReceivedCommand(const std::wstring& port, uint32_t node,
                       std::shared_ptr<velmora::VelmoraCommands> commands) override;
  void SyncRTC(const std::wstring& port, uint32_t node, uint32_t secondsSince1970) override;
  void HandleGpsSample(const std::wstring& port, uint32_t node,
                       const velmora::Sample& sample) override;
  void ProgressUpdate(const std::wstring& port, uint32_t node, velmora::ProgressUpdateType type,
                      int value, const std::wstring& text) override;
  void ReceivedServiceResponse(const std::wstring& port, uint32_t node,
                               std::shared_ptr<velmora::ServiceResponse> response) override;

  // Commands to nodes (node 0xffff: every node of the port). SendCommand
  // returns the refusal, empty when the library took the command; the
  // wrappers report a refusal in the status list after their prefix.
  wxString SendCommand(const velmora::VelmoraCommands& commands, uint32_t node,
                       const wxString& port);
  void SendLoggingStart(uint32_t node, const wxString& port);
  void SendLoggingStop(uint32_t node, const wxString& port);
  void SendLoggingState(uint32_t node, const wxString& port);
  // fileSystem: the node flash's (1 Tarsyn FS, 2 FAT16, 3 FAT32).
  void SendFlashFormat(uint32_t node, const wxString& port, uint32_t fileSystem);
  void SendConfigFormat(uint32_t node, const wxString& port);
  void SendConfigStore(uint32_t node, const wxString& port);
  void SendConfigRestore(uint32_t node, const wxString& port);
  void SendStatusRequest(uint32_t node, const wxString& port);
  void SendPowerDown(uint32_t node, const wxString& port);
  // The clock buttons: set or read the clocks of every node of the selected
  // port; a refusal only goes to the diagnostics log.
  void OnRTCset();
  void OnRTCget();
  // When the clock read button last sent its request, seconds since 1970.
  int64_t GetLastRtcRequest() const { return lastRtcRequest_; }
  // Forces one digital output of a node of the selected port through the
  // I/O dialog; the Output tools force every ticked output of their dropdown.
  void ForceOutput(bool high, uint32_t node, uint32_t ioPort);
  void OnOutputHigh();
  void OnOutputLow();
  // Store-configuration countdowns; a cancel of every node (-1) warns when
  // a changed configuration was not stored yet.
  void StartStoreConfigTimer(const wxString& port, uint32_t node, uint32_t seconds, uint32_t flags);
  void CancelStoreConfigTimer(const wxString& port, int64_t node);
  const StoreConfigCountdowns& GetStoreConfigCountdowns() const { return storeCountdowns_; }
  // A node's flash-logging reply (posted by ReceivedCommand).
  void OnLoggingCommand(const wxString& port, uint32_t node,
                        std::shared_ptr<velmora::VelmoraCommand> command);
  // The window's calendar clock: received traffic, clock commands and the
  // logging countdowns (the system clock unless set; tests drive it).
  using TrafficClock = std::function<std::chrono::system_clock::time_point()>;
  void SetTrafficClock(TrafficClock clock) { trafficClock_ = std::move(clock); }

  // The plot area: a 4 x 4 grid of plots, plot i showing graph i of the
  // settings; each node of the selected port has one curve in every plot,
  // found by its series index (none for gateways and nodes whose hardware
  // is not known yet).
  const std::vector<mpWindow*>& GetPlots() const;
  // The node's curve in plot i, or null.
  mpFXYVector* GetNodeLayer(unsigned plot, uint32_t node) const;
  void SetPlotLabelMode(mpWindow* plot);
  void SetPlotLabelMode(unsigned row);
  static void SetScaleYIntegerTicks(mpScaleY* scale, const GraphSpec& spec);
  // The stored plot look (background, grids, update interval, renderer,
  // anti-aliasing) on every plot window, the dialogs' included.
  void ApplyPlotSettings();
  void StorePlotAxisLimits();
  void RestorePlotAxisLimits(unsigned row, bool clearData);
  void SetPlotAxisModes(bool logFrequency, bool logMagnitude, bool seconds);
  // Store the setting and pass it to every plot (the preferences' Apply).
  void SetAutoScaleY(bool on);
  void SetPlotGrid(bool xGrid, bool yGrid);
  // Raises "plotUpdateMaxFetch" to the interval when it is smaller.
  void SetPlotUpdateInterval(int intervalMs, bool threaded);
  void SetGraphicsRenderer(int type, bool antiAliasing);
  void SetPlotBackgroundWhite(bool white);
  void ShowPlot(unsigned index, bool show);
  void ResetNodeData(bool clearAll);
  void ForgetNodePlotState(const wxString& port, uint32_t node);
  void ClearPlots(bool clearData);
  // The Layout dropdown: one radio item per name, the built-in names first,
  // the one equal to current ticked. The plot layout dialog calls it
  // whenever it rebuilds its list; the window fills it at construction.
  void UpdateLayoutMenu(const std::vector<wxString>& predefined, const std::vector<wxString>& saved,
                        const wxString& current);
  int GetNodeSeriesIndex(uint32_t node);
  void AddShowMenuNode(uint32_t node);
  wxMenu* GetShowMenu() const { return showMenu_.get(); }
  void OnShowData(wxCommandEvent& event);
  // downsampled: only the signal-strength graphs take the sample; averaged:
  // all graphs but those.
  void PlotSample(const velmora::Sample& sample, uint32_t node, bool downsampled, bool averaged);
  void PlotReplaySamples(const wxString& port,
                         const std::map<uint32_t, std::vector<velmora::Sample>>& samples);
  void UpdatePlotBufferSize();
  void RestartFFT();
  bool HasFFTNode(uint32_t node) const;
  // Forgets the node's spectrum sampling rates, so that its next spectra
  // take its new rate; the number of rates forgotten.
  size_t RemoveFFTNode(uint32_t node);
  void UpdateSpectrumPlots();
  // False when the node has no curve.
  bool PlotSpectrum(unsigned plot, uint32_t node, const std::vector<double>& spectrum);
  void TrimPlotLayers();
  // Bounds every curve of a node to its history at its rate (the curves
  // drop their oldest points as they grow past it).
  void LimitPlotLayers();
  void OnSlider(wxCommandEvent& event);
  // The time plots of the grid show one time span: after the user changed
  // one plot's x view (a drag, the wheel, a zoom box, its menu's Fit or
  // zooms), every other shown time plot takes its span, the zoom slider its
  // width, and the pan slider where it lies in the data: at its right end
  // (the plots follow the newest sample) while the span reaches the newest
  // sample, else where the span stands, and the plots stay there.
  void OnPlotXView(mpWindow& changed);
  // A shown plot over time (not a spectrum, not disabled).
  bool IsShownTimePlot(unsigned index) const;
  // The oldest and newest point of the shown time plots; false without any.
  bool GetGridTimeRange(double& first, double& last) const;
  void OnZoomXin(wxCommandEvent& event);
  void OnZoomXout(wxCommandEvent& event);
  double GetLastPlottedTime() const;
  // Status values: the status dialog, the legend's battery column and the
  // battery notices.
  void HandleStatusSample(const std::wstring& port, uint32_t node, const velmora::Sample& sample);
  // The expected seconds between a node's samples (0: none), which the GUI
  // timer compares the node's silence with; UpdateSampleInterval works it out
  // from the node's configuration.
  void SetSampleInterval(const wxString& port, uint32_t node, double seconds);
  double GetSampleInterval(const wxString& port, uint32_t node) const;
  void UpdateSampleInterval(const wxString& port, uint32_t node);

  // The GUI timer's handler and one tick of it. Tests stop the toolkit's
  // timer and tick by hand with their own calendar clock.
  void OnTimer(wxTimerEvent& event);
  void RunTimerTick();
  GuiTimerPeriods TimerPeriods() const;
  void TickByHand(GuiTimerRule::Clock clock);

  // Toolbox switches: the command's integer shows (1) or hides (0) a part.
  void OnToolboxHideZoom(wxCommandEvent& event);
  void OnToolboxHideRtc(wxCommandEvent& event);
  void OnToolboxHideLegendAndLog(wxCommandEvent& event);
  void OnSize(wxSizeEvent& event);

private:
  enum class DialogMode { All, Expert };
  template <class Dialog>
  std::shared_ptr<Dialog>& ObtainDialog(std::shared_ptr<Dialog>& handle, DialogMode mode);

  void RestoreGeometry();
  void StoreGeometry();
  void ToggleToolboxPart(wxCommandEvent& event, const char* windowName, const char* handler,
                         bool& setting);
  bool AskToContinueClosing();

  // Seams that later parts of the shell fill in.
  void BindMenuCommands();
  void InitDropdownMenus();
  void InitPlots();
  void ApplyShowSwitch();
  // The Show tool's image, help and label, and the View menu's mark.
  void UpdateShowTool();
  // A toolbar of this window with its art; style flags as the toolbar takes.
  wxAuiToolBar* NewToolbar(long style);
  // The View menu's marks in line with the settings.
  void CheckViewMenu();
  void ReportMissing(const char* handler);
  // The window's own control lookup: a missing control reports as "VelmoraStudio: <handler> ...".
  ControlLookup Lookup();
  void RefreshLayoutMenu();
  void UpdateSplitters(bool restore);
  // The countdowns of recording and configuration storing, once a second.
  void RunCountdowns();
  void PlotData(const wxString& port, const std::vector<uint32_t>& nodes);
  void RunSecondsWork(const wxString& port, const std::vector<uint32_t>& nodes, int64_t now);

  // The port items of the Connect dropdown, from position 3.
  std::vector<wxMenuItem*> PortMenuItems() const;
  int PortConnectionState(const wxString& port) const;
  // Posts the port selection to the dialogs that follow it.
  void PostPortSelection(const wxString& port, bool open);
  // Posts a node change (node -1 with removed set: relist) to the dialogs
  // that list nodes.
  void PostNodeUpdate(const wxString& port, int node, bool removed);
  void SendRequest(CommandRequest request, uint32_t node, const wxString& port,
                   uint32_t fileSystem = 0);
  void ForceTickedOutputs(bool high);
  std::chrono::system_clock::time_point TrafficNow() const;
  int64_t TrafficNowSeconds() const;

  VelmoraStudioConfig settings_;
  bool constructed_ = false;
  bool initialising_ = true;
  bool closing_ = false;
  int userMode_ = 0;
  wxString selectedPort_;
  wxTimer guiTimer_;
  int zoomWidth_ = 10000;
  int zoomMaximum_ = 30000;
  StatusListCtrl* statusList_ = nullptr;
  LegendListCtrl* legend_ = nullptr;
  std::shared_ptr<wxAuiManager> dockingManager_;

  struct Dialogs {
    std::shared_ptr<ConnectionDialog> connection;
    std::shared_ptr<LoggingDialog> logging;
    std::shared_ptr<SensorConfigDialog> sensorConfig;
    std::shared_ptr<IOConfigDialog> ioConfig;
    std::shared_ptr<PreferencesDialog> preferences;
    std::shared_ptr<LayoutWizardDialog> layoutWizard;
    std::shared_ptr<ReplayDialog> replay;
    std::shared_ptr<SocketDialog> socket;
    std::shared_ptr<DownloadDialog> download;
    std::shared_ptr<UploadDialog> upload;
    std::shared_ptr<ConvertDialog> convert;
    std::shared_ptr<FillLossDialog> fillLoss;
    std::shared_ptr<CalibrationDialog> calibration;
    std::shared_ptr<ProjectManagerDialog> projectManager;
    std::shared_ptr<AboutDialog> about;
    std::shared_ptr<TrackerDialog> tracker;
    std::shared_ptr<NodeConfirm> nodeConfirm;
    std::shared_ptr<StatusDialog> status;
    std::shared_ptr<MapDialog> map;
    std::shared_ptr<ServiceDialog> service;
    std::shared_ptr<SchedulerDialog> scheduler;
    std::shared_ptr<FirmwareDialog> firmware;
    std::shared_ptr<CSVSettings> csvSettings;
    std::shared_ptr<BVHSettings> bvhSettings;
    std::shared_ptr<MATSettings> matSettings;
    std::shared_ptr<V3DSettings> v3dSettings;
    std::shared_ptr<VmlogSettings> vmlogSettings;
  } dialogs_;
  std::shared_ptr<wxConfigBase> config_;
  std::shared_ptr<ConnectionWatcher> connectionWatcher_;
  std::shared_ptr<GuiListener> guiListener_;
  std::unique_ptr<wxMenu> connectMenu_;
  // Connection types of the ports entered in the dropdown, standing in for
  // the connection dialog's port table.
  std::map<wxString, int> portConnectionTypes_;
  std::map<wxString, std::set<uint32_t>> portNodes_;
  std::map<wxString, std::map<uint32_t, bool>> nodeShown_;
  std::unique_ptr<PlotAreaState> plotArea_;
  std::unique_ptr<wxMenu> showMenu_;
  DeviceInfoCache deviceInfo_;
  StoreConfigCountdowns storeCountdowns_;
  LoggingCountdowns loggingCountdowns_;
  std::map<int, int> toolIds_;
  wxAuiToolBar* toolbar_ = nullptr;
  wxAuiToolBar* fullScreenToolbar_ = nullptr;
  wxAuiToolBar* countdownToolbar_ = nullptr;
  wxTextCtrl* countdownText_ = nullptr;
  std::unique_ptr<wxMenu> recordMenu_;
  std::unique_ptr<wxMenu> layoutMenu_;
  std::unique_ptr<wxMenu> outputHighMenu_;
  std::unique_ptr<wxMenu> outputLowMenu_;
  std::vector<std::pair<uint32_t, uint32_t>> outputs_;
  MenuPopper menuPopper_;
  int64_t lastRtcRequest_ = 0;
  int64_t lastStatusRequest_ = 0;
  TriggerInputThrottle triggerThrottle_;
  TrafficClock trafficClock_;
};
