/*
 * Judges a layout name in two stages: LayoutNameError tests it against the names kept in the
 * base's exclude list, and only a name it accepts goes on to the wxTextValidator check. Clones
 * carry the list along through the base's copy constructor.
 */
#include "wx/myTextValidator.h"

#include "wx/plotlayout/LayoutNameRule.h"

myTextValidator::myTextValidator(const std::vector<wxString>& reserved)
    : wxTextValidator(wxFILTER_EMPTY | wxFILTER_EXCLUDE_LIST) {
  wxArrayString excludes;
  for (const wxString& name : reserved) excludes.push_back(name);
  SetExcludes(excludes);
}

myTextValidator::myTextValidator(const myTextValidator& other) : wxTextValidator(other) {}

myTextValidator::~myTextValidator() = default;

wxObject* myTextValidator::Clone() const { return new myTextValidator(*this); }

wxString myTextValidator::IsValid(const wxString& value) const {
  const wxArrayString& excludes = GetExcludes();
  const wxString error =
      LayoutNameError(value, std::vector<wxString>(excludes.begin(), excludes.end()));
  if (!error.empty()) return error;
  return wxTextValidator::IsValid(value);
}
