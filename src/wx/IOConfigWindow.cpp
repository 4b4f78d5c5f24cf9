/*
 * Shows and edits the I/O setup of one port of one node, working from filed copies of what the
 * nodes reported. ConfigUpdate files received sets by serial port and node; choosing a node
 * rebuilds the port tools, the chosen tool selects a port, and the port's mode choice loads a mode
 * page from the filed copy. Apply goes the other way: the shown page is read back into a settings
 * object, which the sensor dialog sends. The handlers call one another directly with blank events,
 * so a new selection runs the whole chain before it returns. Controls are looked up anew for each
 * operation, which gives up when one is missing.
 */
#include "wx/IOConfigWindow.h"

#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/infobar.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <span>
#include <tuple>
#include <utility>

#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "data/command/IOConfigCommands.h"
#include "data/command/ServiceCommands.h"
#include "data/config/IOConfigSettings.h"
#include "data/config/OtherAxisCapability.h"
#include "data/config/OtherAxisConfig.h"
#include "dll/DebugLog.h"
#include "dll/Velmora.h"
#include "wx/ControlLookup.h"
#include "wx/DialogFit.h"
#include "wx/DialogInfoBar.h"
#include "wx/Prompter.h"
#include "wx/ResourceImages.h"
#include "wx/SensorSettingsBase.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/ioconfig/IOConfigFrame.h"
#include "wx/ioconfig/IOConfigLayout.h"
#include "wx/ioconfig/IOModePageRules.h"
#include "wx/ioconfig/IOVoltageRules.h"

namespace io_layout = io_config_layout;

namespace {

// Means that no node is selected: GetSelectedNodeID returns it and CommandTarget refuses it.
constexpr uint32_t kIOWindowNoNode = 0xffff;
constexpr uint8_t kIOWindowSensorID = 1;
constexpr int kIOWindowButtonImageSide = 24;
// Port names that begin with this are replays; SerialUpdate treats them as ports that take no
// requests.
const wxString kIOWindowReplayPrefix = "log:";

int IOWindowId(const XrcControl& control) {
  return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
}

// The request entry of the node's I/O configuration, as a request or a
// factory-default reset.
velmora::VelmoraConfig IOWindowConfigRequest(bool factoryDefault) {
  velmora::VelmoraConfig request;
  request.SetIsRequest(true);
  request.SetIsDefault(factoryDefault);
  request.AddConfig(velmora::ConfigType::OtherAxisConfig, -1,
                    velmora::AxisConfigDescriptorType::Configuration);
  return request;
}

}  // namespace

// The layout is loaded first because the lookups and the bindings need its controls. If a control
// is missing, the constructor stops before it binds anything, so no handler runs on a half-built
// dialog.
IOConfigWindow::IOConfigWindow(std::unique_ptr<IOConfigFrame> frame) : frame_(std::move(frame)) {
  wxXmlResource::Get()->LoadDialog(this, frame_->Window(), io_layout::kObject);
  const bool onTop = frame_->GetSettings().infobarOnTop;
  ControlLookup look = Lookup();
  auto* apply = look.Find<wxButton>(io_layout::kApply);
  auto* placeholder =
      look.Find<wxStaticText>(onTop ? io_layout::kInfoBarTop : io_layout::kInfoBarBottom);
  auto* request = look.Find<wxBitmapButton>(io_layout::kRequest);
  auto* store = look.Find<wxBitmapButton>(io_layout::kStore);
  auto* restore = look.Find<wxBitmapButton>(io_layout::kRestore);
  auto* modes = look.Find<wxChoice>(io_layout::kModeChoice);
  auto* command = look.Find<wxChoice>(io_layout::kOutputCommand);
  if (!look.Complete("Constructor")) return;

  // Closing only hides the window. The event is not skipped, so the default handling does not run,
  // and the filed configurations are there when the window is shown again.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });
  BindFirstShowFit(this, {});
  const auto bind = [this](const wxEventTypeTag<wxCommandEvent>& type, const XrcControl& control,
                           void (IOConfigWindow::*handler)(wxCommandEvent&)) {
    // Bound on the dialog and not on the control: command events travel up from nested panels, and
    // the identifier picks the right one.
    Bind(type, handler, this, IOWindowId(control));
  };
  bind(wxEVT_CHOICE, io_layout::kNode, &IOConfigWindow::OnNodeSelect);
  bind(wxEVT_BUTTON, io_layout::kClose, &IOConfigWindow::OnButtonClose);
  bind(wxEVT_BUTTON, io_layout::kApply, &IOConfigWindow::OnButtonApply);
  bind(wxEVT_CHOICE, io_layout::kModeChoice, &IOConfigWindow::OnIOModeSelect);
  bind(wxEVT_BUTTON, io_layout::kRequest, &IOConfigWindow::OnButtonRequest);
  bind(wxEVT_BUTTON, io_layout::kStore, &IOConfigWindow::OnButtonStore);
  bind(wxEVT_BUTTON, io_layout::kRestore, &IOConfigWindow::OnButtonRestore);
  // The port tools carry identifiers of their own.
  Bind(wxEVT_TOOL, &IOConfigWindow::OnIOPortSelect, this);
  bind(wxEVT_RADIOBOX, io_layout::kTriggerInOut, &IOConfigWindow::OnTriggerInputOutput);
  bind(wxEVT_CHOICE, io_layout::kOutputVoltage, &IOConfigWindow::OnTriggerVoltageSelect);
  bind(wxEVT_CHECKBOX, io_layout::kInputTriggerEnable, &IOConfigWindow::OnTriggerInput);
  bind(wxEVT_CHOICE, io_layout::kInputTriggerType, &IOConfigWindow::OnTriggerInput);
  bind(wxEVT_CHECKBOX, io_layout::kOutputTriggerEnable, &IOConfigWindow::OnTriggerOutput);
  bind(wxEVT_CHOICE, io_layout::kOutputTriggerType, &IOConfigWindow::OnTriggerOutput);
  bind(wxEVT_CHECKBOX, io_layout::kOutput50Ohm, &IOConfigWindow::OnTriggerImpedanceEnable);
  bind(wxEVT_RADIOBOX, io_layout::kSyncInOut, &IOConfigWindow::OnSyncInputOutput);
  bind(wxEVT_CHOICE, io_layout::kSyncOutVoltage, &IOConfigWindow::OnSyncVoltageSelect);
  bind(wxEVT_CHECKBOX, io_layout::kSyncOut50Ohm, &IOConfigWindow::OnSyncImpedanceEnable);
  bind(wxEVT_BUTTON, io_layout::kInputRead, &IOConfigWindow::OnInputRead);
  bind(wxEVT_CHECKBOX, io_layout::kInputToolbar, &IOConfigWindow::OnInputToolbar);
  bind(wxEVT_BUTTON, io_layout::kOutputSetHigh, &IOConfigWindow::OnCommandSet);
  bind(wxEVT_BUTTON, io_layout::kOutputSetLow, &IOConfigWindow::OnCommandSet);
  bind(wxEVT_BUTTON, io_layout::kOutputToggle, &IOConfigWindow::OnCommandSet);
  bind(wxEVT_CHECKBOX, io_layout::kOutputToolbar, &IOConfigWindow::OnOutputToolbar);

  // The layout has a placeholder above and one below the pages. The one the setting does not use
  // is hidden so that it takes no room.
  if (auto* unused = FindLayoutControl<wxStaticText>(
          this, onTop ? io_layout::kInfoBarBottom : io_layout::kInfoBarTop)) {
    unused->Hide();
  }
  infoBar_ = CreateInfoBar(this, onTop ? placeholder : nullptr, onTop ? nullptr : placeholder,
                           onTop, [this] {
                             // The bar's own close button reports itself as wxID_CLOSE.
                             // OnInfoBarHide takes that identifier for the user's wish and then
                             // clears even collected store results.
                             wxCommandEvent hide(wxEVT_BUTTON, wxID_CLOSE);
                             OnInfoBarHide(hide);
                           });
  const wxSize side(kIOWindowButtonImageSide, kIOWindowButtonImageSide);
  const std::pair<wxBitmapButton*, const char*> images[] = {
      {request, "view-refresh"}, {store, "document-save-5"}, {restore, "edit-undo-7-red"}};
  for (const auto& [button, name] : images) {
    button->SetBitmap(wxBitmapBundle(), wxLEFT);
    button->SetBitmap(ResourceImages::GetBitmapBundle(name, side, false), wxLEFT);
    button->SetBitmapDisabled(ResourceImages::GetBitmapBundle(name, side, true));
  }
  // Nothing can be sent before a port is known. SerialUpdate later enables Request, the port
  // selection decides on Store and Restore, and the loaded page decides on Apply.
  for (wxWindow* button : {static_cast<wxWindow*>(apply), static_cast<wxWindow*>(request),
                           static_cast<wxWindow*>(store), static_cast<wxWindow*>(restore)}) {
    button->Disable();
  }
  for (IOModePage page : {IOModePage::Disabled, IOModePage::Analog, IOModePage::Trigger,
                          IOModePage::Sync, IOModePage::Capabilities}) {
    if (page != IOModePage::Capabilities || IsExpert()) modes->Append(IOModeName(page));
  }
  command->Enable(IsExpert());
  command->Show(IsExpert());

  // The toolbar has to exist before the node handler can check one of its tools. That handler then
  // runs the whole selection chain once, so the pages match the still empty node choice.
  InitToolbar();
  UpdateIOToolbar();
  wxCommandEvent select;
  OnNodeSelect(select);
}

