// Nodes for the 3D view's tests: samples with a quaternion and device
// information of a given family and node ID.
#pragma once

#include <cmath>
#include <numbers>

#include "data/DeviceInfo.h"
#include "data/SensorInfo.h"

namespace velmora::test {

inline Sample SampleWith(double w, double x, double y, double z) {
  Sample s;
  s.hasQuaternion = true;
  s.quaternion = Quaternion(w, x, y, z);
  return s;
}

// A turn of `degrees` about a sensor axis (0 x, 1 y, 2 z).
inline Sample TurnSample(double degrees, int axis) {
  const double half = degrees * std::numbers::pi / 360;
  double v[3] = {0, 0, 0};
  v[axis] = std::sin(half);
  return SampleWith(std::cos(half), v[0], v[1], v[2]);
}

inline DeviceInfo NodeInfo(ServiceHardwareTypeID hardware, uint32_t nodeID) {
  DeviceInfo info;
  info.hardwareID = hardware;
  info.serialNr = nodeID;
  return info;
}

}  // namespace velmora::test
