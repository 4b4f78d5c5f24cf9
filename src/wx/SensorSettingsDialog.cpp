/*
 * Builds the sensor configuration dialog from its XRC layout and drives its node list, sensor
 * tree, page book and requests. A node click reaches OnNodeListClicked, which rebuilds the tree
 * when needed and fills the page from the node's current set in the store. A tree choice reaches
 * OnTreeSelect, which switches the page at once and posts a simulated node click to have it
 * filled. The integer of these events is a refresh code that keeps the two handlers from
 * triggering each other endlessly. Both ignore events while constructing_ is set, which Build
 * clears as its last step.
 */
#include "wx/SensorSettingsDialog.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/collpane.h>
#include <wx/event.h>
#include <wx/infobar.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include "data/VelmoraConfig.h"
#include "data/config/ConfigChannel.h"
#include "wx/ControlLookup.h"
#include "wx/LayoutLookup.h"
#include "wx/ResourceImages.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/VelmoraStudioFrames.h"
#include "wx/controls/wxCheckedListCtrl.h"
#include "wx/novice/NoviceLayout.h"
#include "wx/novice/NoviceTreeRules.h"
#include "wx/sensor/SensorChannelRules.h"
#include "wx/sensor/SensorConfigFrame.h"

using velmora::ConfigType;
using velmora::VelmoraConfig;
namespace novice_layout = sensor_config_novice_layout;

namespace {

// Refresh codes: refill the page without rebuilding the tree (node list),
// switch the page without filling it (tree).
constexpr int kNoviceRefreshFill = 997;
constexpr int kNoviceRefreshSwitch = 998;
constexpr int kNoviceButtonImageSide = 24;
const wxSize kNoviceAnalogImageSize(400, 105);
// While the selected port's name starts with this prefix, OnTreeSelect turns off the node buttons
// and the book, so the pages can be seen but not edited.
const wxString kNoviceReplayPrefix = "log:";

// A string_view need not end in a null character, so its length is passed along with the pointer.
wxString NoviceDialogText(std::string_view text) {
  return wxString::FromUTF8(text.data(), text.size());
}

// GetXRCID gives the same number for the same name and creates one for a name it does not know, so
// binding to a control absent from the layout does no harm: that handler just gets no events.
int NoviceDialogId(std::string_view name) {
  return wxXmlResource::GetXRCID(NoviceDialogText(name));
}

// The highest ancestor of the item below the root; invalid for a child of
// the root.
wxTreeItemId NoviceDialogTopAncestor(const wxTreeCtrl& tree, wxTreeItemId item) {
  // With root > A > B > C, both C and B give A: the walk stores each parent until it meets the
  // root. For A the first parent is already the root, so the loop does not run and the result
  // stays invalid.
  const wxTreeItemId root = tree.GetRootItem();
  wxTreeItemId top;
  for (wxTreeItemId parent = tree.GetItemParent(item); parent.IsOk() && parent != root;
       parent = tree.GetItemParent(parent)) {
    top = parent;
  }
  return top;
}

}  // namespace

SensorConfigNoviceDialog::SensorConfigNoviceDialog(VelmoraStudio* mainWindow)
    : SensorConfigDialog(mainWindow) {
  Build(AsParent(mainWindow));
}

SensorConfigNoviceDialog::SensorConfigNoviceDialog(std::unique_ptr<SensorConfigFrame> frame)
    : SensorConfigDialog(nullptr, std::move(frame)) {
  // The base class has taken over the frame by now; Build needs that, since it reads settings and
  // reports through Frame().
  Build(nullptr);
}

