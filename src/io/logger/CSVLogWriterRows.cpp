// The text of CSV files: legends, unit lines and rows of the main file and
// of the GPS and status side files. Numbers are printed with std::to_chars,
// which gives the printf conversions of the "C" locale ("%lg" is the general
// form with six significant digits) whatever locale the process runs in; a
// GUI toolkit setting LC_ALL to a locale with a decimal comma would otherwise
// break every row apart.

#include <charconv>
#include <string>
#include <system_error>

#include "data/DeviceInfo.h"
#include "data/config/ConfigChannel.h"
#include "dll/DebugLog.h"
#include "dll/LogColumnsSource.h"
#include "io/logger/CSVLogWriter.h"

namespace velmora {

namespace {

// Wide enough for any double in fixed notation with up to nine decimals
// (309 integer digits, sign, point, decimals).
constexpr size_t kNumberBuffer = 400;

void appendChars(std::string& out, const char* first, const std::to_chars_result& result) {
  if (result.ec == std::errc()) {
    out.append(first, static_cast<size_t>(result.ptr - first));
  }
}

// printf "%.<decimals>f".
void appendFixed(std::string& out, double value, int decimals) {
  char buffer[kNumberBuffer];
  appendChars(
      out, buffer,
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals));
}

// printf "%lg".
void appendGeneral(std::string& out, double value) {
  char buffer[64];
  appendChars(out, buffer,
              std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6));
}

// printf "%u".
void appendUnsigned(std::string& out, uint32_t value) {
  char buffer[16];
  appendChars(out, buffer, std::to_chars(buffer, buffer + sizeof buffer, value));
}

// "%.9lf", then trailing zeros removed while a digit stays behind the point:
// 12.5, 3.0, 0.000000001.
void appendTime(std::string& out, double seconds) {
  const size_t start = out.size();
  appendFixed(out, seconds, 9);
  while (out.size() - start > 1 && out.back() == '0' && out[out.size() - 2] != '.') {
    out.pop_back();
  }
}

void appendField(std::string& out, double value) {
  out += ',';
  appendGeneral(out, value);
}

void appendTriple(std::string& out, bool present, const Vector3& v) {
  if (present) {
    appendField(out, v.x);
    appendField(out, v.y);
    appendField(out, v.z);
  } else {
    out += ",,,";
  }
}

void appendEmpty(std::string& out, int32_t count) { out.append(static_cast<size_t>(count), ','); }

// Channels first to first + count - 1 of a channel map, an empty field for
// each one missing; all empty when the map is.
void appendChannels(std::string& out, const std::map<uint32_t, double>& values, uint32_t first,
                    int32_t count) {
  if (values.empty()) {
    appendEmpty(out, count);
    return;
  }
  for (int32_t k = 0; k < count; ++k) {
    const auto it = values.find(first + static_cast<uint32_t>(k));
    if (it == values.end()) {
      out += ',';
    } else {
      appendField(out, it->second);
    }
  }
}

// Custom values walk the node's channel layouts in channel order: each
// channel takes its values and then empty fields up to its layout's value
// count, all within `count` fields; values of channels without a layout are
// not written.
void appendCustom(std::string& out, const Sample& sample, int32_t count,
                  const std::map<uint32_t, Channel>* layouts) {
  int32_t written = 0;
  if (!sample.custom.empty() && layouts != nullptr) {
    for (const auto& [channel, layout] : *layouts) {
      uint32_t channelFields = 0;
      const auto it = sample.custom.find(channel);
      if (it != sample.custom.end()) {
        for (const double v : it->second) {
          if (written >= count) break;
          appendField(out, v);
          ++written;
          ++channelFields;
        }
      }
      while (channelFields < layout.nValues && written < count) {
        out += ',';
        ++written;
        ++channelFields;
      }
    }
  }
  appendEmpty(out, count - written);
}

void appendStatusValue(std::string& out, const StatusMap& status, int32_t key) {
  out += ',';
  const auto it = status.find(key);
  if (it != status.end()) {
    appendFixed(out, it->second.value, 2);
  }
}

