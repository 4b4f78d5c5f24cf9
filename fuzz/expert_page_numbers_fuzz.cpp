// The numbers a user types into the expert sensor dialog's data-acquisition
// channel items and GNSS page: every text is read within its field or
// refused, and what is read lands in the record as read.
//
// Input: one byte choosing the item field, then the text, two bytes per
// character (little-endian), so characters beyond Latin-1 are typed too.
//
// Properties:
// - the readers are total: no exception, no crash, no read outside the text;
// - a leading number is finite and has the sign of the integer it starts
//   with; blanks in front change neither, and text behind an integer's
//   digits does not change the integer;
// - an item field reads within its wire field or is refused, never both,
//   and the item then holds the value read;
// - each refused GNSS number adds one line, and a taken one is shown again
//   as read.

#include <cmath>
#include <string>

#include "data/config/GPSConfigSettings.h"
#include "data/config/ZuvoDAQChannelConfig.h"
#include "support/FuzzSupport.h"
#include "wx/expert/ExpertAxisPageRules.h"
#include "wx/expert/ExpertZuvoItemRules.h"

using namespace velmora;
using namespace velmora::fuzz;

namespace {

Bytes Wide(uint8_t selector, const std::string& s) {
  Bytes out{selector};
  for (unsigned char c : s) {
    out.push_back(c);
    out.push_back(0);
  }
  return out;
}

SeedList Seeds() {
  return {Wide(1, "255"),    Wide(10, "70000"),     Wide(11, " -0.5e3x"), Wide(13, ".25"),
          Wide(22, "12 ch"), Wide(0, "4294967296"), Wide(3, "-200"),      Wide(5, "")};
}

ZuvoChannelItems EveryKind() {
  return {std::make_shared<ZuvoDAQChannelConfigInputStage>(),
          std::make_shared<ZuvoDAQChannelConfigSEHVFrontEnd>(),
          std::make_shared<ZuvoDAQChannelConfigDLVFrontEnd>(),
          std::make_shared<ZuvoDAQChannelConfigDCAFrontEnd>(),
          std::make_shared<ZuvoDAQChannelConfigHardwareGain>(),
          std::make_shared<ZuvoDAQChannelConfigHardwareBias>(),
          std::make_shared<ZuvoDAQChannelConfigCurrentSource>(),
          std::make_shared<ZuvoDAQChannelConfigUserPower>(),
          std::make_shared<ZuvoDAQChannelConfigTEDS>(),
          std::make_shared<ZuvoDAQChannelConfigAutoRail>(),
          std::make_shared<ZuvoDAQChannelConfigWakeupSource>(),
          std::make_shared<ZuvoDAQChannelConfigTriggerSource>(),
          std::make_shared<ZuvoDAQChannelConfigLedBehavior>(),
          std::make_shared<ZuvoDAQChannelConfigADC>()};
}

std::string Shown(const wxString& text) { return text.utf8_string(); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return Setup(argc, argv, Seeds); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const uint8_t selector = in.U8();
  wxString text;
  while (in.Left() >= 2) text += wxUniChar(static_cast<wxUniChar::value_type>(in.U16()));
  const std::string shown = Shown(text);

  const auto whole = LeadingDecimalInteger(text);
  const auto real = LeadingDecimalNumber(text);
  if (real) Check(std::isfinite(*real), "a leading number is finite", shown);
  // An exponent may take the number beyond a double; it keeps the sign.
  if (whole && real && *whole != 0 && *real != 0)
    Check((*whole < 0) == (*real < 0), "a number keeps its integer's sign", shown);
  Check(LeadingDecimalInteger(" \t" + text) == whole, "blanks before an integer", shown);
  Check(LeadingDecimalNumber("  " + text) == real, "blanks before a number", shown);
  if (whole) {
    const wxString digits = wxString::Format("%lld", static_cast<long long>(*whole));
    if (std::abs(*whole) < (int64_t{1} << 62))
      Check(LeadingDecimalInteger(digits + "x" + text) == whole, "text behind the digits", shown);
  }

  const auto fields = ZuvoItemFields();
  const ZuvoItemField& field = fields[selector % fields.size()];
  ZuvoControlState state;
  state.text = text;
  state.selection = static_cast<int>(selector) - 128;
  state.checked = (selector & 1) != 0;
  const ZuvoFieldReading read = ReadZuvoField(field, state);
  Check(!(read.value && read.refused), "read or refused, not both", shown);
  if (read.value) {
    const ZuvoChannelItems items = EveryKind();
    auto& item = *items[static_cast<size_t>(field.kind)];
    Check(field.set(item, *read.value), "the field's own item takes it", shown);
    const auto held = field.get(item);
    Check(held.has_value() && std::isfinite(*held), "the item holds a number", shown);
    if (field.form == ZuvoFieldForm::Integer || field.form == ZuvoFieldForm::Choice) {
      Check(*read.value >= 0 && *read.value <= field.highest, "within the wire field", shown);
      Check(held == read.value, "the item holds the value read", shown);
    }
  }

  const GnssNumbers numbers = ReadGnssNumbers({text, text, text, text, text, text});
  const size_t refused = !numbers.onTime + !numbers.offTime + !numbers.searchTime +
                         !numbers.elevationMask + !numbers.powerMask + !numbers.pushToFixPeriod;
  Check(static_cast<size_t>(numbers.lines.Freq('\n')) == refused, "a line per refused number",
        shown);
  GPSConfiguration gnss;
  WriteGnssNumbers(gnss, numbers);
  const GnssNumberTexts again = ShownGnssNumbers(gnss);
  const auto same = [&](const std::optional<int64_t>& number, const wxString& written) {
    if (number)
      Check(written == wxString::Format("%lld", static_cast<long long>(*number)),
            "a taken number is shown as read", shown);
  };
  same(numbers.onTime, again.onTime);
  same(numbers.offTime, again.offTime);
  same(numbers.searchTime, again.searchTime);
  same(numbers.elevationMask, again.elevationMask);
  same(numbers.powerMask, again.powerMask);
  same(numbers.pushToFixPeriod, again.pushToFixPeriod);
  return 0;
}