void SensorConfigNoviceDialog::Build(wxWindow* parent) {
  wxXmlResource::Get()->LoadDialog(this, parent, novice_layout::kObject);

  // A missing book is tolerated here and caught below, in one test together with the other
  // required controls.
  auto* book = FindLayoutControl<wxSimplebook>(this, novice_layout::kBook);
  if (book) {
    // The empty page goes in first and so gets index 0; the entries of kPages follow from index 1,
    // the third one at index 3. The page numbers of the tree rules rely on this order.
    book->AddPage(new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxNO_BORDER, novice_layout::kEmptyPageName),
                  wxString(), false);
    for (const XrcControl& page : novice_layout::kPages) {
      wxPanel* panel = wxXmlResource::Get()->LoadPanel(book, NoviceDialogText(page.name));
      // A page missing from the layout stays empty, so the pages after it
      // keep their indexes.
      if (!panel) panel = new wxPanel(book, wxID_ANY);
      book->AddPage(panel, wxString(), false);
    }
  }
  // The layout has a place for the info bar both above and below. The setting picks one as the
  // placeholder to replace, and the other is hidden further down.
  const bool onTop = Frame().GetSettings().infobarOnTop;
  auto* listPlaceholder =
      FindLayoutControl<wxStaticText>(this, novice_layout::kNodeListPlaceholder);
  auto* listPanel = FindLayoutControl<wxPanel>(this, novice_layout::kNodeListPanel);
  auto* barPlaceholder = FindLayoutControl<wxStaticText>(
      this, onTop ? novice_layout::kInfoBarTop : novice_layout::kInfoBarBottom);
  if (!book || !listPlaceholder || !listPanel || !barPlaceholder) {
    // Leaving here keeps constructing_ true and binds no handlers, so a dialog without its basic
    // controls does not react to events that need them.
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "Constructor"));
    return;
  }
  if (auto* unused = FindLayoutControl<wxStaticText>(
          this, onTop ? novice_layout::kInfoBarBottom : novice_layout::kInfoBarTop)) {
    unused->Hide();
  }

  // Command events climb from the controls to their parent windows, so the dialog can bind
  // handlers by control ID without holding pointers to the controls.
  Bind(wxEVT_SHOW, &SensorConfigNoviceDialog::OnShow, this);
  BindControls();
  BindDaqAndBlockPages();
  CreateInfoBar(barPlaceholder);
  // The list has to exist before the next binding, which reads the ID of nodeList_.
  CreateNodeList(listPanel, listPlaceholder);
  // The generic list tells of the focused row before it selects it: the
  // click is handled once the row is the selected one.
  Bind(
      wxEVT_LIST_ITEM_FOCUSED,
      [this](wxListEvent&) { Frame().Post([this] { SimulateNodeListClick(0); }); },
      nodeList_->GetId());
  listPanel->Layout();
  CreateBitmapButtons();
  SetTooltips();
  Refresh(true);
  // Cleared last: filling controls while building can raise change and selection events, and these
  // must not count as the user's edits or clicks.
  constructing_ = false;
}

SensorConfigNoviceDialog::~SensorConfigNoviceDialog() = default;

