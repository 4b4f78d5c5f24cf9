// The number input and sensor-rate rules every page of the sensor dialogs
// shares: how a typed field becomes a number, which dividers a page may
// produce, which rates a sensor's rate box offers and how a requested rate is
// checked against the node's global rate.
//
// A sensor samples at the node's global rate G divided by a whole number, its
// divider (`mod`). The records carry the divider in 16 bits on the wire, so a
// page produces dividers from 1 to 65535 only: a rate so low that G ÷ r
// exceeds 65535 is an invalid rate, refused before any other check rather
// than sent wrapped or truncated to the node.
//
// Window-free (wxBase only); numbers are read and written in the C locale
// whatever the user's locale, since the node's units are fixed.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <optional>
#include <vector>

// The whole text as a finite real number (C locale: "1.5", "-2e3"); none for
// an empty text, trailing or leading characters, "1,5", "nan" or "inf".
std::optional<double> ParseReal(const wxString& text);
// The whole text as a decimal integer with an optional sign; none otherwise,
// and none when it does not fit 64 bits.
std::optional<int64_t> ParseInt(const wxString& text);

// The highest divider a page produces.
inline constexpr uint32_t kMaxSensorDivider = 65535;

// The divider for rate `rate` at global rate `globalRate`: G ÷ r truncated
// toward zero, at least 1; a quotient within a rate box's six digits of a
// whole number is that number, so a shown rate gives back its divider. None when the rate is not a
// finite positive number or G ÷ r exceeds kMaxSensorDivider (the page's invalid rate).
std::optional<uint32_t> SensorDivider(double globalRate, double rate);

// `value` as printf's "%g" writes it in the C locale: 333.333, 1000, 0.5.
wxString FormatRate(double value);

// What a sensor's rate box offers: up to 10 distinct exact divisors of the
// top rate (the smaller of the sensor's maximum `maximum` and the global rate
// `globalRate`, the global rate when the maximum is 0), each of the form
// top ÷ e, in descending order, with the current rate `current` ("%g")
// inserted before the first offer below it when not offered; `selected` is
// the current rate's position. A top of 0 offers the current rate alone.
struct SensorRateOffers {
  std::vector<wxString> items;
  size_t selected = 0;
};
SensorRateOffers OfferSensorRates(unsigned maximum, unsigned globalRate, double current);

// Checks a requested sensor rate against the limit (the sensor's maximum when
// it is not 0 and not above the global rate, else the global rate). Above
// the limit, `rate` becomes the limit, the too-large text is appended to
// `message` and the result is false; a rate of 0 is false without text; a
// rate that is no exact divisor of the global rate appends the text naming
// the rate the node will use and is false, `rate` unchanged; else true.
bool CheckSensorRate(unsigned maximum, unsigned globalRate, double& rate, wxString& message);
