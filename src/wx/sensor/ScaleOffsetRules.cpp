/*
 * Converts scales and offsets between typed numbers, raw counts and the three record classes.
 * RecordScaleOffset::Of reads a record into common values, LimitsFor gives the bounds for its
 * family, and StoreScaleOffset writes values back. The stores narrow without checking, so scales
 * have to pass ScaleAccepted, and offsets OffsetAccepted and then OffsetCounts or CarryOffset,
 * before they are stored.
 */
#include "wx/sensor/ScaleOffsetRules.h"

#include <algorithm>
#include <cmath>

#include "data/config/RizozezuConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/TripleAxisConfig.h"

namespace {

// The plus-minus sign of the range messages.
constexpr wchar_t kPlusMinus = 0x00B1;

}  // namespace

double MotionOffsetLimit(double rangeFactor) { return rangeFactor * 32768.0; }

// A signed field of that many bits with 12 fraction bits reaches 2^(resolution - 1) / 2^12: 16
// bits give 8, 24 bits give 2048. The cast to int comes before the subtraction because 12 bits
// need the exponent -1, which would wrap in unsigned arithmetic.
double AxisScaleLimit(uint32_t resolution) {
  return std::ldexp(1.0, static_cast<int>(resolution) - 13);
}

double AxisOffsetLimit(double rangeFactor, uint32_t resolution) {
  return rangeFactor * std::ldexp(1.0, static_cast<int>(resolution) - 1);
}

// With limit 8, 7.9999999999 passes as a double but becomes 8 as a float and is refused. NaN fails
// the comparisons as well.
bool ScaleAccepted(double value, double limit) {
  const auto inside = [limit](double v) { return v > -limit && v < limit; };
  return inside(value) && inside(static_cast<float>(value));
}

// The lower end is included because a signed field holds one more negative count: with factor 1
// and 16 bits, -32768 fits and 32768 does not.
bool OffsetAccepted(double value, double limit) { return value >= -limit && value < limit; }

CountRange SignedCountRange(uint32_t bits) {
  // Keeps the shift defined and `half` positive in 64 bits. 16 bits give -32768 to 32767; a width
  // of 0 is treated as 1 and gives -1 to 0.
  const uint32_t width = std::clamp<uint32_t>(bits, 1, 63);
  const int64_t half = int64_t{1} << (width - 1);
  return {-half, half - 1};
}

// The factor must not be 0, and the value should have been accepted first, since converting a
// quotient beyond 64 bits is undefined. With factor 0.3, 1.0 gives 3 and -1.0 gives -3.
int64_t OffsetCounts(double value, double rangeFactor) {
  return static_cast<int64_t>(std::trunc(value / rangeFactor));
}

int64_t CarryOffset(int64_t receivedCount, double receivedFactor, double newFactor,
                    CountRange range) {
  // 20000 counts at factor 1 are 40000 at factor 0.5, which a 16-bit range limits to 32767.
  const double carried =
      std::trunc(receivedFactor * static_cast<double>(receivedCount) / newFactor);
  // Compared as floating point before the cast, which is undefined for numbers outside 64 bits.
  // The negated form also catches NaN, for example from 0 counts and a new factor of 0, and
  // returns the lowest count.
  if (!(carried > static_cast<double>(range.lowest))) return range.lowest;
  if (!(carried < static_cast<double>(range.highest))) return range.highest;
  return static_cast<int64_t>(carried);
}

wxString FieldText(double value) { return wxString::FromCDouble(value, 5); }

// The whole form drops any fraction of the limit, so it suits only limits that are whole, such as
// 16; a limit of 8 without it reads "8.00".
wxString InvalidFieldMessage(ScaleOffsetField field, char axis, double limit, bool whole) {
  wxString text = "Invalid ";
  if (axis != 0) text << wxString(axis, 1) << "-axis ";
  text << (field == ScaleOffsetField::Scale ? "scale" : "offset") << "! The allowed range is "
       << wxString(kPlusMinus, 1)
       << (whole ? wxString::Format("%d", static_cast<int>(limit))
                 : wxString::FromCDouble(limit, 2))
       << ".\n";
  return text;
}

