// The main window's menu bar: its shape per user mode, the View menu's
// marks, the export-settings submenu, the menu commands (most bring a dialog
// to the front) and the window events of icon size, iconizing, DPI and full
// screen.
#include <wx/menu.h>
#include <wx/toplevel.h>
#include <wx/xrc/xmlres.h>

#include "dll/Velmora.h"
#include "wx/AboutDialog.h"
#include "wx/BVHSettings.h"
#include "wx/CSVSettings.h"
#include "wx/CalibrationDialog.h"
#include "wx/ConnectionDialog.h"
#include "wx/ControlLookup.h"
#include "wx/ConvertDialog.h"
#include "wx/DialogEvents.h"
#include "wx/DownloadDialog.h"
#include "wx/FillLossDialog.h"
#include "wx/FirmwareDialog.h"
#include "wx/IOConfigDialog.h"
#include "wx/LayoutWizardDialog.h"
#include "wx/LoggingDialog.h"
#include "wx/MATSettings.h"
#include "wx/MapDialog.h"
#include "wx/NodeConfirm.h"
#include "wx/PreferencesDialog.h"
#include "wx/ProjectManagerDialog.h"
#include "wx/RaiseWindow.h"
#include "wx/ReplayDialog.h"
#include "wx/SchedulerDialog.h"
#include "wx/SensorSettingsBase.h"
#include "wx/ServiceDialog.h"
#include "wx/SocketDialog.h"
#include "wx/StatusDialog.h"
#include "wx/TrackerDialog.h"
#include "wx/UploadDialog.h"
#include "wx/UserManual.h"
#include "wx/V3DSettings.h"
#include "wx/VelmoraStudio.h"
#include "wx/VmlogSettings.h"
#include "wx/controls/MathPlot.h"
#include "wx/controls/PlotWindowRegistry.h"

