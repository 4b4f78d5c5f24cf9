#pragma once
// One step of a node's dead-reckoning track, as listeners, the step log and
// plots receive it (PDRStep), and the integration that finds the displacement
// of one step from its samples (Step). Both are shared and not changed once
// made.

#include <string>
#include <vector>

#include "data/Quaternion.h"
#include "data/SensorInfo.h"

namespace velmora::pdr {

struct PDRStep {
  // The step log's line, without a line end; never longer than 399 characters.
  std::wstring ToString() const;

  double timestamp = 0;    // seconds, time of the sample that made the record
  std::wstring nodeId;     // decimal node ID
  Vector3 location;        // track position after this step
  Vector3 displacement;    // of this step
  Vector3 error;           // final zero-velocity correction, m/s
  double duration = 0;     // seconds from the step's first to last sample
  double avgPressure = 0;  // hPa; 0 without pressure readings
  Quaternion quaternion;   // orientation at the end of the step, heading applied
};

// The displacement of one step from the samples of its window: their times
// and their gravity-free earth-frame accelerations. The foot is taken to be at
// rest at the step's start and end: the velocity left over at the end is
// spread linearly over the step (zero-velocity correction), and what was
// removed is kept as the step's error.
class Step {
public:
  // `start`: the step's start time; the integration begins at the first
  // sample at (or within 1e-6 s of) it. Logs of different lengths throw
  // std::invalid_argument "parameter size mismatch" (and are logged).
  Step(const std::vector<double>& timeLog, const std::vector<Vector3>& iAccelLog, double start);

  Vector3 GetDisplacement() const { return displacement; }
  // The final correction vector, a velocity in m/s.
  Vector3 GetError() const { return error; }
  // Seconds from the start sample to the last sample.
  double GetDuration() const { return duration; }

private:
  Vector3 displacement;
  Vector3 error;
  double duration = 0;
};

}  // namespace velmora::pdr