IOConfigWindow::~IOConfigWindow() = default;

// Levels used in this window: 0 for a command or configuration that could not be sent, 1 for a
// missing selection, 3 for success.
void IOConfigWindow::Post(int level, const wxString& text) {
  frame_->AddStatusMessage(level, text);
}

// A lookup collects the controls one operation needs. Found pointers may be null until Complete
// has returned true, so callers test it before they use the first one.
ControlLookup IOConfigWindow::Lookup() {
  return ControlLookup(this, "IOConfigDialog",
                       [this](int level, const wxString& text) { Post(level, text); });
}

// User mode 2 and above is expert. Below it, controls the port cannot use are hidden instead of
// only disabled.
bool IOConfigWindow::IsExpert() const { return frame_->GetUserMode() >= 2; }

namespace {

// The node's list on the port; an empty one without it.
template <class List>
const List& IOWindowListOf(const IOConfigWindow::PerNode<List>& lists, const wxString& port,
                           uint32_t node) {
  // The shared empty list lets the function return a reference in every case. Lookups use find and
  // not the index operator, so asking for an unknown port or node adds no entry.
  static const List none;
  const auto ofPort = lists.find(port);
  if (ofPort == lists.end()) return none;
  const auto ofNode = ofPort->second.find(node);
  return ofNode == ofPort->second.end() ? none : ofNode->second;
}

}  // namespace

// The reference points into the filed lists. It ends when the port closes or the node is removed,
// and its content changes with the next received configuration, so use it at once and do not keep
// it.
const IOConfigDescriptors& IOConfigWindow::SelectedConfiguration() {
  return IOWindowListOf(ioConfigurations_, frame_->GetSelectedPort(), GetSelectedNodeID());
}

const IOCapabilityDescriptors& IOConfigWindow::SelectedCapabilities() {
  return IOWindowListOf(ioCapabilities_, frame_->GetSelectedPort(), GetSelectedNodeID());
}

// nodeIDs_ runs parallel to the choice: the item at position i stands for nodeIDs_[i]. With
// nodeIDs_ {3, 5, 9} and selection 1 the result is 5. No selection, or one beyond the list, gives
// kIOWindowNoNode.
uint32_t IOConfigWindow::GetSelectedNodeID() {
  ControlLookup look = Lookup();
  auto* choice = look.Find<wxChoice>(io_layout::kNode);
  if (!look.Complete("GetSelectedNodeID")) return kIOWindowNoNode;
  const int selection = choice->GetSelection();
  if (selection < 0 || static_cast<size_t>(selection) >= nodeIDs_.size()) return kIOWindowNoNode;
  return nodeIDs_[static_cast<size_t>(selection)];
}

// The selected port is known by its tool's label alone. Tools are made anew on each rebuild, so
// their identifiers cannot carry the selection. The result is empty when no tool is checked or the
// toolbar does not exist yet.
wxString IOConfigWindow::GetSelectedPortLabel() const {
  if (!portToolbar_) return {};
  for (size_t i = 0; i < portToolbar_->GetToolCount(); ++i) {
    const wxAuiToolBarItem* tool = portToolbar_->FindToolByIndex(static_cast<int>(i));
    if (tool && (tool->GetState() & wxAUI_BUTTON_STATE_CHECKED)) return tool->GetLabel();
  }
  return {};
}

// ---- Info bar

void IOConfigWindow::ShowInfoMessage(const wxString& text, int iconFlags) {
  // Text with nothing to show leaves the bar as it is, along with the icon kept for it.
  if (text.empty() || text == "\n") return;
  infoIconFlags_ = iconFlags;
  ::ShowInfoMessage(infoBar_, this, text, iconFlags);
}

void IOConfigWindow::OnInfoBarHide(wxCommandEvent& event) {
  // Collected store results stay until the user hides them.
  if (event.GetId() != wxID_CLOSE && storeMessageShown_) return;
  // Whoever gets past the check above also ends the round of store answers: with storePending_
  // false, StoreConfigUpdate ignores what still comes in.
  storeMessageShown_ = false;
  storePending_ = false;
  storeResults_.Clear();
  if (infoBar_ && infoBar_->IsShown()) {
    infoBar_->Dismiss();
    // The dialog gives back the room the bar took.
    Fit();
  }
}

// ---- Port toolbar and the selection chain

void IOConfigWindow::InitToolbar() {
  ControlLookup look = Lookup();
  auto* panel = look.Find<wxPanel>(io_layout::kToolbarPanel);
  if (!look.Complete("InitToolbar") || !panel->GetSizer()) return;

  // Without a filed configuration for the node this is the shared empty list, and the labels are
  // made from that.
  const IOConfigDescriptors& node = SelectedConfiguration();
  const std::vector<wxString> labels = IOPortToolLabels(&node, IsExpert());
  const int side = IOPortToolImageSize(frame_->GetSettings().toolbarBitmapSize);
  const wxBitmapBundle image = ResourceImages::GetBitmapBundle("bnc-port", {side, side}, false);
  // The toolbar is created once and then kept; later calls replace only its tools.
  if (!portToolbar_) {
    portToolbar_ = new wxAuiToolBar(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxAUI_TB_TEXT | wxAUI_TB_PLAIN_BACKGROUND);
    panel->GetSizer()->Add(portToolbar_, 0, wxEXPAND);
  }
  // Read before ClearTools, because the checked state goes away with the tools.
  const wxString remembered = GetSelectedPortLabel();
  portToolbar_->ClearTools();
  for (const wxString& label : labels) {
    wxAuiToolBarItem* tool = portToolbar_->AddTool(wxID_ANY, label, image, wxBitmapBundle(),
                                                   wxITEM_RADIO, wxString(), wxString(), nullptr);
    // The entry that tells of no ports is information only, so it cannot be clicked.
    if (label == kIOToolNoPorts) portToolbar_->EnableTool(tool->GetId(), false);
  }
  // Checks the tool with the former label again. When the new set lacks that label, nothing is
  // checked here, and OnNodeSelect falls back to the first tool.
  if (!remembered.empty()) {
    for (size_t i = 0; i < portToolbar_->GetToolCount(); ++i) {
      wxAuiToolBarItem* tool = portToolbar_->FindToolByIndex(static_cast<int>(i));
      if (tool->GetLabel() != remembered) continue;
      portToolbar_->ToggleTool(tool->GetId(), true);
      break;
    }
  }
  // An AUI toolbar works out its size and item positions only in Realize, so this has to follow
  // every change of its tools and come before the layout calls.
  portToolbar_->Realize();
  panel->Layout();
  Layout();
}

// Carries the chosen port over to the new node by its label. If the new node offers a tool with
// the same label, that one stays checked; otherwise, or if nothing was checked before, the first
// tool is taken. The label is read before InitToolbar, which may leave no tool checked.
void IOConfigWindow::OnNodeSelect(wxCommandEvent&) {
  const wxString remembered = GetSelectedPortLabel();
  InitToolbar();
  if (portToolbar_ && portToolbar_->GetToolCount() > 0) {
    wxAuiToolBarItem* checked = portToolbar_->FindToolByIndex(0);
    for (size_t i = 0; i < portToolbar_->GetToolCount(); ++i) {
      wxAuiToolBarItem* tool = portToolbar_->FindToolByIndex(static_cast<int>(i));
      if (tool->GetLabel() == remembered) {
        checked = tool;
        break;
      }
    }
    portToolbar_->ToggleTool(checked->GetId(), true);
    portToolbar_->Refresh();
  }
  // Checking a tool from code raises no event, so the port handler is called by hand.
  wxCommandEvent select;
  OnIOPortSelect(select);
}

// The label's beginning picks the page: "No" for the text page, "Port" for the mode pages of a
// single port, and the rest for the common page. A change of the label texts must keep these
// beginnings, which SerialUpdate tests too.
void IOConfigWindow::OnIOPortSelect(wxCommandEvent& event) {
  ControlLookup look = Lookup();
  auto* book = look.Find<wxSimplebook>(io_layout::kSpecificCommon);
  auto* noIO = look.Find<wxStaticText>(io_layout::kNoIOText);
  auto* apply = look.Find<wxButton>(io_layout::kApply);
  auto* store = look.Find<wxBitmapButton>(io_layout::kStore);
  auto* restore = look.Find<wxBitmapButton>(io_layout::kRestore);
  if (!look.Complete("OnIOPortSelect")) return;

  // Messages about the former port go before the new page loads, since loading may put up its own.
  OnInfoBarHide(event);
  // All three start disabled, so each branch names only what it allows. The port branch leaves
  // Apply to OnIOModeSelect, which it reaches through SelectActiveIOModePage.
  apply->Disable();
  store->Disable();
  restore->Disable();
  const wxString label = GetSelectedPortLabel();
  if (label.StartsWith("No")) {
    book->ChangeSelection(io_layout::kNoIOPageIndex);
    noIO->SetLabel(GetSelectedNodeID() == kIOWindowNoNode ? "No node selected"
                                                          : "No I/O ports detected.");
  } else if (label.StartsWith("Port")) {
    // A replay or a closed port takes no store or restore.
    store->Enable(portTakesRequests_);
    restore->Enable(portTakesRequests_);
    book->ChangeSelection(io_layout::kPortPageIndex);
    SelectActiveIOModePage();
  } else {
    apply->Enable();
    store->Enable(portTakesRequests_);
    restore->Enable(portTakesRequests_);
    book->ChangeSelection(io_layout::kCommonPageIndex);
    LoadIOCommon();
  }
}

