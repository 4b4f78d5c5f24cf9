/*
 * Checks how scales and offsets are limited, converted and stored for the sensor records that the
 * pages edit. Offsets are kept in a record as whole counts and shown as physical values, with the
 * range factor as the size of one count. A record is read into a common block by
 * RecordScaleOffset::Of and written back by StoreScaleOffset; LimitsFor gives the bounds for its
 * family, and the accept functions and messages use those bounds. The limits follow from the
 * number of bits sent, which is why a scale that passes as a double may still fail as the record's
 * float.
 */
#include "wx/sensor/ScaleOffsetRules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "data/config/GyroConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/TripleAxisConfig.h"

namespace velmora::scale_offset_rules_test {

// Range factors of the records the pages edit.
constexpr double kGyroFactor = 0.06956521739130435;  // legacy gyroscope
constexpr double kAccel2g = 0.000612915625;          // legacy accelerometer type 1, 2 g
// Exactly twice the 2 g factor, so moving an offset between the two ranges halves or doubles its
// count and the expected numbers below are easy to follow.
constexpr double kAccel4g = 0.00122583125;           // 4 g
constexpr double kTemperatureFactor = 0.01;          // 16-bit temperature sensors
constexpr double kBarometerFactor = 1.0 / 4096;      // 24-bit barometers

// An offset limit is the range factor times 2^(bits - 1): 0.01 * 32768 = 327.68 for 16 bits. An
// axis scale limit is 2^(bits - 1) / 4096, which gives 8 for 16 bits, 2048 for 24 bits and 1/32
// for 8 bits. A motion record's offset limit takes no bit count and matches 16 bits.
TEST(ScaleOffsetRules, LimitsFollowTheWireForm) {
  EXPECT_NEAR(MotionOffsetLimit(kGyroFactor), 2279.513, 0.001);
  EXPECT_DOUBLE_EQ(AxisScaleLimit(16), 8.0);
  EXPECT_DOUBLE_EQ(AxisScaleLimit(24), 2048.0);
  EXPECT_DOUBLE_EQ(AxisScaleLimit(8), 1.0 / 32);
  EXPECT_DOUBLE_EQ(AxisOffsetLimit(kBarometerFactor, 24), 2048.0);
  EXPECT_DOUBLE_EQ(AxisOffsetLimit(kTemperatureFactor, 16), 327.68);
  EXPECT_DOUBLE_EQ(AxisOffsetLimit(kAccel2g, 16), 32768 * kAccel2g);
}

// Signed counts are lopsided: -32768 fits 16 bits but 32768 does not. Offsets therefore accept the
// negative limit and refuse the positive one, whereas scales refuse both ends.
TEST(ScaleOffsetRules, ScalesLieStrictlyInsideTheLimitOffsetsFromMinusLimitUpToIt) {
  const double gyroLimit = MotionOffsetLimit(kGyroFactor);
  const struct {
    ScaleOffsetField field;
    double value;
    double limit;
    bool accepted;
  } cases[] = {
      {ScaleOffsetField::Scale, 16, kMotionScaleLimit, false},
      {ScaleOffsetField::Scale, -16, kMotionScaleLimit, false},
      {ScaleOffsetField::Scale, 15.99999, kMotionScaleLimit, true},
      {ScaleOffsetField::Scale, -15.99999, kMotionScaleLimit, true},
      // Below 16 as typed, 16 as the record's float: the record could not send it.
      {ScaleOffsetField::Scale, 15.9999999999, kMotionScaleLimit, false},
      {ScaleOffsetField::Scale, 8, AxisScaleLimit(16), false},
      {ScaleOffsetField::Scale, 7.999, AxisScaleLimit(16), true},
      {ScaleOffsetField::Scale, -7.999, AxisScaleLimit(16), true},
      {ScaleOffsetField::Offset, -2279.51, gyroLimit, true},
      {ScaleOffsetField::Offset, 2279.52, gyroLimit, false},
      {ScaleOffsetField::Offset, -gyroLimit, gyroLimit, true},
      {ScaleOffsetField::Offset, gyroLimit, gyroLimit, false},
      {ScaleOffsetField::Offset, -327.68, AxisOffsetLimit(kTemperatureFactor, 16), true},
      {ScaleOffsetField::Offset, 327.68, AxisOffsetLimit(kTemperatureFactor, 16), false},
      {ScaleOffsetField::Offset, -32768 * kAccel2g, AxisOffsetLimit(kAccel2g, 16), true},
      {ScaleOffsetField::Offset, 32768 * kAccel2g, AxisOffsetLimit(kAccel2g, 16), false},
  };
  // One table serves both accept functions, and the field picks which one runs. Rows with the same
  // value and opposite signs belong together, since the sign is the only difference between
  // accepted and refused offsets at the limit.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " within " << c.limit);
    EXPECT_EQ(c.field == ScaleOffsetField::Scale ? ScaleAccepted(c.value, c.limit)
                                                 : OffsetAccepted(c.value, c.limit),
              c.accepted);
  }
}

