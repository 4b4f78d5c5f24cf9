/*
 * Shows status messages as rows of a report list, where the level is both the icon's index and the
 * row's item data that GetRow() reads back. InitColumns() has to run before the first
 * AddMessage(), which fills columns 1 and 2. The menu entry only calls the callback; rows go when
 * Clear() is called.
 */
#include "wx/PlainStatusList.h"

#include <wx/imaglist.h>
#include <wx/menu.h>

#include <utility>

#include "wx/GuiHelpers.h"
#include "wx/ResourceImages.h"

PlainStatusList::PlainStatusList(wxWindow* parent, std::function<void()> onClear, bool newestLast)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL),
      onClear_(std::move(onClear)),
      newestLast_(newestLast) {
  Bind(wxEVT_CONTEXT_MENU, &PlainStatusList::OnContextMenu, this);
  Bind(
      wxEVT_MENU, [this](wxCommandEvent&) { ClearFromMenu(); }, kClearLogId);
}

void PlainStatusList::InitColumns() {
  const wxSize icon = ScaleSizeFromDIP(this, wxSize(16, 16));
  auto* images = new wxImageList(icon.x, icon.y, true);
  // The order is the level numbering: level 0 shows node_error, level 4 node_debug.
  for (const char* name : {"node_error", "node_warning", "node_ok", "node_info", "node_debug"}) {
    wxBitmap bitmap = ResourceImages::GetBitmap(name, icon);
    // A missing image still takes its place, or the icons after it would move to the wrong level.
    images->Add(bitmap.IsOk() ? bitmap : ResourceImages::CreateTransparentBitmap(icon));
  }
  // Assigning hands the image list to the control, which deletes it.
  AssignImageList(images, wxIMAGE_LIST_SMALL);
  InsertColumn(0, "");
  InsertColumn(1, "Time");
  InsertColumn(2, "Message");
}

void PlainStatusList::AddMessage(int level, const wxString& time, const wxString& text) {
  const long row = InsertItem(newestLast_ ? GetItemCount() : 0, "", level);
  SetItem(row, 1, time);
  SetItem(row, 2, text);
  SetItemData(row, level);
  if (!columnsFitted_) {
    for (int column = 0; column < 3; ++column) SetColumnWidth(column, wxLIST_AUTOSIZE);
    columnsFitted_ = true;
  }
  if (newestLast_) EnsureVisible(row);
}

void PlainStatusList::Clear() {
  DeleteAllItems();
  columnsFitted_ = false;
}

PlainStatusList::Row PlainStatusList::GetRow(long index) const {
  return {static_cast<int>(GetItemData(index)), GetItemText(index, 1), GetItemText(index, 2)};
}

void PlainStatusList::ClearFromMenu() {
  if (onClear_) onClear_();
}

void PlainStatusList::OnContextMenu(wxContextMenuEvent&) {
  wxMenu menu;
  menu.Append(kClearLogId, "Clear log");
  PopupMenu(&menu);
}
