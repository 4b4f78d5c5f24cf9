/*
 * Shows a legend list with one row per node, backed by records that hold the node's latest values
 * and icons. A row carries its record's index as item data, so the link survives sorting, while
 * row numbers do not and are searched anew. The setters store the value first, then touch the cell
 * if the column is shown and the row exists, and sort again when the sort column is concerned.
 * InitColumns creates the columns that cells are written to, so it comes before the first row.
 * Column choice and sort order go back into the settings as they change.
 */
#include "wx/controls/LegendListCtrl.h"

#include <wx/dcmemory.h>

#include <cmath>
#include <ctime>
#include <utility>

#include "wx/DipScaling.h"
#include "wx/NodeInfo.h"
#include "wx/ResourceImages.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/controls/wxCheckedListCtrl.h"

using namespace legend_rules;

namespace {

// What a sort hands to the comparison: the records the rows' item data index
// and the sort column and direction.
struct LegendSortContext {
  const LegendRecords* records;
  LegendSortData sort;
};

// The two items are record indices, not row numbers. The context is a pointer to a
// LegendSortContext that has to stay alive for the whole sort.
int wxCALLBACK CompareLegendRows(wxIntPtr first, wxIntPtr second, wxIntPtr context) {
  const auto* sorting = reinterpret_cast<const LegendSortContext*>(context);
  if (!sorting) return 0;
  return CompareItems(sorting->records->At(static_cast<size_t>(first)),
                      sorting->records->At(static_cast<size_t>(second)), &sorting->sort);
}

// Bit i stands for column i: with columns 0 and 2 shown the mask is 1 + 4 = 5. This is the same
// layout as legendShowCol in the settings.
int ShownMask(const std::array<bool, kColumnCount>& shown) {
  int mask = 0;
  for (size_t i = 0; i < shown.size(); ++i)
    if (shown[i]) mask |= 1 << i;
  return mask;
}

// Whether a stored value stays: a value not yet known is NaN.
bool SameValue(double kept, double value) {
  // NaN compares unequal even to itself, so without the second test a value that stays unknown
  // would count as a change at every update.
  return kept == value || (std::isnan(kept) && std::isnan(value));
}

}  // namespace

LegendListCtrl::LegendListCtrl(VelmoraStudioConfig& settings, wxWindow* parent)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL,
                 wxDefaultValidator, "listCtrl"),
      settings_(settings),
      now_([] { return static_cast<int64_t>(std::time(nullptr)); }),
      menu_(std::make_shared<wxMenu>()) {
  Bind(wxEVT_LIST_ITEM_ACTIVATED, &LegendListCtrl::OnItemActivated, this, GetId());
  Bind(wxEVT_LIST_COL_CLICK, &LegendListCtrl::OnColumnClick, this, GetId());
  Bind(wxEVT_LIST_COL_RIGHT_CLICK, &LegendListCtrl::OnColumnRightClick, this, GetId());
  Bind(wxEVT_DPI_CHANGED, &LegendListCtrl::OnDPIChanged, this);
  sortData_ = {settings_.legendSortCol, settings_.legendSortASC};
  for (int i = 0; i < kColumnCount; ++i) {
    settings_.legendShowCol |= 1;  // the node column is always shown
    shown_[static_cast<size_t>(i)] = (settings_.legendShowCol & (1 << i)) != 0;
    wxMenuItem* item = menu_->AppendCheckItem(wxID_ANY, Column(i).heading, "");
    item->Check(shown_[static_cast<size_t>(i)]);
    // The node item is greyed out, so the column that identifies the rows cannot be unticked;
    // PickColumnMenuItem honours the same state.
    item->Enable(i != kColumnNodeID);
    menuIds_[static_cast<size_t>(i)] = item->GetId();
    menu_->Bind(wxEVT_MENU, &LegendListCtrl::OnColumnMenu, this, item->GetId());
  }
  // An empty list to start with, so that records can arrive and get image slots before LoadImages
  // builds the scaled one.
  images_ = std::make_unique<wxImageList>(16, 16, true, 0);
}

