// The numbers a user types into the sensor dialogs' fields and the rate rules
// they feed: every field text is read or refused, and whatever is read keeps
// the rules' promises.
//
// Input: two bytes of rates (the sensor's maximum and the global rate), then
// the field text (each byte one character).
//
// Properties:
// - the readers are total: no exception, no crash, no read outside the text;
// - a read real number is finite; a read whole number reads as the same real
//   number;
// - a divider lies in 1 to 65535;
// - a rate box holds at most 11 items, the selected one is the current rate
//   as written, and the offers above and below it descend;
// - an accepted rate is left unchanged and a checked rate never exceeds the
//   limit.

#include <cmath>
#include <string>

#include "support/FuzzSupport.h"
#include "wx/sensor/SensorRateRules.h"

using namespace velmora::fuzz;

namespace {

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

SeedList Seeds() {
  return {Bytes{0, 0xE8, 0x03, 0xE8} /* 0, 1000, 1000 */, Text("\x01\x02\x03\x04-1234.5e-3"),
          Text("\x00\x00\x10\x27+7"),
          Text("\xF4\x01\xE8\x03"
               "333")};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return Setup(argc, argv, Seeds); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const unsigned maximum = in.U16();
  const unsigned global = in.U16();
  const Bytes rest = in.Rest();
  const std::string narrow(rest.begin(), rest.end());
  const wxString text(narrow.data(), wxConvISO8859_1, narrow.size());

  const auto real = ParseReal(text);
  if (real) Check(std::isfinite(*real), "a read real is finite", narrow);
  if (const auto whole = ParseInt(text)) {
    Check(real && *real == static_cast<double>(*whole), "a whole number is the same real", narrow);
  }
  if (!real) return 0;

  if (const auto divider = SensorDivider(global, *real)) {
    Check(*divider >= 1 && *divider <= kMaxSensorDivider, "divider in range", narrow);
  }
  const SensorRateOffers offers = OfferSensorRates(maximum, global, *real);
  Check(offers.items.size() <= 11 && offers.selected < offers.items.size(), "offers in bounds",
        narrow);
  Check(offers.items[offers.selected] == FormatRate(*real), "the current rate is selected", narrow);
  for (size_t i = 1; i < offers.items.size(); ++i) {
    if (i == offers.selected || i - 1 == offers.selected) continue;
    Check(ParseReal(offers.items[i]).value_or(0) < ParseReal(offers.items[i - 1]).value_or(0),
          "offers descend", narrow);
  }

  double rate = *real;
  wxString message;
  const bool accepted = CheckSensorRate(maximum, global, rate, message);
  const unsigned limit = maximum != 0 && maximum <= global ? maximum : global;
  if (accepted) Check(rate == *real && message.empty(), "an accepted rate is kept", narrow);
  Check(!(rate > limit), "the checked rate is within the limit", narrow);
  return 0;
}
