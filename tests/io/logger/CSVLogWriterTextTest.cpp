// The text of CSV files without any file: legends and unit lines, main rows
// with every column group and its padding, number formats, and the rows of
// the GPS and status side files.

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "CSVTestSource.h"
#include "data/DeviceInfo.h"
#include "data/SensorInfo.h"
#include "data/Utils.h"
#include "data/VelmoraConfig.h"
#include "data/config/ConfigChannel.h"
#include "dll/LogColumnsSource.h"
#include "io/logger/CSVLogWriter.h"
#include "support/ContextScope.h"
#include "support/FacadeSeams.h"

namespace velmora {
namespace csv_log_writer_text_test {

std::string n(const std::wstring& s) { return utils::wstr2str(s); }

// Only the time column: every group switched off.
LogColumns noColumns() {
  LogColumns c(false, false, false, false, false, false, false, false, 0, 0, false, false, false,
               false, 0, 0, 0, false);
  return c;
}

Sample at(double time) {
  Sample s;
  s.SetTimestamp(time, true);
  return s;
}

const DeviceInfo kNode3 = test::CSVTestSource::NodeIdentity(3);

TEST(CSVLogWriterText, DefaultLegendAndUnits) {
  const LogColumns defaults;
  EXPECT_EQ(n(CSVLogWriter::CreateLegend(defaults)),
            "timestamp,node-id,lostSamples,ax,ay,az,cx,cy,cz,gx,gy,gz,rssi,rtc,quat1,quat2,quat3,"
            "quat4,adc1,adc2,adc3,adc4");
  // The unit texts hold U+00B2, U+00B5 and U+00B0 as their two-byte UTF-8 forms.
  EXPECT_EQ(n(CSVLogWriter::CreateUnits(defaults)),
            "s,-,-,m/s\xC2\xB2,m/s\xC2\xB2,m/s\xC2\xB2,\xC2\xB5T,\xC2\xB5T,\xC2\xB5T,"
            "\xC2\xB0/s,\xC2\xB0/s,\xC2\xB0/s,dBm,s,-,-,-,-,-,-,-,-");
}

TEST(CSVLogWriterText, LegendAndUnitsOfEveryGroup) {
  LogColumns all;
  all.SetAllDefaults();  // quaternion and Euler, adc 4, ima 1, io 2, custom off (-1)
  all.custom = 2;
  EXPECT_EQ(n(CSVLogWriter::CreateLegend(all)),
            "timestamp,seqNr,slot,index,node-id,lostSamples,ax,ay,az,cx,cy,cz,gx,gy,gz,rssi,rtc,"
            "quat1,quat2,quat3,quat4,roll,pitch,yaw,adc1,adc2,adc3,adc4,cpuTemp,bat,extIn,"
            "ax-hg,ay-hg,az-hg,pressure,temp,ima1,io1,io2,custom1,custom2");
  EXPECT_EQ(n(CSVLogWriter::CreateUnits(all)),
            "s,-,-,-,-,-,m/s\xC2\xB2,m/s\xC2\xB2,m/s\xC2\xB2,\xC2\xB5T,\xC2\xB5T,\xC2\xB5T,"
            "\xC2\xB0/s,\xC2\xB0/s,\xC2\xB0/s,dBm,s,-,-,-,-,\xC2\xB0,\xC2\xB0,\xC2\xB0,-,-,-,-,"
            "\xC2\xB0"
            "C,V,V,m/s\xC2\xB2,m/s\xC2\xB2,m/s\xC2\xB2,hPa,\xC2\xB0"
            "C,-,-,-,-,-");
  // The legend and the unit line always have the same number of columns.
  const auto count = [](const std::wstring& s) { return std::count(s.begin(), s.end(), L','); };
  for (const int32_t q : {-1, 0, 1, 2, 3, 4}) {
    all.quaternionEuler = q;
    EXPECT_EQ(count(CSVLogWriter::CreateLegend(all)), count(CSVLogWriter::CreateUnits(all))) << q;
  }
}

TEST(CSVLogWriterText, QuaternionEulerSelection) {
  const struct {
    int32_t mode;
    const char* legend;
  } cases[] = {
      {1, "timestamp,quat1,quat2,quat3,quat4"},
      {2, "timestamp,roll,pitch,yaw"},
      {3, "timestamp,quat1,quat2,quat3,quat4,roll,pitch,yaw"},
      {0, "timestamp"},
      {-3, "timestamp"},
      {4, "timestamp"},
  };
  Sample s = at(1);
  s.SetQuaternion(Quaternion(1, 0, 0, 0));
  for (const auto& c : cases) {
    LogColumns columns = noColumns();
    columns.quaternionEuler = c.mode;
    EXPECT_EQ(n(CSVLogWriter::CreateLegend(columns)), c.legend) << c.mode;
    // The row has as many fields as the legend.
    const std::wstring row = CSVLogWriter::SampleToString(kNode3, s, columns, {});
    EXPECT_EQ(std::count(row.begin(), row.end(), L','),
              std::count(c.legend, c.legend + std::strlen(c.legend), ','))
        << c.mode;
  }
}

struct RowCase {
  const char* what;
  LogColumns columns;
  Sample sample;
  std::map<uint32_t, Channel> custom;
  const char* row;
};

std::vector<RowCase> rowCases() {
  std::vector<RowCase> cases;
  const auto add = [&](const char* what, auto setColumns, auto setSample, const char* row,
                       std::map<uint32_t, Channel> custom = {}) {
    RowCase c{what, noColumns(), at(1), std::move(custom), row};
    setColumns(c.columns);
    setSample(c.sample);
    cases.push_back(std::move(c));
  };
  add(
      "accelerometer only, gyroscope empty",
      [](LogColumns& c) { c.nodeID = c.lostSamples = c.accelerometer = c.gyroscope = true; },
      [](Sample& s) {
        s.SetTimestamp(12.5, true);
        s.SetAccelerometer(0.1, -9.81, 0.02);
      },
      "12.5,3,0,0.1,-9.81,0.02,,,");
  add(
      "sequence, lost samples, rssi and rtc",
      [](LogColumns& c) { c.seqNrSlotIndex = c.lostSamples = c.rssi = c.rtc = true; },
      [](Sample& s) {
        s.SetSeqNrSlotIndex(4000000000u, 7, 12);
        s.SetLostSamples(2);
        s.SetRssi(-67);
        s.SetRtc(1700000000u);
      },
      "1.0,4000000000,7,12,2,-67.00,1700000000");
  add(
      "absent single values",
      [](LogColumns& c) { c.rssi = c.rtc = c.pressure = c.temperature = true; }, [](Sample&) {},
      "1.0,,,,");
  add(
      "compass, high-g, pressure and temperature",
      [](LogColumns& c) { c.compass = c.accelerometerHighG = c.pressure = c.temperature = true; },
      [](Sample& s) {
        s.SetCompass(12.25, -40, 0.000123);
        s.SetAccelerometerHighG(150.5, 0, -3);
        s.SetPressure(1013.25);
        s.SetTemperature(21.5);
      },
      "1.0,12.25,-40,0.000123,150.5,0,-3,1013.25,21.5");
  add(
      "quaternion and Euler angles", [](LogColumns& c) { c.quaternionEuler = 3; },
      [](Sample& s) {
        s.quaternion = Quaternion(0.5, -0.5, 0.25, 1);
        s.hasQuaternion = true;
        s.euler = EulerAngles{10, -20.5, 180};
        s.hasEuler = true;
      },
      "1.0,0.5,-0.5,0.25,1,10,-20.5,180");
  add(
      "no orientation", [](LogColumns& c) { c.quaternionEuler = 3; }, [](Sample&) {}, "1.0,,,,,,,");
  add(
      "adc 4 with only channel 3", [](LogColumns& c) { c.adc = 4; },
      [](Sample& s) { s.SetAdcValue(3, 2.5); }, "1.0,,,2.5,");
  add(
      "adc without values", [](LogColumns& c) { c.adc = 3; }, [](Sample&) {}, "1.0,,,");
  add(
      "io 2 with only channel 0", [](LogColumns& c) { c.io = 2; },
      [](Sample& s) { s.SetIoValue(0, 1); }, "1.0,1,");
  add(
      "io channels beyond the count are left out", [](LogColumns& c) { c.io = 2; },
      [](Sample& s) {
        s.SetIoValue(1, 4);
        s.SetIoValue(2, 5);
      },
      "1.0,,4");
  add(
      "ima 3 of five values", [](LogColumns& c) { c.ima = 3; },
      [](Sample& s) {
        s.SetIma({1, 2, 3, 4, 5});
      },
      "1.0,1,2,3");
  add(
      "ima 3 of two values", [](LogColumns& c) { c.ima = 3; },
      [](Sample& s) {
        s.SetIma({1, 2});
      },
      "1.0,1,2,");
  add(
      "custom 6: channel 9 only, after channel 5's three places",
      [](LogColumns& c) { c.custom = 6; },
      [](Sample& s) {
        s.SetCustomValues(9, {7.5, 8.5});
      },
      "1.0,,,,7.5,8.5,", {{5, Channel(16, 3)}, {9, Channel(16, 2)}});
  add(
      "custom: a channel without a layout is not written", [](LogColumns& c) { c.custom = 3; },
      [](Sample& s) {
        s.SetCustomValues(2, {1});
        s.SetCustomValues(4, {9, 9});
      },
      "1.0,1,,", {{2, Channel(16, 1)}});
  add(
      "custom: values beyond the layout's count are kept, within the columns",
      [](LogColumns& c) { c.custom = 3; },
      [](Sample& s) {
        s.SetCustomValues(1, {1, 2});
        s.SetCustomValues(2, {3, 4});
      },
      "1.0,1,2,3", {{1, Channel(16, 1)}, {2, Channel(16, 2)}});
  add(
      "custom without values", [](LogColumns& c) { c.custom = 2; }, [](Sample&) {}, "1.0,,",
      {{1, Channel(16, 2)}});
  add(
      "status: converted values of IDs 2, 0 and 4", [](LogColumns& c) { c.status = true; },
      [](Sample& s) {
        s.SetStatusValue(2, StatusValue{0, 25.5, 99});
        s.SetStatusValue(4, StatusValue{0, 0, 1});
      },
      "1.0,25.50,,0.00");
  add(
      "switched-off counts write nothing",
      [](LogColumns& c) { c.adc = c.ima = c.io = c.custom = -3; },
      [](Sample& s) {
        s.SetAdcValue(1, 1);
        s.SetIma({1});
      },
      "1.0");
  return cases;
}

TEST(CSVLogWriterText, RowsOfEachColumnGroup) {
  for (const RowCase& c : rowCases()) {
    EXPECT_EQ(n(CSVLogWriter::SampleToString(kNode3, c.sample, c.columns, c.custom)), c.row)
        << c.what;
  }
}

// The process-wide source lookup of the TCP forwarding: custom channel
// layouts by serial number.
class CustomLayouts : public LogColumnsSource {
public:
  std::vector<uint32_t> GetNodeIDs(const std::wstring&) const override { return {}; }
  VelmoraConfig GetConfiguration(const std::wstring&, uint32_t) const override { return {}; }
  DeviceInfo GetDeviceInfo(const std::wstring&, uint32_t) const override { return {}; }
  std::map<uint32_t, Channel> GetCustomChannels(uint64_t serialNr) const override {
    return serialNr == kNode3.serialNr
               ? std::map<uint32_t, Channel>{{5, Channel(16, 3)}, {9, Channel(16, 2)}}
               : std::map<uint32_t, Channel>{};
  }
};

// SampleToString without layouts asks the process-wide source for the node's
// custom channels by its serial number.
TEST(CSVLogWriterText, CustomLayoutsFromTheProcessWideSource) {
  LogColumns columns = noColumns();
  columns.custom = 6;
  Sample s = at(2);
  s.SetCustomValues(9, {1, 2});
  {
    test::ContextScope context(test::ColumnsSeam(std::make_shared<CustomLayouts>()));
    EXPECT_EQ(n(CSVLogWriter::SampleToString(kNode3, s, columns)), "2.0,,,,1,2,");
  }
  test::ContextScope context(test::ColumnsSeam(nullptr));
  EXPECT_EQ(n(CSVLogWriter::SampleToString(kNode3, s, columns)), "2.0,,,,,,");
}

TEST(CSVLogWriterText, TimeKeepsItsDecimalsWithoutTrailingZeros) {
  const struct {
    double time;
    const char* text;
  } cases[] = {
      {12.5, "12.5"},
      {3.0, "3.0"},
      {0.000000001, "0.000000001"},
      {0.0, "0.0"},
      {100.0, "100.0"},
      {1234567.125, "1234567.125"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {1e-10, "0.0"},
      {86400.000001, "86400.000001"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(n(CSVLogWriter::SampleToString(kNode3, at(c.time), noColumns(), {})), c.text)
        << c.text;
  }
}

// Values print as "%lg" (pressure), "%.2lf" (rssi) and "%u" print in the "C"
// locale: compared with the C library's own conversions over values of every
// magnitude and the special ones.
TEST(CSVLogWriterText, NumbersMatchThePrintfConversions) {
  ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  std::vector<double> values = {0.0,
                                -0.0,
                                1e-05,
                                0.0001,
                                100000,
                                1e6,
                                123456789,
                                -9.81,
                                0.1,
                                1e300,
                                -1e-300,
                                5e-324,
                                0.5,
                                2.5,
                                1e15,
                                1e16,
                                999999.5,
                                9999995,
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity()};
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> mantissa(-10, 10);
  std::uniform_int_distribution<int> exponent(-40, 40);
  for (int i = 0; i < 3000; ++i)
    values.push_back(mantissa(random) * std::pow(10, exponent(random)));

  LogColumns pressure = noColumns();
  pressure.pressure = true;
  LogColumns rssi = noColumns();
  rssi.rssi = true;
  for (const double v : values) {
    Sample s = at(0);
    s.SetPressure(v);
    s.SetRssi(v);
    char expected[512];
    std::snprintf(expected, sizeof expected, "0.0,%lg", v);
    EXPECT_EQ(n(CSVLogWriter::SampleToString(kNode3, s, pressure, {})), expected);
    std::snprintf(expected, sizeof expected, "0.0,%.2lf", v);
    EXPECT_EQ(n(CSVLogWriter::SampleToString(kNode3, s, rssi, {})), expected);
  }
}

// A row longer than any fixed buffer comes out whole.
TEST(CSVLogWriterText, WideRowsAreWritten) {
  LogColumns wide = noColumns();
  wide.nodeID = true;
  wide.adc = 48;
  Sample s = at(1234.5);
  for (uint32_t k = 1; k <= 48; ++k) s.SetAdcValue(k, -1234567.0);
  const std::string row = n(CSVLogWriter::SampleToString(kNode3, s, wide, {}));
  std::string expected = "1234.5,3";
  for (int k = 0; k < 48; ++k) expected += ",-1.23457e+06";
  EXPECT_EQ(row, expected);
  EXPECT_GT(row.size(), 600u);
}

TEST(CSVLogWriterText, GPSFile) {
  EXPECT_EQ(n(CSVLogWriter::CreateGPSLegend()),
            "timestamp,node-id,navValid,velValid,year,month,day,hour,minute,second,latitude,"
            "longitude,altitudeEllipsoid,altitudeMSL,speedOverGround,courseOverGround,"
            "numberSvsInFix,hdop,ehpe,evpe,ete,ehve");
  EXPECT_EQ(n(CSVLogWriter::CreateGPSUnits()),
            "s,-,-,-,-,-,-,-,-,-,\xC2\xB0,\xC2\xB0,m,m,m/s,\xC2\xB0,-,-,m,m,s,m/s");

  Sample full = at(7.25);
  full.gps = std::make_shared<GPSsample>();
  GPSsample& g = *full.gps;
  g.SetValid(true, false);
  g.SetUtc(2024, 3, 9, 14, 5, 30250);
  g.SetLatLon(523456789, -12345678);
  g.SetAltitudeEllipsoid(12345);
  g.SetAltitudeMSL(-150);
  g.SetSpeedOverGround(1234);
  g.SetCourseOverGround(27005);
  g.SetNumberSvsInFix(9);
  g.SetHdop(7);
  g.SetEhpe(250);
  g.SetEvpe(375);
  g.SetEte(12);
  g.SetEhve(33);
  EXPECT_EQ(n(CSVLogWriter::GPSToString(kNode3, full)),
            "7.25,3,1,0,2024,3,9,14,5,30.250,52.3456789,-1.2345678,123.45,-1.50,12.34,270.05,9,1.4,"
            "2.50,3.75,0.12,0.33");

  Sample bare = at(8);
  bare.gps = std::make_shared<GPSsample>();
  EXPECT_EQ(n(CSVLogWriter::GPSToString(kNode3, bare)), "8.0,3,0,0,,,,,,,,,,,,,,,,,,");
}

TEST(CSVLogWriterText, StatusFile) {
  EXPECT_EQ(n(CSVLogWriter::CreateStatusLegend()),
            "timestamp,node-id,batVoltage,socVoltage,tempInside,tempAmbient,powerInputPresent,"
            "powerInputVoltage,powerConsumption,chargeCurrent");
  EXPECT_EQ(n(CSVLogWriter::CreateStatusUnits()), "s,-,-,-,-,-,-,-,-,-");
  Sample s = at(2.5);
  s.SetStatusValue(0, StatusValue{1, 3.7, 3700});
  s.SetStatusValue(4, StatusValue{1, 1.0, 1});
  s.SetStatusValue(9, StatusValue{1, 80, 80});  // battery percentage: no column
  EXPECT_EQ(n(CSVLogWriter::StatusToString(kNode3, s)), "2.5,3,3700,,,,1,,,");
}

TEST(CSVLogWriterText, SelectedDataDecidesWhetherASampleIsWritten) {
  const auto with = [](auto set) {
    Sample s = at(1);
    set(s);
    return s;
  };
  const LogColumns defaults;
  LogColumns sides = noColumns();
  sides.gps = sides.statusRaw = true;
  const struct {
    const char* what;
    LogColumns columns;
    Sample sample;
    bool selected;
  } cases[] = {
      {"rssi does not count", defaults, with([](Sample& s) { s.SetRssi(-50); }), false},
      {"lost samples do not count", defaults, with([](Sample& s) { s.SetLostSamples(3); }), false},
      {"accelerometer", defaults, with([](Sample& s) { s.SetAccelerometer(0, 0, 1); }), true},
      {"unselected pressure", defaults, with([](Sample& s) { s.SetPressure(1000); }), false},
      {"rtc", defaults, with([](Sample& s) { s.SetRtc(5); }), true},
      {"adc", defaults, with([](Sample& s) { s.SetAdcValue(1, 0.5); }), true},
      {"io switched off", defaults, with([](Sample& s) { s.SetIoValue(0, 1); }), false},
      {"quaternion", defaults, with([](Sample& s) { s.SetQuaternion(Quaternion(1, 0, 0, 0)); }),
       true},
      {"raw status selects", sides, with([](Sample& s) { s.SetStatusValue(0, {}); }), true},
      {"a GPS fix", sides, with([](Sample& s) { s.gps = std::make_shared<GPSsample>(); }), true},
      {"an empty sample", sides, at(1), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CSVLogWriter::HasSelectedData(c.sample, c.columns), c.selected) << c.what;
  }
}

TEST(CSVLogWriterText, NodeNames) {
  DeviceInfo gateway;
  gateway.hardwareID = ServiceHardwareTypeID::BasicVelmoraGateway;
  gateway.serialNr = DeviceInfo::ToSerialNr(ServiceHardwareTypeID::BasicVelmoraGateway, 5);
  EXPECT_EQ(CSVLogWriter::GetNodeName(kNode3), L"3");
  EXPECT_EQ(CSVLogWriter::GetNodeName(gateway), L"5(gw)");
  EXPECT_EQ(CSVLogWriter::GetNodeName(DeviceInfo()), L"0");
}

}  // namespace csv_log_writer_text_test
}  // namespace velmora
