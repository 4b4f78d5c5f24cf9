// The main window's toolbars and dropdowns: the main toolbar built for the
// user mode and rebuilt with the same tool ids, its state display for the
// selected port, the full-screen and countdown toolbars, the Record, Layout
// and Output dropdowns, and the Record and Pause tools.
#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <tuple>

#include "wx/ConnectionDialog.h"
#include "wx/GuiText.h"
#include "wx/IOConfigDialog.h"
#include "wx/LayoutWizardDialog.h"
#include "wx/LoggingDialog.h"
#include "wx/MyToolBarArtProvider.h"
#include "wx/PlotLayoutRules.h"
#include "wx/PortLabels.h"
#include "wx/ReplayDialog.h"
#include "wx/ToolbarDisplay.h"
#include "wx/VelmoraStudio.h"

namespace {

constexpr int kNoTool = -1;
// The value of PortConnectionState that counts as open here; OnRecordTool and the marks in the
// Connect menu compare against it.
constexpr int kToolbarPortOpen = 2;
// Position of the first port in the Connect menu. InitDropdownMenus puts two items and a separator
// at positions 0 to 2, so a fixed item added there has to raise this number too.
constexpr size_t kConnectMenuPortsFrom = 3;
// The same rule for the Record menu: the timer choices run from position 3 (No timer) to 7
// (Custom).
constexpr size_t kRecordMenuTimersFrom = 3;
// A port name that starts with this text is handled as a log replay, any other non-empty name as a
// connection.
const wxString kToolbarReplayPrefix = "log:";
// Below this image size the toolbars are built but get no pane.
constexpr int kSmallestShownToolbar = 24;

using ToolHandler = void (*)(VelmoraStudio&, wxCommandEvent&);

// One row of the main toolbar's table. The defaults make an empty row {} a separator shown in
// every mode; a separator that depends on the mode has to spell out its fields as far as shown.
struct ToolRow {
  int key = kNoTool;  // kNoTool: a separator
  const char* label = "";
  const char* image = "";
  wxItemKind kind = wxITEM_NORMAL;
  const char* help = "";
  bool dropdown = false;
  // A plain function pointer, so the lambdas in the table can capture nothing; the window comes in
  // as an argument at the click.
  ToolHandler handler = nullptr;
  // Expert rows need a userMode_ above 1, IOButtons rows the toolbarShowIOButtons setting.
  // InitToolbar tests both at each rebuild.
  enum class Shown { Always, Expert, IOButtons } shown = Shown::Always;
};

// The table's order is the order on the toolbar. A new row needs a key of its own, since the key
// leads to the tool id, and a dropdown row also needs a branch in OnToolbarDropdown, or its arrow
// opens nothing.
const std::vector<ToolRow>& MainToolRows() {
  using W = VelmoraStudio;
  using S = ToolRow::Shown;
  // Built at the first call and then shared, so a row must not hold anything that belongs to one
  // window or changes with the settings.
  static const std::vector<ToolRow> rows{
      {W::kToolWorkspace, "Workspace", "system-switch-user-3", wxITEM_NORMAL,
       "Open the Workspace Manager...", false,
       [](W& w, wxCommandEvent& e) { w.OnSessionManager(e); }, S::Expert},
      {kNoTool, "", "", wxITEM_SEPARATOR, "", false, nullptr, S::Expert},
      {W::kToolConnect, "Connect", "network-disconnect-3", wxITEM_NORMAL,
       "Select the port to use,\nor connect to the selected port.", true,
       [](W& w, wxCommandEvent& e) { w.OnToolbarConnect(e); }},
      {W::kToolRecord, "Record", "media-record-6", wxITEM_NORMAL, "Start logging to file.", true,
       [](W& w, wxCommandEvent& e) { w.OnRecordTool(e); }},
      {W::kToolPause, "Pause", "media-playback-pause-8", wxITEM_CHECK, "Pause replay.", false,
       [](W& w, wxCommandEvent& e) { w.OnPauseTool(e); }},
      {},
      {W::kToolSensorSettings, "Sensor Settings", "system-run-6", wxITEM_NORMAL,
       "Open the Sensor Settings...", false, [](W& w, wxCommandEvent& e) { w.OnSensorConfig(e); }},
      {W::kToolPreferences, "Preferences", "preferences-system-4", wxITEM_NORMAL,
       "Open the Preferences...", false, [](W& w, wxCommandEvent& e) { w.OnPreferences(e); }},
      {},
      {W::kToolShow, "Show", "office-chart-line", wxITEM_NORMAL, "Enable updating the plots.", true,
       [](W& w, wxCommandEvent& e) { w.OnShowData(e); }},
      {W::kToolClear, "Clear", "office-chart-line-clear", wxITEM_NORMAL,
       "Clear the plots and node-lists (F5).", false,
       [](W& w, wxCommandEvent& e) { w.OnClear(e); }},
      {W::kToolLayout, "Layout", "video-display-3", wxITEM_NORMAL, "Open the Layout Wizard...",
       true, [](W& w, wxCommandEvent& e) { w.OnLayoutWizard(e); }},
      {W::kToolTracker, "Tracker", "tracker", wxITEM_NORMAL, "Open the Tracker...", false,
       [](W& w, wxCommandEvent& e) { w.OnTracker(e); }},
      {},
      {W::kToolZoomIn, "Zoom In", "zoom-in", wxITEM_NORMAL, "Zoom in (F3).", false,
       [](W& w, wxCommandEvent& e) { w.OnZoomXin(e); }},
      {W::kToolZoomOut, "Zoom Out", "zoom-out", wxITEM_NORMAL, "Zoom out (F4).", false,
       [](W& w, wxCommandEvent& e) { w.OnZoomXout(e); }},
      {kNoTool, "", "", wxITEM_SEPARATOR, "", false, nullptr, S::IOButtons},
      {W::kToolOutputHigh, "Output High", "io-high", wxITEM_NORMAL, "Set output high.", true,
       [](W& w, wxCommandEvent&) { w.OnOutputHigh(); }, S::IOButtons},
      {W::kToolOutputLow, "Output Low", "io-low", wxITEM_NORMAL, "Set output low.", true,
       [](W& w, wxCommandEvent&) { w.OnOutputLow(); }, S::IOButtons},
  };
  return rows;
}

// The name identifies the pane in the docking manager, so each toolbar passes its own: tb, tb2 or
// tb3.
wxAuiPaneInfo ToolbarPaneInfo(const wxString& name) {
  return wxAuiPaneInfo().Name(name).ToolbarPane().Top().Gripper(false);
}

// Detaches a toolbar from the docking manager and destroys it; true when
// there was one.
bool RemoveToolbar(wxAuiManager* manager, wxAuiToolBar*& toolbar) {
  if (!toolbar) return false;
  // Detached before it is destroyed, so the manager keeps no pane for a window that is gone. The
  // layout closes the gap at the caller's next Update.
  if (manager) manager->DetachPane(toolbar);
  toolbar->Destroy();
  // The caller's own pointer is cleared through the reference, so its null tests hold and a second
  // call returns false.
  toolbar = nullptr;
  return true;
}

}  // namespace

