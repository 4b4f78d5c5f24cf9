#include "dll/OrientationSettings.h"

#include "dll/SettingsText.h"

namespace velmora {

// Parser errors of these records are logged at -1.
namespace {
constexpr int kOrientationErrorThreshold = -1;

// Help texts are Windows-1252 bytes: 0xB0 is the degree sign, 0xB2 the
// superscript two.
#define DEG "\xB0"
#define SQUARED "\xB2"

const text::RecordText<MadgwickAlgorithmSettings>& madgwickFields() {
  using R = MadgwickAlgorithmSettings;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("Allowed MadgwickAlgorithmSettings options");
    f.Add<double>("gainBeta", &R::gainBeta, 0.1,
                  "Adjust the influence of the gyroscope (higher) versus accelerometer (lower) "
                  "(0 <= value <= 1).");
    return f;
  }();
  return f;
}

const text::RecordText<ValentiAlgorithmSettings>& valentiFields() {
  using R = ValentiAlgorithmSettings;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("Allowed ValentiAlgorithmSettings options");
    f.Add<double>("accelGain", &R::accelGain, 0.0005,
                  "Influence of accelerometer, used when adaptive gain is disabled "
                  "(0 <= value <= 1).");
    f.Add<double>("compassGain", &R::compassGain, 0.001, "Influence of compass (0 <= value <= 1).");
    f.Add<bool>("enableAdaptiveGain", &R::enableAdaptiveGain, true,
                "Enable automatic accelerometer gain adjustment.");
    return f;
  }();
  return f;
}

const text::RecordText<KalmanAlgorithmSettings>& kalmanFields() {
  using R = KalmanAlgorithmSettings;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("Allowed KalmanAlgorithmSettings options");
    f.Add<double>("accNoise", &R::accNoise, 0.07, "Accelerometer noise.");
    f.Add<double>("compNoise", &R::compNoise, 0.0205, "Compass noise.");
    f.Add<double>("gyroNoise", &R::gyroNoise, 0.0038, "Gyroscope noise.");
    f.Add<double>("gyroBiasNoise", &R::gyroBiasNoise, 0.0038, "Gyroscope bias noise.");
    f.Add<bool>("adjustToSamplingRate", &R::adjustToSamplingRate, true,
                "Adjust the noise level to the sampling rate. Noise values apply to 200Hz.");
    f.Add<double>("accMagnitudeThreshold", &R::accMagnitudeThreshold, 20,
                  "Ignore accelerometer above this magnitude threshold.");
    return f;
  }();
  return f;
}

const text::RecordText<VQFAlgorithmSettings>& vqfFields() {
  using R = VQFAlgorithmSettings;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("Allowed VQFAlgorithmSettings options");
    f.Add<double>("tauAcc", &R::tauAcc, 3,
                  "Time constant for accelerometer low-pass filtering in seconds.");
    f.Add<double>("tauMag", &R::tauMag, 9, "Time constant for magnetometer update in seconds.");
    f.Add<bool>("motionBiasEstEnabled", &R::motionBiasEstEnabled, true,
                "Enables gyroscope bias estimation during motion phases.");
    f.Add<bool>("restBiasEstEnabled", &R::restBiasEstEnabled, true,
                "Enables rest detection and gyroscope bias estimation during rest phases.");
    f.Add<bool>("magDistRejectionEnabled", &R::magDistRejectionEnabled, true,
                "Enables magnetic disturbance detection and magnetic disturbance rejection.");
    f.Add<double>("biasSigmaInit", &R::biasSigmaInit, 0.5,
                  "Standard deviation of the initial bias estimation uncertainty (in degrees "
                  "per second).");
    f.Add<double>("biasForgettingTime", &R::biasForgettingTime, 100,
                  "Time in which the bias estimation uncertainty increases from 0 " DEG
                  "/s to 0.1 " DEG "/s (in seconds).");
    f.Add<double>("biasClip", &R::biasClip, 2,
                  "Maximum expected gyroscope bias (in degrees per second).");
    f.Add<double>("biasSigmaMotion", &R::biasSigmaMotion, 0.1,
                  "Standard deviation of the converged bias estimation uncertainty during "
                  "motion (in degrees per second).");
    f.Add<double>("biasVerticalForgettingFactor", &R::biasVerticalForgettingFactor, 0.0001,
                  "Forgetting factor for unobservable bias in vertical direction during "
                  "motion.");
    f.Add<double>("biasSigmaRest", &R::biasSigmaRest, 0.03,
                  "Standard deviation of the converged bias estimation uncertainty during rest "
                  "(in degrees per second).");
    f.Add<double>("restMinTh", &R::restMinTh, 1.5,
                  "Time threshold for rest detection (in seconds).");
    f.Add<double>("restFilterTau", &R::restFilterTau, 0.5,
                  "Time constant for the low-pass filter used in rest detection (in seconds).");
    f.Add<double>("restThGyr", &R::restThGyr, 2,
                  "Angular velocity threshold for rest detection (in " DEG "/s).");
    f.Add<double>("restThAcc", &R::restThAcc, 0.5,
                  "Acceleration threshold for rest detection (in m/s" SQUARED ").");
    f.Add<double>("magCurrentTau", &R::magCurrentTau, 0.05,
                  "Time constant for current norm/dip value in magnetic disturbance detection "
                  "(in seconds).");
    f.Add<double>("magRefTau", &R::magRefTau, 20,
                  "Time constant for the adjustment of the magnetic field reference (in "
                  "seconds).");
    f.Add<double>("magNormTh", &R::magNormTh, 0.1,
                  "Relative threshold for the magnetic field strength for magnetic disturbance "
                  "detection.");
    f.Add<double>("magDipTh", &R::magDipTh, 10,
                  "Threshold for the magnetic field dip angle for magnetic disturbance "
                  "detection (in degrees).");
    f.Add<double>("magNewTime", &R::magNewTime, 20,
                  "Duration after which to accept a different homogeneous magnetic field (in "
                  "seconds).");
    f.Add<double>("magNewFirstTime", &R::magNewFirstTime, 5,
                  "Duration after which to accept a homogeneous magnetic field for the first "
                  "time (in seconds).");
    f.Add<double>("magNewMinGyr", &R::magNewMinGyr, 20,
                  "Minimum angular velocity needed in order to count time for new magnetic "
                  "field acceptance (in " DEG "/s).");
    f.Add<double>("magMinUndisturbedTime", &R::magMinUndisturbedTime, 0.5,
                  "Minimum duration within thresholds after which to regard the field as "
                  "undisturbed again (in seconds).");
    f.Add<double>("magMaxRejectionTime", &R::magMaxRejectionTime, 60,
                  "Maximum duration of full magnetic disturbance rejection (in seconds).");
    f.Add<double>("magRejectionFactor", &R::magRejectionFactor, 2,
                  "Factor by which to slow the heading correction during long disturbed "
                  "phases.");
    return f;
  }();
  return f;
}