void SensorConfigNoviceDialog::BindControls() {
  Bind(
      wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& event) { OnTreeSelect(event); },
      NoviceDialogId(novice_layout::kTree.name));
  Bind(wxEVT_BUTTON, &SensorConfigNoviceDialog::OnButtonGet, this,
       NoviceDialogId(novice_layout::kRequest.name));
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent& event) { OnButtonGetAll(event); },
      NoviceDialogId(novice_layout::kRequestAll.name));
  Bind(wxEVT_BUTTON, &SensorConfigNoviceDialog::OnButtonClose, this,
       NoviceDialogId(novice_layout::kClose.name));
  // Applying, restoring and storing.
  Bind(wxEVT_BUTTON, &SensorConfigNoviceDialog::OnButtonApply, this,
       NoviceDialogId(novice_layout::kApply.name));
  Bind(wxEVT_BUTTON, &SensorConfigNoviceDialog::OnButtonRestore, this,
       NoviceDialogId(novice_layout::kRestore.name));
  Bind(wxEVT_BUTTON, &SensorConfigNoviceDialog::OnButtonRestoreAll, this,
       NoviceDialogId(novice_layout::kRestoreAll.name));
  Bind(wxEVT_BUTTON, &SensorConfigNoviceDialog::OnButtonStoreAll, this,
       NoviceDialogId(novice_layout::kStoreAll.name));
  // The "Global" page's rate, node count and trigger source.
  for (const XrcControl* box :
       {&novice_layout::kGlobalSamplingRate, &novice_layout::kGlobalSlots}) {
    // These boxes can be typed into as well as picked from, so both event types lead to the same
    // handler.
    for (const auto* type : {&wxEVT_COMBOBOX, &wxEVT_TEXT})
      Bind(*type, &SensorConfigNoviceDialog::OnChangeSamplingRate, this, NoviceDialogId(box->name));
  }
  Bind(wxEVT_CHOICE, &SensorConfigNoviceDialog::OnSelectTriggerSource, this,
       NoviceDialogId(novice_layout::kGlobalTriggerSource.name));
  for (std::string_view pane : novice_layout::kCollapsiblePanes) {
    Bind(wxEVT_COLLAPSIBLEPANE_CHANGED, &SensorConfigNoviceDialog::OnCollapse, this,
         NoviceDialogId(pane));
  }
  // Binds one event type for a whole list of control names. The lists differ by control kind
  // because each kind reports a change with its own event.
  const auto changes = [this](const wxEventTypeTag<wxCommandEvent>& type, const auto& names) {
    for (std::string_view name : names)
      Bind(type, &SensorConfigNoviceDialog::OnSettingChanged, this, NoviceDialogId(name));
  };
  changes(wxEVT_CHECKBOX, novice_layout::kChangedByCheckBox);
  changes(wxEVT_CHOICE, novice_layout::kChangedByChoice);
  changes(wxEVT_COMBOBOX, novice_layout::kChangedByComboBox);
  // The same names as in the line before: this one catches typed text, the other a picked row.
  changes(wxEVT_TEXT, novice_layout::kChangedByComboBox);
  changes(wxEVT_TEXT, novice_layout::kChangedByText);
  BindAnalogControls();
  BindScaleOffsetBoxes();
}

void SensorConfigNoviceDialog::CreateBitmapButtons() {
  ControlLookup look = Lookup();
  auto* image = look.Find<wxStaticBitmap>(novice_layout::kAnalogImage);
  auto* request = look.Find<wxBitmapButton>(novice_layout::kRequest);
  auto* restore = look.Find<wxBitmapButton>(novice_layout::kRestore);
  auto* requestAll = look.Find<wxButton>(novice_layout::kRequestAll);
  auto* restoreAll = look.Find<wxBitmapButton>(novice_layout::kRestoreAll);
  auto* storeAll = look.Find<wxBitmapButton>(novice_layout::kStoreAll);
  // The test comes before the first picture is set, so one missing control leaves the image and
  // the buttons as the layout made them.
  if (!look.Complete("CreateBitmapButtons")) return;
  image->SetBitmap(ResourceImages::GetBitmapBundle("analog", kNoviceAnalogImageSize, false));
  // The array holds wxButton pointers because the request-all button is looked up as a plain
  // button, while the others are bitmap buttons, a class derived from it.
  const std::pair<wxButton*, const char*> buttons[] = {{request, "view-refresh"},
                                                       {restore, "edit-undo-7-red"},
                                                       {requestAll, "view-refresh"},
                                                       {restoreAll, "edit-undo-7-red"},
                                                       {storeAll, "document-save-5"}};
  const wxSize side(kNoviceButtonImageSide, kNoviceButtonImageSide);
  for (const auto& [button, name] : buttons) {
    button->SetBitmap(wxBitmapBundle(), wxLEFT);
    button->SetBitmap(ResourceImages::GetBitmapBundle(name, side, false), wxLEFT);
    button->SetBitmapDisabled(ResourceImages::GetBitmapBundle(name, side, true));
  }
}