// Makes the menus that OnToolbarDropdown opens. They belong to the window and not to a toolbar, so
// a toolbar rebuild leaves their items and ticks alone. UpdateToolbar finds items by position, so
// the order of the items matters.
void VelmoraStudio::InitDropdownMenus() {
  // Connect: two fixed items and a separator, then the ports.
  connectMenu_ = std::make_unique<wxMenu>();
  for (const char* label : {"Connect...", "Available..."}) {
    // wxWidgets picks the id for wxID_ANY, so it has to be read back from the item for the
    // binding.
    const wxMenuItem* item = connectMenu_->Append(wxID_ANY, label);
    Bind(wxEVT_MENU, &VelmoraStudio::OnSelectPort, this, item->GetId());
  }
  connectMenu_->AppendSeparator();
  // Record: the logging dialog's pages, then the file timer's choices.
  recordMenu_ = std::make_unique<wxMenu>();
  for (const char* label : {"Log to File...", "Log to Flash..."}) {
    const wxMenuItem* item = recordMenu_->Append(wxID_ANY, label);
    Bind(wxEVT_MENU, &VelmoraStudio::OnRecordMenu, this, item->GetId());
  }
  recordMenu_->AppendSeparator();
  // Neighbouring radio items form one group in wxWidgets, so checking one clears the others; an
  // item of another kind among them would split the group.
  for (const char* label : {"No timer", "30 sec", "1 min", "5 min", "Custom"}) {
    const wxMenuItem* item = recordMenu_->AppendRadioItem(wxID_ANY, label);
    Bind(wxEVT_MENU, &VelmoraStudio::OnRecordMenu, this, item->GetId());
  }
  // The Show dropdown comes with the plots; Layout and the Output lists
  // are filled later.
  layoutMenu_ = std::make_unique<wxMenu>();
  // One handler for every item the menu will hold: a binding of the window
  // per item made each rebuild and every menu event slower.
  layoutMenu_->Bind(wxEVT_MENU, &VelmoraStudio::OnLayoutMenu, this);
  // While these hold no items, UpdateToolbar reports to ToolbarDisplay that there are no outputs
  // to set.
  outputHighMenu_ = std::make_unique<wxMenu>();
  outputLowMenu_ = std::make_unique<wxMenu>();
  // Has to follow the creation of layoutMenu_, without which UpdateLayoutMenu returns at once.
  RefreshLayoutMenu();
}

