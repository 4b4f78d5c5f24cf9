// The parameter dialogs' rules without a window: what makes a text a valid
// number for each field, how numbers show, which record parts Defaults and
// Apply touch.

#include "wx/preferences/ParameterRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velmora::parameter_rules_test {

namespace rules = parameter_rules;

// A text and the number it must give; nullopt means that the text has to be refused.
struct TextCase {
  const char* text;
  std::optional<double> number;
};

// The whole text must be used up: leading blanks are accepted, a trailing blank or letter is not.
// 1e400 is well formed but too large for a double, and it is refused just like a written "inf" or
// "nan".
TEST(ParameterRules, ATextIsANumberOnlyWhenWholeAndFinite) {
  const TextCase cases[] = {
      {"0", 0.0},
      {"0.5", 0.5},
      {"  2", 2.0},
      {"-5", -5.0},
      {"1e-05", 1e-05},
      {"0.5a", std::nullopt},
      {"", std::nullopt},
      {"2 ", std::nullopt},
      {"1e400", std::nullopt},
      {"-1e400", std::nullopt},
      {"inf", std::nullopt},
      {"-inf", std::nullopt},
      {"nan", std::nullopt},
      {"abc", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Compares optionals, so a refused text matches only an expected nullopt, never a zero.
    EXPECT_EQ(rules::ParseNumber(c.text), c.number);
  }
}

TEST(ParameterRules, NumbersShowAsPercentGWritesThem) {
  const std::pair<double, const char*> cases[] = {{0.0001, "0.0001"},
                                                  {100, "100"},
                                                  {1e-05, "1e-05"},
                                                  {0.0205, "0.0205"},
                                                  {123456789, "1.23457e+08"}};
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(rules::FormatNumber(value), text);
    // Six significant digits are kept, so the way back is only close: 123456789 returns as
    // 123457000, which is 211 off where the tolerance allows about 1235.
    EXPECT_NEAR(*rules::ParseNumber(rules::FormatNumber(value)), value, std::abs(value) * 1e-5);
  }
}

// Which of the probe texts each field takes, by its control name.
std::string Accepted(rules::Rule rule) {
  // The probes sit on and next to the limits of the rules. The result has one character for each
  // probe in this order, so a rule for 0 to 1 gives "yy....".
  const char* probes[] = {"0", "1", "1.0001", "-1", "-0.5", "-5"};
  std::string taken;
  for (const char* probe : probes) {
    const auto number = rules::ParseNumber(probe);
    // A text that is no number counts as refused, and the rule is not asked.
    taken += number && rules::Holds(rule, *number) ? 'y' : '.';
  }
  return taken;
}

TEST(ParameterRules, EachOrientationFieldTakesWhatItsRuleSays) {
  //                                          0  1  1.0001  -1  -0.5  -5
  const std::string unit = "yy....", positive = ".yy...", nonNegative = "yyy...",
                    currentTau = ".yyy..", any = "yyyyyy";
  const std::set<std::string> unitFields = {
      "orientation_madgwick_gainbeta", "orientation_valenti_accel_gain",
      "orientation_valenti_compass_gain", "orientation_bias_alpha",
      "orientation_vqf_mag_dist_norm_thr"};
  const std::set<std::string> nonNegativeFields = {"orientation_vqf_acc_tau",
                                                   "orientation_vqf_mag_tau",
                                                   "orientation_vqf_rest_bias_time_thr",
                                                   "orientation_vqf_rest_bias_filter_tau",
                                                   "orientation_vqf_rest_bias_gyro_thr",
                                                   "orientation_vqf_rest_bias_accel_thr",
                                                   "orientation_vqf_mag_dist_dip_thr",
                                                   "orientation_vqf_mag_dist_new_time",
                                                   "orientation_vqf_mag_dist_first_time",
                                                   "orientation_vqf_mag_dist_min_gyro",
                                                   "orientation_vqf_mag_dist_undisturbed_time",
                                                   "orientation_vqf_mag_dist_rejection_time"};
  const auto numbers = rules::OrientationNumbers();
  ASSERT_EQ(numbers.size(), 34u);
  size_t positives = 0;
  // A field counts as positive unless it is named in a set or by one of the two special cases. The
  // current tau takes -1 besides positive numbers but neither 0 nor -0.5, and the reference tau
  // takes any number.
  for (const auto& row : numbers) {
    const std::string name(row.control.name);
    SCOPED_TRACE(name);
    std::string expected = positive;
    if (unitFields.count(name)) expected = unit;
    if (nonNegativeFields.count(name)) expected = nonNegative;
    if (name == "orientation_vqf_mag_dist_current_tau") expected = currentTau;
    if (name == "orientation_vqf_mag_dist_ref_tau") expected = any;
    // Counts the fields left with the default pattern: 34 less 5 unit, 12 non-negative and 2
    // special fields makes 15. A misspelt name in a set would therefore show up here too.
    positives += expected == positive;
    EXPECT_EQ(Accepted(row.rule), expected);
  }
  // Four Kalman noises and its magnitude threshold, three bias thresholds,
  // six VQF motion-bias values and the rejection factor.
  EXPECT_EQ(positives, 15u);
}

