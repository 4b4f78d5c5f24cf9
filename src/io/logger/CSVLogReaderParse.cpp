// The legend and row parsing of CSV log files, and the number reading of the
// comment header (see CSVLogReader.h).

#include <algorithm>
#include <array>
#include <locale>
#include <sstream>
#include <string_view>
#include <vector>

#include "data/Utils.h"
#include "dll/DebugLog.h"
#include "io/logger/CSVLogReader.h"

namespace velmora {

namespace {

// A copy of the line without its first carriage return (wherever it stands)
// and then its first line feed.
std::string withoutLineEnd(const std::string& line) {
  std::string copy = line;
  if (const size_t cr = copy.find('\r'); cr != std::string::npos) copy.erase(cr, 1);
  if (const size_t lf = copy.find('\n'); lf != std::string::npos) copy.erase(lf, 1);
  return copy;
}

// Cut at every comma: n commas give n + 1 fields, empty ones included.
std::vector<std::string_view> cutFields(const std::string& text) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    if (comma == std::string::npos) {
      fields.emplace_back(text.data() + start, text.size() - start);
      return fields;
    }
    fields.emplace_back(text.data() + start, comma - start);
    start = comma + 1;
  }
}

// Stream extraction in the classic locale: leading white space skipped, the
// longest leading number taken, the rest of the field ignored. The process
// locale (a GUI toolkit may set a decimal comma) never takes part.
class FieldNumbers {
public:
  FieldNumbers() { in_.imbue(std::locale::classic()); }

  template <class T>
  bool Read(std::string_view field, T& value) {
    in_.clear();
    in_.str(std::string(field));
    in_ >> value;
    if (in_.fail()) {
      value = T{};
      return false;
    }
    return true;
  }

private:
  std::istringstream in_;
};

// The fields of a row, read group by group from a moving position.
class RowFields {
public:
  // Keeps the text the fields point into.
  explicit RowFields(std::string text) : text_(std::move(text)), fields_(cutFields(text_)) {}
  RowFields(const RowFields&) = delete;
  RowFields& operator=(const RowFields&) = delete;

  size_t Remaining() const { return fields_.size() - position_; }
  // The next field; the caller has checked Remaining.
  std::string_view Next() { return fields_[position_++]; }

  template <class T>
  bool Read(T& value) {
    return numbers_.Read(Next(), value);
  }

  // A group of n doubles, read only when n fields remain; true when all
  // parsed.
  template <size_t N>
  bool ReadDoubles(std::array<double, N>& values) {
    bool all = true;
    for (double& v : values) all = Read(v) && all;
    return all;
  }

private:
  std::string text_;
  std::vector<std::string_view> fields_;
  size_t position_ = 0;
  FieldNumbers numbers_;
};

bool hasName(const std::vector<std::string_view>& fields, std::string_view name) {
  return std::find(fields.begin(), fields.end(), name) != fields.end();
}

// Fields at least `minLength` long that begin with `prefix`.
int32_t countNumbered(const std::vector<std::string_view>& fields, std::string_view prefix,
                      size_t minLength) {
  return static_cast<int32_t>(std::count_if(fields.begin(), fields.end(), [&](std::string_view f) {
    return f.size() >= minLength && f.substr(0, prefix.size()) == prefix;
  }));
}

struct AllOrNone {
  std::vector<std::string_view> names;
  const char* message;
};

enum class Group { Absent, Present, Incomplete };

Group findGroup(const std::vector<std::string_view>& fields, const AllOrNone& group) {
  const auto found = std::count_if(group.names.begin(), group.names.end(),
                                   [&](std::string_view n) { return hasName(fields, n); });
  if (found == 0) return Group::Absent;
  if (static_cast<size_t>(found) == group.names.size()) return Group::Present;
  return Group::Incomplete;
}

}  // namespace

