#pragma once
// Numbers of the text log formats (CSV, BVH, V3D), as printf prints them in
// the "C" conventions whatever the process locale: "." as decimal point, no
// grouping.
//
// Sample times below 2^52 seconds are rounded to the nanosecond exactly in
// integer arithmetic (the binary value times 10^9, shifted). The %g values
// of ordinary magnitudes and the fixed-point values of moderate size are
// rounded by scaling them to an integer, a fraction of the cost of the
// exact decimal rounding: the scaling's error stays far below a millionth of
// a unit, so only a value within a millionth of a unit of a rounding tie,
// and the other magnitudes, take the exact rounding.
//
// The put forms write at `out` and return the end of what they wrote,
// never more than kMaxNumberText bytes: a row of n numbers needs room for
// n * kMaxNumberText bytes at most, and no size check per digit. They may
// use the room behind their end as scratch, up to kMaxNumberText bytes
// from `out`.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "data/AlwaysInline.h"

namespace velmora::logtext {

// The longest text of one number: a double's 309 integer digits, sign,
// point and nine decimals, with room to spare.
inline constexpr size_t kMaxNumberText = 330;

// printf's %g: six significant digits, trailing zeros dropped, exponent form
// for very small or large values; also a text stream's default format.
std::string general(double value);
void appendGeneral(std::string& out, double value);
char* putGeneral(char* out, double value);
// The same with an exact whole number of one digit written without a call:
// readings of exactly zero are common (an axis at rest, the vector part of
// an identity quaternion), and so is the identity's 1; their text is the
// digit or, as printf keeps the sign, "-" and the digit ("-0" too). Zero is
// told by its bits first; the other digits have no mantissa bits below the
// top four, which one more test of the bits rules out for almost every
// measured value, which then goes straight to putGeneral (bench_csv_rows
// BM_PutRow/0).
VM_ALWAYS_INLINE char* putGeneralOrDigit(char* out, double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  uint32_t digit = 0;
  if ((bits << 1) != 0) {
    if ((bits & ((uint64_t{1} << 48) - 1)) != 0) return putGeneral(out, value);
    const double magnitude = __builtin_fabs(value);
    if (!(magnitude < 10.0)) return putGeneral(out, value);
    digit = static_cast<uint32_t>(magnitude);
    if (static_cast<double>(digit) != magnitude) return putGeneral(out, value);
  }
  *out = '-';
  out += bits >> 63;
  *out = static_cast<char>('0' + digit);
  return out + 1;
}
// printf's %<width>.<decimals>f: fixed point, right-aligned, padded with
// spaces. `decimals` from 0 to 9.
std::string fixed(double value, int decimals, int width);
// printf's %.<decimals>f without padding.
char* putFixed(char* out, double value, int decimals);
// printf's %.2f: putFixed with two decimals, its digits laid out for that
// count.
char* putHundredths(char* out, double value);
// A sample time in seconds: printf's %.9f with the trailing zeros removed
// while a digit stays behind the point (12.5, 3.0, 0.000000001).
void appendTime(std::string& out, double seconds);
char* putTime(char* out, double seconds);
// The digits of a time's whole seconds below 10^8, kept from one time to
// the next: the rows of a log mostly share them, and the same number always
// has the same digits. A default one holds none.
struct WholeSeconds {
  uint64_t value = ~uint64_t{0};
  uint64_t text = 0;  // the digits, character k in byte k
  int length = 0;
};
// putTime, taking the whole seconds' digits from `last` when they are the
// same seconds and keeping them there otherwise.
char* putTime(char* out, double seconds, WholeSeconds& last);
// The texts of recent times, each kept under the time's bits: the nodes of
// a network sample at the same times, so the rows of one time come from
// many nodes, between those of a few other times. Each entry holds a text
// of up to kCachedTimeText characters, its length in the last byte; a
// default one holds the text of a zero time ("0.0") in every entry, which
// no other time's bits reach. The whole seconds' digits of the times that
// are not kept are kept as putTime keeps them.
struct TimeTexts {
  static constexpr size_t kEntries = 64;
  static constexpr size_t kCachedTimeText = 23;
  struct Entry {
    uint64_t bits = 0;
    char text[kCachedTimeText + 1] = {'0', '.', '0', 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      0,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 3};
  };
  Entry entries[kEntries];
  WholeSeconds seconds;
  // The entry a time's bits may be kept in: the top bits of their product
  // with an odd constant, which spreads times that differ in their low
  // mantissa bits only (times a fixed step apart) over the entries.
  static size_t IndexOf(uint64_t bits) { return (bits * 0x9E3779B97F4A7C15ULL) >> 58; }
};
static_assert(TimeTexts::kEntries == size_t{1} << (64 - 58));
// putTime by way of the cached times' texts: made and kept in its entry when
// the time is not the one kept there, copied from it when it is (in place,
// without a call: bench_csv_rows BM_PutRow/2). putCachedTime copies a kept
// one alone, returning null when
// the time is not kept; putTimeMade makes and keeps one.
inline char* putCachedTime(char* out, double seconds, const TimeTexts& kept) {
  uint64_t bits = 0;
  std::memcpy(&bits, &seconds, sizeof bits);
  const TimeTexts::Entry& entry = kept.entries[TimeTexts::IndexOf(bits)];
  if (entry.bits != bits) return nullptr;
  std::memcpy(out, entry.text, sizeof entry.text);
  return out + static_cast<uint8_t>(entry.text[TimeTexts::kCachedTimeText]);
}
char* putTimeMade(char* out, double seconds, TimeTexts& kept);
inline char* putTime(char* out, double seconds, TimeTexts& kept) {
  char* const end = putCachedTime(out, seconds, kept);
  return end != nullptr ? end : putTimeMade(out, seconds, kept);
}
// printf's %u.
char* putUnsigned(char* out, uint32_t value);
// The same for a value below 100, written without a call: counts and node
// IDs are mostly that small (bench_csv_rows BM_PutRow/0).
inline char* putSmallUnsigned(char* out, uint32_t value) {
  if (value < 10) {
    *out = static_cast<char>('0' + value);
    return out + 1;
  }
  out[0] = static_cast<char>('0' + value / 10);
  out[1] = static_cast<char>('0' + value % 10);
  return out + 2;
}

}  // namespace velmora::logtext
