/*
 * Builds the dialog from its layout resource and keeps three things in step: the node list, the
 * sensor tree and the book of pages. Selecting a node runs OnNodeListClicked, which rebuilds the
 * tree from that node's stored configuration and fills the page of the selected item through the
 * page-operation table. Selecting a tree item runs OnTreeSelect, which switches the book first and
 * then posts a node-list click that does the filling. An integer code in these events tells a fill
 * from a rebuild and keeps the two handlers from triggering each other endlessly. The store's
 * shown-node entry per port decides whether a click needs work.
 */
#include "wx/SensorSettingsExpertDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/simplebook.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include <array>
#include <utility>

#include "data/ServiceMessage.h"
#include "data/VelmoraConfig.h"
#include "dll/DebugLog.h"
#include "dll/VelmoraLongOps.h"
#include "wx/ControlLookup.h"
#include "wx/DialogFit.h"
#include "wx/DialogInfoBar.h"
#include "wx/ResourceImages.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/VelmoraStudioFrames.h"
#include "wx/controls/wxCheckedListCtrl.h"
#include "wx/expert/ExpertLayout.h"
#include "wx/expert/ExpertTreeRules.h"
#include "wx/sensor/SensorConfigFrame.h"

namespace expert_layout = sensor_config_expert_layout;
using velmora::ConfigType;
using velmora::VelmoraConfig;

namespace {

constexpr int kExpertFillAgain = 997;
constexpr int kExpertTreeRebuilt = 998;
constexpr int kExpertRebuild = SensorConfigDialog::kRefreshRebuild;
// Ports whose name starts with this prefix are replays: their pages can be looked at, but the
// buttons that send or request are disabled for them.
const wxString kExpertReplayPrefix = "log:";
const wxString kExpertTitle = "Sensor Settings";
const wxSize kExpertAnalogImageSize(400, 105);
// The version reply of the service group of node identity.
constexpr int kExpertVersionGroup = 1;
constexpr uint8_t kExpertVersionType = 3;

// The item's own label and that of its top-level ancestor (empty when the
// item is one itself).
ExpertTreeLabels ExpertItemLabels(const wxTreeCtrl& tree, const wxTreeItemId& item) {
  ExpertTreeLabels labels{tree.GetItemText(item), wxString()};
  const wxTreeItemId root = tree.GetRootItem();
  // The label is overwritten at each step up, so the last ancestor below the root wins. For root >
  // A > B > C and item C the loop writes B, then A, and the group ends as "A"; for A itself the
  // loop does not run and the group stays empty. The root is excluded because its text is only a
  // technical "Root".
  for (wxTreeItemId up = tree.GetItemParent(item); up.IsOk() && up != root;
       up = tree.GetItemParent(up)) {
    labels.group = tree.GetItemText(up);
  }
  return labels;
}

// What a rebuild keeps of the tree it replaces.
ExpertTreeMemory ExpertTreeMemoryOf(const wxTreeCtrl& tree) {
  ExpertTreeMemory memory;
  const wxTreeItemId root = tree.GetRootItem();
  wxTreeItemIdValue outer;
  for (wxTreeItemId top = tree.GetFirstChild(root, outer); top.IsOk();
       top = tree.GetNextChild(root, outer)) {
    // A leaf has no expansion state worth keeping, so it gets no entry in the map.
    if (!tree.ItemHasChildren(top)) continue;
    memory.expanded[tree.GetItemText(top)] = tree.IsExpanded(top);
    wxTreeItemIdValue inner;
    for (wxTreeItemId child = tree.GetFirstChild(top, inner); child.IsOk();
         child = tree.GetNextChild(top, inner)) {
      if (tree.ItemHasChildren(child))
        memory.expanded[tree.GetItemText(child)] = tree.IsExpanded(child);
    }
  }
  const wxTreeItemId selected = tree.GetSelection();
  if (selected.IsOk() && selected != root) {
    memory.label = tree.GetItemText(selected);
    for (wxTreeItemId up = tree.GetItemParent(selected); up.IsOk() && up != root;
         up = tree.GetItemParent(up)) {
      // The parent label is taken once, on the first step up, while the group label is overwritten
      // until the top level. For A > B > C with C selected this gives parent "B" and group "A";
      // for B selected both are "A"; for a top-level item both stay empty.
      if (memory.parentLabel.empty()) memory.parentLabel = tree.GetItemText(up);
      memory.groupLabel = tree.GetItemText(up);
    }
  }
  return memory;
}

}  // namespace

