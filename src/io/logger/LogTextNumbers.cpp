#include "io/logger/LogTextNumbers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace velmora::logtext {

namespace {

// The digit and rounding steps run several times per row: each form builds
// them in (VM_ALWAYS_INLINE) rather than calling out for a few instructions
// (bench_csv_rows BM_PutRow/0).

// to_chars prints infinities and NaN as "inf" and "nan" with their sign, as
// printf does; it never looks at the locale.
char* print(char* out, double value, std::chars_format format, int precision) {
  const auto result = std::to_chars(out, out + kMaxNumberText, value, format, precision);
  if (result.ec != std::errc()) {
    const char* text = std::isnan(value) ? "nan" : "0";
    const size_t length = std::strlen(text);
    std::memcpy(out, text, length);
    return out + length;
  }
  return result.ptr;
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr uint64_t kIntegerPowers[] = {1ULL,
                                       10ULL,
                                       100ULL,
                                       1000ULL,
                                       10000ULL,
                                       100000ULL,
                                       1000000ULL,
                                       10000000ULL,
                                       100000000ULL,
                                       1000000000ULL,
                                       10000000000ULL,
                                       100000000000ULL,
                                       1000000000000ULL,
                                       10000000000000ULL,
                                       100000000000000ULL,
                                       1000000000000000ULL,
                                       10000000000000000ULL,
                                       100000000000000000ULL,
                                       1000000000000000000ULL,
                                       10000000000000000000ULL};

// The number of decimal digits of n (0 has none): from its bit length,
// whose digit count is off by at most one.
int digitCount(uint64_t n) {
  const int bits = 64 - std::countl_zero(n | 1);
  const int guess = (bits * 1233) >> 12;  // 1233 / 4096 is just above log10(2)
  return guess + 1 - (n < kIntegerPowers[guess] ? 1 : 0);
}

// Decimal digits of n, most significant first, at least `width` (up to 20)
// of them, written from the last digit back.
VM_ALWAYS_INLINE char* putDigits(char* out, uint64_t n, int width) {
  if (n < 10 && width <= 1) {  // counts and whole readings are mostly one digit
    *out = static_cast<char>('0' + n);
    return out + 1;
  }
  const int count = std::max(digitCount(n), width);
  char* const end = out + count;
  char* p = end;
  while (n >= 100) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * (n % 100), 2);
    n /= 100;
  }
  if (n >= 10) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * n, 2);
  } else if (n > 0 || p == end) {
    *--p = static_cast<char>('0' + n);
  }
  while (p > out) *--p = '0';
  return end;
}

// Eight digits assembled in a register, byte k of the word the text's
// character k: stored with one unaligned copy and searched for trailing
// zeros by their bits, without a loop over the characters.
static_assert(std::endian::native == std::endian::little, "digit words are little-endian");

// The three digits of each n below 1000 in the low bytes of a word, character
// k in byte k.
constexpr auto kDigitTriples = [] {
  std::array<uint32_t, 1000> table{};
  for (uint32_t n = 0; n < 1000; ++n) {
    table[n] = (('0' + n / 100) | (('0' + n / 10 % 10) << 8) | (('0' + n % 10) << 16));
  }
  return table;
}();

// The six digits of n (n < 10^6), leading zeros included, in bytes 0 to 5
// of a word whose two top bytes are zero: two table entries, one division
// by a constant.
VM_ALWAYS_INLINE uint64_t sixDigitWord(uint32_t n) {
  return kDigitTriples[n / 1000] | (uint64_t{kDigitTriples[n % 1000]} << 24);
}

// The eight digits of n (n < 10^8), leading zeros included: a pair of the
// digit-pair table, then the six digits.
VM_ALWAYS_INLINE uint64_t eightDigitWord(uint32_t n) {
  uint16_t pair = 0;
  std::memcpy(&pair, kDigitPairs + 2 * (n / 1000000), sizeof pair);
  return pair | (sixDigitWord(n % 1000000) << 16);
}

