// The map window's plots without the window: their graphs and labels, the
// values samples and steps give them, the GNSS time axis and how a node's
// layer takes a point, the visibility masks and the shared time span.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calc/pdr/Step.h"
#include "data/QuaternionMath.h"
#include "data/SensorInfo.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/map/MapPlotRules.h"

namespace velmora::map_plot_rules_test {

using map_plots::LayerAppend;
using map_plots::PlotValues;
using map_plots::Range;

// Each plot's label from the settings and the text of its menu item.
TEST(MapPlotRules, PlotsCarryTheirLabelsAndMenuTexts) {
  // Row i belongs to plot i, so the order of the rows is part of the check. The second text is the
  // first without its last bracket: "Altitude (Ellipsoid) (m)" loses only "(m)" and keeps
  // "(Ellipsoid)".
  const std::vector<std::pair<std::string, std::string>> gnss{
      {"Latitude (°)", "Latitude"},
      {"Longitude (°)", "Longitude"},
      {"Altitude (Ellipsoid) (m)", "Altitude (Ellipsoid)"},
      {"Altitude (Mean Sea Level) (m)", "Altitude (Mean Sea Level)"},
      {"Speed over Ground (m/s)", "Speed over Ground"},
      {"Course over Ground (°)", "Course over Ground"},
      {"Number of Satellites", "Number of Satellites"},
      {"Horizontal Dilution of Precision", "Horizontal Dilution of Precision"},
      {"Horizontal Position Error (m)", "Horizontal Position Error"},
      {"Vertical Position Error (m)", "Vertical Position Error"},
      {"Time Error (s)", "Time Error"},
      {"Horizontal Velocity Error (m/s)", "Horizontal Velocity Error"},
      {"Navigation Valid", "Navigation Valid"},
      {"Velocity Valid", "Velocity Valid"}};
  // Same layout for the twelve dead-reckoning plots; SamplesAndStepsGiveTheValuesTheyHold expects
  // the values of a step under these same indices.
  const std::vector<std::pair<std::string, std::string>> pdr{
      {"Location X (m)", "Location X"},
      {"Location Y (m)", "Location Y"},
      {"Location Z (m)", "Location Z"},
      {"Heading (°)", "Heading"},
      {"Displacement X (m)", "Displacement X"},
      {"Displacement Y (m)", "Displacement Y"},
      {"Displacement Z (m)", "Displacement Z"},
      {"Error X (m)", "Error X"},
      {"Error Y (m)", "Error Y"},
      {"Error Z (m)", "Error Z"},
      {"Duration (s)", "Duration"},
      {"Avg. Pressure (hPa)", "Avg. Pressure"}};
  // Left at its defaults, so the table also pins the default labels; changing one of them means
  // changing its row here.
  VelmoraStudioConfig settings;
  for (const auto& [kind, table, type, name] :
       {std::tuple{MapPlotKind::Gnss, gnss, ValueType::GPS, "GNSS"},
        std::tuple{MapPlotKind::Pdr, pdr, ValueType::PDR, "PDR"}}) {
    const auto specs = map_plots::Specs(kind);
    // Stops the test on a count mismatch, since the loop below indexes the table by the plot
    // number.
    ASSERT_EQ(specs.size(), table.size());
    for (unsigned i = 0; i < specs.size(); ++i) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(i));
      EXPECT_EQ(specs[i].valueType, type);
      EXPECT_EQ(specs[i].index, i);
      EXPECT_EQ(specs[i].groupFunction, GroupFunction::None);
      EXPECT_EQ(specs[i].valueFunction, ValueFunction::None);
      const wxString label = settings.GetGraphLabel(specs[i], true);
      EXPECT_EQ(label.utf8_string(), table[i].first);
      EXPECT_EQ(map_plots::MenuText(label).utf8_string(), table[i].second);
      // The name is built from the kind and the index alone, such as "Plot GNSS 0" or "Plot PDR
      // 11", so a changed label leaves it as it is.
      EXPECT_EQ(map_plots::WindowName(kind, i), wxString::Format("Plot %s %u", name, i));
    }
  }
  // A label the user set, with and without a closing bracket.
  EXPECT_EQ(map_plots::MenuText("Breite (Grad)"), "Breite");
  // A text that is nothing but a bracket stays whole, because cutting it would leave an empty menu
  // item.
  EXPECT_EQ(map_plots::MenuText("(Grad)"), "(Grad)");
  EXPECT_EQ(map_plots::MenuText("Breite"), "Breite");
}

// Builds a sample whose GNSS part has only its UTC fields set. The values go in unchecked, which
// lets a case pass a day such as 30 February, and timeValid becomes the flag that says whether
// they count.
Sample GnssSample(int year, int month, int day, int hour, int minute, double second,
                  bool timeValid = true) {
  Sample sample;
  sample.gps = std::make_shared<GPSsample>();
  sample.gps->hasUtc = timeValid;
  sample.gps->year = year;
  sample.gps->month = month;
  sample.gps->day = day;
  sample.gps->hour = hour;
  sample.gps->minute = minute;
  sample.gps->second = second;
  return sample;
}

