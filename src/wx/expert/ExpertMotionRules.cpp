/*
 * Converts between the accelerometer, compass and gyroscope records and the item positions and
 * texts that choices and text boxes show. Legacy records are told apart by their stored hardware
 * type, triple-axis entries by the kind that TripleAxisKindOf derives from the sensor ID.
 * AccelSelections and TripleAxisModeItem lead from stored values to items, TakeAccelChoices and
 * TripleAxisModeOf lead back, so each pair has to change together. No state is kept between calls;
 * a value without a match comes out as -1, an empty table, an empty text or nullopt.
 * ReadAccelExtension checks several typed fields in one pass and gathers their marks and message
 * lines.
 */
#include "wx/expert/ExpertMotionRules.h"

#include <algorithm>
#include <exception>

#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/ConfigChannel.h"
#include "dll/DebugLog.h"
#include "wx/expert/SamplingChannelCheck.h"
#include "wx/sensor/SensorRateRules.h"

using velmora::ConfigType;

namespace {

// The accelerometer's type-0 range label that stands for full scale.
const wxString kAccelFullScaleLabel = "6";

// The range test runs on the 64-bit value before narrowing, so "256" is refused instead of
// wrapping to 0.
std::optional<uint8_t> ExpertMotionByte(const wxString& text) {
  const std::optional<int64_t> value = ParseInt(text);
  if (!value || *value < 0 || *value > 255) return std::nullopt;
  return static_cast<uint8_t>(*value);
}

FieldMark ExpertMotionMark(bool accepted) {
  return accepted ? FieldMark::Default : FieldMark::Rejected;
}

}  // namespace

// Namespace-scope constants are local to their file by default; the header's extern declaration is
// what lets other files link to this one.
const wxString kAccelTypeUnknown =
    "Unable to determine the hardware type of the accelerometer.\n"
    "Please request the accelerometer configuration again.\n";
const wxString kCompassTypeUnknown =
    "Unable to determine the hardware type of the compass.\n"
    "Please request the compass configuration again.\n";

// The comparison uses the full 64-bit value, and only an index below count is narrowed to int.
// With 4 items, 3 gives 3 and 4 gives -1; an empty table gives -1 for everything.
int ChoiceIndexFor(int64_t value, size_t count) {
  return value >= 0 && static_cast<uint64_t>(value) < count ? static_cast<int>(value) : -1;
}

LegacyChoiceTables AccelTypeTables(int32_t hardwareType) {
  switch (hardwareType) {
    case 0: return {AccelRangeLabelsType0, AccelRateLabelsType0};
    case 1: return {AccelRangeLabelsType1, AccelRateLabelsType1};
    default: return {};
  }
}

LegacyChoiceTables CompassTypeTables(int32_t hardwareType) {
  switch (hardwareType) {
    case 0: return {CompassRangeLabelsType0, CompassRateLabelsType0};
    case 1: return {CompassRangeLabelsType1, CompassRateLabelsType1};
    default: return {};
  }
}

LegacySelections AccelSelections(const velmora::AccelConfig& record) {
  const LegacyChoiceTables tables = AccelTypeTables(record.hardwareType);
  switch (record.hardwareType) {
    case 0: {
      int range = -1;
      // Type 0 stores a flag and not an index, so the item is found by its label; if the table
      // lacks the label, range stays -1.
      const wxString wanted = record.hardwareScale0 ? kAccelFullScaleLabel : wxString("2");
      for (size_t i = 0; i < tables.range.size(); ++i) {
        if (wanted == tables.range[i]) range = static_cast<int>(i);
      }
      return {range, ChoiceIndexFor(record.hardwareRate0, tables.rate.size())};
    }
    case 1:
      return {ChoiceIndexFor(record.hardwareScale1, tables.range.size()),
              ChoiceIndexFor(record.hardwareRate1, tables.rate.size())};
    default: return {};
  }
}

void TakeAccelChoices(velmora::AccelConfig& record, const wxString& rangeLabel, int rangeIndex,
                      int rateIndex) {
  // A choice without a selection reports -1, which must not reach the record; it becomes 0, the
  // first item.
  const int range = std::max(rangeIndex, 0);
  const int rate = std::max(rateIndex, 0);
  switch (record.hardwareType) {
    case 0:
      // The label decides here and rangeIndex is ignored, matching the label search in
      // AccelSelections. Any other label, even an empty one, stores false.
      record.hardwareScale0 = rangeLabel == kAccelFullScaleLabel;
      record.hardwareRate0 = rate;
      break;
    case 1:
      record.hardwareScale1 = range;
      record.hardwareRate1 = rate;
      break;
    default: break;
  }
}

bool CompassHardwareKnown(const velmora::CompassConfig& record) {
  try {
    // Called only to see whether it throws; the factor itself is discarded, and an exception is
    // logged and answered with false.
    record.GetRangeFactor();
    return true;
  } catch (const std::exception& e) {
    VM_LOG(1, "compass of hardware type " << record.hardwareType << ", gain " << record.hardwareGain
                                          << ": " << e);
    return false;
  }
}

// The bounds are tested before the mask: without that, 257 would be stored as 1.
std::optional<uint8_t> ParseGyroDivider(const wxString& text) {
  const std::optional<int64_t> divider = ParseInt(text);
  if (!divider || *divider < 1 || *divider > 256) return std::nullopt;
  // 256 wraps to the byte 0, which the record writes as 255 like 256 itself.
  return static_cast<uint8_t>(*divider & 0xFF);
}