const text::RecordText<BiasEstimationSettings>& biasFields() {
  using R = BiasEstimationSettings;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("Allowed BiasEstimationSettings options");
    f.Add<bool>("enableBiasEstimation", &R::enableBiasEstimation, true,
                "Enable gyroscope bias estimation.");
    f.Add<double>("biasAlpha", &R::biasAlpha, 0.01,
                  "Set how fast bias is updated (0 <= value <= 1).");
    f.Add<double>("gyroThreshold", &R::gyroThreshold, 0.015,
                  "Gyroscope absolute threshold (from bias).");
    f.Add<double>("gyroDeltaThreshold", &R::gyroDeltaThreshold, 0.015,
                  "Gyroscope relative threshold (from previous value).");
    f.Add<double>("accelThreshold", &R::accelThreshold, 0.015,
                  "Accelerometer absolute threshold (from zero).");
    return f;
  }();
  return f;
}

const text::RecordText<OrientationSettings>& orientationFields() {
  using R = OrientationSettings;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("Allowed OrientationSettings options");
    f.Add<uint32_t>("algorithm", &R::algorithm, 1,
                    "Orientation algorithm (0=Madgwick, 1=Valenti, 2=Kalman, 3=VQF)");
    f.Add<bool>("useCompass", &R::useCompass, false,
                "Use data from the compass for orientation calculation.");
    f.Add<bool>("resetInRest", &R::resetInRest, false,
                "Reset the orientation when the node stops rotating.");
    f.Add<double>("initialYaw", &R::initialYaw, 0,
                  "The initial yaw angle, irrelevant when compass is used.");
    f.AddNested("madgwickSettings", &R::madgwickSettings,
                "Add madgwickSettings description, surround its options with \"quotes\"");
    f.AddNested("valentiSettings", &R::valentiSettings,
                "Add valentiSettings description, surround its options with \"quotes\"");
    f.AddNested("kalmanSettings", &R::kalmanSettings,
                "Add kalmanSettings description, surround its options with \"quotes\"");
    f.AddNested("vqfSettings", &R::vqfSettings,
                "Add vqfSettings description, surround its options with \"quotes\"");
    f.AddNested("biasSettings", &R::biasSettings,
                "Add biasSettings description, surround its options with \"quotes\"");
    return f;
  }();
  return f;
}

#undef DEG
#undef SQUARED
}  // namespace

VM_SETTINGS_TEXT_FACES(MadgwickAlgorithmSettings, madgwickFields, kOrientationErrorThreshold)
VM_SETTINGS_TEXT_FACES(ValentiAlgorithmSettings, valentiFields, kOrientationErrorThreshold)
VM_SETTINGS_TEXT_FACES(KalmanAlgorithmSettings, kalmanFields, kOrientationErrorThreshold)
VM_SETTINGS_TEXT_FACES(VQFAlgorithmSettings, vqfFields, kOrientationErrorThreshold)
VM_SETTINGS_TEXT_FACES(BiasEstimationSettings, biasFields, kOrientationErrorThreshold)
VM_SETTINGS_TEXT_FACES(OrientationSettings, orientationFields, kOrientationErrorThreshold)

}  // namespace velmora
