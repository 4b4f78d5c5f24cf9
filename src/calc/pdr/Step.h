#pragma once
// One step of a node's dead-reckoning track, as listeners, the step log and
// plots receive it. Steps are shared and not changed once made.

#include <string>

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

}  // namespace velmora::pdr
