// The read-only layout choice of the plot layout dialog: an owner-drawn
// combo box that draws every item with an empty text as a thin light-grey
// line, 8 pixels high and never highlighted, so that an empty entry
// separates the built-in layouts from the saved ones. Picking a separator
// raises the ordinary selection event; the owner moves the selection on.
//
// GUI thread only.
#pragma once

#include <wx/odcombo.h>

class wxSeparatedComboBox : public wxOwnerDrawnComboBox {
public:
  // Read-only, no items, any id, the window name "comboBox".
  explicit wxSeparatedComboBox(wxWindow* parent);
  ~wxSeparatedComboBox() override;

  // The height of a separator line's row.
  static constexpr wxCoord kSeparatorHeight = 8;

protected:
  // A separator: a line across the middle of its row; anything else (and
  // index -1, the control itself without a selection) as the base draws it.
  void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override;
  wxCoord OnMeasureItem(size_t item) const override;
  // A separator gets no background, so it never shows highlighted.
  void OnDrawBackground(wxDC& dc, const wxRect& rect, int item, int flags) const override;

private:
  bool IsSeparator(int item) const;
};
