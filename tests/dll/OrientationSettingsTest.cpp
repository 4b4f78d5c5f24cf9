#include "dll/OrientationSettings.h"

#include <gtest/gtest.h>

#include <boost/program_options.hpp>
#include <cmath>

#include "data/QuaternionMath.h"
#include "data/Utils.h"
#include "support/LogCapture.h"

namespace velmora {
namespace orientation_settings_test {

// The exact stored text of the default record: the GUI keeps it in its settings.
const std::wstring kDefaultText =
    L"OrientationSettings --algorithm=1 --useCompass=false --resetInRest=false --initialYaw=0"
    L" --madgwickSettings=\"MadgwickAlgorithmSettings --gainBeta=0.1\""
    L" --valentiSettings=\"ValentiAlgorithmSettings --accelGain=0.0005 --compassGain=0.001"
    L" --enableAdaptiveGain=true\""
    L" --kalmanSettings=\"KalmanAlgorithmSettings --accNoise=0.07 --compNoise=0.0205"
    L" --gyroNoise=0.0038 --gyroBiasNoise=0.0038 --adjustToSamplingRate=true"
    L" --accMagnitudeThreshold=20\""
    L" --vqfSettings=\"VQFAlgorithmSettings --tauAcc=3 --tauMag=9 --motionBiasEstEnabled=true"
    L" --restBiasEstEnabled=true --magDistRejectionEnabled=true --biasSigmaInit=0.5"
    L" --biasForgettingTime=100 --biasClip=2 --biasSigmaMotion=0.1"
    L" --biasVerticalForgettingFactor=0.0001 --biasSigmaRest=0.03 --restMinTh=1.5"
    L" --restFilterTau=0.5 --restThGyr=2 --restThAcc=0.5 --magCurrentTau=0.05 --magRefTau=20"
    L" --magNormTh=0.1 --magDipTh=10 --magNewTime=20 --magNewFirstTime=5 --magNewMinGyr=20"
    L" --magMinUndisturbedTime=0.5 --magMaxRejectionTime=60 --magRejectionFactor=2\""
    L" --biasSettings=\"BiasEstimationSettings --enableBiasEstimation=true --biasAlpha=0.01"
    L" --gyroThreshold=0.015 --gyroDeltaThreshold=0.015 --accelThreshold=0.015\"";

TEST(OrientationSettingsText, DefaultRecordWritesTheStoredFormat) {
  EXPECT_EQ(OrientationSettings().ToString(), kDefaultText);
}

TEST(OrientationSettingsText, EmptyOrClassNameOnlyGivesDefaults) {
  for (const wchar_t* t : {L"", L"OrientationSettings", L"   ", L"SomethingElse"}) {
    EXPECT_EQ(OrientationSettings(t).ToString(), kDefaultText) << utils::wstr2str(t);
  }
}

TEST(OrientationSettingsText, RoundTripOfChangedRecord) {
  OrientationSettings s;
  s.algorithm = 7;  // stored unvalidated
  s.useCompass = true;
  s.resetInRest = true;
  s.initialYaw = -45.5;
  s.madgwickSettings.gainBeta = 1.5;  // outside the help's range, kept
  s.valentiSettings.enableAdaptiveGain = false;
  s.valentiSettings.compassGain = 0.25;
  s.kalmanSettings.accNoise = 0.123456;
  s.kalmanSettings.adjustToSamplingRate = false;
  s.vqfSettings.magRejectionFactor = 3.5;
  s.vqfSettings.restBiasEstEnabled = false;
  s.biasSettings.biasAlpha = -1;
  s.biasSettings.enableBiasEstimation = false;

  const OrientationSettings r(s.ToString());
  EXPECT_EQ(r.ToString(), s.ToString());
  EXPECT_EQ(r.algorithm, 7u);
  EXPECT_TRUE(r.useCompass);
  EXPECT_TRUE(r.resetInRest);
  EXPECT_DOUBLE_EQ(r.initialYaw, -45.5);
  EXPECT_DOUBLE_EQ(r.madgwickSettings.gainBeta, 1.5);
  EXPECT_FALSE(r.valentiSettings.enableAdaptiveGain);
  EXPECT_DOUBLE_EQ(r.valentiSettings.compassGain, 0.25);
  EXPECT_DOUBLE_EQ(r.kalmanSettings.accNoise, 0.123456);
  EXPECT_FALSE(r.kalmanSettings.adjustToSamplingRate);
  EXPECT_DOUBLE_EQ(r.vqfSettings.magRejectionFactor, 3.5);
  EXPECT_FALSE(r.vqfSettings.restBiasEstEnabled);
  EXPECT_DOUBLE_EQ(r.biasSettings.biasAlpha, -1);
  EXPECT_FALSE(r.biasSettings.enableBiasEstimation);
}

TEST(OrientationSettingsText, MoreThanSixDigitsAreRounded) {
  MadgwickAlgorithmSettings m;
  m.gainBeta = 0.123456789;
  EXPECT_EQ(m.ToString(), L"MadgwickAlgorithmSettings --gainBeta=0.123457");
  EXPECT_DOUBLE_EQ(MadgwickAlgorithmSettings(m.ToString()).gainBeta, 0.123457);
}

TEST(OrientationSettingsText, PartialNestedTextKeepsOtherDefaults) {
  const OrientationSettings s(
      L"OrientationSettings --vqfSettings=\"VQFAlgorithmSettings --tauAcc=4\"");
  OrientationSettings expected;
  expected.vqfSettings.tauAcc = 4;
  EXPECT_EQ(s.ToString(), expected.ToString());
}

TEST(OrientationSettingsText, ForeignClassNameAndUnknownKeysAreIgnored) {
  const MadgwickAlgorithmSettings m(L"ValentiAlgorithmSettings --accelGain=0.3 --gainBeta=0.2");
  EXPECT_DOUBLE_EQ(m.gainBeta, 0.2);
  // Unique abbreviation and the value as the next token.
  const ValentiAlgorithmSettings v(L"x --compass 0.5 --enableAdaptive=false");
  EXPECT_DOUBLE_EQ(v.compassGain, 0.5);
  EXPECT_FALSE(v.enableAdaptiveGain);
}

struct ErrorCase {
  std::wstring text;
  std::string prefix;
  std::string function;
};

void expectError(const std::function<void()>& construct, const ErrorCase& c) {
  test::LogCapture log(-1);
  try {
    construct();
    ADD_FAILURE() << "no error for " << utils::wstr2str(c.text);
    return;
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind(c.prefix, 0), 0u) << e.what();
    // Logged at -1 under the constructor that failed.
    const auto lines = log.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().text.find(c.function + ": " + e.what()), std::string::npos)
        << lines.back().text;
  }
}