// ---- Show, change, collapse, close

void SensorConfigNoviceDialog::OnShow(wxShowEvent& event) {
  event.Skip();
  // Fitting is for the first show alone; a later show keeps the size the window had when it was
  // hidden.
  if (!event.IsShown() || !firstShow_) return;
  firstShow_ = false;
  // Posted so that the size is computed after the show event has been handled.
  Frame().Post([this] { Fit(); });
}

void SensorConfigNoviceDialog::OnSettingChanged(wxCommandEvent&) {
  // Values set while the dialog is being built are not edits. Later fills keep quiet by blocking
  // the dialog's events, as UseChannels does.
  if (constructing_) return;
  UpdateModifiedConfig(false);
}

void SensorConfigNoviceDialog::OnCollapse(wxCollapsiblePaneEvent&) {
  ControlLookup look = Lookup();
  auto* book = look.Find<wxSimplebook>(novice_layout::kBook);
  if (!look.Complete("OnCollapse")) return;
  // Opening or closing a pane changes its height, so the controls around it have to be placed
  // again; a page not on show is left alone.
  if (wxWindow* page = book->GetCurrentPage()) page->Layout();
}

void SensorConfigNoviceDialog::OnInfoBarDontShowAgain(wxCommandEvent& event) {
  Frame().GetSettings().showSaveSettingsInfoMessage = false;
  // The event takes on the hide button's ID, so OnInfoBarHide handles it as a press of that
  // button.
  event.SetId(kHideButtonId);
  OnInfoBarHide(event);
}

void SensorConfigNoviceDialog::OnButtonClose(wxCommandEvent&) {
  // Edits are written straight into the nodes' current sets, so discarding them means putting the
  // received state back, not just dropping the marks.
  for (const auto& [port, nodes] : modifiedTypes_) {
    auto& current = Store().Current(port);
    auto& received = Store().Received(port);
    for (const auto& [node, types] : nodes) {
      // An entry can remain with no types in it; such a node has nothing to discard and keeps its
      // current set.
      if (types.empty()) continue;
      // A copy of a set is a second handle on the same records: the edits
      // to come must not reach the received set.
      const auto known = received.find(node);
      // A node that was edited but has no received set falls back to an empty one.
      current[node] = known == received.end() ? VelmoraConfig() : known->second.GetDeepCopy();
    }
  }
  // The marks go only after the loop, which walks modifiedTypes_ to find the nodes to reset.
  modifiedLabels_.clear();
  modifiedTypes_.clear();
  CloseDialog();
}

void SensorConfigNoviceDialog::SetStoreConfigMessage(const wxString& text) {
  ControlLookup look = Lookup();
  auto* message = look.Find<wxStaticText>(novice_layout::kAutostoreMessage);
  if (!look.Complete("SetStoreConfigMessage")) return;
  message->SetLabel(text);
}

// ---- Node and tree selection

void SensorConfigNoviceDialog::EnableNodeButtons(bool enable) {
  // Looked up as wxButton, which also fits the bitmap buttons among them. A missing button is
  // skipped without a report, so the others still change.
  for (const XrcControl* control :
       {&novice_layout::kApply, &novice_layout::kRequest, &novice_layout::kRestore}) {
    if (auto* button = FindLayoutControl<wxButton>(this, *control)) button->Enable(enable);
  }
}

void SensorConfigNoviceDialog::ShowNoPage() {
  if (auto* book = FindLayoutControl<wxSimplebook>(this, novice_layout::kBook))
    book->SetSelection(novice_tree::kEmptyPage);
  EnableNodeButtons(false);
  if (auto* title = FindLayoutControl<wxStaticText>(this, novice_layout::kTitle)) title->Hide();
  // Forgetting the shown node matters for the next click: OnNodeListClicked ignores a plain click
  // on the node already shown, and would otherwise never bring the page back for it.
  Store().ShownNode(Frame().GetSelectedPort()) = 0;
}