namespace {

// The value of PortConnectionState that OnSensorConfig takes as an open port; any other state is
// passed on as not open.
constexpr int kMenuPortOpen = 2;

// Turns a layout name into its numeric id. The toolkit hands out a fresh id for a name it has not
// met, so a misspelt name raises no error: it simply matches no menu item.
int MenuId(const wxString& name) { return wxXmlResource::GetXRCID(name); }

// The dialog's window, when the dialog is one (a dialog of the registry is
// its window and the interface the main window calls).
template <class Dialog>
wxTopLevelWindow* DialogWindow(const std::shared_ptr<Dialog>& dialog) {
  // A cross cast from the dialog's interface to its window, checked at run time. It yields null
  // for an empty pointer or a dialog that is not a top-level window. The result is borrowed; the
  // shared pointer keeps ownership.
  return dynamic_cast<wxTopLevelWindow*>(dialog.get());
}

// Ties a menu item's layout name to the main window method that handles it.
struct MenuCommand {
  const char* name;
  void (VelmoraStudio::*handler)(wxCommandEvent&);
};

// Adding a command takes a row here and a handler on the window. Where several names share a
// handler, as the three record items and the icon items do, the handler compares the event's id to
// see which was chosen, so those names appear there as well.
const MenuCommand kMenuCommands[] = {
    {"menu_file_connect", &VelmoraStudio::OnConnectionDialog},
    {"menu_file_record", &VelmoraStudio::OnLoggingConfig},
    {"menu_file_record_file", &VelmoraStudio::OnLoggingConfig},
    {"menu_file_record_flash", &VelmoraStudio::OnLoggingConfig},
    {"menu_file_download", &VelmoraStudio::OnLoggingDownload},
    {"menu_file_upload", &VelmoraStudio::OnLoggingUpload},
    {"menu_file_export", &VelmoraStudio::OnLoggingConvert},
    {"menu_file_fill_loss", &VelmoraStudio::OnLoggingFillLoss},
    {"menu_file_replay", &VelmoraStudio::OnReplay},
    {"menu_file_socket", &VelmoraStudio::OnSocketDialog},
    {"menu_file_workspace", &VelmoraStudio::OnSessionManager},
    {"menu_file_exit", &VelmoraStudio::OnMenuExit},
    {"menu_config_settings", &VelmoraStudio::OnSensorConfig},
    {"menu_config_iosettings", &VelmoraStudio::OnIOConfig},
    {"menu_config_prefs", &VelmoraStudio::OnPreferences},
    {"menu_config_calibrate", &VelmoraStudio::OnCalibration},
    {"menu_config_format", &VelmoraStudio::OnConfigFormat},
    {"menu_config_store", &VelmoraStudio::OnConfigStore},
    {"menu_config_restore", &VelmoraStudio::OnConfigRestore},
    {"menu_config_status", &VelmoraStudio::OnStatusRequest},
    {"menu_config_power_down", &VelmoraStudio::OnPowerDownRequest},
    {"menu_config_service", &VelmoraStudio::OnService},
    {"menu_config_scheduler", &VelmoraStudio::OnScheduler},
    {"menu_view_wizard", &VelmoraStudio::OnLayoutWizard},
    {"menu_view_tracker", &VelmoraStudio::OnTracker},
    {"menu_view_map", &VelmoraStudio::OnMapDialog},
    {"menu_view_status", &VelmoraStudio::OnDetailedStatus},
    {"menu_view_check_zoom", &VelmoraStudio::OnToolboxHideZoom},
    {"menu_view_check_rtc", &VelmoraStudio::OnToolboxHideRtc},
    {"menu_view_check_log_legend", &VelmoraStudio::OnToolboxHideLegendAndLog},
    {"menu_view_icon_hide", &VelmoraStudio::OnToolbarIconSize},
    {"menu_view_icon_small", &VelmoraStudio::OnToolbarIconSize},
    {"menu_view_icon_medium", &VelmoraStudio::OnToolbarIconSize},
    {"menu_view_icon_large", &VelmoraStudio::OnToolbarIconSize},
    {"menu_view_icon_text", &VelmoraStudio::OnToolbarIconSize},
    {"menu_view_icon_showIO", &VelmoraStudio::ToggleToolbarIOButtons},
    {"menu_view_show", &VelmoraStudio::OnShowData},
    {"menu_view_clear", &VelmoraStudio::OnClear},
    {"menu_view_fullscreen", &VelmoraStudio::OnFullScreen},
    {"menu_help_about", &VelmoraStudio::OnAbout},
    {"menu_help_manual", &VelmoraStudio::OnManual},
    {"menu_help_firmware", &VelmoraStudio::OnFirmware},
    {"menu_help_update", &VelmoraStudio::OnCheckUpdates},
    {"menu_help_software", &VelmoraStudio::OnSoftwareWebsite},
};

// The export-settings entries in menu order: the library's log file type,
// the label and the handler.
struct FileTypeEntry {
  velmora::LogFileType type;
  const char* label;
  void (VelmoraStudio::*handler)(wxCommandEvent&);
};

// FillFileTypeMenu appends in this order, leaving out the types that the library or the settings
// rule out.
const FileTypeEntry kFileTypeEntries[] = {
    {velmora::LogFileType::BVH, "BVH Settings", &VelmoraStudio::OnBVHSettings},
    {velmora::LogFileType::CSV, "CSV Settings", &VelmoraStudio::OnCSVSettings},
    {velmora::LogFileType::MAT, "MAT Settings", &VelmoraStudio::OnMATSettings},
    {velmora::LogFileType::V3D, "Visual3D Settings", &VelmoraStudio::OnV3DSettings},
    {velmora::LogFileType::VMLog, "VMLOG Settings", &VelmoraStudio::OnVmlogSettings},
};

void ReportMissingResource(VelmoraStudio& window, const char* handler) {
  window.AddStatusMessage(4, MissingControlText("VelmoraStudio", handler));
}

// Raises the dialog its getter yields, or reports the handler's missing
// resource.
template <class Dialog>
void RaiseOrReport(VelmoraStudio& window, std::shared_ptr<Dialog>& (VelmoraStudio::*getter)(),
                   const char* handler) {
  // The getter is passed as a member pointer so that one body serves all dialogs of the plain
  // "bring to front" kind. It returns a reference to the window's own shared pointer, and an empty
  // one means the dialog could not be had. The handler name is used only in the message.
  auto& dialog = (window.*getter)();
  if (!dialog) {
    ReportMissingResource(window, handler);
    return;
  }
  RaiseWindow(DialogWindow(dialog));
}

}  // namespace