// FieldText writes five decimals, so 100 gyroscope counts show as 6.95652 and not as 6.956521739.
// Going back, 1.5 / 0.0695652 is about 21.56 and gives 21 counts; the typed value is thus not
// always stored exactly.
TEST(ScaleOffsetRules, OffsetsConvertBetweenCountsAndPhysicalUnits) {
  EXPECT_EQ(FieldText(100 * kGyroFactor), "6.95652");
  EXPECT_EQ(FieldText(1.0), "1.00000");
  EXPECT_EQ(FieldText(-0.5), "-0.50000");
  // Truncated toward zero on both sides.
  EXPECT_EQ(OffsetCounts(1.5, kGyroFactor), 21);
  EXPECT_EQ(OffsetCounts(-1.5, kGyroFactor), -21);
  // The accepted extremes fit the 16-bit field.
  EXPECT_EQ(OffsetCounts(-32768 * kAccel2g, kAccel2g), -32768);
  // Because of the truncation, a quotient that fell even slightly short of -32768 would give
  // -32767. The accepted extreme has to come back as the exact lowest count.
  EXPECT_EQ(OffsetCounts(-327.68, kTemperatureFactor), -32768);
}

// CarryOffset is for a change of measuring range: the count is multiplied by the old factor and
// divided by the new one, so the physical offset stays the same. The result is cut toward zero,
// then held within the given range: -101 * 0.5 = -50.5 becomes -50, and 40000 becomes 32767 in 16
// bits but stays 40000 in 24.
TEST(ScaleOffsetRules, ACarriedOffsetKeepsThePhysicalValueWithinTheField) {
  EXPECT_EQ(SignedCountRange(16).lowest, -32768);
  EXPECT_EQ(SignedCountRange(16).highest, 32767);
  EXPECT_EQ(SignedCountRange(24).lowest, -8388608);
  EXPECT_EQ(SignedCountRange(24).highest, 8388607);
  const CountRange sixteen = SignedCountRange(16);
  const struct {
    int64_t count;
    double from;
    double to;
    CountRange range;
    int64_t carried;
  } cases[] = {
      {100, kAccel2g, kAccel4g, sixteen, 50},  // wider range: half the counts
      {-101, kAccel2g, kAccel4g, sixteen, -50},
      {100, kAccel4g, kAccel2g, sixteen, 200},
      {20000, kAccel4g, kAccel2g, sixteen, 32767},  // 40000 would wrap
      {-20000, kAccel4g, kAccel2g, sixteen, -32768},
      {20000, kAccel4g, kAccel2g, SignedCountRange(24), 40000},
      {1234, kGyroFactor, kGyroFactor, sixteen, 1234},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " from " << c.from << " to " << c.to);
    EXPECT_EQ(CarryOffset(c.count, c.from, c.to, c.range), c.carried);
  }
}

