// The main window's dialog registry: one handle per dialog, filled on first
// use; the expert dialogs exist only in expert mode. The routes over which
// the window raises the dialog events name their receivers here.
#include "wx/VelmoraStudio.h"

#include "dll/DebugLog.h"
#include "dll/VelmoraLongOps.h"
#include "wx/AboutWindow.h"
#include "wx/BVHSettingsWindow.h"
#include "wx/CSVSettingsWindow.h"
#include "wx/CalibrationWindow.h"
#include "wx/ConnectionDialog.h"
#include "wx/ConvertDialog.h"
#include "wx/ConvertWindow.h"
#include "wx/DialogEvents.h"
#include "wx/DownloadDialog.h"
#include "wx/DownloadWindow.h"
#include "wx/FillLossDialog.h"
#include "wx/FillLossWindow.h"
#include "wx/FirmwareWindow.h"
#include "wx/GuiListener.h"
#include "wx/IOConfigWindow.h"
#include "wx/LayoutWizardWindow.h"
#include "wx/LoggingWindow.h"
#include "wx/MATSettingsWindow.h"
#include "wx/MapWindow.h"
#include "wx/NodeConfirmWindow.h"
#include "wx/PreferencesWindow.h"
#include "wx/ProjectManagerDialog.h"
#include "wx/ProjectManagerWindow.h"
#include "wx/ReplayWindow.h"
#include "wx/SchedulerWindow.h"
#include "wx/SensorSettingsDialog.h"
#include "wx/SensorSettingsExpertDialog.h"
#include "wx/ServiceWindow.h"
#include "wx/SocketWindow.h"
#include "wx/StatusWindow.h"
#include "wx/TrackerWindow.h"
#include "wx/UploadWindow.h"
#include "wx/V3DSettingsWindow.h"
#include "wx/VmlogWindow.h"
#include "wx/controls/ConnectionWatcher.h"

