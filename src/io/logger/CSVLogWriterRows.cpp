// The text of CSV files: legends, unit lines and rows of the main file and
// of the GPS and status side files. Numbers are printed by LogTextNumbers
// (std::to_chars and scaled integer digits), which gives the printf
// conversions of the "C" locale
// ("%lg" is the general form with six significant digits) whatever locale
// the process runs in; a GUI toolkit setting LC_ALL to a locale with a
// decimal comma would otherwise break every row apart.

#include <string>

#include "data/DeviceInfo.h"
#include "data/Utils.h"
#include "data/config/ConfigChannel.h"
#include "dll/DebugLog.h"
#include "dll/LogColumnsSource.h"
#include "io/logger/CSVLogWriter.h"
#include "io/logger/CSVTextForms.h"
#include "io/logger/LogTextNumbers.h"

namespace velmora {

namespace {

// printf "%.<decimals>f".
void appendFixed(std::string& out, double value, int decimals) {
  char buffer[logtext::kMaxNumberText];
  out.append(buffer, logtext::putFixed(buffer, value, decimals));
}

// printf "%u".
void appendUnsigned(std::string& out, uint32_t value) {
  char buffer[logtext::kMaxNumberText];
  out.append(buffer, logtext::putUnsigned(buffer, value));
}

// "%.9lf", then trailing zeros removed while a digit stays behind the point:
// 12.5, 3.0, 0.000000001.
void appendTime(std::string& out, double seconds) { logtext::appendTime(out, seconds); }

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

// A main row whose time's text is not kept: the text made and kept, then
// the columns. Out of line: most rows' times are kept (bench_csv_rows
// BM_PutRow/2).
[[gnu::noinline]] char* putRowMakingTime(char* out, uint32_t nodeID, const Sample& s,
                                         const ColumnSet& columns,
                                         const std::map<uint32_t, Channel>* custom,
                                         logtext::TimeTexts& times) {
  out = logtext::putTimeMade(out, s.timestamp, times);
  return columns.PutTextAs<CSVTextForms>(out, s, nodeID, custom);
}

std::wstring widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

}  // namespace

std::wstring CSVLogWriter::CreateLegend(const LogColumns& c) {
  std::string legend = "timestamp";
  const ColumnSet columns(c);
  for (const ColumnSet::Column& column : columns.Columns()) {
    legend += ',';
    legend += column.csvName;
  }
  return widen(legend);
}

std::wstring CSVLogWriter::CreateUnits(const LogColumns& c) {
  std::string units = "s";
  const ColumnSet columns(c);
  for (const ColumnSet::Column& column : columns.Columns()) {
    units += ',';
    units += column.unit;
  }
  return utils::str2wstr(units);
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

size_t CSVLogWriter::RowRoom(const ColumnSet& columns) {
  // The time and each cell, each with its separator, and the line end; a
  // cell's room is larger than the block its separators are copied in.
  static_assert(logtext::kMaxNumberText + 1 >= 16);
  return (columns.Size() + 1) * (logtext::kMaxNumberText + 1) + 1;
}

char* CSVLogWriter::PutSampleRow(char* out, uint32_t nodeID, const Sample& s,
                                 const ColumnSet& columns,
                                 const std::map<uint32_t, Channel>* custom) {
  logtext::WholeSeconds seconds;
  out = logtext::putTime(out, s.timestamp, seconds);
  return columns.PutTextAs<CSVTextForms>(out, s, nodeID, custom);
}

char* CSVLogWriter::PutSampleRow(char* out, uint32_t nodeID, const Sample& s,
                                 const ColumnSet& columns,
                                 const std::map<uint32_t, Channel>* custom,
                                 logtext::TimeTexts& times) {
  // A cached time's row ends in a jump to the columns' text, with no frame of
  // its own; the others make their time's text in a function of their own.
  char* const end = logtext::putCachedTime(out, s.timestamp, times);
  if (end == nullptr) return putRowMakingTime(out, nodeID, s, columns, custom, times);
  return columns.PutTextAs<CSVTextForms>(end, s, nodeID, custom);
}

void CSVLogWriter::AppendSampleRow(std::string& out, uint32_t nodeID, const Sample& s,
                                   const ColumnSet& columns,
                                   const std::map<uint32_t, Channel>* custom) {
  const size_t at = out.size();
  out.resize(at + RowRoom(columns));
  char* const end = PutSampleRow(out.data() + at, nodeID, s, columns, custom);
  out.resize(static_cast<size_t>(end - out.data()));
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
  AppendSampleRow(row, identity.GetNodeID(), sample, ColumnSet(columns), &customChannels);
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
  return ColumnSet(c).HasSelectedData(s);
}

std::wstring CSVLogWriter::GetNodeName(const DeviceInfo& identity) {
  std::wstring name = std::to_wstring(identity.GetNodeID());
  if (identity.IsGateway()) name += L"(gw)";
  return name;
}

}  // namespace velmora
