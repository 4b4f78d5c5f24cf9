/*
 * Adds check boxes to a report list by keeping one flags entry per row in states_, parallel to the
 * base list's rows, and showing those flags as row images. Inserting, deleting and sorting must
 * therefore keep both sides in step. Flag changes run through SetItem(wxListItem&), which stores
 * the flags and picks the image; the header box is then worked out from the counts by
 * UpdateHeaderCheck, which callers of SetItemState must run themselves. Clicks enter through
 * OnLeftDown for rows and OnColClick for headers.
 */
#include "wx/controls/wxCheckedListCtrl.h"

#include <wx/dcmemory.h>
#include <wx/renderer.h>

#include <map>

namespace rules = checked_list_rules;

namespace {

// The state bits this control keeps in states_. They are stripped from an item before the base
// list gets it and put back when it is read.
constexpr long kOwnFlags = wxCheckedListCtrl::kChecked | wxCheckedListCtrl::kEnabled;

// Every field a header keeps, so that writing one back changes only what the
// caller changed.
constexpr long kHeaderFields =
    wxLIST_MASK_TEXT | wxLIST_MASK_IMAGE | wxLIST_MASK_FORMAT | wxLIST_MASK_WIDTH;

}  // namespace

void ShowSortArrow(wxListCtrl* list, int column, bool ascending) {
  if (!list) return;
  if (column >= 0 && column < list->GetColumnCount()) {
    list->ShowSortIndicator(column, ascending);
  } else {
    list->RemoveSortIndicator();
  }
}

int wxCALLBACK CompareItemData(wxIntPtr first, wxIntPtr second, wxIntPtr sortData) {
  // Compared rather than subtracted: the difference of two pointer-sized numbers may not fit into
  // the int result.
  const int order = first < second ? -1 : (first > second ? 1 : 0);
  return sortData == 1 ? order : -order;
}

wxCheckedListCtrl::wxCheckedListCtrl(wxWindow* parent, wxWindowID, const wxPoint&,
                                     const wxSize& size, long, const wxValidator&,
                                     const wxString& name) {
  if (!Create(parent, wxID_ANY, wxDefaultPosition, size,
              wxLC_REPORT | wxLC_SINGLE_SEL | wxCLIP_CHILDREN, wxDefaultValidator, name))
    return;
  // The row window exists only after Create. Binding there means the handler gets positions in the
  // coordinates HitTest expects.
  wxWindow* rows = GetItemWindow();
  rows->Bind(wxEVT_LEFT_DOWN, &wxCheckedListCtrl::OnLeftDown, this);
  // A quick second click arrives as a double click; it toggles like the first
  // and never activates the row.
  rows->Bind(wxEVT_LEFT_DCLICK, &wxCheckedListCtrl::OnLeftDown, this);
  Bind(wxEVT_LIST_COL_CLICK, &wxCheckedListCtrl::OnColClick, this);
  Bind(wxEVT_DPI_CHANGED, &wxCheckedListCtrl::OnDPIChanged, this);
  InitCheckImages();
}

wxCheckedListCtrl::~wxCheckedListCtrl() {
  // The list must not draw with the image list once it is gone.
  SetImageList(nullptr, wxIMAGE_LIST_SMALL);
}

wxWindow* wxCheckedListCtrl::GetItemWindow() const {
  // The generic list draws its rows in a child window of its own and takes
  // hit-test positions in that window's coordinates; it derives from wxWindow
  // alone, so the two pointers are the same address.
  for (wxWindow* child : GetChildren())
    if (static_cast<const void*>(child) == static_cast<const void*>(m_mainWin)) return child;
  // Without a matching child the control itself is returned, so the result is never null.
  return const_cast<wxCheckedListCtrl*>(this);
}

bool wxCheckedListCtrl::Enable(bool enable) { return wxListCtrl::Enable(enable); }

wxSize wxCheckedListCtrl::DoGetBestClientSize() const { return wxDefaultSize; }

// Guards each index into states_. Both sizes are checked because they differ for a moment:
// DeleteItem and DeleteAllItems shrink states_ before the base list drops its rows.
bool wxCheckedListCtrl::HasRow(long index) const {
  return index >= 0 && index < GetItemCount() && static_cast<size_t>(index) < states_.size();
}

