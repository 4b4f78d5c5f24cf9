// The number texts of the text logs are printf's, byte for byte, in the "C"
// conventions: the shortest-digit forms must never differ from the exact
// rounding they stand in for.

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "io/logger/LogTextNumbers.h"

namespace velmora {
namespace log_text_numbers_test {

std::string printfText(const char* format, double value) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// "%.9f" and the CSV time rule: trailing zeros go while a digit stays.
std::string printfTime(double value) {
  std::string text = printfText("%.9f", value);
  while (text.size() > 1 && text.back() == '0' && text[text.size() - 2] != '.') text.pop_back();
  return text;
}

std::string general(double value) {
  std::string text;
  logtext::appendGeneral(text, value);
  return text;
}

std::string time(double value) {
  std::string text;
  logtext::appendTime(text, value);
  return text;
}

// The fixed-point forms the rows use (signal strength and status with two
// decimals, GNSS seconds three, coordinates seven), and the edges of the
// range the scaled rounding takes.
constexpr int kFixedDecimals[] = {0, 1, 2, 3, 7, 9};

std::string printfFixed(double value, int decimals) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

std::string fixed(double value, int decimals) {
  char buffer[logtext::kMaxNumberText];
  return std::string(buffer, logtext::putFixed(buffer, value, decimals));
}

std::string hundredths(double value) {
  char buffer[logtext::kMaxNumberText];
  return std::string(buffer, logtext::putHundredths(buffer, value));
}

// Values where the two roundings could part: decade and notation borders,
// sixth-digit ties, nine-decimal ties, the limits of the short form, signed
// zero, subnormals and the non-finite values.
const std::vector<double>& borderValues() {
  static const std::vector<double> values = [] {
    std::vector<double> v{0.0,
                          -0.0,
                          1.0,
                          -1.0,
                          0.1,
                          -9.81,
                          12.5,
                          3.0,
                          100.0,
                          123456.0,
                          1234567.0,
                          999999.0,
                          999999.5,
                          9999995.0,
                          0.0001,
                          0.00001,
                          0.000099999,
                          1e-9,
                          5e-10,
                          1.5e-9,
                          0.0000000015,
                          2.0000000005,
                          4194303.999999999,
                          4194304.0,
                          4194304.123,
                          1700000000.123,
                          1e300,
                          -1e-300,
                          std::numeric_limits<double>::denorm_min(),
                          std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN(),
                          0.1 + 0.2,
                          1.0 / 3.0,
                          2.5e-5,
                          -70.125,
                          -70.135};
    // The ends of the binary exponents the short %g form takes (2^-14 to
    // 2^20), what lies between them and 10^-4 and 10^6, and hundredths
    // whose binary value lies on either side of the half.
    v.insert(v.end(), {0x1p-14, 0x1p20, 9.99995e-5, 9.999994e-5, 9.9999951e-5, 999999.4999999,
                       999999.5000001, 1048575.5, -1048575.9, 0.005, 0.015, 1.005, -2.675});
    for (int e = -12; e <= 12; ++e) {
      const double p = std::pow(10.0, e);
      for (const double f : {1.0, 9.999995, 9.9999949, 1.000005, 4.5}) {
        v.push_back(f * p);
        v.push_back(std::nextafter(f * p, 0.0));
        v.push_back(std::nextafter(f * p, 1e308));
      }
    }
    return v;
  }();
  return values;
}

TEST(LogTextNumbers, BordersAsPrintfPrintsThem) {
  for (const double v : borderValues()) {
    SCOPED_TRACE(printfText("%.17g", v));
    EXPECT_EQ(general(v), printfText("%g", v));
    EXPECT_EQ(logtext::general(v), printfText("%g", v));
    for (const int d : kFixedDecimals) {
      EXPECT_EQ(fixed(v, d), printfFixed(v, d)) << d << " decimals";
    }
    EXPECT_EQ(logtext::fixed(v, 3, 9), printfText("%9.3f", v));
    EXPECT_EQ(hundredths(v), printfFixed(v, 2));
    if (!std::isnan(v)) {
      EXPECT_EQ(time(v), printfTime(v));
    }
  }
}

// Whole numbers, halves and values a hair beside them around the sizes
// where the scaled roundings switch to the exact one, for every form.
TEST(LogTextNumbers, SwitchoverValuesAsPrintfPrintsThem) {
  std::vector<double> values;
  for (const double base : {999999.0, 1e6, 4194304.0, 1e9, 4294967296.0, 9007199254740992.0,
                            9007199254740993.0, 1.8446744073709552e19}) {
    for (const double offset : {-1.0, -0.5, 0.0, 0.5, 1.0, 0.125}) {
      const double v = base + offset;
      values.insert(values.end(), {v, -v, std::nextafter(v, 0.0), std::nextafter(v, 1e308)});
    }
  }
  for (const double v : values) {
    SCOPED_TRACE(printfText("%.17g", v));
    EXPECT_EQ(general(v), printfText("%g", v));
    EXPECT_EQ(time(v), printfTime(v));
    for (const int d : kFixedDecimals) EXPECT_EQ(fixed(v, d), printfFixed(v, d)) << d;
  }
}

// Every place of the point and every count of trailing zeros the short
// forms lay out: digit patterns from one significant digit to six (and
// seven, which round, some up to the next power of ten) at each decimal
// exponent around the fixed-notation range, and times with one to nine
// decimals behind whole parts of one digit to ten.
TEST(LogTextNumbers, EveryPointPlaceAndZeroCountAsPrintfPrintsThem) {
  const char* const patterns[] = {"1",      "5",      "12",      "120",     "1203",
                                  "12034",  "120345", "100001",  "999999",  "9999995",
                                  "100000", "500005", "1000005", "9999994", "3000001"};
  for (const char* pattern : patterns) {
    for (int exponent = -7; exponent <= 8; ++exponent) {
      // The pattern's first digit at 10^exponent; strtod gives the double
      // nearest the decimal text, as a reading's value would be.
      const std::string text =
          std::string(pattern) + "e" +
          std::to_string(exponent - static_cast<int>(std::strlen(pattern)) + 1);
      for (const double v :
           {std::strtod(text.c_str(), nullptr), -std::strtod(text.c_str(), nullptr)}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(general(v), printfText("%g", v));
      }
    }
  }
  const char* const fractions[] = {"5",         "05",        "125",        "0001",
                                   "10101",     "999999",    "0000001",    "12345678",
                                   "000000001", "999999999", "9999999995", "100000000"};
  for (const char* whole : {"0", "7", "59", "3600", "86400", "1234567890"}) {
    for (const char* fraction : fractions) {
      const std::string text = std::string(whole) + "." + fraction;
      const double v = std::strtod(text.c_str(), nullptr);
      SCOPED_TRACE(text);
      EXPECT_EQ(time(v), printfTime(v));
      EXPECT_EQ(time(-v), printfTime(-v));
    }
  }
}

// Times whose nanosecond rounding is an exact tie (odd multiples of 2^-10
// to 2^-30 of a second, at every size of whole part the integer rounding
// lays out, and 2^-1 to 2^-9 which end within nine decimals), values a hair
// beside them, subnormals and the largest sizes on either side of the
// integer rounding's limits (2^52 seconds, 2^64 nanoseconds): rounded to
// the even nanosecond as printf rounds them.
TEST(LogTextNumbers, TimeTiesAndLimitsAsPrintfPrintsThem) {
  std::vector<double> values{std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::min(),
                             4.9999999999999995e-10,
                             5e-10,
                             5.000000000000001e-10,
                             4503599627370495.5,
                             4503599627370496.0,
                             18446744073.709551615,
                             18446744073.709553,
                             18446744074.0,
                             99999999.9999999995,
                             99999999.999999999,
                             100000000.0,
                             123456789.000000001};
  for (int power = 1; power <= 30; ++power) {
    const double unit = std::ldexp(1.0, -power);
    for (const double whole : {0.0, 1.0, 7.0, 12345678.0, 99999999.0, 100000000.0, 4194303.0}) {
      for (const double odd : {1.0, 3.0, 5.0, 1023.0}) {
        const double v = whole + odd * unit;
        values.insert(values.end(), {v, std::nextafter(v, 0.0), std::nextafter(v, 1e308)});
      }
    }
  }
  for (const double v : values) {
    SCOPED_TRACE(printfText("%.17g", v));
    EXPECT_EQ(time(v), printfTime(v));
    EXPECT_EQ(time(-v), printfTime(-v));
  }
}

// Times whose nine decimals end at every place, on both sides of the split
// between the first three decimals and the other six: the trailing zeros
// go from either part, and the first decimal stays when all are zero.
TEST(LogTextNumbers, TimeDecimalsEndingAtEveryPlaceAsPrintfPrintsThem) {
  const uint32_t kNanoseconds[] = {0,         1,         9,         10,        999,       1000,
                                   100000,    999999,    1000000,   1000001,   5000000,   10000000,
                                   100000000, 100000001, 120000000, 123000000, 123000456, 123456000,
                                   900000000, 999000000, 999999000, 999999999};
  std::vector<double> values;
  for (const double whole : {0.0, 3.0, 59.0, 86399.0, 12345678.0}) {
    for (const uint32_t ns : kNanoseconds) values.push_back(whole + ns * 1e-9);
    for (int places = 1; places <= 9; ++places) {
      const double unit = std::pow(10.0, -places);
      for (const double digits : {1.0, 5.0, 9.0, 11.0, 99.0, 101.0}) {
        values.push_back(whole + digits * unit);
      }
    }
  }
  logtext::WholeSeconds kept;
  for (const double v : values) {
    SCOPED_TRACE(printfText("%.17g", v));
    EXPECT_EQ(time(v), printfTime(v));
    char buffer[logtext::kMaxNumberText];
    EXPECT_EQ(std::string(buffer, logtext::putTime(buffer, v, kept)), printfTime(v));
  }
}

// Around the ends of the short %g form's range, on both sides of each: the
// binary exponents it takes (2^-14, 2^20), the switch to exponent form
// below 10^-4 and at 10^6 after rounding, and values that round up to
// those powers of ten; the neighbours of each end, then a dense sweep.
TEST(LogTextNumbers, GeneralFormRangeEndsAsPrintfPrintsThem) {
  std::vector<double> values;
  for (const double end : {0x1p-14, 0x1p20, 1e-4, 9.999995e-5, 999999.5, 1e6}) {
    double below = end;
    double above = end;
    for (int k = 0; k < 64; ++k) {
      values.insert(values.end(), {below, above});
      below = std::nextafter(below, 0.0);
      above = std::nextafter(above, 1e308);
    }
  }
  for (const auto& [from, to] : {std::pair{5e-5, 2e-4}, std::pair{9e5, 1.1e6}}) {
    const int steps = 20000;
    for (int i = 0; i <= steps; ++i)
      values.push_back(from * std::pow(to / from, double(i) / steps));
  }
  for (const double v : values) {
    SCOPED_TRACE(printfText("%.17g", v));
    EXPECT_EQ(general(v), printfText("%g", v));
    EXPECT_EQ(general(-v), printfText("%g", -v));
  }
}

// A time printed with the whole seconds kept from the time before reads as
// one printed alone: times that stay within a second, cross one forward or
// back, change sign with the same whole seconds, leave the kept range (10^8
// seconds and up) and come back, and pass through the forms printf prints
// (tiny, huge, infinite and NaN times) between kept ones.
TEST(LogTextNumbers, TimesWithCachedSecondsAsPrintfPrintsThem) {
  std::vector<double> times;
  for (const double start : {0.0, 0.995, 59.99, 99999999.5, 1700000000.25}) {
    for (int k = 0; k < 400; ++k) times.push_back(start + k * 0.005);
    for (int k = 0; k < 300; ++k) times.push_back(start + k / 256.0);
  }
  const double inf = std::numeric_limits<double>::infinity();
  times.insert(
      times.end(),
      {12.5,       -12.5,      12.75,       0.25,         -0.25,
       -0.0,       0.0,        12.0,        11.999999999, 12.0000000004,
       1e-12,      12.5,       1e300,       12.5,         -inf,
       12.5,       99999999.0, 100000000.0, 99999999.0,   std::numeric_limits<double>::quiet_NaN(),
       99999999.5, 7.0,        7.0,         3.0,          7.0});
  logtext::WholeSeconds kept;
  for (const double t : times) {
    SCOPED_TRACE(printfText("%.17g", t));
    char buffer[logtext::kMaxNumberText];
    const std::string text(buffer, logtext::putTime(buffer, t, kept));
    EXPECT_EQ(text, std::isnan(t) ? time(t) : printfTime(t));
    EXPECT_EQ(text, time(t));
  }
}

// The row form of %g that writes one-digit whole numbers itself reads as
// putGeneral, and so as printf: the digits of both signs, zero and the
// negative zero; the whole numbers beside them (10 and up, which pass its
// test of the bits) and a hair off them; values with as few mantissa bits
// (halves, quarters, small powers of two); the border values; non-finite
// values.
TEST(LogTextNumbers, GeneralOrDigitAsPrintfPrintsThem) {
  std::vector<double> values = borderValues();
  for (int n = -20; n <= 20; ++n) {
    const double v = n;
    values.insert(values.end(), {v, std::nextafter(v, -1e308), std::nextafter(v, 1e308), v + 0.5,
                                 v + 0.25, v - 0.125, v * 1024.0, v / 1024.0});
  }
  for (int e = -16; e <= 24; ++e) {
    for (int m = 1; m <= 31; m += 2) values.push_back(std::ldexp(m, e));
  }
  values.insert(values.end(), {9.999995, 9.5, -9.5, 8.0, -8.0, 9.0000000001, 0x1p-1074,
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity()});
  for (const double v : values) {
    for (const double signed_ : {v, -v}) {
      SCOPED_TRACE(printfText("%.17g", signed_));
      char buffer[logtext::kMaxNumberText];
      const std::string text(buffer, logtext::putGeneralOrDigit(buffer, signed_));
      EXPECT_EQ(text, general(signed_));
      if (!std::isnan(signed_)) {
        EXPECT_EQ(text, printfText("%g", signed_));
      }
    }
  }
}

// Times printed through the texts kept by their bits read as printed
// alone: a fresh keeper's first times (the zero its entries start with,
// and the negative zero, which they must not give), the rows of many nodes
// sampling at the same times, two times that share an entry in turn, the
// longest texts kept and the first too long for an entry (each twice, the
// second time from the entry when kept), and the texts printf gives for
// huge, infinite and NaN times among kept ones.
TEST(LogTextNumbers, CachedTimeTextsAsPrintfPrintsThem) {
  std::vector<double> times{-0.0, 0.0, -0.0, 0.005, 0.0};
  for (int frame = 0; frame < 300; ++frame) {
    for (int node = 1; node <= 40; ++node) {
      for (int k = 0; k < 4; ++k) {
        // One node of seven off the grid by a nanosecond or so.
        const double offset = node % 7 == 0 ? node * 1e-9 : 0.0;
        times.push_back(59.9 + (frame * 4 + k) * 0.005 + offset);
      }
    }
  }
  // The first two times of a grid that the keeper puts in one entry.
  std::vector<double> sharing;
  for (int k = 1; sharing.size() < 2 && k < 100000; ++k) {
    const double t = k * 0.005;
    uint64_t bits = 0;
    uint64_t firstBits = 0;
    std::memcpy(&bits, &t, sizeof bits);
    if (!sharing.empty()) std::memcpy(&firstBits, &sharing[0], sizeof firstBits);
    if (sharing.empty() ||
        logtext::TimeTexts::IndexOf(bits) == logtext::TimeTexts::IndexOf(firstBits)) {
      sharing.push_back(t);
    }
  }
  ASSERT_EQ(sharing.size(), 2u);
  for (int k = 0; k < 6; ++k) times.insert(times.end(), {sharing[0], sharing[1]});
  // 23 characters, then 24 with the sign.
  for (const double t : {0x1p40 + 0x1p-12, 0x1p44 + 0x1p-8}) {
    times.insert(times.end(), {t, t, -t, -t, t});
  }
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  times.insert(times.end(), {1e300, 1e300, 12.5, -inf, -inf, inf, 12.5, nan, nan, -nan, 12.5,
                             99999999.5, 100000000.5, 99999999.5, 100000000.5, 1e-12, 1e-12});
  logtext::TimeTexts kept;
  for (const double t : times) {
    SCOPED_TRACE(printfText("%.17g", t));
    char buffer[logtext::kMaxNumberText];
    const std::string text(buffer, logtext::putTime(buffer, t, kept));
    EXPECT_EQ(text, time(t));
    if (!std::isnan(t)) {
      EXPECT_EQ(text, printfTime(t));
    }
  }
  EXPECT_EQ(time(0x1p40 + 0x1p-12).size(), logtext::TimeTexts::kCachedTimeText);
}

// The longest texts fit the room a caller leaves for one number.
TEST(LogTextNumbers, LongestTextsFitTheStatedRoom) {
  for (const double v : {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                         -std::numeric_limits<double>::denorm_min(), -1.2345678901234567e-300}) {
    EXPECT_LE(time(v).size(), logtext::kMaxNumberText);
    EXPECT_LE(general(v).size(), logtext::kMaxNumberText);
    for (const int d : kFixedDecimals) EXPECT_LE(fixed(v, d).size(), logtext::kMaxNumberText);
  }
  EXPECT_EQ(fixed(-std::numeric_limits<double>::max(), 9).size(), 320u);
}

// Counts as printf's %u, from one digit to ten.
TEST(LogTextNumbers, CountsAsPrintfPrintsThem) {
  std::mt19937 random(7);
  std::vector<uint32_t> counts{0, 9, 10, 99, 100, 4294967295u};
  for (int i = 0; i < 2000; ++i) counts.push_back(random() >> (random() % 32));
  for (const uint32_t n : counts) {
    char buffer[logtext::kMaxNumberText];
    char expected[16];
    std::snprintf(expected, sizeof expected, "%u", n);
    EXPECT_EQ(std::string(buffer, logtext::putUnsigned(buffer, n)), expected);
  }
  // The inline form for counts below 100, each of them.
  for (uint32_t n = 0; n < 100; ++n) {
    char buffer[logtext::kMaxNumberText];
    char expected[16];
    std::snprintf(expected, sizeof expected, "%u", n);
    EXPECT_EQ(std::string(buffer, logtext::putSmallUnsigned(buffer, n)), expected);
  }
}

// Sensor-like readings (a few decimals), times on sample grids, and random
// doubles across all magnitudes: every one as printf has it, in the %g, time
// and fixed-point forms.
TEST(LogTextNumbers, ManyValuesAsPrintfPrintsThem) {
  std::mt19937_64 random(20240611);
  std::uniform_int_distribution<int> decimals(0, 12);
  std::uniform_real_distribution<double> reading(-5000.0, 5000.0);
  std::uniform_int_distribution<uint64_t> bits;
  int mismatches = 0;
  for (int i = 0; i < 300000 && mismatches < 10; ++i) {
    const double scale = std::pow(10.0, decimals(random));
    const double rounded = std::round(reading(random) * scale) / scale;
    const double grid = static_cast<double>(i) / 200.0 + (i % 7) * 3600.0;
    uint64_t raw = bits(random);
    double any;
    std::memcpy(&any, &raw, sizeof any);
    for (const double v : {rounded, grid, any}) {
      if (std::isnan(v)) continue;
      if (general(v) != printfText("%g", v) || time(v) != printfTime(v)) {
        ++mismatches;
        ADD_FAILURE() << printfText("%.17g", v) << ": " << general(v) << " / " << time(v);
      }
      const int d = kFixedDecimals[static_cast<size_t>(i) % std::size(kFixedDecimals)];
      if (fixed(v, d) != printfFixed(v, d)) {
        ++mismatches;
        ADD_FAILURE() << printfText("%.17g", v) << " with " << d << " decimals: " << fixed(v, d);
      }
      if (hundredths(v) != printfFixed(v, 2)) {
        ++mismatches;
        ADD_FAILURE() << printfText("%.17g", v) << " in hundredths: " << hundredths(v);
      }
    }
  }
}

// A process locale with a decimal comma changes nothing.
TEST(LogTextNumbers, LocaleIgnored) {
  const std::string before = general(-9.81) + " " + time(12.5);
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no German locale";
  const std::string after = general(-9.81) + " " + time(12.5);
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(after, before);
  EXPECT_EQ(before, "-9.81 12.5");
}

}  // namespace log_text_numbers_test
}  // namespace velmora
