// The texts the connection dialog reads from outside: numbers typed into its
// advanced settings and the keys of the library's Bluetooth list. Each reader
// is total (no exception) and strict: no sign, no blanks, no overflow.
//
// Free of the toolkit, so the fuzz target builds it alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace connection_texts {

// A whole decimal number that fits 32 bits.
std::optional<uint32_t> ParseDecimal(const std::wstring& text);
// Up to eight hexadecimal digits of either case, after an optional "0x" or
// "0X".
std::optional<uint32_t> ParseHex(const std::wstring& text);
// The Ethernet protocol ID: hexadecimal when the text begins with "0x", else
// decimal; the other base when that fails; 47806 (0xBABE) when both fail.
uint32_t ParseProtocolID(const std::wstring& text);
// A Bluetooth LE device address: 17 characters, ":" at positions 2, 5, 8,
// 11 and 14, hexadecimal digits of either case everywhere else.
bool IsDeviceAddress(const std::wstring& key);

}  // namespace connection_texts