namespace {

// Until a dialog's class exists its creator makes nothing, so its getter
// yields an empty handle. A dialog joins the registry by giving its getter a
// creator that constructs it with the main window as its only argument (the
// sensor configuration getter: the default-mode class in default mode, the
// expert class in expert mode). Tests put recording dialogs in its place.
template <class Dialog>
VelmoraStudio::DialogCreator<Dialog> BuiltDialogCreator() {
  return {};
}
template <>
VelmoraStudio::DialogCreator<ConnectionDialog> BuiltDialogCreator<ConnectionDialog>() {
  // A window: deleted by its last handle (the main window's, before the frame
  // itself goes), never by a pending Destroy.
  return [](VelmoraStudio* window) {
    return std::shared_ptr<ConnectionDialog>(new ConnectionDialog(window));
  };
}

template <>
VelmoraStudio::DialogCreator<LoggingDialog> BuiltDialogCreator<LoggingDialog>() {
  // A window, deleted by the main window's handle like the connection dialog.
  return [](VelmoraStudio* window) {
    return std::shared_ptr<LoggingDialog>(new LoggingWindow(window));
  };
}

template <>
VelmoraStudio::DialogCreator<SensorConfigDialog> BuiltDialogCreator<SensorConfigDialog>() {
  // A window, deleted by the main window's handle like the connection dialog;
  // the user mode chooses the default-mode or the expert dialog.
  return [](VelmoraStudio* window) -> std::shared_ptr<SensorConfigDialog> {
    if (window->GetUserMode() > 1) {
      return std::shared_ptr<SensorConfigDialog>(new SensorConfigExpertDialog(window));
    }
    return std::shared_ptr<SensorConfigDialog>(new SensorConfigNoviceDialog(window));
  };
}

template <>
VelmoraStudio::DialogCreator<IOConfigDialog> BuiltDialogCreator<IOConfigDialog>() {
  // A window, deleted by the main window's handle like the connection dialog.
  return [](VelmoraStudio* window) {
    return std::shared_ptr<IOConfigDialog>(new IOConfigWindow(window));
  };
}

template <>
VelmoraStudio::DialogCreator<TrackerDialog> BuiltDialogCreator<TrackerDialog>() {
  return [](VelmoraStudio* window) { return std::make_shared<TrackerWindow>(window); };
}

template <>
VelmoraStudio::DialogCreator<MapDialog> BuiltDialogCreator<MapDialog>() {
  return [](VelmoraStudio* window) { return std::make_shared<MapWindow>(window); };
}

template <>
VelmoraStudio::DialogCreator<LayoutWizardDialog> BuiltDialogCreator<LayoutWizardDialog>() {
  return [](VelmoraStudio* window) { return std::make_shared<LayoutWizardWindow>(window); };
}

template <>
VelmoraStudio::DialogCreator<CalibrationDialog> BuiltDialogCreator<CalibrationDialog>() {
  return [](VelmoraStudio* window) { return std::make_shared<CalibrationWindow>(window); };
}

template <>
VelmoraStudio::DialogCreator<StatusDialog> BuiltDialogCreator<StatusDialog>() {
  return [](VelmoraStudio* window) { return std::make_shared<StatusWindow>(window); };
}

template <>
VelmoraStudio::DialogCreator<PreferencesDialog> BuiltDialogCreator<PreferencesDialog>() {
  return [](VelmoraStudio* window) {
    return std::shared_ptr<PreferencesDialog>(new PreferencesWindow(window));
  };
}

// The expert dialogs: windows deleted by the main window's handle like the
// connection dialog; the registry makes them only in expert mode.
template <>
VelmoraStudio::DialogCreator<ServiceDialog> BuiltDialogCreator<ServiceDialog>() {
  return [](VelmoraStudio* window) {
    return std::shared_ptr<ServiceDialog>(new ServiceWindow(window));
  };
}

template <>
VelmoraStudio::DialogCreator<SchedulerDialog> BuiltDialogCreator<SchedulerDialog>() {
  return [](VelmoraStudio* window) {
    return std::shared_ptr<SchedulerDialog>(new SchedulerWindow(window));
  };
}

template <>
VelmoraStudio::DialogCreator<SocketDialog> BuiltDialogCreator<SocketDialog>() {
  return
      [](VelmoraStudio* window) { return std::shared_ptr<SocketDialog>(new SocketWindow(window)); };
}

template <>
VelmoraStudio::DialogCreator<FirmwareDialog> BuiltDialogCreator<FirmwareDialog>() {
  // A window, deleted by the main window's handle like the connection dialog.
  return [](VelmoraStudio* window) {
    return std::shared_ptr<FirmwareDialog>(new FirmwareWindow(window));
  };
}

template <>
VelmoraStudio::DialogCreator<UploadDialog> BuiltDialogCreator<UploadDialog>() {
  return
      [](VelmoraStudio* window) { return std::shared_ptr<UploadDialog>(new UploadWindow(window)); };
}

template <>
VelmoraStudio::DialogCreator<ProjectManagerDialog> BuiltDialogCreator<ProjectManagerDialog>() {
  return [](VelmoraStudio* window) {
    return std::shared_ptr<ProjectManagerDialog>(new ProjectManagerWindow(window));
  };
}

template <>
VelmoraStudio::DialogCreator<AboutDialog> BuiltDialogCreator<AboutDialog>() {
  // A window, deleted by the main window's handle like the connection dialog.
  return
      [](VelmoraStudio* window) { return std::shared_ptr<AboutDialog>(new AboutWindow(window)); };
}

template <>
VelmoraStudio::DialogCreator<DownloadDialog> BuiltDialogCreator<DownloadDialog>() {
  // A window, deleted by the main window's handle like the connection dialog.
  return [](VelmoraStudio* window) {
    return std::shared_ptr<DownloadDialog>(new DownloadWindow(window));
  };
}

template <>
VelmoraStudio::DialogCreator<ReplayDialog> BuiltDialogCreator<ReplayDialog>() {
  // A window, deleted by the main window's handle like the connection dialog.
  return
      [](VelmoraStudio* window) { return std::shared_ptr<ReplayDialog>(new ReplayWindow(window)); };
}

template <>
VelmoraStudio::DialogCreator<NodeConfirm> BuiltDialogCreator<NodeConfirm>() {
  return [](VelmoraStudio* window) {
    return std::shared_ptr<NodeConfirm>(new NodeConfirmWindow(window));
  };
}

template <>
VelmoraStudio::DialogCreator<ConvertDialog> BuiltDialogCreator<ConvertDialog>() {
  // A window, deleted by the main window's handle like the connection dialog.
  return [](VelmoraStudio* window) {
    return std::shared_ptr<ConvertDialog>(new ConvertWindow(window));
  };
}

template <>
VelmoraStudio::DialogCreator<VmlogSettings> BuiltDialogCreator<VmlogSettings>() {
  // A window, deleted by the main window's handle like the connection dialog.
  return
      [](VelmoraStudio* window) { return std::shared_ptr<VmlogSettings>(new VmlogWindow(window)); };
}

template <>
VelmoraStudio::DialogCreator<FillLossDialog> BuiltDialogCreator<FillLossDialog>() {
  // A window, deleted by the main window's handle like the connection dialog.
  return [](VelmoraStudio* window) {
    return std::shared_ptr<FillLossDialog>(new FillLossWindow(window));
  };
}

// The export settings dialogs: windows deleted by the main window's handle
// like the connection dialog.
template <>
VelmoraStudio::DialogCreator<CSVSettings> BuiltDialogCreator<CSVSettings>() {
  return [](VelmoraStudio* window) {
    return std::shared_ptr<CSVSettings>(new CSVSettingsWindow(window));
  };
}

template <>
VelmoraStudio::DialogCreator<BVHSettings> BuiltDialogCreator<BVHSettings>() {
  return [](VelmoraStudio* window) {
    return std::shared_ptr<BVHSettings>(new BVHSettingsWindow(window));
  };
}

template <>
VelmoraStudio::DialogCreator<MATSettings> BuiltDialogCreator<MATSettings>() {
  return [](VelmoraStudio* window) {
    return std::shared_ptr<MATSettings>(new MATSettingsWindow(window));
  };
}

template <>
VelmoraStudio::DialogCreator<V3DSettings> BuiltDialogCreator<V3DSettings>() {
  return [](VelmoraStudio* window) {
    return std::shared_ptr<V3DSettings>(new V3DSettingsWindow(window));
  };
}

template <class Dialog>
VelmoraStudio::DialogCreator<Dialog>& DialogRegistryCreator() {
  static VelmoraStudio::DialogCreator<Dialog> creator = BuiltDialogCreator<Dialog>();
  return creator;
}

}  // namespace