// Inverse of ParseGyroDivider: typed 256 is stored as 0 and shows as 256 again. The byte is
// widened because %u expects an unsigned int.
wxString GyroDividerText(uint8_t stored) {
  return wxString::Format("%u", stored == 0 ? 256u : unsigned{stored});
}

TripleAxisKind TripleAxisKindOf(uint32_t sensorID) {
  switch (sensorID) {
    case 0:
    case 5:
    case 8: return TripleAxisKind::Accel;
    case 3: return TripleAxisKind::HighG;
    case 1:
    case 6:
    case 9: return TripleAxisKind::Gyro;
    case 2:
    case 7: return TripleAxisKind::Compass;
    default: return TripleAxisKind::None;
  }
}

wxString ExpertTripleAxisPrefix(uint32_t sensorID) {
  // The high-g sensor shares the accelerometer page but remains its own kind, because its mode
  // items and settings class differ.
  switch (TripleAxisKindOf(sensorID)) {
    case TripleAxisKind::Accel:
    case TripleAxisKind::HighG: return "sensor_settings_accel_";
    case TripleAxisKind::Gyro: return "sensor_settings_gyro_";
    case TripleAxisKind::Compass: return "sensor_settings_compass_";
    case TripleAxisKind::None: break;
  }
  return wxString();
}

const char* TripleAxisSettingsName(TripleAxisKind kind) {
  switch (kind) {
    case TripleAxisKind::Accel: return "AccelSpecificSettings";
    case TripleAxisKind::HighG: return "AccelHighGSpecificSettings";
    case TripleAxisKind::Gyro: return "GyroSpecificSettings";
    case TripleAxisKind::Compass: return "CompassSpecificSettings";
    case TripleAxisKind::None: break;
  }
  return "";
}

int TripleAxisModeItem(TripleAxisKind kind, uint32_t mode) {
  switch (kind) {
    case TripleAxisKind::Accel: return mode > 255 ? -1 : static_cast<int>(mode);
    // Every mode above 1 shares item 2, and TripleAxisModeOf writes that item as 3, so the two
    // maps are not exact inverses.
    case TripleAxisKind::HighG: return mode <= 1 ? static_cast<int>(mode) : 2;
    case TripleAxisKind::Gyro: return mode == 0 ? 0 : mode == 2 ? 1 : 2;
    case TripleAxisKind::Compass: return mode == 0 ? 0 : 1;
    case TripleAxisKind::None: break;
  }
  return -1;
}

TripleAxisMode TripleAxisModeOf(TripleAxisKind kind, int item) {
  switch (kind) {
    case TripleAxisKind::Accel: {
      // Without the clamp, a missing selection of -1 would turn into 4294967295 in the unsigned
      // cast.
      const auto mode = static_cast<uint32_t>(std::max(item, 0));
      return {mode, mode == 3};
    }
    case TripleAxisKind::HighG: {
      // A missing selection counts as the last item here, giving mode 3 with wake-up.
      const uint32_t mode = item == 0 || item == 1 ? static_cast<uint32_t>(item) : 3;
      return {mode, mode == 3};
    }
    case TripleAxisKind::Gyro: return {item == 0 ? 0u : item == 1 ? 2u : 4u, false};
    case TripleAxisKind::Compass: return {item == 0 ? 0u : 2u, false};
    case TripleAxisKind::None: break;
  }
  return {};
}

wxString ChipTitle(const wxString& title, const wxString& chipName) {
  // BeforeFirst returns the whole text when there is no bar, so a plain title works too.
  // "Gyroscope | A" with chip "B" becomes "Gyroscope | B"; the right trim removes the blank left
  // before the bar.
  wxString kept = title.BeforeFirst('|');
  kept.Trim(true);
  return chipName.empty() ? kept : kept + " | " + chipName;
}

AccelExtensionFields ReadAccelExtension(const AccelExtensionInput& input,
                                        const std::map<uint32_t, velmora::Channel>* channels) {
  AccelExtensionFields fields;
  fields.instance = ExpertMotionByte(input.instance);
  fields.instanceMark = ExpertMotionMark(fields.instance.has_value());
  if (!fields.instance) fields.lines += "Invalid instance mask!\n";
  fields.valueMask = ExpertMotionByte(input.valueMask);
  fields.valueMaskMark = ExpertMotionMark(fields.valueMask.has_value());
  if (!fields.valueMask) fields.lines += "Invalid value bitmask!\n";
  fields.wordSize = ParseWordSize(input.wordSize);
  fields.wordSizeMark = ExpertMotionMark(fields.wordSize.has_value());
  if (!fields.wordSize) fields.lines += "Invalid word size!\n";
  // The channel comes last because its refusal returns early; the three fields before it have been
  // read by then.
  const std::optional<uint8_t> typed = ExpertMotionByte(input.channel);
  if (!typed) {
    fields.channelMark = FieldMark::Rejected;
    fields.lines += "Invalid channel value!\n";
    return fields;
  }
  const SamplingChannelResult checked =
      CheckSamplingChannel(*typed, channels, {ConfigType::AccelConfigExt, std::nullopt});
  // The check may correct the channel, so its result is taken and not the typed number. Its lines
  // are appended to keep the earlier errors.
  fields.channel = checked.channel;
  fields.channelMark = checked.mark;
  fields.lines += checked.lines;
  return fields;
}
