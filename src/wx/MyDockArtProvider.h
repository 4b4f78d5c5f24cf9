// The docking art of the main window: a white background and borderless
// panes, kept when the system's colours change.
#pragma once

#include <wx/aui/aui.h>

class MyDockArtProvider : public wxAuiDefaultDockArt {
public:
  MyDockArtProvider();
  ~MyDockArtProvider() override;
  void UpdateColoursFromSystem() override;
  void ApplyColours();
};
