#include "dll/LogColumns.h"

#include <gtest/gtest.h>

#include <boost/program_options.hpp>

namespace velmora {
namespace log_columns_test {

const std::wstring kDefaultText =
    L"LogColumns --seqNrSlotIndex=false --nodeID=true --lostSamples=true --accelerometer=true"
    L" --compass=true --gyroscope=true --rssi=true --rtc=true --quaternionEuler=1 --adc=4"
    L" --status=false --accelerometerHighG=false --pressure=false --temperature=false --ima=-1"
    L" --io=-2 --custom=-1 --gps=false --statusRaw=false";

TEST(LogColumns, DefaultText) {
  EXPECT_EQ(LogColumns().ToString(), kDefaultText);
  EXPECT_EQ(LogColumns(L"LogColumns").ToString(), kDefaultText);
  EXPECT_EQ(LogColumns(kDefaultText).ToString(), kDefaultText);
  EXPECT_EQ(LogColumns::GetOptionDescription().options().size(), 19u);
}

TEST(LogColumns, Presets) {
  // Columns: seqNr nodeID lost acc comp gyro rssi rtc quatEuler adc status highG press temp ima io
  // custom gps statusRaw.
  struct Preset {
    const char* name;
    void (LogColumns::*apply)();
    const wchar_t* text;
  };
  const Preset presets[] = {
      {"IMU", &LogColumns::SetIMUDefaults,
       L"LogColumns --seqNrSlotIndex=false --nodeID=true --lostSamples=true --accelerometer=true"
       L" --compass=true --gyroscope=true --rssi=true --rtc=false --quaternionEuler=1 --adc=-4"
       L" --status=false --accelerometerHighG=true --pressure=true --temperature=true --ima=-1"
       L" --io=-2 --custom=-1 --gps=false --statusRaw=false"},
      {"Analog", &LogColumns::SetAnalogDefaults,
       L"LogColumns --seqNrSlotIndex=false --nodeID=true --lostSamples=true --accelerometer=true"
       L" --compass=false --gyroscope=false --rssi=true --rtc=false --quaternionEuler=0 --adc=4"
       L" --status=false --accelerometerHighG=false --pressure=false --temperature=false --ima=-1"
       L" --io=-2 --custom=-1 --gps=false --statusRaw=false"},
      {"All", &LogColumns::SetAllDefaults,
       L"LogColumns --seqNrSlotIndex=true --nodeID=true --lostSamples=true --accelerometer=true"
       L" --compass=true --gyroscope=true --rssi=true --rtc=true --quaternionEuler=3 --adc=4"
       L" --status=true --accelerometerHighG=true --pressure=true --temperature=true --ima=1"
       L" --io=2 --custom=-1 --gps=true --statusRaw=false"},
  };
  for (const auto& p : presets) {
    LogColumns c;
    c.statusRaw = true;  // every preset replaces the whole record
    c.custom = 9;
    (c.*p.apply)();
    EXPECT_EQ(c.ToString(), p.text) << p.name;
  }
}

TEST(LogColumns, FieldConstructorClearsStatusRaw) {
  const LogColumns c(true, false, false, false, false, false, false, false, 4, 0, true, false,
                     false, false, 0, 0, 0, true);
  EXPECT_FALSE(c.statusRaw);
  EXPECT_EQ(c.quaternionEuler, 4);
  EXPECT_TRUE(c.gps);
  EXPECT_TRUE(c.seqNrSlotIndex);
}

}  // namespace log_columns_test
}  // namespace velmora
