#pragma once
// Orientation filter of algorithm 3: the VQF core with one sample time for all
// sensors, derived from the node's settled sampling rate, and a complete
// re-initialisation whenever that rate changes (up or down).

#include <limits>

#include "calc/orientation/OrientationFilterBase.h"
#include "calc/orientation/VqfCore.h"

namespace velmora {

class VersatileFilter final : public ImuFilter {
public:
  explicit VersatileFilter(const OrientationSettings& settings);

  Quaternion resetOrientation(const ImuInput& in, bool& applied) override;
  void updateRate(const ImuInput& in) override;
  void setSettings(const OrientationSettings& settings) override;
  Quaternion getQuaternion() override;
  Quaternion update(const ImuInput& in) override;

  const VqfCore& getCore() const { return core; }

private:
  // Compares unequal to every dt.
  static constexpr double kNoDt = std::numeric_limits<double>::quiet_NaN();

  VqfCore core;
  VQFAlgorithmSettings settings;
  double settledDt = kNoDt;  // the dt for which the rate checks are at rest
};

}  // namespace velmora