// The nearest integer to `scaled` when that is clear. Every caller scales
// an exact double by an exact power of ten to below 10^9 with one rounding,
// an error under 10^-7 of a unit: only a value within a millionth of a half
// needs the exact rounding.
VM_ALWAYS_INLINE bool clearlyRounded(double scaled, uint64_t& n) {
#if defined(__x86_64__)
  // One conversion each way: to the nearest integer, a tie to the even one
  // (the default rounding, as below), and back for the distance.
  const int64_t integer = _mm_cvtsd_si64(_mm_set_sd(scaled));
  const double nearest = static_cast<double>(integer);
#else
  // 1.5 * 2^52, where doubles step by 1: the sum is `scaled` rounded to an
  // integer (0 <= scaled < 2^51), which its low 51 mantissa bits hold, and
  // the sum less the constant is that integer exactly.
  constexpr double kRoundingShift = 6755399441055744.0;
  const double shifted = scaled + kRoundingShift;
  const double nearest = shifted - kRoundingShift;
  uint64_t bits = 0;
  std::memcpy(&bits, &shifted, sizeof bits);
  const auto integer = static_cast<int64_t>(bits & ((uint64_t{1} << 51) - 1));
#endif
  // One comparison: a pair of them would branch on which side of the half
  // the fraction lies, a coin toss for measured values.
  if (std::fabs(scaled - nearest) > 0.5 - 1e-6) return false;
  n = static_cast<uint64_t>(integer);
  return true;
}

// Below 2^53 a magnitude's whole part is an exact integer and its fraction
// an exact double.
constexpr double kSplitLimit = 9007199254740992.0;
constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};

// The magnitude's fraction rounded to `decimals` digits (0 to 9), the whole
// part carried; false next to a tie or beyond the split limit.
VM_ALWAYS_INLINE bool splitRounded(double magnitude, int decimals, uint64_t& whole,
                                   uint64_t& fraction) {
  if (!(magnitude < kSplitLimit)) return false;
  const auto integral = static_cast<int64_t>(magnitude);  // signed both ways, as clearlyRounded
  whole = static_cast<uint64_t>(integral);
  const double part = magnitude - static_cast<double>(integral);  // exact
  if (!clearlyRounded(part * kPowers[decimals], fraction)) return false;
  if (fraction == kIntegerPowers[decimals]) {
    ++whole;
    fraction = 0;
  }
  return true;
}

// A time's whole seconds and nine decimals as printf rounds them: the
// exact binary value to the nearest nanosecond, a tie to the even one. The
// magnitude is m * 2^-s; m * 10^9 (at most 83 bits, in two words) shifted
// right by s is the count of nanoseconds, the bits shifted out decide the
// rounding. No floating-point step, so no chain of conversions, and no
// division but by the constant 10^9. Taken for 1 <= s <= 63 (from about
// half a millisecond up) and counts below 2^64 (about 584 years); false
// otherwise, for the other roundings.
VM_ALWAYS_INLINE bool exactNanoseconds(uint64_t bits, uint64_t& whole, uint64_t& fraction) {
  const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
  const int shift = 1075 - biased;
  if (shift < 1 || shift > 63) return false;
  const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
#ifdef __SIZEOF_INT128__
  const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * 1000000000u;
  const auto high = static_cast<uint64_t>(scaled >> 64);
  const auto low = static_cast<uint64_t>(scaled);
#else
  // No 128-bit type (x86): the product from the mantissa's two 32-bit halves.
  const uint64_t lowPart = (mantissa & 0xFFFFFFFFu) * 1000000000u;
  const uint64_t highPart = (mantissa >> 32) * 1000000000u;
  const uint64_t low = lowPart + (highPart << 32);
  const uint64_t high = (highPart >> 32) + (low < lowPart ? 1u : 0u);
#endif
  if ((high >> shift) != 0) return false;
  uint64_t count = (high << (64 - shift)) | (low >> shift);
  const uint64_t below = low & ((uint64_t{1} << shift) - 1);
  const uint64_t half = uint64_t{1} << (shift - 1);
  if (below > half || (below == half && (count & 1) != 0)) {
    if (++count == 0) return false;  // carried past 2^64
  }
  whole = count / 1000000000u;
  fraction = count % 1000000000u;
  return true;
}

}  // namespace

char* putUnsigned(char* out, uint32_t value) { return putDigits(out, value, 1); }

// 10^(k - 1) for k from 0 to 11: the factors that scale a magnitude of
// decimal exponent 6 down to 10 to six digits. 10^-1, which is not exact,
// only scales values that print in exponent form.
constexpr double kGeneralScales[] = {1e-1, 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};