SensorConfigExpertDialog::SensorConfigExpertDialog(VelmoraStudio* mainWindow)
    : SensorConfigDialog(mainWindow),
      nodeMenu_(std::make_unique<wxMenu>()),
      popup_([](wxWindow& owner, wxMenu& menu) { owner.PopupMenu(&menu); }) {
  Construct(mainWindow);
}

// Defined here and not in the header, where wxMenu is only forward-declared: destroying the
// unique_ptr to the menu needs the complete type.
SensorConfigExpertDialog::~SensorConfigExpertDialog() = default;

// The order matters: the resource is loaded first, the book gets its pages next, and only then are
// the controls looked up and bound. Both early returns leave constructing_ set, which is what
// keeps the tree and node-list handlers idle afterwards.
void SensorConfigExpertDialog::Construct(VelmoraStudio* mainWindow) {
  wxXmlResource::Get()->LoadDialog(this, AsParent(mainWindow), expert_layout::kObject);
  if (!AddPages()) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "Constructor"));
    return;
  }
  ControlLookup lookup = Lookup();
  auto* placeholder = lookup.Find<wxStaticText>(expert_layout::kNodeListPlaceholder);
  auto* panel = lookup.Find<wxPanel>(expert_layout::kNodeListPanel);
  auto* image = lookup.Find<wxStaticBitmap>(expert_layout::kAnalogImage);
  // Only the placeholder that the info-bar setting selects is looked up, so the other one is not
  // required of the layout.
  auto* infoPlaceholder =
      lookup.Find<wxStaticText>(Frame().GetSettings().infobarOnTop ? expert_layout::kInfoBarTop
                                                                   : expert_layout::kInfoBarBottom);
  if (!lookup.Complete("Constructor")) return;

  BindControls();
  RegisterMotionPages();
  RegisterAxisPages();
  image->SetBitmap(ResourceImages::GetBitmapBundle("analog", kExpertAnalogImageSize, false));
  CreateInfoBar(infoPlaceholder);
  CreateNodeList(panel, placeholder);
  // The list exists only from CreateNodeList on, so its id can be read only here. List events
  // propagate to the parent windows, which lets the dialog bind them to itself by that id.
  const int list = nodeList_->GetId();
  Bind(
      wxEVT_LIST_ITEM_FOCUSED, [this](wxListEvent& event) { OnNodeListClicked(event); }, list);
  Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &SensorConfigExpertDialog::OnNodeMenu, this, list);
  Bind(wxEVT_LIST_COL_RIGHT_CLICK, &SensorConfigExpertDialog::OnBroadcastMenu, this, list);
  panel->Layout();
  // A synthetic event with integer 0 reads as unchecked, so the handler clears the broadcast box
  // and enables the list's check boxes. It must come after CreateNodeList, because the handler
  // only reports an error while there is no list.
  wxCommandEvent unchecked;
  unchecked.SetInt(0);
  OnCheckBroadcast(unchecked);
  // Each page shown once so the dialog's size fits the largest; the last
  // stays until a node or tree item chooses another.
  auto* book = FindLayoutControl<wxSimplebook>(this, expert_layout::kSensors);
  for (size_t page = 0; page < book->GetPageCount(); ++page) {
    // ChangeSelection, unlike SetSelection, raises no page-change events, so no handler runs
    // during this measuring pass.
    book->ChangeSelection(page);
    Fit();
  }
  AddMenuItems();
  // Each page fills its row of the page-operation table.
  RegisterGlobalPage();
  RegisterRadioPage();
  RegisterImaPages();
  RegisterStatusPage();
  RegisterAnalogPages();
  // The node-system and custom-channel pages, then their help texts.
  RegisterLoggingPages();
  RegisterPowerPage();
  RegisterSchedulerPage();
  RegisterCustomChannelPage();
  InitializeTooltips();
  // Must stay the last step: events raised by the work above would otherwise reach handlers while
  // page operations are still unregistered.
  constructing_ = false;
}