bool CSVLogReader::parseCSVHeader(const std::string& line, LogColumns& columns) {
  if (line.empty() || !utils::hasPrefix(line, std::string("timestamp"))) {
    return false;
  }
  const std::string text = withoutLineEnd(line);
  const std::vector<std::string_view> fields = cutFields(text);

  LogColumns found;
  found.gps = false;
  found.statusRaw = false;
  // The all-or-none groups in legend order; a single-name group stands
  // between them where the writer puts it.
  const auto check = [&](const AllOrNone& group, bool& present) {
    const Group g = findGroup(fields, group);
    if (g == Group::Incomplete) {
      VM_LOG(-1, group.message);
      return false;
    }
    present = g == Group::Present;
    return true;
  };
  bool quaternion = false;
  bool euler = false;
  if (!check({{"seqNr", "slot", "index"},
              "Sample::parseLegend invalid header (missing seqNr/index item)."},
             found.seqNrSlotIndex)) {
    return false;
  }
  found.nodeID = hasName(fields, "node-id");
  found.lostSamples = hasName(fields, "lostSamples");
  if (!check(
          {{"ax", "ay", "az"}, "Sample::parseLegend invalid header (missing acceleration item)."},
          found.accelerometer) ||
      !check({{"cx", "cy", "cz"}, "Sample::parseLegend invalid header (missing compass item)."},
             found.compass) ||
      !check({{"gx", "gy", "gz"}, "Sample::parseLegend invalid header (missing gyroscope item)."},
             found.gyroscope)) {
    return false;
  }
  found.rssi = hasName(fields, "rssi");
  found.rtc = hasName(fields, "rtc");
  if (!check({{"quat1", "quat2", "quat3", "quat4"},
              "Sample::parseLegend invalid header (missing quaternion item)."},
             quaternion) ||
      !check({{"roll", "pitch", "yaw"},
              "Sample::parseLegend invalid header (missing euler angles item)."},
             euler) ||
      !check({{"cpuTemp", "bat", "extIn"},
              "Sample::parseLegend invalid header (missing status item)."},
             found.status) ||
      !check({{"ax-hg", "ay-hg", "az-hg"},
              "Sample::parseLegend invalid header (missing high-G acceleration item)."},
             found.accelerometerHighG)) {
    return false;
  }
  found.pressure = hasName(fields, "pressure");
  found.temperature = hasName(fields, "temp");
  found.quaternionEuler = (quaternion ? 1 : 0) + (euler ? 2 : 0);
  found.adc = countNumbered(fields, "adc", 4);
  found.ima = countNumbered(fields, "ima", 4);
  found.io = countNumbered(fields, "io", 3);
  found.custom = countNumbered(fields, "custom", 7);
  columns = found;
  return true;
}