void wxCheckedListCtrl::InitCheckImages() {
  const wxSize size = wxRendererNative::Get().GetCheckBoxSize(this);
  auto images = std::make_unique<wxImageList>(size.x, size.y, true, rules::kCheckImageCount);
  const wxColour background = GetBackgroundColour();
  // The position in this table becomes the image index, so the order must agree with the index
  // constants and results of the rules.
  const int looks[rules::kCheckImageCount] = {
      0,
      wxCONTROL_CHECKED,
      wxCONTROL_UNDETERMINED,
      wxCONTROL_DISABLED,
      wxCONTROL_DISABLED | wxCONTROL_CHECKED,
      wxCONTROL_DISABLED | wxCONTROL_UNDETERMINED,
  };
  for (const int look : looks) {
    wxBitmap bitmap(size);
    {
      // The inner block ends the device context, which releases the bitmap before the mask is made
      // from it.
      wxMemoryDC dc(bitmap);
      dc.SetBackground(wxBrush(background));
      dc.Clear();
      wxRendererNative::Get().DrawCheckBox(this, dc, wxRect(size), look);
    }
    // Pixels in the background colour become transparent. The bitmap takes ownership of the mask.
    bitmap.SetMask(new wxMask(bitmap, background));
    images->Add(bitmap);
  }
  // SetImageList does not take ownership, so images_ holds the list. The new list is set first;
  // the assignment below then frees the old one when the control no longer uses it.
  SetImageList(images.get(), wxIMAGE_LIST_SMALL);
  images_ = std::move(images);
  Refresh();
}

void wxCheckedListCtrl::OnDPIChanged(wxDPIChangedEvent& event) {
  // The box size depends on the DPI, so the images are drawn anew; Skip lets the normal DPI
  // handling continue.
  InitCheckImages();
  event.Skip();
}

long wxCheckedListCtrl::InsertItem(long index, const wxString& label) {
  wxListItem info;
  info.SetMask(wxLIST_MASK_TEXT);
  info.SetId(index);
  info.SetText(label);
  return InsertItem(info);
}

long wxCheckedListCtrl::InsertItem(wxListItem& info) {
  // A new row starts enabled and unchecked. The caller's flags count only if its state mask
  // includes kEnabled; kChecked alone in the mask leaves the default.
  long flags = kEnabled;
  if ((info.m_mask & wxLIST_MASK_STATE) && (info.m_stateMask & kEnabled))
    flags = info.m_state & info.m_stateMask & kOwnFlags;
  info.m_state &= ~kOwnFlags;
  info.m_stateMask &= ~kOwnFlags;
  info.SetImage(rules::ItemImage(flags));
  // Past the end (or before the start) means at the end (the start).
  const long count = GetItemCount();
  if (info.m_itemId > count) info.m_itemId = count;
  if (info.m_itemId < 0) info.m_itemId = 0;
  const long index = wxListCtrl::InsertItem(info);
  // The flags go in at the index the base list reports, which moves the flags of later rows along
  // with their rows. A failed insertion returns -1 and leaves states_ alone.
  if (index >= 0 && index <= static_cast<long>(states_.size()))
    states_.insert(states_.begin() + index, flags);
  return index;
}

bool wxCheckedListCtrl::SetItem(long index, int column, const wxString& label) {
  if (!HasRow(index) || column < 0 || column >= GetColumnCount()) return false;
  return wxListCtrl::SetItem(index, column, label);
}

bool wxCheckedListCtrl::SetItem(wxListItem& info) {
  if (!HasRow(info.m_itemId)) return false;
  if (!(info.m_mask & wxLIST_MASK_STATE)) {
    // Without a state change the image is dropped from the request, so a caller cannot overwrite
    // the check box.
    info.m_mask &= ~wxLIST_MASK_IMAGE;
    return wxListCtrl::SetItem(info);
  }
  long& stored = states_[static_cast<size_t>(info.m_itemId)];
  long flags = info.m_state & info.m_stateMask & kOwnFlags;
  if (!(info.m_stateMask & kEnabled)) flags |= listEnabled_ ? kEnabled : 0;
  // A checked flag outside the mask keeps its stored value, so EnableItem does not alter the
  // check.
  if (!(info.m_stateMask & kChecked)) flags |= stored & kChecked;
  info.m_state &= ~kOwnFlags;
  info.m_stateMask &= ~kOwnFlags;
  // The box belongs to column 0. A state set through another column is still stored for the row,
  // but brings no image with it.
  if (info.m_col == 0) {
    info.SetImage(rules::ItemImage(flags));
  } else {
    info.m_mask &= ~wxLIST_MASK_IMAGE;
  }
  stored = flags;
  return wxListCtrl::SetItem(info);
}

bool wxCheckedListCtrl::GetItem(wxListItem& info) const {
  if (!HasRow(info.m_itemId)) return false;
  // Noted before the base call, which writes into the same item. Own flags are then reported only
  // as far as they were asked for.
  const long requested = info.m_stateMask;
  if (!wxListCtrl::GetItem(info)) return false;
  if (info.m_mask & wxLIST_MASK_STATE) {
    const long stored = states_[static_cast<size_t>(info.m_itemId)];
    info.m_state = (info.m_state & ~kOwnFlags) | (stored & requested & kOwnFlags);
  }
  return true;
}