// Binds by id on the window itself, not on the menu items. Entries that SetUserMode removes
// therefore need no unbinding: their ids are just no longer sent from the menu.
void VelmoraStudio::BindMenuCommands() {
  for (const MenuCommand& command : kMenuCommands)
    Bind(wxEVT_MENU, command.handler, this, MenuId(command.name));
}

// The member form, for handlers that do more than raise a dialog. The free function exists for the
// helpers that hold only a window reference.
void VelmoraStudio::ReportMissing(const char* handler) { ReportMissingResource(*this, handler); }

// Shapes the bar for a mode: below 2 the advanced entries are removed, from 2 on they stay and get
// separators of their own. The steps edit the bar in place, and separators and export entries are
// added anew by each call, so it expects a bar that has not been through it yet.
void VelmoraStudio::SetUserMode(int mode) {
  userMode_ = mode;
  InsertMenuSeparator("File", "menu_file_exit");
  InsertMenuSeparator("File", "menu_file_download");
  InsertMenuSeparator("Configuration", "menu_config_prefs");
  InsertMenuSeparator("Configuration", "menu_config_power_down");
  InsertMenuSeparator("View", "menu_view_toolbox");
  InsertMenuSeparator("View", "menu_view_show");
  InsertMenuSeparator("Help", "menu_help_software");
  if (mode < 2) {
    for (const char* item :
         {"menu_config_store", "menu_config_restore", "menu_config_format", "menu_config_status"})
      RemoveMenuEntry("Configuration", item);
    for (const char* item : {"menu_file_upload", "menu_file_socket", "menu_file_workspace"})
      RemoveMenuEntry("File", item);
    for (const char* item : {"menu_config_service", "menu_config_scheduler"})
      RemoveMenuEntry("Configuration", item);
  } else {
    // These three separators stand before entries that the other branch removes, so they are
    // placed only when those entries remain.
    InsertMenuSeparator("Configuration", "menu_config_store");
    InsertMenuSeparator("File", "menu_file_workspace");
    InsertMenuSeparator("Configuration", "menu_config_scheduler");
  }
  // Marks are set once the entries have their final shape, since the lookup goes by the items
  // present in the bar.
  CheckViewMenu();
  FillFileTypeMenu("Configuration", "menu_config_filetype");
}

// Copies the settings to the check marks and changes no setting, so it can be repeated whenever
// the settings change. Entries that are absent are skipped by CheckMenuEntry.
void VelmoraStudio::CheckViewMenu() {
  CheckMenuEntry("View", "menu_view_toolbox", "menu_view_check_zoom", settings_.toolboxShowZoom);
  CheckMenuEntry("View", "menu_view_toolbox", "menu_view_check_log_legend",
                 settings_.toolboxShowLegendAndLog);
  CheckMenuEntry("View", "menu_view_toolbox", "menu_view_check_rtc", settings_.toolboxShowRTC);
  // Sizes are sorted into ranges, so a stored value that no menu item sets still marks one. The
  // menu's own 0, 24, 32 and 48 fall under hide, small, medium and large; 40 would mark medium.
  // Keep the limits in step with OnToolbarIconSize.
  const int size = settings_.toolbarBitmapSize;
  const char* sizeItem = size <= 23   ? "menu_view_icon_hide"
                         : size <= 31 ? "menu_view_icon_small"
                         : size <= 47 ? "menu_view_icon_medium"
                                      : "menu_view_icon_large";
  CheckMenuEntry("View", "menu_view_toolbar", sizeItem, true);
  CheckMenuEntry("View", "menu_view_toolbar", "menu_view_icon_text", settings_.toolbarIconText);
  CheckMenuEntry("View", "menu_view_toolbar", "menu_view_icon_showIO",
                 settings_.toolbarShowIOButtons);
  CheckMenuEntry("View", "", "menu_view_show", settings_.visualizeData);
}