// Gives wxID_NONE for a tool that was never built. An id outlives its tool, though: after a
// rebuild that leaves the row out it is still returned, so callers must also ask the toolbar with
// FindTool.
int VelmoraStudio::GetToolId(int key) const {
  const auto it = toolIds_.find(key);
  return it == toolIds_.end() ? wxID_NONE : it->second;
}

wxAuiToolBar* VelmoraStudio::NewToolbar(long style) {
  auto* toolbar = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
  // The toolbar takes ownership of its art provider, so each toolbar needs a new one.
  toolbar->SetArtProvider(new MyToolBarArtProvider(this));
  return toolbar;
}

// Builds the main toolbar from nothing: drops the old one, adds the rows that pass the mode and
// setting tests, and lets UpdateToolbar set their state. Call it again after a change to the user
// mode or to a toolbar setting; the full-screen and countdown toolbars are brought in line at the
// end.
void VelmoraStudio::InitToolbar() {
  RemoveToolbar(dockingManager_.get(), toolbar_);
  toolbar_ = NewToolbar(wxAUI_TB_OVERFLOW | (settings_.toolbarIconText ? wxAUI_TB_TEXT : 0));
  // With a setting of 16 the tools are added with images of 24, while the test before AddPane
  // reads the setting itself and adds no pane.
  const int side = std::max(kSmallestShownToolbar, settings_.toolbarBitmapSize);
  const wxSize size(side, side);
  for (const ToolRow& row : MainToolRows()) {
    if (row.shown == ToolRow::Shown::Expert && userMode_ <= 1) continue;
    if (row.shown == ToolRow::Shown::IOButtons && !settings_.toolbarShowIOButtons) continue;
    if (row.key == kNoTool) {
      toolbar_->AddSeparator();
      continue;
    }
    // A tool keeps the id it got first, so handlers and dropdowns keep
    // finding it after a rebuild.
    auto [stored, fresh] = toolIds_.try_emplace(row.key, wxID_NONE);
    if (fresh) stored->second = NewControlId();
    const int id = stored->second;
    toolbar_->AddTool(id, row.label, GetBitmapBundle(row.image, size, false), wxNullBitmap,
                      row.kind, row.help, wxEmptyString, nullptr);
    // Bound on the toolbar: a rebuild drops the old bindings with the old
    // toolbar.
    toolbar_->Bind(
        wxEVT_MENU, [this, handler = row.handler](wxCommandEvent& e) { handler(*this, e); }, id);
    if (row.dropdown) {
      toolbar_->SetToolDropDown(id, true);
      toolbar_->Bind(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, &VelmoraStudio::OnToolbarDropdown, this, id);
    }
  }
  // Realize lays the tools out from their images and labels, so the state goes in first and is
  // part of what it measures.
  UpdateToolbar();
  toolbar_->Realize();
  if (dockingManager_) {
    if (settings_.toolbarBitmapSize >= kSmallestShownToolbar)
      dockingManager_->AddPane(toolbar_, ToolbarPaneInfo("tb"));
    // Needed even when no pane was added, because RemoveToolbar may have detached the old one.
    dockingManager_->Update();
  }
  UpdateToolbarOverflow();
  UpdateFullScreenToolbar();
  // Removes a countdown that is showing; the next call with a positive number builds its toolbar
  // anew with the current settings.
  ShowCountdown(-1);
  if (auto& io = GetIOConfigDialog()) io->UpdateIOToolbar();
  CheckViewMenu();
}

