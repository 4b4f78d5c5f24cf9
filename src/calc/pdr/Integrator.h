#pragma once
// Turns the sample stream of one node into completed steps. Each usable
// sample's acceleration is rotated into the earth frame with the node's
// orientation (a configurable heading applied first) and freed of gravity;
// the samples of the current step window are kept, and when the step
// detector reports a completed step the window becomes a Step.
//
// While the wearer is quiet it keeps the statistics of gravity, pressure and
// the compass-field magnitude, and it steers two gains of the node's
// orientation engine: the accelerometer gain is boosted for a while after a
// time gap (so the engine re-converges), and the compass gain follows how
// clean the magnetic field is (off while moving). Only the gains are touched:
// the engine's filter is never re-levelled or reset by this steering.
//
// No lock of its own: its owner serialises the calls. Engine calls take the
// orientation registry's lock.

#include <boost/circular_buffer.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "calc/pdr/PDR_API.h"
#include "calc/pdr/Step.h"
#include "calc/pdr/StepDetector.h"
#include "data/Quaternion.h"
#include "data/SensorInfo.h"
#include "data/Utils.h"

namespace velmora {
class OrientationAlgorithmImpl;
struct ValentiAlgorithmSettings;  // dll/OrientationSettings.h
}  // namespace velmora

namespace velmora::pdr {

class Integrator {
public:
  Integrator(const std::wstring& source, uint32_t node, const PDRSettings& settings, uint32_t rate);
  // An accelerometer gain still boosted after a gap goes back to the engine,
  // which would otherwise keep it when the node's track is dropped mid-way.
  ~Integrator();
  Integrator(const Integrator&) = delete;
  Integrator& operator=(const Integrator&) = delete;

  // True when a step ended at this sample (GetStep may still be empty when
  // that step could not be built).
  bool AddSample(const Sample& sample);

  std::shared_ptr<const Step> GetStep() const { return step; }
  // Orientation (heading applied) at the end of the last step.
  Quaternion GetOrientation() const { return orientation; }
  // The heading as a rotation about the vertical axis.
  Quaternion GetHeading() const { return heading; }
  // Mean of the pressure readings taken while quiet (hPa); 0 without any.
  double GetAveragePressure() const;
  // Barometric altitude in metres (standard atmosphere), relative to the
  // first altitude computed when zeroInitialAltitude is on; 0 without
  // pressure readings.
  double GetAltitude();

  // Sample counts derived from the settings and the rate.
  struct Sizes {
    int maxLost;
    size_t gravity;
    size_t pressure;
    size_t magnitude;
    size_t compass;  // the compass window now (20 times longer until its reference is taken)
  };
  Sizes GetSizes() const;

private:
  void applyGains(OrientationAlgorithmImpl& engine, const ValentiAlgorithmSettings& gains);
  // Compass gain from the quiet-time compass statistics; `current` when they
  // say nothing yet.
  double compassGainFromField(double magnitude, double current);

  std::wstring source;
  uint32_t node;
  int maxLostSamples;
  double previousTime = 0;
  bool awaitingStill = true;  // steps are ignored until the first still report
  std::vector<double> timeLog;
  std::vector<Vector3> iAccelLog;
  std::shared_ptr<StepDetector> detector;
  std::shared_ptr<const Step> step;
  Quaternion orientation{1, 0, 0, 0};
  Quaternion heading;
  bool zeroInitialAltitude;
  double referenceAltitude = 0;
  boost::circular_buffer<double> gravity;
  boost::circular_buffer<double> pressure;
  boost::circular_buffer<double> compass;
  bool compassReferenceSet = false;
  double referenceMean = 0;
  double referenceVariance = 0;
  // Samples still to skip after a gap; -1 when no re-convergence is pending.
  // 0 at the start, so the first sample never starts one.
  int reconvergeCount = 0;
  double savedAccelGain = 0;  // the engine's accelGain before the boost
  // The engine that carries a boosted gain not yet restored, and that gain.
  std::weak_ptr<OrientationAlgorithmImpl> boostedEngine;
  double boostedAccelGain = 0;
};

}  // namespace velmora::pdr