namespace {

// Finds a top-level menu by its visible title, so the titles passed in must match the layout's.
// The not-found value is tested before the cast, as -1 would become a huge index. A missing bar or
// menu gives null, which the callers take as nothing to do.
wxMenu* TitledMenu(wxMenuBar* bar, const wxString& title) {
  if (!bar) return nullptr;
  const int index = bar->FindMenu(title);
  return index == wxNOT_FOUND ? nullptr : bar->GetMenu(static_cast<size_t>(index));
}

// The item of that layout name directly in the menu, or null.
wxMenuItem* DirectItem(wxMenu* menu, const wxString& name) {
  // Looks at this menu's own items only, where wxMenu::FindItem would also go down into submenus.
  // RemoveMenuEntry needs that, because an item must be destroyed through the menu that holds it.
  if (!menu) return nullptr;
  const int id = MenuId(name);
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (item->GetId() == id) return item;
  }
  return nullptr;
}

}  // namespace

// Removes one direct entry, or the whole menu when the item name is empty. A name that is not
// found changes nothing.
void VelmoraStudio::RemoveMenuEntry(const wxString& menu, const wxString& item) {
  wxMenuBar* bar = GetMenuBar();
  wxMenu* found = TitledMenu(bar, menu);
  if (!found) return;
  if (item.empty()) {
    // Remove only detaches the menu from the bar and hands it to the caller, so it has to be
    // deleted here.
    delete bar->Remove(static_cast<size_t>(bar->FindMenu(menu)));
    return;
  }
  // Destroy takes the item out and deletes it together with any submenu, so the pointer must not
  // be used afterwards.
  if (wxMenuItem* entry = DirectItem(found, item)) found->Destroy(entry);
}

// Puts a separator directly before the named item, or nothing if the menu lacks it. Positions
// count from 0 and include separators already there: for an item in third place the separator goes
// in at 2 and the item moves to 3.
void VelmoraStudio::InsertMenuSeparator(const wxString& menu, const wxString& item) {
  wxMenu* found = TitledMenu(GetMenuBar(), menu);
  if (!found) return;
  const int id = MenuId(item);
  size_t position = 0;
  for (const wxMenuItem* entry : found->GetMenuItems()) {
    if (entry->GetId() == id) {
      found->InsertSeparator(position);
      // Leaves at once because the insertion has changed the list this loop is walking.
      return;
    }
    ++position;
  }
}

// With an empty item name the target is looked up by id in the whole bar; otherwise it must sit
// directly in the submenu of the named item. CheckViewMenu uses the first way for menu_view_show
// and the second for the toolbox and toolbar entries.
void VelmoraStudio::CheckMenuEntry(const wxString& menu, const wxString& item,
                                   const wxString& subItem, bool state) {
  wxMenuBar* bar = GetMenuBar();
  wxMenu* found = TitledMenu(bar, menu);
  if (!found) return;
  wxMenuItem* target = nullptr;
  if (item.empty()) {
    target = bar->FindItem(MenuId(subItem));
  } else if (const wxMenuItem* parent = DirectItem(found, item); parent && parent->GetSubMenu()) {
    target = DirectItem(parent->GetSubMenu(), subItem);
  }
  // Check may only be called on a checkable item, so a plain entry is passed over.
  if (target && target->IsCheckable()) target->Check(state);
}