bool SensorConfigExpertDialog::AddPages() {
  auto* book = FindLayoutControl<wxSimplebook>(this, expert_layout::kSensors);
  if (!book) return false;
  // Page 0 is a blank panel, shown whenever there is nothing to configure. It shifts the rest by
  // one: the first name in kPagePanels becomes page 1, the second page 2. Page indices used
  // elsewhere depend on this panel being added first.
  book->AddPage(new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
                wxString(), false);
  // Each page scrolls: the tallest is taller than a small screen.
  for (const char* name : expert_layout::kPagePanels) {
    wxWindow* page = LoadScrolledPage(book, name);
    // Stops at the first panel that cannot be loaded. Pages added so far stay in the book, and the
    // caller ends the construction.
    if (!page) return false;
    book->AddPage(page, wxString(), false);
  }
  return true;
}

void SensorConfigExpertDialog::BindControls() {
  // One row per control whose handler exists, in the order of the layout's
  // controls; the pages' handlers join with their pages.
  const auto id = [](const XrcControl& control) {
    // The length is passed explicitly, so the name does not have to end in a null character.
    return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
  };
  Bind(wxEVT_SHOW, &SensorConfigExpertDialog::OnShow, this);
  Bind(
      wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& event) { OnTreeSelect(event); },
      id(expert_layout::kTree));
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent& event) { OnButtonGetAll(event); },
      id(expert_layout::kRequestAll));
  Bind(wxEVT_BUTTON, &SensorConfigExpertDialog::OnButtonGet, this, id(expert_layout::kRequest));
  Bind(wxEVT_BUTTON, &SensorConfigExpertDialog::OnButtonSetAll, this, id(expert_layout::kApply));
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { CloseDialog(); }, id(expert_layout::kClose));
  Bind(wxEVT_CHECKBOX, &SensorConfigExpertDialog::OnCheckBroadcast, this,
       id(expert_layout::kBroadcast));
  // Every page's scale and offset boxes, placed or not: an id without a
  // control is never raised.
  for (const auto& block : expert_layout::kScaleOffsetBlocks) {
    const wxString prefix = block.prefix;
    Bind(wxEVT_CHECKBOX, &SensorConfigExpertDialog::OnCheckScale, this,
         wxXmlResource::GetXRCID(prefix + "adjust_scaling"));
    Bind(wxEVT_CHECKBOX, &SensorConfigExpertDialog::OnCheckOffset, this,
         wxXmlResource::GetXRCID(prefix + "adjust_offset"));
  }
  // All four radio buttons share one handler, which only asks for a refill; the fill itself reads
  // which button of each pair is on.
  for (const XrcControl* radio :
       {&expert_layout::kZuvoRadioConfig, &expert_layout::kZuvoRadioCapab,
        &expert_layout::kPowerRadioConfig, &expert_layout::kPowerRadioCapab}) {
    Bind(wxEVT_RADIOBUTTON, &SensorConfigExpertDialog::OnRadioConfigCapab, this, id(*radio));
  }
}

// One menu serves both the node popup and the broadcast popup. The handlers are the same in both
// cases, and broadcastPopup_ tells them which one is open.
void SensorConfigExpertDialog::AddMenuItems() {
  using Handler = void (SensorConfigExpertDialog::*)(wxCommandEvent&);
  const std::pair<const char*, Handler> items[] = {
      {"Request selected config", &SensorConfigExpertDialog::OnButtonGet},
      {"Apply selected config", &SensorConfigExpertDialog::OnButtonSet},
      {"Request default config", &SensorConfigExpertDialog::OnButtonGetDefault},
      {"Apply default config", &SensorConfigExpertDialog::OnButtonSetDefault},
      {"Request all configs", &SensorConfigExpertDialog::OnButtonGetAll},
  };
  for (const auto& [label, handler] : items) {
    // wxID_ANY makes the library generate the id, so the binding has to ask the item for it
    // afterwards.
    wxMenuItem* item = nodeMenu_->Append(wxID_ANY, label, wxString());
    Bind(
        wxEVT_MENU, [this, handler](wxCommandEvent& event) { (this->*handler)(event); },
        item->GetId());
  }
}

void SensorConfigExpertDialog::SetPopupRunner(PopupRunner runner) { popup_ = std::move(runner); }