// ",name1,name2,...,nameN".
void appendNumbered(std::wstring& out, const wchar_t* name, int32_t count) {
  for (int32_t k = 1; k <= count; ++k) {
    out += L',';
    out += name;
    out += std::to_wstring(k);
  }
}

void appendRepeated(std::wstring& out, const wchar_t* text, int32_t count) {
  for (int32_t k = 0; k < count; ++k) out += text;
}

// Status ID -> column name of the status side file.
const wchar_t* statusName(int32_t id) {
  static const wchar_t* const names[] = {
      L"batVoltage",        L"socVoltage",        L"tempInside",       L"tempAmbient",
      L"powerInputPresent", L"powerInputVoltage", L"powerConsumption", L"chargeCurrent"};
  if (id < 0 || id > 7) {
    VM_LOG(-2, "Unhandled StatusID " << id);
    return L"";
  }
  return names[id];
}

constexpr int32_t kRowStatusColumns = 8;

std::wstring widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

}  // namespace

std::wstring CSVLogWriter::CreateLegend(const LogColumns& c) {
  std::wstring legend = L"timestamp";
  if (c.seqNrSlotIndex) legend += L",seqNr,slot,index";
  if (c.nodeID) legend += L",node-id";
  if (c.lostSamples) legend += L",lostSamples";
  if (c.accelerometer) legend += L",ax,ay,az";
  if (c.compass) legend += L",cx,cy,cz";
  if (c.gyroscope) legend += L",gx,gy,gz";
  if (c.rssi) legend += L",rssi";
  if (c.rtc) legend += L",rtc";
  if (c.HasQuaternion()) legend += L",quat1,quat2,quat3,quat4";
  if (c.HasEuler()) legend += L",roll,pitch,yaw";
  appendNumbered(legend, L"adc", c.adc);
  if (c.status) legend += L",cpuTemp,bat,extIn";
  if (c.accelerometerHighG) legend += L",ax-hg,ay-hg,az-hg";
  if (c.pressure) legend += L",pressure";
  if (c.temperature) legend += L",temp";
  appendNumbered(legend, L"ima", c.ima);
  appendNumbered(legend, L"io", c.io);
  appendNumbered(legend, L"custom", c.custom);
  return legend;
}

std::wstring CSVLogWriter::CreateUnits(const LogColumns& c) {
  const std::wstring acceleration = L",m/s\u00B2,m/s\u00B2,m/s\u00B2";
  std::wstring units = L"s";
  if (c.seqNrSlotIndex) units += L",-,-,-";
  if (c.nodeID) units += L",-";
  if (c.lostSamples) units += L",-";
  if (c.accelerometer) units += acceleration;
  if (c.compass) units += L",\u00B5T,\u00B5T,\u00B5T";
  if (c.gyroscope) units += L",\u00B0/s,\u00B0/s,\u00B0/s";
  if (c.rssi) units += L",dBm";
  if (c.rtc) units += L",s";
  if (c.HasQuaternion()) units += L",-,-,-,-";
  if (c.HasEuler()) units += L",\u00B0,\u00B0,\u00B0";
  appendRepeated(units, L",-", c.adc);
  if (c.status) units += L",\u00B0C,V,V";
  if (c.accelerometerHighG) units += acceleration;
  if (c.pressure) units += L",hPa";
  if (c.temperature) units += L",\u00B0C";
  appendRepeated(units, L",-", c.ima);
  appendRepeated(units, L",-", c.io);
  appendRepeated(units, L",-", c.custom);
  return units;
}

std::wstring CSVLogWriter::CreateGPSLegend() {
  return L"timestamp,node-id,navValid,velValid,year,month,day,hour,minute,second,latitude,"
         L"longitude,altitudeEllipsoid,altitudeMSL,speedOverGround,courseOverGround,"
         L"numberSvsInFix,hdop,ehpe,evpe,ete,ehve";
}

