// The V3D export settings dialog's rules without a window: the owner, the
// start times of the two time signals and the name of the file several logs
// are merged into before an export.
//
// Window-free.
#pragma once

#include <wx/string.h>

#include <optional>

bool IsValidOwner(const wxString& owner);
// A decimal floating-point number of 0 or more; nothing for any other text.
std::optional<double> ParseStartTime(const wxString& text);
// Whether the merge name is checked at all: only while merging is on and
// the merged file is not named after the first source.
bool MergeNameChecked(bool mergeEnable, bool useSourceName);
// Not empty; something after its last "."; none of the characters log file
// names may not hold.
bool IsValidMergeName(const wxString& name);
