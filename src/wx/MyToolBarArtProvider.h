// The art of the main window's toolbars: a plain white background whose
// outline falls outside the toolbar, and a dropdown arrow 14 pixels wide at
// the window's scale. Each toolbar owns its own instance.
#pragma once

#include <wx/aui/auibar.h>

class MyToolBarArtProvider : public wxAuiDefaultToolBarArt {
public:
  // The dropdown arrow's size is taken from the window's DPI.
  explicit MyToolBarArtProvider(const wxWindow* window);
  ~MyToolBarArtProvider() override;
  wxAuiToolBarArt* Clone() override;
  void DrawBackground(wxDC& dc, wxWindow* window, const wxRect& rect) override;

private:
  MyToolBarArtProvider() = default;
};
