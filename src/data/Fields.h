#pragma once
// Big-endian fields of 8, 16, 24 or 32 bits, fixed point, and the hexadecimal
// text of byte arrays. The free accessors take a raw pointer and trust the
// caller; record codecs use the bounded ByteReader/ByteWriter instead.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velmora::utils {

uint32_t getUnsigned(const uint8_t* p, const uint8_t& bits);
int32_t getSigned(const uint8_t* p, const uint8_t& bits);
float getFloat(const uint8_t* p, const uint8_t& bits);
void setUnsigned(uint8_t* p, const uint32_t& value, const uint8_t& bits);
void setSigned(uint8_t* p, const int32_t& value, const uint8_t& bits);
void setFloat(uint8_t* p, const float& value, const uint8_t& bits);

// value * 2^-q, in single precision.
float FixedPointToFloat(const int32_t& value, const int32_t& q);
// value * 2^q in single precision, truncated toward zero.
int32_t FloatToFixedPoint(const float& value, const int32_t& q);
// FloatToFixedPoint for values that go to a node: refuses (std::runtime_error
// naming `what`) a value that is not finite or whose scaled form does not fit
// a signed 32-bit integer, where the plain conversion would be undefined.
int32_t CheckedFloatToFixedPoint(float value, int32_t q, const char* what);

// Bytes of a hexadecimal text; skips a "[a,b) " prefix, "0x", white space and
// pairs that are not hexadecimal. Never fails.
std::vector<uint8_t> fromHex(const std::wstring& text);

// "[0,n) " followed by the first n bytes as upper-case hex, a blank after
// every fourth byte. n = 0 or n > size shows all bytes.
std::wstring toHexString(std::span<const uint8_t> bytes, size_t n);

}  // namespace velmora::utils
