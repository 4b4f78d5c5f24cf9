// The number texts of the text logs are printf's, byte for byte, in the "C"
// conventions: the shortest-digit forms must never differ from the exact
// rounding they stand in for.

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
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
    if (!std::isnan(v)) {
      EXPECT_EQ(time(v), printfTime(v));
    }
  }
}

// Sensor-like readings (a few decimals), times on sample grids, and random
// doubles across all magnitudes: every one as printf has it.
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
