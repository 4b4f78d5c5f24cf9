// The typed fields and channel choices of the two analog-input blocks of the
// sensor dialogs, without a window: the older ADC block's two input choices
// (which items stand for which input, and how the second follows the first)
// and the limits of its scales and offsets, and those of the
// second-generation inputs' scale and offset.
//
// The limits are those of the records' wire forms: the ADC block sends its
// scales as signed Q11 16-bit numbers and its offsets in 16 bits, an ADC2
// input its offset in 24 bits and its scale within plus or minus 24.
//
// Window-free (wxBase only); numbers are read in the C locale.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <optional>

#include "data/config/ADCConfig.h"

// The first choice lists the inputs by their bit, 0 ("A2/VBAT") to 7 ("A7"),
// then "None"; the second the inputs 1 ("A0") to 7, then "None".
inline constexpr int kADCFirstChannelItems = 9;
inline constexpr int kADCSecondChannelItems = 8;

// The item that shows an input (its "None" item for none, and for the
// second choice item 0 for input 0, which it cannot show).
int ADCFirstChannelItem(velmora::ADCChannel channel);
int ADCSecondChannelItem(velmora::ADCChannel channel);
// The input an item stands for; no selection (-1) and the "None" item (or
// any item beyond the inputs) stand for none.
velmora::ADCChannel ADCFirstChannelOfItem(int item);
velmora::ADCChannel ADCSecondChannelOfItem(int item);

// The item the second choice moves to when the choices show items `first`
// and `second` (-1 for no selection), so that the second input stays above
// the first: item `first` (the input after the first) or, past the second
// choice's `secondCount` items, its last ("None"); nothing to do while the
// second input already lies above the first.
std::optional<int> ADCSecondChannelFollowing(int first, int second, int secondCount);

// A scale the ADC block takes: a real number that stays strictly within
// plus or minus 16 as the record's single-precision value (a typed
// 15.99999999 would reach the node as -16).
std::optional<float> ParseADCScale(const wxString& text);
// An offset of the ADC block: a whole number from -32768 to 32767.
std::optional<int16_t> ParseADCOffset(const wxString& text);

// A scale of an ADC2 input: a real number strictly within plus or minus 24.
std::optional<float> ParseADC2Scale(const wxString& text);
// An offset of an ADC2 input: a whole number from -8388608 to 8388607.
std::optional<int32_t> ParseADC2Offset(const wxString& text);