std::wstring CSVLogWriter::CreateGPSUnits() {
  return L"s,-,-,-,-,-,-,-,-,-,\u00B0,\u00B0,m,m,m/s,\u00B0,-,-,m,m,s,m/s";
}

std::wstring CSVLogWriter::CreateStatusLegend() {
  std::wstring legend = L"timestamp,node-id";
  for (int32_t id = 0; id < kRowStatusColumns; ++id) {
    legend += L',';
    legend += statusName(id);
  }
  return legend;
}

std::wstring CSVLogWriter::CreateStatusUnits() {
  std::wstring units = L"s,-";
  appendRepeated(units, L",-", kRowStatusColumns);
  return units;
}

void CSVLogWriter::AppendSampleRow(std::string& out, uint32_t nodeID, const Sample& s,
                                   const LogColumns& c, const std::map<uint32_t, Channel>* custom) {
  appendTime(out, s.timestamp);
  if (c.seqNrSlotIndex) {
    out += ',';
    appendUnsigned(out, s.seqNr);
    out += ',';
    appendUnsigned(out, s.slot);
    out += ',';
    appendUnsigned(out, s.index);
  }
  if (c.nodeID) {
    out += ',';
    appendUnsigned(out, nodeID);
  }
  if (c.lostSamples) {
    out += ',';
    appendUnsigned(out, s.lostSamples);
  }
  if (c.accelerometer) appendTriple(out, s.hasAccelerometer, s.accelerometer);
  if (c.compass) appendTriple(out, s.hasCompass, s.compass);
  if (c.gyroscope) appendTriple(out, s.hasGyroscope, s.gyroscope);
  if (c.rssi) {
    out += ',';
    if (s.hasRssi) appendFixed(out, s.rssi, 2);
  }
  if (c.rtc) {
    out += ',';
    if (s.hasRtc) appendUnsigned(out, s.rtc);
  }
  if (c.HasQuaternion()) {
    if (s.hasQuaternion) {
      appendField(out, s.quaternion.w);
      appendField(out, s.quaternion.x);
      appendField(out, s.quaternion.y);
      appendField(out, s.quaternion.z);
    } else {
      out += ",,,,";
    }
  }
  if (c.HasEuler()) {
    if (s.hasEuler) {
      appendField(out, s.euler.roll);
      appendField(out, s.euler.pitch);
      appendField(out, s.euler.yaw);
    } else {
      out += ",,,";
    }
  }
  if (c.adc > 0) appendChannels(out, s.adc, 1, c.adc);
  if (c.status) {
    appendStatusValue(out, s.status, 2);
    appendStatusValue(out, s.status, 0);
    appendStatusValue(out, s.status, 4);
  }
  if (c.accelerometerHighG) appendTriple(out, s.hasAccelerometerHighG, s.accelerometerHighG);
  if (c.pressure) {
    out += ',';
    if (s.hasPressure) appendGeneral(out, s.pressure);
  }
  if (c.temperature) {
    out += ',';
    if (s.hasTemperature) appendGeneral(out, s.temperature);
  }
  if (c.ima > 0) {
    int32_t written = 0;
    for (const double v : s.ima) {
      if (written >= c.ima) break;
      appendField(out, v);
      ++written;
    }
    appendEmpty(out, c.ima - written);
  }
  if (c.io > 0) appendChannels(out, s.io, 0, c.io);
  if (c.custom > 0) appendCustom(out, s, c.custom, custom);
}

