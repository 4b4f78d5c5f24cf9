#include "calc/pdr/Integrator.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>

#include "calc/orientation/OrientationFilter.h"
#include "calc/pdr/Vector3Ops.h"
#include "data/QuaternionMath.h"
#include "dll/DebugLog.h"

namespace velmora::pdr {

namespace {

constexpr double kStandardGravity = 9.80665;
// A sample further than this from the previous one (either way) starts a gap.
constexpr double kGapSeconds = 1.0;
// The accelerometer gain is raised this much while the engine re-converges.
constexpr double kGapBoost = 100.0;

double meanOf(const boost::circular_buffer<double>& b) {
  return std::accumulate(b.begin(), b.end(), 0.0) / static_cast<double>(b.size());
}

// Mean and variance (mean of squares minus the squared mean); the buffer
// holds at least one value.
void statisticsOf(const boost::circular_buffer<double>& b, double& mean, double& variance) {
  double sum = 0;
  double squares = 0;
  for (const double v : b) {
    sum += v;
    squares += v * v;
  }
  const auto n = static_cast<double>(b.size());
  mean = sum / n;
  variance = squares / n - mean * mean;
}

int toInt(size_t n) { return static_cast<int>(std::min<size_t>(n, INT_MAX)); }

}  // namespace

Integrator::Integrator(const std::wstring& source_, uint32_t node_, const PDRSettings& settings,
                       uint32_t rate)
    : source(source_),
      node(node_),
      maxLostSamples(toInt(BufferCount(rate, settings.maxLost))),
      detector(std::make_shared<StepDetector>(settings, rate)),
      zeroInitialAltitude(settings.zeroInitialAltitude),
      gravity(BufferCount(rate, settings.gravityBuffer)),
      pressure(BufferCount(rate, settings.pressureBuffer)),
      compass(20 * BufferCount(rate, settings.compassBuffer)) {
  const double half = settings.heading * std::numbers::pi / 360.0;
  heading = Quaternion(std::cos(half), 0, 0, std::sin(half));
  if (gravity.capacity() > 0) {
    gravity.push_back(kStandardGravity);
  }
}

Integrator::~Integrator() {
  const auto engine = boostedEngine.lock();
  if (!engine) {
    return;
  }
  try {
    ValentiAlgorithmSettings gains = engine->getSettings().valentiSettings;
    // Someone who set another gain meanwhile keeps theirs.
    if (gains.accelGain == boostedAccelGain) {
      gains.accelGain = savedAccelGain;
      engine->updateValentiGains(gains);
    }
  } catch (const std::exception& e) {
    // A destructor must not throw; the engine keeps the boosted gain.
    VM_LOG(-1, "accelGain not restored: " << e);
  }
}

void Integrator::applyGains(OrientationAlgorithmImpl& engine,
                            const ValentiAlgorithmSettings& gains) {
  // The gains alone: the general settings update would re-level the filter
  // (and reset the Kalman and versatile filters) at every start and stop of
  // a movement.
  engine.updateValentiGains(gains);
}

bool Integrator::AddSample(const Sample& sample) {
  const double t = sample.timestamp;
  const bool gap = std::fabs(t - previousTime) > kGapSeconds;
  previousTime = t;

  if (static_cast<int64_t>(sample.lostSamples) > maxLostSamples || reconvergeCount >= 0) {
    timeLog.clear();
    iAccelLog.clear();
    detector->Reset();
    awaitingStill = true;
  }

  const auto engine = getOrientationAlgorithm(source, node, false);
  OrientationSettings settings = engine ? engine->getSettings() : OrientationSettings();
  ValentiAlgorithmSettings& gains = settings.valentiSettings;

  // After a gap the engine re-converges with a boosted accelerometer gain
  // while the samples of one gravity window are skipped.
  if (gap && reconvergeCount == -1) {
    savedAccelGain = gains.accelGain;
    gains.accelGain = kGapBoost * gains.accelGain;
    if (engine) {
      applyGains(*engine, gains);
      boostedEngine = engine;
      boostedAccelGain = gains.accelGain;
    }
    reconvergeCount = toInt(gravity.capacity());
  } else if (!gap && reconvergeCount == 0) {
    if (savedAccelGain != 0) {
      gains.accelGain = savedAccelGain;
      if (engine) {
        applyGains(*engine, gains);
      }
    }
    boostedEngine.reset();
    reconvergeCount = -1;
  }
  if (reconvergeCount > 0) {
    --reconvergeCount;
    return false;
  }

  const utils::MathQuaternion q = utils::iqtobq(heading) * utils::iqtobq(sample.quaternion);
  const Vector3& a = sample.accelerometer;
  const utils::MathQuaternion r =
      q * utils::MathQuaternion(0, a.x, a.y, a.z) * boost::math::conj(q);
  const Vector3 earth{r.R_component_2(), r.R_component_3(), r.R_component_4()};
  // An empty gravity buffer (capacity 0) counts as standard gravity rather
  // than making every vertical entry not a number.
  const double g = gravity.empty() ? kStandardGravity : meanOf(gravity);
  timeLog.push_back(t);
  iAccelLog.push_back({earth.x, earth.y, earth.z - g});

  int v = detector->Update(sample);
  if (awaitingStill) {
    if (v == StepDetector::kStepEnded) {
      v = StepDetector::kNothing;
    } else if (v == StepDetector::kStill) {
      awaitingStill = false;
    }
  } else if (v == StepDetector::kStepEnded) {
    try {
      step = std::make_shared<const Step>(timeLog, iAccelLog, detector->GetStart());
      orientation = utils::bqtoiq(q);
    } catch (const std::exception& e) {
      // The step is lost, the track does not move; later steps go on.
      VM_LOG(-1, "Invalid step: " << e);
      step.reset();
    }
  }

  const double current = gains.compassGain;
  double wanted = 0;  // no compass correction while moving
  if (detector->IsQuiet()) {
    gravity.push_back(earth.z);
    if (sample.hasPressure) {
      pressure.push_back(sample.pressure);
    }
    wanted = current;
    if (sample.hasCompass) {
      const Vector3& c = sample.compass;
      wanted = compassGainFromField(std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z), current);
    }
  }
  gains.compassGain = wanted;
  if (engine && std::fabs(wanted - current) > std::numeric_limits<double>::epsilon()) {
    applyGains(*engine, gains);
  }

