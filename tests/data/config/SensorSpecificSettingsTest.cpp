// Sensor-specific payloads: mode bits in record bytes 5 and 6, extra bytes at
// the offset, text forms that follow the mode.

#include <gtest/gtest.h>

#include <memory>

#include "data/Utils.h"
#include "data/config/SensorSpecificSettings.h"
#include "support/Bytes.h"
#include "support/ErrorOf.h"
#include "support/LogCapture.h"

namespace velmora::test {
namespace sensor_specific_settings_test {

constexpr uint32_t kOffset = 9;

// A record of kOffset zero bytes followed by the payload; returns its bytes.
std::vector<uint8_t> WriteInto(const SpecificSensorSettings& s, uint32_t& end) {
  std::vector<uint8_t> all;
  ByteWriter rec(all, "test");
  rec.Zeros(kOffset);
  s.EncodeInRecord(rec, 0);
  end = static_cast<uint32_t>(rec.Position());
  EXPECT_EQ(end, all.size());
  // The classic form writes the same bytes.
  std::vector<uint8_t> room(2048, 0);
  EXPECT_EQ(s.GetBytes(room.data(), kOffset), end);
  EXPECT_TRUE(std::equal(all.begin(), all.end(), room.begin()));
  return all;
}

struct Expect {
  uint8_t byte5, byte6;
  std::vector<uint8_t> extra;
};

void Check(const SpecificSensorSettings& s, const Expect& e) {
  uint32_t end = 0;
  const auto bytes = WriteInto(s, end);
  EXPECT_EQ(bytes[5], e.byte5) << utils::wstr2str(s.ToString());
  EXPECT_EQ(bytes[6], e.byte6) << utils::wstr2str(s.ToString());
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + kOffset, bytes.end()), e.extra)
      << utils::wstr2str(s.ToString());
}

TEST(SpecificSettings, Barometer) {
  Check(BarometerSpecificSettings(), {0x00, 0x08, {}});
  BarometerSpecificSettings wom;
  wom.bSensorMode = 3;
  wom.bWomMode = 1;
  wom.bWomThreshold = 500;
  Check(wom, {0x80, 0x09, {0x01, 0x01, 0xF4}});
  BarometerSpecificSettings odd(
      L"BarometerSpecificSettings --bSensorMode=4 --bDiffMode=2 --bInterpolation=false");
  Check(odd, {0x00, 0x02, {}});

  uint32_t end = 0;
  const auto bytes = WriteInto(wom, end);
  const BarometerSpecificSettings back(ByteReader(bytes, "t"), kOffset);
  EXPECT_EQ(back.ToString(), wom.ToString());
  EXPECT_EQ(back.ToString(),
            L"BarometerSpecificSettings --bSensorMode=3 --bDiffMode=0 "
            L"--bInterpolation=true --bWomMode=1 --bWomThreshold=500");
  EXPECT_EQ(BarometerSpecificSettings().ToString(),
            L"BarometerSpecificSettings --bSensorMode=0 --bDiffMode=0 --bInterpolation=true");
  // The extra bytes must lie within the record.
  EXPECT_THROW(BarometerSpecificSettings(ByteReader(bytes.data(), bytes.size() - 1, "t"), kOffset),
               std::runtime_error);
}

TEST(SpecificSettings, AccelGyroCompass) {
  AccelSpecificSettings st;
  st.aSensorMode = 2;
  st.aSelfTestX = 1;
  st.aSelfTestY = 2;
  st.aSelfTestZ = 3;
  Check(st, {0x00, 0x01, {0x00, 0x01, 0x00, 0x02, 0x00, 0x03}});
  AccelSpecificSettings low;
  low.aSensorMode = 1;
  low.aSelfTestX = 9;
  Check(low, {0x80, 0x00, {}});
  EXPECT_EQ(low.ToString(), L"AccelSpecificSettings --aSensorMode=1");
  AccelSpecificSettings wom(L"--aSensorMode=3 --aWomMode=1 --aWomThreshold=258");
  Check(wom, {0x80, 0x01, {0x01, 0x01, 0x02}});

  GyroSpecificSettings g;
  g.gTempCompensation = false;
  Check(g, {0x00, 0x04, {}});
  uint32_t end = 0;
  const auto gb = WriteInto(g, end);
  EXPECT_FALSE(GyroSpecificSettings(ByteReader(gb, "t"), kOffset).gTempCompensation);
  GyroSpecificSettings gs(L"--gSensorMode=2 --gSelfTestZ=7");
  Check(gs, {0x00, 0x01, {0, 0, 0, 0, 0, 7}});
  EXPECT_EQ(gs.ToString(),
            L"GyroSpecificSettings --gSensorMode=2 --gTempCompensation=true "
            L"--gSelfTestX=0 --gSelfTestY=0 --gSelfTestZ=7");

  Check(CompassSpecificSettings(L"--cSensorMode=2"), {0x00, 0x01, {}});
  Check(TemperatureMPUSpecificSettings(), {0x00, 0x00, {}});
}

