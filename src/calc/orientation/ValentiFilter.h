#pragma once
// The default orientation filter (algorithm 1): a quaternion complementary
// filter with an adaptive accelerometer gain.

#include "calc/orientation/ComplementaryFilter.h"
#include "calc/orientation/OrientationFilterBase.h"

namespace velmora {

class ValentiFilter final : public ImuFilter {
public:
  explicit ValentiFilter(const OrientationSettings& settings);

  Quaternion resetOrientation(const ImuInput& in, bool& applied) override;
  void updateRate(const ImuInput& in) override;
  void setSettings(const OrientationSettings& settings) override;
  Quaternion getQuaternion() override;
  Quaternion update(const ImuInput& in) override;

  // Takes new gains and the adaptive switch only: unlike setSettings it does
  // not arm a re-levelling, so a caller that steers the gains while the node
  // moves keeps the orientation it has.
  void setGains(const ValentiAlgorithmSettings& gains);

  const imu_tools::ComplementaryFilter& getCore() const { return core; }

private:
  imu_tools::ComplementaryFilter core;
};

}  // namespace velmora