int SensorConfigNoviceDialog::PageIndexForLabel(const wxString& label) const {
  // Receives the node number, which is not needed here; only whether a node is selected counts.
  uint32_t node = 0;
  return novice_tree::PageIndexForLabel(label, GetSelectedNode(node));
}

bool SensorConfigNoviceDialog::FillPage(const wxString& label, const VelmoraConfig& config) {
  // The label and the set decide together which page function runs; the argument carries the
  // channel, sensor ID or instance that function expects.
  const NovicePageCall call = novice_tree::PageCall(label, config);
  switch (call.fill) {
    case NovicePageFill::Channels: return UseChannels(config);
    case NovicePageFill::Global: return UseGlobalConfig(config);
    case NovicePageFill::AnalogInput: {
      // The page has two independent blocks. Both calls are made before the results are combined,
      // because writing them directly into the || would skip the ADC block whenever the board
      // block succeeds. One filled block is enough to show the page.
      const bool board = UseKrynBoardConfig(config, call.argument);
      const bool adc = UseADC2Config(config, call.argument);
      return board || adc;
    }
    case NovicePageFill::IEPE: return UseKrynBoardConfig(config, call.argument);
    case NovicePageFill::TripleAxis:
      return UseTripleAxisConfig(config, static_cast<uint32_t>(call.argument));
    case NovicePageFill::SingleAxis:
      return UseSingleAxisConfig(config, static_cast<uint32_t>(call.argument));
    case NovicePageFill::AccelLegacy: return UseAccelConfig(config);
    case NovicePageFill::CompassLegacy: return UseCompassConfig(config);
    case NovicePageFill::GyroLegacy: return UseGyroConfig(config);
    case NovicePageFill::ZuvoChannel:
      // The result is dropped on purpose of the return value: a set whose power settings cannot be
      // shown still gets its channel page, as the next call alone decides.
      UsePowerManagementSettings(config);
      return UseZuvoDAQSettings(config, static_cast<uint32_t>(call.argument));
    case NovicePageFill::PowerManagement: return UsePowerManagementSettings(config);
    case NovicePageFill::IMA: return UseIMAConfig(config);
    case NovicePageFill::RTC: return UseRTCConfig(config);
    case NovicePageFill::GNSS: return UseGPSConfig(config);
    case NovicePageFill::Status: return UseStatusConfig(config);
    // The other pages are filled once their controls exist.
    default: return false;
  }
}

