/*
 * Shows status messages as rows of icon, time and text. InitColumns has to run before the first
 * AddMessage, since rows fill columns 1 and 2 by index. AddMessage stores an arrival number with
 * each row, and a click on the time column sorts by it; inserting and sorting read the same
 * direction flag from the main window's settings. FitColumns measures the columns and keeps its
 * results in members, from which FitMessageColumn recomputes the last width on each resize.
 */
#include "wx/controls/StatusListCtrl.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/settings.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "wx/GuiHelpers.h"
#include "wx/VelmoraStudio.h"
#include "wx/controls/StatusListRules.h"
#include "wx/controls/wxCheckedListCtrl.h"

namespace {

// A message's level is used as the image index, so the order of these names matters: level 0 shows
// node_error.
constexpr int kStatusIconCount = 5;
const char* const kStatusIconNames[kStatusIconCount] = {"node_error", "node_warning", "node_ok",
                                                        "node_info", "node_debug"};

// The time column's widest fit while the list was empty, for the whole run:
// the header's width, kept so that the column does not jump with the rows.
int& RememberedTimeWidth() {
  static int width = 0;
  return width;
}

int wxCALLBACK CompareStatusArrival(wxIntPtr first, wxIntPtr second, wxIntPtr direction) {
  return status_list_rules::CompareArrival(static_cast<long>(first), static_cast<long>(second),
                                           static_cast<long>(direction));
}

}  // namespace

StatusListCtrl::StatusListCtrl(VelmoraStudio& mainWindow, wxWindow* parent)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT,
                 wxDefaultValidator, "listCtrl"),
      mainWindow_(mainWindow),
      menu_(std::make_unique<wxMenu>()) {
  Bind(wxEVT_LIST_COL_CLICK, &StatusListCtrl::OnColumnClick, this, GetId());
  Bind(wxEVT_CONTEXT_MENU, &StatusListCtrl::OnContextMenu, this);
  Bind(wxEVT_DPI_CHANGED, &StatusListCtrl::OnDPIChanged, this);
  // The message column fills the list's width as it changes, and keeps the
  // width the user drags it to: the toolkit's header fit of a last column is
  // its header text alone, which cut every message to a word.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    // Deferred so that the client size is read after the toolkit has handled the resize, which
    // Skip lets it do.
    CallAfter([this] { FitMessageColumn(); });
  });
  Bind(
      wxEVT_LIST_COL_END_DRAG,
      [this](wxListEvent& event) {
        event.Skip();
        const int column = event.GetColumn();
        // The new width is the list's once the drag's handling ended.
        CallAfter([this, column] {
          if (column == GetColumnCount() - 1) userMessageWidth_ = GetColumnWidth(column);
        });
      },
      GetId());
  copySelectedId_ = menu_->Append(wxID_ANY, "Copy selected line(s)")->GetId();
  copyAllId_ = menu_->Append(wxID_ANY, "Copy all lines")->GetId();
  clearId_ = menu_->Append(wxID_ANY, "Clear log")->GetId();
  menu_->Bind(
      wxEVT_MENU, [this](wxCommandEvent&) { CopyLines(false); }, copySelectedId_);
  menu_->Bind(
      wxEVT_MENU, [this](wxCommandEvent&) { CopyLines(true); }, copyAllId_);
  menu_->Bind(
      wxEVT_MENU,
      [this](wxCommandEvent&) {
        // Cleared on the next turn, never inside the menu's own handling.
        VelmoraStudio* window = &mainWindow_;
        window->CallAfter([window] { window->AppendStatusList(3, "", "", true); });
      },
      clearId_);
  images_ = std::make_unique<wxImageList>(16, 16, true, 0);
}

// SetImageList does not take ownership, so the control lets go of the list before images_ frees
// it.
StatusListCtrl::~StatusListCtrl() { SetImageList(nullptr, wxIMAGE_LIST_SMALL); }

void StatusListCtrl::InitColumns() {
  InsertColumn(0, "", wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE);
  InsertColumn(1, "Time", wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE);
  InsertColumn(2, "Message", wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE);
  LoadIcons();
  ShowSortArrow(this, 1, mainWindow_.GetSettings().statuslogSortASC);
}

// Rebuilds the icons at the window's current scale, for example 24 pixels wide at 150% on Windows.
void StatusListCtrl::LoadIcons() {
  const wxSize size = ScaleSizeFromDIP(this, wxSize(16, 16));
  auto images = std::make_unique<wxImageList>(size.x, size.y, true, kStatusIconCount);
  // Transparent placeholders fill all the slots first, so that each icon can replace the one at
  // its index.
  for (int i = 0; i < kStatusIconCount; ++i)
    images->Add(VelmoraStudio::CreateTransparentBitmap(size));
  for (int i = 0; i < kStatusIconCount; ++i)
    VelmoraStudio::ReplaceImageListBitmap(images.get(), kStatusIconNames[i], size, i, false);
  // The control switches to the new list before the move below frees the old one.
  SetImageList(images.get(), wxIMAGE_LIST_SMALL);
  images_ = std::move(images);
  Refresh();
}

void StatusListCtrl::OnDPIChanged(wxDPIChangedEvent& event) {
  LoadIcons();
  event.Skip();
}

