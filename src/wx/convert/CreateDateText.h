// The creation date field of the native export settings, as text: checked
// while typing as a 32-bit unsigned number and stored by Apply as a signed
// 64-bit one, both the way the C library's wide-string conversions read
// them (leading white space and a sign allowed, the whole text a number, no
// range error). So five billion turns the field red while typing yet is
// stored, and minus five passes both (the unsigned conversion negates what
// fits).
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <optional>

// The typing check.
bool IsTypedCreateDate(const wxString& text);
// The date Apply stores; none for text that is no such number.
std::optional<int64_t> ParseCreateDate(const wxString& text);
