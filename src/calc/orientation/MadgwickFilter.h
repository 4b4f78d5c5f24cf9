#pragma once
// Gradient-descent orientation filter (algorithm 0). One gradient step on the
// accelerometer and magnetic direction errors corrects the gyroscope
// integration; the correction only tilts (its part about the body z axis is
// dropped), so the heading follows the gyroscope between re-levellings.

#include "calc/orientation/OrientationFilterBase.h"

namespace velmora {

class MadgwickFilter final : public ImuFilter {
public:
  explicit MadgwickFilter(const OrientationSettings& settings);

  Quaternion resetOrientation(const ImuInput& in, bool& applied) override;
  void updateRate(const ImuInput& in) override;
  void setSettings(const OrientationSettings& settings) override;
  Quaternion getQuaternion() override;
  Quaternion update(const ImuInput& in) override;

private:
  Quaternion q;     // body to world
  double beta;      // gradient step gain, per second
  double bx = 1.0;  // reference magnetic direction: horizontal part
  double bz = 0.0;  // and vertical part
};

}  // namespace velmora