bool wxCheckedListCtrl::SetItemState(long index, long state, long stateMask) {
  wxListItem info;
  // The column stays at its default of 0, so SetItem renews the box image along with the flags.
  info.m_mask = wxLIST_MASK_STATE;
  info.m_itemId = index;
  info.m_state = state;
  info.m_stateMask = stateMask;
  return SetItem(info);
}

int wxCheckedListCtrl::GetItemState(long index, long stateMask) const {
  wxListItem info;
  info.m_mask = wxLIST_MASK_STATE;
  info.m_itemId = index;
  info.m_stateMask = stateMask;
  if (!GetItem(info)) return -1;
  return static_cast<int>(info.m_state & stateMask);
}

void wxCheckedListCtrl::Check(long index, bool checked) {
  SetItemState(index, checked ? kChecked : 0, kChecked);
  UpdateHeaderCheck();
}

bool wxCheckedListCtrl::IsChecked(long index) const {
  const int state = GetItemState(index, kChecked);
  // -1 has all bits set, so the failure must be ruled out before the bit is tested.
  return state != -1 && (state & kChecked) != 0;
}

void wxCheckedListCtrl::EnableItem(long index, bool enable) {
  SetItemState(index, enable ? kEnabled : 0, kEnabled);
}

bool wxCheckedListCtrl::IsItemEnabled(long index) const {
  const int state = GetItemState(index, kEnabled);
  return state != -1 && (state & kEnabled) != 0;
}

void wxCheckedListCtrl::CheckAll(bool checked) {
  if (!listEnabled_) return;
  const long count = GetItemCount();
  if (count > 0) {
    // SetItemState is used instead of Check, which would recount all rows for the header after
    // each one.
    for (long i = 0; i < count; ++i) SetItemState(i, checked ? kChecked : 0, kChecked);
    UpdateHeaderCheck();
  } else if (headerCheckShown_) {
    // With no rows there is nothing to count, so the header box directly shows what was asked for.
    SetHeaderImage(checked ? rules::kImageChecked : rules::kImageUnchecked);
  }
}

void wxCheckedListCtrl::EnableAll(bool enable) {
  const long count = GetItemCount();
  for (long i = 0; i < count; ++i) EnableItem(i, enable);
  // Set before the header update, which reads it to choose the header's look.
  listEnabled_ = enable;
  UpdateHeaderCheck();
}

int wxCheckedListCtrl::GetCheckedCount() const {
  int checked = 0;
  for (const long flags : states_)
    if (flags & kChecked) ++checked;
  return checked;
}

bool wxCheckedListCtrl::DeleteItem(long index) {
  if (!HasRow(index)) return false;
  states_.erase(states_.begin() + index);
  return wxListCtrl::DeleteItem(index);
}

bool wxCheckedListCtrl::DeleteAllItems() {
  states_.clear();
  return wxListCtrl::DeleteAllItems();
}

bool wxCheckedListCtrl::SetItemKey(long index, uint16_t id, uint64_t key, bool top) {
  if (!HasRow(index)) return false;
  // SetItemPtrData takes a pointer-sized value, while a long has only 32 bits on 64-bit Windows.
  return SetItemPtrData(index, rules::PackItemKey(id, key, top));
}

uint16_t wxCheckedListCtrl::GetItemID(long index) const {
  if (!HasRow(index)) return 0;
  return rules::ItemId(GetItemData(index));
}

long wxCheckedListCtrl::InsertColumn(long column, const wxString& heading, int width) {
  return wxListCtrl::InsertColumn(column, heading, wxLIST_FORMAT_LEFT, width);
}

long wxCheckedListCtrl::InsertCheckColumn(const wxString& heading, int width) {
  if (checkColumn_ >= 0) return -1;
  const long column = wxListCtrl::InsertColumn(0, heading, wxLIST_FORMAT_LEFT, width);
  if (column < 0) return -1;
  // Must be set before SetHeaderImage, which does nothing while there is no check column.
  checkColumn_ = 0;
  if (headerCheckShown_) SetHeaderImage(rules::kImageUnchecked);
  return column;
}

bool wxCheckedListCtrl::DeleteColumn(int column) {
  if (!wxListCtrl::DeleteColumn(column)) return false;
  // The check column is either 0 or -1 (none), so deleting another column cannot shift it.
  if (column == checkColumn_) checkColumn_ = -1;
  return true;
}

bool wxCheckedListCtrl::DeleteAllColumns() {
  checkColumn_ = -1;
  return wxListCtrl::DeleteAllColumns();
}

void wxCheckedListCtrl::DisableHeaderCheck() {
  // An image of -1 means none. With the switch off, a header click no longer checks rows either.
  if (headerCheckShown_ && checkColumn_ >= 0 && checkColumn_ < GetColumnCount()) SetHeaderImage(-1);
  headerCheckShown_ = false;
}