TEST(OrientationSettingsText, ErrorsCarryTheFailingRecordsPrefix) {
  const std::vector<ErrorCase> cases = {
      {L"OrientationSettings --algorithm=abc",
       "OrientationSettings exception: ", "velmora::OrientationSettings::OrientationSettings"},
      {L"OrientationSettings --useCompass=maybe",
       "OrientationSettings exception: ", "velmora::OrientationSettings::OrientationSettings"},
      {L"OrientationSettings --algorithm=1 --algorithm=2",
       "OrientationSettings exception: ", "velmora::OrientationSettings::OrientationSettings"},
      {L"OrientationSettings --kalmanSettings=\"KalmanAlgorithmSettings --accNoise=x\"",
       "KalmanAlgorithmSettings exception: ",
       "velmora::KalmanAlgorithmSettings::KalmanAlgorithmSettings"},
      {L"OrientationSettings --madgwickSettings=\"M --gainBeta=\"",
       "MadgwickAlgorithmSettings exception: ",
       "velmora::MadgwickAlgorithmSettings::MadgwickAlgorithmSettings"},
      {L"O --vqfSettings=\"V --magN=1\"", "VQFAlgorithmSettings exception: ",
       "velmora::VQFAlgorithmSettings::VQFAlgorithmSettings"},  // ambiguous abbreviation
      {L"O --biasSettings=\"B --biasAlpha=0.1x\"", "BiasEstimationSettings exception: ",
       "velmora::BiasEstimationSettings::BiasEstimationSettings"},
      {L"O --valentiSettings=\"V --enableAdaptiveGain=2\"", "ValentiAlgorithmSettings exception: ",
       "velmora::ValentiAlgorithmSettings::ValentiAlgorithmSettings"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(utils::wstr2str(c.text));
    expectError([&] { OrientationSettings s(c.text); }, c);
  }
}

TEST(OrientationSettingsText, ErrorIsNotLoggedBelowItsThreshold) {
  test::LogCapture log(-2);
  EXPECT_THROW(OrientationSettings(L"O --initialYaw=north"), std::runtime_error);
  EXPECT_TRUE(log.Lines().empty());
}

TEST(OrientationSettingsText, OptionDescriptionCaptionsAndHelpBytes) {
  std::ostringstream out;
  out << VQFAlgorithmSettings::GetOptionDescription();
  EXPECT_EQ(out.str().rfind("Allowed VQFAlgorithmSettings options", 0), 0u);
  // Single Windows-1252 bytes, not UTF-8 sequences.
  EXPECT_NE(out.str().find("(in m/s\xB2)"), std::string::npos);
  EXPECT_NE(out.str().find("(in \xB0/s)"), std::string::npos);
  EXPECT_EQ(out.str().find("\xC2"), std::string::npos);

  const auto& d = OrientationSettings::GetOptionDescription();
  ASSERT_EQ(d.options().size(), 9u);
  EXPECT_EQ(d.options()[4]->long_name(), "madgwickSettings");
  EXPECT_EQ(d.options()[4]->description(),
            "Add madgwickSettings description, surround its options with \"quotes\"");
  EXPECT_EQ(d.options()[8]->long_name(), "biasSettings");
}

TEST(Quaternion, DefaultIsUnitAndConstructorKeepsOrder) {
  const Quaternion d;
  EXPECT_DOUBLE_EQ(std::sqrt(d.w * d.w + d.x * d.x + d.y * d.y + d.z * d.z), 1.0);
  const Quaternion q(1, 2, 3, 4);
  const auto b = utils::iqtobq(q);
  EXPECT_EQ(b.R_component_1(), 1);
  EXPECT_EQ(b.R_component_4(), 4);
  const Quaternion back = utils::bqtoiq(b);
  EXPECT_EQ(back.x, 2);
  EXPECT_EQ(back.y, 3);
}

}  // namespace orientation_settings_test
}  // namespace velmora
