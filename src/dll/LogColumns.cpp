#include "dll/LogColumns.h"

#include "dll/SettingsText.h"

namespace velmora {

namespace {
const text::Fields<LogColumns>& columnFields() {
  using R = LogColumns;
  static const text::Fields<R> f = [] {
    text::Fields<R> f("Allowed LogColumns options");
    f.Add<bool>("seqNrSlotIndex", &R::seqNrSlotIndex, false,
                "enable logging of sequence/frame number and slot index.");
    f.Add<bool>("nodeID", &R::nodeID, true, "enable logging of nodeID");
    f.Add<bool>("lostSamples", &R::lostSamples, true, "enable logging of lost samples");
    f.Add<bool>("accelerometer", &R::accelerometer, true, "enable logging of accelerometer");
    f.Add<bool>("compass", &R::compass, true, "enable logging of compass");
    f.Add<bool>("gyroscope", &R::gyroscope, true, "enable logging of gyroscope");
    f.Add<bool>("rssi", &R::rssi, true, "enable logging of rssi");
    f.Add<bool>("rtc", &R::rtc, true, "enable logging of rtc");
    f.Add<int32_t>("quaternionEuler", &R::quaternionEuler, 1,
                   "enable logging of quaternions (1), Euler angles (2) or both (3). Negative or "
                   "0 to disable");
    f.Add<int32_t>("adc", &R::adc, 4, "number of adc inputs to log, 0 or negative to disable");
    f.Add<bool>("status", &R::status, false,
                "enable logging of status (battery, cpu temp, external input)");
    f.Add<bool>("accelerometerHighG", &R::accelerometerHighG, false,
                "enable logging of high-g accelerometer");
    f.Add<bool>("pressure", &R::pressure, false, "enable logging of pressure");
    f.Add<bool>("temperature", &R::temperature, false, "enable logging of temperature");
    f.Add<int32_t>("ima", &R::ima, -1, "number of ima inputs to log, 0 or negative to disable");
    f.Add<int32_t>("io", &R::io, -2, "number of io inputs to log, 0 or negative to disable");
    f.Add<int32_t>("custom", &R::custom, -1,
                   "number of custom inputs to log, 0 or negative to disable");
    f.Add<bool>("gps", &R::gps, false, "enable logging of gps data");
    f.Add<bool>("statusRaw", &R::statusRaw, false, "enable logging of raw status data");
    return f;
  }();
  return f;
}
}  // namespace

LogColumns::LogColumns(bool seqNrSlotIndex_, bool nodeID_, bool lostSamples_, bool accelerometer_,
                       bool compass_, bool gyroscope_, bool rssi_, bool rtc_,
                       int32_t quaternionEuler_, int32_t adc_, bool status_,
                       bool accelerometerHighG_, bool pressure_, bool temperature_, int32_t ima_,
                       int32_t io_, int32_t custom_, bool gps_)
    : seqNrSlotIndex(seqNrSlotIndex_),
      nodeID(nodeID_),
      lostSamples(lostSamples_),
      accelerometer(accelerometer_),
      compass(compass_),
      gyroscope(gyroscope_),
      rssi(rssi_),
      rtc(rtc_),
      quaternionEuler(quaternionEuler_),
      adc(adc_),
      status(status_),
      accelerometerHighG(accelerometerHighG_),
      pressure(pressure_),
      temperature(temperature_),
      ima(ima_),
      io(io_),
      custom(custom_),
      gps(gps_),
      statusRaw(false) {}

VM_SETTINGS_TEXT_FACES(LogColumns, columnFields, 0)

void LogColumns::SetIMUDefaults() {
  *this = LogColumns(false, true, true, true, true, true, true, false, 1, -4, false, true, true,
                     true, -1, -2, -1, false);
}

void LogColumns::SetAnalogDefaults() {
  *this = LogColumns(false, true, true, true, false, false, true, false, 0, 4, false, false, false,
                     false, -1, -2, -1, false);
}

void LogColumns::SetAllDefaults() {
  *this = LogColumns(true, true, true, true, true, true, true, true, 3, 4, true, true, true, true,
                     1, 2, -1, true);
}

}  // namespace velmora
