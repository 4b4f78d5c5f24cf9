// The calibration window's rules: the seven input checks with their
// messages, the record a run hands the library, the rating and texts of a
// result, and the plot's three lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "wx/VelmoraStudioConfig.h"
#include "wx/calibration/CalibrationRules.h"

namespace velmora::calibration_rules_test {

using namespace calibration_rules;

// NaN compares false with everything, so a rating written only as "too small or too large" would
// let it pass. The rating tests feed it in to see it marked as an error.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The order is that of the Field values: the thresholds of accelerometer, compass and gyroscope,
// then their targets in the same order. The same six texts are expected back from the defaults
// further down.
FieldTexts Valid() { return {"2", "0.1", "50", "9.80665", "0.4905", "360"}; }

// Takes the texts by value, so calls nest to change several fields and each case starts from a
// fresh valid set.
FieldTexts With(FieldTexts texts, Field field, const char* text) {
  texts[field] = text;
  return texts;
}

// The errors are compared as one string, so the order of the lines and the line feed after each
// count too. The second case sets the compass target before the gyroscope threshold, yet the
// threshold's line comes first: the order is that of the checks, not of the edits.
TEST(CalibrationInputs, EachFailedCheckGivesItsLineInCheckOrder) {
  const struct {
    const char* what;
    const char* path;
    bool exists;
    FieldTexts texts;
    std::string errors;
    Mark file;
    // The fields expected to be marked as errors; the loop below requires the default mark on the
    // others, so a stray mark fails as well.
    std::vector<Field> red;
  } cases[] = {
      {"all valid", "/logs/walk.vmlog", true, Valid(), "", Mark::Default, {}},
      {"not a number",
       "/logs/walk.vmlog",
       true,
       With(Valid(), kAccelThreshold, "abc"),
       "Invalid acceleration threshold!\n",
       Mark::Default,
       {kAccelThreshold}},
      {"zero and negative, reported in check order",
       "/logs/walk.vmlog",
       true,
       With(With(Valid(), kCompassTarget, "0"), kGyroThreshold, "-1"),
       "Invalid gyroscope threshold!\nInvalid compass target!\n",
       Mark::Default,
       {kGyroThreshold, kCompassTarget}},
      {"missing file comes first",
       "/logs/gone.vmlog",
       false,
       With(With(Valid(), kGyroTarget, ""), kAccelTarget, "1x"),
       "File does not exists!\nInvalid acceleration target!\nInvalid gyroscope target!\n",
       Mark::Error,
       {kAccelTarget, kGyroTarget}},
      // Not a number and infinity parse, but would reach the fit unchecked.
      {"not finite",
       "/logs/walk.vmlog",
       true,
       With(With(Valid(), kAccelThreshold, "nan"), kCompassThreshold, "inf"),
       "Invalid acceleration threshold!\nInvalid compass threshold!\n",
       Mark::Default,
       {kAccelThreshold, kCompassThreshold}},
      {"every field",
       "/logs/walk.vmlog",
       true,
       {"a", "b", "c", "d", "e", "f"},
       "Invalid acceleration threshold!\nInvalid compass threshold!\nInvalid gyroscope "
       "threshold!\nInvalid acceleration target!\nInvalid compass target!\nInvalid gyroscope "
       "target!\n",
       Mark::Default,
       {kAccelThreshold, kCompassThreshold, kGyroThreshold, kAccelTarget, kCompassTarget,
        kGyroTarget}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const InputCheck check = CheckInputs(c.path, c.exists, c.texts);
    EXPECT_EQ(check.errors.utf8_string(), c.errors);
    EXPECT_EQ(check.Passed(), c.errors.empty());
    EXPECT_EQ(check.file, c.file);
    EXPECT_FALSE(check.csv);
    for (unsigned f = 0; f < kFieldCount; ++f) {
      const bool red = std::find(c.red.begin(), c.red.end(), f) != c.red.end();
      EXPECT_EQ(check.fields[f], red ? Mark::Error : Mark::Default) << f;
    }
  }
  // The values come out in field order and are compared exactly: "9.80665" must read as the same
  // double as the literal.
  const InputCheck valid = CheckInputs("/logs/walk.vmlog", true, Valid());
  EXPECT_EQ(valid.values, (FieldValues{2, 0.1, 50, 9.80665, 0.4905, 360}));
}

// A CSV log is known by its extension in either case, also beneath a compression suffix. The file
// gets a warning mark but no error line, so Passed() still holds and the run may go on.
TEST(CalibrationInputs, CsvLogsAlsoCompressedWarnAndStillRun) {
  for (const char* path : {"/logs/walk.csv", "/logs/walk.csv.gz", "/logs/WALK.CSV.bz2"}) {
    SCOPED_TRACE(path);
    const InputCheck check = CheckInputs(path, true, Valid());
    EXPECT_TRUE(check.Passed());
    EXPECT_TRUE(check.csv);
    EXPECT_EQ(check.file, Mark::Warning);
  }
  // A missing CSV file is missing, not a warning.
  const InputCheck missing = CheckInputs("/logs/walk.csv", false, Valid());
  EXPECT_EQ(missing.file, Mark::Error);
  EXPECT_FALSE(missing.csv);
  // The suffix .gz alone does not make a log a CSV one; the extension before it decides.
  EXPECT_FALSE(CheckInputs("/logs/walk.vmlog.gz", true, Valid()).csv);
  EXPECT_EQ(CsvWarning(),
            "Use a .vmlog file so any existing calibration settings\non the node can be "
            "compensated for.");
}

TEST(CalibrationSettingsRecord, RunStoresInputsAndDefaultsKeepTheFile) {
  VelmoraStudioConfig settings;
  settings.SetDefaults();
  // The three filters and six numbers all differ from what LoadDefaults sets below, so a value
  // that either call failed to write would show up in the record. RunSettings gets nothing but the
  // settings, which makes them the only way from the inputs to the run.
  StoreInputs(settings, "/logs/walk.vmlog", {false, true, false}, {1, 0.2, 30, 9.81, 0.5, 350});
  const CalibrationSettings run = RunSettings(settings);
  EXPECT_EQ(run.logfile, L"/logs/walk.vmlog");
  // StoreInputs is given no burst limit; the record must carry this one all the same.
  EXPECT_EQ(run.maxBurst, 100u);
  EXPECT_EQ(std::vector<bool>({run.accelFilter, run.compassFilter, run.gyroFilter}),
            std::vector<bool>({false, true, false}));
  EXPECT_EQ(std::vector<double>({run.accelThresh, run.compassThresh, run.gyroThresh,
                                 run.accelTarget, run.compassTarget, run.gyroTarget}),
            std::vector<double>({1, 0.2, 30, 9.81, 0.5, 350}));

  // Resets filters, thresholds and targets but leaves the chosen file, so the user need not pick
  // the log again.
  LoadDefaults(settings);
  EXPECT_EQ(settings.calibrationFile, "/logs/walk.vmlog");
  const CalibrationSettings defaults = RunSettings(settings);
  EXPECT_EQ(std::vector<bool>({defaults.accelFilter, defaults.compassFilter, defaults.gyroFilter}),
            std::vector<bool>({true, false, true}));
  // The boxes show the defaults as the user typed them.
  std::vector<std::string> shown;
  // FieldText has to give the short form back: 2 without a decimal point, and 9.80665 without
  // padding zeros or digits from its binary form.
  for (double v : {defaults.accelThresh, defaults.compassThresh, defaults.gyroThresh,
                   defaults.accelTarget, defaults.compassTarget, defaults.gyroTarget})
    shown.push_back(FieldText(v).utf8_string());
  EXPECT_EQ(shown, (std::vector<std::string>{"2", "0.1", "50", "9.80665", "0.4905", "360"}));
}

// The limits belong to the milder mark: scales from 0.25 to 4 are unmarked, those beyond but still
// within 0.001 to 1000 get a warning, and the rest, with negative and non-finite ones, are errors.
TEST(CalibrationRating, ScalesAndOffsetsAtTheirLimits) {
  const struct {
    double scale;
    Mark mark;
  } scales[] = {
      {1, Mark::Default},      {0.25, Mark::Default},   {4, Mark::Default},
      {0.2499, Mark::Warning}, {4.0001, Mark::Warning}, {0.001, Mark::Warning},
      {1000, Mark::Warning},   {0.0009, Mark::Error},   {1000.1, Mark::Error},
      {-1, Mark::Error},       {kNaN, Mark::Error},     {kInf, Mark::Error},
  };
  for (const auto& c : scales) EXPECT_EQ(RateScale(c.scale), c.mark) << c.scale;
  // The offset limit is three times the target to either side, here 29.41995, so -30 is just past
  // it. nextafter gives the smallest double above the limit, which must already warn: there is no
  // tolerance.
  const double target = 9.80665;
  const struct {
    double offset;
    Mark mark;
  } offsets[] = {
      {0, Mark::Default},           {3 * target, Mark::Default},
      {-3 * target, Mark::Default}, {std::nextafter(3 * target, 100.0), Mark::Warning},
      {-30, Mark::Warning},         {kNaN, Mark::Error},
      {-kInf, Mark::Error},
  };
  for (const auto& c : offsets) EXPECT_EQ(RateOffset(c.offset, target), c.mark) << c.offset;
}

// Texts and marks share one index: scales x, y, z at 0 to 2, then offsets x, y, z at 3 to 5. A
// single error mark makes the result unusable, while a warning does not.
TEST(CalibrationRating, FoundResultsShowFiveDecimalsAndNoneTheIdentity) {
  CalibrationResults result;
  result.target = 9.80665;
  result.scaleX = 0.8;
  result.scaleY = 1.234567;
  result.scaleZ = 0.0009;  // red: the result is unusable
  result.offsetX = -0.38306;
  result.offsetY = 30;  // orange: usable
  result.offsetZ = kNaN;
  const ResultTexts found = ShowResult(result, true);
  EXPECT_EQ(found.texts[0], "0.80000");
  EXPECT_EQ(found.texts[1], "1.23457");
  EXPECT_EQ(found.texts[3], "-0.38306");
  EXPECT_EQ(found.marks, (std::array<Mark, 6>{Mark::Default, Mark::Default, Mark::Error,
                                              Mark::Default, Mark::Warning, Mark::Error}));
  EXPECT_FALSE(found.usable);
  // With both red values mended, the offset of 30 still exceeds 29.41995 and stays orange, which
  // must not block the result.
  result.scaleZ = 1;
  result.offsetZ = 0;
  EXPECT_TRUE(ShowResult(result, true).usable);

  // A node without results: the identity with one decimal, never rated.
  const ResultTexts none = ShowResult(CalibrationResults(), false);
  std::vector<std::string> texts;
  for (const wxString& t : none.texts) texts.push_back(t.utf8_string());
  EXPECT_EQ(texts, (std::vector<std::string>{"1.0", "1.0", "1.0", "0.0", "0.0", "0.0"}));
  const std::array<Mark, 6> unmarked{};
  EXPECT_EQ(none.marks, unmarked);
  // The same result would have an orange offset if it were found; without the found flag its
  // values are not rated.
  EXPECT_EQ(ShowResult(result, false).marks, unmarked);
}

TEST(CalibrationPlot, ThreeLinesOverTheTimesOrNone) {
  const std::vector<double> times{0, 0.5, 1}, before{9, 10, 11}, after{9.8, 9.81, 9.79};
  // The sensor number 1 picks the compass for the line names; 0 is the accelerometer and 2 the
  // gyroscope. The target is one number, repeated for each time so that its line spans the plot.
  const auto lines = PlotLines(1, times, before, after, 0.4905);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].name, "Compass Normalized");
  EXPECT_EQ(lines[0].ys, before);
  // The dashed flag joins the colour as 0 or 1, so one comparison covers the whole style.
  EXPECT_EQ(std::vector<int>({lines[0].red, lines[0].green, lines[0].blue, lines[0].dashed}),
            std::vector<int>({255, 0, 0, 0}));
  EXPECT_EQ(lines[1].name, "Compass Normalized & Calibrated");
  EXPECT_EQ(lines[1].ys, after);
  EXPECT_EQ(std::vector<int>({lines[1].red, lines[1].green, lines[1].blue, lines[1].dashed}),
            std::vector<int>({0, 255, 0, 0}));
  EXPECT_EQ(lines[2].name, "Compass Target");
  EXPECT_EQ(lines[2].ys, std::vector<double>(3, 0.4905));
  EXPECT_EQ(std::vector<int>({lines[2].red, lines[2].green, lines[2].blue, lines[2].dashed}),
            std::vector<int>({0, 0, 255, 1}));
  EXPECT_EQ(PlotLines(0, times, before, after, 1)[0].name, "Accelerometer Normalized");
  EXPECT_EQ(PlotLines(2, times, before, after, 1)[2].name, "Gyroscope Target");

  // No times, or a series whose length differs from theirs, gives no lines at all instead of a
  // shortened plot.
  EXPECT_TRUE(PlotLines(0, {}, {}, {}, 1).empty());
  EXPECT_TRUE(PlotLines(0, times, {9, 10}, after, 1).empty());
  EXPECT_TRUE(PlotLines(0, times, before, {9.8}, 1).empty());

  // The y axis takes the label of the sensor's norm.
  VelmoraStudioConfig settings;
  const char* labels[] = {"Acceleration norm (m/s²)", "Compass norm (gauss)",
                          "Gyroscope norm (°/s)"};
  // PlotSpec must number the sensors as PlotLines does, or the axis would name another sensor than
  // the lines.
  for (int sensor = 0; sensor < 3; ++sensor)
    EXPECT_EQ(settings.GetGraphLabel(PlotSpec(sensor)), wxString::FromUTF8(labels[sensor]));
}

}  // namespace velmora::calibration_rules_test
