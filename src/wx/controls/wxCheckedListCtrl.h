// A report list with a check box in front of every row and, optionally, one
// in a column header that checks or unchecks every row: the node lists of the
// node dialogs. The control keeps each row's checked and enabled flags itself
// (they survive sorting), draws the boxes as row images in the platform's
// look, pins gateway rows to the top and reports every toggle by the user as
// a list event: wxEVT_LIST_BEGIN_LABEL_EDIT when a row became checked,
// wxEVT_LIST_END_LABEL_EDIT when it became unchecked (labels are never
// edited). Check, CheckAll, EnableAll and sorting send no such event.
#pragma once

#include <wx/imaglist.h>
#include <wx/listctrl.h>

#include <memory>
#include <vector>

#include "wx/lists/CheckedListRules.h"

// The sort arrow in the header of one column of a list and in no other
// header; a column the list does not show gets no arrow.
void ShowSortArrow(wxListCtrl* list, int column, bool ascending);

// A list sort comparison on the rows' item data taken as signed numbers:
// ascending with sort data 1, descending with anything else.
int wxCALLBACK CompareItemData(wxIntPtr first, wxIntPtr second, wxIntPtr sortData);

class wxCheckedListCtrl : public wxListCtrl {
public:
  static constexpr long kChecked = checked_list_rules::kChecked;
  static constexpr long kEnabled = checked_list_rules::kEnabled;

  // Only the parent, the size and the name are used: the control takes a new
  // id and is a single-selection report list.
  wxCheckedListCtrl(wxWindow* parent, wxWindowID id = wxID_ANY,
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    long style = 0, const wxValidator& validator = wxDefaultValidator,
                    const wxString& name = wxListCtrlNameStr);
  ~wxCheckedListCtrl() override;

  // Window-wide enable; the rows' own flags stay as they are.
  bool Enable(bool enable = true) override;

  long InsertItem(long index, const wxString& label);
  long InsertItem(wxListItem& info);
  bool SetItem(long index, int column, const wxString& label);
  bool SetItem(wxListItem& info);
  bool GetItem(wxListItem& info) const;
  bool SetItemState(long index, long state, long stateMask);
  // The state under the mask, or -1 when the row cannot be read.
  int GetItemState(long index, long stateMask) const;

  void Check(long index, bool checked);
  // An unreadable row reports unchecked and disabled.
  bool IsChecked(long index) const;
  void EnableItem(long index, bool enable);
  bool IsItemEnabled(long index) const;
  void CheckAll(bool checked);
  void EnableAll(bool enable);
  int GetCheckedCount() const;
  bool DeleteItem(long index);
  bool DeleteAllItems();

  // Packs the row's id, sort key and pin into its item data.
  bool SetItemKey(long index, uint16_t id, uint64_t key, bool top);
  uint16_t GetItemID(long index) const;

  long InsertColumn(long column, const wxString& heading, int width = wxLIST_AUTOSIZE);
  // Column 0 as the check column, its header showing the unchecked box; -1
  // when a check column exists or the insertion fails.
  long InsertCheckColumn(const wxString& heading, int width);
  bool DeleteColumn(int column) override;
  bool DeleteAllColumns() override;
  // One-way: the header box is neither shown nor updated from now on.
  void DisableHeaderCheck();
  // Sorts by the column at once in the current direction, with the arrow.
  void SetSortColumn(int column);
  // Sorts with any comparison (direction as its sort datum); each row keeps
  // its own flags.
  bool SortItems(wxListCtrlCompare compare, wxIntPtr direction);
  bool Resort();
  bool IsSortAscending() const { return sortAscending_; }
  int GetCheckColumn() const { return checkColumn_; }

  // The window that receives the clicks on the rows, whose coordinates
  // HitTest takes.
  wxWindow* GetItemWindow() const;

  static int wxCALLBACK CompareItemKeys(wxIntPtr first, wxIntPtr second, wxIntPtr direction);

protected:
  wxSize DoGetBestClientSize() const override;

private:
  void InitCheckImages();
  void UpdateHeaderCheck();
  void SetHeaderImage(int image);
  void OnLeftDown(wxMouseEvent& event);
  void OnColClick(wxListEvent& event);
  void OnDPIChanged(wxDPIChangedEvent& event);
  bool HasRow(long index) const;

  std::unique_ptr<wxImageList> images_;
  std::vector<long> states_;
  bool headerCheckShown_ = true;
  bool listEnabled_ = true;
  int checkColumn_ = -1;
  int sortColumn_ = -1;
  bool sortAscending_ = true;
  bool headerToggle_ = true;
};