void SensorConfigNoviceDialog::OnNodeListClicked(wxListEvent& event) {
  if (constructing_) return;
  ControlLookup look = Lookup();
  auto* tree = look.Find<wxTreeCtrl>(novice_layout::kTree);
  auto* title = look.Find<wxStaticText>(novice_layout::kTitle);
  auto* book = look.Find<wxSimplebook>(novice_layout::kBook);
  // Only checked: the handler stops without them as well.
  look.Find<wxButton>(novice_layout::kApply);
  look.Find<wxBitmapButton>(novice_layout::kRequest);
  look.Find<wxBitmapButton>(novice_layout::kRestore);
  if (!look.Complete("OnNodeListClicked")) return;
  const int code = event.GetInt();
  const wxString port = Frame().GetSelectedPort();
  uint32_t node = 0;
  auto& current = Store().Current(port);
  // GetSelectedNode has to run first, since it sets the number that find then looks for. No
  // selected node and a node without a current set end in the same branch.
  const auto known = GetSelectedNode(node) ? current.find(node) : current.end();
  if (known == current.end()) {
    ClearSensorTree();
    ShowNoPage();
    return;
  }
  const VelmoraConfig& config = known->second;
  // A reference into the store, so the assignment below is remembered for this port between
  // clicks.
  uint32_t& shown = Store().ShownNode(port);
  // With node 5 shown, a click on 5 with code 0 returns, 999 rebuilds the tree, and 997 goes
  // straight on to filling the page. A click on node 7 with code 0 rebuilds; with 997 it only
  // records 7 as shown.
  if (node != shown || code == kRefreshRebuild) {
    if (code != kNoviceRefreshFill) AddSensorsToTree(config, node);
    shown = node;
  } else if (code != kNoviceRefreshFill) {
    return;
  }
  // Read after the possible rebuild, which deletes the old items and may select a different one.
  const wxTreeItemId selected = tree->GetSelection();
  if (!selected.IsOk()) {
    ShowNoPage();
    return;
  }
  const wxString label = tree->GetItemText(selected);
  const int page = PageIndexForLabel(label);
  if (book->GetSelection() != page) book->SetSelection(static_cast<size_t>(page));
  const bool filled = FillPage(label, config);
  // The channel page only shows.
  if (filled && novice_tree::PageCall(label, config).fill == NovicePageFill::Channels)
    EnableNodeButtons(false);
  if (filled) {
    title->Show();
  } else {
    // A failed fill also resets the shown node, so clicking the same node again tries anew.
    ShowNoPage();
  }
  title->SetLabel(novice_tree::Title(label));
  // Asks the book again instead of using the page index from above, because ShowNoPage may have
  // switched to the empty page.
  if (wxWindow* shownPage = book->GetCurrentPage()) shownPage->Layout();
  Refresh(true);
}

void SensorConfigNoviceDialog::OnTreeSelect(wxTreeEvent& event) {
  if (constructing_) return;
  ControlLookup look = Lookup();
  auto* tree = look.Find<wxTreeCtrl>(novice_layout::kTree);
  auto* book = look.Find<wxSimplebook>(novice_layout::kBook);
  // Only checked: the handler stops without them as well.
  look.Find<wxStaticText>(novice_layout::kTitle);
  look.Find<wxButton>(novice_layout::kApply);
  look.Find<wxBitmapButton>(novice_layout::kRequest);
  look.Find<wxBitmapButton>(novice_layout::kRestore);
  if (!look.Complete("OnTreeSelect")) return;
  // An event without a valid item does not touch the flag.
  if (event.GetItem().IsOk()) keepMessage_ = false;
  const wxTreeItemId selected = tree->GetSelection();
  if (selected.IsOk()) {
    // The page is switched right away, while its values follow with the posted node click.
    const int page = PageIndexForLabel(tree->GetItemText(selected));
    if (book->GetSelection() != page) book->SetSelection(static_cast<size_t>(page));
    const bool live = !Frame().GetSelectedPort().StartsWith(kNoviceReplayPrefix);
    EnableNodeButtons(live);
    book->Enable(live);
    OnInfoBarHide(event);
  } else {
    ShowNoPage();
  }
  // A hidden dialog gets its page and buttons set but no fill.
  if (!IsShown()) return;
  Layout();
  const int code = event.GetInt();
  if (code == kRefreshRebuild) {
    // The rebuild replaces the tree's items, so it is posted to run after the tree has finished
    // its own selection event.
    Frame().Post([this] { SimulateNodeListClick(kRefreshRebuild); });
  } else if (code == kNoviceRefreshSwitch) {
    // This code follows a rebuild by AddSensorsToTree, whose caller OnNodeListClicked fills the
    // page itself; posting another fill would be repeated work.
    if (wxWindow* page = book->GetCurrentPage()) page->Layout();
    Refresh(true);
  } else {
    // The fill code is needed because a plain click on the node already shown is ignored.
    Frame().Post([this] { SimulateNodeListClick(kNoviceRefreshFill); });
  }
}

void SensorConfigNoviceDialog::ClearSensorTree() {
  SensorConfigDialog::ClearSensorTree(novice_layout::kTree);
}