namespace {

// A line of the file as the diagnostics log shows it: control characters
// (a carriage return, an escape sequence, C1 controls) as \xNN, so a file cannot break
// or forge log lines.
std::string printable(const std::string& line) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(line.size());
  const auto escape = [&out](unsigned char byte) {
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  };
  for (size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    const auto next = i + 1 < line.size() ? static_cast<unsigned char>(line[i + 1]) : 0;
    if (byte < 0x20 || byte == 0x7F) {
      escape(byte);
    } else if (byte == 0xC2 && next >= 0x80 && next < 0xA0) {
      // A C1 control character in its UTF-8 form.
      escape(byte);
      escape(next);
      ++i;
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

}  // namespace

uint32_t CSVLogReader::parseCSVLine(const std::string& line, Sample& sample,
                                    const LogColumns& columns, uint32_t defaultNode) {
  // The legend line comes by again when the rows are read from the top of the
  // file; it is no sample, even when the rows have no node column to reject
  // it by.
  if (line.empty() || line[0] == '#' || utils::hasPrefix(line, std::string("timestamp"))) {
    VM_LOG(0, "skipping line'" << printable(line) << "'");
    return 0;
  }
  RowFields row(withoutLineEnd(line));
  uint32_t node = defaultNode;

  double time = 0.0;
  const bool timeValid = row.Read(time);
  sample.SetTimestamp(time, timeValid);

  // A fixed-size group is read only when all its fields are there; one that
  // is read moves past all of them, parsed or not.
  const auto fits = [&row](bool selected, size_t count) {
    return selected && row.Remaining() >= count;
  };
  if (fits(columns.seqNrSlotIndex, 3)) {
    uint32_t seqNr = 0, slot = 0, index = 0;
    row.Read(seqNr);
    row.Read(slot);
    row.Read(index);
    sample.SetSeqNrSlotIndex(seqNr, slot & 0xFF, index);
  }
  if (fits(columns.nodeID, 1)) {
    row.Read(node);
  }
  if (fits(columns.lostSamples, 1)) {
    uint32_t lost = 0;
    row.Read(lost);
    sample.SetLostSamples(lost);
  }
  std::array<double, 3> v3{};
  if (fits(columns.accelerometer, 3) && row.ReadDoubles(v3)) {
    sample.SetAccelerometer(v3[0], v3[1], v3[2]);
  }
  if (fits(columns.compass, 3) && row.ReadDoubles(v3)) {
    sample.SetCompass(v3[0], v3[1], v3[2]);
  }
  if (fits(columns.gyroscope, 3) && row.ReadDoubles(v3)) {
    sample.SetGyroscope(v3[0], v3[1], v3[2]);
  }
  double value = 0.0;
  if (fits(columns.rssi, 1) && row.Read(value)) {
    sample.SetRssi(value);
  }
  uint32_t rtc = 0;
  if (fits(columns.rtc, 1) && row.Read(rtc)) {
    sample.SetRtc(rtc);
  }
  const bool quaternion = columns.HasQuaternion();
  const bool euler = columns.HasEuler();
  std::array<double, 4> q{};
  if (fits(quaternion, 4) && row.ReadDoubles(q)) {
    // Stored as read: Euler angles come from their own columns, or from the
    // replay that derives them.
    sample.quaternion = Quaternion(q[0], q[1], q[2], q[3]);
    sample.hasQuaternion = true;
  }
  if (fits(euler, 3) && row.ReadDoubles(v3)) {
    sample.euler = EulerAngles{v3[0], v3[1], v3[2]};
    sample.hasEuler = true;
  }
  // The repeated groups read one field per channel while fields remain.
  for (int32_t k = 1; k <= columns.adc && row.Remaining() > 0; ++k) {
    if (row.Read(value)) sample.SetAdcValue(static_cast<uint32_t>(k), value);
  }
  if (fits(columns.status, 3)) {
    for (const int32_t key : {2, 0, 4}) {
      if (row.Read(value)) {
        StatusValue status;
        status.value = value;
        sample.SetStatusValue(key, status);
      }
    }
  }
  if (fits(columns.accelerometerHighG, 3) && row.ReadDoubles(v3)) {
    sample.SetAccelerometerHighG(v3[0], v3[1], v3[2]);
  }
  if (fits(columns.pressure, 1) && row.Read(value)) {
    sample.SetPressure(value);
  }
  if (fits(columns.temperature, 1) && row.Read(value)) {
    sample.SetTemperature(value);
  }
  for (int32_t k = 0; k < columns.ima && row.Remaining() > 0; ++k) {
    if (row.Read(value)) sample.ima.push_back(value);
  }
  for (int32_t k = 0; k < columns.io && row.Remaining() > 0; ++k) {
    if (row.Read(value)) sample.SetIoValue(static_cast<uint32_t>(k), value);
  }
  // Custom columns are not read: their layout is not in the file.
  return node;
}

bool CSVLogReader::parseUnsignedAfter(const std::string& text, const std::string& key,
                                      uint32_t& value) {
  const size_t found = text.find(key);
  if (found == std::string::npos) {
    return false;
  }
  const size_t start = found + key.size();
  const size_t blank = text.find(' ', start);
  if (blank == std::string::npos) {
    return false;  // also when the key ends the text
  }
  FieldNumbers numbers;
  return numbers.Read(std::string_view(text).substr(start, blank - start), value);
}

}  // namespace velmora
