/*
 * Lays two fixed settings over the toolkit's default dock art.
 */
#include "wx/MyDockArtProvider.h"

MyDockArtProvider::MyDockArtProvider() { ApplyColours(); }

MyDockArtProvider::~MyDockArtProvider() = default;

void MyDockArtProvider::UpdateColoursFromSystem() {
  wxAuiDefaultDockArt::UpdateColoursFromSystem();
  // Must follow the base call, which takes the background from the system again.
  ApplyColours();
}

void MyDockArtProvider::ApplyColours() {
  SetColour(wxAUI_DOCKART_BACKGROUND_COLOUR, wxColour(255, 255, 255, 255));
  SetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE, 0);
}