void wxCheckedListCtrl::SetHeaderImage(int image) {
  if (checkColumn_ < 0 || checkColumn_ >= GetColumnCount()) return;
  wxListItem header;
  header.SetMask(kHeaderFields);
  // The header is read first so that its text, format and width survive the write. If reading
  // fails, only the image is written, and any index above 0 becomes the unchecked box.
  if (!GetColumn(checkColumn_, header)) {
    header = wxListItem();
    header.SetMask(wxLIST_MASK_IMAGE);
    if (image > 0) image = rules::kImageUnchecked;
  }
  header.SetImage(image);
  SetColumn(checkColumn_, header);
}

void wxCheckedListCtrl::UpdateHeaderCheck() {
  if (!headerCheckShown_ || checkColumn_ < 0 || checkColumn_ >= GetColumnCount()) return;
  SetHeaderImage(rules::HeaderImage(GetCheckedCount(), GetItemCount(), listEnabled_));
}

void wxCheckedListCtrl::SetSortColumn(int column) {
  sortColumn_ = column;
  // The click sent below reaches OnColClick, which flips the direction again, so the two flips
  // cancel: ascending turns to descending here and back to ascending before the sort.
  sortAscending_ = !sortAscending_;
  wxListEvent click(wxEVT_LIST_COL_CLICK, GetId());
  click.SetEventObject(this);
  click.m_col = column;
  GetEventHandler()->ProcessEvent(click);
}

void wxCheckedListCtrl::OnColClick(wxListEvent& event) {
  const int column = event.GetColumn();
  if (column >= 0 && column == checkColumn_ && headerCheckShown_) {
    // headerToggle_ alternates with each such click and is one input to the decision between
    // checking and unchecking.
    CheckAll(rules::HeaderClickChecks(GetCheckedCount(), GetItemCount(), headerToggle_));
    headerToggle_ = !headerToggle_;
  }
  if (column >= 0 && column == sortColumn_) {
    sortAscending_ = !sortAscending_;
    ShowSortArrow(this, column, sortAscending_);
    SortItems(CompareItemKeys, sortAscending_ ? 1 : 0);
  }
  // Lets handlers outside this control see the click too.
  event.Skip();
}

int wxCALLBACK wxCheckedListCtrl::CompareItemKeys(wxIntPtr first, wxIntPtr second,
                                                  wxIntPtr direction) {
  return rules::CompareItemKeys(static_cast<rules::ItemData>(first),
                                static_cast<rules::ItemData>(second), static_cast<long>(direction));
}

bool wxCheckedListCtrl::SortItems(wxListCtrlCompare compare, wxIntPtr direction) {
  // The base sort moves rows with their item data but knows nothing of states_. The flags are
  // therefore noted under the item data and written back by it afterwards, which relies on item
  // data that differs from row to row. If checked A and unchecked B swap places, row 0 now finds
  // B's entry and is unchecked.
  std::map<wxUIntPtr, long> noted;
  const long count = GetItemCount();
  for (long i = 0; i < count && HasRow(i); ++i)
    noted[GetItemData(i)] = states_[static_cast<size_t>(i)] & kOwnFlags;
  if (!wxListCtrl::SortItems(compare, direction)) return false;
  for (long i = 0; i < count && HasRow(i); ++i) {
    const auto found = noted.find(GetItemData(i));
    // Both flags are in the mask, so the noted pair replaces what the row's index held before, and
    // the box image follows.
    if (found != noted.end()) SetItemState(i, found->second, kOwnFlags);
  }
  return true;
}

bool wxCheckedListCtrl::Resort() { return SortItems(CompareItemKeys, sortAscending_ ? 1 : 0); }

void wxCheckedListCtrl::OnLeftDown(wxMouseEvent& event) {
  int flags = 0;
  const long item = HitTest(event.GetPosition(), flags);
  // Only a click on the box of an enabled row toggles. Anything else is skipped on to the list,
  // which then selects as usual.
  if (item < 0 || !(flags & wxLIST_HITTEST_ONITEMICON) || !IsItemEnabled(item)) {
    event.Skip();
    return;
  }
  const bool wasChecked = IsChecked(item);
  wxListEvent toggled(wasChecked ? wxEVT_LIST_END_LABEL_EDIT : wxEVT_LIST_BEGIN_LABEL_EDIT,
                      GetId());
  toggled.SetEventObject(this);
  toggled.m_itemIndex = item;
  toggled.m_item.m_itemId = item;
  // The flags change before the event goes out, so a handler that asks IsChecked gets the new
  // state.
  Check(item, !wasChecked);
  GetEventHandler()->ProcessEvent(toggled);
  // Repeated because a handler may have changed rows through SetItemState, which leaves the header
  // box as it was.
  UpdateHeaderCheck();
  // Consumed: the list does not see the click, so the selection stays.
}