void CSVLogWriter::AppendGPSRow(std::string& out, uint32_t nodeID, const Sample& sample) {
  appendTime(out, sample.timestamp);
  out += ',';
  appendUnsigned(out, nodeID);
  const GPSsample empty;
  const GPSsample& g = sample.gps ? *sample.gps : empty;
  out += g.navValid ? ",1" : ",0";
  out += g.velValid ? ",1" : ",0";
  if (g.hasUtc) {
    for (const int32_t part : {g.year, g.month, g.day, g.hour, g.minute}) {
      out += ',';
      appendUnsigned(out, static_cast<uint32_t>(part));
    }
    out += ',';
    appendFixed(out, g.second, 3);
  } else {
    out += ",,,,,,";
  }
  if (g.hasLatLon) {
    out += ',';
    appendFixed(out, g.latitude, 7);
    out += ',';
    appendFixed(out, g.longitude, 7);
  } else {
    out += ",,";
  }
  const auto optional = [&out](bool present, double value, int decimals) {
    out += ',';
    if (present) appendFixed(out, value, decimals);
  };
  optional(g.hasAltitudeEllipsoid, g.altitudeEllipsoid, 2);
  optional(g.hasAltitudeMSL, g.altitudeMSL, 2);
  optional(g.hasSpeedOverGround, g.speedOverGround, 2);
  optional(g.hasCourseOverGround, g.courseOverGround, 2);
  out += ',';
  if (g.hasNumberSvsInFix) appendUnsigned(out, static_cast<uint32_t>(g.numberSvsInFix));
  optional(g.hasHdop, g.hdop, 1);
  optional(g.hasEhpe, g.ehpe, 2);
  optional(g.hasEvpe, g.evpe, 2);
  optional(g.hasEte, g.ete, 2);
  optional(g.hasEhve, g.ehve, 2);
}

void CSVLogWriter::AppendStatusRow(std::string& out, uint32_t nodeID, const Sample& sample) {
  appendTime(out, sample.timestamp);
  out += ',';
  appendUnsigned(out, nodeID);
  for (int32_t id = 0; id < kRowStatusColumns; ++id) {
    out += ',';
    const auto it = sample.status.find(id);
    if (it != sample.status.end()) appendUnsigned(out, it->second.raw);
  }
}

std::wstring CSVLogWriter::SampleToString(const DeviceInfo& identity, const Sample& sample,
                                          const LogColumns& columns) {
  std::map<uint32_t, Channel> layouts;
  if (columns.custom > 0 && !sample.custom.empty()) {
    if (const auto source = LogColumnsSource::GetDefault()) {
      layouts = source->GetCustomChannels(identity.serialNr);
    }
  }
  return SampleToString(identity, sample, columns, layouts);
}

std::wstring CSVLogWriter::SampleToString(const DeviceInfo& identity, const Sample& sample,
                                          const LogColumns& columns,
                                          const std::map<uint32_t, Channel>& customChannels) {
  std::string row;
  AppendSampleRow(row, identity.GetNodeID(), sample, columns, &customChannels);
  return widen(row);
}

std::wstring CSVLogWriter::GPSToString(const DeviceInfo& identity, const Sample& sample) {
  std::string row;
  AppendGPSRow(row, identity.GetNodeID(), sample);
  return widen(row);
}

std::wstring CSVLogWriter::StatusToString(const DeviceInfo& identity, const Sample& sample) {
  std::string row;
  AppendStatusRow(row, identity.GetNodeID(), sample);
  return widen(row);
}

bool CSVLogWriter::HasSelectedData(const Sample& s, const LogColumns& c) {
  return (c.accelerometer && s.hasAccelerometer) || (c.compass && s.hasCompass) ||
         (c.gyroscope && s.hasGyroscope) || (c.accelerometerHighG && s.hasAccelerometerHighG) ||
         (c.pressure && s.hasPressure) || (c.temperature && s.hasTemperature) ||
         (c.rtc && s.hasRtc) || (c.HasQuaternion() && s.hasQuaternion) ||
         (c.HasEuler() && s.hasEuler) || (c.adc > 0 && !s.adc.empty()) ||
         (c.ima > 0 && !s.ima.empty()) || (c.io > 0 && !s.io.empty()) ||
         (c.custom > 0 && !s.custom.empty()) || ((c.status || c.statusRaw) && !s.status.empty()) ||
         (c.gps && s.gps != nullptr);
}

std::wstring CSVLogWriter::GetNodeName(const DeviceInfo& identity) {
  std::wstring name = std::to_wstring(identity.GetNodeID());
  if (identity.IsGateway()) name += L"(gw)";
  return name;
}

}  // namespace velmora
