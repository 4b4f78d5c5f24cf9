// How the node dialogs read a number typed into a text field or a prompt: as
// the C library's decimal conversion does (leading white space skipped, an
// optional sign, then the digits up to the first other character; a text
// without digits reads as 0), and a value beyond [low, high] reads as the
// nearest limit. Callers cut the result to their field's width in two's
// complement, so "-1" fills an unsigned field with ones.
//
// Free of the toolkit (the fuzz target builds it alone); total: no exception.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

inline constexpr int64_t kDecimalFieldLow = std::numeric_limits<int32_t>::min();
inline constexpr int64_t kDecimalFieldHigh = std::numeric_limits<int32_t>::max();
// The top of an unsigned 32-bit field, whose whole range a user may type.
inline constexpr int64_t kDecimalFieldHighUnsigned = std::numeric_limits<uint32_t>::max();

int64_t ReadDecimalField(const std::wstring& text, int64_t low = kDecimalFieldLow,
                         int64_t high = kDecimalFieldHigh);
