// The lock the plot scales draw at a locked axis end: one character, U+1F512
// (a wide character holds it whole here).
#pragma once

inline constexpr wchar_t LockSymbol[] = L"\U0001F512";
