/*
 * Paints toolbars white and sizes their dropdown arrow once, from the window.
 */
#include "wx/MyToolBarArtProvider.h"

#include <wx/dc.h>

#include "wx/DipScaling.h"

namespace {

constexpr int kDropdownArrowDip = 14;

}  // namespace

MyToolBarArtProvider::MyToolBarArtProvider(const wxWindow* window) {
  SetElementSize(wxAUI_TBART_DROPDOWN_SIZE, ScaleFromDIP(window, kDropdownArrowDip));
}

MyToolBarArtProvider::~MyToolBarArtProvider() = default;

wxAuiToolBarArt* MyToolBarArtProvider::Clone() {
  auto* copy = new MyToolBarArtProvider;
  // Already in the window's pixels, so copied without scaling again.
  copy->SetElementSize(wxAUI_TBART_DROPDOWN_SIZE, GetElementSize(wxAUI_TBART_DROPDOWN_SIZE));
  return copy;
}

void MyToolBarArtProvider::DrawBackground(wxDC& dc, wxWindow*, const wxRect& rect) {
  wxRect area = rect;
  // A 100 by 30 area becomes 102 by 32, its outline outside rect.
  area.Inflate(1);
  dc.SetBrush(wxBrush(wxColour(255, 255, 255)));
  dc.DrawRectangle(area);
}
