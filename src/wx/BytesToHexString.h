// The dump of bytes that the node dialogs show of what they sent: "[0,n) "
// and the first n bytes as two upper-case hexadecimal digits each, a blank
// after every fourth byte; n is the count, or every byte when the count is 0
// or larger than their number. Pasted back into a hexadecimal field,
// velmora::utils::fromHex reads the same bytes from it.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <vector>

wxString BytesToHexString(const std::vector<uint8_t>& bytes, size_t count);