void VelmoraStudio::UpdateToolbarOverflow() {
  if (!toolbar_ || !dockingManager_) return;
  wxAuiPaneInfo& pane = dockingManager_->GetPane(toolbar_);
  // A toolbar built without a pane ends here: GetPane then returns an invalid pane, which must not
  // be changed.
  if (!pane.IsOk()) return;
  // The docking keeps a toolbar at its best size, however narrow the window:
  // tools past the window's edge were cut off, and the overflow button,
  // which lists the tools that do not fit the toolbar itself, opened an
  // empty menu. Narrower than its tools, the toolbar takes the window's width
  // and its overflow button lists the rest; otherwise it has none.
  toolbar_->SetOverflowVisible(false);
  const wxSize full = toolbar_->GetBestSize();
  const int available = GetClientSize().x;
  // A client width of 0 does not count as narrow, or the pane would be pinned to no width. With
  // tools 900 wide and 800 available, cut is true and the pane gets 800; with 1000 available it
  // gets its 900 back.
  const bool cut = available > 0 && full.x > available;
  toolbar_->SetOverflowVisible(cut);
  const wxSize size(cut ? available : full.x, full.y);
  // A call that changes nothing ends here and spares the docking a new layout.
  if (pane.best_size == size && pane.min_size == size) return;
  pane.BestSize(size).MinSize(size);
  dockingManager_->Update();
}

// Ids without a tool on the toolbar are ignored, so a row that InitToolbar left out needs no test
// by the caller. Image and state change together, since the image is asked for with the opposite
// of enabled.
void VelmoraStudio::SetToolState(int id, bool enabled, const wxString& name, wxSize size) {
  if (!toolbar_ || !toolbar_->FindTool(id)) return;
  toolbar_->SetToolBitmap(id, GetBitmapBundle(name, size, !enabled));
  toolbar_->EnableTool(id, enabled);
}