// SetImageList leaves ownership with this class, and images_ is destroyed before the base control
// is. Detaching it here keeps the control from holding a dangling pointer.
LegendListCtrl::~LegendListCtrl() { SetImageList(nullptr, wxIMAGE_LIST_SMALL); }

// Column numbers are fixed, but positions in the control shift as columns are hidden. Every call
// to the control that takes a column needs the position.
int LegendListCtrl::GetColumnPosition(int column) const {
  return ColumnPosition(ShownMask(shown_), column);
}

void LegendListCtrl::InitColumns() {
  const int character = GetCharWidth();
  for (int i = 0; i < kColumnCount; ++i) {
    if (!shown_[static_cast<size_t>(i)]) continue;
    const ColumnSpec& spec = Column(i);
    InsertColumn(GetColumnPosition(i), spec.heading,
                 spec.centred ? wxLIST_FORMAT_CENTRE : wxLIST_FORMAT_LEFT,
                 character * spec.widthInCharacters);
  }
  SetToolTip("Double-click for Detailed Information.");
  LoadImages();
  ShowArrow();
}

wxSize LegendListCtrl::ImageSize() const { return images_ ? images_->GetSize() : wxSize(16, 16); }

// Gives each record its own swatch slot behind the fixed icons: with 3 records the list grows to
// kFirstSwatchImage + 3 images. It must run after a record is added, because Replace needs an
// existing slot. The list does not shrink; slots left over after Reset are used again.
void LegendListCtrl::EnsureImageSlots() {
  const wxSize size = ImageSize();
  while (static_cast<size_t>(images_->GetImageCount()) < records_.Size() + kFirstSwatchImage)
    images_->Add(ResourceImages::CreateTransparentBitmap(size));
}

// Builds a new image list at the window's present scale: blank slots first, then the fixed icons,
// then the nodes' swatches redrawn through UpdateNodeItem.
void LegendListCtrl::LoadImages() {
  const int side = settings_.legendBitmapSize;
  const wxSize size = ScaleSizeFromDIP(this, wxSize(side, side));
  auto images = std::make_unique<wxImageList>(size.x, size.y, true, kFirstSwatchImage);
  for (size_t i = 0; i < records_.Size() + kFirstSwatchImage; ++i)
    images->Add(ResourceImages::CreateTransparentBitmap(size));
  // Starts at 1, so image 0 stays transparent and serves as the empty icon.
  for (int i = 1; i < kFirstSwatchImage; ++i)
    ResourceImages::ReplaceImageListBitmap(images.get(), IconNames()[static_cast<size_t>(i)], size,
                                           i, false);
  // The control gets the new list before the assignment below destroys the old one, so it does not
  // point to a deleted list in between.
  SetImageList(images.get(), wxIMAGE_LIST_SMALL);
  images_ = std::move(images);
  for (size_t k = 0; k < records_.Size(); ++k) {
    const double node = records_[k].values[kColumnNodeID];
    if (node != 0) UpdateNodeItem(static_cast<uint32_t>(node), true);
  }
  Refresh();
}

// The rows go first, because their item data index the records.
void LegendListCtrl::Reset() {
  DeleteAllItems();
  records_.Reset();
}

LegendItemData& LegendListCtrl::Record(uint32_t node) {
  const size_t index = records_.Obtain(node);
  EnsureImageSlots();
  return records_[index];
}

// Searches by way of the records, since sorting moves rows. Returns -1 for a node without a row; a
// result is good only until the next sort, insertion or deletion.
long LegendListCtrl::FindNodeItem(uint32_t node) const {
  const long rows = GetItemCount();
  for (long row = 0; row < rows; ++row) {
    const LegendItemData* record = GetRowRecord(row);
    if (record && static_cast<int64_t>(record->values[kColumnNodeID]) == node) return row;
  }
  return -1;
}

const LegendItemData* LegendListCtrl::GetRowRecord(long row) const {
  if (row < 0 || row >= GetItemCount()) return nullptr;
  return records_.At(static_cast<size_t>(GetItemData(row)));
}

std::optional<velmora::DeviceInfo> LegendListCtrl::DeviceOf(uint32_t node) const {
  if (!source_.deviceInfo) return std::nullopt;
  return source_.deviceInfo(node);
}