// An axis of 0 leaves the axis name out, as single-axis records have no letter to show. With the
// whole flag the limit is written without decimals, otherwise with two, so 2279.513 appears as
// 2279.51.
TEST(ScaleOffsetRules, MessagesNameTheAxisAndTheRangeWithThePlusMinusSign) {
  const struct {
    ScaleOffsetField field;
    char axis;
    double limit;
    bool whole;
    // The literals are split right after the sign because a hex escape takes in every hex digit
    // that follows: "\xB1" joined to "16" would be read as one escape and not as a byte and two
    // digits.
    const char* text;  // UTF-8
  } cases[] = {
      {ScaleOffsetField::Scale, 'X', 16, true,
       "Invalid X-axis scale! The allowed range is \xC2\xB1"
       "16.\n"},
      {ScaleOffsetField::Offset, 'Z', MotionOffsetLimit(kGyroFactor), false,
       "Invalid Z-axis offset! The allowed range is \xC2\xB1"
       "2279.51.\n"},
      {ScaleOffsetField::Scale, 'Y', 8, false,
       "Invalid Y-axis scale! The allowed range is \xC2\xB1"
       "8.00.\n"},
      {ScaleOffsetField::Offset, 0, 327.68, false,
       "Invalid offset! The allowed range is \xC2\xB1"
       "327.68.\n"},
      {ScaleOffsetField::Scale, 0, 2048, false,
       "Invalid scale! The allowed range is \xC2\xB1"
       "2048.00.\n"},
  };
  for (const auto& c : cases) {
    const wxString text = InvalidFieldMessage(c.field, c.axis, c.limit, c.whole);
    EXPECT_EQ(text.utf8_string(), std::string(c.text));
    // Looks for the sign as a single character. Had its two UTF-8 bytes been decoded one by one,
    // the text would hold two wrong characters in its place.
    EXPECT_NE(text.Find(wxUniChar(0x00B1)), wxNOT_FOUND);
  }
}

// What each record family allows, checked on the values the pages meet:
// both ends of each range and the messages that name them.
TEST(ScaleOffsetRules, EachRecordFamilyHasItsLimitsAndMessages) {
  // LimitsFor bundles what a page needs for one family: the number of axes, both limits and
  // whether the scale limit is written as a whole number. Motion records are the only family here
  // with that flag set, hence "16" against "8.00" below.
  const ScaleOffsetLimits motion = LimitsFor(ScaleOffsetRecords::Motion, kGyroFactor, 16);
  EXPECT_EQ(motion.axes, 3u);
  EXPECT_TRUE(motion.wholeScale);
  EXPECT_FALSE(ScaleAccepted(16, motion.scale));
  EXPECT_FALSE(ScaleAccepted(-16, motion.scale));
  EXPECT_TRUE(ScaleAccepted(15.99999, motion.scale));
  EXPECT_EQ(InvalidFieldMessage(ScaleOffsetField::Scale, 'X', motion.scale, motion.wholeScale),
            wxString::FromUTF8("Invalid X-axis scale! The allowed range is \u00b116.\n"));

  // A 16-bit triple-axis sensor with range factor r: scales within ±8,
  // offsets from -32768 r up to (not including) 32768 r.
  const double r = kAccel4g;
  // The caller passes the factor and the resolution of the sensor, since the offset limit depends
  // on both; the scale limit of 8 comes from the 16 bits alone.
  const ScaleOffsetLimits triple = LimitsFor(ScaleOffsetRecords::TripleAxis, r, 16);
  EXPECT_EQ(triple.axes, 3u);
  EXPECT_FALSE(triple.wholeScale);
  EXPECT_TRUE(ScaleAccepted(7.999, triple.scale));
  EXPECT_FALSE(ScaleAccepted(8, triple.scale));
  EXPECT_TRUE(OffsetAccepted(-32768 * r, triple.offset));
  EXPECT_FALSE(OffsetAccepted(32768 * r, triple.offset));
  EXPECT_EQ(InvalidFieldMessage(ScaleOffsetField::Scale, 'Y', triple.scale, triple.wholeScale),
            wxString::FromUTF8("Invalid Y-axis scale! The allowed range is \u00b18.00.\n"));

  // Both limits are 2048 by coincidence of the factor: the scale limit is 8388608 / 4096 for 24
  // bits, and this barometer's factor is also 1 / 4096. A different factor would move the offset
  // limit only.
  const ScaleOffsetLimits single = LimitsFor(ScaleOffsetRecords::SingleAxis, kBarometerFactor, 24);
  EXPECT_EQ(single.axes, 1u);
  EXPECT_DOUBLE_EQ(single.scale, 2048.0);
  EXPECT_DOUBLE_EQ(single.offset, 2048.0);
  EXPECT_EQ(InvalidFieldMessage(ScaleOffsetField::Offset, 0, single.offset, single.wholeScale),
            wxString::FromUTF8("Invalid offset! The allowed range is \u00b12048.00.\n"));

  // Offsets become counts truncated toward zero.
  EXPECT_EQ(OffsetCounts(1.9, 1.0), 1);
  EXPECT_EQ(OffsetCounts(-1.9, 1.0), -1);
}