// Gathers the facts about the selected port into a ToolbarSituation, has ToolbarDisplay turn them
// into a look for each tool, and applies it. A new rule for how a tool looks belongs in
// ToolbarDisplay, with any new fact it needs gathered here. The marks in the Connect menu are
// renewed last.
void VelmoraStudio::UpdateToolbar() {
  if (toolIds_.empty() || !toolbar_) return;
  // A setting of 0 means no toolbar is shown, but the images still need a size, so 16 is used.
  const int side = settings_.toolbarBitmapSize == 0 ? 16 : settings_.toolbarBitmapSize;
  const wxSize size(side, side);
  const wxString port = selectedPort_;
  auto& replay = GetReplayDialog();

  ToolbarSituation situation;
  if (port.StartsWith(kToolbarReplayPrefix)) {
    situation.port = ToolbarSituation::Port::Replay;
    // The replay must be of this very log: with log:a selected while log:b plays, replaying is
    // false, and so is paused, which builds on it.
    situation.replaying = replay && replay->GetReplayPort() == port && replay->IsReplaying();
    situation.paused = situation.replaying && replay->IsPaused();
    situation.csv = GetLogFileType(port) == 2;
  } else if (!port.empty()) {
    situation.port = ToolbarSituation::Port::Connection;
    situation.state = PortConnectionState(port);
    auto& logging = GetLoggingDialog();
    situation.logging = logging && logging->IsFileLogging(port);
    situation.fileTimerActive = logging && logging->IsFileTimerActive(port);
    situation.useTimer = settings_.loggingUseTimer;
  }
  situation.visualizeData = settings_.visualizeData;
  // One hidden node is enough. A port without an entry, or with an empty one, leaves hiddenNode at
  // its default or sets it to false.
  if (const auto shown = nodeShown_.find(port); shown != nodeShown_.end()) {
    situation.hiddenNode = std::any_of(shown->second.begin(), shown->second.end(),
                                       [](const auto& entry) { return !entry.second; });
  }
  situation.outputHighItems = outputHighMenu_ && outputHighMenu_->GetMenuItemCount() > 0;
  situation.outputLowItems = outputLowMenu_ && outputLowMenu_->GetMenuItemCount() > 0;
  const ToolbarLook look = ToolbarDisplay(situation);

  // Applies one look, where an unset field means leave as is. Without a value for enabled the tool
  // keeps its state and gets an image that matches it; an empty help or label keeps the present
  // text.
  const auto apply = [&](int key, const ToolLook& tool) {
    const int id = GetToolId(key);
    if (!toolbar_->FindTool(id)) return;
    if (tool.enabled) {
      SetToolState(id, *tool.enabled, tool.image, size);
    } else {
      toolbar_->SetToolBitmap(id, GetBitmapBundle(tool.image, size, !toolbar_->GetToolEnabled(id)));
    }
    if (!tool.help.empty()) toolbar_->SetToolShortHelp(id, tool.help);
    if (!tool.label.empty()) toolbar_->SetToolLabel(id, tool.label);
  };
  apply(kToolConnect, look.connect);
  apply(kToolRecord, look.record);
  apply(kToolPause, look.pause);
  apply(kToolShow, look.show);
  apply(kToolOutputHigh, look.outputHigh);
  apply(kToolOutputLow, look.outputLow);
  // Pause is a check tool, which flips by itself when clicked, so its pressed state is set from
  // the look here.
  if (toolbar_->FindTool(GetToolId(kToolPause)))
    toolbar_->ToggleTool(GetToolId(kToolPause), look.pause.toggled);
  // Without a value the choices stay as they are. Starting at the first timer item leaves the two
  // Log to items enabled.
  if (look.timerChoicesEnabled && recordMenu_) {
    for (size_t i = kRecordMenuTimersFrom; i < recordMenu_->GetMenuItemCount(); ++i)
      recordMenu_->FindItemByPosition(i)->Enable(*look.timerChoicesEnabled);
  }
  toolbar_->Refresh(true);

  if (!connectMenu_) return;
  for (size_t i = kConnectMenuPortsFrom; i < connectMenu_->GetMenuItemCount(); ++i) {
    wxMenuItem* item = connectMenu_->FindItemByPosition(i);
    // The port is read back from a label that may already carry a mark, so PortFromLabel and
    // MarkedPortLabel have to agree on the label's form.
    const wxString itemPort = PortFromLabel(item->GetItemLabel());
    const bool marked = itemPort.StartsWith(kToolbarReplayPrefix)
                            ? replay && replay->IsReplaying() && replay->GetReplayPort() == itemPort
                            : PortConnectionState(itemPort) == kToolbarPortOpen;
    // Done for unmarked ports too, so that a port that has closed since the last call does not
    // keep its mark.
    item->SetItemLabel(MarkedPortLabel(item->GetItemLabel(), marked));
  }
}