TEST(ParameterRules, DeadReckoningThresholdsAndGapTakeZeroTimesAndBuffersDoNot) {
  const auto numbers = rules::PdrNumbers();
  ASSERT_EQ(numbers.size(), 10u);
  for (const auto& row : numbers) {
    const std::string name(row.control.name);
    SCOPED_TRACE(name);
    // Only these three may be zero; the other seven must be above it. None of the ten takes a
    // negative number.
    const bool zeroValid =
        name == "pdr_threshold_low" || name == "pdr_threshold_high" || name == "pdr_lost_samples";
    EXPECT_EQ(Accepted(row.rule), zeroValid ? "yyy..." : ".yy...");
  }
}

// Each row edits its own field, and the fields read from the texts of a
// default record's numbers are the defaults again.
TEST(ParameterRules, RowsEditDistinctFieldsAndReadBackTheirDefaults) {
  OrientationSettings defaults;
  // Texts are matched to rows by position, so they have to be made in the order of the rows.
  std::vector<wxString> texts;
  for (const auto& row : rules::OrientationNumbers())
    texts.push_back(rules::FormatNumber(row.field(defaults)));
  OrientationSettings marked;
  // row.field returns a reference into the record, so its address identifies the field. Two rows
  // editing the same field would leave the set smaller than the table.
  std::set<double*> fields;
  for (const auto& row : rules::OrientationNumbers()) fields.insert(&row.field(marked));
  EXPECT_EQ(fields.size(), rules::OrientationNumbers().size());
  std::set<bool*> switches;
  for (const auto& row : rules::OrientationSwitches()) switches.insert(&row.field(marked));
  EXPECT_EQ(switches.size(), 6u);

  OrientationSettings start;
  // If ReadNumbers skipped this row, the 99 would remain and the comparison of the whole records
  // would fail.
  start.vqfSettings.tauAcc = 99;  // overwritten by its text
  const auto reading =
      rules::ReadNumbers(rules::OrientationNumbers(), std::span<const wxString>(texts), start);
  EXPECT_TRUE(reading.AllValid());
  EXPECT_EQ(reading.settings.ToString(), defaults.ToString());
}

// Every field is checked, also after the first invalid one; an invalid
// field keeps the starting value.
TEST(ParameterRules, AnInvalidTextMarksOnlyItsRowAndKeepsTheStartValue) {
  pdr::PDRSettings start;
  // Logging and the start position are not among the number rows, so they show that values without
  // a text are carried over from the start record.
  start.enableLogging = true;
  start.posX = 12;
  std::vector<wxString> texts;
  for (const auto& row : rules::PdrNumbers())
    texts.push_back(rules::FormatNumber(row.field(start)));
  // Two kinds of failure: "nan" is not accepted as a number, while "0" is one but breaks the rule
  // for times. The compass buffer gets a valid new value.
  texts[0] = "nan";   // low threshold
  texts[3] = "0";     // stance time
  texts[9] = "0.25";  // compass buffer
  const auto reading =
      rules::ReadNumbers(rules::PdrNumbers(), std::span<const wxString>(texts), start);
  EXPECT_FALSE(reading.AllValid());
  // Rows 0 and 3 fail, and rows after them are still marked valid and read, down to the compass
  // buffer in row 9.
  const std::vector<bool> valid = {false, true, true, false, true, true, true, true, true, true};
  EXPECT_EQ(reading.valid, valid);
  // The invalid fields hold the start record's values, here the defaults 70 and 0.075.
  EXPECT_EQ(reading.settings.threshLow, 70);
  EXPECT_EQ(reading.settings.timeStance, 0.075);
  EXPECT_EQ(reading.settings.compassBuffer, 0.25);
  EXPECT_TRUE(reading.settings.enableLogging);
  EXPECT_EQ(reading.settings.posX, 12);
}