// Looks up with find, so asking about an unknown port or node returns an empty map and leaves no
// entry behind.
std::map<int, int> SensorConfigExpertDialog::AnalogInputIndices(const wxString& port,
                                                                uint32_t node) const {
  const auto onPort = analogInputIndices_.find(port);
  if (onPort == analogInputIndices_.end()) return {};
  const auto ofNode = onPort->second.find(node);
  return ofNode == onPort->second.end() ? std::map<int, int>{} : ofNode->second;
}

// ---- Show, broadcast box, menus

void SensorConfigExpertDialog::OnShow(wxShowEvent& event) {
  // Fitting happens on the first showing only, so a size the user gives the dialog later survives
  // hiding and showing it again.
  if (event.IsShown() && firstShow_) {
    firstShow_ = false;
    // Posted so that the fit runs after the show event has been handled, not in the middle of it.
    Frame().Post([this] { FitWithinScreen(this); });
  }
}

void SensorConfigExpertDialog::OnCheckBroadcast(wxCommandEvent& event) {
  auto* box = FindLayoutControl<wxCheckBox>(this, expert_layout::kBroadcast);
  if (!box || !nodeList_) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "OnCheckBroadcast"));
    return;
  }
  nodeList_->EnableAll(!event.IsChecked());
  // SetValue raises no checkbox event, so writing the state back does not call this handler again.
  // For a real click it changes nothing; for a synthetic event it is what moves the box.
  box->SetValue(event.IsChecked());
}

void SensorConfigExpertDialog::OnNodeMenu(wxListEvent&) {
  nodeMenu_->SetTitle("Selected Node Options");
  popup_(*this, *nodeMenu_);
}

void SensorConfigExpertDialog::OnBroadcastMenu(wxListEvent&) {
  // The flag may be set only while the popup runs. A runner that returned before the chosen
  // handler had run would let that handler see the flag cleared and address the selected node
  // instead of all of them.
  broadcastPopup_ = true;
  nodeMenu_->SetTitle("Broadcast options");
  popup_(*this, *nodeMenu_);
  broadcastPopup_ = false;
}

void SensorConfigExpertDialog::OnRadioConfigCapab(wxCommandEvent&) {
  // Switching between settings and capabilities changes what the page shows but not the tree, so
  // the fill-again code is enough.
  SimulateTreeSelect(kExpertFillAgain);
}

void SensorConfigExpertDialog::SetStoreConfigMessage(const wxString& text) {
  ControlLookup look = Lookup();
  auto* message = look.Find<wxStaticText>(expert_layout::kAutostoreMessage);
  if (!look.Complete("SetStoreConfigMessage")) return;
  message->SetLabel(text);
}

void SensorConfigExpertDialog::StoreConfigUpdate(const wxString&, uint32_t, bool) {}

// ---- Tree

std::optional<ExpertTreeLabels> SensorConfigExpertDialog::SelectedLabels() const {
  auto* tree = FindLayoutControl<wxTreeCtrl>(this, expert_layout::kTree);
  if (!tree) return std::nullopt;
  const wxTreeItemId selected = tree->GetSelection();
  if (!selected.IsOk()) return std::nullopt;
  return ExpertItemLabels(*tree, selected);
}

unsigned SensorConfigExpertDialog::GetPageIndex(const wxString& label,
                                                const wxString& group) const {
  uint32_t node = 0;
  // Only the result of GetSelectedNode is used, as the flag for whether a node is selected; the
  // number written to node is ignored.
  return ExpertPageIndex({label, group}, GetSelectedNode(node));
}

bool SensorConfigExpertDialog::SelectInTree(const wxString& label) {
  return SensorConfigDialog::SelectInTree(FindLayoutControl<wxTreeCtrl>(this, expert_layout::kTree),
                                          label);
}

bool SensorConfigExpertDialog::IsConfigSelected(ConfigType type) {
  // Tested separately because SelectedLabels would return nothing here too, and a missing control
  // should be reported, while an empty selection is normal.
  if (!FindLayoutControl<wxTreeCtrl>(this, expert_layout::kTree)) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "IsConfigSelected"));
    return false;
  }
  return ExpertConfigSelected(SelectedLabels(), type);
}

void SensorConfigExpertDialog::ClearSensorTree() {
  SensorConfigDialog::ClearSensorTree(expert_layout::kTree);
}