// Rebuilds the mode choice for the selected port, sets both directions from the node's report,
// marks the active mode and loads its page. The order matters: the direction handlers read the
// radio boxes set just before, and the last call reads the final selection of the mode choice.
void IOConfigWindow::SelectActiveIOModePage() {
  ControlLookup look = Lookup();
  auto* modes = look.Find<wxChoice>(io_layout::kModeChoice);
  auto* trigger = look.Find<wxRadioBox>(io_layout::kTriggerInOut);
  auto* sync = look.Find<wxRadioBox>(io_layout::kSyncInOut);
  if (!look.Complete("SelectActiveIOModePage")) return;

  // Read before the choice is cleared, so that a user who goes through the ports on the
  // capabilities page stays on it.
  const bool capabilitiesShown =
      modes->GetStringSelection().StartsWith(IOModeName(IOModePage::Capabilities));
  modes->Clear();
  const long ioID = IOPortIoID(GetSelectedPortLabel());
  const IOActiveMode active = GetIOActiveMode(SelectedConfiguration(), ioID);
  for (const wxString& mode : IOOfferedModes(SelectedCapabilities(), ioID, IsExpert()))
    modes->Append(mode);
  // Position 0 is input and 1 is output in both radio boxes; the direction books use the same
  // positions.
  trigger->SetSelection(active.input ? 0 : 1);
  sync->SetSelection(active.input ? 0 : 1);
  wxCommandEvent load;
  // Setting a radio box from code raises no event, so the handlers that switch the books are
  // called here.
  OnTriggerInputOutput(load);
  OnSyncInputOutput(load);
  const wxString activeName = IOModeName(active.page);
  // The active mode is selected and its entry gets a suffix; OnIOModeSelect strips the suffix
  // again through IOModeNameOf. A mode that is not among those offered is neither selected nor
  // marked.
  if (modes->SetStringSelection(activeName))
    modes->SetString(static_cast<unsigned>(modes->GetSelection()), activeName + kIOActiveSuffix);
  // Runs after the active mode was marked, so the suffix stays on that entry while the
  // capabilities page is the one selected. If capabilities are no longer offered, the selection
  // above remains.
  if (capabilitiesShown) modes->SetStringSelection(IOModeName(IOModePage::Capabilities));
  OnIOModeSelect(load);
}

// Shows the page of the selected mode, loads it and sets Apply from the loader's answer. It is
// reached both from the user's choice and, with a blank event, at the end of
// SelectActiveIOModePage.
void IOConfigWindow::OnIOModeSelect(wxCommandEvent& event) {
  ControlLookup look = Lookup();
  auto* modes = look.Find<wxChoice>(io_layout::kModeChoice);
  auto* book = look.Find<wxSimplebook>(io_layout::kModeBook);
  auto* apply = look.Find<wxButton>(io_layout::kApply);
  if (!look.Complete("OnIOModeSelect")) return;

  const wxString name = IOModeNameOf(modes->GetStringSelection());
  const std::optional<IOModePage> page = IOModePageOf(name);
  // The enumerator serves as the page's position in the book, so the pages in the layout must keep
  // the order of IOModePage.
  if (page) book->ChangeSelection(static_cast<size_t>(*page));
  // Has to come before the loaders: they may put up a warning about an unsupported mode or a
  // voltage, and hiding afterwards would wipe it out.
  if (!name.empty()) OnInfoBarHide(event);
  // Stays false when the selection names no page, which leaves Apply disabled.
  bool usable = false;
  if (page) {
    switch (*page) {
      // There is nothing to load and no capability to ask for: a port can be switched off in any
      // case.
      case IOModePage::Disabled: usable = true; break;
      case IOModePage::Analog: usable = LoadIOModeAnalog(); break;
      case IOModePage::Trigger: usable = LoadIOModeTrigger(); break;
      case IOModePage::Sync: usable = LoadIOModeSync(); break;
      case IOModePage::Capabilities: usable = LoadCapabilities(); break;
    }
  }
  apply->Enable(usable);
}

void IOConfigWindow::OnTriggerInputOutput(wxCommandEvent&) {
  ShowDirection(io_layout::kTriggerInOut, io_layout::kTriggerInOutBook, IOModePage::Trigger,
                "OnTriggerInputOutput");
}

void IOConfigWindow::OnSyncInputOutput(wxCommandEvent&) {
  ShowDirection(io_layout::kSyncInOut, io_layout::kSyncInOutBook, IOModePage::Sync,
                "OnSyncInputOutput");
}

// Common to the trigger and the sync page. It reloads the page for the chosen direction, puts the
// choice back, adjusts Apply and turns the direction book to the matching side.
void IOConfigWindow::ShowDirection(const XrcControl& directionRow, const XrcControl& bookRow,
                                   IOModePage page, const char* operation) {
  ControlLookup look = Lookup();
  auto* direction = look.Find<wxRadioBox>(directionRow);
  auto* book = look.Find<wxSimplebook>(bookRow);
  if (!look.Complete(operation)) return;
  const int selection = direction->GetSelection();
  // Loading sets the direction the node reported: the user's choice stays.
  const bool usable = page == IOModePage::Trigger ? LoadIOModeTrigger() : LoadIOModeSync();
  direction->SetSelection(selection);
  ApplyForShownMode(page, usable);
  // The radio position is also the book's page: 0 shows the input side, 1 the output side.
  book->SetSelection(static_cast<size_t>(selection));
  // Loading may have shown or hidden controls on this side, so it is laid out again.
  if (wxWindow* shown = book->GetPage(static_cast<size_t>(selection))) shown->Layout();
}

void IOConfigWindow::ApplyForShownMode(IOModePage page, bool usable) {
  // The direction changed on the shown page: Apply follows what the port
  // can do in the new one.
  auto* modes = FindLayoutControl<wxChoice>(this, io_layout::kModeChoice);
  auto* apply = FindLayoutControl<wxButton>(this, io_layout::kApply);
  // SelectActiveIOModePage runs the direction handlers of both pages, whichever is visible. The
  // comparison keeps the sync page's answer from changing Apply while the trigger page is shown,
  // and the other way round.
  if (modes && apply && IOModePageOf(IOModeNameOf(modes->GetStringSelection())) == page)
    apply->Enable(usable);
}

// ---- What the main window hands over

void IOConfigWindow::SerialUpdate(const wxString& port, bool open) {
  // Applies to unselected ports too: a closed port's configurations are dropped at once. The
  // capabilities are kept.
  if (!open && !port.empty()) ioConfigurations_.erase(port);
  if (port != frame_->GetSelectedPort()) return;
  // True only for an open, named port that is no replay: an open report for a name beginning with
  // "log:" gives false.
  portTakesRequests_ = open && !port.empty() && !port.StartsWith(kIOWindowReplayPrefix);
  // Store and restore also need a port or the common page to be shown.
  const bool nodeShown = portTakesRequests_ && !GetSelectedPortLabel().StartsWith("No");
  if (auto* request = FindLayoutControl<wxBitmapButton>(this, io_layout::kRequest))
    request->Enable(portTakesRequests_);
  for (const XrcControl* control : {&io_layout::kStore, &io_layout::kRestore}) {
    if (auto* button = FindLayoutControl<wxBitmapButton>(this, *control)) button->Enable(nodeShown);
  }
  // The pages show the selected port's data: a node choice that kept its
  // selection would leave them showing what they showed before (another
  // port's node, or ports that went with the port's configurations).
  if (!UpdateNodeID(-1)) {
    wxCommandEvent select;
    OnNodeSelect(select);
  }
  // Node 0 stands for all nodes of the port. After a close this does nothing, since the port's
  // entry was erased at the top.
  UpdateOutputPorts(port, 0);
}

// A removed node of the selected port is taken out of the choice, and other news of that port
// updates the choice. Node -1 asks for a relist and is followed for any port. So node 5 reported
// on an unselected port changes nothing, while -1 on the same port refreshes the choice.
void IOConfigWindow::NodeUpdate(const wxString& port, int node, bool removed) {
  const bool selected = port == frame_->GetSelectedPort();
  if (selected && node >= 0 && removed) {
    RemoveNodeID(static_cast<uint32_t>(node));
  } else if (selected || node == -1) {
    UpdateNodeID(node);
  }
}

// Returns true when the node choice changed and the pages were rebuilt here. On false, also given
// when the control is missing, callers that hold new data must refresh the pages themselves.
bool IOConfigWindow::UpdateNodeID(int node) {
  ControlLookup look = Lookup();
  auto* choice = look.Find<wxChoice>(io_layout::kNode);
  if (!look.Complete("UpdateNodeID")) return false;
  if (!frame_->UpdateNodeChoice(choice, nodeIDs_, node, wxString())) return false;
  wxCommandEvent select;
  OnNodeSelect(select);
  return true;
}

