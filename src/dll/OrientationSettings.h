#pragma once
// The settings of the orientation computation (one record per algorithm, the
// bias estimator's, and the record that holds them all). The GUI stores the
// settings as text, so keys, defaults and the order of ToString are a stored
// format. The orientation itself is data/Quaternion.h.

#include <cstdint>
#include <string>

namespace boost::program_options {
class options_description;
}

namespace velmora {

struct MadgwickAlgorithmSettings {
  MadgwickAlgorithmSettings() = default;
  explicit MadgwickAlgorithmSettings(const std::wstring& text);
  static const boost::program_options::options_description& GetOptionDescription();
  const std::wstring ToString() const;

  double gainBeta = 0.1;
};

struct ValentiAlgorithmSettings {
  ValentiAlgorithmSettings() = default;
  explicit ValentiAlgorithmSettings(const std::wstring& text);
  static const boost::program_options::options_description& GetOptionDescription();
  const std::wstring ToString() const;

  double accelGain = 0.0005;
  double compassGain = 0.001;
  bool enableAdaptiveGain = true;
};

struct KalmanAlgorithmSettings {
  KalmanAlgorithmSettings() = default;
  explicit KalmanAlgorithmSettings(const std::wstring& text);
  static const boost::program_options::options_description& GetOptionDescription();
  const std::wstring ToString() const;

  double accNoise = 0.07;
  double compNoise = 0.0205;
  double gyroNoise = 0.0038;
  double gyroBiasNoise = 0.0038;
  bool adjustToSamplingRate = true;  // noise values apply to 200 Hz
  double accMagnitudeThreshold = 20;
};

struct VQFAlgorithmSettings {
  VQFAlgorithmSettings() = default;
  explicit VQFAlgorithmSettings(const std::wstring& text);
  static const boost::program_options::options_description& GetOptionDescription();
  const std::wstring ToString() const;

  double tauAcc = 3;
  double tauMag = 9;
  bool motionBiasEstEnabled = true;
  bool restBiasEstEnabled = true;
  bool magDistRejectionEnabled = true;
  double biasSigmaInit = 0.5;
  double biasForgettingTime = 100;
  double biasClip = 2;
  double biasSigmaMotion = 0.1;
  double biasVerticalForgettingFactor = 0.0001;
  double biasSigmaRest = 0.03;
  double restMinTh = 1.5;
  double restFilterTau = 0.5;
  double restThGyr = 2;
  double restThAcc = 0.5;
  double magCurrentTau = 0.05;
  double magRefTau = 20;
  double magNormTh = 0.1;
  double magDipTh = 10;
  double magNewTime = 20;
  double magNewFirstTime = 5;
  double magNewMinGyr = 20;
  double magMinUndisturbedTime = 0.5;
  double magMaxRejectionTime = 60;
  double magRejectionFactor = 2;
};

struct BiasEstimationSettings {
  BiasEstimationSettings() = default;
  explicit BiasEstimationSettings(const std::wstring& text);
  static const boost::program_options::options_description& GetOptionDescription();
  const std::wstring ToString() const;

  bool enableBiasEstimation = true;
  double biasAlpha = 0.01;
  double gyroThreshold = 0.015;
  double gyroDeltaThreshold = 0.015;
  double accelThreshold = 0.015;
};

struct OrientationSettings {
  OrientationSettings() = default;
  explicit OrientationSettings(const std::wstring& text);
  static const boost::program_options::options_description& GetOptionDescription();
  const std::wstring ToString() const;

  // 0 Madgwick, 1 Valenti, 2 Kalman, 3 VQF; not validated here (the filter
  // registry reports an unknown one).
  uint32_t algorithm = 1;
  bool useCompass = false;
  bool resetInRest = false;
  double initialYaw = 0;  // degrees; irrelevant when the compass is used
  MadgwickAlgorithmSettings madgwickSettings;
  ValentiAlgorithmSettings valentiSettings;
  KalmanAlgorithmSettings kalmanSettings;
  VQFAlgorithmSettings vqfSettings;
  BiasEstimationSettings biasSettings;
};

}  // namespace velmora