// Pins which dates give a time at all and that the result counts seconds from 1970 in UTC. Without
// a usable date the result is empty rather than 0, so a caller can tell the two apart.
TEST(MapPlotRules, GnssTimeIsUtcSecondsOfValidDatesOnly) {
  struct Case {
    const char* name;
    Sample sample;
    std::optional<double> expected;
  };
  // For 29 February 2024, midnight is 1709164800; adding 13 * 3600 + 45 * 60 + 7.25 = 49507.25
  // gives 1709214307.25. The cases around the two excluded dates show where the limits lie: 2016
  // begins the accepted range, and 2079 and 2081 are accepted on either side of 2080.
  const std::vector<Case> cases{
      {"first day counted", GnssSample(2016, 1, 1, 0, 0, 0.0), 1451606400.0},
      {"fraction of the second kept", GnssSample(2024, 2, 29, 13, 45, 7.25), 1709214307.25},
      {"last day of 2015", GnssSample(2015, 12, 31, 23, 59, 59.0), std::nullopt},
      {"placeholder year 2080", GnssSample(2080, 1, 6, 0, 0, 0.0), std::nullopt},
      {"2079 is a date", GnssSample(2079, 12, 31, 23, 59, 59.5), 3471292799.5},
      {"2081 is a date", GnssSample(2081, 1, 1, 0, 0, 0.0), 3502915200.0},
      {"time not valid", GnssSample(2024, 2, 29, 13, 45, 7.0, false), std::nullopt},
      {"no calendar day", GnssSample(2024, 2, 30, 0, 0, 0.0), std::nullopt},
      {"no GNSS part", Sample(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Compared exactly, without a tolerance; the fractions .25 and .5 used above have exact binary
    // forms, so no rounding gets in the way.
    EXPECT_EQ(map_plots::GnssTime(c.sample), c.expected);
  }
}

TEST(MapPlotRules, SamplesAndStepsGiveTheValuesTheyHold) {
  // Only latitude and longitude present: plots 0 and 1, and the two validity
  // plots, which every GNSS part feeds.
  Sample fix = GnssSample(2024, 1, 1, 0, 0, 0.0);
  // One flag covers both coordinates, so plots 0 and 1 come together or not at all.
  fix.gps->hasLatLon = true;
  fix.gps->latitude = 48.5;
  fix.gps->longitude = 9.25;
  fix.gps->navValid = true;
  // A field whose flag is unset gives no pair instead of a zero. The validity plots differ: they
  // give 1 or 0, so the velocity flag left unset still appears as 0 in plot 13.
  EXPECT_EQ(map_plots::GnssValues(fix), (PlotValues{{0, 48.5}, {1, 9.25}, {12, 1.0}, {13, 0.0}}));

  // Every field present: all fourteen, in plot order.
  Sample full = fix;
  // Copying the sample copies the pointer to its GNSS part, so the part needs its own copy here;
  // otherwise the fields set below would change fix too.
  full.gps = std::make_shared<GPSsample>(*fix.gps);
  GPSsample& g = *full.gps;
  g.hasAltitudeEllipsoid = g.hasAltitudeMSL = g.hasSpeedOverGround = g.hasCourseOverGround = true;
  g.hasNumberSvsInFix = g.hasHdop = g.hasEhpe = g.hasEvpe = g.hasEte = g.hasEhve = true;
  g.altitudeEllipsoid = 420;
  g.altitudeMSL = 372;
  g.speedOverGround = 1.5;
  g.courseOverGround = 270;
  g.numberSvsInFix = 11;
  g.hdop = 0.8;
  g.ehpe = 2.5;
  g.evpe = 3.5;
  g.ete = 0.02;
  g.ehve = 0.3;
  g.velValid = true;
  EXPECT_EQ(map_plots::GnssValues(full), (PlotValues{{0, 48.5},
                                                     {1, 9.25},
                                                     {2, 420},
                                                     {3, 372},
                                                     {4, 1.5},
                                                     {5, 270},
                                                     {6, 11},
                                                     {7, 0.8},
                                                     {8, 2.5},
                                                     {9, 3.5},
                                                     {10, 0.02},
                                                     {11, 0.3},
                                                     {12, 1},
                                                     {13, 1}}));

  // A sample without GNSS part gives nothing.
  EXPECT_TRUE(map_plots::GnssValues(Sample()).empty());

  // A step feeds all twelve dead-reckoning plots; its heading in degrees.
  pdr::PDRStep step;
  step.location = {1, 2, 3};
  step.displacement = {0.5, -0.25, 0.125};
  step.error = {0.01, 0.02, 0.03};
  step.duration = 0.6;
  step.avgPressure = 1001.5;
  // A quaternion holds the half angle: 30 degrees is 30 * pi / 180 radians, and half of that is 30
  // * pi / 360, about 0.2618.
  const double half = 30.0 * M_PI / 360.0;  // 30 degrees about the vertical
  step.quaternion = Quaternion(std::cos(half), 0, 0, std::sin(half));
  const PlotValues values = map_plots::PdrValues(step);
  ASSERT_EQ(values.size(), 12u);
  // In plot order: location 0 to 2, heading 3, displacement 4 to 6, error 7 to 9, duration 10 and
  // pressure 11.
  const std::vector<double> expected{1, 2, 3, 30, 0.5, -0.25, 0.125, 0.01, 0.02, 0.03, 0.6, 1001.5};
  for (unsigned i = 0; i < values.size(); ++i) {
    EXPECT_EQ(values[i].first, i);
    // The heading goes through sine and cosine and back, so it may miss 30 by a rounding error;
    // the tolerance allows for that.
    EXPECT_NEAR(values[i].second, expected[i], 1e-9) << i;
  }
}

// The decision rests on two times alone, the layer's last one and the new point's. The first flag
// of the result tells whether to empty the layer, the second whether to append the point.
TEST(MapPlotRules, ALayerTakesNewerPointsAndStartsAgainAfterTwelveHours) {
  struct Case {
    const char* name;
    double last;
    double t;
    LayerAppend expected;
  };
  // An arbitrary time in seconds. The limit of 12 hours is 43200 s and belongs to the accepted
  // side: only a larger gap empties the layer.
  const double t0 = 1700000000.0;
  const std::vector<Case> cases{
      {"empty layer (last 0): emptied, appended", 0, t0, {true, true}},
      {"newer point appended", t0, t0 + 1, {false, true}},
      {"same time appended", t0, t0, {false, true}},
      {"older point dropped", t0, t0 - 0.5, {false, false}},
      {"exactly 12 hours later appended", t0, t0 + 43200, {false, true}},
      {"12 hours and 1 second later: emptied, then appended", t0, t0 + 43201, {true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(map_plots::GnssLayerAppend(c.last, c.t), c.expected);
  }
}

// Plot i is bit i of the mask. Plots 3, 4 and 5 are 8 + 16 + 32 = 56, the value the WithShown
// checks start from.
TEST(MapPlotRules, MasksShowAndHidePlots) {
  std::vector<unsigned> shown;
  for (unsigned i = 0; i < map_plots::kGnssPlotCount; ++i) {
    if (map_plots::IsShown(map_plots::kDefaultGnssMask, i)) shown.push_back(i);
  }
  EXPECT_EQ(shown, (std::vector<unsigned>{3, 4, 5}));
  shown.clear();
  for (unsigned i = 0; i < map_plots::kPdrPlotCount; ++i) {
    if (map_plots::IsShown(map_plots::kDefaultPdrMask, i)) shown.push_back(i);
  }
  EXPECT_EQ(shown, (std::vector<unsigned>{0, 1, 2, 3}));

  // 56 without bit 5 is 56 - 32 = 24, and setting the bit again restores 56.
  EXPECT_EQ(map_plots::WithShown(56, 5, false), 24);  // hiding plot 5
  EXPECT_EQ(map_plots::WithShown(24, 5, true), 56);
  EXPECT_EQ(map_plots::WithShown(56, 4, true), 56);  // already shown
  EXPECT_EQ(map_plots::WithShown(0, 13, true), 8192);
  EXPECT_EQ(map_plots::WithShown(56, 40, true), 56);  // beyond the mask: unchanged
  // A mask of -1 has every bit set, so the false result must come from the range check and not
  // from a cleared bit.
  EXPECT_FALSE(map_plots::IsShown(-1, 40));
}

TEST(MapPlotRules, PlotsOfAViewShareOneTimeSpan) {
  // No plots, or only plots without a range, give no span rather than an empty one such as 0 to 0.
  EXPECT_EQ(map_plots::SharedTimeSpan({}), std::nullopt);
  EXPECT_EQ(map_plots::SharedTimeSpan({std::nullopt, std::nullopt}), std::nullopt);
  EXPECT_EQ(map_plots::SharedTimeSpan({Range{10, 20}}), (Range{10, 20}));
  // The span runs from the smallest start to the largest end, here 5 from the second range and 30
  // from the third, and plots without a range are skipped.
  EXPECT_EQ(map_plots::SharedTimeSpan(
                {std::nullopt, Range{10, 20}, Range{5, 12}, std::nullopt, Range{15, 30}}),
            (Range{5, 30}));
}

}  // namespace velmora::map_plot_rules_test
