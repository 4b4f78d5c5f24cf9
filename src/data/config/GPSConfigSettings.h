#pragma once
// The settings of a node's GPS receiver: the payload of the other-axis record
// with sensor ID 2, and at the same time the sampler part of the GPS samples.
// Offsets from P, the payload's first byte (the carrying header's end):
//
//   P+0..P+4  sampler part, word-size bits zero (GPS samples count bytes)
//   P+5..P+8  mod, 32 bits, only when adoptMod is set
//   Q = P + 5 (+4 with adoptMod):
//   Q gpsVersion  Q+1 gpsType  Q+2 onTime (s32)  Q+6 maxOffTime  Q+10 maxSearchTime
//   Q+14 elevationMask (s16)  Q+16 powerMask  Q+17 pushToFixPeriod
//   Q+21 power and satellite-system flags  Q+22..23 reserved
//   Q+24..25 output flags  Q+26 reserved
// 32 bytes, 36 with adoptMod.

#include <cstdint>
#include <string>
#include "data/TextFwd.h"

#include "data/config/SamplerConfig.h"
#include "data/config/SensorSpecificSettings.h"

namespace velmora {

// What a GPS receiver type can do (0 org1410, 1 org1510, 2 cam-m8q): highest
// rate; 8 bits and factor 1.0 for all. An unknown type logs "unknown subType= "
// at threshold 1.
struct OtherSensorInfo {
  uint32_t maxRate = 0;  // Hz
  uint32_t resolution = 8;
  double factor = 1.0;

  explicit OtherSensorInfo(uint8_t receiverType);
};

struct GPSConfiguration : SpecificSensorSettings, SamplerConfig {
  // The other-axis sensor ID that carries these settings, and the receiver
  // type of a node that has not reported one.
  static constexpr uint8_t kSensorID = 2;
  static constexpr uint32_t kUnknownType = 255;

  uint32_t gpsVersion = 0;
  uint32_t gpsType = 0;
  int32_t onTime = 0;          // ms
  uint32_t maxOffTime = 0;     // ms
  uint32_t maxSearchTime = 0;  // ms
  int16_t elevationMask = 0;   // tenths of a degree
  uint8_t powerMask = 0;       // dBHz
  uint32_t pushToFixPeriod = 0;
  bool enableAdaptiveTricklePower = false;
  bool enablePushToFix = false;
  bool enableStaticNavigation = false;
  bool enableTrackSmoothing = false;
  bool enableSystemGPS = false;
  bool enableSystemGlonass = false;
  bool enableSystemGalileo = false;
  bool enableSystemBeidou = false;
  // What each GPS sample carries.
  bool enableUTC = true;
  bool enableLatLon = true;
  bool enableAltEllipsoid = false;
  bool enableAltMSL = true;
  bool enableSOG = true;
  bool enableCOG = true;
  bool enableSvsInFix = true;
  bool enableHDOP = true;
  bool enableEHPE = false;
  bool enableEVPE = false;
  bool enableETE = false;
  bool enableEHVE = false;

  GPSConfiguration() = default;
  // `length`: the carrying descriptor's length. Fields that do not fit in it
  // are logged ("Payload too small") and left cleared; a version above 1 is
  // refused (logged, then thrown).
  GPSConfiguration(const uint8_t* record, uint32_t offset, uint32_t length);
  GPSConfiguration(const ByteReader& record, uint32_t offset);
  // A text that names no output flag switches them all off.
  explicit GPSConfiguration(const std::wstring& text);

  static const boost::program_options::options_description& GetOptionDescription();

  using SpecificSensorSettings::GetBytes;
  void Encode(ByteWriter& out) const override;
  std::wstring ToString() const override;
  std::wstring ToSimpleString(uint16_t rate) const;

  // Word size 0 and one value per byte of a GPS sample.
  ChannelPair GetChannel() const override;
  double GetRangeFactor() const override {
    return OtherSensorInfo(static_cast<uint8_t>(gpsType)).factor;
  }
  uint32_t GetResolution() const override {
    return OtherSensorInfo(static_cast<uint8_t>(gpsType)).resolution;
  }
  uint32_t GetMaxRate() const override {
    return OtherSensorInfo(static_cast<uint8_t>(gpsType)).maxRate;
  }

private:
  static const text::RecordText<GPSConfiguration>& Options();
};

}  // namespace velmora