// Removes the old toolbar and, in full screen only, builds a new one, so a changed size or text
// setting takes effect. The docking is updated once, at the end, if a toolbar went or a pane came.
void VelmoraStudio::UpdateFullScreenToolbar() {
  bool changed = RemoveToolbar(dockingManager_.get(), fullScreenToolbar_);
  if (IsFullScreen()) {
    fullScreenToolbar_ = NewToolbar(settings_.toolbarIconText ? wxAUI_TB_TEXT : 0);
    // The setting's own size here; 0 (no toolbar shown) still needs an image.
    const int side = settings_.toolbarBitmapSize > 0 ? settings_.toolbarBitmapSize : 16;
    // Kept in the same table as the main tools' ids, so the tool has the same id each time full
    // screen is entered.
    auto [stored, fresh] = toolIds_.try_emplace(kToolExitFullScreen, wxID_NONE);
    if (fresh) stored->second = NewControlId();
    const int id = stored->second;
    fullScreenToolbar_->AddTool(id, "Exit Full Screen",
                                GetBitmapBundle("application-exit-4", wxSize(side, side), false),
                                wxNullBitmap, wxITEM_NORMAL, wxEmptyString, wxEmptyString, nullptr);
    fullScreenToolbar_->Bind(wxEVT_MENU, &VelmoraStudio::OnFullScreen, this, id);
    // Has to come before GetSize is read for the position: on a display 1920 wide, a toolbar 100
    // wide goes to 1820.
    fullScreenToolbar_->Realize();
    if (settings_.toolbarBitmapSize >= kSmallestShownToolbar && dockingManager_) {
      // For a window on no display this is wxNOT_FOUND, which is negative; the first display is
      // used then.
      const int index = wxDisplay::GetFromWindow(this);
      const wxDisplay display(index > 0 ? static_cast<unsigned>(index) : 0u);
      // At the right end of the top dock.
      dockingManager_->AddPane(fullScreenToolbar_,
                               ToolbarPaneInfo("tb2").Position(display.GetGeometry().GetWidth() -
                                                               fullScreenToolbar_->GetSize().x));
      changed = true;
    }
  }
  if (changed && dockingManager_) dockingManager_->Update();
}

// The first positive value builds the toolbar and later ones change only its text. Zero or less
// removes it, and does nothing when none is there.
void VelmoraStudio::ShowCountdown(int32_t seconds) {
  if (seconds <= 0) {
    if (!countdownToolbar_) return;
    RemoveToolbar(dockingManager_.get(), countdownToolbar_);
    // The text control is a child of the toolbar and goes with it, so this pointer must be cleared
    // at the same time.
    countdownText_ = nullptr;
    if (dockingManager_) dockingManager_->Update();
    return;
  }
  bool added = false;
  if (!countdownToolbar_) {
    countdownToolbar_ = NewToolbar(settings_.toolbarIconText ? wxAUI_TB_TEXT : 0);
    countdownText_ = new wxTextCtrl(countdownToolbar_, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                    wxDefaultSize, wxTE_READONLY | wxTE_CENTRE);
    countdownToolbar_->AddControl(countdownText_, "Countdown");
    countdownToolbar_->Realize();
    if (settings_.toolbarBitmapSize >= kSmallestShownToolbar && dockingManager_) {
      dockingManager_->AddPane(countdownToolbar_, ToolbarPaneInfo("tb3"));
      added = true;
    }
  }
  countdownText_->SetValue(CountdownText(seconds));
  // No null test is needed: added is true only where the docking manager was found to exist.
  if (added) dockingManager_->Update();
}