wxBitmap LegendListCtrl::CreateNodeBitmap(uint32_t node) const {
  const wxSize size = ImageSize();
  const wxColour background =
      settings_.plotBackgroundWhite ? wxColour(255, 255, 255) : wxColour(0, 0, 0);
  const wxColour colour = source_.nodeColour ? source_.nodeColour(node) : *wxBLACK;
  wxBitmap bitmap(size);
  {
    // The inner block ends the device context, and so releases the bitmap, before the mask is made
    // from it.
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(background));
    dc.Clear();
    dc.SetPen(wxPen(colour, 3, wxPENSTYLE_SOLID));
    dc.DrawLine(0, size.y / 2, size.x - size.x / 5, size.y / 2);
  }
  bitmap.SetMask(new wxMask(bitmap, background));
  return bitmap;
}

wxString LegendListCtrl::NodeText(const LegendItemData& record) const {
  const auto node = static_cast<uint32_t>(record.values[kColumnNodeID]);
  const wxString name = source_.nodeName ? source_.nodeName(node) : wxString();
  wxString description;
  // Only a node the settings can know: a record without identity would add
  // an empty entry to them.
  if (record.nodeID != 0 || record.serialNumber != 0)
    description = settings_.GetNodeInfo(static_cast<uint32_t>(record.nodeID), record.serialNumber)
                      .description;
  return legend_rules::CellText(kColumnNodeID, record, name, description);
}

// The node column needs the name and description from outside the record; the other texts come
// from the record alone.
wxString LegendListCtrl::CellText(int column, const LegendItemData& record) const {
  return column == kColumnNodeID ? NodeText(record) : legend_rules::CellText(column, record);
}

void LegendListCtrl::SetCellIcon(long row, int column, int icon) {
  SetItemColumnImage(row, GetColumnPosition(column), icon);
}

bool LegendListCtrl::SetCellText(long row, int column, const wxString& text) {
  // Every cell write repaints the list, and a repaint walks the whole main
  // window: values arrive each second and mostly stay the same
  // (scripts/measure-cpu.sh --perf).
  const int position = GetColumnPosition(column);
  if (GetItemText(row, position) == text) return false;
  SetItem(row, position, text);
  return true;
}

// Adds the node's row or brings it up to date. It acts only when the record's completeness equals
// refresh: with true it redraws complete records, with false it handles those not yet complete.
void LegendListCtrl::UpdateNodeItem(uint32_t node, bool refresh) {
  if (records_.IsComplete(node) != refresh) return;
  const size_t index = records_.Obtain(node);
  EnsureImageSlots();
  LegendItemData& record = records_[index];
  long row = FindNodeItem(node);
  if (row < 0) row = InsertItem(GetItemCount(), "");
  if (row < 0) return;
  // The swatch follows the record index, not the row, so sorting leaves it valid: record 2 uses
  // image kFirstSwatchImage + 2.
  const int swatch = kFirstSwatchImage + static_cast<int>(index);
  images_->Replace(swatch, CreateNodeBitmap(node));
  record.images[kColumnNodeID] = swatch;
  // Without device information the identity stored earlier stays in the record. It is filled in
  // before NodeText, which looks up the description by it.
  if (const auto info = DeviceOf(node); info && info->GetNodeID() != 0) {
    record.nodeID = static_cast<int32_t>(info->GetNodeID());
    record.serialNumber = info->serialNr;
  }
  SetItem(row, 0, NodeText(record));
  // A new row has to get its record index before the sort below, which compares rows by this
  // number.
  SetItemPtrData(row, index);
  for (int column = 0; column < kColumnCount; ++column)
    if (shown_[static_cast<size_t>(column)] && column != kColumnLoss)
      SetCellIcon(row, column, record.images[static_cast<size_t>(column)]);
  SortRows();
}

