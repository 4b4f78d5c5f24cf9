// The scale and offset fields of the sensor pages without a window: the
// limits a record's wire form puts on them, the checks of a typed value, the
// raw counts a physical offset becomes, the offsets a new range carries over,
// the messages of rejected fields, and a record's block as values and back.
//
// Two record families: the legacy motion records send scales as 16-bit fixed
// point with 11 fraction bits (magnitudes below 16) and offsets as signed
// 16-bit counts; the axis records send both in `resolution` bits, the scales
// with 12 fraction bits. Texts use the C locale.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "data/ConfigType.h"

namespace velmora {
class RizozezuConfig;
class TripleAxisConfig;
struct SingleAxisConfig;
}  // namespace velmora

// The legacy motion records' scale limit: scales lie strictly between -16
// and 16.
inline constexpr int kMotionScaleLimit = 16;

// The legacy motion records' offset limit L = 32768 x the range factor:
// offsets lie in -L <= v < L.
double MotionOffsetLimit(double rangeFactor);
// An axis record's scale limit S = 2^(resolution - 13).
double AxisScaleLimit(uint32_t resolution);
// An axis record's offset limit O = range factor x 2^(resolution - 1).
double AxisOffsetLimit(double rangeFactor, uint32_t resolution);

// A scale is accepted strictly between -limit and limit, both as typed and
// as the 32-bit float the record keeps (which may round up onto the limit).
bool ScaleAccepted(double value, double limit);
// An offset is accepted in -limit <= value < limit.
bool OffsetAccepted(double value, double limit);

// The signed counts a field of `bits` bits holds.
struct CountRange {
  int64_t lowest = 0;
  int64_t highest = 0;
};
CountRange SignedCountRange(uint32_t bits);

// The raw count of an accepted physical offset: value / range factor,
// truncated toward zero.
int64_t OffsetCounts(double value, double rangeFactor);
// The received physical offset re-expressed in counts of the new range:
// received factor x received count / new factor, truncated toward zero and
// clamped to `range` (a narrower range multiplies the counts, which would
// otherwise wrap beyond the field).
int64_t CarryOffset(int64_t receivedCount, double receivedFactor, double newFactor,
                    CountRange range);

// A field's number: "%.5f".
wxString FieldText(double value);

// Which field a message names.
enum class ScaleOffsetField { Scale, Offset };
// "Invalid X-axis scale! The allowed range is ±<limit>.\n" (axis 'X', 'Y'
// or 'Z'; 0 gives "Invalid scale! ..."), the limit written as a whole number
// when `whole` is set, else with two decimals.
wxString InvalidFieldMessage(ScaleOffsetField field, char axis, double limit, bool whole);

// The records behind a scale and offset block, with what each allows:
// legacy motion records (three axes, scales below 16, offsets within the
// 16-bit counts), triple-axis and single-axis records (limits from their
// resolution).
enum class ScaleOffsetRecords { Motion, TripleAxis, SingleAxis };
struct ScaleOffsetLimits {
  size_t axes = 3;
  double scale = 0;
  // The scale limit is written as a whole number in messages.
  bool wholeScale = false;
  double offset = 0;
};
ScaleOffsetLimits LimitsFor(ScaleOffsetRecords records, double rangeFactor, uint32_t resolution);

// A record's block as values: the adopt flags, the scale factors and the
// integer offsets (counts of the record's range factor).
struct ScaleOffsetValues {
  bool adoptScale = false;
  bool adoptOffset = false;
  std::array<double, 3> scales{1.0, 1.0, 1.0};
  std::array<int64_t, 3> offsets{};
};

// A record's scale and offset block: the record family, the resolution the
// axis records' limits come from (the legacy motion records' 16 bits) and
// the record's values; the block's axes are the family's.
struct RecordScaleOffset {
  ScaleOffsetRecords records = ScaleOffsetRecords::Motion;
  uint32_t resolution = 16;
  ScaleOffsetValues values;

  size_t Axes() const { return records == ScaleOffsetRecords::SingleAxis ? 1 : 3; }
  static RecordScaleOffset Of(const velmora::RizozezuConfig& record);
  static RecordScaleOffset Of(const velmora::TripleAxisConfig& record);
  static RecordScaleOffset Of(const velmora::SingleAxisConfig& record);
};
// Writes a block's values into the record: the adopt flags, the scales as
// the record's single floats and the offsets as its counts (16 bits on the
// legacy motion records, the record's resolution on the axis records: the
// values the limits accept fit).
void StoreScaleOffset(const ScaleOffsetValues& values, velmora::RizozezuConfig& record);
void StoreScaleOffset(const ScaleOffsetValues& values, velmora::TripleAxisConfig& record);
void StoreScaleOffset(const ScaleOffsetValues& values, velmora::SingleAxisConfig& record);

// The sensor page that takes a calibration of the record: accelerometers
// (types 2, 18 and triple-axis sensors 0, 3, 5, 8), gyroscopes (13; 1, 6, 9)
// and compasses (3; 2, 7); none for any other.
enum class CalibratedPage { Accel, Compass, Gyro };
std::optional<CalibratedPage> CalibratedPageOf(velmora::ConfigType type, uint32_t sensorID);