void VelmoraStudio::OnToolbarDropdown(wxAuiToolBarEvent& event) {
  if (!event.IsDropDownClicked()) {
    // The toolbar then takes it as a click on the tool itself.
    event.Skip();
    return;
  }
  auto* toolbar = wxDynamicCast(event.GetEventObject(), wxAuiToolBar);
  if (!toolbar) toolbar = toolbar_;
  if (!toolbar) return;
  const int id = event.GetId();
  // Comes before connectMenu_ is read below, so the menu that opens is the one the rescan left.
  if (id == GetToolId(kToolConnect)) RescanBeforeConnectMenu();
  wxMenu* menu = nullptr;
  if (id == GetToolId(kToolConnect))
    menu = connectMenu_.get();
  else if (id == GetToolId(kToolRecord))
    menu = recordMenu_.get();
  else if (id == GetToolId(kToolShow))
    menu = showMenu_.get();
  else if (id == GetToolId(kToolOutputHigh))
    menu = outputHighMenu_.get();
  else if (id == GetToolId(kToolOutputLow))
    menu = outputLowMenu_.get();
  else if (id == GetToolId(kToolLayout))
    menu = layoutMenu_.get();
  // Also reached for a menu not made yet, such as Show's before there are plots; the click then
  // does nothing.
  if (!menu) return;
  const wxRect rect = toolbar->GetToolRect(id);
  // Under the tool, in the main window's coordinates.
  const wxPoint under =
      ScreenToClient(toolbar->ClientToScreen(wxPoint(rect.GetLeft(), rect.GetBottom())));
  // When set, this takes the place of PopupMenu, which returns only after the menu has closed.
  if (menuPopper_) {
    menuPopper_(menu, under);
  } else {
    PopupMenu(menu, under);
  }
}

void VelmoraStudio::RefreshLayoutMenu() {
  std::vector<wxString> predefined;
  for (const PlotLayout& layout : PredefinedPlotLayouts()) predefined.push_back(layout.name);
  const std::vector<wxString> reserved = ReservedLayoutNames();
  // Of the reserved names only the last is offered, after the predefined layouts.
  if (!reserved.empty()) predefined.push_back(reserved.back());
  // The empty current name matches no named layout, so after a refresh nothing is checked until a
  // layout is chosen.
  UpdateLayoutMenu(predefined, SavedLayoutNames(settings_.plotLayouts), wxString());
}

// Replaces the whole menu with the predefined names followed by the saved ones, each list in its
// given order.
void VelmoraStudio::UpdateLayoutMenu(const std::vector<wxString>& predefined,
                                     const std::vector<wxString>& saved, const wxString& current) {
  if (!layoutMenu_) return;
  while (layoutMenu_->GetMenuItemCount() > 0)
    layoutMenu_->Destroy(layoutMenu_->FindItemByPosition(0));
  // Thousands of saved layouts took seconds at every rebuild (bench_startup):
  // a radio group of the toolkit, and a menu appended to, grow with the
  // square of their items. Check items, the current layout's alone marked,
  // behave as one radio group, and each goes in at the front, the last name
  // first.
  std::vector<const wxString*> names;
  // Pointers into the two lists spare a copy of each name; both lists outlive this call.
  names.reserve(predefined.size() + saved.size());
  for (const auto* list : {&predefined, &saved}) {
    for (const wxString& name : *list) names.push_back(&name);
  }
  // Each insert at 0 pushes the earlier items down, so going backwards keeps the order: inserting
  // C, B, A leaves A, B, C.
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    wxMenuItem* item = layoutMenu_->InsertCheckItem(0, wxID_ANY, **name);
    if (**name == current) item->Check();
  }
}

// The menu's single binding brings every item's event here, so the item is found by its id.
// Clicking the current layout would clear its check mark; the loop sets it again, and the layout
// is applied once more.
void VelmoraStudio::OnLayoutMenu(wxCommandEvent& event) {
  if (!layoutMenu_) return;
  wxMenuItem* chosen = layoutMenu_->FindItem(event.GetId());
  if (!chosen) return;
  // As a radio group: the chosen item alone is marked.
  for (wxMenuItem* item : layoutMenu_->GetMenuItems()) item->Check(item == chosen);
  if (auto& layout = GetLayoutWizardDialog()) layout->ApplyPlotLayout(chosen->GetItemLabelText());
}