void IOConfigWindow::RemoveNodeID(uint32_t node) {
  ControlLookup look = Lookup();
  auto* choice = look.Find<wxChoice>(io_layout::kNode);
  if (!look.Complete("RemoveNodeID")) return;
  const auto port = ioConfigurations_.find(frame_->GetSelectedPort());
  // The filed configuration goes even if the node is not in the choice, so this stands before the
  // test below.
  if (port != ioConfigurations_.end()) port->second.erase(node);
  const auto it = std::find(nodeIDs_.begin(), nodeIDs_.end(), node);
  if (it == nodeIDs_.end()) return;
  // Must be read before the item is deleted, because deleting changes the selection that
  // GetSelectedNodeID goes by.
  const bool shown = GetSelectedNodeID() == node;
  // The choice and nodeIDs_ lose the same position together. With nodeIDs_ {3, 5, 9}, removing
  // node 5 deletes item 1 in both and leaves 9 at position 1.
  choice->Delete(static_cast<unsigned>(it - nodeIDs_.begin()));
  nodeIDs_.erase(it);
  // The pages showed the node that went.
  if (shown) {
    wxCommandEvent select;
    OnNodeSelect(select);
  }
}

// Files the I/O parts of a received set and refreshes the pages if they show this node. Filing
// does not depend on the selected port, so after a switch to another port its data can be shown at
// once.
void IOConfigWindow::ConfigUpdate(const wxString& port, uint32_t node,
                                  std::shared_ptr<velmora::VelmoraConfig> config) {
  // A null set counts as an empty one: nothing is filed, but the node choice is still updated.
  const velmora::VelmoraConfig received = config ? *config : velmora::VelmoraConfig();
  using velmora::AxisConfigDescriptorType;
  using velmora::ConfigType;
  // Node 0 is not filed: UpdateOutputPorts uses that number for all nodes.
  if (node != 0) {
    if (received.HasConfig(ConfigType::OtherAxisConfig, kIOWindowSensorID,
                           AxisConfigDescriptorType::Configuration)) {
      // The entry may carry settings of another kind. The cast then gives null and the list filed
      // earlier stays. A match replaces the node's whole list; nothing is merged.
      if (const auto io = std::dynamic_pointer_cast<velmora::IOConfiguration>(
              received.GetOtherAxisConfig(kIOWindowSensorID).specificSensorSettings))
        ioConfigurations_[port][node] = io->ioConfigs;
    }
    // Capabilities are tested on their own, because a set may carry one part without the other.
    if (received.HasConfig(ConfigType::OtherAxisConfig, kIOWindowSensorID,
                           AxisConfigDescriptorType::Capability)) {
      if (const auto io = std::dynamic_pointer_cast<velmora::IOCapability>(
              received.GetOtherAxisCapability(kIOWindowSensorID).specificSensorSettings))
        ioCapabilities_[port][node] = io->ioCapabilities;
    }
    UpdateOutputPorts(port, node);
  }
  // A node the choice newly selects has had its pages made already.
  if (!UpdateNodeID(static_cast<int>(node)) && GetSelectedNodeID() == node) {
    wxCommandEvent select;
    OnNodeSelect(select);
  }
}

// Passes the output ports of the filed configurations to the main window, for one node or, with
// node 0, for every filed node of the port. Ports other than the selected one are left out.
void IOConfigWindow::UpdateOutputPorts(const wxString& port, uint32_t node) {
  if (port != frame_->GetSelectedPort()) return;
  const auto nodes = ioConfigurations_.find(port);
  if (nodes == ioConfigurations_.end()) return;
  for (const auto& [id, descriptors] : nodes->second) {
    if (node == 0 || id == node) frame_->AddOutputPorts(id, IOOutputPorts(descriptors));
  }
}

// Answers are taken only while a store is pending and the window is visible. Each one is added to
// the results and the message is made anew from all of them, so several nodes share one message
// and a single failure turns its icon into the error icon.
void IOConfigWindow::StoreConfigUpdate(const wxString& port, uint32_t node,
                                       const velmora::ServiceStoreConfigResponse& reply) {
  if (!IsShown() || !storePending_ || port != frame_->GetSelectedPort()) return;
  storeResults_.Add(frame_->GetNodeName(node, port, false), reply.result);
  // From here on OnInfoBarHide leaves the bar alone until the user closes it; otherwise the next
  // page load would remove the results.
  storeMessageShown_ = true;
  ShowInfoMessage(storeResults_.Message(),
                  storeResults_.AnyFailed() ? wxICON_ERROR : wxICON_INFORMATION);
}

// ---- Buttons

void IOConfigWindow::OnButtonClose(wxCommandEvent&) { Show(false); }

// Reads the shown mode page into settings, asks the user and lets the sensor dialog send them. The
// steps that can refuse, which are the target test and the reading of the page, come before the
// question, so the user is not asked about something that cannot be sent.
void IOConfigWindow::OnButtonApply(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* modes = look.Find<wxChoice>(io_layout::kModeChoice);
  if (!look.Complete("OnButtonApply")) return;
  const uint32_t node = GetSelectedNodeID();
  // The common page has no reader, and only a port a descriptor can address
  // is configured: a descriptor keeps 7 bits of its port on the wire.
  if (!CommandTarget(node)) return;

  std::shared_ptr<velmora::IOConfiguration> settings;
  // A selection that names no known mode is handled like the capabilities page, which has nothing
  // to send.
  switch (
      IOModePageOf(IOModeNameOf(modes->GetStringSelection())).value_or(IOModePage::Capabilities)) {
    case IOModePage::Disabled: settings = GetIOModeDisabled(); break;
    case IOModePage::Analog: settings = GetIOModeAnalog(); break;
    case IOModePage::Trigger: settings = GetIOModeTrigger(); break;
    case IOModePage::Sync: settings = GetIOModeSync(); break;
    case IOModePage::Capabilities: break;
  }
  // Null means that the page has nothing to send or that a field was rejected; in the second case
  // TakeReading has already shown the error.
  if (!settings) return;
  const wxString port = frame_->GetSelectedPort();
  const wxString name = frame_->GetNodeName(node, port, false);
  if (Prompter::Ask(
          wxString::Format("Are you sure you want to send the I/O configuration to %s?", name),
          "Confirm", wxYES_NO) != wxYES)
    return;
  // The dialog may be absent from the registry. That counts as a failed send and is reported like
  // one.
  SensorConfigDialog* sensor = frame_->SensorDialog();
  if (sensor && sensor->SendIOConfiguration(port, node, settings)) {
    Post(3, "I/O Configuration sent successfully.");
  } else {
    Post(0, "Error sending I/O Configuration.");
  }
}

void IOConfigWindow::OnButtonRequest(wxCommandEvent&) {
  const uint32_t node = GetSelectedNodeID();
  if (SensorConfigDialog* sensor = frame_->SensorDialog()) {
    // Marked before the request goes out, so the mark is in place when the answer arrives.
    sensor->MarkIOCapabilityPending(node);
    sensor->SendConfig(frame_->GetSelectedPort(), IOWindowConfigRequest(false), node);
  }
}

// Sends the same request entry as OnButtonRequest but with the factory-default flag set, which is
// why the user is asked first.
void IOConfigWindow::OnButtonRestore(wxCommandEvent&) {
  const uint32_t node = GetSelectedNodeID();
  const wxString port = frame_->GetSelectedPort();
  const wxString question = "Are you sure you want to reset the I/O configuration of " +
                            frame_->GetNodeName(node, port, false) +
                            " to the factory-default settings?";
  if (Prompter::Ask(question, "Confirm", wxYES_NO) != wxYES) return;
  if (SensorConfigDialog* sensor = frame_->SensorDialog())
    sensor->SendConfig(port, IOWindowConfigRequest(true), node);
}

void IOConfigWindow::OnButtonStore(wxCommandEvent& event) {
  // This hides the bar unless it shows the results of an earlier store: the Store button's
  // identifier is not wxID_CLOSE. In that case the old message stays until the first new answer
  // replaces it.
  OnInfoBarHide(event);
  storeResults_.Clear();
  // Must follow the hide call above, which resets the flag, and must come before the send, so that
  // no answer is ignored.
  storePending_ = true;
  const uint32_t node = GetSelectedNodeID();
  const wxString port = frame_->GetSelectedPort();
  frame_->SendConfigStore(node, port);
  frame_->CancelStoreConfigTimer(port, node);
}

// ---- Output and input commands

std::optional<uint8_t> IOConfigWindow::CommandTarget(uint32_t node) {
  // Without a node the command would reach every node, and a label that is
  // no addressable port would give port 128 on the wire.
  const std::optional<uint8_t> port = IOAddressablePort(GetSelectedPortLabel());
  // Both refusals give the same message, and callers only have to stop on an empty result. A
  // returned port number counts from 0, while the texts shown to the user count from 1.
  if (node == kIOWindowNoNode || !port) {
    Post(1, "No I/O port selected.");
    return std::nullopt;
  }
  return port;
}