void SensorConfigNoviceDialog::AddSensorsToTree(const VelmoraConfig& config, uint32_t node) {
  ControlLookup look = Lookup();
  auto* tree = look.Find<wxTreeCtrl>(novice_layout::kTree);
  if (!look.Complete("AddSensorsToTree")) return;
  // The index operators create an empty set for a node without marks, in which case no label
  // counts as modified.
  const std::set<wxString>& modified = modifiedLabels_[Frame().GetSelectedPort()][node];
  if (!tree->GetRootItem().IsOk()) tree->AddRoot(novice_tree::kRootLabel);
  const wxTreeItemId root = tree->GetRootItem();

  // The old tree's state is kept by label, because clearing the tree makes the item IDs invalid.
  // It must be gathered before ClearSensorTree.
  NoviceTreeMemory memory;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = tree->GetFirstChild(root, cookie); child.IsOk();
       child = tree->GetNextChild(root, cookie)) {
    if (tree->ItemHasChildren(child))
      memory.expanded[tree->GetItemText(child)] = tree->IsExpanded(child);
  }
  const wxTreeItemId selectedBefore = tree->GetSelection();
  if (selectedBefore.IsOk() && selectedBefore != root) {
    memory.selected = tree->GetItemText(selectedBefore);
    // For an item directly below the root there is no such ancestor, and selectedTop stays empty.
    const wxTreeItemId top = NoviceDialogTopAncestor(*tree, selectedBefore);
    if (top.IsOk()) memory.selectedTop = tree->GetItemText(top);
  }

  wxString selectedLabel;
  {
    // The rebuild's own selection changes are not the user's.
    wxEventBlocker blocker(this, wxEVT_TREE_SEL_CHANGED);
    ClearSensorTree();
    const std::vector<NoviceTreeItem> items = novice_tree::Build(config, modified);
    const NoviceTreePlacement placement = novice_tree::Place(items, memory);
    // Both vectors run parallel to items, so positions from the placement can be turned into tree
    // IDs: a selection of {2} means top[2], and {2, 1} means children[2][1].
    std::vector<wxTreeItemId> top;
    std::vector<std::vector<wxTreeItemId>> children;
    for (const NoviceTreeItem& item : items) {
      const wxTreeItemId id = tree->AppendItem(root, item.label);
      if (item.bold) tree->SetItemBold(id, true);
      top.push_back(id);
      children.emplace_back();
      for (const NoviceTreeItem& child : item.children) {
        const wxTreeItemId childId = tree->AppendItem(id, child.label);
        if (child.bold) tree->SetItemBold(childId, true);
        children.back().push_back(childId);
      }
      // Expanding waits until the children are appended, since an item without children has
      // nothing to expand.
      if (!item.children.empty() && placement.expanded.count(item.label)) {
        tree->ExpandAllChildren(id);
      }
    }
    if (!placement.selection.empty()) {
      const size_t first = placement.selection[0];
      const wxTreeItemId chosen =
          placement.selection.size() > 1 ? children[first][placement.selection[1]] : top[first];
      tree->SelectItem(chosen);
      selectedLabel = tree->GetItemText(chosen);
    }
  }
  // The selection events were blocked, so a selection that ended on another label has to be
  // announced by hand. If the old label was found again, or nothing was selected before and after,
  // no event is posted. Posting also puts it after the blocker's end.
  if (!tree->GetRootItem().IsOk() || selectedLabel != memory.selected)
    Frame().Post([this] { SimulateTreeSelect(kNoviceRefreshSwitch); });
}

bool SensorConfigNoviceDialog::IsConfigSelected(ConfigType type) {
  ControlLookup look = Lookup();
  auto* tree = look.Find<wxTreeCtrl>(novice_layout::kTree);
  if (!look.Complete("IsConfigSelected")) return false;
  const wxTreeItemId selected = tree->GetSelection();
  return selected.IsOk() && novice_tree::Matches(tree->GetItemText(selected), type);
}

