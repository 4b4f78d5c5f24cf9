/*
 * Stores a receiver's fields in a GNSS sample, dividing scaled integers by a floating-point
 * constant so that fractions survive; each setter but SetValid also raises its group's present
 * flag.
 */
#include "data/GPSsample.h"

#include <cmath>

namespace velmora {

void GPSsample::SetValid(const bool& nav, const bool& vel) {
  navValid = nav;
  velValid = vel;
}

void GPSsample::SetUtc(const uint16_t& y, const uint8_t& mo, const uint8_t& d, const uint8_t& h,
                       const uint8_t& mi, const uint16_t& millisecondsOfMinute) {
  hasUtc = true;
  year = y;
  month = mo;
  day = d;
  hour = h;
  minute = mi;
  // The fraction is kept: 59999 gives 59.999, and a leap second's 60999 gives 60.999.
  second = millisecondsOfMinute / 1000.0;
}

void GPSsample::SetLatLon(const int32_t& lat, const int32_t& lon) {
  hasLatLon = true;
  // A raw 475000000 gives 47.5 degrees; negative values keep their sign.
  latitude = lat / 1e7;
  longitude = lon / 1e7;
}

void GPSsample::SetAltitudeEllipsoid(const int32_t& cm) {
  hasAltitudeEllipsoid = true;
  altitudeEllipsoid = cm / 100.0;
}

void GPSsample::SetAltitudeMSL(const int32_t& cm) {
  hasAltitudeMSL = true;
  altitudeMSL = cm / 100.0;
}

void GPSsample::SetSpeedOverGround(const uint16_t& cmPerSecond) {
  hasSpeedOverGround = true;
  speedOverGround = cmPerSecond / 100.0;
}

void GPSsample::SetCourseOverGround(const uint16_t& hundredths) {
  hasCourseOverGround = true;
  courseOverGround = hundredths / 100.0;
}

void GPSsample::SetNumberSvsInFix(const uint8_t& count) {
  hasNumberSvsInFix = true;
  numberSvsInFix = count;
}

void GPSsample::SetHdop(const uint8_t& fifths) {
  hasHdop = true;
  // A raw 7 gives 1.4; the largest byte, 255, gives 51.
  hdop = fifths / 5.0;
}

void GPSsample::SetEhpe(const uint32_t& cm) {
  hasEhpe = true;
  ehpe = cm / 100.0;
}

void GPSsample::SetEhpe(const uint32_t& cmA, const uint32_t& cmB) {
  hasEhpe = true;
  // Replaces a value set by the one-argument form, as both write `ehpe`; 300 and 400 cm give 5 m.
  ehpe = std::hypot(cmA / 100.0, cmB / 100.0);
}

void GPSsample::SetEvpe(const uint32_t& cm) {
  hasEvpe = true;
  evpe = cm / 100.0;
}

void GPSsample::SetEte(const uint32_t& hundredths) {
  hasEte = true;
  ete = hundredths / 100.0;
}

void GPSsample::SetEhve(const uint16_t& cmPerSecond) {
  hasEhve = true;
  ehve = cmPerSecond / 100.0;
}

}  // namespace velmora