// Serves the High, Low and Toggle buttons. The level wanted goes into outputHigh_, and the command
// choice then decides between forcing the trigger output and writing the port.
void IOConfigWindow::OnCommandSet(wxCommandEvent& event) {
  ControlLookup look = Lookup();
  auto* command = look.Find<wxChoice>(io_layout::kOutputCommand);
  if (!look.Complete("OnCommandSet")) return;
  const uint32_t node = GetSelectedNodeID();
  const std::optional<uint8_t> ioID = CommandTarget(node);
  // Leaves before outputHigh_ is touched, so a refused command does not shift the next toggle.
  if (!ioID) return;

  if (event.GetId() == IOWindowId(io_layout::kOutputSetHigh)) {
    outputHigh_ = true;
  } else if (event.GetId() == IOWindowId(io_layout::kOutputSetLow)) {
    outputHigh_ = false;
  } else {
    // Toggling inverts the level last asked for here, not one read from the node: High followed by
    // two toggles gives high, low, high.
    outputHigh_ = !outputHigh_;
  }
  const wxString port = frame_->GetSelectedPort();
  // Taken from the configuration the node reported, not from what the page's controls show, which
  // may not have been applied yet.
  const bool triggerOutput =
      IOPortHasMode(SelectedConfiguration(), *ioID, velmora::IOModeID::TriggerOutput);
  UpdateIOToggleButton(triggerOutput, outputHigh_);
  const int mode = command->GetSelection();
  // Position 2 always forces and position 1 always writes. Position 0, or -1 for no selection,
  // lets the port decide: a port reported as trigger output is forced, another one is written. So
  // position 0 on a port without that mode ends in WriteOutput.
  if (mode == 2 || (mode <= 0 && triggerOutput)) {
    SetOutput(port, node, *ioID, outputHigh_);
  } else {
    WriteOutput(port, node, *ioID, outputHigh_);
  }
}

void IOConfigWindow::UpdateIOToggleButton(bool enabled, bool high) {
  ControlLookup look = Lookup();
  auto* toggle = look.Find<wxButton>(io_layout::kOutputToggle);
  if (!look.Complete("UpdateIOToggleButton")) return;
  toggle->Enable(enabled);
  toggle->SetLabel(IOToggleLabel(enabled, high));
  // The label changes in length, so the old minimum size is dropped and the button takes its best
  // size before the parent is laid out again.
  toggle->SetMinSize(wxDefaultSize);
  toggle->SetSize(toggle->GetBestSize());
  if (wxWindow* parent = toggle->GetParent()) parent->Layout();
}

void IOConfigWindow::UpdateIOToolbar() {
  ControlLookup look = Lookup();
  auto* shown = look.Find<wxCheckBox>(io_layout::kOutputToolbar);
  if (!look.Complete("UpdateIOToolbar")) return;
  // Setting the box from code raises no event, so this does not run OnOutputToolbar and switch the
  // setting back.
  shown->SetValue(frame_->GetSettings().toolbarShowIOButtons);
}

void IOConfigWindow::OnOutputToolbar(wxCommandEvent&) { frame_->ToggleToolbarIOButtons(); }

void IOConfigWindow::OnInputToolbar(wxCommandEvent&) {
  // The main toolbar has no input buttons: the box has nothing to show.
}

void IOConfigWindow::OnInputRead(wxCommandEvent&) {
  const uint32_t node = GetSelectedNodeID();
  if (const std::optional<uint8_t> ioID = CommandTarget(node))
    ReadInput(frame_->GetSelectedPort(), node, *ioID);
}

namespace {

// Sends one I/O command and reports the outcome: `sent` on success, the
// refusal at level 0 otherwise.
void SendIOWindowCommand(DialogFrame& frame, const wxString& port, uint32_t node,
                         std::shared_ptr<velmora::VelmoraCommand> request, const wxString& sent) {
  if (velmora::SendCommand(port.ToStdWstring(), velmora::VelmoraCommands(std::move(request)),
                           node)) {
    frame.AddStatusMessage(3, sent);
  } else {
    frame.AddStatusMessage(0, "Unable to send command to " + port + ".");
  }
}

}  // namespace

namespace {

// Port numbers count from 0 in commands and from 1 in texts: ioID 0 is shown as "Port 1". The
// unsigned 1u keeps the sum in the type that %u expects.
wxString IOWindowOutputText(const wxString& nodeName, uint8_t ioID, bool high) {
  return wxString::Format("Setting Output of %s Port %u %s...", nodeName, ioID + 1u,
                          high ? "High" : "Low");
}

}  // namespace

// Sends the request that forces a trigger output. It takes node and port from the caller and does
// not look at the selection, so callers outside this window can use it. The port number is
// narrowed to 8 bits.
void IOConfigWindow::SetOutput(const wxString& port, uint32_t node, uint32_t ioPort, bool high) {
  const auto ioID = static_cast<uint8_t>(ioPort);
  SendIOWindowCommand(*frame_, port, node,
                      std::make_shared<velmora::IOConfigTriggerOutputForceRequest>(ioID, high),
                      IOWindowOutputText(frame_->GetNodeName(node, port, false), ioID, high));
}

// Differs from SetOutput only in the request: a plain write of the output. The status text is the
// same for both.
void IOConfigWindow::WriteOutput(const wxString& port, uint32_t node, uint32_t ioPort, bool high) {
  const auto ioID = static_cast<uint8_t>(ioPort);
  SendIOWindowCommand(*frame_, port, node,
                      std::make_shared<velmora::IOConfigOutputWriteRequest>(ioID, high),
                      IOWindowOutputText(frame_->GetNodeName(node, port, false), ioID, high));
}

void IOConfigWindow::ReadInput(const wxString& port, uint32_t node, uint32_t ioPort) {
  const auto ioID = static_cast<uint8_t>(ioPort);
  SendIOWindowCommand(
      *frame_, port, node, std::make_shared<velmora::IOConfigInputReadRequest>(ioID),
      wxString::Format("Reading %s Port %u...", frame_->GetNodeName(node, port, false), ioID + 1u));
}

// The trigger and sync mode pages, loaded from what the node
// reported and read back for Apply. Each page's controls are found in one
// place, by the page's struct, for every handler of the page.

namespace {

// A control the port cannot use: disabled, and hidden in default mode.
void IOModesGate(wxWindow* control, bool usable, bool expert) {
  control->Enable(usable);
  control->Show(expert || usable);
}

// A received value that the box's list lacks joins the list for good.
void IOModesSetCombo(wxComboBox* box, const wxString& text) {
  // The search ignores letter case. Without it every load would append the same value once more.
  if (box->FindString(text, false) == wxNOT_FOUND) box->Append(text);
  box->SetValue(text);
}

void IOModesFill(wxChoice* choice, const IOChoiceItems& items) {
  choice->Clear();
  for (const wxString& item : items.items) choice->Append(item);
  // A missing selection leaves the choice blank, so it does not suggest a value the node never
  // reported.
  choice->SetSelection(items.selection ? static_cast<int>(*items.selection) : wxNOT_FOUND);
}

// The trigger view's controls in the order of their rows.
template <class Controls>
std::vector<wxWindow*> IOModesFindView(ControlLookup& look,
                                       std::span<const IOTriggerViewRow<Controls>> rows) {
  std::vector<wxWindow*> controls;
  // Position i in the result belongs to row i. IOModesApplyView relies on that when it walks both
  // lists with one index.
  for (const auto& row : rows) controls.push_back(look.Find<wxWindow>(*row.control));
  return controls;
}

// Enables each control as its entry of the view says and, in default mode,
// shows it as the capability says; the page is laid out again for what it
// now shows.
template <class View, class Controls>
void IOModesApplyView(const std::vector<wxWindow*>& controls,
                      std::span<const IOTriggerViewRow<Controls>> rows, const View& view,
                      bool expert) {
  for (size_t i = 0; i < rows.size(); ++i) {
    // Each row names a member of the view's state, so one member pointer reads both the enabled
    // and the shown flag for the control at the same position.
    controls[i]->Enable(view.enabled.*rows[i].entry);
    // Expert mode leaves visibility alone, so a control that is out of use stays visible but
    // disabled.
    if (!expert) controls[i]->Show(view.shown.*rows[i].entry);
  }
  if (!controls.empty() && controls.front()->GetParent()) controls.front()->GetParent()->Layout();
}

}  // namespace

// The input part of the trigger page or of the sync page's input.
struct IOConfigWindow::InputPart {
  wxCheckBox* invert;
  wxCheckBox* fiftyOhm;
  wxCheckBox* lowEnable;
  wxComboBox* low;
  wxCheckBox* highEnable;
  wxComboBox* high;

  // Only looks the controls up; the window owns them. The caller has to test Complete on the same
  // lookup before it calls Load or Read, since a missing control leaves a null pointer here.
  InputPart(ControlLookup& look, const io_layout::InputPartRows& rows)
      : invert(look.Find<wxCheckBox>(rows.invert)),
        fiftyOhm(look.Find<wxCheckBox>(rows.fiftyOhm)),
        lowEnable(look.Find<wxCheckBox>(rows.lowEnable)),
        low(look.Find<wxComboBox>(rows.low)),
        highEnable(look.Find<wxCheckBox>(rows.highEnable)),
        high(look.Find<wxComboBox>(rows.high)) {}