// The routes' tables (named apart from the other files of a unity build).
namespace dialog_routes {
namespace {

using Receiver = VelmoraStudio::DialogReceiver;

template <auto Getter>
DialogEvents* Receive(VelmoraStudio& window) {
  return (window.*Getter)().get();
}

constexpr auto kSensorConfig = Receive<&VelmoraStudio::GetSensorConfigDialog>;
constexpr auto kIOConfig = Receive<&VelmoraStudio::GetIOConfigDialog>;
constexpr auto kDownload = Receive<&VelmoraStudio::GetDownloadDialog>;
constexpr auto kUpload = Receive<&VelmoraStudio::GetUploadDialog>;
constexpr auto kLogging = Receive<&VelmoraStudio::GetLoggingDialog>;
constexpr auto kNodeConfirm = Receive<&VelmoraStudio::GetNodeConfirm>;
constexpr auto kService = Receive<&VelmoraStudio::GetServiceDialog>;
constexpr auto kScheduler = Receive<&VelmoraStudio::GetSchedulerDialog>;
constexpr auto kFirmware = Receive<&VelmoraStudio::GetFirmwareDialog>;
constexpr auto kFillLoss = Receive<&VelmoraStudio::GetFillLossDialog>;
constexpr auto kTracker = Receive<&VelmoraStudio::GetTrackerDialog>;
constexpr auto kReplay = Receive<&VelmoraStudio::GetReplayDialog>;
constexpr auto kConvert = Receive<&VelmoraStudio::GetConvertDialog>;
constexpr auto kProjectManager = Receive<&VelmoraStudio::GetProjectManagerDialog>;

// Each happening's receivers in the order they hear it; a port's selection
// and its opening or closing reach the same dialogs in orders of their own.
constexpr Receiver kPortSelection[] = {kSensorConfig, kIOConfig,    kDownload, kUpload,
                                       kLogging,      kNodeConfirm, kService,  kScheduler,
                                       kFirmware,     kFillLoss,    kTracker};
constexpr Receiver kPortStatus[] = {kLogging,   kSensorConfig, kIOConfig,    kDownload,
                                    kUpload,    kFillLoss,     kNodeConfirm, kService,
                                    kScheduler, kFirmware,     kReplay,      kTracker};
constexpr Receiver kNodeList[] = {kSensorConfig, kIOConfig, kDownload,  kUpload,   kLogging,
                                  kNodeConfirm,  kService,  kScheduler, kFirmware, kTracker};
constexpr Receiver kConfiguration[] = {kSensorConfig, kLogging};
constexpr Receiver kServiceResponse[] = {kService, kFirmware, kSensorConfig};
constexpr Receiver kStoreReply[] = {kSensorConfig, kIOConfig};
constexpr Receiver kRestoreReply[] = {kSensorConfig};
constexpr Receiver kSchedulerReply[] = {kScheduler};
constexpr Receiver kDownloadReply[] = {kDownload};
constexpr Receiver kDownloadProgress[] = {kDownload};
constexpr Receiver kFillLossProgress[] = {kFillLoss};
constexpr Receiver kConvertProgress[] = {kConvert};
constexpr Receiver kReplayProgress[] = {kReplay};
constexpr Receiver kUploadProgress[] = {kUpload};
constexpr Receiver kToolbarLook[] = {kProjectManager, kIOConfig, kLogging};

}  // namespace
}  // namespace dialog_routes

