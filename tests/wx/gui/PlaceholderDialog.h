// A dialog for the tests of the dialogs' shared helpers: a sizer holding a
// text, an "Apply" button and the two info bar placeholders.
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

namespace velmora::placeholder_dialog {

struct PlaceholderDialog {
  wxDialog* dialog = new wxDialog(nullptr, wxID_ANY, "Helpers");
  wxStaticText* top = nullptr;
  wxStaticText* bottom = nullptr;
  wxButton* apply = nullptr;

  PlaceholderDialog() {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    top = new wxStaticText(dialog, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0,
                           "test_infobar_placeholder_top");
    apply = new wxButton(dialog, wxXmlResource::GetXRCID("test_apply"), "Apply");
    bottom = new wxStaticText(dialog, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0,
                              "test_infobar_placeholder_bottom");
    sizer->Add(top, 0, wxEXPAND);
    sizer->Add(apply, 0, wxALL, 5);
    sizer->Add(bottom, 0, wxEXPAND);
    dialog->SetSizerAndFit(sizer);
  }
  ~PlaceholderDialog() { delete dialog; }
  PlaceholderDialog(const PlaceholderDialog&) = delete;
  PlaceholderDialog& operator=(const PlaceholderDialog&) = delete;
};

}  // namespace velmora::placeholder_dialog
