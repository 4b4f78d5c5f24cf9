#include "data/config/GPSConfigSettings.h"

#include "data/RecordText.h"

#include <stdexcept>

#include "data/Utils.h"
#include "dll/DebugLog.h"

namespace velmora {

OtherSensorInfo::OtherSensorInfo(uint8_t type) {
  switch (type) {
    case 0: maxRate = 5; break;
    case 1:
    case 2: maxRate = 10; break;
    default: VM_LOG(1, "unknown subType= " << static_cast<uint32_t>(type)); break;
  }
}

namespace {
constexpr uint32_t kFieldBytes = 27;  // from Q on
}  // namespace

const text::RecordText<GPSConfiguration>& GPSConfiguration::Options() {
  using G = GPSConfiguration;
  static const text::RecordText<G> f = [] {
    text::RecordText<G> f("GPSConfiguration (id=2) allowed options");
    f.Named(L"GPSConfiguration", "GPSConfiguration exception: ", -1);
    f.BaseText([](const G& r) { return r.SamplerConfig::ToString(); });
    f.Base(SamplerConfig::GetOptionDescription());
    f.Add<uint32_t>("gpsVersion", &G::gpsVersion, 0u, "version of the configuration");
    f.Add<uint32_t>("gpsType", &G::gpsType, 0u,
                    "GPS hardware type (0 = org1410, 1 = org1510, 2 = cam-m8q");
    f.Add<int32_t>("onTime", &G::onTime, 0, "tracking period (ms) (200 - 900)");
    f.Add<uint32_t>("maxOffTime", &G::maxOffTime, 0u, "sleep time (ms)");
    f.Add<uint32_t>("maxSearchTime", &G::maxSearchTime, 0u, "search time (ms)");
    f.Add<int32_t>("elevationMask", &G::elevationMask, 0,
                   "minimum angle above horizon in 10th degree (-200 to 900)");
    f.Add<uint32_t>("powerMask", &G::powerMask, 0u, "minimum signal power in dBHz (20 - 50)");
    f.Add<uint32_t>("pushToFixPeriod", &G::pushToFixPeriod, 0u,
                    "number of seconds in a push-to-fix cycle (10 - 7200)");
    f.Add<bool>("enableAdaptiveTricklePower", &G::enableAdaptiveTricklePower, false,
                "enable Adaptive Trickle Power mode");
    f.Add<bool>("enablePushToFix", &G::enablePushToFix, false, "enable Push-to-Fix power-mode");
    f.Add<bool>("enableStaticNavigation", &G::enableStaticNavigation, false,
                "enable static navigation");
    f.Add<bool>("enableTrackSmoothing", &G::enableTrackSmoothing, false, "enable track smoothing");
    f.Add<bool>("enableSystemGPS", &G::enableSystemGPS, false,
                "enable GPS (ignored when gpsType=0)");
    f.Add<bool>("enableSystemGlonass", &G::enableSystemGlonass, false,
                "enable Glonass (ignored when gpsType=0)");
    f.Add<bool>("enableSystemGalileo", &G::enableSystemGalileo, false,
                "enable Galileo (ignored when gpsType=0)");
    f.Add<bool>("enableSystemBeidou", &G::enableSystemBeidou, false,
                "enable Beidou (ignored when gpsType=0)");
    f.Add<bool>("enableUTC", &G::enableUTC, false, "enable UTC date and time");
    f.Add<bool>("enableLatLon", &G::enableLatLon, false, "enable latitude and longitude");
    f.Add<bool>("enableAltEllipsoid", &G::enableAltEllipsoid, false,
                "enable altitude from ellipsoid");
    f.Add<bool>("enableAltMSL", &G::enableAltMSL, false, "enable altitude from mean sea level");
    f.Add<bool>("enableSOG", &G::enableSOG, false, "enable speed over ground");
    f.Add<bool>("enableCOG", &G::enableCOG, false, "enable course over ground");
    f.Add<bool>("enableSvsInFix", &G::enableSvsInFix, false,
                "enable number of space vehicles used in fix");
    f.Add<bool>("enableHDOP", &G::enableHDOP, false, "enable horizontal dilution of precision");
    f.Add<bool>("enableEHPE", &G::enableEHPE, false, "enable estimated horizontal position error");
    f.Add<bool>("enableEVPE", &G::enableEVPE, false, "enable estimated vertical position error");
    f.Add<bool>("enableETE", &G::enableETE, false, "enable estimated time error");
    f.Add<bool>("enableEHVE", &G::enableEHVE, false, "enable estimated horizontal velocity error");
    return f;
  }();
  return f;
}

const boost::program_options::options_description& GPSConfiguration::GetOptionDescription() {
  return Options().Description();
}

GPSConfiguration::GPSConfiguration(const uint8_t* record, uint32_t offset, uint32_t length)
    : GPSConfiguration(ByteReader(record, length, "GPSConfiguration"), offset) {}

GPSConfiguration::GPSConfiguration(const ByteReader& record, uint32_t offset) {
  ReadSampler(record, offset);
  wordSize = 0;
  enableUTC = enableLatLon = enableAltMSL = enableSOG = enableCOG = enableSvsInFix = enableHDOP =
      false;
  ByteReader r = At(record, offset + 5);
  if (adoptMod) {
    mod = r.U32();
  }
  if (record.Size() < r.Position() + kFieldBytes) {
    VM_LOG(-1, "Payload too small: required=" << kFieldBytes << ", offset=" << offset
                                              << ", length=" << record.Size());
    return;
  }
  gpsVersion = r.U8();
  gpsType = r.U8();
  onTime = r.S32();
  maxOffTime = r.U32();
  maxSearchTime = r.U32();
  elevationMask = r.S16();
  powerMask = r.U8();
  pushToFixPeriod = r.U32();
  const uint8_t modes = r.U8();
  enableAdaptiveTricklePower = (modes & 0x01) != 0;
  enablePushToFix = (modes & 0x02) != 0;
  enableStaticNavigation = (modes & 0x04) != 0;
  enableTrackSmoothing = (modes & 0x08) != 0;
  enableSystemGPS = (modes & 0x10) != 0;
  enableSystemGlonass = (modes & 0x20) != 0;
  enableSystemGalileo = (modes & 0x40) != 0;
  enableSystemBeidou = (modes & 0x80) != 0;
  r.Skip(2);
  const uint8_t outputs = r.U8();
  enableUTC = (outputs & 0x01) != 0;
  enableLatLon = (outputs & 0x02) != 0;
  enableAltEllipsoid = (outputs & 0x04) != 0;
  enableAltMSL = (outputs & 0x08) != 0;
  enableSOG = (outputs & 0x10) != 0;
  enableCOG = (outputs & 0x20) != 0;
  enableSvsInFix = (outputs & 0x40) != 0;
  enableHDOP = (outputs & 0x80) != 0;
  const uint8_t errors = r.U8();
  enableEHPE = (errors & 0x01) != 0;
  enableEVPE = (errors & 0x02) != 0;
  enableETE = (errors & 0x04) != 0;
  enableEHVE = (errors & 0x08) != 0;
  if (gpsVersion > 1) {
    VM_LOG(0, "Unsupported GPS configuration version: " << gpsVersion << ", max=" << 1);
    throw std::runtime_error("Unsupported GPS configuration version");
  }
}

GPSConfiguration::GPSConfiguration(const std::wstring& text) : SamplerConfig(text) {
  Options().Parse(text, *this);
}

void GPSConfiguration::Encode(ByteWriter& out) const {
  out.U8(instanceMask);
  out.U8(samplingChannel);
  out.U8(FlagBits());
  out.U8(0);
  out.U8(0);  // GPS samples are counted in bytes: no word size
  if (adoptMod) {
    out.U32(mod);
  }
  out.U8(static_cast<uint8_t>(gpsVersion));
  out.U8(static_cast<uint8_t>(gpsType));
  out.S32(onTime);
  out.U32(maxOffTime);
  out.U32(maxSearchTime);
  out.S16(elevationMask);
  out.U8(powerMask);
  out.U32(pushToFixPeriod);
  out.U8(static_cast<uint8_t>((enableAdaptiveTricklePower ? 0x01 : 0) |
                              (enablePushToFix ? 0x02 : 0) | (enableStaticNavigation ? 0x04 : 0) |
                              (enableTrackSmoothing ? 0x08 : 0) | (enableSystemGPS ? 0x10 : 0) |
                              (enableSystemGlonass ? 0x20 : 0) | (enableSystemGalileo ? 0x40 : 0) |
                              (enableSystemBeidou ? 0x80 : 0)));
  out.Zeros(2);
  out.U8(static_cast<uint8_t>((enableUTC ? 0x01 : 0) | (enableLatLon ? 0x02 : 0) |
                              (enableAltEllipsoid ? 0x04 : 0) | (enableAltMSL ? 0x08 : 0) |
                              (enableSOG ? 0x10 : 0) | (enableCOG ? 0x20 : 0) |
                              (enableSvsInFix ? 0x40 : 0) | (enableHDOP ? 0x80 : 0)));
  out.U8(static_cast<uint8_t>((enableEHPE ? 0x01 : 0) | (enableEVPE ? 0x02 : 0) |
                              (enableETE ? 0x04 : 0) | (enableEHVE ? 0x08 : 0)));
  out.U8(0);
}

std::wstring GPSConfiguration::ToString() const { return Options().Text(*this); }

std::wstring GPSConfiguration::ToSimpleString(uint16_t rate) const {
  using utils::boolToYesNo;
  return L"  GPS: " + SamplerConfig::ToSimpleString(rate) + L", UTC Date Time: " +
         boolToYesNo(enableUTC) + L", latitude Longitude: " + boolToYesNo(enableLatLon) +
         L", Altitude Ellipsoid: " + boolToYesNo(enableAltEllipsoid) +
         L", Altitude Mean Sea Level: " + boolToYesNo(enableAltMSL) + L", Speed over Ground: " +
         boolToYesNo(enableSOG) + L", Course Over Ground: " + boolToYesNo(enableCOG) +
         L", Satellites used in Fix: " + boolToYesNo(enableSvsInFix) +
         L", Horizontal Dilution of Precision: " + boolToYesNo(enableHDOP) + L"\n";
}

ChannelPair GPSConfiguration::GetChannel() const {
  // Bytes of one GPS sample: a status byte, then each enabled output.
  uint32_t bytes = 1;
  if (enableUTC) bytes += 8;
  if (enableLatLon) bytes += 8;
  if (enableAltEllipsoid) bytes += 4;
  if (enableAltMSL) bytes += 4;
  if (enableSOG) bytes += 2;
  if (enableCOG) bytes += 2;
  if (enableSvsInFix) bytes += 1;
  if (enableHDOP) bytes += 1;
  if (enableEHPE) bytes += (gpsVersion == 0 && gpsType == 0) ? 4 : 8;
  if (enableEVPE) bytes += 4;
  if (enableETE) bytes += 4;
  if (enableEHVE) bytes += 2;
  Channel channel(0, static_cast<uint8_t>(bytes), ConfigType::OtherAxisConfig, instanceMask, 2, 0);
  channel.dataType = 1;
  VM_LOG(1, static_cast<uint32_t>(samplingChannel) << " => " << channel.ToString());
  return {samplingChannel, channel};
}

}  // namespace velmora