// Turns file logging for the selected port on or off, whichever it is not now. A named port must
// be open; an empty name passes this test and goes to the logging dialog as it is.
void VelmoraStudio::OnRecordTool(wxCommandEvent&) {
  auto& logging = GetLoggingDialog();
  if (!selectedPort_.empty() && PortConnectionState(selectedPort_) != kToolbarPortOpen) return;
  if (!logging) return;
  const bool on = logging->IsFileLogging(selectedPort_);
  // If the dialog does not carry out the change, its first tab is shown instead.
  if (!logging->StartStopFileLogging(selectedPort_, !on, 0)) logging->ShowTab(0);
}

void VelmoraStudio::OnPauseTool(wxCommandEvent&) {
  if (!selectedPort_.StartsWith(kToolbarReplayPrefix)) return;
  if (auto& replay = GetReplayDialog()) {
    // The press goes to the handler of the replay dialog's own start button through an event made
    // here, so both ways take the same path.
    wxCommandEvent start(wxEVT_BUTTON);
    replay->OnButtonStart(start);
  }
  UpdateToolbar();
}

// Adds the node's I/O ports to outputs_ and rebuilds both Output menus from it. The same index
// means the same port in outputs_, in both menus and in the two tick lists, and each step below
// has to keep that so.
void VelmoraStudio::AddOutputPorts(uint32_t node, const std::vector<uint32_t>& ioPorts) {
  if (!outputHighMenu_ || !outputLowMenu_) return;
  const auto ticks = [this](const wxMenu& menu) {
    std::vector<bool> ticked;
    for (const wxMenuItem* item : menu.GetMenuItems()) ticked.push_back(item->IsChecked());
    // Gives each entry of outputs_ exactly one tick, so the insert positions below lie within the
    // list.
    ticked.resize(outputs_.size(), false);
    return ticked;
  };
  // Read before the menus are emptied, because the user's ticks are held only in the menu items.
  std::vector<bool> high = ticks(*outputHighMenu_);
  std::vector<bool> low = ticks(*outputLowMenu_);
  // Ordered by the number the node reports, then by I/O port.
  const auto order = [this](const std::pair<uint32_t, uint32_t>& entry) {
    // The node itself comes last, so two nodes that report the same number still have a fixed
    // order.
    return std::make_tuple(GetDeviceInfo(selectedPort_, entry.first).GetNodeID(), entry.second,
                           entry.first);
  };
  for (const uint32_t ioPort : ioPorts) {
    const std::pair<uint32_t, uint32_t> entry{node, ioPort};
    // A port already listed keeps its place and its ticks when it is reported again.
    if (std::find(outputs_.begin(), outputs_.end(), entry) != outputs_.end()) continue;
    // Finds the first entry that sorts after the new one: with I/O ports 0 and 2 of a node listed,
    // port 1 goes to index 1. If there is none, it is appended.
    const auto at = std::find_if(outputs_.begin(), outputs_.end(),
                                 [&](const auto& other) { return order(entry) < order(other); });
    // Taken as an index before the insert, which makes the iterator invalid.
    const auto position = at - outputs_.begin();
    outputs_.insert(at, entry);
    // A new port starts ticked in both menus.
    high.insert(high.begin() + position, true);
    low.insert(low.begin() + position, true);
  }
  for (auto [menu, ticked] :
       {std::pair{outputHighMenu_.get(), &high}, std::pair{outputLowMenu_.get(), &low}}) {
    while (menu->GetMenuItemCount() > 0) menu->Destroy(menu->FindItemByPosition(0));
    for (size_t i = 0; i < outputs_.size(); ++i) {
      // I/O ports count from 0 here and from 1 in the label, so ioPort 0 reads Port 1.
      const wxString label =
          wxString::Format("%s - Port %u", GetNodeName(outputs_[i].first, selectedPort_, false),
                           outputs_[i].second + 1);
      menu->AppendCheckItem(wxID_ANY, label)->Check((*ticked)[i]);
    }
  }
  // Whether the Output menus hold items is part of the toolbar's state, so it is renewed once they
  // are filled.
  UpdateToolbar();
}
