/*
 * Moves power-management items between their records and the texts of the page fields. Showing an
 * item fills the fields of its kind and returns the page to display. Writing goes over the items
 * twice with the same selection test: the first pass parses and checks the needed fields through a
 * shared reader, and the second stores the values only if none was refused. A refusal therefore
 * leaves all items unchanged.
 */
#include "wx/expert/ExpertPowerRules.h"

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "data/Fields.h"
#include "data/config/PowerManagementConfig.h"
#include "data/config/PowerManagementSettings.h"
#include "wx/BytesToHexString.h"
#include "wx/sensor/SensorRateRules.h"

using velmora::PowerManagementConfig;
using velmora::PowerManagementConfigBiPolar;
using velmora::PowerManagementConfigCharging;
using velmora::PowerManagementConfigUniPolar;
using velmora::PowerManagementDescriptorID;

namespace {

// The wire sends two bits of the dropout code.
constexpr int64_t kLargestPowerDropout = 3;
// The limit keeps the later cast from wrapping: 65536 would otherwise become 0.
constexpr int64_t kLargestPowerCurrentLimit = std::numeric_limits<uint16_t>::max();
// Ends in a newline because one such line is appended for each refused field.
const wxString kPowerInvalidLine = "Invalid power management value!\n";

// Uses the C locale, so the decimal separator is a point whatever the user's locale; 3.3 shows as
// 3.300000.
wxString PowerShownVoltage(float volts) { return wxString::FromCDouble(volts, 6); }

wxString PowerTrimmed(const wxString& text) {
  wxString trimmed = text;
  // Trim() changes the string in place, hence the copy; false trims the left end and true the
  // right.
  trimmed.Trim(false).Trim(true);
  return trimmed;
}

// The fields of one read, checked as each kind's items need them.
class PowerFieldReader {
public:
  explicit PowerFieldReader(PowerItemsRead& read) : read_(read) {}

  std::optional<uint8_t> Dropout(PowerField field, const wxString& text) {
    const auto value = ParseInt(PowerTrimmed(text));
    // A text that does not parse is refused like one out of range: 3 passes, 4 and -1 do not.
    return Checked<uint8_t>(field, value && *value >= 0 && *value <= kLargestPowerDropout, value);
  }
  std::optional<uint16_t> CurrentLimit(const wxString& text) {
    const auto value = ParseInt(PowerTrimmed(text));
    return Checked<uint16_t>(PowerField::ChargeCurrentLimit,
                             value && *value >= 0 && *value <= kLargestPowerCurrentLimit, value);
  }
  std::optional<float> Voltage(PowerField field, const wxString& text) {
    const auto value = ParseReal(PowerTrimmed(text));
    // A voltage beyond a float's range would be sent as infinity.
    const bool fits = value && std::abs(*value) <= std::numeric_limits<float>::max();
    if (!Check(field, fits)) return std::nullopt;
    return static_cast<float>(*value);
  }

private:
  bool Check(PowerField field, bool accepted) {
    // Several matching items may read the same field, but it is judged and reported once. A repeat
    // returns the first verdict and ignores `accepted`, so a field must be read from the same text
    // every time; otherwise the callers could dereference an empty value.
    if (!read_.checked.insert(field).second) return read_.refused.count(field) == 0;
    if (!accepted) {
      read_.refused.insert(field);
      read_.lines += kPowerInvalidLine;
      read_.valid = false;
    }
    return accepted;
  }
  // The value is dereferenced only after Check() has passed, and the caller's range test ensures
  // that the cast to T loses nothing.
  template <class T>
  std::optional<T> Checked(PowerField field, bool accepted, std::optional<int64_t> value) {
    if (!Check(field, accepted)) return std::nullopt;
    return static_cast<T>(*value);
  }

  // Results go straight into the caller's object, which has to outlive the reader.
  PowerItemsRead& read_;
};

// The members stay empty until a matching item of the kind has been read; `negative` is used for
// bipolar supplies only.
struct PowerSupplyValues {
  std::optional<uint8_t> dropout;
  std::optional<float> output;
  std::optional<float> negative;
};

}  // namespace

bool PowerItemMatches(const PowerManagementConfig& item,
                      const PowerManagementSelection& selection) {
  return static_cast<int>(item.GetDescrID()) == selection.kind &&
         static_cast<int32_t>(item.instance) == selection.instance;
}