TEST(SpecificSettings, HighG) {
  Check(AccelHighGSpecificSettings(), {0x00, 0x00, {0x00}});
  AccelHighGSpecificSettings hpf(L"--ahgHPF=4 --ahgEnableHPF=true");
  Check(hpf, {0x00, 0x00, {0x01}});
  AccelHighGSpecificSettings w(
      L"--ahgSensorMode=3 --ahgCompareZ=5 --ahgChannelAThreshold=9 "
      L"--ahgChannelBDuration=4 --ahgChannelBMode=1 --ahgRestoreCalibration=true");
  Check(w, {0x80, 0x01, {0x02, 0x80, 0x22, 9, 0, 0, 4}});
  uint32_t end = 0;
  const auto bytes = WriteInto(w, end);
  const AccelHighGSpecificSettings back(ByteReader(bytes, "t"), kOffset);
  EXPECT_EQ(back.ToString(), w.ToString());
  EXPECT_EQ(back.ahgCompareZ, 5u);
}

TEST(SpecificSettings, TextErrorsCarryTheKindName) {
  LogCapture log(-1);
  EXPECT_EQ(ErrorOf([] {
              AccelHighGSpecificSettings(L"--ahgHPF=x");
            }).rfind("AccelHighGSpecificSettings exception: ", 0),
            0u);
  EXPECT_EQ(ErrorOf([] {
              BarometerSpecificSettings(L"--bSensorMode=x");
            }).rfind("BarometerSpecificSettings exception: ", 0),
            0u);
  EXPECT_EQ(log.Messages().size(), 2u);
}

TEST(SpecificSettings, CopiesOfARecordShareThePayload) {
  // Held through a pointer to the base, destroyed as the concrete kind.
  std::shared_ptr<SpecificSensorSettings> p = std::make_shared<GyroSpecificSettings>();
  auto q = p;
  std::static_pointer_cast<GyroSpecificSettings>(q)->gSensorMode = 4;
  EXPECT_EQ(std::static_pointer_cast<GyroSpecificSettings>(p)->gSensorMode, 4u);
}

// Two records in one writer: the second one's mode value goes into its own
// header, counted from where that record starts; the first record stays as it
// was and the payload's bytes follow at the writer's position.
TEST(SpecificSettings, ModeValueGoesIntoTheHeaderOfItsOwnRecord) {
  AccelSpecificSettings wom;
  wom.aSensorMode = 3;
  wom.aWomMode = 1;
  wom.aWomThreshold = 0x0102;
  GyroSpecificSettings plainGyro;  // mode 0 with compensation: no bit set
  GyroSpecificSettings uncompensated;
  uncompensated.gTempCompensation = false;
  struct Row {
    const char* name;
    const SpecificSensorSettings& settings;
    uint8_t byte5, byte6;
    std::vector<uint8_t> extra;
  };
  const Row rows[] = {
      {"accelerometer, wom mode 3", wom, 0x80, 0x01, {0x01, 0x01, 0x02}},
      {"gyro defaults", plainGyro, 0x00, 0x00, {}},
      {"gyro uncompensated", uncompensated, 0x00, 0x04, {}},
  };
  constexpr size_t kFront = 11;
  for (const Row& r : rows) {
    std::vector<uint8_t> all(64, 0xA5);
    ByteWriter w(all.data(), all.size(), kFront, "test");
    w.Zeros(kOffset);
    r.settings.EncodeInRecord(w, kFront);
    all.resize(w.Position());
    EXPECT_EQ(std::vector<uint8_t>(all.begin(), all.begin() + kFront),
              std::vector<uint8_t>(kFront, 0xA5))
        << r.name;
    EXPECT_EQ(all[kFront + 5], r.byte5) << r.name;
    EXPECT_EQ(all[kFront + 6], r.byte6) << r.name;
    EXPECT_EQ(std::vector<uint8_t>(all.begin() + kFront + kOffset, all.end()), r.extra) << r.name;
  }
}

// A kind with a mode value needs its record's header written that far; a
// kind without one (temperature) leaves the header alone.
TEST(SpecificSettings, OnlyKindsWithAModeValueTouchTheHeader) {
  std::vector<uint8_t> shortRecord;
  ByteWriter w(shortRecord, "test");
  w.Zeros(3);
  EXPECT_THROW(CompassSpecificSettings().EncodeInRecord(w, 0), std::runtime_error);
  EXPECT_NO_THROW(TemperatureMPUSpecificSettings().EncodeInRecord(w, 0));
  EXPECT_EQ(shortRecord, std::vector<uint8_t>(3, 0));
}

}  // namespace sensor_specific_settings_test
}  // namespace velmora::test