ScaleOffsetLimits LimitsFor(ScaleOffsetRecords records, double rangeFactor, uint32_t resolution) {
  switch (records) {
    case ScaleOffsetRecords::Motion:
      return {3, static_cast<double>(kMotionScaleLimit), true, MotionOffsetLimit(rangeFactor)};
    case ScaleOffsetRecords::TripleAxis:
      return {3, AxisScaleLimit(resolution), false, AxisOffsetLimit(rangeFactor, resolution)};
    case ScaleOffsetRecords::SingleAxis:
      return {1, AxisScaleLimit(resolution), false, AxisOffsetLimit(rangeFactor, resolution)};
  }
  // Reached only by a value outside the enumeration. Its zero limits make both acceptance checks
  // refuse any number.
  return {};
}

RecordScaleOffset RecordScaleOffset::Of(const velmora::RizozezuConfig& record) {
  return {ScaleOffsetRecords::Motion,
          16,
          {record.adoptScale,
           record.adoptOffset,
           {record.scaleX, record.scaleY, record.scaleZ},
           {record.offsetX, record.offsetY, record.offsetZ}}};
}

RecordScaleOffset RecordScaleOffset::Of(const velmora::TripleAxisConfig& record) {
  return {ScaleOffsetRecords::TripleAxis,
          record.GetResolution(),
          {record.adoptScale,
           record.adoptOffset,
           {record.scale1, record.scale2, record.scale3},
           {record.offset1, record.offset2, record.offset3}}};
}

RecordScaleOffset RecordScaleOffset::Of(const velmora::SingleAxisConfig& record) {
  // Only the first scale and offset are given, so the other two array entries become 0, not the
  // default scale of 1. Code using them must stop at Axes().
  return {ScaleOffsetRecords::SingleAxis,
          record.GetResolution(),
          {record.adoptScale, record.adoptOffset, {record.scale1}, {record.offset1}}};
}

void StoreScaleOffset(const ScaleOffsetValues& values, velmora::RizozezuConfig& record) {
  record.adoptScale = values.adoptScale;
  record.adoptOffset = values.adoptOffset;
  record.scaleX = static_cast<float>(values.scales[0]);
  record.scaleY = static_cast<float>(values.scales[1]);
  record.scaleZ = static_cast<float>(values.scales[2]);
  // The cast keeps the low 16 bits: a count of 40000 would be stored as -25536. Counts limited to
  // SignedCountRange(16) are unchanged.
  record.offsetX = static_cast<int16_t>(values.offsets[0]);
  record.offsetY = static_cast<int16_t>(values.offsets[1]);
  record.offsetZ = static_cast<int16_t>(values.offsets[2]);
}

void StoreScaleOffset(const ScaleOffsetValues& values, velmora::TripleAxisConfig& record) {
  record.adoptScale = values.adoptScale;
  record.adoptOffset = values.adoptOffset;
  record.scale1 = static_cast<float>(values.scales[0]);
  record.scale2 = static_cast<float>(values.scales[1]);
  record.scale3 = static_cast<float>(values.scales[2]);
  record.offset1 = static_cast<int32_t>(values.offsets[0]);
  record.offset2 = static_cast<int32_t>(values.offsets[1]);
  record.offset3 = static_cast<int32_t>(values.offsets[2]);
}

// Reads entry 0 alone; whatever the other two entries hold is ignored.
void StoreScaleOffset(const ScaleOffsetValues& values, velmora::SingleAxisConfig& record) {
  record.adoptScale = values.adoptScale;
  record.adoptOffset = values.adoptOffset;
  record.scale1 = static_cast<float>(values.scales[0]);
  record.offset1 = static_cast<int32_t>(values.offsets[0]);
}

// `sensorID` matters for triple-axis records only; the other types decide by themselves. An id
// without a case, such as 4, has no page, and neither has a single-axis record.
std::optional<CalibratedPage> CalibratedPageOf(velmora::ConfigType type, uint32_t sensorID) {
  using velmora::ConfigType;
  switch (type) {
    case ConfigType::AccelConfig:
    case ConfigType::AccelConfigExt: return CalibratedPage::Accel;
    case ConfigType::CompassConfig: return CalibratedPage::Compass;
    case ConfigType::GyroConfig: return CalibratedPage::Gyro;
    case ConfigType::TripleAxisConfig:
      switch (sensorID) {
        case 0:
        case 3:
        case 5:
        case 8: return CalibratedPage::Accel;
        case 1:
        case 6:
        case 9: return CalibratedPage::Gyro;
        case 2:
        case 7: return CalibratedPage::Compass;
        default: return std::nullopt;
      }
    default: return std::nullopt;
  }
}
