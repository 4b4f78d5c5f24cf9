// The validator of the name a plot layout is saved under: it refuses an
// empty name and the reserved names (held in the base's exclude list) with
// the texts of LayoutNameError, which the text-entry box shows while it
// stays open. No character filtering; bound to no string variable.
//
// GUI thread only.
#pragma once

#include <wx/valtext.h>

#include <vector>

class myTextValidator : public wxTextValidator {
public:
  explicit myTextValidator(const std::vector<wxString>& reserved);
  myTextValidator(const myTextValidator& other);
  ~myTextValidator() override;

  // The text control keeps its own copy.
  wxObject* Clone() const override;
  // The error text; empty when the value is accepted.
  wxString IsValid(const wxString& value) const override;
};
