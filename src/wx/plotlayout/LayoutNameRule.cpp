/*
 * Tests for an empty name first, then searches the reserved list, and returns the first failure's
 * message.
 */
#include "wx/plotlayout/LayoutNameRule.h"

#include <algorithm>

wxString LayoutNameError(const wxString& name, const std::vector<wxString>& reserved) {
  if (name.empty()) return "Empty name not allowed.";
  if (std::find(reserved.begin(), reserved.end(), name) != reserved.end()) {
    return "This name is already in use.";
  }
  return wxString();
}