// For each binary exponent e from -14 to 19, the power of ten at or below
// 2^e (the decimal exponent of a magnitude of that binary exponent, or one
// less) and the factor that scales it to six digits: one table entry in
// place of the arithmetic that finds them.
struct GeneralScale {
  double factor;
  int32_t exponent;
};
constexpr auto kGeneralByBinary = [] {
  std::array<GeneralScale, 34> table{};
  for (int binary = -14; binary <= 19; ++binary) {
    const int exponent = (binary * 78913) >> 18;  // 78913 / 2^18 is just below log10(2)
    table[static_cast<size_t>(binary + 14)] = {kGeneralScales[6 - exponent], exponent};
  }
  return table;
}();

char* putGeneral(char* out, double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const auto biased = static_cast<uint32_t>(bits >> 52) & 0x7FF;
  // Six significant digits in fixed notation, by scaling the magnitude to an
  // integer of six digits: exact for any value not next to a rounding tie.
  // Whole numbers take the same way (their scaling is exact). Magnitudes
  // from 2^-14 (below 10^-4) to 2^20 (above 10^6), told by the binary
  // exponent alone; those that print in exponent form show it in their
  // decimal exponent.
  if (biased - (1023 - 14) < 34) {
    const double magnitude = std::fabs(value);
    // The decimal exponent of the magnitude from its binary one: the
    // power of ten at or below 2^e, so the exponent itself or one less,
    // which a scaled value of seven digits shows. The scaled magnitude is
    // then at least 10^5 and below 10^6, except that the scaling's rounding
    // may give 10^6 itself, which rounds up as the value does.
    const GeneralScale& guess = kGeneralByBinary[biased - (1023 - 14)];
    int exponent = guess.exponent;
    double scaled = magnitude * guess.factor;
    if (scaled >= 1e6) {
      ++exponent;
      scaled = magnitude * kGeneralScales[6 - exponent];
    }
    uint64_t digits = 0;
    if (clearlyRounded(scaled, digits)) {
      if (digits == 1000000) {  // rounded up to the next power of ten
        digits = 100000;
        ++exponent;
      }
      // printf's fixed notation: decimal exponents -4 to 5 of the rounded
      // value.
      if (static_cast<unsigned>(exponent + 4) <= 9) {
        // digits holds six significant digits; the point stands after
        // exponent + 1 of them (before them, behind -exponent - 1 zeros,
        // for a negative exponent). Trailing zeros behind it go.
        // The pieces are copied in fixed widths of eight bytes, which the
        // caller's room for a number holds, and the end put where the text
        // ends: no copy of a length known only now. The six digits stay in
        // a register (bytes 0 to 5, then zero bytes), never stored and read
        // back in other widths, and their trailing zeros are counted by bits.
        const uint64_t six = sixDigitWord(static_cast<uint32_t>(digits));
        // The first digit is not 0: the zero bytes above the sixth digit
        // and the trailing '0' digits are the leading zero bits' bytes, and
        // the word has a bit set (no test for an empty word).
        const int last =
            7 - static_cast<int>(
                    static_cast<unsigned>(__builtin_clzll(six ^ 0x0000303030303030ULL)) / 8);
        // The sign bit of a value that is not zero.
        *out = '-';
        out += bits >> 63;
        if (exponent >= 0) {
          const int whole = exponent + 1;
          std::memcpy(out, &six, 8);
          if (last < whole) return out + whole;
          out[whole] = '.';
          const uint64_t behind = six >> (8 * whole);
          std::memcpy(out + whole + 1, &behind, 8);
          return out + last + 2;
        }
        std::memcpy(out, "0.000000", 8);
        char* const first = out + 1 - exponent;  // behind "0." and -exponent - 1 zeros
        std::memcpy(first, &six, 8);
        return first + last + 1;
      }
    }
  } else if ((bits << 1) == 0) {
    // A reading of exactly zero is common; printf keeps a negative zero's sign.
    *out = '-';
    out += bits >> 63;
    *out = '0';
    return out + 1;
  }
  return print(out, value, std::chars_format::general, 6);
}

void appendGeneral(std::string& out, double value) {
  char buffer[kMaxNumberText];
  out.append(buffer, putGeneral(buffer, value));
}

std::string general(double value) {
  std::string text;
  appendGeneral(text, value);
  return text;
}