TEST(ScaleOffsetRules, ARecordsBlockHasItsFamilyAndKeepsEachAxisInItsOwnField) {
  // Every axis differs, so a field taken or stored on another axis shows.
  GyroConfig gyro;
  // The two adopt flags differ so that a swap between them would show as well. The scales are sums
  // of powers of two, which float and double hold exactly, so they can be compared without a
  // tolerance.
  gyro.adoptScale = true;
  gyro.adoptOffset = false;
  gyro.scaleX = 1.5f;
  gyro.scaleY = -0.25f;
  gyro.scaleZ = 2.0f;
  gyro.offsetX = -32768;
  gyro.offsetY = 7;
  gyro.offsetZ = 32767;
  const RecordScaleOffset motion = RecordScaleOffset::Of(gyro);
  EXPECT_EQ(motion.records, ScaleOffsetRecords::Motion);
  EXPECT_EQ(motion.resolution, 16u);
  EXPECT_EQ(motion.Axes(), 3u);
  EXPECT_TRUE(motion.values.adoptScale);
  EXPECT_FALSE(motion.values.adoptOffset);
  // The extra parentheses keep the commas inside the template arguments and braces from splitting
  // the macro's arguments.
  EXPECT_EQ(motion.values.scales, (std::array<double, 3>{1.5, -0.25, 2.0}));
  EXPECT_EQ(motion.values.offsets, (std::array<int64_t, 3>{-32768, 7, 32767}));
  GyroConfig gyroBack;
  // Written into a fresh record, so every value checked below has to come from the block and none
  // can be left over from the source.
  StoreScaleOffset(motion.values, gyroBack);
  EXPECT_TRUE(gyroBack.adoptScale);
  EXPECT_FALSE(gyroBack.adoptOffset);
  EXPECT_EQ((std::array<float, 3>{gyroBack.scaleX, gyroBack.scaleY, gyroBack.scaleZ}),
            (std::array<float, 3>{1.5f, -0.25f, 2.0f}));
  EXPECT_EQ((std::array<int, 3>{gyroBack.offsetX, gyroBack.offsetY, gyroBack.offsetZ}),
            (std::array<int, 3>{-32768, 7, 32767}));

  // The axis records' limits come from their sensor's resolution; offsets
  // beyond 16 bits stay whole.
  TripleAxisConfig triple(0, 0, 0);
  triple.adoptOffset = true;
  triple.scale1 = 0.5f;
  triple.scale2 = 3.0f;
  triple.scale3 = -1.0f;
  // More than a 16-bit count can hold, although the resolution reported for this sensor is 16.
  // Reading and storing the block do not clamp; keeping a count within its bits is left to the
  // accept functions and CarryOffset.
  triple.offset1 = 100000;
  triple.offset2 = -5;
  triple.offset3 = 0;
  const RecordScaleOffset axes = RecordScaleOffset::Of(triple);
  EXPECT_EQ(axes.records, ScaleOffsetRecords::TripleAxis);
  EXPECT_EQ(axes.resolution, 16u);
  EXPECT_EQ(axes.Axes(), 3u);
  EXPECT_EQ(axes.values.offsets, (std::array<int64_t, 3>{100000, -5, 0}));
  TripleAxisConfig tripleBack(0, 0, 0);
  StoreScaleOffset(axes.values, tripleBack);
  EXPECT_TRUE(tripleBack.adoptOffset);
  EXPECT_EQ((std::array<float, 3>{tripleBack.scale1, tripleBack.scale2, tripleBack.scale3}),
            (std::array<float, 3>{0.5f, 3.0f, -1.0f}));
  EXPECT_EQ((std::array<int32_t, 3>{tripleBack.offset1, tripleBack.offset2, tripleBack.offset3}),
            (std::array<int32_t, 3>{100000, -5, 0}));

  // The sensor number decides the resolution for single-axis records: 1 has 16 bits, 0 and 2 have
  // 24. The offset of -1048576 fits 24 bits but not 16, and it survives the round trip for all
  // three because the record's field is wider than either.
  const struct {
    uint8_t sensorID;
    uint32_t resolution;
  } kSingles[] = {{0, 24}, {1, 16}, {2, 24}};
  for (const auto& c : kSingles) {
    SingleAxisConfig single(c.sensorID, 0, 0);
    single.adoptScale = true;
    single.scale1 = 1.25f;
    single.offset1 = -(1 << 20);
    const RecordScaleOffset one = RecordScaleOffset::Of(single);
    EXPECT_EQ(one.records, ScaleOffsetRecords::SingleAxis);
    // The number is a uint8_t, which a stream would print as a character, so it is widened to int
    // for the failure message.
    EXPECT_EQ(one.resolution, c.resolution) << int{c.sensorID};
    EXPECT_EQ(one.Axes(), 1u);
    SingleAxisConfig back(c.sensorID, 0, 0);
    StoreScaleOffset(one.values, back);
    EXPECT_TRUE(back.adoptScale);
    EXPECT_EQ(back.scale1, 1.25f);
    EXPECT_EQ(back.offset1, -(1 << 20));
  }
}

