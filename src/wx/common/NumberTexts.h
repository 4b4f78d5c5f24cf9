// Number texts the main window and the dialogs share: the number at the end
// of a name and a real number's short text.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <cstdint>

// The signed number that ends a text ("COM12" -> 12, "node7.vmlog" -> 7,
// "x-5" -> -5, "12-3" -> 12); -1 when there is none or it does not fit.
int32_t GetTrailingNumber(const wxString& text);

// "%.8f" in the C locale without trailing zeros or a bare decimal point:
// 2.0 -> "2", 12.30 -> "12.3".
wxString DoubleToString(double value);