std::vector<uint32_t> SensorConfigExpertDialog::CustomChannelNumbers(const wxString& port,
                                                                     uint32_t node) {
  std::vector<uint32_t> numbers;
  // Custom channels are stored by device serial number, not by port and node number, so the serial
  // has to be fetched first.
  const uint64_t serial = Frame().GetDeviceInfo(port, node).serialNr;
  for (const auto& [number, channel] : velmora::CustomChannelGet(serial)) numbers.push_back(number);
  return numbers;
}

// Works in three stages: remember the old tree by labels, let PlanExpertTree compute the new
// items, then replace the items in one go. The selection is silent during the replacement, and a
// change of it is announced afterwards by a posted event.
void SensorConfigExpertDialog::AddSensorsToTree(const VelmoraConfig& config, uint32_t node) {
  ControlLookup look = Lookup();
  auto* tree = look.Find<wxTreeCtrl>(expert_layout::kTree);
  if (!look.Complete("AddSensorsToTree")) return;
  // The root is created once and then reused, because clearing removes only the items below it.
  if (!tree->GetRootItem().IsOk()) tree->AddRoot("Root");
  const wxTreeItemId root = tree->GetRootItem();
  // Must be read before ClearSensorTree, which deletes the items that hold the expansion and
  // selection state.
  ExpertTreeMemory memory = ExpertTreeMemoryOf(*tree);
  memory.TakePending(pendingTreeLabel_);
  const wxString port = Frame().GetSelectedPort();
  const ExpertTreePlan plan = PlanExpertTree(config, memory, CustomChannelNumbers(port, node));
  {
    // No intermediate selection of the rebuild reaches OnTreeSelect.
    wxEventBlocker blocker(tree, wxEVT_TREE_SEL_CHANGED);
    ClearSensorTree();
    std::vector<wxTreeItemId> items;
    items.reserve(plan.items.size());
    for (const ExpertTreeItem& item : plan.items) {
      // A plan item names its parent by index into the same plan, so parents have to come before
      // their children. An item with parent 2 is appended under items[2], which must already have
      // been created; kRoot marks a top-level item.
      const wxTreeItemId parent = item.parent == ExpertTreeItem::kRoot ? root : items[item.parent];
      items.push_back(tree->AppendItem(parent, item.label));
    }
    // A second pass, because an item can be expanded only once its children have been appended.
    for (size_t i = 0; i < plan.items.size(); ++i) {
      if (plan.items[i].expanded && tree->ItemHasChildren(items[i])) tree->Expand(items[i]);
    }
    if (plan.selected) tree->SelectItem(items[*plan.selected]);
  }
  // Replaced only when the plan carries a mapping; otherwise the one kept from an earlier rebuild
  // for this port and node remains.
  if (plan.analogInputs) analogInputIndices_[port][node] = *plan.analogInputs;
  // The blocker swallowed the selection event, so the book may still show the page of the old
  // item. The code used here makes OnTreeSelect switch the page without asking for another fill.
  if (plan.selectionChanged) {
    Frame().Post([this] { SimulateTreeSelect(kExpertTreeRebuilt); });
  }
}

// ---- Node list and tree selection

void SensorConfigExpertDialog::ShowNothing(const wxString& port) {
  if (auto* book = FindLayoutControl<wxSimplebook>(this, expert_layout::kSensors))
    book->ChangeSelection(0);
  for (const XrcControl* control : {&expert_layout::kApply, &expert_layout::kRequest}) {
    if (auto* button = FindLayoutControl<wxButton>(this, *control)) button->Disable();
  }
  // Zero stands for no node shown. It makes the next click on the same node count as a change, so
  // the tree is rebuilt and not skipped as already shown.
  Store().ShownNode(port) = 0;
}