  // Puts the reported values in and opens each control only if the capability allows it. Values
  // are set for unusable controls too, so expert mode shows what the node reported even where it
  // cannot be changed. Each threshold's check box and its value box depend on the same capability.
  void Load(const velmora::IOModeDescriptorInput& input,
            const velmora::IOCapabilityDescriptor& capability, bool expert) const {
    IOModesGate(invert, capability.capInputPolarityInverse, expert);
    invert->SetValue(input.invertPolarity);
    IOModesGate(fiftyOhm, capability.capInput50imp, expert);
    fiftyOhm->SetValue(input.enable50OhmImp);
    IOModesGate(lowEnable, capability.capInputLowThreshold, expert);
    lowEnable->SetValue(input.setLowLevelThreshold);
    IOModesSetCombo(low, IOThresholdText(input.lowLevelThreshold));
    IOModesGate(low, capability.capInputLowThreshold, expert);
    IOModesGate(highEnable, capability.capInputHighThreshold, expert);
    highEnable->SetValue(input.setHighLevelThreshold);
    IOModesSetCombo(high, IOThresholdText(input.highLevelThreshold));
    IOModesGate(high, capability.capInputHighThreshold, expert);
  }

  IOInputValues Read() const {
    // The values are matched by position: both enable flags come before both threshold texts,
    // unlike the order of the members above. The thresholds stay text here and are checked when
    // the page's reading is made.
    return {invert->GetValue(),     fiftyOhm->GetValue(), lowEnable->GetValue(),
            highEnable->GetValue(), low->GetValue(),      high->GetValue()};
  }
};

// The output part of the trigger page or of the sync page's output.
struct IOConfigWindow::OutputPart {
  wxCheckBox* invert;
  wxCheckBox* fiftyOhm;
  wxChoice* voltage;

  OutputPart(ControlLookup& look, const io_layout::OutputPartRows& rows)
      : invert(look.Find<wxCheckBox>(rows.invert)),
        fiftyOhm(look.Find<wxCheckBox>(rows.fiftyOhm)),
        voltage(look.Find<wxChoice>(rows.voltage)) {}

  IOOutputValues Read() const {
    // The voltage is passed on as the text of the selected range and is empty when nothing is
    // selected.
    return {invert->GetValue(), fiftyOhm->GetValue(), voltage->GetStringSelection()};
  }
};

// The trigger page's input side.
struct IOConfigWindow::TriggerInputPage {
  InputPart input;
  wxCheckBox* enable;
  wxChoice* type;
  wxCheckBox* startLog;
  wxCheckBox* stopLog;
  wxCheckBox* resetFrame;
  wxCheckBox* timestamp;
  wxComboBox* holdOff;
  // The controls of IOTriggerInputViewRows(), in its order.
  std::vector<wxWindow*> view;

  explicit TriggerInputPage(ControlLookup& look)
      : input(look, io_layout::kTriggerInputPart),
        enable(look.Find<wxCheckBox>(io_layout::kInputTriggerEnable)),
        type(look.Find<wxChoice>(io_layout::kInputTriggerType)),
        startLog(look.Find<wxCheckBox>(io_layout::kInputStartLog)),
        stopLog(look.Find<wxCheckBox>(io_layout::kInputStopLog)),
        resetFrame(look.Find<wxCheckBox>(io_layout::kInputResetFrame)),
        timestamp(look.Find<wxCheckBox>(io_layout::kInputSendTimestamp)),
        holdOff(look.Find<wxComboBox>(io_layout::kInputHoldOff)),
        view(IOModesFindView(look, IOTriggerInputViewRows())) {}
};

// The trigger page's output side.
struct IOConfigWindow::TriggerOutputPage {
  OutputPart output;
  wxCheckBox* enable;
  wxChoice* type;
  wxCheckBox* startLog;
  wxCheckBox* stopLog;
  wxCheckBox* resetFrame;
  wxComboBox* pulse;
  wxCheckBox* resetStopLog;
  wxCheckBox* resetGpio;
  // The controls of IOTriggerOutputViewRows(), in its order.
  std::vector<wxWindow*> view;

  explicit TriggerOutputPage(ControlLookup& look)
      : output(look, io_layout::kTriggerOutputPart),
        enable(look.Find<wxCheckBox>(io_layout::kOutputTriggerEnable)),
        type(look.Find<wxChoice>(io_layout::kOutputTriggerType)),
        startLog(look.Find<wxCheckBox>(io_layout::kOutputStartLog)),
        stopLog(look.Find<wxCheckBox>(io_layout::kOutputStopLog)),
        resetFrame(look.Find<wxCheckBox>(io_layout::kOutputResetFrame)),
        pulse(look.Find<wxComboBox>(io_layout::kOutputPulse)),
        resetStopLog(look.Find<wxCheckBox>(io_layout::kOutputResetStopLog)),
        resetGpio(look.Find<wxCheckBox>(io_layout::kOutputResetGpio)),
        view(IOModesFindView(look, IOTriggerOutputViewRows())) {}
};

// The output commands a trigger page enables for its side.
struct IOConfigWindow::CommandButtons {
  wxButton* read;
  wxButton* setHigh;
  wxButton* setLow;

  // The input loader enables only the read button. The output loader disables it and opens the
  // other two when a trigger output is reported.
  explicit CommandButtons(ControlLookup& look)
      : read(look.Find<wxButton>(io_layout::kInputRead)),
        setHigh(look.Find<wxButton>(io_layout::kOutputSetHigh)),
        setLow(look.Find<wxButton>(io_layout::kOutputSetLow)) {}
};

// The sync page: its direction and both sides.
struct IOConfigWindow::SyncPage {
  wxRadioBox* direction;
  wxSimplebook* book;
  InputPart input;
  wxComboBox* inFreq;
  wxComboBox* inPhase;
  OutputPart output;
  wxComboBox* outFreq;
  wxComboBox* outPhase;

  // Frequency and phase have a box on each side, though the node reports one value of each.
  // LoadIOModeSync fills both sides; GetIOModeSync reads the side of the chosen direction.
  explicit SyncPage(ControlLookup& look)
      : direction(look.Find<wxRadioBox>(io_layout::kSyncInOut)),
        book(look.Find<wxSimplebook>(io_layout::kSyncInOutBook)),
        input(look, io_layout::kSyncInputPart),
        inFreq(look.Find<wxComboBox>(io_layout::kSyncInFreq)),
        inPhase(look.Find<wxComboBox>(io_layout::kSyncInPhase)),
        output(look, io_layout::kSyncOutputPart),
        outFreq(look.Find<wxComboBox>(io_layout::kSyncOutFreq)),
        outPhase(look.Find<wxComboBox>(io_layout::kSyncOutPhase)) {}
};

// The port the pages show: what its node reported of it.
struct IOConfigWindow::ShownPort {
  long ioID;
  IOReceivedModes modes;
  velmora::IOCapabilityDescriptor capability;
};

velmora::IOCapabilityDescriptor IOConfigWindow::ShownCapability() {
  return IOPortCapability(SelectedCapabilities(), IOPortIoID(GetSelectedPortLabel()));
}

// Gathers what a loader needs in one step: the port number from the tool's label, then the node's
// reported modes and capability for that number.
IOConfigWindow::ShownPort IOConfigWindow::GetShownPort() {
  const long ioID = IOPortIoID(GetSelectedPortLabel());
  return {ioID, GetIOReceivedModes(SelectedConfiguration(), ioID),
          IOPortCapability(SelectedCapabilities(), ioID)};
}

// Hands its argument back so that a loader can end with it. Loaders call it last: the page is
// filled even for an unsupported mode, and the warning is not cleared by an earlier voltage check.
bool IOConfigWindow::SupportedOrWarn(bool supported) {
  if (!supported) ShowInfoMessage(kIOModeNotSupported, wxICON_WARNING);
  return supported;
}

// Fills the output controls of the trigger or the sync page. The voltage list is made from the
// reported output as well as from the capability, so it has to be filled before the voltage is
// checked.
void IOConfigWindow::LoadOutputPart(const OutputPart& part, const ShownPort& shown) {
  const bool expert = IsExpert();
  const velmora::IOModeDescriptorOutput& output = shown.modes.output;
  IOModesGate(part.invert, shown.capability.capOutputPolarityInverse, expert);
  part.invert->SetValue(output.invertPolarity);
  // The 50 ohm box depends on the voltage ranges the port offers, not on a flag of its own as the
  // input's box does.
  IOModesGate(part.fiftyOhm, IOAnyVoltageRange(shown.capability, true), expert);
  part.fiftyOhm->SetValue(output.enable50OhmImp);
  const IOChoiceItems voltages = IOVoltageItems(shown.capability, output);
  IOModesFill(part.voltage, voltages);
  IOModesGate(part.voltage, voltages.offered, expert);
  // Checks the text now selected in the choice. This shows a warning or clears the bar, so later
  // messages of the loader must come after it.
  CheckVoltage(shown.ioID, part.voltage->GetStringSelection(), output.enable50OhmImp);
}

// The radio box decides which side is loaded, so it must be set before this call. Position 0 loads
// the input; position 1, or a missing box, goes to the output loader.
bool IOConfigWindow::LoadIOModeTrigger() {
  auto* direction = FindLayoutControl<wxRadioBox>(this, io_layout::kTriggerInOut);
  return direction && direction->GetSelection() == 0 ? LoadIOModeTriggerInput()
                                                     : LoadIOModeTriggerOutput();
}

