// The expert sensor dialog's accelerometer, compass and gyroscope pages
// without a window: the choice tables of a legacy record's hardware type and
// the choice items its fields select, the gyroscope's rate divider as its
// box shows and reads it, the kinds and pages of the triple-axis sensors with
// their mode maps, and the fields of the accelerometer's extension.
//
// Shared with the default-mode pages: the option-label tables
// (OptionLabels.h), the range item of a stored sensitivity and the
// sensitivity of a range label (RangeItemFor, LeadingInteger of
// SensorPageRules.h: sensor 6's "15.625", "31.25", "62.5" are 15, 31, 62),
// the word size (ParseWordSize) and the sampling-channel check
// (SamplingChannelCheck.h). Where the expert pages differ: their prefixes,
// and the mode choice, which the default-mode pages do not offer.
//
// Window-free (wxBase only); texts use the C locale.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <map>
#include <optional>

#include "wx/OptionLabels.h"
#include "wx/expert/ExpertSamplingRules.h"

namespace velmora {
class AccelConfig;
class CompassConfig;
struct Channel;
}  // namespace velmora

// The choice index that shows a stored value, for a choice of `count`
// items; -1 (no selection) for a value the choice has no item for.
int ChoiceIndexFor(int64_t value, size_t count);

// ---- Legacy records

// The range and rate choices of a legacy hardware type: the accelerometer's
// types 0 and 1, the compass's types 0 and 1 (its range is the gain); both
// empty for any other type.
struct LegacyChoiceTables {
  LabelTable range;
  LabelTable rate;
};
LegacyChoiceTables AccelTypeTables(int32_t hardwareType);
LegacyChoiceTables CompassTypeTables(int32_t hardwareType);

// The items the accelerometer's choices select for its record (each -1 when
// its choice has none for the value): type 0 the range "6" or "2" by
// `hardwareScale0` and the rate `hardwareRate0`; type 1 the indices
// `hardwareScale1` and `hardwareRate1`; none for another type.
struct LegacySelections {
  int range = -1;
  int rate = -1;
};
LegacySelections AccelSelections(const velmora::AccelConfig& record);
// The record's hardware fields of its `hardwareType` from the choices: type
// 0 takes full scale for the range label "6" and the rate index, type 1 both
// indices; a choice without a selection gives 0. Another type changes
// nothing.
void TakeAccelChoices(velmora::AccelConfig& record, const wxString& rangeLabel, int rangeIndex,
                      int rateIndex);
// Whether the compass record names a range the node can have (its range
// factor exists: hardware type 0 or 1, gain 0 to 7). A type the wire can
// carry (2, 3) but no table describes counts as unknown, like a record
// never received.
bool CompassHardwareKnown(const velmora::CompassConfig& record);

// The texts of a record whose hardware type the page cannot tell.
extern const wxString kAccelTypeUnknown;
extern const wxString kCompassTypeUnknown;

// The gyroscope's sample-rate divider: the record keeps one byte, and a
// divider of 256 as 0 (the wire byte holds divider - 1, so both write 255).
// The box reads a decimal integer from 1 to 256.
std::optional<uint8_t> ParseGyroDivider(const wxString& text);
// The divider a stored byte stands for: 0 is 256.
wxString GyroDividerText(uint8_t stored);

// ---- Triple-axis entries

// Sensors 0, 5, 8 accelerometers, 3 the high-g accelerometer, 1, 6, 9
// gyroscopes, 2, 7 compasses; none for 4 and above 9.
enum class TripleAxisKind { None, Accel, HighG, Gyro, Compass };
TripleAxisKind TripleAxisKindOf(uint32_t sensorID);
// The page of the kind: "sensor_settings_accel_" (both accelerometers),
// "sensor_settings_gyro_", "sensor_settings_compass_"; empty for none.
wxString ExpertTripleAxisPrefix(uint32_t sensorID);
// The class of specific settings the kind's entries carry.
const char* TripleAxisSettingsName(TripleAxisKind kind);

// The mode choice of the kind and the mode of its specific settings (0
// normal, 1 low-power, 2 self-test, 3 wake-on-motion, 4 temperature
// compensation). The item of a stored mode (TripleAxisModeLabels order):
// accelerometers the mode itself; the high-g one 0, 1, else 2; gyroscopes
// 0 for 0, 1 for 2, else 2; compasses 0 for 0, else 1.
int TripleAxisModeItem(TripleAxisKind kind, uint32_t mode);
// The mode an item writes, and whether the entry then wakes from low power:
// accelerometers the item itself, waking for item 3; the high-g one 0, 1,
// else 3, waking for mode 3; gyroscopes 0, 2, else 4; compasses 0, else 2;
// neither of the last two wakes.
struct TripleAxisMode {
  uint32_t mode = 0;
  bool wakeupFromLowPower = false;
};
TripleAxisMode TripleAxisModeOf(TripleAxisKind kind, int item);

// The page title with the chip name after " | " (nothing for an empty
// name); an earlier chip part is replaced, not added to.
wxString ChipTitle(const wxString& title, const wxString& chipName);

// ---- The accelerometer's extension

struct AccelExtensionInput {
  wxString instance;
  wxString valueMask;
  wxString wordSize;
  wxString channel;
};
// Each field checked in this order, every one even after a refusal: the
// instance and the value mask decimal integers from 0 to 255 ("Invalid
// instance mask!\n", "Invalid value bitmask!\n"), the word size 8, 16, 24
// or 32 ("Invalid word size!\n"), the channel 0 to 255 ("Invalid channel
// value!\n") and then the sampling-channel check of the extended record
// (`channels` as for CheckSamplingChannel).
struct AccelExtensionFields {
  std::optional<uint8_t> instance;
  std::optional<uint8_t> valueMask;
  std::optional<uint8_t> wordSize;
  // The channel the record takes; none when refused.
  std::optional<uint8_t> channel;
  FieldMark instanceMark = FieldMark::Default;
  FieldMark valueMaskMark = FieldMark::Default;
  FieldMark wordSizeMark = FieldMark::Default;
  FieldMark channelMark = FieldMark::Default;
  wxString lines;

  bool Accepted() const { return instance && valueMask && wordSize && channel; }
};
AccelExtensionFields ReadAccelExtension(const AccelExtensionInput& input,
                                        const std::map<uint32_t, velmora::Channel>* channels);
