#include "calc/orientation/VersatileFilter.h"

#include "calc/orientation/NorthFrameLevelling.h"

namespace velmora {

VersatileFilter::VersatileFilter(const OrientationSettings& s) : core(1.0, -1.0, -1.0) {
  VersatileFilter::setSettings(s);
}

Quaternion VersatileFilter::resetOrientation(const ImuInput& in, bool& applied) {
  const Quaternion r = fixPositionNorthAlongY(in, getQuaternion(), applied);
  // On a running core (a rest reset, a node without gyroscope) writing the
  // levelled orientation into qA alone would yield qH * r * qG, which is not
  // level: the accelerometer part is chosen so that the output is r itself.
  if (applied) core.setOrientation({r.w, r.x, r.y, r.z});
  return getQuaternion();
}

void VersatileFilter::updateRate(const ImuInput& in) {
  // At a steady rate the inputs usually repeat the previous dt exactly. Once
  // the checks below have come to rest for a dt (the highest rate taken in,
  // no change being counted), the same dt again would change nothing: skip
  // them.
  if (in.dt == settledDt) return;
  // The core integrates with a fixed sample time, one per input, so it must
  // follow the rate down as well as up; the input's own dt serves only here.
  rateIncreased(in);  // keeps maxRate meaning "highest rate seen"
  const bool changed = rateChanged(in);
  settledDt = rateChangePending() ? kNoDt : in.dt;
  if (!changed) return;
  core.setParams(settings);
  const double ts = 1.0 / static_cast<double>(getActiveRate());
  core.setSampleTimes(ts, -1.0, -1.0);
  bool applied = false;
  resetOrientation(in, applied);
}

void VersatileFilter::setSettings(const OrientationSettings& s) {
  settings = s.vqfSettings;
  maxRate = 0;
  restartRate();
  settledDt = kNoDt;
}

Quaternion VersatileFilter::getQuaternion() {
  const VqfCore::Quat q = core.getQuaternion();
  return Quaternion(q[0], q[1], q[2], q[3]);
}

Quaternion VersatileFilter::update(const ImuInput& in) {
  updateRate(in);
  const VqfCore::Vec3 gyr = {in.gyro[0] - in.gyroBias[0], in.gyro[1] - in.gyroBias[1],
                             in.gyro[2] - in.gyroBias[2]};
  const VqfCore::Vec3 acc = {in.acc[0], in.acc[1], in.acc[2]};
  VqfCore::Vec3 mag = {0, 0, 0};  // all zero: the heading step is skipped
  if (in.hasMag && in.useCompass) mag = {in.mag[0], in.mag[1], in.mag[2]};
  core.update(gyr, acc, mag);
  return getQuaternion();
}

}  // namespace velmora
