// The names of the 3D view's modes 0 to 4 in the tracker window (its view
// choice and the scene's caption).
//
// Window-free (no toolkit at all).
#pragma once

#include <array>

inline constexpr std::array<const wchar_t*, 5> TrackerViewNames{L"Normal", L"Model", L"AlongSide",
                                                                L"Arm", L"Body"};
// The name of a view mode; "Unknown" outside 0 to 4.
const wchar_t* TrackerViewName(int mode);
