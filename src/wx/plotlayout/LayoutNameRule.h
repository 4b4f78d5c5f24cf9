// The check of a name the user types to save a plot layout under: the
// layout-name validator of the save prompt shows its text and keeps the
// prompt open while it is not empty.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <vector>

// "Empty name not allowed." for an empty name, "This name is already in
// use." for one of the reserved names (exact, case-sensitive comparison);
// empty when the name is accepted (blanks only count as a name).
wxString LayoutNameError(const wxString& name, const std::vector<wxString>& reserved);