std::span<const VelmoraStudio::DialogReceiver> VelmoraStudio::ReceiversOf(DialogRoute route) {
  namespace routes = dialog_routes;
  switch (route) {
    case DialogRoute::PortSelection: return routes::kPortSelection;
    case DialogRoute::PortStatus: return routes::kPortStatus;
    case DialogRoute::NodeList: return routes::kNodeList;
    case DialogRoute::Configuration: return routes::kConfiguration;
    case DialogRoute::ServiceResponse: return routes::kServiceResponse;
    case DialogRoute::StoreReply: return routes::kStoreReply;
    case DialogRoute::RestoreReply: return routes::kRestoreReply;
    case DialogRoute::SchedulerReply: return routes::kSchedulerReply;
    case DialogRoute::DownloadReply: return routes::kDownloadReply;
    case DialogRoute::DownloadProgress: return routes::kDownloadProgress;
    case DialogRoute::FillLossProgress: return routes::kFillLossProgress;
    case DialogRoute::ConvertProgress: return routes::kConvertProgress;
    case DialogRoute::ReplayProgress: return routes::kReplayProgress;
    case DialogRoute::UploadProgress: return routes::kUploadProgress;
    case DialogRoute::ToolbarLook: return routes::kToolbarLook;
  }
  return {};
}

void VelmoraStudio::PostToDialogs(DialogRoute route, std::function<void(DialogEvents&)> event) {
  const auto shared = std::make_shared<const std::function<void(DialogEvents&)>>(std::move(event));
  for (const DialogReceiver receive : ReceiversOf(route)) {
    CallAfter([this, receive, shared] {
      if (DialogEvents* dialog = receive(*this)) (*shared)(*dialog);
    });
  }
}

void VelmoraStudio::RaiseOnDialogs(DialogRoute route,
                                   const std::function<void(DialogEvents&)>& event) {
  for (const DialogReceiver receive : ReceiversOf(route)) {
    if (DialogEvents* dialog = receive(*this)) event(*dialog);
  }
}

template <class Dialog>
VelmoraStudio::DialogCreator<Dialog> VelmoraStudio::SetDialogCreator(
    DialogCreator<Dialog> creator) {
  std::swap(DialogRegistryCreator<Dialog>(), creator);
  return creator;
}

template <class Dialog>
std::shared_ptr<Dialog>& VelmoraStudio::ObtainDialog(std::shared_ptr<Dialog>& handle,
                                                     DialogMode mode) {
  const auto& create = DialogRegistryCreator<Dialog>();
  if (!handle && create && (mode == DialogMode::All || userMode_ > 1)) handle = create(this);
  return handle;
}

#define VELMORA_DIALOG_GETTER(Getter, Class, member, mode)                             \
  std::shared_ptr<Class>& VelmoraStudio::Getter() {                                    \
    return ObtainDialog(dialogs_.member, DialogMode::mode);                            \
  }                                                                                    \
  template VelmoraStudio::DialogCreator<Class> VelmoraStudio::SetDialogCreator<Class>( \
      DialogCreator<Class>);

