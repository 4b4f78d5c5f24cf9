// Text rules of log files that the main window and the dialogs share: a
// file's log type from its name, the file dialog filter that suits a path,
// and the choice texts of what a log writer does with an existing file.
//
// Window-free (wxBase only): the controls that show these texts wrap them in
// LogFileControls.h.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <array>
#include <optional>

// The text after the last "." of a name (the whole name without a "."), in
// lower case.
wxString NameExtension(const wxString& name);

// 1 vmlog, 2 CSV, 3 BVH, 4 MAT, 5 V3D ("v3d" or "visual3d"), 0 anything else;
// a ".gz", ".bz2" or ".z" ending is looked through.
int GetLogFileType(const wxString& name);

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
