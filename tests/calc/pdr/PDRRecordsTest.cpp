#include <gtest/gtest.h>

#include <clocale>
#include <stdexcept>

#include "calc/pdr/PDR_API.h"
#include "calc/pdr/Step.h"
#include "support/LogCapture.h"

namespace velmora::pdr {
namespace pdr_records_test {

const std::wstring kDefaultText =
    L"PDRSettings --enableLogging=false --usePressureAltitude=true --zeroInitialAltitude=true"
    L" --posX=0 --posY=0 --posZ=0 --heading=0 --threshLow=70 --threshHigh=150"
    L" --timeStance=0.075 --timeLead=0.2 --timeStill=5 --maxLost=0.025 --gravityBuffer=0.5"
    L" --pressureBuffer=0.1 --magnitudeBuffer=0.1 --compassBuffer=0.125 --preserveInterval=0";

TEST(PDRSettings, DefaultTextListsBooleansFirst) {
  EXPECT_EQ(PDRSettings().ToString(), kDefaultText);
  EXPECT_EQ(PDRSettings(L"").ToString(), kDefaultText);
  EXPECT_EQ(PDRSettings(L"PDRSettings").ToString(), kDefaultText);
}

TEST(PDRSettings, SingleOptionChangesOnlyItsField) {
  const PDRSettings s(L"PDRSettings --threshLow=60");
  EXPECT_EQ(s.threshLow, 60);
  std::wstring expected = kDefaultText;
  expected.replace(expected.find(L"threshLow=70"), 12, L"threshLow=60");
  EXPECT_EQ(s.ToString(), expected);
}

TEST(PDRSettings, TextRoundTripKeepsEveryField) {
  PDRSettings s;
  s.enableLogging = true;
  s.usePressureAltitude = false;
  s.zeroInitialAltitude = false;
  s.posX = -1.5;
  s.posY = 2.25;
  s.posZ = 3e-05;
  s.heading = 271;
  s.threshLow = 65;
  s.threshHigh = 140.5;
  s.timeStance = 0.08;
  s.timeLead = 0.3;
  s.timeStill = 7;
  s.maxLost = 0.05;
  s.gravityBuffer = 0.75;
  s.pressureBuffer = 0.2;
  s.magnitudeBuffer = 0.15;
  s.compassBuffer = 0.25;
  s.preserveInterval = 4000000000u;
  const PDRSettings r(s.ToString());
  EXPECT_EQ(r.ToString(), s.ToString());
  EXPECT_EQ(r.preserveInterval, 4000000000u);
  EXPECT_EQ(r.posZ, 3e-05);
  EXPECT_FALSE(r.usePressureAltitude);
}

TEST(PDRSettings, BadValueIsLoggedAndThrown) {
  test::LogCapture log(-1);
  try {
    PDRSettings s(L"PDRSettings --timeStill=abc");
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("PDRSettings exception: ", 0), 0u) << e.what();
  }
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].text.find("velmora::pdr::PDRSettings::PDRSettings"), std::string::npos)
      << log.Lines()[0].text;
}

TEST(PDRStore, SwitchIsOffAfterLoadingAndFollowsTheSetter) {
  EXPECT_FALSE(IsEnabled());
  Enable(true);
  EXPECT_TRUE(IsEnabled());
  Enable(false);
  EXPECT_FALSE(IsEnabled());
}

TEST(PDRStore, LookupFallsBackFromNodeToSourceToGlobal) {
  const PDRSettings oldGlobal = GetSettings(L"", 0);
  PDRSettings global;
  global.threshLow = 1;
  PDRSettings port;
  port.threshLow = 2;
  PDRSettings node;
  node.threshLow = 3;
  SetSettings(global, L"", 77);  // the node is ignored for the global settings
  SetSettings(port, L"COM9", 0);
  SetSettings(node, L"COM9", 5);

  struct Row {
    const wchar_t* source;
    uint32_t node;
    double expected;
  };
  const Row rows[] = {{L"COM9", 5, 3}, {L"COM9", 6, 2}, {L"COM9", 0, 2},
                      {L"COM8", 5, 1}, {L"", 77, 1},    {L"COM", 5, 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.node);
    EXPECT_EQ(GetSettings(r.source, r.node).threshLow, r.expected);
  }
  SetSettings(oldGlobal, L"", 0);
  EXPECT_EQ(GetSettings(L"COM8", 5).threshLow, 70);
}

TEST(PDRStep, DefaultLine) {
  EXPECT_EQ(PDRStep().ToString(), L"0.0,,0,0,0,0.5,0.5,0.5,0.5,0,0,0,0,0,0,0,0");
}

TEST(PDRStep, TimestampKeepsAtLeastOneDecimal) {
  struct Row {
    double t;
    const wchar_t* prefix;
  };
  const Row rows[] = {{7, L"7.0,"},       {0.123456789, L"0.123456789,"},
                      {12.5, L"12.5,"},   {3, L"3.0,"},
                      {-2.25, L"-2.25,"}, {1e-10, L"0.0,"}};
  for (const Row& r : rows) {
    PDRStep s;
    s.timestamp = r.t;
    EXPECT_EQ(s.ToString().rfind(r.prefix, 0), 0u) << s.ToString();
  }
}

TEST(PDRStep, FieldsInLogOrderInTheClassicLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  const std::string saved = old ? old : "C";
  std::setlocale(LC_ALL, "de_DE.UTF-8");  // a comma locale, when installed
  PDRStep s;
  s.timestamp = 1.5;
  s.nodeId = L"4711";
  s.location = {1, 2, 3};
  s.quaternion = Quaternion(1, 0, 0, 0);
  s.displacement = {0.25, -0.5, 1234567};
  s.error = {1e-5, 0, 0};
  s.duration = 0.6;
  s.avgPressure = 1013.25;
  EXPECT_EQ(s.ToString(), L"1.5,4711,1,2,3,1,0,0,0,0.25,-0.5,1.23457e+06,1e-05,0,0,0.6,1013.25");
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(PDRStep, OverlongNodeIdIsCutAt399Characters) {
  PDRStep s;
  s.nodeId = std::wstring(500, L'7');
  const std::wstring line = s.ToString();
  EXPECT_EQ(line.size(), 399u);
  EXPECT_EQ(line.rfind(L"0.0,777", 0), 0u);
}

}  // namespace pdr_records_test
}  // namespace velmora::pdr
