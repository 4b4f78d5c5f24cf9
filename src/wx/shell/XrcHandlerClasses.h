// The layout handlers the program registers, in registration order, with the
// XRC object classes each of them builds. A layout that uses any other class
// would fail to load, so the display-free layout test checks every layout file
// against this table.
#pragma once

#include <array>
#include <string_view>
#include <vector>

// One row of the table: a handler's class name and the values of the XRC class attribute it
// accepts. Besides real window classes these include pseudo-classes such as "sizeritem" or
// "notebookpage", which exist only inside layout files.
struct XrcHandlerClasses {
  // A view, not a copy, as are the class names. The rows use string literals, which last for the
  // whole program; a temporary string would leave a dangling view.
  std::string_view handler;
  std::vector<std::string_view> classes;
};

// The size is part of the return type, so adding or removing a row means changing it here and at
// the table. Too many rows do not compile, but too few do, leaving rows with an empty handler name
// at the end.
inline const std::array<XrcHandlerClasses, 31>& RegisteredXrcHandlers() {
  // Built on the first call and, the function being inline, shared by every source file that
  // includes it. The reference returned stays valid until the program exits.
  static const std::array<XrcHandlerClasses, 31> handlers{{
      {"wxDialogXmlHandler", {"wxDialog"}},
      {"wxPanelXmlHandler", {"wxPanel"}},
      {"wxSizerXmlHandler",
       {"wxBoxSizer", "wxStaticBoxSizer", "wxGridSizer", "wxFlexGridSizer", "wxGridBagSizer",
        "wxWrapSizer", "wxStdDialogButtonSizer", "sizeritem", "spacer"}},
      {"wxFrameXmlHandler", {"wxFrame"}},
      {"wxScrolledWindowXmlHandler", {"wxScrolledWindow"}},
      {"wxBitmapButtonXmlHandler", {"wxBitmapButton"}},
      {"wxButtonXmlHandler", {"wxButton"}},
      {"wxCheckBoxXmlHandler", {"wxCheckBox"}},
      {"wxChoiceXmlHandler", {"wxChoice"}},
      {"wxCollapsiblePaneXmlHandler", {"wxCollapsiblePane", "panewindow"}},
      {"wxColourPickerCtrlXmlHandler", {"wxColourPickerCtrl"}},
      {"wxComboBoxXmlHandler", {"wxComboBox"}},
      {"wxCommandLinkButtonXmlHandler", {"wxCommandLinkButton"}},
      {"wxGaugeXmlHandler", {"wxGauge"}},
      {"wxHyperlinkCtrlXmlHandler", {"wxHyperlinkCtrl"}},
      {"wxListBoxXmlHandler", {"wxListBox"}},
      {"wxListCtrlXmlHandler", {"wxListCtrl", "listcol", "listitem"}},
      {"wxMenuXmlHandler", {"wxMenu", "wxMenuItem", "separator", "break"}},
      {"wxMenuBarXmlHandler", {"wxMenuBar"}},
      {"wxNotebookXmlHandler", {"wxNotebook", "notebookpage"}},
      {"wxRadioBoxXmlHandler", {"wxRadioBox"}},
      {"wxRadioButtonXmlHandler", {"wxRadioButton"}},
      {"wxSimplebookXmlHandler", {"wxSimplebook", "simplebookpage"}},
      {"wxSliderXmlHandler", {"wxSlider"}},
      {"wxSpinCtrlXmlHandler", {"wxSpinCtrl"}},
      {"wxSplitterWindowXmlHandler", {"wxSplitterWindow"}},
      {"wxStaticBitmapXmlHandler", {"wxStaticBitmap"}},
      {"wxStaticLineXmlHandler", {"wxStaticLine"}},
      {"wxStaticTextXmlHandler", {"wxStaticText"}},
      {"wxTextCtrlXmlHandler", {"wxTextCtrl"}},
      {"wxTreeCtrlXmlHandler", {"wxTreeCtrl"}},
  }};
  return handlers;
}