// Appends one entry for each file type the library supports, and binds its handler at the same
// time. The submenu is not emptied first, so a repeated call would list the types twice.
void VelmoraStudio::FillFileTypeMenu(const wxString& menu, const wxString& item) {
  const wxMenuItem* parent = DirectItem(TitledMenu(GetMenuBar(), menu), item);
  wxMenu* submenu = parent ? parent->GetSubMenu() : nullptr;
  if (!submenu) return;
  const std::vector<velmora::LogFileType> supported = velmora::GetSupportedFileTypes();
  for (const FileTypeEntry& entry : kFileTypeEntries) {
    if (std::find(supported.begin(), supported.end(), entry.type) == supported.end()) continue;
    // BVH needs both the library's support and its own setting; the other types need only the
    // library.
    if (entry.type == velmora::LogFileType::BVH && !settings_.enableBVHformat) continue;
    const wxMenuItem* added = submenu->Append(wxID_ANY, entry.label);
    // The entry gets its real id when it is appended with wxID_ANY, so the handler can be bound
    // only after that, with the id read back from the item.
    Bind(wxEVT_MENU, entry.handler, this, added->GetId());
  }
}

// Shared by three menu items. The file and flash items open their own tab, 0 and 1, the same
// numbers OnRecordMenu uses; the general item raises the dialog without choosing a tab.
void VelmoraStudio::OnLoggingConfig(wxCommandEvent& event) {
  auto& logging = GetLoggingDialog();
  if (!logging) {
    ReportMissing("OnLoggingConfig");
    return;
  }
  if (event.GetId() == MenuId("menu_file_record_file")) {
    logging->ShowTab(0);
  } else if (event.GetId() == MenuId("menu_file_record_flash")) {
    logging->ShowTab(1);
  } else {
    RaiseWindow(DialogWindow(logging));
  }
}

void VelmoraStudio::OnLoggingDownload(wxCommandEvent&) {
  RaiseOrReport(*this, &VelmoraStudio::GetDownloadDialog, "OnLoggingDownload");
}

void VelmoraStudio::OnLoggingUpload(wxCommandEvent&) {
  RaiseOrReport(*this, &VelmoraStudio::GetUploadDialog, "OnLoggingUpload");
}

void VelmoraStudio::OnLoggingConvert(wxCommandEvent&) {
  RaiseOrReport(*this, &VelmoraStudio::GetConvertDialog, "OnLoggingConvert");
}

void VelmoraStudio::OnLoggingFillLoss(wxCommandEvent&) {
  RaiseOrReport(*this, &VelmoraStudio::GetFillLossDialog, "OnLoggingFillLoss");
}

void VelmoraStudio::OnReplay(wxCommandEvent&) {
  RaiseOrReport(*this, &VelmoraStudio::GetReplayDialog, "OnReplay");
}

void VelmoraStudio::OnSocketDialog(wxCommandEvent&) {
  auto& socket = GetSocketDialog();
  if (!socket) {
    ReportMissing("OnSocketDialog");
    return;
  }
  if (wxTopLevelWindow* window = DialogWindow(socket)) {
    window->Show();
    window->SetFocus();
  }
}

void VelmoraStudio::OnSessionManager(wxCommandEvent&) {
  auto& manager = GetProjectManagerDialog();
  if (!manager) {
    ReportMissing("OnSessionManager");
    return;
  }
  manager->ShowManager();
}

void VelmoraStudio::OnSensorConfig(wxCommandEvent&) {
  auto& sensor = GetSensorConfigDialog();
  if (!sensor) {
    ReportMissing("OnSensorConfig");
    return;
  }
  // The dialog is given the selected port and whether it is open before it is raised, so it does
  // not come to the front with the state of an earlier port.
  sensor->SerialUpdate(selectedPort_, PortConnectionState(selectedPort_) == kMenuPortOpen, false,
                       false);
  RaiseWindow(DialogWindow(sensor));
}

void VelmoraStudio::OnIOConfig(wxCommandEvent&) {
  RaiseOrReport(*this, &VelmoraStudio::GetIOConfigDialog, "OnIOConfig");
}

void VelmoraStudio::OnPreferences(wxCommandEvent& event) {
  auto& preferences = GetPreferencesDialog();
  if (!preferences) {
    ReportMissing("OnPreferences");
    return;
  }
  // The event's string selects a tab, so code that sends this command can open a given page by
  // naming it. With no string the dialog comes up without a tab being chosen.
  if (event.GetString().empty()) {
    RaiseWindow(DialogWindow(preferences));
  } else {
    preferences->ShowTab(event.GetString());
  }
}