// Only the fields of the item's own kind are overwritten; the others keep their previous contents.
int ShowPowerItem(const PowerManagementConfig& item, PowerFieldTexts& fields) {
  if (const auto* uni = dynamic_cast<const PowerManagementConfigUniPolar*>(&item)) {
    fields.uniEnable = uni->enableSupply;
    fields.uniOnDemand = uni->useSupplyOnDemand;
    // The braces widen the value to the unsigned that %u expects, and a type that would narrow
    // does not compile.
    fields.uniDropout = wxString::Format("%u", unsigned{uni->dropoutVoltage});
    fields.uniOutput = PowerShownVoltage(uni->outputVoltage);
    return kPowerUniPolarPage;
  }
  if (const auto* bi = dynamic_cast<const PowerManagementConfigBiPolar*>(&item)) {
    fields.biEnable = bi->enableSupply;
    fields.biOnDemand = bi->useSupplyOnDemand;
    fields.biDropout = wxString::Format("%u", unsigned{bi->dropoutVoltage});
    fields.biOutputPos = PowerShownVoltage(bi->posOutputVoltage);
    fields.biOutputNeg = PowerShownVoltage(bi->negOutputVoltage);
    return kPowerBiPolarPage;
  }
  if (const auto* charger = dynamic_cast<const PowerManagementConfigCharging*>(&item)) {
    fields.chargeEnable = charger->enableCharger;
    fields.chargeTemperatureCompensation = charger->enableTemperatureCompensation;
    fields.chargeCurrentLimit = wxString::Format("%u", unsigned{charger->chargeCurrentLimit});
    fields.chargeApplication = PowerApplicationText(charger->applicationData);
    return kPowerChargerPage;
  }
  // An item of none of the three kinds leaves the fields untouched.
  return kPowerBlankPage;
}

wxString PowerApplicationText(const std::vector<uint8_t>& bytes) {
  // The dump without its range tag "[0,n) ".
  return BytesToHexString(bytes, 0).AfterFirst(' ');
}

std::vector<uint8_t> ReadPowerApplicationData(const wxString& text, size_t length) {
  std::vector<uint8_t> bytes = velmora::utils::fromHex(text.ToStdWstring());
  // Forces the requested length: two bytes read for a length of 4 gain two trailing zeros, and six
  // are cut to four.
  bytes.resize(length, 0);
  return bytes;
}

PowerItemsRead WritePowerItems(const PowerFieldTexts& fields,
                               const PowerManagementSelection& selection,
                               velmora::PowerManagementSettings& settings) {
  PowerItemsRead read;
  PowerFieldReader reader(read);
  // Every field a matching item takes, read once, before anything is written.
  PowerSupplyValues uni;
  PowerSupplyValues bi;
  std::optional<uint16_t> currentLimit;
  // Reading goes on after a refusal, so a bad dropout and a bad output voltage are both reported
  // in one go.
  for (const auto& item : settings.powerConfigs) {
    if (!item || !PowerItemMatches(*item, selection)) continue;
    if (dynamic_cast<const PowerManagementConfigUniPolar*>(item.get())) {
      uni.dropout = reader.Dropout(PowerField::UniDropout, fields.uniDropout);
      uni.output = reader.Voltage(PowerField::UniOutput, fields.uniOutput);
    } else if (dynamic_cast<const PowerManagementConfigBiPolar*>(item.get())) {
      bi.dropout = reader.Dropout(PowerField::BiDropout, fields.biDropout);
      bi.output = reader.Voltage(PowerField::BiOutputPos, fields.biOutputPos);
      bi.negative = reader.Voltage(PowerField::BiOutputNeg, fields.biOutputNeg);
    } else if (dynamic_cast<const PowerManagementConfigCharging*>(item.get())) {
      currentLimit = reader.CurrentLimit(fields.chargeCurrentLimit);
    }
  }
  // Has to stay ahead of the second loop, which dereferences the values without testing them.
  if (!read.valid) return read;

  // The selection test and the order of the type tests must stay in step with the first loop; that
  // is what guarantees a value for each field written here.
  for (const auto& item : settings.powerConfigs) {
    if (!item || !PowerItemMatches(*item, selection)) continue;
    if (auto* u = dynamic_cast<PowerManagementConfigUniPolar*>(item.get())) {
      u->enableSupply = fields.uniEnable;
      u->useSupplyOnDemand = fields.uniOnDemand;
      u->dropoutVoltage = *uni.dropout;
      u->outputVoltage = *uni.output;
    } else if (auto* b = dynamic_cast<PowerManagementConfigBiPolar*>(item.get())) {
      b->enableSupply = fields.biEnable;
      b->useSupplyOnDemand = fields.biOnDemand;
      b->dropoutVoltage = *bi.dropout;
      b->negOutputVoltage = *bi.negative;
      b->posOutputVoltage = *bi.output;
    } else if (auto* c = dynamic_cast<PowerManagementConfigCharging*>(item.get())) {
      c->enableCharger = fields.chargeEnable;
      c->enableTemperatureCompensation = fields.chargeTemperatureCompensation;
      c->chargeCurrentLimit = *currentLimit;
      // The current size is taken before the assignment, so each charger keeps the length of its
      // own data whatever was typed.
      c->applicationData =
          ReadPowerApplicationData(fields.chargeApplication, c->applicationData.size());
    } else {
      // Skips the count, so `written` covers only items that were really changed by one of the
      // branches above.
      continue;
    }
    ++read.written;
  }
  return read;
}