bool IOConfigWindow::LoadIOModeTriggerInput() {
  ControlLookup look = Lookup();
  const TriggerInputPage page(look);
  const CommandButtons commands(look);
  if (!look.Complete("LoadIOModeTriggerInput")) return false;

  const ShownPort shown = GetShownPort();
  const velmora::IOModeDescriptorTriggerInput& trigger = shown.modes.triggerInput;
  page.input.Load(shown.modes.input, shown.capability, IsExpert());
  // The reported type is passed only when the node reported a trigger input. Without one the list
  // gets no value to select from the report, rather than a default that looks like one.
  IOModesFill(page.type,
              IOTriggerInputTypeItems(shown.capability, shown.modes.hasTriggerInput
                                                            ? std::optional(trigger.triggerType)
                                                            : std::nullopt));
  // There is no separate flag for this box: it is checked when a trigger input was reported for
  // the port.
  page.enable->SetValue(shown.modes.hasTriggerInput);
  page.startLog->SetValue(trigger.startLogging);
  page.stopLog->SetValue(trigger.stopLogging);
  page.resetFrame->SetValue(trigger.resetFrameCounter);
  page.timestamp->SetValue(trigger.sendTimestampMessage);
  IOModesSetCombo(page.holdOff, IORealText(trigger.holdOffTime));
  commands.read->Enable();
  commands.setHigh->Disable();
  commands.setLow->Disable();
  wxCommandEvent none;
  // Comes after the values are set, because it reads the enable box and the type to decide which
  // of the other controls are open.
  OnTriggerInput(none);
  return SupportedOrWarn(IOTriggerInputSupported(shown.capability));
}

bool IOConfigWindow::LoadIOModeTriggerOutput() {
  ControlLookup look = Lookup();
  const TriggerOutputPage page(look);
  const CommandButtons commands(look);
  if (!look.Complete("LoadIOModeTriggerOutput")) return false;

  // Toggling starts out disabled on each load; OnCommandSet enables it once a level has been
  // commanded on a trigger output.
  UpdateIOToggleButton(false, false);
  const ShownPort shown = GetShownPort();
  const velmora::IOModeDescriptorTriggerOutput& trigger = shown.modes.triggerOutput;
  LoadOutputPart(page.output, shown);
  IOModesFill(page.type,
              IOTriggerOutputTypeItems(shown.capability, shown.modes.hasTriggerOutput
                                                             ? std::optional(trigger.triggerType)
                                                             : std::nullopt));
  page.enable->SetValue(shown.modes.hasTriggerOutput);
  page.startLog->SetValue(trigger.startLogging);
  page.stopLog->SetValue(trigger.stopLogging);
  page.resetFrame->SetValue(trigger.resetFrameCounter);
  IOModesSetCombo(page.pulse, IORealText(trigger.pulseDuration));
  page.resetStopLog->SetValue(trigger.levelResetStopLogging);
  page.resetGpio->SetValue(trigger.levelResetGPIOReset);
  commands.read->Disable();
  // Both level buttons need a trigger output that the node has reported; checking the enable box
  // on the page is not enough.
  commands.setHigh->Enable(shown.modes.hasTriggerOutput);
  commands.setLow->Enable(shown.modes.hasTriggerOutput);
  wxCommandEvent none;
  // Opens or closes the remaining controls from the enable box and the type set above, so it has
  // to run after them.
  OnTriggerOutput(none);
  return SupportedOrWarn(IOTriggerOutputSupported(shown.capability));
}

bool IOConfigWindow::LoadIOModeSync() {
  ControlLookup look = Lookup();
  const SyncPage page(look);
  if (!look.Complete("LoadIOModeSync")) return false;

  const ShownPort shown = GetShownPort();
  const velmora::IOCapabilityDescriptor& capability = shown.capability;
  const bool expert = IsExpert();
  // Overwrites the direction with the reported one. ShowDirection, which calls this for a user's
  // change, therefore saves the selection beforehand and restores it.
  page.direction->SetSelection(shown.modes.inputDirection ? 0 : 1);
  page.book->SetSelection(static_cast<size_t>(page.direction->GetSelection()));
  page.input.Load(shown.modes.input, capability, expert);
  LoadOutputPart(page.output, shown);
  const wxString frequency = IORealText(shown.modes.sync.syncFreq);
  const wxString phase = IORealText(shown.modes.sync.phaseShift);
  // Both sides get the same frequency and phase, so the values are there when the user switches
  // direction. Each box is opened by the capability of its own side: a port with sync input only
  // leaves the two output boxes disabled.
  for (auto [box, text, usable] : {std::tuple{page.inFreq, frequency, capability.capSyncInput},
                                   {page.outFreq, frequency, capability.capSyncOutput},
                                   {page.inPhase, phase, capability.capSyncInput},
                                   {page.outPhase, phase, capability.capSyncOutput}}) {
    IOModesSetCombo(box, text);
    IOModesGate(box, usable, expert);
  }
  return SupportedOrWarn(IOSyncSupported(capability));
}

// Turns the result of reading a page into settings or null. Fields named in the marks are
// coloured, an error text goes to the info bar, and only a reading without errors is returned.
// `fields` names the control for each field the page has.
std::shared_ptr<velmora::IOConfiguration> IOConfigWindow::TakeReading(
    const IOPageReading& reading, const std::map<IOPageField, wxWindow*>& fields) {
  for (const IOFieldMark& mark : reading.marks) {
    const auto field = fields.find(mark.field);
    // A mark for a field that the page did not list has no control to colour and is passed over.
    if (field == fields.end()) continue;
    // The null colour brings back the control's default background, so a corrected field loses its
    // red at the next Apply.
    field->second->SetBackgroundColour(mark.invalid ? wxColour(255, 0, 0) : wxNullColour);
    field->second->Refresh();
  }
  Refresh();
  if (!reading.errors.empty()) {
    ShowInfoMessage(reading.errors, wxICON_ERROR);
    return nullptr;
  }
  wxCommandEvent none;
  // A good reading clears an earlier error. The blank event does not carry wxID_CLOSE, so
  // collected store results stay.
  OnInfoBarHide(none);
  return reading.settings;
}

// Uses the same test as LoadIOModeTrigger, so the side that is read is the side that was loaded.
std::shared_ptr<velmora::IOConfiguration> IOConfigWindow::GetIOModeTrigger() {
  auto* direction = FindLayoutControl<wxRadioBox>(this, io_layout::kTriggerInOut);
  return direction && direction->GetSelection() == 0 ? GetIOModeTriggerInput()
                                                     : GetIOModeTriggerOutput();
}

std::shared_ptr<velmora::IOConfiguration> IOConfigWindow::GetIOModeTriggerInput() {
  ControlLookup look = Lookup();
  const TriggerInputPage page(look);
  if (!look.Complete("GetIOModeTriggerInput")) return nullptr;
  const std::optional<uint8_t> ioID = IOAddressablePort(GetSelectedPortLabel());
  // The reader needs a valid port number. OnButtonApply has already refused other labels, but this
  // keeps the method sound when it is called on its own.
  if (!ioID) return nullptr;

  IOTriggerInputValues values;
  values.input = page.input.Read();
  values.trigger = page.enable->GetValue();
  values.type = page.type->GetStringSelection();
  values.startLog = page.startLog->GetValue();
  values.stopLog = page.stopLog->GetValue();
  values.resetFrame = page.resetFrame->GetValue();
  values.sendTimestamp = page.timestamp->GetValue();
  values.holdOff = page.holdOff->GetValue();
  // Only the two thresholds and the hold-off time are typed in freely, so these are the controls a
  // reading can mark as wrong.
  return TakeReading(ReadIOTriggerInput(*ioID, values),
                     {{IOPageField::LowThreshold, page.input.low},
                      {IOPageField::HighThreshold, page.input.high},
                      {IOPageField::HoldOff, page.holdOff}});
}

std::shared_ptr<velmora::IOConfiguration> IOConfigWindow::GetIOModeTriggerOutput() {
  ControlLookup look = Lookup();
  const TriggerOutputPage page(look);
  if (!look.Complete("GetIOModeTriggerOutput")) return nullptr;
  const std::optional<uint8_t> ioID = IOAddressablePort(GetSelectedPortLabel());
  if (!ioID) return nullptr;

  IOTriggerOutputValues values;
  values.output = page.output.Read();
  CheckVoltage(*ioID, values.output.voltage, values.output.fiftyOhm);
  values.trigger = page.enable->GetValue();
  values.type = page.type->GetStringSelection();
  values.startLog = page.startLog->GetValue();
  values.stopLog = page.stopLog->GetValue();
  values.resetFrame = page.resetFrame->GetValue();
  values.pulse = page.pulse->GetValue();
  values.resetStopLog = page.resetStopLog->GetValue();
  values.resetGpio = page.resetGpio->GetValue();
  // The pulse duration is the only free text on this side; the other values come from check boxes
  // and lists.
  return TakeReading(ReadIOTriggerOutput(*ioID, values), {{IOPageField::Pulse, page.pulse}});
}