// Decides by node and event code whether to rebuild the tree, only refill, or do nothing, then
// dispatches the page of the selected item. A node that is not selected or has no configuration
// yet ends with an empty tree and the blank page.
void SensorConfigExpertDialog::OnNodeListClicked(wxListEvent& event) {
  if (constructing_) return;
  ControlLookup lookup = Lookup();
  auto* tree = lookup.Find<wxTreeCtrl>(expert_layout::kTree);
  auto* analogTitle = lookup.Find<wxStaticText>(expert_layout::kAnalogTitle);
  auto* customTitle = lookup.Find<wxStaticText>(expert_layout::kCustomTitle);
  auto* zuvoTitle = lookup.Find<wxStaticText>(expert_layout::kZuvoTitle);
  auto* zuvoSettings = lookup.Find<wxRadioButton>(expert_layout::kZuvoRadioConfig);
  auto* zuvoBook = lookup.Find<wxSimplebook>(expert_layout::kZuvoBook);
  auto* powerTitle = lookup.Find<wxStaticText>(expert_layout::kPowerTitle);
  auto* powerSettings = lookup.Find<wxRadioButton>(expert_layout::kPowerRadioConfig);
  auto* powerBook = lookup.Find<wxSimplebook>(expert_layout::kPowerBook);
  auto* book = lookup.Find<wxSimplebook>(expert_layout::kSensors);
  // The results of these two lookups are dropped on purpose: they make Complete fail when a button
  // is missing, so the loop near the end can use both without a null check.
  lookup.Find<wxButton>(expert_layout::kApply);
  lookup.Find<wxButton>(expert_layout::kRequest);
  if (!lookup.Complete("OnNodeListClicked")) return;

  const wxString port = Frame().GetSelectedPort();
  uint32_t node = 0;
  if (!GetSelectedNode(node)) {
    VM_LOG(1, (nodeList_->GetItemCount() > 0 ? "no node selected" : "empty list."));
    ClearSensorTree();
    ShowNothing(port);
    return;
  }
  auto& current = Store().Current(port);
  const auto found = current.find(node);
  if (found == current.end()) {
    VM_LOG(0, "SensorConfig: OnNodeListClicked nodeID=" << node << " does not (yet) have config!");
    ClearSensorTree();
    ShowNothing(port);
    return;
  }
  const VelmoraConfig& config = found->second;
  const int code = event.GetInt();
  // A reference into the store, so assigning to it below records the node shown for this port.
  uint32_t& shown = Store().ShownNode(port);
  // With node 7 shown, a plain click on 7 returns at once, a click on 8 rebuilds the tree, and a
  // rebuild code for 7 rebuilds it too. The fill-again code never rebuilds: it only fills, and
  // records the node if none was recorded, as after an item that had no page content.
  if (node != shown || code == kExpertRebuild) {
    if (code != kExpertFillAgain) AddSensorsToTree(config, node);
    shown = node;
  } else if (code != kExpertFillAgain) {
    return;
  }
  // Checked after the rebuild, which may have left the tree without a selected item; the dispatch
  // below needs one.
  if (!tree->GetSelection().IsOk()) {
    ShowNothing(port);
    return;
  }

  // Collects what the dispatch needs from the controls. The analog indices are read after the
  // rebuild, so they match the tree as it is now.
  ExpertPageState state;
  state.zuvoSettings = zuvoSettings->GetValue();
  state.powerSettings = powerSettings->GetValue();
  state.power = GetPowerManagementSelection(tree);
  state.analogInputs = AnalogInputIndices(port, node);
  const auto title = [&](ExpertTitle which, const wxString& text) {
    switch (which) {
      case ExpertTitle::Zuvo: zuvoTitle->SetLabel(text); break;
      case ExpertTitle::Analog: analogTitle->SetLabel(text); break;
      case ExpertTitle::Power: powerTitle->SetLabel(text); break;
      case ExpertTitle::Custom: customTitle->SetLabel(text); break;
    }
  };
  const ExpertDispatch dispatch = DispatchExpertPage(
      config, ExpertItemLabels(*tree, tree->GetSelection()), state, pages_, title);
  // Nothing could be shown for the item, so only the book it belongs to is turned to its blank
  // page: an inner book keeps its outer page and title visible. Clearing the shown node lets a
  // later click on the same node try again.
  if (!dispatch.shown) {
    switch (dispatch.emptyBook) {
      case ExpertEmptyBook::Zuvo: zuvoBook->ChangeSelection(0); break;
      case ExpertEmptyBook::Power: powerBook->ChangeSelection(0); break;
      case ExpertEmptyBook::Sensors: book->ChangeSelection(0); break;
    }
    for (const XrcControl* control : {&expert_layout::kApply, &expert_layout::kRequest}) {
      FindLayoutControl<wxButton>(this, *control)->Disable();
    }
    Store().ShownNode(port) = 0;
  }
  LayoutPage(book->GetCurrentPage());
  Refresh();
}