void StatusListCtrl::AddMessage(int level, const wxString& time, const wxString& message) {
  const long top = GetTopItem();
  const long before = GetItemCount();
  // Read before the insertion, as the new row changes the count that the test relies on.
  const bool followEnd = status_list_rules::FollowsEnd(top, before, GetCountPerPage());
  const long position = mainWindow_.GetSettings().statuslogSortASC ? before : 0;
  const long row = InsertItem(position, "", level);
  if (row < 0) return;
  const long rows = GetItemCount();
  // The count after inserting serves as the arrival number: the first row gets 1, the third 3.
  // Numbers stay unique because rows are removed all together, in Clear.
  SetItemData(row, rows);
  SetItem(row, 1, time);
  SetItem(row, 2, message);
  EnsureVisible(followEnd ? rows - 1 : std::min(top, rows - 1));
  // Later rows leave the widths alone, so the columns do not shift with every message.
  if (rows == 1) FitColumns();
}

void StatusListCtrl::Clear() {
  DeleteAllItems();
  FitColumns();
}

void StatusListCtrl::FitColumns() {
  const int columns = GetColumnCount();
  int extra = 0;
  for (int i = 0; i < columns; ++i) {
    // The column is set twice just to read back two widths, by contents and by header; the larger
    // one wins.
    SetColumnWidth(i, wxLIST_AUTOSIZE);
    const int contents = GetColumnWidth(i);
    SetColumnWidth(i, wxLIST_AUTOSIZE_USEHEADER);
    int withHeader = GetColumnWidth(i);
    if (i == 1) {
      if (GetItemCount() == 0) RememberedTimeWidth() = withHeader;
      extra = 2;
      // With a remembered width and header fit of 60, contents of 58 give a width of 62 and extra
      // 2; contents of 62 or more get no addition.
      if (contents < RememberedTimeWidth() + 2) {
        withHeader += 2;
      } else {
        extra = 0;
      }
    }
    int width = std::max(contents, withHeader);
    // The last width is only stored here; FitMessageColumn applies it once the other columns have
    // their final widths.
    if (i == columns - 1) {
      fittedMessageWidth_ = width;
      timeExtra_ = extra;
      FitMessageColumn();
      break;
    }
    SetColumnWidth(i, width);
  }
}

void StatusListCtrl::FitMessageColumn() {
  const int last = GetColumnCount() - 1;
  if (last < 0) return;
  int others = 0;
  for (int i = 0; i < last; ++i) others += GetColumnWidth(i);
  // Beside a vertical scroll bar (and the 2 pixels the time column may have
  // taken), so that no horizontal one appears.
  const int scrollBar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
  // With a client width of 500, a scroll bar of 17, extra 2 and other columns of 100, the message
  // gets 381, unless its fit is larger or the user chose a width.
  const int width = status_list_rules::MessageColumnWidth(
      GetClientSize().x - scrollBar - timeExtra_, others, fittedMessageWidth_, userMessageWidth_);
  if (width > 0 && width != GetColumnWidth(last)) SetColumnWidth(last, width);
}

StatusListCtrl::Row StatusListCtrl::GetRow(long index) const {
  wxListItem item;
  item.SetId(index);
  item.SetMask(wxLIST_MASK_IMAGE);
  const int level = GetItem(item) ? item.GetImage() : -1;
  return {level, GetItemText(index, 1), GetItemText(index, 2)};
}

wxString StatusListCtrl::GetLinesText(bool all) const {
  std::vector<std::pair<wxString, wxString>> rows;
  const long count = GetItemCount();
  for (long i = 0; i < count; ++i) {
    if (!all && !(GetItemState(i, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED)) continue;
    rows.emplace_back(GetItemText(i, 1), GetItemText(i, 2));
  }
  return status_list_rules::LinesText(rows);
}

void StatusListCtrl::CopyLines(bool all) {
  if (!wxTheClipboard->Open()) {
    mainWindow_.AddStatusMessage(0, "Unable to open the clipboard!");
    return;
  }
  wxTheClipboard->Clear();
  // The clipboard takes ownership of the data object, so it is not deleted here.
  if (!wxTheClipboard->SetData(new wxTextDataObject(GetLinesText(all))))
    mainWindow_.AddStatusMessage(0, "Unable to copy the lines to the clipboard!");
  wxTheClipboard->Close();
}

// Sends the menu the event a real pick would, so the handlers bound in the constructor run without
// the menu being opened.
void StatusListCtrl::PickMenuItem(int id) {
  wxCommandEvent event(wxEVT_MENU, id);
  event.SetEventObject(menu_.get());
  menu_->ProcessEvent(event);
}

void StatusListCtrl::OnColumnClick(wxListEvent& event) {
  if (event.GetColumn() != 1) return;
  bool& ascending = mainWindow_.GetSettings().statuslogSortASC;
  ascending = !ascending;
  ShowSortArrow(this, 1, ascending);
  SortItems(CompareStatusArrival, ascending ? 1 : 0);
}

void StatusListCtrl::OnContextMenu(wxContextMenuEvent&) { PopupMenu(menu_.get()); }