TEST(ParameterRules, DefaultsResetThePressedSectionAndApplyKeepsTheChoices) {
  // Each value set here differs from what the calls below would put in its place, so a field taken
  // from the wrong record is noticed.
  OrientationSettings applied;
  applied.algorithm = 3;
  applied.useCompass = true;
  applied.resetInRest = true;
  applied.initialYaw = 45;
  applied.madgwickSettings.gainBeta = 0.3;
  applied.kalmanSettings.accNoise = 1.5;
  applied.vqfSettings.restBiasEstEnabled = false;

  // Resetting one section leaves the others as they were: the Madgwick gain stays 0.3 and the VQF
  // switch stays off.
  const OrientationSettings kalman = rules::WithSectionDefaults(applied, rules::Section::Kalman);
  EXPECT_EQ(kalman.kalmanSettings.accNoise, OrientationSettings().kalmanSettings.accNoise);
  EXPECT_EQ(kalman.madgwickSettings.gainBeta, 0.3);
  EXPECT_FALSE(kalman.vqfSettings.restBiasEstEnabled);

  OrientationSettings edited;
  edited.algorithm = 0;
  edited.useCompass = false;
  edited.madgwickSettings.gainBeta = 0.7;
  // Apply joins two records: the filter parameters come from the edited one, while algorithm,
  // compass use, rest reset and initial yaw stay as applied.
  const OrientationSettings result = rules::WithFilterRecords(applied, edited);
  EXPECT_EQ(result.algorithm, 3u);
  EXPECT_TRUE(result.useCompass);
  EXPECT_TRUE(result.resetInRest);
  EXPECT_EQ(result.initialYaw, 45);
  EXPECT_EQ(result.madgwickSettings.gainBeta, 0.7);
  // The edited record never set this noise, so its default replaces the applied 1.5; filter
  // records are taken over whole, not merged.
  EXPECT_EQ(result.kalmanSettings.accNoise, OrientationSettings().kalmanSettings.accNoise);
}

TEST(ParameterRules, EachControlHasOneRowAndEveryRowATooltip) {
  std::set<std::string> names;
  size_t rows = 0;
  // Counts every row but stores each control name once, so equal totals at the end mean that no
  // name is used twice, even across the two dialogs.
  const auto note = [&](const XrcControl& control, const char* tip) {
    ++rows;
    names.insert(std::string(control.name));
    EXPECT_NE(std::string(tip), "") << control.name;
  };
  for (const auto& row : rules::OrientationNumbers()) note(row.control, row.tooltip);
  for (const auto& row : rules::OrientationSwitches()) note(row.control, row.tooltip);
  for (const auto& row : rules::OrientationButtons()) note(row.control, row.tooltip);
  EXPECT_EQ(rows, 34u + 6u + 7u);
  for (const auto& row : rules::PdrNumbers()) note(row.control, row.tooltip);
  note(rules::PdrSwitch().control, rules::PdrSwitch().tooltip);
  for (const auto& row : rules::PdrButtons()) note(row.control, row.tooltip);
  // 47 orientation rows, then 10 numbers, 1 switch and 3 buttons for dead reckoning, 61 in all.
  EXPECT_EQ(rows, 47u + 14u);
  EXPECT_EQ(names.size(), rows);
  // A section's defaults button is the row of its name.
  EXPECT_EQ(rules::OrientationDefaultsButton(rules::Section::Vqf).name, "orientation_vqf_defaults");
  EXPECT_EQ(rules::OrientationDefaultsButton(rules::Section::Bias).name,
            "orientation_bias_defaults");
}

}  // namespace velmora::parameter_rules_test