// Chooses the page for the selected item and leaves its filling to a posted node-list click. The
// posted step runs after the selection event is finished, so a tree rebuild never happens inside
// the tree's own event.
void SensorConfigExpertDialog::OnTreeSelect(wxTreeEvent& event) {
  if (constructing_) return;
  ControlLookup lookup = Lookup();
  auto* tree = lookup.Find<wxTreeCtrl>(expert_layout::kTree);
  auto* book = lookup.Find<wxSimplebook>(expert_layout::kSensors);
  auto* apply = lookup.Find<wxButton>(expert_layout::kApply);
  auto* request = lookup.Find<wxButton>(expert_layout::kRequest);
  if (!lookup.Complete("OnTreeSelect")) return;

  // A user's choice of another item lets a kept page message go.
  if (event.GetOldItem().IsOk()) applyMessage_ = false;
  const wxString port = Frame().GetSelectedPort();
  const wxTreeItemId selected = tree->GetSelection();
  if (selected.IsOk()) {
    const ExpertTreeLabels labels = ExpertItemLabels(*tree, selected);
    book->ChangeSelection(GetPageIndex(labels.label, labels.group));
    // A replay's configuration is shown, never sent.
    const bool live = !port.StartsWith(kExpertReplayPrefix);
    apply->Enable(live);
    request->Enable(live);
    // Disabling the whole book also disables the controls on its pages, which makes a replay's
    // values read-only.
    book->Enable(live);
    OnInfoBarHide(event);
  } else {
    ShowNothing(port);
  }
  // While the dialog is hidden the page is chosen but no fill is posted.
  if (!IsShown()) return;
  Layout();
  // A rebuild code is passed on unchanged, so the node-list handler rebuilds and fills. After a
  // finished rebuild only layout and repaint are left, since the handler that rebuilt the tree
  // also fills the page. A user's selection, like the fill-again code, takes the default branch
  // and refills without touching the tree.
  switch (event.GetInt()) {
    case kExpertRebuild: Frame().Post([this] { SimulateNodeListClick(kExpertRebuild); }); break;
    case kExpertTreeRebuilt:
      LayoutPage(book->GetCurrentPage());
      Refresh();
      break;
    default: Frame().Post([this] { SimulateNodeListClick(kExpertFillAgain); }); break;
  }
}

// ---- Main window's notices

void SensorConfigExpertDialog::SerialUpdate(const wxString& port, bool open, bool refresh,
                                            bool statusChange) {
  SensorConfigDialog::SerialUpdate(port, open, refresh, statusChange);
  const wxString selected = Frame().GetSelectedPort();
  wxString title = kExpertTitle;
  if (!selected.empty()) {
    title += " (" +
             (selected.StartsWith(kExpertReplayPrefix) ? selected.AfterFirst(':') : selected) + ")";
  }
  SetTitle(title);
  if (auto* all = FindLayoutControl<wxButton>(this, expert_layout::kRequestAll)) {
    all->Enable(open && !port.empty() && !port.StartsWith(kExpertReplayPrefix));
  }
}

void SensorConfigExpertDialog::ConfigUpdate(const wxString& port, uint32_t node,
                                            std::shared_ptr<VelmoraConfig> config) {
  // A notice without a configuration is dropped here and never reaches the base class.
  if (!config) return;
  SensorConfigDialog::ConfigUpdate(port, node, std::move(config));
}

void SensorConfigExpertDialog::OnCommandUpdate(const wxString& port, uint32_t node,
                                               std::shared_ptr<velmora::ServiceResponse> response) {
  // The null test has to come first, as the other two conditions read the response.
  if (!response || static_cast<int>(response->GetGroup()) != kExpertVersionGroup ||
      response->GetType() != kExpertVersionType) {
    return;
  }
  uint32_t selected = 0;
  // A reply from another node or port must not refill the page, which shows the selected node
  // only.
  if (!GetSelectedNode(selected) || selected != node || port != Frame().GetSelectedPort()) return;
  const auto labels = SelectedLabels();
  // Other pages are left alone, so a version reply does not overwrite values being edited there.
  // The fill-again code keeps the tree and its selection as they are.
  if (labels && labels->label == "Global") SimulateNodeListClick(kExpertFillAgain);
}