// The sensor number counts only for triple-axis records, where it tells accelerometers, gyroscopes
// and compasses apart. Number 7 shows the difference: it leads to the compass page there, while an
// AccelConfigExt with 7 stays on the accelerometer page. Number 4 and the other record types give
// nullopt, meaning that no page takes the calibration.
TEST(ScaleOffsetRules, CalibrationsGoToTheirSensorsPage) {
  using velmora::ConfigType;
  const struct {
    ConfigType type;
    uint32_t sensorID;
    std::optional<CalibratedPage> page;
  } cases[] = {
      {ConfigType::AccelConfig, 0, CalibratedPage::Accel},
      {ConfigType::AccelConfigExt, 7, CalibratedPage::Accel},
      {ConfigType::CompassConfig, 0, CalibratedPage::Compass},
      {ConfigType::GyroConfig, 0, CalibratedPage::Gyro},
      {ConfigType::TripleAxisConfig, 0, CalibratedPage::Accel},
      {ConfigType::TripleAxisConfig, 3, CalibratedPage::Accel},
      {ConfigType::TripleAxisConfig, 5, CalibratedPage::Accel},
      {ConfigType::TripleAxisConfig, 8, CalibratedPage::Accel},
      {ConfigType::TripleAxisConfig, 1, CalibratedPage::Gyro},
      {ConfigType::TripleAxisConfig, 6, CalibratedPage::Gyro},
      {ConfigType::TripleAxisConfig, 9, CalibratedPage::Gyro},
      {ConfigType::TripleAxisConfig, 2, CalibratedPage::Compass},
      {ConfigType::TripleAxisConfig, 7, CalibratedPage::Compass},
      {ConfigType::TripleAxisConfig, 4, std::nullopt},
      {ConfigType::SingleAxisConfig, 0, std::nullopt},
      {ConfigType::IMAConfig, 0, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CalibratedPageOf(c.type, c.sensorID), c.page)
        << static_cast<int>(c.type) << " " << c.sensorID;
}

}  // namespace velmora::scale_offset_rules_test
