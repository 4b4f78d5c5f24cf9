// The main window's message list: one row per status message with its level
// icon, time and text, in arrival order (newest at the bottom or, after a
// click on "Time", at the top), following the newest row while the view is at
// the end. Its context menu copies the selected or all rows and clears the
// list through the main window on the next turn of the event loop.
#pragma once

#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/menu.h>

#include <memory>

class VelmoraStudio;

class StatusListCtrl : public wxListCtrl {
public:
  StatusListCtrl(VelmoraStudio& mainWindow, wxWindow* parent);
  ~StatusListCtrl() override;

  void InitColumns();
  void AddMessage(int level, const wxString& time, const wxString& message);
  void Clear();
  void FitColumns();

  // What a row shows: its level (its image) and its two texts.
  struct Row {
    int level;
    wxString time;
    wxString text;
  };
  Row GetRow(long index) const;
  // "time<TAB>message<LF>" of all rows, or of the selected ones, top to bottom.
  wxString GetLinesText(bool all) const;

  // The context menu's commands, as the user picks them.
  void CopySelectedFromMenu() { PickMenuItem(copySelectedId_); }
  void CopyAllFromMenu() { PickMenuItem(copyAllId_); }
  void ClearFromMenu() { PickMenuItem(clearId_); }

private:
  void LoadIcons();
  void CopyLines(bool all);
  void PickMenuItem(int id);
  void OnColumnClick(wxListEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);
  void OnDPIChanged(wxDPIChangedEvent& event);
  // Fits the message column alone (the list's width changed).
  void FitMessageColumn();

  VelmoraStudio& mainWindow_;
  std::unique_ptr<wxImageList> images_;
  std::unique_ptr<wxMenu> menu_;
  int copySelectedId_ = wxID_NONE;
  int copyAllId_ = wxID_NONE;
  int clearId_ = wxID_NONE;
  // The message column's width as the user dragged it; 0 until they do.
  int userMessageWidth_ = 0;
  // The message column's contents-or-header fit, as FitColumns found it.
  int fittedMessageWidth_ = 0;
  // The pixels the time column took beyond its fit at the last FitColumns.
  int timeExtra_ = 0;
};