VELMORA_DIALOG_GETTER(GetConnectionDialog, ConnectionDialog, connection, All)
VELMORA_DIALOG_GETTER(GetLoggingDialog, LoggingDialog, logging, All)
VELMORA_DIALOG_GETTER(GetSensorConfigDialog, SensorConfigDialog, sensorConfig, All)
VELMORA_DIALOG_GETTER(GetIOConfigDialog, IOConfigDialog, ioConfig, All)
VELMORA_DIALOG_GETTER(GetPreferencesDialog, PreferencesDialog, preferences, All)
VELMORA_DIALOG_GETTER(GetLayoutWizardDialog, LayoutWizardDialog, layoutWizard, All)
VELMORA_DIALOG_GETTER(GetReplayDialog, ReplayDialog, replay, All)
VELMORA_DIALOG_GETTER(GetSocketDialog, SocketDialog, socket, Expert)
VELMORA_DIALOG_GETTER(GetDownloadDialog, DownloadDialog, download, All)
VELMORA_DIALOG_GETTER(GetUploadDialog, UploadDialog, upload, Expert)
VELMORA_DIALOG_GETTER(GetConvertDialog, ConvertDialog, convert, All)
VELMORA_DIALOG_GETTER(GetFillLossDialog, FillLossDialog, fillLoss, All)
VELMORA_DIALOG_GETTER(GetCalibrationDialog, CalibrationDialog, calibration, All)
VELMORA_DIALOG_GETTER(GetProjectManagerDialog, ProjectManagerDialog, projectManager, Expert)
VELMORA_DIALOG_GETTER(GetAboutDialog, AboutDialog, about, All)
VELMORA_DIALOG_GETTER(GetTrackerDialog, TrackerDialog, tracker, All)
VELMORA_DIALOG_GETTER(GetNodeConfirm, NodeConfirm, nodeConfirm, All)
VELMORA_DIALOG_GETTER(GetStatusDialog, StatusDialog, status, All)
VELMORA_DIALOG_GETTER(GetMapDialog, MapDialog, map, All)
VELMORA_DIALOG_GETTER(GetServiceDialog, ServiceDialog, service, Expert)
VELMORA_DIALOG_GETTER(GetSchedulerDialog, SchedulerDialog, scheduler, Expert)
VELMORA_DIALOG_GETTER(GetFirmwareDialog, FirmwareDialog, firmware, All)
VELMORA_DIALOG_GETTER(GetCSVSettings, CSVSettings, csvSettings, All)
VELMORA_DIALOG_GETTER(GetBVHSettings, BVHSettings, bvhSettings, All)
VELMORA_DIALOG_GETTER(GetMATSettings, MATSettings, matSettings, All)
VELMORA_DIALOG_GETTER(GetV3DSettings, V3DSettings, v3dSettings, All)
VELMORA_DIALOG_GETTER(GetVmlogSettings, VmlogSettings, vmlogSettings, All)

#undef VELMORA_DIALOG_GETTER

std::shared_ptr<ConnectionWatcher>& VelmoraStudio::GetConnectionWatcher() {
  if (!connectionWatcher_) connectionWatcher_ = std::make_shared<ConnectionWatcher>(this);
  return connectionWatcher_;
}

std::shared_ptr<GuiListener>& VelmoraStudio::GetGuiListener() {
  if (!guiListener_) {
    // Library threads post through the window's queue, which runs the calls
    // on the GUI thread in the order posted.
    guiListener_ = std::make_shared<GuiListener>(
        this, [this](std::function<void()> call) { CallAfter(std::move(call)); });
  }
  return guiListener_;
}

std::shared_ptr<velmora::StreamListener> VelmoraStudio::GetSocketListener() {
  // The socket dialog's forwarding listener, when that dialog exists.
  if (auto& socket = GetSocketDialog()) return socket->GetStreamListener();
  return nullptr;
}

void VelmoraStudio::OpenLogFile(const wxString& path) {
  // A path that cannot be a log is said once here, before any dialog tries
  // to read it (a directory or a huge file of zeros given on the command
  // line).
  const std::wstring problem = velmora::LogFileProblem(path.ToStdWstring());
  if (!problem.empty()) {
    AddStatusMessage(0, wxString::Format("Cannot open %s: %s.", path, wxString(problem)));
    return;
  }
  auto& convert = GetConvertDialog();
  if (!convert) {
    // Without a convert dialog there is nowhere to list the log: dropped.
    VM_LOG(3, L"No convert dialog for " << path.ToStdWstring());
    return;
  }
  VM_LOG(3, L"Convert dialog lists " << path.ToStdWstring());
  convert->AddSourceFile(path);
}

void VelmoraStudio::OpenFirmwareFile(const wxString& path) {
  auto& firmware = GetFirmwareDialog();
  if (!firmware) {
    // Without a firmware dialog there is nowhere to load the package: dropped.
    VM_LOG(3, L"No firmware dialog for " << path.ToStdWstring());
    return;
  }
  firmware->LoadFile(path);
}
