// The status list's stand-in until the full list control exists: a report
// list with an icon per level, the time and the message, and a "Clear log"
// context menu that clears through the main window.
#pragma once

#include <wx/listctrl.h>

#include <functional>

class PlainStatusList : public wxListCtrl {
public:
  // onClear runs when the user picks "Clear log"; newestLast puts new rows at
  // the end (else at the top).
  PlainStatusList(wxWindow* parent, std::function<void()> onClear, bool newestLast);
  void InitColumns();
  void AddMessage(int level, const wxString& time, const wxString& text);
  void Clear();

  // What a row shows: its level and its two texts.
  struct Row {
    int level;
    wxString time;
    wxString text;
  };
  Row GetRow(long index) const;

  // Picks the "Clear log" entry of the context menu, as the user would.
  void ClearFromMenu();

  static constexpr int kClearLogId = wxID_CLEAR;

private:
  void OnContextMenu(wxContextMenuEvent& event);

  std::function<void()> onClear_;
  bool newestLast_;
  bool columnsFitted_ = false;
};