void VelmoraStudio::OnCalibration(wxCommandEvent&) {
  RaiseOrReport(*this, &VelmoraStudio::GetCalibrationDialog, "OnCalibration");
}

namespace {

// The five node commands share one confirmation dialog and differ only in the action number. The
// number is set before the dialog is raised, so that it does not appear with the previous
// command's action.
void ConfirmNodes(VelmoraStudio& window, int action, const char* handler) {
  auto& confirm = window.GetNodeConfirm();
  if (!confirm) {
    ReportMissingResource(window, handler);
    return;
  }
  confirm->SetConfirmAction(action);
  RaiseWindow(DialogWindow(confirm));
}

}  // namespace

// The action numbers run from 0 to 4: format, store, restore, status and power down. They are an
// agreement with the confirmation dialog's SetConfirmAction, so a change has to be made on both
// sides.
void VelmoraStudio::OnConfigFormat(wxCommandEvent&) { ConfirmNodes(*this, 0, "OnConfigFormat"); }

void VelmoraStudio::OnConfigStore(wxCommandEvent&) { ConfirmNodes(*this, 1, "OnConfigStore"); }

void VelmoraStudio::OnConfigRestore(wxCommandEvent&) { ConfirmNodes(*this, 2, "OnConfigRestore"); }

void VelmoraStudio::OnStatusRequest(wxCommandEvent&) { ConfirmNodes(*this, 3, "OnStatusRequest"); }

void VelmoraStudio::OnPowerDownRequest(wxCommandEvent&) {
  ConfirmNodes(*this, 4, "OnPowerDownRequest");
}

void VelmoraStudio::OnService(wxCommandEvent&) {
  RaiseOrReport(*this, &VelmoraStudio::GetServiceDialog, "OnService");
}

void VelmoraStudio::OnScheduler(wxCommandEvent&) {
  RaiseOrReport(*this, &VelmoraStudio::GetSchedulerDialog, "OnScheduler");
}

void VelmoraStudio::OnLayoutWizard(wxCommandEvent&) {
  auto& layout = GetLayoutWizardDialog();
  if (!layout) {
    ReportMissing("OnLayoutWizard");
    return;
  }
  layout->ShowLayoutWizard();
}

void VelmoraStudio::OnTracker(wxCommandEvent&) {
  auto& tracker = GetTrackerDialog();
  if (!tracker) {
    ReportMissing("OnTracker");
    return;
  }
  tracker->ShowTracker();
}

void VelmoraStudio::OnMapDialog(wxCommandEvent&) {
  RaiseOrReport(*this, &VelmoraStudio::GetMapDialog, "OnMapDialog");
}

void VelmoraStudio::OnDetailedStatus(wxCommandEvent&) {
  RaiseOrReport(*this, &VelmoraStudio::GetStatusDialog, "OnDetailedStatus");
}

// Handles the four sizes and the text switch. It starts from the stored values and changes the one
// the id stands for, so picking a size keeps the text choice and the other way round.
void VelmoraStudio::OnToolbarIconSize(wxCommandEvent& event) {
  int size = settings_.toolbarBitmapSize;
  bool text = settings_.toolbarIconText;
  const int id = event.GetId();
  if (id == MenuId("menu_view_icon_hide"))
    size = 0;
  else if (id == MenuId("menu_view_icon_small"))
    size = 24;
  else if (id == MenuId("menu_view_icon_medium"))
    size = 32;
  else if (id == MenuId("menu_view_icon_large"))
    size = 48;
  else if (id == MenuId("menu_view_icon_text"))
    text = event.IsChecked();
  // Choosing what is already set, such as small at 24, ends here and spares rebuilding the toolbar
  // and notifying the dialogs.
  if (size == settings_.toolbarBitmapSize && text == settings_.toolbarIconText) return;
  settings_.toolbarBitmapSize = size;
  settings_.toolbarIconText = text;
  InitToolbar();
  // The dialogs are told last, when the settings are stored and the new toolbar exists.
  RaiseOnDialogs(DialogRoute::ToolbarLook, [](DialogEvents& dialog) { dialog.ToolbarRebuilt(); });
}