std::shared_ptr<velmora::IOConfiguration> IOConfigWindow::GetIOModeSync() {
  ControlLookup look = Lookup();
  const SyncPage page(look);
  if (!look.Complete("GetIOModeSync")) return nullptr;
  const std::optional<uint8_t> ioID = IOAddressablePort(GetSelectedPortLabel());
  if (!ioID) return nullptr;

  IOSyncValues values;
  // Position 0 is input. Only the chosen side is read, and the other side's values stay as
  // IOSyncValues creates them.
  values.input = page.direction->GetSelection() == 0;
  wxComboBox* frequency = values.input ? page.inFreq : page.outFreq;
  wxComboBox* phase = values.input ? page.inPhase : page.outPhase;
  if (values.input) {
    values.inputs = page.input.Read();
  } else {
    values.outputs = page.output.Read();
    CheckVoltage(*ioID, values.outputs.voltage, values.outputs.fiftyOhm);
  }
  values.frequency = frequency->GetValue();
  values.phase = phase->GetValue();
  // The reader gets the node's whole configuration besides the page's values. The threshold boxes
  // are listed for both directions, while frequency and phase point to the boxes of the chosen
  // one.
  return TakeReading(ReadIOSync(*ioID, values, SelectedConfiguration()),
                     {{IOPageField::LowThreshold, page.input.low},
                      {IOPageField::HighThreshold, page.input.high},
                      {IOPageField::Frequency, frequency},
                      {IOPageField::Phase, phase}});
}

// The disabled and analog mode pages, and the display-only
// common and capabilities pages.

bool IOConfigWindow::LoadIOModeAnalog() {
  const velmora::IOCapabilityDescriptor capability = ShownCapability();
  // The page has no values to load. An ADC or a DAC alone is enough for the mode to count as
  // supported.
  return SupportedOrWarn(capability.capADC || capability.capDAC);
}

std::shared_ptr<velmora::IOConfiguration> IOConfigWindow::GetIOModeDisabled() {
  const std::optional<uint8_t> ioID = IOAddressablePort(GetSelectedPortLabel());
  if (!ioID) return nullptr;
  auto settings = std::make_shared<velmora::IOConfiguration>();
  // A single descriptor that names the port and has no mode added to it is what stands for a
  // disabled port.
  settings->ioConfigs.push_back(
      std::make_shared<velmora::IOConfigurationDescriptorSpecific>(*ioID));
  return settings;
}

std::shared_ptr<velmora::IOConfiguration> IOConfigWindow::GetIOModeAnalog() {
  // The analog page carries no settings: there is nothing to send.
  return nullptr;
}

bool IOConfigWindow::LoadIOCommon() {
  ControlLookup look = Lookup();
  auto* select6v6 = look.Find<wxCheckBox>(io_layout::kCommon5Over6v6);
  if (!look.Complete("LoadIOCommon")) return false;
  // The 6.6 V selection is taken from the first gateway sync entry of the node. Without such an
  // entry the box is cleared and the result is false.
  const auto sync = IOFirstGatewaySync(SelectedConfiguration());
  select6v6->SetValue(sync && sync->select6v6Over5v);
  return sync.has_value();
}

bool IOConfigWindow::LoadCapabilities() {
  ControlLookup look = Lookup();
  // Box i shows flag i of the capability's flag table, so kCapabilityBoxes must follow the order
  // of that table and be at least as long.
  std::vector<wxCheckBox*> boxes;
  for (const XrcControl& box : io_layout::kCapabilityBoxes)
    boxes.push_back(look.Find<wxCheckBox>(box));
  if (!look.Complete("LoadCapabilities")) return false;

  const long ioID = IOPortIoID(GetSelectedPortLabel());
  const IOCapabilityDescriptors& held = SelectedCapabilities();
  // Port and node are copied into the deferred call, so a change of selection before it runs does
  // not send the request to another node.
  if (!IOHasPortCapability(held, ioID)) {
    // Asked for once per load, after this handler: the node's answer comes
    // back through ConfigUpdate.
    CallAfter([this, port = wxString(frame_->GetSelectedPort()), node = GetSelectedNodeID()] {
      if (SensorConfigDialog* sensor = frame_->SensorDialog())
        sensor->RequestIOCapability(port, node);
    });
  }
  const velmora::IOCapabilityDescriptor capability = IOPortCapability(held, ioID);
  const auto& flags = velmora::IOCapabilityDescriptor::Flags();
  for (size_t i = 0; i < flags.size(); ++i) boxes[i]->SetValue(capability.*(flags[i].member));
  // The page only displays, so it reports itself as not usable and Apply stays disabled.
  return false;
}

// The output voltage choices and their warnings, and the
// trigger controls the port's capability enables.

void IOConfigWindow::CheckVoltage(long ioID, const wxString& voltage, bool is50Ohm) {
  // Shows the warning for this port's voltage, or clears the bar when there is none. The blank
  // event used for clearing leaves collected store results in place.
  const wxString warning = IOVoltageWarning(&SelectedConfiguration(), ioID, voltage, is50Ohm);
  if (!warning.empty()) {
    ShowInfoMessage(warning, wxICON_WARNING);
    return;
  }
  wxCommandEvent none;
  OnInfoBarHide(none);
}

// Refills the voltage list after the 50 ohm box changed, since the ranges offered depend on it.
// The former range is kept by its text if it is still offered; otherwise the first one is
// selected.
void IOConfigWindow::UpdateVoltageChoice(bool is50Ohm, wxChoice* choice) {
  const long ioID = IOPortIoID(GetSelectedPortLabel());
  const velmora::IOCapabilityDescriptor capability = IOPortCapability(SelectedCapabilities(), ioID);
  const wxString remembered = choice->GetStringSelection();
  choice->Clear();
  for (const wxString& range : IOOfferedVoltageRanges(capability, is50Ohm)) choice->Append(range);
  // With no range offered the list is empty and disabled, and the selection stays blank.
  choice->Enable(choice->GetCount() > 0);
  if (!choice->SetStringSelection(remembered) && choice->GetCount() > 0) choice->SetSelection(0);
  CheckVoltage(ioID, choice->GetStringSelection(), is50Ohm);
  if (is50Ohm) {
    ShowInfoMessage("This will double the effective output voltage.", wxICON_WARNING);
  } else {
    wxCommandEvent none;
    OnInfoBarHide(none);
  }
}

// The trigger and the sync page share this; `rows` says whose controls to use, and `operation`
// names the caller to the lookup.
void IOConfigWindow::OutputImpedanceChanged(const io_layout::OutputPartRows& rows,
                                            const char* operation) {
  ControlLookup look = Lookup();
  const OutputPart part(look, rows);
  if (!look.Complete(operation)) return;
  UpdateVoltageChoice(part.fiftyOhm->GetValue(), part.voltage);
}

void IOConfigWindow::OutputVoltageSelected(const io_layout::OutputPartRows& rows,
                                           const char* operation) {
  ControlLookup look = Lookup();
  const OutputPart part(look, rows);
  if (!look.Complete(operation)) return;
  // Only the check depends on the selected voltage, so the list itself is not refilled here as it
  // is after a change of the 50 ohm box.
  CheckVoltage(IOPortIoID(GetSelectedPortLabel()), part.voltage->GetStringSelection(),
               part.fiftyOhm->GetValue());
}

void IOConfigWindow::OnTriggerImpedanceEnable(wxCommandEvent&) {
  OutputImpedanceChanged(io_layout::kTriggerOutputPart, "OnTriggerImpedanceEnable");
}

void IOConfigWindow::OnSyncImpedanceEnable(wxCommandEvent&) {
  OutputImpedanceChanged(io_layout::kSyncOutputPart, "OnSyncImpedanceEnable");
}

void IOConfigWindow::OnTriggerVoltageSelect(wxCommandEvent&) {
  OutputVoltageSelected(io_layout::kTriggerOutputPart, "OnTriggerVoltageSelect");
}

void IOConfigWindow::OnSyncVoltageSelect(wxCommandEvent&) {
  OutputVoltageSelected(io_layout::kSyncOutputPart, "OnSyncVoltageSelect");
}

// Works out which controls of the input side are open from the port's capability, the enable box
// and the selected type. The event is not used, so the loader can call this with a blank one.
void IOConfigWindow::OnTriggerInput(wxCommandEvent&) {
  ControlLookup look = Lookup();
  const TriggerInputPage page(look);
  if (!look.Complete("OnTriggerInput")) return;
  IOModesApplyView(page.view, IOTriggerInputViewRows(),
                   IOTriggerInputRules(ShownCapability(), page.enable->GetValue(),
                                       page.type->GetStringSelection()),
                   IsExpert());
}

// The output side's counterpart. It does not touch the level buttons: those follow what the node
// reported and are set by LoadIOModeTriggerOutput.
void IOConfigWindow::OnTriggerOutput(wxCommandEvent&) {
  ControlLookup look = Lookup();
  const TriggerOutputPage page(look);
  if (!look.Complete("OnTriggerOutput")) return;
  IOModesApplyView(page.view, IOTriggerOutputViewRows(),
                   IOTriggerOutputRules(ShownCapability(), page.enable->GetValue(),
                                        page.type->GetStringSelection()),
                   IsExpert());
}