// Without a value the stored one stays and still decides the sort order, while the cell reads
// "---" for a radio link and is empty otherwise. Text is written only from user mode 2 up; the
// icon is kept current in every mode.
void LegendListCtrl::SetConnection(uint32_t node, bool hasValue, double value, bool timedOut) {
  LegendItemData& record = Record(node);
  if (hasValue) record.values[kColumnConnection] = value;
  const long row = FindNodeItem(node);
  if (!shown_[kColumnConnection] || row < 0) return;
  const int old = record.images[kColumnConnection];
  const auto info = DeviceOf(node);
  const velmora::DeviceInfo* device = info ? &*info : nullptr;
  const int logType = source_.logFileType ? source_.logFileType() : 0;
  const int icon = ConnectionIcon(device, logType, hasValue, value, timedOut, old);
  if (source_.userMode && source_.userMode() >= 2) {
    const wxString text = hasValue              ? CellText(kColumnConnection, record)
                          : IsRadioLink(device) ? wxString("---")
                                                : wxString();
    SetCellText(row, kColumnConnection, text);
  }
  if (icon != old) {
    record.images[kColumnConnection] = icon;
    SetCellIcon(row, kColumnConnection, icon);
  }
  if (sortData_.column == kColumnConnection) SortRows();
  // Connection updates also serve as the clock that expires an old GNSS state. SetGNSS finds the
  // row itself, as the sort above may have moved it.
  if (GnssExpired(record.gnssUpdateTime, now_())) SetGNSS(node, -1);
}

void LegendListCtrl::SetBattery(uint32_t node, double level, bool charging) {
  LegendItemData& record = Record(node);
  // Compared before the assignment overwrites the old value. A change of charging alone alters the
  // icon but not the order, so it needs no sort.
  const bool moved = !SameValue(record.values[kColumnBattery], level);
  record.values[kColumnBattery] = level;
  const long row = FindNodeItem(node);
  if (!shown_[kColumnBattery] || row < 0) return;
  SetCellText(row, kColumnBattery, CellText(kColumnBattery, record));
  const int icon = BatteryIcon(level, charging);
  if (icon != record.images[kColumnBattery]) {
    record.images[kColumnBattery] = icon;
    SetCellIcon(row, kColumnBattery, icon);
  }
  if (moved && sortData_.column == kColumnBattery) SortRows();
}

// This column carries text and no icon, which is why the icon loops leave it out.
void LegendListCtrl::SetLoss(uint32_t node, double percent) {
  LegendItemData& record = Record(node);
  const bool moved = !SameValue(record.values[kColumnLoss], percent);
  record.values[kColumnLoss] = percent;
  const long row = FindNodeItem(node);
  if (!shown_[kColumnLoss] || row < 0) return;
  SetCellText(row, kColumnLoss, CellText(kColumnLoss, record));
  if (moved && sortData_.column == kColumnLoss) SortRows();
}

void LegendListCtrl::SetFlash(uint32_t node, uint8_t on) {
  LegendItemData& record = Record(node);
  record.values[kColumnFlash] = on;
  const long row = FindNodeItem(node);
  if (!shown_[kColumnFlash] || row < 0) return;
  const int icon = FlashIcon(on);
  if (icon != record.images[kColumnFlash]) {
    record.images[kColumnFlash] = icon;
    SetCellIcon(row, kColumnFlash, icon);
  }
  if (sortData_.column == kColumnFlash) SortRows();
}

void LegendListCtrl::SetGNSS(uint32_t node, int state) {
  LegendItemData& record = Record(node);
  record.values[kColumnGNSS] = state;
  // Stamped even when the column is hidden or the state is unchanged, as the expiry counts from
  // the last report.
  record.gnssUpdateTime = now_();
  const long row = FindNodeItem(node);
  if (!shown_[kColumnGNSS] || row < 0) return;
  const int icon = GnssIcon(state);
  if (icon != record.images[kColumnGNSS]) {
    record.images[kColumnGNSS] = icon;
    SetCellIcon(row, kColumnGNSS, icon);
  }
  if (sortData_.column == kColumnGNSS) SortRows();
}

void LegendListCtrl::ShowArrow() {
  // The sort column comes from the settings and may be out of range or hidden; position -1 then
  // stands for no arrow.
  const bool shown = sortData_.column >= 0 && sortData_.column < kColumnCount &&
                     shown_[static_cast<size_t>(sortData_.column)];
  ShowSortArrow(this, shown ? GetColumnPosition(sortData_.column) : -1, sortData_.ascending);
}