// Flips the stored setting and does not read the event's check state, so each call changes it,
// wherever the event came from. The toolbar is rebuilt because its set of buttons depends on this
// setting.
void VelmoraStudio::ToggleToolbarIOButtons(wxCommandEvent&) {
  settings_.toolbarShowIOButtons = !settings_.toolbarShowIOButtons;
  InitToolbar();
}

void VelmoraStudio::OnClear(wxCommandEvent&) { ResetNodeData(false); }

void VelmoraStudio::OnFullScreen(wxCommandEvent&) {
  // Menu bar, status bar, border and caption go; the toolbars stay.
  ShowFullScreen(!IsFullScreen(), wxFULLSCREEN_ALL & ~wxFULLSCREEN_NOTOOLBAR);
  // Deferred until the current event has been handled, so the toolbar is updated after the switch
  // has been requested, not in the middle of it.
  CallAfter([this] { UpdateFullScreenToolbar(); });
}

void VelmoraStudio::OnAbout(wxCommandEvent&) {
  RaiseOrReport(*this, &VelmoraStudio::GetAboutDialog, "OnAbout");
}

void VelmoraStudio::OnManual(wxCommandEvent&) {
  // The manual the program ships, in the browser.
  wxString error;
  if (!UserManual::Open(error))
    AddStatusMessage(0, wxString::Format("Unable to open the user manual: %s.", error));
}

void VelmoraStudio::OnFirmware(wxCommandEvent&) {
  RaiseOrReport(*this, &VelmoraStudio::GetFirmwareDialog, "OnFirmware");
}

void VelmoraStudio::OnCheckUpdates(wxCommandEvent&) {
  auto& about = GetAboutDialog();
  if (!about) {
    ReportMissing("OnCheckUpdates");
    return;
  }
  // Asked for by the user: never skipped by the weekly limit.
  about->CheckForUpdates(false);
}

void VelmoraStudio::OnSoftwareWebsite(wxCommandEvent&) {
  auto& about = GetAboutDialog();
  if (!about) {
    ReportMissing("OnSoftwareWebsite");
    return;
  }
  about->OpenDownloadSite();
}

void VelmoraStudio::OnBVHSettings(wxCommandEvent&) {
  RaiseOrReport(*this, &VelmoraStudio::GetBVHSettings, "OnBVHSettings");
}

void VelmoraStudio::OnCSVSettings(wxCommandEvent&) {
  RaiseOrReport(*this, &VelmoraStudio::GetCSVSettings, "OnCSVSettings");
}

void VelmoraStudio::OnMATSettings(wxCommandEvent&) {
  RaiseOrReport(*this, &VelmoraStudio::GetMATSettings, "OnMATSettings");
}

void VelmoraStudio::OnV3DSettings(wxCommandEvent&) {
  RaiseOrReport(*this, &VelmoraStudio::GetV3DSettings, "OnV3DSettings");
}

void VelmoraStudio::OnVmlogSettings(wxCommandEvent&) {
  RaiseOrReport(*this, &VelmoraStudio::GetVmlogSettings, "OnVmlogSettings");
}

// Runs for minimising and restoring alike: IsIconized is false on restore, which lets the plots
// render again. Skip leaves the event to the toolkit's own handling.
void VelmoraStudio::OnIconize(wxIconizeEvent& event) {
  // A minimised window's plots stop rendering.
  for (mpWindow* plot : PlotWindows()) plot->SetMinimized(event.IsIconized());
  event.Skip();
}

void VelmoraStudio::OnDPIChanged(wxDPIChangedEvent& event) {
  // The rebuild waits until this event is finished, including the toolkit's own handling that Skip
  // allows, so the toolbar is built with the new DPI in place.
  CallAfter([this] { InitToolbar(); });
  event.Skip();
}