namespace {

// printf's %.<decimals>f; a constant `decimals` lays the digits out for
// that count when compiled (bench_csv_rows BM_PutRow/1).
VM_ALWAYS_INLINE char* fixedText(char* out, double value, int decimals) {
  uint64_t whole = 0;
  uint64_t fraction = 0;
  if (decimals >= 0 && decimals <= 9 && splitRounded(std::fabs(value), decimals, whole, fraction)) {
    if (std::signbit(value)) *out++ = '-';
    out = putDigits(out, whole, 1);
    if (decimals == 0) return out;
    *out++ = '.';
    if (decimals == 2) {  // the two digits of a pair, leading zero included
      std::memcpy(out, kDigitPairs + 2 * fraction, 2);
      return out + 2;
    }
    return putDigits(out, fraction, decimals);
  }
  return print(out, value, std::chars_format::fixed, decimals);
}

}  // namespace

char* putFixed(char* out, double value, int decimals) { return fixedText(out, value, decimals); }

char* putHundredths(char* out, double value) { return fixedText(out, value, 2); }

std::string fixed(double value, int decimals, int width) {
  char buffer[kMaxNumberText];
  std::string text(buffer, putFixed(buffer, value, decimals));
  if (static_cast<int>(text.size()) < width) {
    text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
  }
  return text;
}

char* putTime(char* out, double seconds, WholeSeconds& last) {
  uint64_t bits = 0;
  std::memcpy(&bits, &seconds, sizeof bits);
  uint64_t whole = 0;
  uint64_t fraction = 0;
  if (exactNanoseconds(bits, whole, fraction)) {
    *out = '-';
    out += bits >> 63;
    if (whole != last.value) {
      if (whole >= 100000000) {
        out = putDigits(out, whole, 1);
      } else {
        // Below 10^8 the eight digits of a word with its leading zeros
        // dropped (one digit stays), kept for the next time.
        const uint64_t word = eightDigitWord(static_cast<uint32_t>(whole));
        // Character k is byte k: the leading zeros are the low bytes. A
        // stop bit above the seventh character keeps at least one digit.
        const int zeros =
            std::countr_zero((word ^ 0x3030303030303030ULL) | (uint64_t{1} << 56)) / 8;
        last = {whole, word >> (8 * zeros), 8 - zeros};
      }
    }
    if (whole == last.value) {
      std::memcpy(out, &last.text, sizeof last.text);
      out += last.length;
    }
    // The point and the first three decimals in one word, the other six in
    // another: one division to split them, one more within the six.
    const uint32_t head = '.' | (kDigitTriples[static_cast<uint32_t>(fraction / 1000000)] << 8);
    const uint64_t six = sixDigitWord(static_cast<uint32_t>(fraction % 1000000));
    std::memcpy(out, &head, sizeof head);
    std::memcpy(out + 4, &six, sizeof six);
    // The first decimal stays; trailing zeros behind it go. A byte of the
    // marks is not zero where its character is not a '0' digit; the six's
    // two top bytes are zero, the point's byte is not.
    const uint64_t sixMarks = six ^ 0x0000303030303030ULL;
    if (sixMarks != 0) return out + 12 - std::countl_zero(sixMarks) / 8;
    // The first decimal's bit keeps it.
    const uint32_t headMarks = (head ^ 0x30303000u) | 0x100u;
    return out + 4 - std::countl_zero(headMarks) / 8;
  }
  char* const start = out;
  out = print(out, seconds, std::chars_format::fixed, 9);
  while (out - start > 1 && out[-1] == '0' && out[-2] != '.') --out;
  return out;
}

char* putTimeMade(char* out, double seconds, TimeTexts& kept) {
  uint64_t bits = 0;
  std::memcpy(&bits, &seconds, sizeof bits);
  char* const end = putTime(out, seconds, kept.seconds);
  const auto length = static_cast<size_t>(end - out);
  if (length <= TimeTexts::kCachedTimeText) {
    TimeTexts::Entry& entry = kept.entries[TimeTexts::IndexOf(bits)];
    entry.bits = bits;
    std::memcpy(entry.text, out, length);
    entry.text[TimeTexts::kCachedTimeText] = static_cast<char>(length);
  }
  return end;
}

char* putTime(char* out, double seconds) {
  WholeSeconds none;
  return putTime(out, seconds, none);
}

void appendTime(std::string& out, double seconds) {
  char buffer[kMaxNumberText];
  out.append(buffer, putTime(buffer, seconds));
}

}  // namespace velmora::logtext
