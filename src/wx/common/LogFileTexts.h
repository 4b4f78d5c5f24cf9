// Text rules the main window and the dialogs share: a file's log type from its
// name, the number at the end of a name, a real number's short text, the file
// dialog filter that suits a path, and the choice texts of what a log writer
// does with an existing file.
//
// Window-free (wxBase only): the controls that show these texts wrap them in
// GuiHelpers.h.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <array>
#include <cstdint>
#include <optional>

// The text after the last "." of a name (the whole name without a "."), in
// lower case.
wxString NameExtension(const wxString& name);

// 1 vmlog, 2 CSV, 3 BVH, 4 MAT, 5 V3D ("v3d" or "visual3d"), 0 anything else;
// a ".gz", ".bz2" or ".z" ending is looked through.
int GetLogFileType(const wxString& name);

// The signed number that ends a text ("COM12" -> 12, "node7.vmlog" -> 7,
// "x-5" -> -5, "12-3" -> 12); -1 when there is none or it does not fit.
int32_t GetTrailingNumber(const wxString& text);

// "%.8f" in the C locale without trailing zeros or a bare decimal point:
// 2.0 -> "2", 12.30 -> "12.3".
wxString DoubleToString(double value);

// The filter of a file dialog's wildcard ("Desc|*.a;*.b|Desc|*.c") that a path
// selects: 0 for an empty path; the first filter with a pattern for the path's
// extension (a compression ending looked through) or "*"; none when no filter
// matches, which leaves the selection as it is.
std::optional<int> FilterIndexForPath(const wxString& wildcard, const wxString& path);

// Choice texts of the log writers' existing-file rule, by its value 0-4.
const std::array<wxString, 5>& ExistBehaviourTexts();
// The value whose text equals a choice's text exactly; 2 (auto-number) when
// none does.
int ExistBehaviourFromText(const wxString& text);
// The entry of a choice control that shows a value: the one whose text equals
// the value's text ignoring case, else entry 0 (also for values outside 0-4).
int ExistBehaviourEntry(int value, const wxArrayString& entries);
