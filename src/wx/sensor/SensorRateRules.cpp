#include "wx/sensor/SensorRateRules.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace {

// The text as narrow characters; anything outside ASCII cannot be part of a
// number, so it becomes a character that makes the parse fail.
std::string Narrow(const wxString& text) {
  std::string narrow;
  narrow.reserve(text.length());
  for (const wxUniChar c : text) narrow.push_back(c.IsAscii() ? static_cast<char>(c) : '\x01');
  return narrow;
}

// from_chars takes no plus sign; a typed "+5" is a number all the same, but
// "+-5" or "+" alone is not.
std::string_view WithoutPlus(std::string_view text) {
  if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') {
    text.remove_prefix(1);
  }
  return text;
}

// G ÷ r as a whole divider. A rate box shows G ÷ mod with six significant
// digits ("16.6667" for 100 ÷ 6); read back, G ÷ r falls just short of the
// divider (5.99998), and truncation would change the node's divider on any
// edit of the page. A quotient within the shown text's precision of a whole
// number is that number; any other is truncated toward zero.
double WholeDivider(double quotient) {
  const double nearest = std::round(quotient);
  // Six digits are exact to 5e-6 of the rate, so the quotient is off by at
  // most that share of it: below 0.4 even at the highest divider.
  if (std::abs(quotient - nearest) <= 6e-6 * std::max(1.0, nearest)) return nearest;
  return std::floor(quotient);
}

}  // namespace

std::optional<double> ParseReal(const wxString& text) {
  const std::string narrow = Narrow(text);
  const std::string_view digits = WithoutPlus(narrow);
  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                            std::chars_format::general);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<int64_t> ParseInt(const wxString& text) {
  const std::string narrow = Narrow(text);
  const std::string_view digits = WithoutPlus(narrow);
  int64_t value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, 10);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return value;
}

std::optional<uint32_t> SensorDivider(double globalRate, double rate) {
  if (!std::isfinite(rate) || rate <= 0) return std::nullopt;
  const double divider = WholeDivider(globalRate / rate);
  // The comparison also refuses a quotient that is no number at all.
  if (!(divider <= kMaxSensorDivider)) return std::nullopt;
  return std::max<uint32_t>(1, static_cast<uint32_t>(std::max(divider, 0.0)));
}

wxString FormatRate(double value) {
  std::array<char, 32> text{};
  const auto [end, error] =
      std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::general, 6);
  if (error != std::errc()) return wxString();
  return wxString(text.data(), static_cast<size_t>(end - text.data()));
}

SensorRateOffers OfferSensorRates(unsigned maximum, unsigned globalRate, double current) {
  SensorRateOffers offers;
  const unsigned top = maximum != 0 ? std::min(maximum, globalRate) : globalRate;
  // Every offer is top ÷ e for a whole e and divides top exactly, so the node
  // samples it without drift; a top of 0 has no divisors to offer.
  std::vector<unsigned> values;
  for (unsigned e = 1; top != 0 && e <= top && values.size() < 10; ++e) {
    const unsigned f = top / e;
    if (top % f == 0 && (values.empty() || values.back() != f)) values.push_back(f);
    if (f == 1) break;
  }
  for (unsigned value : values) offers.items.push_back(wxString::Format("%u", value));

  const wxString shown = FormatRate(current);
  const auto found = std::find(offers.items.begin(), offers.items.end(), shown);
  if (found != offers.items.end()) {
    offers.selected = static_cast<size_t>(found - offers.items.begin());
    return offers;
  }
  // The list stays descending: the current rate goes before the first offer
  // below its whole part.
  const double whole = std::trunc(current);
  const auto below =
      std::find_if(values.begin(), values.end(), [whole](unsigned value) { return value < whole; });
  offers.selected = static_cast<size_t>(below - values.begin());
  offers.items.insert(offers.items.begin() + static_cast<std::ptrdiff_t>(offers.selected), shown);
  return offers;
}

bool CheckSensorRate(unsigned maximum, unsigned globalRate, double& rate, wxString& message) {
  const unsigned limit = maximum != 0 && maximum <= globalRate ? maximum : globalRate;
  const double global = globalRate;
  // The rate the node uses when it samples every k-th global sample; a
  // global rate of 0 (never reported) samples nothing.
  const auto usedRate = [global](double requested) {
    const double k = WholeDivider(global / requested);
    return k >= 1 ? global / k : 0.0;
  };
  if (rate > limit) {
    rate = limit;
    message += "Sampling rate is to large (maximum is " + FormatRate(limit) +
               ")! Using: " + FormatRate(limit == 0 ? 0.0 : usedRate(rate)) + ".\n";
    return false;
  }
  // A rejected rate (0, negative, no number) reaches the check as 0: no
  // divider can be computed, and the page has shown its own error.
  if (!(rate > 0)) return false;
  const double used = usedRate(rate);
  if (std::trunc(rate) == std::trunc(used)) return true;
  message +=
      "Sampling rate is not a divisor of the global sampling rate! Using: " + FormatRate(used) +
      ".\n";
  return false;
}
