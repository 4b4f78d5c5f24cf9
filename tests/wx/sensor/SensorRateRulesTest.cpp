#include "wx/sensor/SensorRateRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/Mutation.h"

namespace velmora::sensor_rate_rules_test {

TEST(SensorRateRules, TypedNumbersAreReadWholeInTheCLocale) {
  struct Case {
    const char* text;
    std::optional<double> real;
    std::optional<int64_t> whole;
  };
  const std::vector<Case> cases = {
      {"100", 100.0, 100},
      {"-5", -5.0, -5},
      {"+7", 7.0, 7},
      {"17.5", 17.5, std::nullopt},
      {"1e3", 1000.0, std::nullopt},
      {".5", 0.5, std::nullopt},
      // A decimal comma is no number here, whatever the user's locale says.
      {"1,5", std::nullopt, std::nullopt},
      // Values that would pass every range check and then convert undefined.
      {"nan", std::nullopt, std::nullopt},
      {"inf", std::nullopt, std::nullopt},
      {"-infinity", std::nullopt, std::nullopt},
      {"1e999", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"+", std::nullopt, std::nullopt},
      {"+-3", std::nullopt, std::nullopt},
      {" 12", std::nullopt, std::nullopt},
      {"12 ", std::nullopt, std::nullopt},
      {"12abc", std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt},
      {"abc", std::nullopt, std::nullopt},
      {"9223372036854775807", 9223372036854775807.0, std::numeric_limits<int64_t>::max()},
      {"9223372036854775808", 9223372036854775808.0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseReal(wxString(c.text)), c.real);
    EXPECT_EQ(ParseInt(wxString(c.text)), c.whole);
  }
  // Characters outside ASCII never join a number.
  EXPECT_EQ(ParseReal(wxString::FromUTF8("1\xC2\xB2")), std::nullopt);
  EXPECT_EQ(ParseInt(wxString::FromUTF8("\xD9\xA3")), std::nullopt);
}

TEST(SensorRateRules, DividersStayWithinWhatTheRecordsCarry) {
  struct Case {
    double global;
    double rate;
    std::optional<uint32_t> divider;
  };
  const std::vector<Case> cases = {
      {1000, 250, 4u},
      {1000, 300, 3u},
      {1000, 1000, 1u},
      {1000, 2000, 1u},  // above the global rate: the check limits it, the divider is 1
      {100, 25, 4u},
      // 100 ÷ 0.001 = 100000 would wrap in 16 bits: the page's invalid rate.
      {100, 0.001, std::nullopt},
      {65535, 1, 65535u},
      {65536, 1, std::nullopt},
      {1000, 0.015259, 65535u},  // the highest divider's shown rate
      // A rate as its box shows it gives back the divider it came from.
      {100, 16.6667, 6u},
      {1000, 333.333, 3u},
      {65535, 7.00011, 9362u},
      {100, 16.6, 6u},  // a typed rate between two dividers is truncated
      {100, 16.7, 5u},
      {1000, 0, std::nullopt},
      {1000, -5, std::nullopt},
      {1000, std::nan(""), std::nullopt},
      {1000, std::numeric_limits<double>::infinity(), std::nullopt},
      {std::numeric_limits<double>::infinity(), 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.global << " / " << c.rate);
    EXPECT_EQ(SensorDivider(c.global, c.rate), c.divider);
  }
}

TEST(SensorRateRules, RatesAreWrittenAsPrintfWritesThem) {
  const std::vector<std::pair<double, const char*>> cases = {
      {1000, "1000"}, {333.3333333, "333.333"}, {0.5, "0.5"},
      {17.5, "17.5"}, {1e7, "1e+07"},           {0, "0"},
      {-2, "-2"},     {6.15, "6.15"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(FormatRate(value), text) << value;
}

TEST(SensorRateRules, RateBoxesOfferExactDivisorsOfTheTopRate) {
  struct Case {
    unsigned maximum;
    unsigned global;
    double current;
    std::vector<std::string> items;
    size_t selected;
  };
  const std::vector<Case> cases = {
      // 333 and 166 are no exact divisors of 1000; ten offers at most.
      {0, 1000, 250, {"1000", "500", "250", "200", "125", "100", "50", "40", "25", "20"}, 2},
      {0, 100, 100, {"100", "50", "25", "20", "10", "5", "4", "2", "1"}, 0},
      // The sensor's maximum caps the top; the current rate goes in order.
      {500, 1000, 333, {"500", "333", "250", "125", "100", "50", "25", "20", "10", "5", "4"}, 1},
      {2000, 1000, 1000, {"1000", "500", "250", "200", "125", "100", "50", "40", "25", "20"}, 0},
      {0,
       1000,
       7.5,
       {"1000", "500", "250", "200", "125", "100", "50", "40", "25", "20", "7.5"},
       10},
      {0, 7, 3.5, {"7", "3.5", "1"}, 1},
      // Nothing to divide: the current rate alone, and no endless search.
      {0, 0, 100, {"100"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.maximum << " " << c.global << " " << c.current);
    const SensorRateOffers offers = OfferSensorRates(c.maximum, c.global, c.current);
    std::vector<std::string> items;
    for (const wxString& item : offers.items) items.push_back(item.ToStdString());
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(offers.selected, c.selected);
  }
}

TEST(SensorRateRules, RequestedRatesAreCheckedAgainstTheLimitAndTheGlobalRate) {
  struct Case {
    unsigned maximum;
    unsigned global;
    double requested;
    bool accepted;
    double rate;  // the request after the check
    const char* message;
  };
  const std::vector<Case> cases = {
      {500, 1000, 800, false, 500, "Sampling rate is to large (maximum is 500)! Using: 500.\n"},
      {0, 1000, 300, false, 300,
       "Sampling rate is not a divisor of the global sampling rate! Using: 333.333.\n"},
      {0, 1000, 250, true, 250, ""},
      // The box's own text of 100 ÷ 6 is accepted as it stands.
      {0, 100, 16.6667, true, 16.6667, ""},
      // A maximum above the global rate does not lift the limit.
      {2000, 1000, 1500, false, 1000,
       "Sampling rate is to large (maximum is 1000)! Using: 1000.\n"},
      {0, 1000, 0, false, 0, ""},
      // A rejected rate reaches the check as what it is: no text, no divider.
      {0, 1000, -5, false, -5, ""},
      {0, 1000, std::nan(""), false, std::nan(""), ""},
      // A node that never reported its global rate.
      {0, 0, 10, false, 0, "Sampling rate is to large (maximum is 0)! Using: 0.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.maximum << " " << c.global << " " << c.requested);
    double rate = c.requested;
    wxString message = "before\n";
    EXPECT_EQ(CheckSensorRate(c.maximum, c.global, rate, message), c.accepted);
    if (std::isnan(c.rate)) {
      EXPECT_TRUE(std::isnan(rate));
    } else {
      EXPECT_EQ(rate, c.rate);
    }
    EXPECT_EQ(message, wxString("before\n") + c.message);
  }
}

TEST(SensorRateRules, MutatedFieldsAreReadOrRefused) {
  for (const std::string valid : {"-1234.5e-3", "65535"}) {
    const auto stats = test::MutateAndParse(
        std::vector<uint8_t>(valid.begin(), valid.end()), [](const uint8_t* data, size_t size) {
          const wxString text(reinterpret_cast<const char*>(data), wxConvISO8859_1, size);
          const auto real = ParseReal(text);
          if (real) {
            ASSERT_TRUE(std::isfinite(*real));
          }
          if (const auto whole = ParseInt(text)) {
            // A whole number is a real number too, and the same one.
            ASSERT_TRUE(real.has_value());
            ASSERT_EQ(*real, static_cast<double>(*whole));
          }
          if (real) {
            if (const auto divider = SensorDivider(1000, *real)) {
              ASSERT_GE(*divider, 1u);
              ASSERT_LE(*divider, kMaxSensorDivider);
            }
          }
        });
    EXPECT_GT(stats.accepted, 0u);
  }
}

}  // namespace velmora::sensor_rate_rules_test
