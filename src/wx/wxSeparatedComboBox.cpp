/*
 * Derives separators from the item text alone: IsSeparator is the one test that drawing, measuring
 * and background painting share, so an item with an empty text changes in all three together.
 * Whatever is not a separator goes to the base class.
 */
#include "wx/wxSeparatedComboBox.h"

#include <wx/dc.h>
#include <wx/pen.h>

#include <climits>

wxSeparatedComboBox::wxSeparatedComboBox(wxWindow* parent)
    : wxOwnerDrawnComboBox(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                           nullptr, wxCB_READONLY, wxDefaultValidator, "comboBox") {}

wxSeparatedComboBox::~wxSeparatedComboBox() = default;

bool wxSeparatedComboBox::IsSeparator(int item) const {
  // The index checks must come first, since GetString needs a valid item.
  return item != wxNOT_FOUND && static_cast<unsigned>(item) < GetCount() &&
         GetString(static_cast<unsigned>(item)).empty();
}

void wxSeparatedComboBox::OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const {
  if (!IsSeparator(item)) {
    wxOwnerDrawnComboBox::OnDrawItem(dc, rect, item, flags);
    return;
  }
  dc.SetPen(*wxLIGHT_GREY_PEN);
  const wxCoord y = rect.y + rect.height / 2;
  // The popup's rows start at its left edge, so the line is placed from 0.
  dc.DrawLine(2, y, rect.width - 2, y);
}

wxCoord wxSeparatedComboBox::OnMeasureItem(size_t item) const {
  // The bound keeps the cast to int from changing the value.
  if (item <= static_cast<size_t>(INT_MAX) && IsSeparator(static_cast<int>(item))) {
    return kSeparatorHeight;
  }
  return wxOwnerDrawnComboBox::OnMeasureItem(item);
}

void wxSeparatedComboBox::OnDrawBackground(wxDC& dc, const wxRect& rect, int item,
                                           int flags) const {
  if (IsSeparator(item)) return;
  wxOwnerDrawnComboBox::OnDrawBackground(dc, rect, item, flags);
}