void LegendListCtrl::SortRows() {
  // May live on the stack, because SortItems finishes comparing before it returns.
  LegendSortContext context{&records_, sortData_};
  SortItems(CompareLegendRows, reinterpret_cast<wxIntPtr>(&context));
}

void LegendListCtrl::OnItemActivated(wxListEvent&) {
  if (source_.detailedStatus) source_.detailedStatus();
}

// A new column starts ascending and a further click on it reverses the order: battery ascending,
// battery again descending, then loss ascending. An event that names another object as its source
// sorts the current column again without reversing it.
void LegendListCtrl::OnColumnClick(wxListEvent& event) {
  const int column = ColumnAtPosition(ShownMask(shown_), event.GetColumn());
  if (column < 0) return;
  if (column != sortData_.column) {
    sortData_ = {column, true};
  } else if (event.GetEventObject() == this) {
    sortData_.ascending = !sortData_.ascending;
  }
  settings_.legendSortCol = sortData_.column;
  settings_.legendSortASC = sortData_.ascending;
  ShowArrow();
  SortRows();
}

void LegendListCtrl::OnColumnRightClick(wxListEvent&) { PopupMenu(menu_.get()); }

// Does in code what a click on the menu item does: it flips the tick first, then sends the event
// with the new state, which OnColumnMenu reads through IsChecked. The event goes to the menu
// because the handlers are bound there.
void LegendListCtrl::PickColumnMenuItem(int column) {
  if (column < 0 || column >= kColumnCount) return;
  wxMenuItem* item = menu_->FindItem(menuIds_[static_cast<size_t>(column)]);
  if (!item || !item->IsEnabled()) return;
  item->Check(!item->IsChecked());
  wxCommandEvent event(wxEVT_MENU, item->GetId());
  event.SetInt(item->IsChecked() ? 1 : 0);
  event.SetEventObject(menu_.get());
  menu_->ProcessEvent(event);
}

void LegendListCtrl::OnColumnMenu(wxCommandEvent& event) {
  int column = -1;
  for (int i = 0; i < kColumnCount; ++i)
    if (menuIds_[static_cast<size_t>(i)] == event.GetId()) column = i;
  // Turns away an unknown id (-1) as well as the node column, which must stay.
  if (column <= kColumnNodeID) return;
  const size_t c = static_cast<size_t>(column);
  if (event.IsChecked()) {
    // A second insertion would put the column in twice and shift the positions after it.
    if (shown_[c]) return;
    // Marked as shown before the position is asked for, so that the mask already includes the
    // column.
    shown_[c] = true;
    settings_.legendShowCol |= 1 << column;
    const int position = GetColumnPosition(column);
    InsertColumn(position, Column(column).heading, wxLIST_FORMAT_LEFT,
                 GetCharWidth() * Column(column).widthInCharacters);
    // The new column starts empty, so its cells are filled from the records, which kept receiving
    // values while it was hidden.
    for (long row = 0; row < GetItemCount(); ++row) {
      const LegendItemData* record = GetRowRecord(row);
      if (!record) continue;
      SetItem(row, position, CellText(column, *record));
      if (column != kColumnLoss) SetItemColumnImage(row, position, record->images[c]);
    }
    ShowArrow();
  } else {
    if (!shown_[c]) return;
    // Taken while the column still counts as shown, since the control still has it at this place.
    const int position = GetColumnPosition(column);
    shown_[c] = false;
    settings_.legendShowCol &= ~(1 << column);
    DeleteColumn(position);
    // A hidden column cannot carry the arrow, so sorting falls back to the node column, ascending.
    if (column == sortData_.column) {
      sortData_ = {kColumnNodeID, true};
      settings_.legendSortCol = sortData_.column;
      settings_.legendSortASC = sortData_.ascending;
      ShowArrow();
      SortRows();
    } else {
      // Removing a column may shift the sort column's position, so the arrow is placed again; the
      // order of the rows stays.
      ShowArrow();
    }
  }
}

void LegendListCtrl::OnDPIChanged(wxDPIChangedEvent& event) {
  // The icons and swatches are bitmaps of a fixed pixel size, so a new scale needs a rebuilt list.
  // Skip lets other handlers see the event too.
  LoadImages();
  event.Skip();
}
