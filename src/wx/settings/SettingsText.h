// Text encodings of the GUI settings store: Base64 texts and lists, the
// escape that keeps a backslash before "%" through a store that expands
// variables, and the group names that profiles are kept under.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <vector>

// Base64 of the text's UTF-8 bytes, "="-padded.
wxString EncodeBase64Text(const wxString& text);
// The reverse; throws std::runtime_error (from the library's decoder) on a
// character outside the Base64 alphabet, so a caller can keep what it had.
wxString DecodeBase64Text(const wxString& text);
// Every item's Base64 text followed by ";"; an empty list is the empty text.
wxString EncodeBase64List(const std::vector<wxString>& items);
// Splits at ";", drops empty pieces, decodes each; throws as DecodeBase64Text.
std::vector<wxString> DecodeBase64List(const wxString& text);

// A copy in which every backslash directly followed by "%" is doubled.
wxString EscapeConfigText(const wxString& text);

// The group a profile lives in. The store reads "/" and ".." in a group
// name as path steps, so a name could reach other groups: "%" becomes
// "%25", "/" "%2F" and a leading "." "%2E".
wxString ProfileGroupName(const wxString& profile);
// The profile name of a group name (the reverse of ProfileGroupName; other
// "%" sequences stay as they are).
wxString ProfileNameFromGroup(const wxString& group);
