// Constant texts and label tables of the GUI's dialogs and controls, each
// with its user. Choices are filled with a table in order and map the chosen
// text back by comparing it with the table.
//
// Window-free (wxBase only).
#pragma once

#include <array>

// Digital I/O dialog: trigger output and input types, the output voltage
// ranges without and with 50 Ohm impedance (each offered only when the node
// reports it; a symmetric range only with its positive one), the I/O modes
// (the position is the page and the kind of configuration built).
inline constexpr std::array<const wchar_t*, 3> TriggerOutputTypeLabels{L"Pulse", L"Level",
                                                                       L"Toggle"};
inline constexpr std::array<const wchar_t*, 2> TriggerInputTypeLabels{L"Edge", L"Level"};
inline constexpr std::array<const wchar_t*, 5> OutputVoltageRangeLabels{
    L"0.0 - 3.3", L"0.0 - 5.0", L"0.0 - 6.6", L"0.0 - 10.0", L"-10.0 - 10.0"};
inline constexpr std::array<const wchar_t*, 3> OutputVoltageRangeLabels50Ohm{
    L"0.0 - 3.3", L"0.0 - 5.0", L"-5.0 - 5.0"};
inline constexpr const wchar_t* ModeNotSupportedText = L"This mode is not supported.";
inline constexpr std::array<const wchar_t*, 5> IOModeLabels{L"Disabled", L"Analog", L"Trigger",
                                                            L"Sync", L"Capabilities"};

// The layout dialog's entry for a fresh layout of the user's own, listed after
// the predefined layouts; a stored layout of this name is never listed.
inline constexpr const wchar_t* CustomLayoutName = L"Custom Layout";

// The 3D view's modes 0 to 4 in the tracker window.
inline constexpr std::array<const wchar_t*, 5> TrackerViewNames{L"Normal", L"Model", L"AlongSide",
                                                                L"Arm", L"Body"};
// The name of a view mode; "Unknown" outside 0 to 4.
const wchar_t* TrackerViewName(int mode);

// The legend list's columns in order and their first widths in characters;
// column 0 always shows.
inline constexpr std::array<const wchar_t*, 6> LegendColumnNames{
    L"NodeID", L"Connection", L"Battery", L"Loss", L"Flash", L"GNSS"};
inline constexpr std::array<int, 6> LegendColumnWidths{15, 12, 12, 10, 8, 8};

// The lock the plot scales draw at a locked axis end: one character, U+1F512
// (a wide character holds it whole here).
inline constexpr wchar_t LockSymbol[] = L"\U0001F512";