  if (v == StepDetector::kStepEnded || v == StepDetector::kStill) {
    timeLog.clear();
    iAccelLog.clear();
  }
  return v == StepDetector::kStepEnded;
}

double Integrator::compassGainFromField(double magnitude, double current) {
  compass.push_back(magnitude);
  double mean = 0;
  double variance = 0;
  if (!compassReferenceSet) {
    // The first full window of quiet readings is the reference; the window
    // then shrinks to a twentieth (its oldest values remain).
    if (!compass.empty() && compass.full()) {
      statisticsOf(compass, mean, variance);
      referenceMean = mean;
      referenceVariance = variance;
      compass.set_capacity(compass.capacity() / 20);
      compassReferenceSet = true;
    }
    return current;
  }
  statisticsOf(compass, mean, variance);
  if (referenceVariance > variance) {
    // Steadier than the reference: trust the compass the more, the closer
    // its field strength is to the reference's.
    const double d = std::fabs(mean - referenceMean);
    return d < 0.03 ? 0.001 : d < 0.075 ? 0.0005 : 0.0;
  }
  return 0;  // noisier than the reference: a disturbed field
}

double Integrator::GetAveragePressure() const { return pressure.empty() ? 0.0 : meanOf(pressure); }

double Integrator::GetAltitude() {
  const double p = GetAveragePressure();
  if (p == 0) {
    return 0;
  }
  const double altitude = (1 - std::pow(p / 1013.25, 0.190284)) * 44307.69396;
  if (!zeroInitialAltitude) {
    return altitude;
  }
  if (referenceAltitude == 0) {
    referenceAltitude = altitude;
  }
  return altitude - referenceAltitude;
}

Integrator::Sizes Integrator::GetSizes() const {
  return {maxLostSamples, gravity.capacity(), pressure.capacity(), detector->GetMagnitudeCapacity(),
          compass.capacity()};
}

}  // namespace velmora::pdr