bool SensorConfigNoviceDialog::SelectInTree(const wxString& label) {
  return SensorConfigDialog::SelectInTree(FindLayoutControl<wxTreeCtrl>(this, novice_layout::kTree),
                                          label);
}

// ---- Requests

void SensorConfigNoviceDialog::OnButtonGet(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* tree = look.Find<wxTreeCtrl>(novice_layout::kTree);
  if (!look.Complete("OnButtonGet")) return;
  const wxTreeItemId selected = tree->GetSelection();
  if (!selected.IsOk()) return;
  VelmoraConfig request;
  request.SetIsRequest(true);
  // One tree item can stand for several records; they travel together in a single request.
  for (const auto& [type, sensor] : novice_tree::Requests(tree->GetItemText(selected)))
    request.AddConfig(type, sensor, velmora::AxisConfigDescriptorType::Configuration);
  uint32_t node = 0;
  // Without a selected node the prepared request is dropped.
  if (GetSelectedNode(node)) SendConfig(Frame().GetSelectedPort(), request, node);
}

void SensorConfigNoviceDialog::OnButtonGetAll(wxCommandEvent& event) {
  const wxString port = Frame().GetSelectedPort();
  // The port's state is asked for only when a port is selected, as the empty name is tested first.
  if (port.empty() || Frame().GetPortState(port) != SensorConfigFrame::kPortStarted) return;
  VelmoraConfig request;
  for (uint32_t type = 0; type < velmora::kConfigTypeCount; ++type) {
    request.AddConfig(static_cast<ConfigType>(type), -1,
                      velmora::AxisConfigDescriptorType::Configuration);
  }
  request.SetIsRequest(true);
  // A value of 12 asks node 12, while 0 or a negative value asks all nodes. An ordinary button
  // press carries 0 and so addresses all of them.
  const uint32_t node =
      event.GetInt() > 0 ? static_cast<uint32_t>(event.GetInt()) : SensorConfigStore::kAllNodes;
  SendConfig(port, request, node);
}

// ---- Channel page

bool SensorConfigNoviceDialog::UseChannels(const VelmoraConfig& config) {
  ControlLookup look = Lookup();
  auto* channel = look.Find<wxStaticText>(novice_layout::kChannelsChannel);
  auto* sensor = look.Find<wxStaticText>(novice_layout::kChannelsSensor);
  auto* wordSize = look.Find<wxStaticText>(novice_layout::kChannelsWordSize);
  auto* values = look.Find<wxStaticText>(novice_layout::kChannelsValues);
  auto* factors = look.Find<wxStaticText>(novice_layout::kChannelsConv);
  // Tested before the labels are cleared, so a missing column leaves the old text in place.
  if (!look.Complete("UseChannels")) return false;
  wxEventBlocker blocker(this);
  for (wxStaticText* column : {channel, sensor, wordSize, values, factors})
    column->SetLabel(wxString());
  velmora::ChannelMap channels = config.GetChannelMap();
  uint32_t node = 0;
  // Custom channels go in second and replace a channel of the same number from the set: if both
  // define channel 80, the page shows the custom layout. Without a selected node the set's own
  // channels are shown alone.
  if (GetSelectedNode(node)) {
    for (const auto& [number, layout] : GetCustomChannels(node))
      channels.insert_or_assign(number, layout);
  }
  const ChannelPageColumns columns = ChannelPageText(config, channels);
  channel->SetLabel(columns.channel);
  sensor->SetLabel(columns.sensor);
  wordSize->SetLabel(columns.wordSize);
  values->SetLabel(columns.values);
  factors->SetLabel(columns.factors);
  return true;
}

// The leading :: selects the free function; without it the call would find this method itself and
// recurse without end.
std::string SensorConfigNoviceDialog::NumberToText(double value) { return ::NumberToText(value); }
