#pragma once
// The GNSS part of a sample: navigation flags, UTC, position, altitude,
// velocity and the receiver's error estimates, each group with a present flag.
// The setters take the receiver's integer fields and convert them to SI units.

#include <cstdint>

namespace velmora {

struct GPSsample {
  GPSsample() = default;

  void SetValid(const bool& navValid, const bool& velValid);
  // millisecondsOfMinute: 0 to 59999 (a leap second can reach 60999).
  void SetUtc(const uint16_t& year, const uint8_t& month, const uint8_t& day, const uint8_t& hour,
              const uint8_t& minute, const uint16_t& millisecondsOfMinute);
  // Units of 1e-7 degree.
  void SetLatLon(const int32_t& latitude, const int32_t& longitude);
  // Centimetres.
  void SetAltitudeEllipsoid(const int32_t& centimetres);
  void SetAltitudeMSL(const int32_t& centimetres);
  // cm/s.
  void SetSpeedOverGround(const uint16_t& centimetresPerSecond);
  // Hundredths of a degree.
  void SetCourseOverGround(const uint16_t& hundredthsOfDegree);
  void SetNumberSvsInFix(const uint8_t& count);
  // Units of 0.2.
  void SetHdop(const uint8_t& fifths);
  // Centimetres; the two-component form is the length of the error vector.
  void SetEhpe(const uint32_t& centimetres);
  void SetEhpe(const uint32_t& centimetresA, const uint32_t& centimetresB);
  void SetEvpe(const uint32_t& centimetres);
  // Hundredths of a second.
  void SetEte(const uint32_t& hundredthsOfSecond);
  // cm/s.
  void SetEhve(const uint16_t& centimetresPerSecond);

  bool navValid = false;
  bool velValid = false;
  bool hasUtc = false;
  int32_t year = 0;
  int32_t month = 0;
  int32_t day = 0;
  int32_t hour = 0;
  int32_t minute = 0;
  double second = 0.0;
  bool hasLatLon = false;
  double latitude = 0.0;   // degrees
  double longitude = 0.0;  // degrees
  bool hasAltitudeEllipsoid = false;
  double altitudeEllipsoid = 0.0;  // metres
  bool hasAltitudeMSL = false;
  double altitudeMSL = 0.0;  // metres
  bool hasSpeedOverGround = false;
  double speedOverGround = 0.0;  // m/s
  bool hasCourseOverGround = false;
  double courseOverGround = 0.0;  // degrees
  bool hasNumberSvsInFix = false;
  int32_t numberSvsInFix = 0;
  bool hasHdop = false;
  double hdop = 0.0;
  bool hasEhpe = false;
  double ehpe = 0.0;  // metres
  bool hasEvpe = false;
  double evpe = 0.0;  // metres
  bool hasEte = false;
  double ete = 0.0;  // seconds
  bool hasEhve = false;
  double ehve = 0.0;  // m/s
};

}  // namespace velmora
